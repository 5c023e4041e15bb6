/*
 * Runs the chain of preference pages with scripted answers and compares the live globals and the
 * stored records with what OK or Cancel should leave. The fixture loads the preferences from a
 * temporary folder and puts the shared globals back afterwards. In a scripted page button 1 is OK,
 * 2 is Cancel, and 0 presses neither, because the page pop-up clicked last moves the chain on.
 * Edits made on several pages are written together by one OK or dropped together by one Cancel.
 * Plain tests without dialogs cover the general settings record, the cursor table and the scratch
 * volume rule.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "SourceTree.h"
#include "app/contents/ContentsManager.h"
#include "app/dialogs/PrefsDialogs.h"
#include "app/resources/ResourceFlippers.h"
#include "app/workspace/PreferenceRecords.h"
#include "document/undo/UndoStore.h"
#include "editing/shapes/ShapeDefaults.h"
#include "platform/resources/Resources.h"
#include "platform/events/EventTestSupport.h"
#include "platform/system/Sound.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/WindowsInternal.h"
#include "tools/stroke/BrushTracking.h"
#include "window/document/EditWindow.h"

namespace {

// Item numbers count within each page's own dialog, so one number can mean different controls: 3
// is the levels field on the Undo page and a switch on the Palettes page.
constexpr short kGeneralCursorPopup = 29, kGeneralPagePopup = 60, kUndoLevels = 3, kUndoPagePopup = 8,
                kPalettesPagePopup = 11, kMemoryPercentage = 7;

// The chain over the program's resources, its records kept in a settings file of its own.
class PrefsChain : public ::testing::Test {
protected:
    void SetUp() override {
        WMResetForTests();
        SetScreenSize(1024, 768, 22);
        InstallFlippers();
        // Has to come before load_prefs, so that the records are read from and written to the
        // temporary folder.
        ContentsManager::GetInstance().SetUserFolder(user_ / "Lumivar");
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        load_prefs();
        init_cursors();
        // Saved before it is overwritten. The 32 set next is the level the Cancel test expects to
        // find unchanged.
        saved_undo_levels_ = max_undo_vector;
        redo_max_undo_vector(32);
    }
    void TearDown() override {
        // The levels the pages set would hold every later test's documents to them.
        max_undo_vector = saved_undo_levels_;
        CloseAllResFiles();
        ContentsManager::GetInstance().SetUserFolder("");
        prefs = default_prefs_record();
        // Assigning prefs does not touch the paint_cursors table, so the table is reset by its own
        // call.
        set_paint_brush_cursor(1);
        shapes_preferences = default_shapes_prefs();
        clean_up_shape_defaults();
        WMResetForTests();
    }
    short saved_undo_levels_ = 0;
    // The chain from a page answered by the script; what was left unanswered fails.
    static void Run(short page, DialogAnswerer& answers) {
        activate_prefs_dialog(page);
        EXPECT_TRUE(answers.failures().empty()) << (answers.failures().empty() ? "" : answers.failures()[0]);
        EXPECT_EQ(answers.pending(), 0u);
    }
    // The record as the next start reads it.
    static prefs_record Stored() {
        const prefs_record now = prefs;
        // The defaults replace the live record before loading, so a value that never reached the
        // file cannot pass for a stored one. The live record is put back before returning, which
        // lets a test call this in the middle of its checks.
        prefs = default_prefs_record();
        load_prefs();
        const prefs_record stored = prefs;
        prefs = now;
        return stored;
    }
    static Answer Page(std::vector<std::pair<short, std::string>> texts, short button, std::vector<short> clicks) {
        return TypedAnswer(std::move(texts), button, std::move(clicks));
    }
    TestTempFolder user_;
};

}  // namespace

TEST_F(PrefsChain, ACursorTypeAndUndoLevelsEditedOnTwoPagesAreAllWrittenByOKOnTheSecond) {
    DialogAnswerer answers;
    // The two clicks open two pop-ups, and the picks queued next answer them in that order: first
    // the cursor type, then the page to go to. The levels are typed on the Undo page, whose OK
    // must also write the cursor type chosen on the page before.
    answers.Then(Page({}, 0, {kGeneralCursorPopup, kGeneralPagePopup}))
        .PickPopUpItem({"Arrow"})
        .PickPopUpItem({"Undo"})
        .Then(Page({{kUndoLevels, "12"}}, 1, {}));
    Run(kGeneralPage, answers);
    EXPECT_EQ(+prefs.brush_cursor_type, 4);
    EXPECT_EQ(paint_cursors[0], 228);
    EXPECT_EQ(paint_cursors[8], 233);
    EXPECT_EQ(max_undo_vector, 12);
    EXPECT_EQ(+Stored().brush_cursor_type, 4);
    // The General page's own numbers went in as they were shown.
    EXPECT_EQ(+prefs.size_factor, 0x14000);
    EXPECT_EQ(prefs.general & 0x04, 0x04);
}

TEST_F(PrefsChain, CancelOnAnyPageWritesNothingAndPutsTheTriedCursorsBack) {
    struct Case {
        const char* name;
        std::vector<Answer> script;
    };
    // Taken before any page runs, because trying a cursor type changes this table at once, before
    // OK or Cancel is pressed.
    const short before_cursor = paint_cursors[0];
    std::vector<Case> cases;
    {
        Case c{"General", {}};
        c.script.push_back(Page({}, 2, {kGeneralCursorPopup}));
        cases.push_back(std::move(c));
    }
    {
        Case c{"Undo after General", {}};
        c.script.push_back(Page({}, 0, {kGeneralCursorPopup, kGeneralPagePopup}));
        c.script.push_back(Page({{kUndoLevels, "5"}}, 2, {}));
        cases.push_back(std::move(c));
    }
    {
        Case c{"Memory after Palettes", {}};
        c.script.push_back(Page({}, 0, {3, 9, kPalettesPagePopup}));
        c.script.push_back(Page({{kMemoryPercentage, "50"}}, 2, {}));
        cases.push_back(std::move(c));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogAnswerer answers;
        const bool from_general = std::string(c.name) != "Memory after Palettes";
        answers.Then(c.script[0]);
        // Picks are queued in the order the first page's clicks open the pop-ups. The General
        // cases open the cursor pop-up first; the Palettes case has none, so its first pick is
        // already the page.
        if (from_general) answers.PickPopUpItem({"Dot"});
        if (c.script.size() > 1) answers.PickPopUpItem({from_general ? "Undo" : "Memory"}).Then(c.script[1]);
        const prefs_record stored_before = Stored();
        palettes_settings palettes_before;
        read_palettes_settings(&palettes_before);
        Run(from_general ? kGeneralPage : kPalettesPage, answers);
        EXPECT_EQ(+prefs.brush_cursor_type, 1);
        EXPECT_EQ(paint_cursors[0], before_cursor);
        EXPECT_EQ(max_undo_vector, 32);
        const prefs_record stored_after = Stored();
        // Whole records are compared byte by byte, so a change to a field that no check names is
        // caught as well.
        EXPECT_EQ(std::memcmp(&stored_before, &stored_after, sizeof stored_before), 0);
        palettes_settings palettes_after;
        read_palettes_settings(&palettes_after);
        EXPECT_EQ(std::memcmp(&palettes_before, &palettes_after, sizeof palettes_after), 0);
    }
}

TEST_F(PrefsChain, APageChangeKeepsThePalettesEditsForOKOnTheGeneralPage) {
    DialogAnswerer answers;
    // Options A and D switched, the choice moved to item 9, then the General page's OK.
    answers.Then(Page({}, 0, {3, 7, 9, kPalettesPagePopup})).PickPopUpItem({"General"}).Then(Page({}, 1, {}));
    Run(kPalettesPage, answers);
    palettes_settings stored;
    // Reads the stored record itself, which shows that the Palettes edits were written although OK
    // was pressed on the General page.
    ASSERT_TRUE(read_first_settings_record(FOUR_CHAR_CODE("PSTS"), &stored, sizeof stored));
    EXPECT_EQ(stored.option_a, 0);
    EXPECT_EQ(stored.option_d, 1);
    EXPECT_EQ(stored.choice, 1);
    EXPECT_EQ(stored.background_color, 0x606060u);
}

TEST_F(PrefsChain, UndoLevelsOutsideOneToThirtyTwoCannotBeConfirmed) {
    for (const char* bad : {"33", "0"}) {
        SCOPED_TRACE(bad);
        redo_max_undo_vector(32);
        // The count keeps running across tests and rounds, so only its growth says anything.
        const long beeps = SysBeepCount();
        DialogAnswerer answers;
        // The first OK is refused with one beep and the page stays open, so a second answer has to
        // be waiting. If the bad value were accepted, that answer would be left pending and Run
        // would fail.
        answers.Then(Page({{kUndoLevels, bad}}, 1, {})).Then(Page({{kUndoLevels, "32"}}, 1, {}));
        Run(kUndoPage, answers);
        EXPECT_EQ(SysBeepCount(), beeps + 1);
        EXPECT_EQ(max_undo_vector, 32);
    }
    DialogAnswerer answers;
    answers.Then(Page({{kUndoLevels, "1"}}, 1, {}));
    Run(kUndoPage, answers);
    EXPECT_EQ(max_undo_vector, 1);
}

// Through the real input path: the up and down arrow keys step a page's number field within its
// range, and Return confirms what they made.
TEST_F(PrefsChain, TheArrowKeysStepTheNumberFieldsWithinTheirRanges) {
    // Steps past a limit are held there: 31 with three ups ends at 32 and not 34, and 2 with three
    // downs ends at 1. The memory share stops at 100 and the shapes distance at 999.
    const struct {
        short page, start;
        int ups, downs;
        short want;
    } kCases[] = {{kUndoPage, 30, 1, 0, 31}, {kUndoPage, 31, 3, 0, 32}, {kUndoPage, 2, 0, 3, 1},
                  {kMemoryPage, 99, 2, 0, 100}, {kMemoryPage, 50, 0, 1, 49},
                  {kShapesPage, 998, 3, 0, 999}, {kShapesPage, 2, 0, 3, 1}};
    for (const auto& k : kCases) {
        SCOPED_TRACE(std::to_string(k.page) + " from " + std::to_string(k.start));
        // Each page takes its starting number from a different global, so the start is planted
        // there before the page opens. The shapes distance is 16.16 fixed point, hence the shift
        // by 16 here and the shift back when the result is read.
        if (k.page == kUndoPage)
            redo_max_undo_vector(k.start);
        else if (k.page == kShapesPage)
            shapes_preferences.hit_distance = long(k.start) << 16;
        else
            prefs.memory_share = k.start;
        // The keys are queued before the page runs, because Run returns only after the page has
        // closed. Return goes in last, since it is what closes the page.
        for (int i = 0; i < k.ups; ++i) FeedKey(0x7E, 0x1E);    // up arrow
        for (int i = 0; i < k.downs; ++i) FeedKey(0x7D, 0x1F);  // down arrow
        FeedKey(0x24, 0x0D);                                      // Return
        DialogAnswerer answers;
        answers.AnswerByInput();
        Run(k.page, answers);
        const long got = k.page == kUndoPage     ? max_undo_vector
                         : k.page == kShapesPage ? shapes_preferences.hit_distance >> 16
                                                 : long(prefs.memory_share);
        EXPECT_EQ(got, k.want);
    }
}

TEST_F(PrefsChain, AMemoryShareOfFourKeepsThePageOpenAndFiveIsTaken) {
    DialogAnswerer answers;
    // A share that is too small brings an alert, unlike the beep of the Undo page. The script
    // therefore needs the alert's button between the two page answers.
    answers.Then(Page({{kMemoryPercentage, "4"}}, 1, {}))
        .PressButton(AskKind::Alert, 1)
        .Then(Page({{kMemoryPercentage, "5"}}, 1, {}));
    Run(kMemoryPage, answers);
    EXPECT_EQ(+prefs.memory_share, 5);
}

TEST_F(PrefsChain, TurningTheGhostOffClearsAndDisablesItsVariant) {
    prefs.brush_ghost = 1;
    prefs.enhanced_ghost = 1;
    DialogAnswerer answers;
    // Item 28 switches the ghost off. The script never touches the variant, so its 0 below can
    // only come from the page clearing it along with the ghost.
    answers.Then(Page({}, 1, {28}));
    Run(kGeneralPage, answers);
    EXPECT_EQ(prefs.brush_ghost, 0);
    EXPECT_EQ(prefs.enhanced_ghost, 0);
    // These lines give the page as it stood before the click on item 28, which is why item 68 is
    // expected to be enabled.
    const Asked& shown = answers.asked().front();
    bool disabled = false;
    for (const std::string& line : shown.lines)
        if (line.rfind("68 ", 0) == 0) disabled = line.find("(disabled)") != std::string::npos;
    EXPECT_FALSE(disabled) << "item 68 starts enabled while the ghost is shown";
}

TEST(GeneralSettings, APercentageOf25IsStoredAs1Point25AndNamesAreCutTo63) {
    prefs = default_prefs_record();
    general_settings s;
    read_general_settings(&s);
    EXPECT_EQ(s.percentage, 25);
    const std::string long_name(80, 'n');
    // The settings hold a Pascal string with its length in byte 0, while the record holds a C
    // string. All 80 letters fit the first, and the second keeps 63 of them.
    s.brush_library[0] = UInt8(long_name.size());
    std::memcpy(s.brush_library + 1, long_name.data(), long_name.size());
    s.percentage = 25;
    s.ask_before_commit = false;
    // Written without a settings file: the record in memory is what counts here.
    write_general_settings(&s);
    EXPECT_EQ(+prefs.size_factor, 0x14000);
    EXPECT_EQ(std::strlen(prefs.brush_library), 63u);
    // The two flags have opposite senses: not asking before a commit is stored as 1.
    EXPECT_EQ(prefs.commit_without_asking, 1);
    general_settings back;
    read_general_settings(&back);
    EXPECT_EQ(back.percentage, 25);
    prefs = default_prefs_record();
}

TEST(BrushCursorTypes, EachTypeFillsTheOrientationEntriesAndLeavesTheSinglePixelOne) {
    struct Case {
        short type;
        short first, last;
    };
    // Read once before the loop, so a type that changed this entry could not shift the value the
    // later types are compared with.
    const short single = paint_cursors[1];
    // Types 3 and 7 give one cursor to both entries checked, and type 9 ends with the same cursors
    // as type 1. Type 4 is covered by the OK test above, with 228 and 233.
    for (Case c : {Case{1, 128, 133}, Case{2, 253, 254}, Case{3, 252, 252}, Case{5, 236, 241}, Case{6, 244, 249},
                   Case{7, 213, 213}, Case{9, 128, 133}}) {
        set_paint_brush_cursor(c.type);
        EXPECT_EQ(paint_cursors[0], c.first) << c.type;
        EXPECT_EQ(paint_cursors[8], c.last) << c.type;
        EXPECT_EQ(paint_cursors[1], single) << c.type;
    }
    // The table is global, so type 1 is put back for the tests that follow.
    set_paint_brush_cursor(1);
}

TEST(ScratchVolumes, OnlyWritableLocalVolumesWithTwentyMebibytesFreeAreOffered) {
    // The limit is inclusive: exactly the least free space is enough and one less is not. Either
    // flag rules a volume out, even with ten times that space.
    EXPECT_TRUE(scratch_volume_usable(false, false, kLeastScratchFree));
    EXPECT_FALSE(scratch_volume_usable(false, false, kLeastScratchFree - 1));
    EXPECT_FALSE(scratch_volume_usable(true, false, kLeastScratchFree * 10));
    EXPECT_FALSE(scratch_volume_usable(false, true, kLeastScratchFree * 10));
}

TEST_F(PrefsChain, TheBrushTrackingPageWritesItsSettingsOnOKAndNothingOnCancel) {
    const BTST_resource chosen{0x50000, 0x10000, 0x8000, 0x18000};
    // What the next start reads, the globals put back afterwards.
    const auto next_start = [] {
        BTST_resource now{}, read{};
        read_brushtracking_settings(&now);
        // Loads the stored record over the live settings, which is why they were copied to now
        // first. With nothing stored it gives the defaults, as the Cancel round relies on.
        get_BTST_resource();
        read_brushtracking_settings(&read);
        use_brushtracking_record(&now, sizeof now);
        return read;
    };
    // Cancel has to come first. Once OK has stored the chosen values, a Cancel round would read
    // those back instead of the defaults.
    for (short button : {2, 1}) {
        SCOPED_TRACE(button);
        // The values are made live before the page opens and the script edits nothing, so OK
        // writes exactly what the page was given.
        ASSERT_TRUE(use_brushtracking_record(&chosen, sizeof chosen));
        DialogAnswerer answers;
        answers.Then(Page({}, button, {}));
        Run(kBrushTrackingPage, answers);
        const BTST_resource r = next_start();
        const BTST_resource want = button == 1 ? chosen : BTST_resource{kDefaultVScale, kDefaultVPower,
                                                                        kDefaultPScale, kDefaultPPower};
        EXPECT_EQ(r.vscale, want.vscale);
        EXPECT_EQ(r.vpower, want.vpower);
        EXPECT_EQ(r.pscale, want.pscale);
        EXPECT_EQ(r.ppower, want.ppower);
    }
}
