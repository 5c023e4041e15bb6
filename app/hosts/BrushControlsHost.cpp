/*
 * Fills two static hook tables, one for the brush controls and one for the variant scripts, with
 * functions from the palettes, the document window and the tools, so that brush code calls out
 * through pointers. Control comes back the other way through named operations registered with the
 * legacy dispatcher, among them the method menus and the wind dial. The document hooks work on
 * canvas::main_buffer as it is at the moment of the call, and the menu helpers read the shared
 * methods_category and methods_subcategory.
 */
#include "app/hosts/BrushControlsHost.h"
#include "plugins/host/PluginMenus.h"
#include "tools/ghost/HardMediaSliders.h"
#include "window/document/EditArea.h"

#include <cstring>

#include "app/dialogs/Alerts.h"
#include "app/resources/ResourceFlippers.h"
#include "brushes/controls/BrushControls.h"
#include "brushes/controls/MethodPopups.h"
#include "brushes/controls/WindDirection.h"
#include "document/pictures/PictureMaker.h"
#include "materials/LostItems.h"
#include "palettes/classic/Buttons.h"
#include "palettes/classic/PictureObjects.h"
#include "platform/events/Events.h"
#include "brushes/library/VariantScripts.h"
#include "commands/menus/WindowMenu.h"
#include "commands/legacy/LegacyOperations.h"
#include "document/canvas/Canvas.h"
#include "palettes/classic/BrushPropertyBar.h"
#include "palettes/classic/InterfacePictures.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/PaletteMenus.h"
#include "palettes/classic/Sliders.h"
#include "palettes/panels/CurrentColors.h"
#include "palettes/panels/LayerTraversal.h"
#include "platform/resources/Resources.h"
#include "tools/selector/ToolSelector.h"
#include "palettes/classic/UpdateTable.h"
#include "tools/cursor/CCursor.h"
#include "tools/substitution/BrushSubstitution.h"

