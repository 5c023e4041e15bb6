/*
 * Checks how brush looks are imported, recorded, named, replaced and deleted in a resource file.
 * The helpers take C strings, convert them to Pascal strings and go through the look functions.
 * Chunk counts and the text written back from a stored look then show what was kept. The second
 * fixture adds a name dialog and a look-exists alert, whose answers come from two queues that a
 * test fills before it records or imports.
 */
#include "scripts/sessions/LookSessions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/PascalStrings.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/channels/ResourceChunks.h"
#include "scripts/text/ScriptTextOutput.h"

namespace {

// The looks library is the resource file of the fixture, every operation registered.
class LookSessions : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        clear_script_handlers();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        SetBrushLooksRsrcid(library);
    }
    // Unsets the looks library before the base fixture takes its resource file down, so no later
    // test starts with an id left over from this one.
    void TearDown() override {
        SetBrushLooksRsrcid(-1);
        terminate_script_tables();
        ScriptLibraryFile::TearDown();
    }
    LookImport Import(const std::string& name, const std::string& text, bool replace) {
        const std::string p = tmp / "look.txt";
        WriteWholeFile(p, text);
        Str255 n;
        CopyCStringToPascal(name.c_str(), n, sizeof n);
        return import_brush_look(n, p.c_str(), replace);
    }
    // The file has to be closed before it is read back, as buffered output may not have reached it
    // until then.
    std::string Text(short id) {
        const std::string p = tmp / "out.txt";
        std::FILE* f = std::fopen(p.c_str(), "w");
        session_to_text_file(id, 2, f);
        std::fclose(f);
        return ReadWholeFile(p);
    }
    // Gives the look's id, or -1 when no look has the name.
    short Find(const std::string& name) {
        Str255 n;
        CopyCStringToPascal(name.c_str(), n, sizeof n);
        return find_brush_look(n);
    }
    size_t Looks() { return list_stream_chunks(library, FOUR_CHAR_CODE("BLKS")).size(); }
};

TEST_F(LookSessions, AnImportedLookReadsBackAsItsTextAndReplacesItsNamesake) {
    ASSERT_EQ(Import("Soft", "undo\ndelete_btn\n", false), kLookImported);
    const short first = Find("Soft");
    ASSERT_GE(first, 0);
    EXPECT_EQ(Text(first), "undo\ndelete_btn\n");
    ASSERT_EQ(Import("Soft", "undo\n", true), kLookImported);
    EXPECT_EQ(Looks(), 1u);
    // The id is looked up again by name, so the test does not depend on a replacement keeping the
    // id of the look it replaces.
    EXPECT_EQ(Text(Find("Soft")), "undo\n");
    // Text that does not read keeps nothing.
    EXPECT_EQ(Import("Bad", "no_such_keyword 3\n", false), kLookNotRead);
    EXPECT_EQ(Looks(), 1u);
    EXPECT_EQ(Find("Bad"), -1);
}

// A text that records nothing is refused, as a new look and as the replacement of one (the
// edit of a look): the older look keeps its recording.
TEST_F(LookSessions, AnEmptyOrBlankTextIsRefusedAndTheOlderLookStays) {
    ASSERT_EQ(Import("Soft", "undo\n", false), kLookImported);
    for (const char* text : {"", "\n", "  \t \r\n\n   \n"}) {
        for (bool replace : {false, true}) {
            EXPECT_EQ(Import("Soft", text, replace), kLookNothingRecorded) << replace;
            EXPECT_EQ(Import("New", text, replace), kLookNothingRecorded) << replace;
            EXPECT_EQ(Looks(), 1u);
            EXPECT_EQ(Find("New"), -1);
            ASSERT_GE(Find("Soft"), 0);
            EXPECT_EQ(Text(Find("Soft")), "undo\n");
        }
    }
    // Three texts, two replace values and two names make twelve refused imports, and none may
    // leave a BLKC chunk behind.
    EXPECT_EQ(list_stream_chunks(library, FOUR_CHAR_CODE("BLKC")).size(), 0u);
}

