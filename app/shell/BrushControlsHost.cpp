/*
 * Connects the brush controls to the rest of the program through one table of hooks: update
 * dispatchers, cursor reset, document zoom, picture access and sliders. The installer fills the
 * table, hands it over, installs the controls and then registers each of their operations by name
 * for the command handlers.
 */
#include "app/shell/BrushControlsHost.h"

#include "brushes/controls/BrushControls.h"
#include "commands/legacy/LegacyOperations.h"
#include "document/canvas/Canvas.h"
#include "palettes/classic/InterfacePictures.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/UpdateTable.h"
#include "tools/cursor/CCursor.h"

namespace {

canvas* current_document() { return canvas::main_buffer; }

Fixed document_zoom() {
    canvas* c = current_document();
    // Without a document or a positive scale the zoom is 0x10000, which is 1.0 in 16.16.
    return c && c->view_scale > 0 ? c->view_scale : 0x10000;
}
Fixed document_one_pixel() {
    canvas* c = current_document();
    return c && c->view_scale > 0 ? c->_one_pixel() : 0x10000;
}

UInt32* picture_pixels(char** picture, short* rows, short* columns) {
    UInt32* px = pic_pixels(picture);
    // Either output may be null; a picture without pixels reports 0 rows and 0 columns.
    if (rows) *rows = px ? pic_height(picture) : 0;
    if (columns) *columns = px ? pic_width(picture) : 0;
    return px;
}
void shade_picture(char** picture, UInt32 colour, Fixed amount) {
    const Rect all{0, 0, pic_height(picture), pic_width(picture)};
    transparent_fill_pic_rect(picture, &all, colour, amount);
}

}  // namespace

void install_brush_controls_host() {
    // Static because its address is handed over and has to stay valid after this function returns.
    static BrushControlHooks hooks;
    hooks.update_fixed = update_fixed_dispatcher;
    hooks.update_short = update_short_dispatcher;
    hooks.update_bool = update_bool_dispatcher;
    hooks.update_void = update_void_dispatcher;
    hooks.enable_disable = enable_disable_objects_in_updt_cat;
    hooks.reset_cursor = [] { Vexlo::Lumivar::CCursor::set_cursor(-1, false, nullptr); };
    hooks.zoom = document_zoom;
    hooks.one_pixel = document_one_pixel;
    hooks.picture_pixels = picture_pixels;
    hooks.shade_picture = shade_picture;
    // The slider keeps the address, not a copy, so the value must outlive its use by the slider.
    hooks.point_slider = [](slider* s, Fixed* value) { s->value_ptr = value; };
    install_brush_control_hooks(&hooks);
    install_brush_controls();
    for (const BrushControlOperation& op : brush_control_operations())
        legacy_operations::install(op.name, op.type, op.function);
}
