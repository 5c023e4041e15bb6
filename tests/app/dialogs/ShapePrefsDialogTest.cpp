/*
 * Checks what OK, Cancel and a move to another page do to the shape preferences, both in the
 * global shapes_preferences and in the settings file. The fixture sends the settings to a
 * temporary folder and starts from the defaults. To see what was really stored, the tests
 * overwrite the global with defaults and call load_shape_prefs, so a value still in memory cannot
 * pass for a saved one.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "SourceTree.h"
#include "app/contents/ContentsManager.h"
#include "app/dialogs/ShapePrefsDialog.h"
#include "app/resources/ResourceFlippers.h"
#include "editing/shapes/ShapeDefaults.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/WindowsInternal.h"

namespace {

// The shape page over the program's resources, its record kept in a settings file of its own.
class ShapePrefs : public ::testing::Test {
protected:
    void SetUp() override {
        WMResetForTests();
        SetScreenSize(1024, 768, 22);
        InstallFlippers();
        ContentsManager::GetInstance().SetUserFolder(user_ / "Lumivar");
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        shapes_preferences = default_shapes_prefs();
    }
    void TearDown() override {
        CloseAllResFiles();
        ContentsManager::GetInstance().SetUserFolder("");
        // The record is a global that outlives the fixture, so it is put back for whichever test
        // runs next.
        shapes_preferences = default_shapes_prefs();
        clean_up_shape_defaults();
        WMResetForTests();
    }
    // The page answered so, then the record as the settings file gives it to the next start.
    static shapes_prefs Answered(Answer answer) {
        DialogAnswerer answers;
        answers.Then(std::move(answer));
        activate_prefs_dialog(kShapePrefsPage);
        EXPECT_TRUE(answers.failures().empty());
        // Copied before the reset below, which would otherwise wipe the page's result. The copy is
        // what the caller gets; of the reloaded record only hit_distance is compared here.
        const shapes_prefs now = shapes_preferences;
        shapes_preferences = default_shapes_prefs();
        load_shape_prefs();
        EXPECT_EQ(shapes_preferences.hit_distance, now.hit_distance);
        return now;
    }
    TestTempFolder user_;
};

}  // namespace

TEST_F(ShapePrefs, OKKeepsATypedPickDistanceAndTheSwitchesInTheSettingsFile) {
    const shapes_prefs r = Answered(TypedAnswer({{25, "35"}}, 1, {3, 26}));
    // The distance is held in 16.16 fixed point, so a typed 35 is stored as 35 * 65536 = 2293760.
    EXPECT_EQ(r.hit_distance, 35 << 16);
    EXPECT_EQ(r.hit_switch, 1);
    // Clicking item 3 flips bit 0; the XOR holds whether that bit is on or off by default.
    EXPECT_EQ(r.switches, default_shapes_prefs().switches ^ 1u);
}

TEST_F(ShapePrefs, ADistanceOutOfRangeKeepsTheDistanceAndTheHiddenSwitch) {
    for (const char* typed : {"0", "1000", "12px", "", "-5"}) {
        // Item 26 is clicked each time too, so a refused distance must also leave hit_switch at 0.
        const shapes_prefs r = Answered(TypedAnswer({{25, typed}}, 1, {26}));
        EXPECT_EQ(r.hit_distance, default_shapes_prefs().hit_distance) << '"' << typed << '"';
        EXPECT_EQ(r.hit_switch, 0) << '"' << typed << '"';
    }
    // Cancel keeps everything, a distance in range included.
    const shapes_prefs r = Answered(TypedAnswer({{25, "50"}}, 2, {4}));
    EXPECT_EQ(r.hit_distance, default_shapes_prefs().hit_distance);
    EXPECT_EQ(r.switches, default_shapes_prefs().switches);
}

// The page's pop-up moves to another page with the page's edits kept: OK there writes them;
// Cancel there writes nothing of them.
TEST_F(ShapePrefs, ThePagePopUpMovesToAnotherPageKeepingTheEdits) {
    for (const short button : {1, 2}) {
        SCOPED_TRACE(button);
        DialogAnswerer answers;
        // Button 0 presses neither OK nor Cancel: the click on item 21 opens the pop-up and leaves
        // the page. The last answer then goes to the Palettes page, whose button decides the fate
        // of the edits made here.
        answers.Then(TypedAnswer({{25, "35"}}, 0, {3, 21})).PickPopUpItem({"Palettes"}).Then(TypedAnswer({}, button, {}));
        activate_prefs_dialog(kShapePrefsPage);
        EXPECT_TRUE(answers.failures().empty()) << (answers.failures().empty() ? "" : answers.failures()[0]);
        EXPECT_EQ(answers.pending(), 0u);
        shapes_preferences = default_shapes_prefs();
        load_shape_prefs();
        EXPECT_EQ(shapes_preferences.switches, default_shapes_prefs().switches ^ (button == 1 ? 1u : 0u));
        EXPECT_EQ(shapes_preferences.hit_distance, button == 1 ? 35 << 16 : default_shapes_prefs().hit_distance);
        // Defaults are written back to the file, or the values stored in the OK round would still
        // be there when the Cancel round expects defaults.
        shapes_preferences = default_shapes_prefs();
        save_shape_prefs();
    }
}
