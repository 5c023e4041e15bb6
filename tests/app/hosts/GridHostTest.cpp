// The grid's toggles on the current document window: the plain and the perspective grid, which
// one shows, the tracing paper it replaces and the tool the perspective grid brings.
#include "app/hosts/GridHost.h"

#include <gtest/gtest.h>

#include "commands/legacy/LegacyOperations.h"
#include "painting-aids/grids/GridDefinition.h"
#include "painting-aids/grids/GridPresets.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/UpdateTable.h"
#include "painting-aids/grids/GridSnapping.h"
#include "tools/selector/ToolSelector.h"
#include "tools/view/PerspectiveGridTool.h"
#include "window/document/ViewFixture.h"

namespace {

using Vexlo::Lumivar::Tools::CToolSelector;

bool gTracing = false;

class GridToggles : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        global_grid_definition = grid_def{};
        grid_tracing = false;
        grid_snapping = true;
        install_grid_host();
        gTracing = false;
        install_operation("clone_tracing", +[] { return gTracing; });
        install_operation("set_clone_tracing", +[](bool on) { gTracing = on; });
    }
    void TearDown() override {
        legacy_operations::clear();
        Vexlo::Lumivar::Tools::perspective_grid_tracing = nullptr;
        global_grid_definition = grid_def{};
        grid_tracing = false;
        grid_snapping = true;
        ViewTest::TearDown();
    }
    static bool Perspective() { return global_grid_definition.perspective_shown != 0; }
};

}  // namespace

TEST_F(GridToggles, WithoutADocumentWindowNothingChanges) {
    LmvrEditArea::SetCurrent(nullptr);
    toggle_grid();
    toggle_perspective_grid();
    EXPECT_FALSE(grid_tracing);
    EXPECT_FALSE(Perspective());
}

TEST_F(GridToggles, ThePlainAndThePerspectiveGridTakeEachOthersPlace) {
    Shown& s = Show(300, 200);
    LmvrEditArea::SetCurrent(s.area);
    gTracing = true;
    toggle_grid();
    EXPECT_TRUE(grid_tracing);
    EXPECT_FALSE(gTracing) << "the shown grid turns the tracing paper off";
    EXPECT_TRUE(query_operation("grid_tracing", false));
    // From the plain grid the perspective one takes its place without hiding.
    toggle_perspective_grid();
    EXPECT_TRUE(grid_tracing);
    EXPECT_TRUE(Perspective());
    EXPECT_EQ(CToolSelector::CurrentTool(), Vexlo::Lumivar::Tools::kPerspectiveGridTool);
    EXPECT_TRUE(Vexlo::Lumivar::Tools::perspective_grid_tracing());
    // Show Grid over the perspective grid goes back to the plain one, still shown.
    toggle_grid();
    EXPECT_TRUE(grid_tracing);
    EXPECT_FALSE(Perspective());
    toggle_grid();
    EXPECT_FALSE(grid_tracing);
    // The perspective toggle alone shows it and hides it again.
    toggle_perspective_grid();
    EXPECT_TRUE(grid_tracing && Perspective());
    toggle_perspective_grid();
    EXPECT_FALSE(grid_tracing);
    EXPECT_FALSE(Perspective());
    EXPECT_FALSE(Vexlo::Lumivar::Tools::perspective_grid_tracing());
    toggle_snap_to_grid();
    EXPECT_FALSE(grid_snapping);
}

// The perspective grid's slider is bound to its value; a change stores it in whole pixels and
// shows it, and the controls follow a definition that changed under them.
TEST_F(GridToggles, TheSpacingSliderStoresWholePixelsAndTheControlsFollow) {
    Shown& s = Show(300, 200);
    LmvrEditArea::SetCurrent(s.area);
    init_update_table();
    slider bar;
    call_operation("grid_spacing_stuffer", &bar);
    ASSERT_EQ(bar.value_ptr, &g_GridSpacingSliderValue);
    struct Case {
        Fixed value;
        SInt16 stored;
    };
    for (const Case c : {Case{Fixed(37.5 * 65536), 38}, Case{Fixed(37.49 * 65536), 37}, Case{Fixed(200 << 16), 200}}) {
        *bar.value_ptr = c.value;
        call_operation("grid_spacing_changeproc");
        EXPECT_EQ(global_grid_definition.spacing, c.stored) << c.value;
        EXPECT_EQ(last_update_value(383), c.value);
    }
    // A value typed into the readout comes as the command's value.
    call_operation("set_perspective_grid_spacing", long(60 << 16));
    EXPECT_EQ(global_grid_definition.spacing, 60);
    EXPECT_EQ(last_update_value(383), 60 << 16);
    global_grid_definition.spacing = 64;
    global_grid_definition.show_horizontal = 0;
    global_grid_definition.show_vertical = 1;
    ASSERT_NE(PB_update_grid_controls, nullptr);
    PB_update_grid_controls();
    EXPECT_EQ(g_GridSpacingSliderValue, 64 << 16);
    EXPECT_EQ(last_update_value(383), 64 << 16);
    EXPECT_EQ(last_update_value(350), 0);
    EXPECT_EQ(last_update_value(349), 1);
}