TEST_F(LookSessions, ARecordedLookIsKeptOnlyWhenNamed) {
    Str255 name = {0};
    short id = -1;
    // A naming callback that returns false cancels the recording.
    EXPECT_FALSE(record_brush_look(name, id, [](StringPtr) { return false; }));
    EXPECT_EQ(Looks(), 0u);
    EXPECT_EQ(list_stream_chunks(library, FOUR_CHAR_CODE("BLKC")).size(), 0u);
    ASSERT_TRUE(record_brush_look(name, id, [](StringPtr n) {
        // The size is written out because n is a pointer here, and sizeof n would give the size of
        // the pointer.
        CopyCStringToPascal("Mine", n, 256);
        return true;
    }));
    EXPECT_EQ(Find("Mine"), id);
    remove_brush_look(id);
    EXPECT_EQ(Looks(), 0u);
}

// The names the look name dialog gives, in turn (an empty list cancels), and the answers to
// the look-exists alert.
std::vector<std::string> gLookNames;
std::vector<short> gExistsAnswers;

class LookNaming : public LookSessions {
protected:
    void SetUp() override {
        LookSessions::SetUp();
        gLookNames.clear();
        gExistsAnswers.clear();
        set_look_name_dialog([](StringPtr name, short* answer) {
            // Cancelling is told by the answer 2, not by the return value: the comma expression
            // sets the answer and still returns true.
            if (gLookNames.empty()) return *answer = 2, true;
            CopyCStringToPascal(gLookNames.front().c_str(), name, 256);
            gLookNames.erase(gLookNames.begin());
            *answer = 1;
            return true;
        });
        ScriptServices s = script_services();
        s.question_alert = [](short n) {
            gScriptAlerts.push_back(n);
            // With no answer queued the alert gives 2, which asks for the name again. That cannot
            // go on forever, since the dialog cancels once its names run out.
            if (gExistsAnswers.empty()) return short(2);
            const short a = gExistsAnswers.front();
            gExistsAnswers.erase(gExistsAnswers.begin());
            return a;
        };
        install_script_services(&s);
    }
    void TearDown() override {
        // A dialog left installed would make plain imports in the other fixture ask for a name,
        // find none queued and fail.
        set_look_name_dialog(nullptr);
        LookSessions::TearDown();
    }
    // The null callback leaves the naming to the installed dialog. Returns -1 when the look was
    // not kept.
    short Record(std::vector<std::string> names) {
        gLookNames = std::move(names);
        Str255 name = {0};
        short id = -1;
        return record_brush_look(name, id, nullptr) ? id : short(-1);
    }
    // Adds a chunk and then names it, as there must be a chunk to name. A failed ASSERT leaves
    // only this helper, and the calling test goes on.
    void Preview(OSType type, const std::string& name, short id) {
        const std::vector<UInt8> bytes(16, 1);
        ASSERT_TRUE(add_stream_chunk(library, type, id, bytes.data(), 16));
        Str255 n;
        CopyCStringToPascal(name.c_str(), n, sizeof n);
        ASSERT_TRUE(name_stream_chunk(library, type, id, n));
    }
    size_t Count(OSType type) { return list_stream_chunks(library, type).size(); }
};

TEST_F(LookNaming, CancellingTheNameLeavesTheLooksFileAsItWas) {
    EXPECT_EQ(Record({}), -1);
    EXPECT_EQ(Looks(), 0u);
    EXPECT_EQ(Count(FOUR_CHAR_CODE("BLKC")), 0u);
    // Without a dialog no name can be asked.
    set_look_name_dialog(nullptr);
    EXPECT_EQ(Record({"Mine"}), -1);
    EXPECT_EQ(Looks(), 0u);
}

