/*
 * Switches the plain and perspective grids on and off, keeps the palette's spacing slider in step
 * with the grid definition, and registers these actions by name. Two flags decide what shows:
 * grid_tracing, whether a grid is drawn, and perspective_shown, whether it is the perspective one.
 * Both toggles change the flags first and then call grid_changed, which updates the menus, drops
 * the tracing paper and redraws. Spacing goes from the 16.16 slider value to whole pixels in
 * global_grid_definition, and update_grid_controls carries it back.
 */
#include "app/hosts/GridHost.h"

#include <algorithm>

#include "app/dialogs/GridOptionsDialog.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/update/MenuCategories.h"
#include "effects/generative/GridPaper.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/UpdateTable.h"
#include "painting-aids/grids/GridDefinition.h"
#include "painting-aids/grids/GridPresets.h"
#include "painting-aids/grids/GridSnapping.h"
#include "tools/selector/ToolSelection.h"
#include "tools/selector/ToolSelector.h"
#include "tools/view/GridOverlay.h"
#include "tools/view/PerspectiveGridTool.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"

Fixed g_GridSpacingSliderValue = 100 << 16;

namespace {

// The perspective grid's controls by update category.
constexpr short kShowHorizontal = 350, kShowVertical = 349, kSpacingSlider = 383, kVerticalColor = 384,
                kHorizontalColor = 385;

void redraw_current() {
    if (LmvrEditArea* area = LmvrEditArea::GetCurrent()) area->Invalidate();
}

// The palette's controls follow the grid definition.
void update_grid_controls() {
    const grid_def& g = global_grid_definition;
    update_bool_dispatcher(kShowHorizontal, g.show_horizontal != 0, true);
    update_bool_dispatcher(kShowVertical, g.show_vertical != 0, true);
    // Widened to long before scaling to 16.16: a spacing of 20 becomes 1310720.
    g_GridSpacingSliderValue = Fixed(long(g.spacing) * 65536);
    update_fixed_dispatcher(kSpacingSlider, g_GridSpacingSliderValue, true);
    update_void_dispatcher(kVerticalColor, true);
    update_void_dispatcher(kHorizontalColor, true);
}

// The menus follow the grid; a shown grid takes the place of the tracing paper.
void grid_changed(LmvrEditArea* area) {
    // Both menu categories carry the same state, and the caller must have set the flags already.
    // The area must not be null.
    update_menu_category(93, grid_tracing ? 1 : 0);
    update_menu_category(94, grid_tracing ? 1 : 0);
    inval_all_buffers();
    // Runs only when a grid has just been shown and the paper is on; hiding the grid does not
    // bring the paper back.
    if (grid_tracing && query_operation("clone_tracing", false)) {
        call_operation("set_clone_tracing", false);
        update_menu_category(86, 0);
        call_operation("update_frames_for_tracing_paper");
    }
    area->Invalidate();
}

}  // namespace

void toggle_grid() {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    if (!area) return;
    grid_def& g = global_grid_definition;
    // With the perspective grid on, this clears only that flag and leaves grid_tracing alone, so a
    // visible perspective grid turns into the plain one. The next call then hides it.
    if (g.perspective_shown)
        g.perspective_shown = 0;
    else
        grid_tracing = !grid_tracing;
    grid_changed(area);
}

void toggle_perspective_grid() {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    if (!area) return;
    grid_def& g = global_grid_definition;
    // With both flags on, both go off. With the perspective flag off, both go on, so a plain grid
    // already showing is replaced rather than hidden.
    if (g.perspective_shown) {
        grid_tracing = !grid_tracing;
        g.perspective_shown = grid_tracing ? 1 : 0;
    } else {
        g.perspective_shown = 1;
        grid_tracing = true;
    }
    grid_changed(area);
    // Chosen as the toolbox chooses it, so that its button and its property-bar page follow;
    // without the palettes, the tool alone.
    using Vexlo::Lumivar::Tools::CToolSelector;
    if (grid_tracing) set_tool(Vexlo::Lumivar::Tools::kPerspectiveGridTool);
    // Asks for the current tool again after set_tool, and selects it directly only if that call
    // did not take effect. Hiding the grid leaves the tool as it is.
    if (grid_tracing && CToolSelector::CurrentTool() != Vexlo::Lumivar::Tools::kPerspectiveGridTool)
        CToolSelector::Instance().SetNewTool(Vexlo::Lumivar::Tools::kPerspectiveGridTool);
}

void toggle_snap_to_grid() { grid_snapping = !grid_snapping; }

void grid_spacing_stuffer(slider* s) {
    // The slider then edits the global itself, which is why the change procedure takes no
    // argument.
    if (s) s->value_ptr = &g_GridSpacingSliderValue;
}

void grid_spacing_changeproc() {
    // Whole pixels, rounded; the slider's range keeps the value within the field.
    const long whole = long(double(g_GridSpacingSliderValue) / 65536.0 + 0.5);
    // The clamp matters at the top of the range: 32767.75 rounds to 32768, one more than the field
    // holds, and is stored as 32767.
    global_grid_definition.spacing = SInt16(std::clamp<long>(whole, -32768, 32767));
    // The slider is sent its own unrounded value: at 20.5 the grid stores 21 while the slider
    // stays at 20.5.
    update_fixed_dispatcher(kSpacingSlider, g_GridSpacingSliderValue, true);
    redraw_current();
}

// A spacing typed into the slider's readout comes as the command's value, not through a drag.
void set_perspective_grid_spacing(long value) {
    // The value is already 16.16, so 655360 means 10 pixels.
    g_GridSpacingSliderValue = Fixed(value);
    grid_spacing_changeproc();
}

void install_grid_controls() {
    install_operation("set_perspective_grid_spacing", set_perspective_grid_spacing);
    install_operation("grid_spacing_stuffer", grid_spacing_stuffer);
    install_operation("grid_spacing_changeproc", grid_spacing_changeproc);
    install_operation("PB_update_grid_controls", update_grid_controls);
    // The same procedure is reachable by operation name and through this pointer.
    PB_update_grid_controls = update_grid_controls;
}

void install_grid_composite_services(CompositeServices& s) {
    Vexlo::Lumivar::Tools::install_grid_composite_services(s);
}

void install_grid_host() {
    Vexlo::Lumivar::Tools::perspective_grid_tracing = [] { return grid_tracing; };
    install_operation("toggle_grid", toggle_grid);
    install_operation("toggle_perspective_grid", toggle_perspective_grid);
    install_operation("toggle_snap_to_grid", toggle_snap_to_grid);
    // The plus sign turns the lambda into an ordinary function pointer, and the flag is read at
    // each query.
    install_operation("grid_tracing", +[] { return grid_tracing; });
    install_operation("grid_snapping", +[] { return grid_snapping; });
    install_operation("do_grid_paper", +[](bool fromScript) { do_grid_paper(fromScript); });
    install_operation("grid_options", grid_options);
    set_grid_paper_options_dialog(grid_options);
    install_grid_paper();
    install_operation("PB_add_grid_preset", PB_add_grid_preset);
    install_operation("PB_delete_grid_preset", PB_delete_grid_preset);
    install_operation("PB_build_grid_preset_menu", PB_build_grid_preset_menu);
    install_operation("PB_select_grid_preset", PB_select_grid_preset);
    grid_invalidate_window = redraw_current;
    install_grid_controls();
    install_operation("grid_is_perspective", +[] { return global_grid_definition.perspective_shown != 0; });
}
