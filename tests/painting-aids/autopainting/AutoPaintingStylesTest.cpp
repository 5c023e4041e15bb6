/*
 * Checks how AutoPainting loads, applies, customises and remembers styles. The fixture writes
 * small style files into a temporary folder, points the content paths there, and lets AutoPainting
 * fill a StylePopup that the tests inspect. A restart is imitated by Reset, a fresh pop-up and
 * another ApplicationFinishedLoading; what survives is the files on disk and the stored item kept
 * in globals. Further tests run the custom-strokes dialog from BeginCustomStrokes to
 * EndCustomStrokes and rebuild the stroke-shape and style menus.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "painting-aids/autopainting/AutoPainting.h"

using namespace autopainting;

namespace {

std::string gFolder;
// These two stand for the saved preference. They live outside AutoPainting, so its Reset does not
// clear them.
short gStored = 0;
bool gHasStored = false;

// Builds a minimal style file. The shape is fixed at 2 and the category at "cat", which later
// tests look for to see whether a value came from the style.
std::string style(const std::string& name, int mode, const std::string& density) {
    return "<d><auto-painting-style-name style-name=\"" + name +
           "\"/><auto-painting-style-parameters brush-category=\"cat\" custom-stroke-mode=\"" + std::to_string(mode) +
           "\"><random-strokes-settings shape=\"2\" number-of-strokes=\"" + density +
           "\"/></auto-painting-style-parameters></d>";
}

struct Styles : ::testing::Test {
    StylePopup popup;
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        gFolder = (std::filesystem::temp_directory_path() / ("ap-styles-" + std::to_string(::getpid()))).string();
        std::filesystem::remove_all(gFolder);
        std::filesystem::create_directories(gFolder + "/styles");
        std::filesystem::create_directories(gFolder + "/smart");
        gHasStored = false;
        AutoPaintingServices s;
        // Styles and smart styles each get a folder, while any other kind gets the path of the
        // custom style file, which does not exist until a test has it written.
        s.content_path = [](short kind) {
            return gFolder + (kind == kStylesFolder ? "/styles" : kind == kSmartStylesFolder ? "/smart" : "/custom.xml");
        };
        s.read_last_style = [](short* item) {
            *item = gStored;
            return gHasStored;
        };
        s.write_last_style = [](short item) {
            gStored = item;
            gHasStored = true;
        };
        install_auto_painting_services(s);
        AutoPainting::instance().Reset();
    }
    void TearDown() override {
        // Reset runs while the folder and services are still in place; the empty services and the
        // deletion follow.
        AutoPainting::instance().Reset();
        install_auto_painting_services(AutoPaintingServices{});
        std::filesystem::remove_all(gFolder);
    }
    void write(const std::string& path, const std::string& text) { std::ofstream(gFolder + "/" + path) << text; }
    AutoPainting& ap() { return AutoPainting::instance(); }
};

}  // namespace

TEST_F(Styles, FolderFilesAreListedInOrderWithinTheListsRoom) {
    // The numbers are zero-padded so that order by name equals order by number. Of 33 good files
    // the list holds 30, so "Style 29" comes last.
    for (int i = 0; i < 33; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "styles/s%02d.xml", i);
        write(name, style("Style " + std::to_string(i), 3, "0.5"));
    }
    write("styles/zz.txt", style("Not a style", 3, "0.5"));
    // Sorts ahead of the s files, so if this unreadable file took a place in the list, "Style 0"
    // would no longer be the first name.
    write("styles/broken.xml", "<d><unclosed");
    ASSERT_TRUE(ap().ReadAutoPaintingStyles());
    ASSERT_EQ(ap().styles().size(), 30u);
    EXPECT_EQ(ap().style_names().front(), "Style 0");
    EXPECT_EQ(ap().style_names().back(), "Style 29");
}

// With both folders empty, NewSettings falls back to built-in values: smart strokes on, and the
// default smart style with its 8 passes.
TEST_F(Styles, WithoutStylesTheFallbackPaintsSmartStrokes) {
    const AutoPaintingSettings s = ap().NewSettings();
    EXPECT_TRUE(s.smart_strokes_on && s.smart_settings_on);
    EXPECT_FALSE(s.random_strokes_on);
    EXPECT_EQ(s.smart_stroke_style, 1);
    EXPECT_EQ(s.shape, 1);
    EXPECT_EQ(s.speed, 0x10000);
    EXPECT_EQ(s.smart_style.pass_count, 8);
}

TEST_F(Styles, ApplyingAStyleSetsOneModeAndTheLastChoiceReturns) {
    write("styles/a.xml", style("A", 1, "0.2"));
    write("styles/b.xml", style("B", 3, "0.7"));
    ap().install_style_popup(&popup);
    ap().ApplicationFinishedLoading();
    ASSERT_EQ(popup.items.size(), 2u);
    // Set by hand, as a user's choice in the pop-up would do before the call that applies it.
    popup.value = 2;
    ap().SetAutoPaintingStyle(2, false);
    // Mode 3 in the file turns random strokes on and has to clear the other two modes, since just
    // one may be active.
    EXPECT_TRUE(ap().settings().random_strokes_on);
    EXPECT_FALSE(ap().settings().restore_mode || ap().settings().smart_strokes_on);
    EXPECT_EQ(ap().settings().number_of_strokes, to_fixed("0.7"));
    ap().SaveLastSelectedAPStyle();
    EXPECT_EQ(gStored, 2);
    // A restart: the style chosen last is the pop-up's again.
    ap().Reset();
    // A new pop-up starts without the old choice, so a value of 2 can only have come from the
    // stored item.
    StylePopup fresh;
    ap().install_style_popup(&fresh);
    ap().ApplicationFinishedLoading();
    EXPECT_EQ(fresh.value, 2);
}

TEST_F(Styles, TheCustomStyleIsItemOneWhileActiveAndKeptAcrossARestart) {
    write("styles/a.xml", style("A", 3, "0.2"));
    ap().install_style_popup(&popup);
    ap().ApplicationFinishedLoading();
    ap().SetAutoPaintingStyle(1, false);
    // The switch turned off against the style makes the custom style.
    ap().SetEnableRandomStrokes(false);
    ASSERT_TRUE(ap().IsCustomAPStyle());
    // The file's style is still listed; the custom style is put in front of it, which makes two
    // items with the custom one selected.
    ASSERT_EQ(popup.items.size(), 2u);
    EXPECT_EQ(popup.value, 1);
    // With random strokes off and smart strokes not switched on, the mode that remains is restore.
    EXPECT_EQ(ap().custom_style.custom_stroke_mode, kModeRestore);
    EXPECT_TRUE(ap().settings().restore_mode);
    ap().WriteCustomStyle();
    ASSERT_TRUE(std::filesystem::exists(gFolder + "/custom.xml"));
    ap().Reset();
    StylePopup fresh;
    ap().install_style_popup(&fresh);
    ap().ApplicationFinishedLoading();
    // After Reset the custom style can only come back from custom.xml, so this covers both the
    // writing and the reading at start.
    EXPECT_TRUE(ap().IsCustomAPStyle());
    EXPECT_EQ(fresh.items.size(), 2u);
    EXPECT_EQ(ap().custom_style.custom_stroke_mode, kModeRestore);
    ap().RemoveCustomAPStyle(1);
    EXPECT_FALSE(ap().IsCustomAPStyle());
    EXPECT_EQ(fresh.items.size(), 1u);
    // Saving the choice at quit drops the custom file.
    ap().SaveLastSelectedAPStyle();
    EXPECT_FALSE(std::filesystem::exists(gFolder + "/custom.xml"));
}

TEST_F(Styles, SettingsCarryTheStrokeNameCutToItsField) {
    AutoPaintingSettings s = ap().NewSettings();
    s.shape = 5;
    ap().SetSettings(s);
    const AutoPaintingSettings& back = ap().GetSettings();
    EXPECT_EQ(back.shape, 5);
    // The fixture installs no stroke_names service, so there is no name to carry and the Pascal
    // length byte is 0.
    EXPECT_EQ(back.stroke_name[0], 0);
}

namespace {

std::map<short, bool> gStrokesEnabled;

// Services of the fixture plus the palette's enabling and, when asked, a photo-painting source.
void with_palette(bool photopainting) {
    AutoPaintingServices s = auto_painting_services();
    s.enable = [](short c, bool on) { gStrokesEnabled[c] = on; };
    if (photopainting) {
        // Static, so its address stays valid after the function returns and the lambdas can use it
        // without a capture. It is a non-null token, not a real canvas or picture.
        static int thing = 0;
        s.current_document = [] { return reinterpret_cast<canvas*>(&thing); };
        s.clone_source = [] { return reinterpret_cast<picture*>(&thing); };
        s.source_is_photopainting = [] { return true; };
    }
    install_auto_painting_services(s);
}

// One random-stroke style chosen, the palette's services installed.
struct StrokesDialog : Styles {
    void open_random_style(bool photopainting) {
        write("styles/a.xml", style("A", 3, "0.2"));
        ap().install_style_popup(&popup);
        ap().ApplicationFinishedLoading();
        ap().SetAutoPaintingStyle(1, false);
        // Comes after the style is applied, so the palette's enabling is recorded from this point
        // on.
        with_palette(photopainting);
    }
};

}  // namespace

TEST_F(StrokesDialog, CustomStrokesOpenOnTheStylesValuesAndOKKeepsAChangeAsTheCustomStyle) {
    open_random_style(false);
    // A tweak on the palette gives way to the style's values when the dialog opens.
    ap().slider_respond(kCatRandomness, 0x1234);
    // set_stroke counts from 0 while current_stroke_item counts from 1, so this makes item 5
    // current. Opening the dialog brings back the style's shape 2.
    ap().set_stroke(4);
    AutoPaintingSettings working = ap().BeginCustomStrokes();
    // The update control is disabled while the dialog is open, and EndCustomStrokes enables it
    // again for OK and Cancel alike.
    EXPECT_FALSE(gStrokesEnabled[kCatRandomStrokesUpdate]);
    EXPECT_EQ(working.randomness, ap().styles()[0].randomness);
    EXPECT_EQ(working.shape, 2);
    EXPECT_EQ(ap().current_stroke_item(), 2);
    EXPECT_EQ(working.number_of_strokes, to_fixed("0.2"));

    // OK with nothing changed keeps the style as it is.
    ap().EndCustomStrokes(true, working);
    EXPECT_TRUE(gStrokesEnabled[kCatRandomStrokesUpdate]);
    EXPECT_FALSE(ap().IsCustomAPStyle());
    EXPECT_EQ(popup.items.size(), 1u);

    working = ap().BeginCustomStrokes();
    // About 0.01 in 16.16, well away from the style's 0.2, so the change cannot be mistaken for
    // the old value.
    working.number_of_strokes = 655;
    working.random_rotation = !working.random_rotation;
    working.shape = 3;
    ap().EndCustomStrokes(true, working);
    EXPECT_EQ(ap().settings().number_of_strokes, 655);
    EXPECT_EQ(ap().current_stroke_item(), 3);
    ASSERT_TRUE(ap().IsCustomAPStyle());
    EXPECT_EQ(popup.items.size(), 2u);
    EXPECT_EQ(popup.value, 1);
    EXPECT_EQ(ap().custom_style.number_of_strokes, 655);
    EXPECT_EQ(ap().custom_style.shape, 3);
    EXPECT_EQ(ap().custom_style.random_rotation, working.random_rotation);
    // The custom style keeps the rest of the style it came from.
    EXPECT_EQ(ap().custom_style.custom_stroke_mode, kModeRandom);
    EXPECT_STREQ(ap().custom_style.brush_category, "cat");
}

// Cancel has to bring back the palette's tweaks, not the style's values that the dialog opened on.
// Randomness returns to 0x1234 and the shape to item 5, while the density was never tweaked and is
// still the style's 0.2.
TEST_F(StrokesDialog, CustomStrokesCancelLeavesTheSettingsAsBeforeTheDialog) {
    open_random_style(false);
    ap().slider_respond(kCatRandomness, 0x1234);
    ap().slider_respond(kCatSize, 0x4000);
    ap().set_stroke(4);
    AutoPaintingSettings working = ap().BeginCustomStrokes();
    working.number_of_strokes = 655;
    working.shape = 3;
    ap().EndCustomStrokes(false, working);
    EXPECT_EQ(ap().settings().randomness, 0x1234);
    EXPECT_EQ(ap().settings().brush_size, 0x4000);
    EXPECT_EQ(ap().settings().number_of_strokes, to_fixed("0.2"));
    EXPECT_EQ(ap().current_stroke_item(), 5);
    EXPECT_FALSE(ap().IsCustomAPStyle());
    EXPECT_TRUE(gStrokesEnabled[kCatRandomStrokesUpdate]);
}

// With a photo-painting source the dialog keeps the tweaked randomness of 0x1234 instead of going
// back to the style's value.
TEST_F(StrokesDialog, CustomStrokesWhilePhotoPaintingOpenOnTheCurrentSettings) {
    open_random_style(true);
    ap().slider_respond(kCatRandomness, 0x1234);
    const AutoPaintingSettings working = ap().BeginCustomStrokes();
    EXPECT_EQ(working.randomness, 0x1234);
    // Closes the dialog, so the opened state does not last beyond the test.
    ap().EndCustomStrokes(false, working);
}

namespace {
std::vector<std::string> gStrokeNames;
}

// The stroke-shape menu rebuilt after strokes were deleted keeps a current shape that exists.
TEST_F(Styles, DeletingStrokeShapesKeepsTheCurrentOneInTheMenu) {
    AutoPaintingServices s = auto_painting_services();
    // Reads the global at the time of the call, so changing gStrokeNames and rebuilding the menu
    // is enough to imitate a deletion.
    s.stroke_names = [] { return gStrokeNames; };
    install_auto_painting_services(s);
    struct Case {
        std::vector<std::string> before;
        short current;
        std::vector<std::string> after;
        short expected;
    };
    // Cases one and three both start on "c" and end at 2 for different reasons: in the first "c"
    // is gone and the position is limited to the new length, in the third "c" still exists and is
    // found again at its new place. With no shapes left the item stays 1.
    const Case cases[] = {
        {{"a", "b", "c"}, 3, {"a", "b"}, 2},  // the last deleted: the new last one
        {{"a", "b", "c"}, 2, {"a", "c"}, 2},  // a middle one deleted: the one now in its place
        {{"a", "b", "c"}, 3, {"b", "c"}, 2},  // an earlier one deleted: the shape is followed
        {{"a"}, 1, {}, 1},
    };
    for (const Case& c : cases) {
        gStrokeNames = c.before;
        // Builds the menu from the old names first, so the second rebuild has something to compare
        // the new names with.
        ap().redo_stroke_menu();
        // The table counts items from 1, set_stroke from 0.
        ap().set_stroke(short(c.current - 1));
        gStrokeNames = c.after;
        ap().redo_stroke_menu();
        EXPECT_EQ(ap().current_stroke_item(), c.expected) << c.before.size() << " " << c.current;
    }
}

// The style menu shows each style's name through the display-name substitution.
TEST_F(Styles, StyleNamesAreShownThroughTheDisplayNames) {
    write("styles/a.xml", style("Impressionist", 3, "0.2"));
    write("styles/b.xml", style("Sketch", 3, "0.2"));
    AutoPaintingServices s = auto_painting_services();
    // Replaces one name and returns the other unchanged, so the test covers both a substituted
    // name and one that passes through.
    s.display_name = [](const std::string& name) { return name == "Sketch" ? std::string("Croquis") : name; };
    install_auto_painting_services(s);
    ap().install_style_popup(&popup);
    ap().ApplicationFinishedLoading();
    EXPECT_EQ(popup.items, (std::vector<std::string>{"Impressionist", "Croquis"}));
}
