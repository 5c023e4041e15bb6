/*
 * Drives the alert functions with a DialogAnswerer in the user's place, then checks the template
 * shown, its text and the item number returned. Button presses are queued before the call that
 * opens the alert, and asked() keeps the alerts in the order they appeared. The texts come from
 * indexed string lists in open resource files, so tests that show alerts first set a screen size
 * and open the program's resources. The last tests check the key filter without a dialog and the
 * shortening of long paths.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/dialogs/Alerts.h"
#include "core/files/FileTestSupport.h"
#include "core/resources/KVResourceFile.h"
#include "platform/core/ByteOrder.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/core/resources/KeepResourceFileRegistry.h"

TEST(Alerts, IndexStringsComeFromTheOpenResourceFiles) {
    KeepResourceFileRegistry resource_files;
    TKVResourceFile::InitCurrentRessourceFile();
    TestTempFolder tmp;
    const std::string path = tmp / "strings.rsrc";
    ASSERT_EQ(TKVResourceFile::Create(FileAt(path), FOUR_CHAR_CODE("KVRE"), FOUR_CHAR_CODE("rsrc"),
                                      false),
              kKVNoErr);
    {
        std::string list(2, '\0');
        WriteBigEndian16(list.data(), 2);
        // Each entry is a length byte and its text: 5 for "first", 11 for "second text". The first
        // length stands in a literal of its own because "\x05f" would be read as one longer hex
        // escape.
        list += std::string("\x05") + "first" + "\x0B" + "second text";
        TKVResourceFile rf(FileAt(path), true, false);
        auto* r =
            new TKVResource(nullptr, list.size(), 502, FOUR_CHAR_CODE("STR#"), TKVString255(""));
        std::memcpy(r->GetData(), list.data(), list.size());
        ASSERT_EQ(rf.AddResource(r), kKVNoErr);
        r->ReleaseResource();
        ASSERT_EQ(rf.UpdateResFile(nullptr), kKVNoErr);
    }
    {
        // The first file object has gone out of scope by now, so the strings are read back from
        // disk.
        TKVResourceFile rf(FileAt(path), false, false);
        Str255 out;
        // Entries count from 1, so 2 is the last of this list and 3 lies past its end.
        GetIndexString(out, 502, 2);
        // A Str255 keeps its length in byte 0 and its characters from byte 1, with no terminator
        // to rely on.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out + 1), out[0]), "second text");
        // An entry found nowhere reads as its key between tildes.
        EXPECT_FALSE(GetIndexString(out, 502, 3));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out + 1), out[0]), "~502_3~");
        EXPECT_FALSE(GetIndexString(out, 503, 1));
    }
}

#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "SourceTree.h"
#include "platform/ui/MacWindows.h"

TEST(Alerts, StopAlertsShowTheProgramsTemplateCentredOnTheScreen) {
    SetScreenSize(1024, 768, 22);
    ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
    DialogAnswerer answerer;
    answerer.PressButton(AskKind::Alert, 1);
    EXPECT_EQ(stop_alrt(6), 1);
    ASSERT_EQ(answerer.asked().size(), 1u);
    EXPECT_EQ(answerer.asked()[0].title, "stop alert 6");
    // The loaded template now holds the centred bounds: 400 × 110 on the desktop of 1024 × 768
    // below the 22-pixel menu bar.
    Handle tpl = GetResource(FOUR_CHAR_CODE("ALRT"), 6);
    ASSERT_NE(tpl, nullptr);
    // The bounds lead the template as big-endian 16-bit values in the order top, left, bottom,
    // right, so offset 2 is the left edge and offset 6 the right.
    const UInt8* b = reinterpret_cast<const UInt8*>(*tpl);
    // 768 - 22 leaves 746 rows; half of 746 - 110 is 318, which puts the top at 340. Across, (1024
    // - 400) / 2 gives 312, and 312 + 400 gives 712.
    EXPECT_EQ(short(ReadBigEndian16(b)), 22 + (746 - 110) / 2);
    EXPECT_EQ(short(ReadBigEndian16(b + 2)), 312);
    EXPECT_EQ(short(ReadBigEndian16(b + 6)), 712);
    CloseAllResFiles();
}

#include <algorithm>

#include "platform/core/PascalStrings.h"
#include "platform/system/Sound.h"
#include "platform/ui/Dialogs.h"

namespace {
// Gives each test the program's resources and a 1280 × 1024 screen with a 22-pixel menu bar, and
// closes the resource files afterwards.
class AlertEntries : public ::testing::Test {
protected:
    void SetUp() override {
        SetScreenSize(1280, 1024, 22);
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
    }
    void TearDown() override { CloseAllResFiles(); }
    // Looks for the text inside single recorded lines, so a match may be part of a line but cannot
    // run from one entry of lines into the next.
    static bool Shows(const Asked& a, const std::string& text) {
        return std::any_of(a.lines.begin(), a.lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
};
}  // namespace

TEST_F(AlertEntries, MessageAlertsShowTheirIndexedStringInTheirKind) {
    struct Case {
        // This pointer type selects the one-argument form of stop_alert; the form called further
        // down takes three.
        short (*show)(short);
        const char* kind;
    } cases[] = {{stop_alert, "stop alert 6"}, {caution_alert, "caution alert 6"},
                 {note_alert, "note alert 6"}, {stop_cancel_alert, "stop alert 146"}};
    for (const Case& c : cases) {
        // A new answerer for each case keeps its alert at index 0 of asked().
        DialogAnswerer answerer;
        answerer.PressButton(AskKind::Alert, 1);
        EXPECT_EQ(c.show(12), 1);
        ASSERT_EQ(answerer.asked().size(), 1u);
        EXPECT_EQ(answerer.asked()[0].title, c.kind);
        EXPECT_TRUE(Shows(answerer.asked()[0], "Please enter a number.")) << c.kind;
    }
    DialogAnswerer answerer;
    answerer.PressButton(AskKind::Alert, 1);
    Str255 own;
    c2pstrcpy(own, "A text of its own");
    // The caller's own string is shown here in place of an indexed one.
    stop_alert(1, 1, own);
    EXPECT_TRUE(Shows(answerer.asked()[0], "A text of its own"));
    // An entry found nowhere shows its key.
    answerer.PressButton(AskKind::Alert, 1);
    // The key ~1_999~ shows that the one-argument form looks in list 1 with its argument as the
    // index.
    note_alert(999);
    EXPECT_TRUE(Shows(answerer.asked()[1], "~1_999~"));
}

// The replace question names the file below its text; a message shown after it names nothing.
TEST_F(AlertEntries, TheCancelAlertShowsItsSecondTextAndMessagesLeaveNoneBehind) {
    Str255 question, name;
    c2pstrcpy(question, "Replace it?");
    c2pstrcpy(name, "Sketch_043.jpg");
    // ParamText's strings stay set from one alert to the next, so the file name would reappear in
    // the later message unless that call replaced it.
    ParamText(question, name, nullptr, nullptr);
    DialogAnswerer answerer;
    answerer.PressButton(AskKind::Alert, 2);
    EXPECT_EQ(caution_alrt(kMessageCancelAlert), 2);
    answerer.PressButton(AskKind::Alert, 1);
    stop_cancel_alert(12);
    ASSERT_EQ(answerer.asked().size(), 2u);
    EXPECT_TRUE(Shows(answerer.asked()[0], "Replace it?\rSketch_043.jpg"));
    EXPECT_TRUE(Shows(answerer.asked()[1], "Please enter a number."));
    EXPECT_FALSE(Shows(answerer.asked()[1], "Sketch_043.jpg"));
}

TEST_F(AlertEntries, MissingTemplatesBeepOrReportAndAnswerTwo) {
    // The beep count runs on across tests, so only the difference from this starting value means
    // anything.
    const long beeps = SysBeepCount();
    {
        DialogAnswerer answerer;
        EXPECT_EQ(stop_alrt(31000), 2);
        EXPECT_TRUE(answerer.asked().empty());
    }
    EXPECT_EQ(SysBeepCount(), beeps + 1);
    DialogAnswerer answerer;
    answerer.PressButton(AskKind::Alert, 1);
    // The 2 is not the button pressed: the answerer presses 1 in the stop alert that reports the
    // missing template.
    EXPECT_EQ(note_alrt(31000), 2);
    ASSERT_EQ(answerer.asked().size(), 1u);
    EXPECT_EQ(answerer.asked()[0].title, "stop alert 6");
    EXPECT_TRUE(Shows(answerer.asked()[0], "ALRT not found - 31000"));
}

TEST_F(AlertEntries, TemplatesAreCentredOnTheActiveMonitorAndSetTheDefaultItem) {
    DialogAnswerer answerer;
    answerer.PressButton(AskKind::Alert, 1);
    stop_alrt(6);
    Handle tpl = GetResource(FOUR_CHAR_CODE("ALRT"), 6);
    ASSERT_NE(tpl, nullptr);
    const UInt8* b = reinterpret_cast<const UInt8*>(*tpl);
    const short top = short(ReadBigEndian16(b)), left = short(ReadBigEndian16(b + 2));
    // The left edge is 440 and the top 22 + 446 = 468, so the position follows the screen size set
    // by the fixture.
    EXPECT_EQ(left, (1280 - 400) / 2);
    EXPECT_EQ(top, 22 + (1002 - 110) / 2);  // the desktop below the menu bar
    EXPECT_EQ(def_item, 1);
}

TEST_F(AlertEntries, PluginReportsAnswerNotImplemented) {
    // No press is queued for this call, which only returns the result code.
    EXPECT_EQ(zvtUnimplementedSilent(), kUnimplementedResult);
    DialogAnswerer answerer;
    answerer.PressButton(AskKind::Alert, 1);
    char name[] = "FilterProc";
    // Returns the result code it was given, not the button pressed, whereas error() below returns
    // the button.
    EXPECT_EQ(unimplemented_msg(1, kUnimplementedResult, name), kUnimplementedResult);
    ASSERT_EQ(answerer.asked().size(), 1u);
    EXPECT_EQ(answerer.asked()[0].title, "note alert 6");
    EXPECT_TRUE(Shows(answerer.asked()[0], "FilterProc is not available in this version."));
    answerer.PressButton(AskKind::Alert, 1);
    EXPECT_EQ(error("plain words"), 1);
    EXPECT_TRUE(Shows(answerer.asked()[1], "plain words"));
}

TEST(AlertFilter, ReturnEnterAndEscapeChooseButtonsOnly) {
    // Without a dialog nothing is a push button: the keys are left to the system.
    EventRecord e{keyDown, 0x0D, 0, {0, 0}, 0};
    DialogItemIndex item = 0;
    EXPECT_FALSE(alert_filter(nullptr, &e, &item));
    // The same record is reused as a mouse click, and item must still hold its initial 0 after
    // both calls.
    e.what = mouseDown;
    EXPECT_FALSE(alert_filter(nullptr, &e, &item));
    EXPECT_EQ(item, 0);
}

// A path that would take the alert's text past its 255 bytes loses its middle, never its end
// (the folder it names) nor half a character; one that fits is kept whole.
TEST(Alerts, APathInAnAlertsTextLosesItsMiddleWhenTheTextWouldNotFit) {
    const std::string format = "The settings could not be kept in the folder \"%s\". Check it.";
    const std::string deep = "/work/" + std::string(60, 'd') + "/" + std::string(70, 'e') + "/" +
                             "\xC3\xA9t\xC3\xA9" + std::string(60, 'f') + "/build/home/config/Lumivar";
    // Without the %s the format has 58 bytes. The first path has 29 and makes 87, which fits; deep
    // has 229 and makes 287, and the last has 266 and makes 324, so both must be cut.
    struct Case {
        std::string path;
        bool whole;
    } cases[] = {{"/home/painter/.config/Lumivar", true}, {deep, false},
                 {"/" + std::string(250, '\xC3') + "/config/Lumivar", false}};
    for (const Case& c : cases) {
        const std::string text = fill_first_path(format, "%s", c.path);
        SCOPED_TRACE(text);
        EXPECT_LE(text.size(), 255u);
        EXPECT_NE(text.find("config/Lumivar\". Check it."), std::string::npos);
        EXPECT_EQ(text == fill_first(format, "%s", c.path), c.whole);
        if (c.whole) continue;
        // The mark left at the cut is the ellipsis, three bytes in UTF-8, so cut + 3 is the first
        // byte kept after it.
        const size_t cut = text.find("\xE2\x80\xA6");
        ASSERT_NE(cut, std::string::npos);
        // The bytes round the cut start and end whole characters.
        EXPECT_NE(UInt8(text[cut + 3]) & 0xC0, 0x80);
    }
}
