/*
 * Connects the golden and layout grids to the palettes, the view's overlay and the document.
 * Palette controls arrive by operation name: a slider's change procedure sends its value to its
 * update category and redraws the front document, while a colour box passes drawing and clicks to
 * its selector. In the other direction the grid controls use a service table to find the front
 * document's grids, mark it changed and send values to the palettes. While an edit area is being
 * activated, gActivating stands in for the main buffer in all of these lookups.
 */
#include "app/hosts/CompositionGridsHost.h"

#include <new>
#include <string>

#include "commands/legacy/LegacyOperations.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "painting-aids/grids/CompositionGridControls.h"
#include "painting-aids/grids/CompositionGridDrawing.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/panels/ColorSelectors.h"
#include "palettes/classic/UpdateTable.h"
#include "tools/view/CompositionGridTools.h"
#include "tools/view/GridOverlay.h"
#include "window/document/EditArea.h"

namespace cg = composition_grids;

namespace {

// The document whose edit area is being activated, before it is the main buffer.
canvas* gActivating = nullptr;

// A document under activation comes before the main buffer. Null means there is no document or it
// is a brush lab canvas, so callers must check the result; the grid controls then get null grids.
canvas* front() {
    canvas* doc = gActivating ? gActivating : canvas::main_buffer;
    return doc && !doc->brush_lab_canvas ? doc : nullptr;
}

// Invalidates the whole picture, not just the lines, since changing an angle or a size can move
// lines anywhere. The Rect is in top, left, bottom, right order, hence height before width.
void redraw() {
    if (canvas* doc = front()) {
        Rect whole{0, 0, doc->height, doc->width};
        inval_picture_rect(doc, &whole);
    }
}

// Takes the grid from the document of the area being drawn and not from front(), so a view of
// another document keeps showing that document's own grid.
void draw_golden(const LmvrEditArea& area, void* context, Vexlo::Lumivar::Tools::GridLineProc line) {
    if (const canvas* doc = area.GetCanvas()) draw_golden_grid(doc->golden_grid, doc->width, doc->height, context, line);
}

void draw_layout(const LmvrEditArea& area, void* context, Vexlo::Lumivar::Tools::GridLineProc line) {
    if (const canvas* doc = area.GetCanvas()) draw_layout_grid(doc->layout_grid, doc->width, doc->height, context, line);
}

// The field is a template argument because the stuffing procedure receives nothing but the slider.
// Each instance is an ordinary function that already knows its field, and it points the slider
// straight at the shared GridSliders value, so a drag writes there without a copy.
template <SInt32 cg::GridSliders::*Field>
void stuffer(slider* s) {
    if (s) s->value_ptr = &(cg::grid_sliders().*Field);
}
// Runs after the slider has written its field: the new value goes out to the category first, then
// the front document is redrawn.
template <SInt32 cg::GridSliders::*Field, short Category>
void changeproc() {
    update_fixed_dispatcher(Category, cg::grid_sliders().*Field, true);
    redraw();
}

// Registers three operations under names built from one stem. With "golden_grid_size" they are
// "golden_grid_size_stuffingproc", "golden_grid_size_changeproc" and "set_golden_grid_size". The
// palettes find them by these strings, so changing a stem breaks the link without a compile error.
template <SInt32 cg::GridSliders::*Field, short Category>
void slider(const char* name, void (*set)(long)) {
    const std::string n(name);
    install_operation(n + "_stuffingproc", stuffer<Field>);
    install_operation(n + "_changeproc", changeproc<Field, Category>);
    install_operation("set_" + n, set);
}

// The grids' colour boxes: one colour selector per colour field, made on first use and pointed
// at the field of the active settings before every use; a choice is stored there, its palette
// category redrawn and the document redrawn.
using ColourField = UInt32* (*)();
// These look the field up afresh on each call. A stored address would go on pointing into the
// earlier settings once another document's grid became the active one.
UInt32* golden_grid_colour() { return &cg::active_golden_grid().grid_color; }
UInt32* golden_spiral_colour() { return &cg::active_golden_grid().spiral_color; }
UInt32* golden_axis_colour() { return &cg::active_golden_grid().axis_color; }
UInt32* layout_vertical_colour() { return &cg::active_layout_grid().vertical_color; }
UInt32* layout_horizontal_colour() { return &cg::active_layout_grid().horizontal_color; }

// Each pair of field and category is its own instance with its own static selector, so the five
// colour boxes never share one. Returns null when memory runs out; the next call tries again.
template <ColourField Field, short Category>
CGridColorSelector* color_helper() {
    // Kept for the process: the palettes draw it until they are gone.
    static CGridColorSelector* selector = nullptr;
    if (!selector) {
        selector = new (std::nothrow) CGridColorSelector(Field(), Category);
        if (!selector) return nullptr;
        // Done once, when the selector is made; later calls change nothing but the colour it
        // points at.
        selector->ReadSettings();
        selector->ResetData();
    }
    selector->SetColorRef(Field());
    return selector;
}

template <ColourField Field, short Category>
void draw_color_selector(quickdraw_rect_object* object, Rect*) {
    // The window is needed for drawing, so an object not yet attached to an owner with a window is
    // skipped.
    if (!object || !object->owner || !object->owner->window) return;
    CGridColorSelector* selector = color_helper<Field, Category>();
    if (!selector) return;
    // The enabled state is copied from the palette object at every draw, so greying out the object
    // is enough to grey out the selector.
    selector->Enable(!object->disabled);
    CPalettedBuddy* buddy = selector;
    buddy->OnDraw(object->owner->window, object->rect);
}

// A disabled box ignores the click before its selector is even made.
template <ColourField Field, short Category>
void color_selector_hit(quickdraw_rect_object* object, EventRecord* event) {
    if (!object || !object->owner || !event || object->disabled) return;
    CPalettedBuddy* buddy = color_helper<Field, Category>();
    if (buddy) buddy->OnHit(object->owner->window, object->rect, event->where, long(event->when), event->modifiers);
}

template <ColourField Field, short Category>
void color_selector(const std::string& draw, const std::string& hit) {
    install_operation(draw, draw_color_selector<Field, Category>);
    install_operation(hit, color_selector_hit<Field, Category>);
}

// Draw and hit names are registered in pairs from the same field and category. If the two
// differed, a box would show one colour and edit another.
void install_operations() {
    color_selector<golden_grid_colour, cg::kCatGoldenGridColor>("draw_color_selector_grid", "grid_color_selector_hit");
    color_selector<golden_spiral_colour, cg::kCatGoldenSpiralColor>("draw_color_selector_spiral",
                                                                    "spiral_color_selector_hit");
    color_selector<golden_axis_colour, cg::kCatGoldenAxisColor>("draw_color_selector_axis", "axis_color_selector_hit");
    color_selector<layout_vertical_colour, cg::kCatLayoutVerticalColor>("draw_color_selector_vert",
                                                                        "vert_color_selector_hit");
    color_selector<layout_horizontal_colour, cg::kCatLayoutHorizontalColor>("draw_color_selector_horz",
                                                                            "horz_color_selector_hit");
    using S = cg::GridSliders;
    slider<&S::golden_size, cg::kCatGoldenSize>("golden_grid_size", cg::set_golden_grid_size);
    slider<&S::golden_angle, cg::kCatGoldenAngle>("golden_grid_angle", cg::set_golden_grid_angle);
    slider<&S::golden_opacity, cg::kCatGoldenOpacity>("golden_grid_opacity", cg::set_golden_grid_opacity);
    slider<&S::golden_levels, cg::kCatGoldenLevels>("golden_grid_levels", cg::set_golden_grid_levels);
    slider<&S::layout_vertical, cg::kCatLayoutVertical>("layout_grid_vertdiv", cg::set_layout_grid_vertdiv);
    slider<&S::layout_horizontal, cg::kCatLayoutHorizontal>("layout_grid_horzdiv", cg::set_layout_grid_horzdiv);
    slider<&S::layout_opacity, cg::kCatLayoutOpacity>("layout_grid_opacity", cg::set_layout_grid_opacity);
    slider<&S::layout_angle, cg::kCatLayoutAngle>("layout_grid_angle", cg::set_layout_grid_angle);
    slider<&S::layout_vertical_size, cg::kCatLayoutVerticalSize>("layout_grid_vert_size", cg::set_layout_grid_vert_size);
    slider<&S::layout_horizontal_size, cg::kCatLayoutHorizontalSize>("layout_grid_horz_size",
                                                                      cg::set_layout_grid_horz_size);
    install_operation("set_golden_grid_orientation", cg::set_golden_grid_orientation);
    // Colours are chosen through the colour selectors alone.
    for (const char* n : {"set_golden_grid_color", "set_golden_spiral_color", "set_golden_axis_color"})
        install_operation(n, +[](short) {});
    install_operation("set_enable_golden_grid_color", cg::set_enable_golden_grid_color);
    install_operation("set_enable_golden_spiral_color", cg::set_enable_golden_spiral_color);
    install_operation("set_enable_golden_axis_color", cg::set_enable_golden_axis_color);
    install_operation("set_enable_layout_vert_color", cg::set_enable_layout_vert_color);
    install_operation("set_enable_layout_horz_color", cg::set_enable_layout_horz_color);
    install_operation("set_enable_layout_div_sync", cg::set_enable_layout_div_sync);
    install_operation("set_enable_layout_size_sync", cg::set_enable_layout_size_sync);
    install_operation("set_enable_golden_grid", cg::set_enable_golden_grid);
    install_operation("toggle_enable_golden_grid", cg::toggle_enable_golden_grid);
    // The unary plus turns the lambda into a plain function pointer, which gives install_operation
    // a definite function type to work with.
    install_operation("is_golden_grid_active", +[] { return cg::active_golden_grid().shown != 0; });
    install_operation("set_enable_layout_grid", cg::set_enable_layout_grid);
    install_operation("toggle_enable_layout_grid", cg::toggle_enable_layout_grid);
    install_operation("is_layout_grid_active", +[] { return cg::active_layout_grid().shown != 0; });
    install_operation("golden_grid_preset_select",
                      +[](short item, unsigned char* name) { cg::golden_grid_preset_select(item, name); });
    install_operation("golden_grid_preset_add", cg::golden_grid_preset_add);
    install_operation("golden_grid_preset_del", cg::golden_grid_preset_del);
    install_operation("layout_grid_preset_select",
                      +[](short item, unsigned char* name) { cg::layout_grid_preset_select(item, name); });
    install_operation("layout_grid_preset_add", cg::layout_grid_preset_add);
    install_operation("layout_grid_preset_del", cg::layout_grid_preset_del);
}

}  // namespace

