#include "scripts/sessions/LookSessions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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
    std::string Text(short id) {
        const std::string p = tmp / "out.txt";
        std::FILE* f = std::fopen(p.c_str(), "w");
        session_to_text_file(id, 2, f);
        std::fclose(f);
        return ReadWholeFile(p);
    }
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
    EXPECT_EQ(list_stream_chunks(library, FOUR_CHAR_CODE("BLKC")).size(), 0u);
}

TEST_F(LookSessions, ARecordedLookIsKeptOnlyWhenNamed) {
    Str255 name = {0};
    short id = -1;
    EXPECT_FALSE(record_brush_look(name, id, [](StringPtr) { return false; }));
    EXPECT_EQ(Looks(), 0u);
    EXPECT_EQ(list_stream_chunks(library, FOUR_CHAR_CODE("BLKC")).size(), 0u);
    ASSERT_TRUE(record_brush_look(name, id, [](StringPtr n) {
        CopyCStringToPascal("Mine", n, 256);
        return true;
    }));
    EXPECT_EQ(Find("Mine"), id);
    remove_brush_look(id);
    EXPECT_EQ(Looks(), 0u);
}

}  // namespace
