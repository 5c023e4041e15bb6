#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "painting-aids/autopainting/AutoPainting.h"

using namespace autopainting;

namespace {

std::string gFolder;
short gStored = 0;
bool gHasStored = false;

std::string style(const std::string& name, int mode, const std::string& density) {
    return "<d><auto-painting-style-name style-name=\"" + name +
           "\"/><auto-painting-style-parameters brush-category=\"cat\" custom-stroke-mode=\"" + std::to_string(mode) +
           "\"><random-strokes-settings shape=\"2\" number-of-strokes=\"" + density +
           "\"/></auto-painting-style-parameters></d>";
}

struct Styles : ::testing::Test {
    StylePopup popup;
    void SetUp() override {
        gFolder = (std::filesystem::temp_directory_path() / ("ap-styles-" + std::to_string(::getpid()))).string();
        std::filesystem::remove_all(gFolder);
        std::filesystem::create_directories(gFolder + "/styles");
        std::filesystem::create_directories(gFolder + "/smart");
        gHasStored = false;
        AutoPaintingServices s;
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
        AutoPainting::instance().Reset();
        install_auto_painting_services(AutoPaintingServices{});
        std::filesystem::remove_all(gFolder);
    }
    void write(const std::string& path, const std::string& text) { std::ofstream(gFolder + "/" + path) << text; }
    AutoPainting& ap() { return AutoPainting::instance(); }
};

}  // namespace

TEST_F(Styles, FolderFilesAreListedInOrderWithinTheListsRoom) {
    for (int i = 0; i < 33; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "styles/s%02d.xml", i);
        write(name, style("Style " + std::to_string(i), 3, "0.5"));
    }
    write("styles/zz.txt", style("Not a style", 3, "0.5"));
    write("styles/broken.xml", "<d><unclosed");
    ASSERT_TRUE(ap().ReadAutoPaintingStyles());
    ASSERT_EQ(ap().styles().size(), 30u);
    EXPECT_EQ(ap().style_names().front(), "Style 0");
    EXPECT_EQ(ap().style_names().back(), "Style 29");
}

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
    popup.value = 2;
    ap().SetAutoPaintingStyle(2, false);
    EXPECT_TRUE(ap().settings().random_strokes_on);
    EXPECT_FALSE(ap().settings().restore_mode || ap().settings().smart_strokes_on);
    EXPECT_EQ(ap().settings().number_of_strokes, to_fixed("0.7"));
    ap().SaveLastSelectedAPStyle();
    EXPECT_EQ(gStored, 2);
    // A restart: the style chosen last is the pop-up's again.
    ap().Reset();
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
    ASSERT_EQ(popup.items.size(), 2u);
    EXPECT_EQ(popup.value, 1);
    EXPECT_EQ(ap().custom_style.custom_stroke_mode, kModeRestore);
    EXPECT_TRUE(ap().settings().restore_mode);
    ap().WriteCustomStyle();
    ASSERT_TRUE(std::filesystem::exists(gFolder + "/custom.xml"));
    ap().Reset();
    StylePopup fresh;
    ap().install_style_popup(&fresh);
    ap().ApplicationFinishedLoading();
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
    EXPECT_EQ(back.stroke_name[0], 0);
}