// Points front() at the document for the length of the two refreshes, then clears the pointer so
// that later calls go back to the main buffer. Without it the palettes would be filled from the
// document that was in front before. Deactivation needs nothing, since the next activation
// refreshes everything.
void composition_grids_activate(canvas* doc, bool active) {
    if (!active) return;
    gActivating = doc;
    cg::refresh_golden_grid_controls(false);
    cg::refresh_layout_grid_controls(false);
    gActivating = nullptr;
}

void install_composition_grids_host() {
    cg::GridControlServices s;
    // Hands out the address of the grid inside the canvas itself, so a control's change lands
    // directly in the document.
    s.front_golden = [] { return front() ? &front()->golden_grid : nullptr; };
    s.front_layout = [] { return front() ? &front()->layout_grid : nullptr; };
    s.mark_changed = [] {
        if (canvas* doc = front()) doc->changed = true;
    };
    s.redraw = redraw;
    // The service takes the category first, the palette function the state first, so the arguments
    // swap places here.
    s.enable = [](short category, bool on) { enable_disable_objects_in_updt_cat(on, category, true); };
    s.send_bool = [](short category, bool on) { update_bool_dispatcher(category, on, true); };
    s.send_short = [](short category, short value) { update_short_dispatcher(category, value, true); };
    s.send_fixed = [](short category, long value) { update_fixed_dispatcher(category, value, true); };
    cg::install_grid_control_services(s);
    Vexlo::Lumivar::Tools::CompositionGridDrawers d;
    d.draw_golden_grid = draw_golden;
    d.draw_layout_grid = draw_layout;
    Vexlo::Lumivar::Tools::install_composition_grid_drawers(d);
    // Called outside an activation, this fills the controls from the main buffer, because
    // gActivating is null by then.
    canvas::grid_controls_changed = [] {
        cg::refresh_golden_grid_controls(false);
        cg::refresh_layout_grid_controls(false);
    };
    install_operations();
    Vexlo::Lumivar::Tools::register_composition_grid_tools();
}