TEST_F(LookNaming, ATakenNameAsksAndReplacingRemovesTheOldLookWithItsPreviews) {
    const short first = Record({"Soft"});
    ASSERT_GE(first, 0);
    // The ids 500 and 501 are picked here and not taken from the look, so the shared name is what
    // ties these previews to it.
    Preview(FOUR_CHAR_CODE("PIKT"), "Soft", 500);
    Preview(FOUR_CHAR_CODE("PICT"), "Soft", 501);
    // Answered otherwise, the name is asked again; the second name is free.
    gExistsAnswers = {2};
    const short second = Record({"Soft", "Other"});
    ASSERT_GE(second, 0);
    EXPECT_EQ(Find("Other"), second);
    EXPECT_EQ(Find("Soft"), first);
    // Answered 1, the old look goes with its previews.
    gExistsAnswers = {1};
    const short third = Record({"Soft"});
    ASSERT_GE(third, 0);
    EXPECT_EQ(Find("Soft"), third);
    // Three looks were recorded and the first was removed, which leaves "Other" and the new
    // "Soft".
    EXPECT_EQ(Looks(), 2u);
    EXPECT_EQ(Count(FOUR_CHAR_CODE("PIKT")), 0u);
    EXPECT_EQ(Count(FOUR_CHAR_CODE("PICT")), 0u);
    EXPECT_EQ(gScriptAlerts, (std::vector<short>{95, 95}));
    // The look starts with its marker token.
    const std::string text = Text(third);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(text.rfind("is_lumivar_3", 0), 0u) << text;
}

TEST_F(LookNaming, ANameOfThirtyTwoCharactersIsRefused) {
    ScriptServices s = script_services();
    s.stop_alert = [](short n) { gScriptAlerts.push_back(n); };
    install_script_services(&s);
    Str255 name = {0};
    short id = -1;
    static int asked;
    // A static keeps its value when the test is repeated in one process, so the count is reset
    // before use.
    asked = 0;
    ASSERT_TRUE(record_brush_look(name, id, [](StringPtr n) {
        // The temporary string lives until the end of the full expression, so its characters are
        // still valid during the copy.
        CopyCStringToPascal(++asked == 1 ? std::string(32, 'x').c_str() : "Short", n, 256);
        return true;
    }));
    EXPECT_EQ(gScriptAlerts, std::vector<short>{335});
    EXPECT_EQ(Find("Short"), id);
}

TEST_F(LookNaming, ReplacingAnEditedLookAsksNothingAndImportingAsksTheName) {
    // Cancelling the name gives the same result as text that does not read.
    ASSERT_EQ(Import("Soft", "undo\n", false), kLookNotRead);  // cancelled: no name given
    gLookNames = {"Soft"};
    // The name passed in is only a proposal; the look is stored under the one the dialog gives.
    ASSERT_EQ(Import("proposal", "undo\n", false), kLookImported);
    ASSERT_GE(Find("Soft"), 0);
    // The name queue is empty by now, so asking would have cancelled the import. Its success shows
    // that replacing does not ask.
    ASSERT_EQ(Import("Soft", "delete_btn\n", true), kLookImported);
    EXPECT_EQ(Looks(), 1u);
    EXPECT_EQ(Text(Find("Soft")), "delete_btn\n");
    EXPECT_TRUE(gScriptAlerts.empty());
}

TEST_F(LookNaming, DeletingStopsAtTheFirstMissingChunk) {
    const short id = Record({"Soft"});
    ASSERT_GE(id, 0);
    const std::vector<UInt8> bytes(8, 0);
    // The look's chunks run on from id, and id + 2 is left out. Deleting takes id and id + 1,
    // stops at the gap and leaves id + 3.
    for (short extra : {short(id + 1), short(id + 3)})
        ASSERT_TRUE(add_stream_chunk(library, FOUR_CHAR_CODE("BLKC"), extra, bytes.data(), 8));
    // The first byte is the Pascal length. A hex escape takes in every hex digit that follows, so
    // a name starting with A to F would have to be split from it.
    delete_brush_look(reinterpret_cast<const unsigned char*>("\x04Soft"));
    EXPECT_EQ(Looks(), 0u);
    const auto left = list_stream_chunks(library, FOUR_CHAR_CODE("BLKC"));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].first, id + 3);
}

}  // namespace
