// The Grid Options dialog: lengths shown and read in the units chosen beside them, a unit change
// converting the field, colours picked from the swatches, and OK writing pixels while Cancel
// writes nothing.
#include <gtest/gtest.h>

#include "SourceTree.h"
#include "app/dialogs/GridOptionsDialog.h"
#include "app/dialogs/NumericFields.h"
#include "app/hosts/EffectsHost.h"
#include "app/workspace/PreferenceRecords.h"
#include "document/canvas/Canvas.h"
#include "effects/frame/EffectFrame.h"
#include "painting-aids/grids/GridDefinition.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/WindowsInternal.h"
#include "scripts/registry/ScriptRegistry.h"

namespace {

TEST(GridLengthUnits, AFieldKeepsItsLengthAcrossUnits) {
    struct Case {
        double shown;
        short before, after;
        double expected, reference_after;
    };
    // At 72 pixels to the inch; percent counts against the length as it last stood.
    const Case cases[] = {
        {144, kUnitPixels, kUnitInches, 2, 144},
        {1, kUnitInches, kUnitCentimetres, 2.54, 72},
        {36, kUnitPixels, kUnitPercent, 100, 36},
        {50, kUnitPercent, kUnitPixels, 50, 50},  // half of the reference 100
        {72, kUnitPixels, kUnitPoints, 72.27, 72},
    };
    for (const Case& c : cases) {
        double reference = 100;
        EXPECT_NEAR(grid_length_in_unit(c.shown, c.before, c.after, 72, &reference), c.expected, 1e-9)
            << c.shown << " " << c.before << " to " << c.after;
        EXPECT_NEAR(reference, c.reference_after, 1e-9);
    }
}

class GridOptions : public ::testing::Test {
protected:
    void SetUp() override {
        WMResetForTests();
        SetScreenSize(1024, 768, 22);
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        install_effects_host();
        prefs = default_prefs_record();
        prefs.units = kUnitPixels;
        canvas::main_buffer = nullptr;
    }
    void TearDown() override {
        install_effect_services(nullptr);
        clear_script_handlers();  // the effects' script handlers, installed with their host
        prefs = default_prefs_record();
        CloseAllResFiles();
        WMResetForTests();
    }
    static void Expect(const DialogAnswerer& answers) {
        EXPECT_TRUE(answers.failures().empty()) << (answers.failures().empty() ? "" : answers.failures()[0]);
        EXPECT_EQ(answers.pending(), 0u);
    }
};

TEST_F(GridOptions, AUnitChosenBesideAFieldCountsItsLengthAndOKStoresPixels) {
    grid_def g;
    {
        DialogAnswerer answers;
        // 36 pixels typed, then inches chosen for them: half an inch.
        answers.Then(TypedAnswer({{4, "36"}}, 1, {7})).PickPopUpItem({"inches"});
        EXPECT_TRUE(grid_options(&g));
        Expect(answers);
    }
    EXPECT_FLOAT_EQ(g.spacing_x, 36.0f) << "72 pixels to the inch without a document";
    EXPECT_EQ(g.spacing_x_unit, kUnitInches);
    EXPECT_EQ(g.spacing_y_unit, kUnitPixels);
    EXPECT_FLOAT_EQ(g.spacing_y, 12.0f);
    // The ruler's unit is every field's at the start: 36 pixels show as 0.5 inches, and lengths
    // left as shown keep what the three decimals leave out (12 pixels are 0.167 inches).
    prefs.units = kUnitInches;
    {
        DialogAnswerer answers;
        answers.Then(TypedAnswer({}, 1, {}));
        EXPECT_TRUE(grid_options(&g));
        Expect(answers);
        bool shown = false;
        for (const Asked& a : answers.asked())
            for (const std::string& line : a.lines) shown = shown || line.find("0.5") != std::string::npos;
        EXPECT_TRUE(shown);
    }
    EXPECT_FLOAT_EQ(g.spacing_x, 36.0f);
    EXPECT_FLOAT_EQ(g.spacing_y, 12.0f);
    EXPECT_FLOAT_EQ(g.thickness, 1.0f);
    EXPECT_EQ(g.thickness_unit, kUnitInches);
}

TEST_F(GridOptions, TheSwatchesPickTheirColoursAndCancelKeepsTheDefinition) {
    grid_def g;
    {
        DialogAnswerer answers;
        answers.Then(TypedAnswer({}, 2, {10, 11})).PickColor(0x102030).PickColor(0xA0B0C0);
        EXPECT_FALSE(grid_options(&g));
        Expect(answers);
    }
    EXPECT_EQ(g.line_color, grid_def{}.line_color);
    {
        DialogAnswerer answers;
        answers.Then(TypedAnswer({}, 1, {10, 11})).PickColor(0x102030).PickColor(0xA0B0C0);
        EXPECT_TRUE(grid_options(&g));
        Expect(answers);
        bool prompted = false;
        for (const Asked& a : answers.asked())
            prompted = prompted || (a.kind == AskKind::ColorPicker && a.title == "Choose the grid's line colour");
        EXPECT_TRUE(prompted);
    }
    EXPECT_EQ(g.line_color, 0x102030u);
    EXPECT_EQ(g.background_color, 0xA0B0C0u);
}

TEST_F(GridOptions, ALengthBelowAPixelInItsUnitKeepsTheDialogOpen) {
    grid_def g;
    DialogAnswerer answers;
    // 0.72 pixels typed and shown in inches (0.01) is under 0.9 pixels: the range alert, then
    // the dialog again, where one inch is typed.
    answers.Then(TypedAnswer({{4, "0.72"}}, 1, {7}))
        .PickPopUpItem({"inches"})
        .PressButton(AskKind::Alert, 1)
        .Then(TypedAnswer({{4, "1"}}, 1, {}));
    EXPECT_TRUE(grid_options(&g));
    Expect(answers);
    EXPECT_FLOAT_EQ(g.spacing_x, 72.0f);
}

}  // namespace