namespace {

canvas* current_document() { return canvas::main_buffer; }

// Fixed is 16.16, so 0x10000 is a zoom of 1.0. That is the answer without a document and also for
// a scale of zero or less, so a caller can divide by the result.
Fixed document_zoom() {
    canvas* c = current_document();
    return c && c->view_scale > 0 ? c->view_scale : 0x10000;
}
// Tests the scale as document_zoom does, so _one_pixel is not asked of a canvas whose scale is
// zero or negative.
Fixed document_one_pixel() {
    canvas* c = current_document();
    return c && c->view_scale > 0 ? c->_one_pixel() : 0x10000;
}

// Either size pointer may be null. When the picture has no pixels the sizes asked for are set to
// 0, so a loop over rows and columns does nothing.
UInt32* picture_pixels(char** picture, short* rows, short* columns) {
    UInt32* px = pic_pixels(picture);
    if (rows) *rows = px ? pic_height(picture) : 0;
    if (columns) *columns = px ? pic_width(picture) : 0;
    return px;
}
// The rectangle's fields run top, left, bottom, right, so height comes before width and the fill
// covers the whole picture.
void shade_picture(char** picture, UInt32 colour, Fixed amount) {
    const Rect all{0, 0, pic_height(picture), pic_width(picture)};
    transparent_fill_pic_rect(picture, &all, colour, amount);
}

// An unknown group number is ignored.
void enable_group(short group, bool enable, bool now) {
    switch (group) {
        case kGroupBristle: enable_disable_bristle_controls(enable, now); break;
        case kGroupRake: enable_disable_rake_controls(enable, now); break;
        case kGroupWet: enable_disable_wet_controls(enable, now); break;
        case kGroupClone: enable_disable_clone_controls(enable, now); break;
        default: break;
    }
}

// The method pop-ups' menus: the categories, and the methods of the current category.
void show_menu(popup_record* r, short id, short item) {
    if (!r) return;
    if (id == kPluginMethodsMenu) {
        // The plug-in category lists the method brushes the plug-ins registered.
        if (pmethodbrush_menuH) switch_popup_menu(r, kMethodBrushMenuID, pmethodbrush_menuH);
    } else if (MenuRef menu = palette_menu(id)) {
        switch_popup_menu(r, id, menu);
    }
    // The value is stored before the recheck, so the pop-up is rechecked against the new item.
    // Both happen even when no menu was found for the id, and a record without a value pointer is
    // just rechecked.
    if (r->value_ptr) *r->value_ptr = item;
    recheck_popup(r, false);
}
// Menu items count from 1 and the category from 0, so category 0 checks item 1.
void stuff_methods_menu_2(popup_record* r) { show_menu(r, kMethodCategoryMenu, short(methods_category + 1)); }
void stuff_methods_menu(popup_record* r) {
    const short id = submethod_menu(methods_category);
    show_menu(r, id, short(methods_subcategory + 1));
}
// False means the pop-up object does not exist or is of another class. True says that it was
// handled, not that a menu with this id was found.
bool show_submethod_menu(short id) {
    auto* popup = dynamic_cast<popup_object*>(get_popup_object(kMethodSubcategoryCategory));
    if (!popup) return false;
    show_menu(&popup->record, id, short(methods_subcategory + 1));
    return true;
}

// The wind dial: a drag sets the direction from the dial's centre toward the pointer, the dial
// redrawn and its readout following at every step; the release records the direction.
void wind_direction_hit(masked_24_bit_object* o, EventRecord* e) {
    if (!o || !e || !PtInRect(e->where, &o->rect)) return;
    pic_handle pic = o->main_picture;
    if (!pic || !load_palette_pic(o->owner, pic)) return;
    const short w = pic_width(pic), h = pic_height(pic);
    const int x = e->where.h - o->rect.left, y = e->where.v - o->rect.top;
    // The press must fall inside the picture, which may be smaller than the object's rectangle,
    // and on a pixel whose top byte is not 0xFF. Rows are packed without padding: in a picture 64
    // wide, x 3 and y 2 read word 2 * 64 + 3 = 131. The bounds are tested first because the index
    // relies on them.
    if (x < 0 || y < 0 || x >= w || y >= h || (pic_pixels(pic)[y * w + x] >> 24) == 0xFF) return;
    GrafPtr port = o->owner && o->owner->window ? GetWindowPort(o->owner->window) : nullptr;
    Point p = e->where;
    MouseTrackingResult result = 0;
    OSStatus err = TrackMouseLocation(port, &p, &result);
    while (err == noErr && result != kMouseTrackingMouseUp) {
        // The pointer is made relative to the dial and turned into Fixed, 12 pixels becoming
        // 0x000C0000. It may leave the dial during the drag, so the values can be negative or
        // exceed the width and height. The redraw and readout run just for steps the tracker
        // reports as a change.
        if (wind_direction_track(Fixed(SInt32(p.h - o->rect.left) << 16), Fixed(SInt32(p.v - o->rect.top) << 16), w, h)) {
            update_void_dispatcher(kWindDirectionCategory, true);
            wind_direction_update_proc(true);
        }
        err = TrackMouseLocation(port, &p, &result);
    }
    // Reached once per accepted press, after the release or when tracking returns an error, so a
    // drag is recorded as one change and not step by step.
    rec_wind_direction_change();
}
// The picture is loaded before its pixels and sizes are read; if loading fails nothing is drawn.
void wind_direction_calc(masked_24_bit_object* o) {
    if (!o || !o->main_picture || !load_palette_pic(o->owner, o->main_picture)) return;
    wind_direction_draw(pic_pixels(o->main_picture), pic_width(o->main_picture), pic_height(o->main_picture));
}

}  // namespace

void install_brush_controls_host() {
    // Static because its address is handed on below and must stay valid after this function
    // returns.
    static BrushControlHooks hooks;
    hooks.update_fixed = update_fixed_dispatcher;
    hooks.update_short = update_short_dispatcher;
    hooks.update_bool = update_bool_dispatcher;
    hooks.update_void = update_void_dispatcher;
    hooks.enable_disable = enable_disable_objects_in_updt_cat;
    hooks.invalidate_ghost = LmvrEditArea::invalidateBrushGhost;
    hooks.globals_follow = Vexlo::Lumivar::Tools::update_hard_media_globals;
    hooks.reset_cursor = [] { Vexlo::Lumivar::CCursor::set_cursor(-1, false, nullptr); };
    hooks.property_bar_follows = UpdateBrushPropBar;
    hooks.caution_icon = [] { call_operation("update_brush_caution_icon"); };
    // The eraser, rubber stamp, dodge and burn lend their own brush: its controls edit that one.
    hooks.substitute_brush = [] { return Vexlo::Lumivar::Tools::BrushSubstitution::instance()->getSubstitution(); };
    hooks.zoom = document_zoom;
    hooks.one_pixel = document_one_pixel;
    hooks.picture_pixels = picture_pixels;
    hooks.shade_picture = shade_picture;
    // The slider is given the address itself, not the number, so the Fixed must live as long as
    // the slider may use it.
    hooks.point_slider = [](slider* s, Fixed* value) { s->value_ptr = value; };
    hooks.enable_group = enable_group;
    hooks.color_squares_update = color_squares_update;
    hooks.primary_color_active = primary_is_active;
    hooks.set_slider_title = set_slider_title_in_updt_cat;
    hooks.set_slider_tip = set_slider_tt_in_updt_cat;
    hooks.brushing_tool = [] {
        const short tool = Vexlo::Lumivar::Tools::CToolSelector::CurrentTool();
        return brush_prop_bar_state(tool) != 0;
    };
    hooks.has_shape_layer = [] { return canvas::main_buffer && find_layer(canvas::main_buffer, 2, nullptr) != nullptr; };
    hooks.index_string = [](short list, short item, unsigned char* out) { GetIndString(out, list, item); };
    hooks.show_submethod_menu = show_submethod_menu;
    hooks.update_text = update_text_dispatcher;
    hooks.redraw_document = [] {
        if (canvas* c = canvas::main_buffer) {
            inval_picture_rect(c, nullptr);
            c->Invalidate();
        }
    };
    // The hooks go in before the controls are installed, so the table is complete if that step
    // already calls through it.
    install_brush_control_hooks(&hooks);
    install_brush_controls();
    static VariantScriptHooks variants;
    // A resource type without an index gives false and its data is left as it was; the negative
    // index never reaches ByteSwapper.
    variants.to_native = [](OSType type, UInt32 size, void* data) {
        const int index = app_res_type_index(type);
        return index >= 0 && ByteSwapper(true, short(index), size, data);
    };
    variants.stop_alert = [](short id) { stop_alrt(id); };
    variants.set_clone_type = [](int type) { call_operation("set_clone_type", type, true, true); };
    // A played cloning variant with nothing to clone from stops the script with its alert.
    variants.has_clone_source = [] { return clone_source != nullptr; };
    // A variant a played script names and the brushes lack is asked about: go on with the
    // brush in use, or stop.
    variants.lost_item = [](short kind, const std::string& name) { return handle_lost_lib_item(kind, name, 0); };
    install_variant_script_hooks(&variants);
    install_variant_scripts();
    install_operation("stuff_methods_menu_2", stuff_methods_menu_2);
    install_operation("stuff_methods_menu", stuff_methods_menu);
    install_operation("UpdateBrushPropBar", UpdateBrushPropBar);
    // The grain and opacity commands set the lent brush's while a tool lends one.
    install_operation("brush_substitution_active",
                      +[] { return Vexlo::Lumivar::Tools::BrushSubstitution::instance()->isActive(); });
    // Reports true whatever the press did, even when it missed the dial. The plus sign turns the
    // lambda into a plain function pointer.
    install_operation("wind_direction_hit", +[](masked_24_bit_object* o, EventRecord* e) {
        wind_direction_hit(o, e);
        return true;
    });
    install_operation("wind_direction_calc", wind_direction_calc);
    for (const BrushControlOperation& op : brush_control_operations())
        legacy_operations::install(op.name, op.type, op.function);
    Vexlo::Lumivar::Tools::install_hard_media_scripts();
    for (const auto& op : Vexlo::Lumivar::Tools::hard_media_operations())
        legacy_operations::install(op.name, op.type, op.function);
}
