/*
 * Works out the state of each menu-update category from the current document, its selection and
 * the answers of other subsystems, and applies it to the menu items and palette controls listed
 * under that category. A state is 1 for true, 0 for false or kNoChange to leave the rows alone.
 * Rows with rules are disabled or check-marked by the state, and rows without rules get a new
 * label instead. No category enables anything, so complete_menu_update enables everything first
 * and then lets the categories take away. The single-item functions at the end work by legacy
 * name, outside that pass.
 */
#include "commands/update/MenuCategories.h"

#include <string>

#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/EditMenu.h"
#include "commands/menus/MenuBars.h"
#include "commands/menus/MenuState.h"
#include "commands/update/LegacyMenuTable.h"
#include "commands/update/MenuUpdateTable.h"
#include "core/Queue.h"
#include "core/KVStringUTF8.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/layers/CruiserIterator.h"
#include "document/layers/Grouping.h"
#include "document/undo/UndoStore.h"
#include "palettes/classic/PaletteObject.h"
#include "tools/selector/ToolSelector.h"
#include "tools/stroke/StrokeDrawing.h"

bool customizing_keys = false;

using Vexlo::Lumivar::Tools::CToolSelector;

namespace {

// The third answer beside 0 and 1: update_menu_category returns on it, so the rows keep what they
// had, which in a full update is enabled.
constexpr short kNoChange = 2;

short value(bool b) { return b ? 1 : 0; }
bool flag(const char* name) { return query_operation(name, false); }
// A flag of the current document's state kept by another subsystem.
bool doc_flag(const char* name, canvas* doc) { return query_operation(name, false, doc); }

MenuRef application_menu() { return GetMenuInfo("MenuFile|Lumivar_Menu").menu; }

// A missing document gives no layer, and the helpers below accept a null layer, so the categories
// can chain them without tests of their own. kind_of answers -1 for no layer.
cruiser* current_layer(canvas* doc) { return doc ? doc->floating_picture : nullptr; }
short kind_of(const cruiser* layer) { return layer ? layer->kind : short(-1); }
bool is_image(const cruiser* layer) { return layer && layer->kind == kCruiserPicture; }
bool is_reference(const cruiser* layer) {
    return is_image(layer) && query_operation("is_reference_layer", false, const_cast<cruiser*>(layer));
}
bool has_layer_mask(const cruiser* layer) { return layer && layer->mask; }
// A negative answer means no mask type is known; categories 25, 26 and 178 turn it into kNoChange.
short mask_type(canvas* doc) { return query_operation("selected_mask_type", short(-1), doc); }

// The selection group's terms, computed afresh for each category that asks.
struct Selection {
    bool selected = false, rectangular = false, floating = false;
    FloatingStats stats;
    bool several = false, one_image_layer = false;
};

Selection selection(canvas* doc) {
    Selection s;
    // Without a document all the terms stay false, which is why many categories can read them
    // without testing doc.
    if (!doc) return s;
    s.selected = query_operation("is_selection", false, doc, &s.rectangular);
    s.floating = doc->floating_picture != nullptr;
    // The statistics are filled in only while a layer is selected; otherwise they keep their
    // initial values.
    if (s.floating) call_operation("floating_selection_stats", doc, &s.stats);
    const FloatingStats& f = s.stats;
    // Either count is enough: one text and one shape add up to 2, and f.selected above 1 counts
    // whatever the kinds are.
    s.several = s.floating && (f.texts + f.image_layers + f.shapes + f.groups > 1 || f.selected > 1);
    s.one_image_layer = s.floating && f.image_layers == 1 && f.groups == 0 && f.shapes == 0 &&
                        !f.has_plugin_layers;
    return s;
}

// Reads doc without a test, so the caller must have one. An empty undo list gives no change rather
// than false.
short fade_test(canvas* doc) {
    undo_stack_entry* u = newest_entry(&doc->undo_queue);
    if (!u) return kNoChange;
    // A step of the mask or a channel alone, or a layer's step once the layer's size changed,
    // holds no colours that Fade can mix back: the same test as Edit > Fade's.
    return value(undo_colours_fadable(u, doc) && kind_of(current_layer(doc)) != kCruiserPlugin);
}

// The selected top-level layers can be collapsed: no selected group that cannot, and no selected
// watercolour layer.
short collapse_test(canvas* doc) {
    // The children form a ring whose header is doc->children itself, so the walk ends on coming
    // back to it; the null test ends it on a list that was never linked.
    for (queue* q = doc->children.next; q && q != &doc->children; q = q->next) {
        cruiser* c = cruiser::FromLink(q);
        if (!c->selected) continue;
        // One selected layer of these kinds decides the answer. With nothing selected the loop
        // finds no obstacle and the answer is 1.
        if ((c->kind == kCruiserGroup && !collapsable_group(c)) || c->kind == kCruiserWatercolor) return 0;
    }
    return 1;
}

// The categories that depend on the selection. Many tell "no" from "does not apply": 0 makes the
// rows act on a false state, while kNoChange leaves them as they are. Changing one into the other
// changes which items go grey when there is no document or no selected layer.
short selection_category(short c, canvas* doc) {
    const Selection s = selection(doc);
    const FloatingStats& f = s.stats;
    cruiser* layer = current_layer(doc);
    switch (c) {
        case 4: return s.floating ? value(f.all_writable) : kNoChange;
        case 5: return s.floating ? value(flag("GetAllLayersUnlocked")) : kNoChange;
        case 16: return value(s.selected);
        case 17: return value(s.several);
        // 18 and 21 are opposites while there is a selection; without one both leave their rows
        // alone.
        case 18: return s.selected ? value(s.rectangular) : kNoChange;
        case 19: return doc ? value(doc_flag("selection_marquee_shown", doc)) : 0;
        case 20: return doc ? value(doc_flag("drawing_rendered_friskets", doc)) : kNoChange;
        case 21: return s.selected ? value(!s.rectangular) : kNoChange;
        case 22: return doc ? value(flag("can_reselect")) : kNoChange;
        // A selection is required here, and if layers are selected as well they must come down to
        // one image layer. Category 28 answers 0 for any selection.
        case 23: return value(s.selected && (!s.floating || s.one_image_layer));
        case 27: return value(s.selected || s.floating);
        // The selection is tested first and wins: with both a selection and a single image layer
        // the answer is 0, with the layer alone it is 1.
        case 28:
            if (s.selected) return 0;
            if (!s.floating) return kNoChange;
            return value(s.one_image_layer);
        case 29:
            return value(s.floating && is_image(layer) && doc_flag("enclosed_by_image_group", doc));
        // The cast to picture is valid only because is_image comes before it in the chain.
        case 30: return value(s.floating && is_image(layer) && static_cast<picture*>(layer)->HasChildren());
        case 31: return doc ? value(doc->HasChildren()) : kNoChange;
        case 32: return value(s.floating);
        case 33: return s.floating ? value(f.groups > 0) : kNoChange;
        case 34:
            return s.floating ? value(f.shapes_only || f.image_layers_only || f.plugin_layers_only)
                              : kNoChange;
        // 0 without a selected layer, and also for a dynamic layer that answers yes to the flag;
        // every other selected layer gives 1.
        case 36:
            if (!s.floating) return 0;
            return value(!(kind_of(layer) == kCruiserPlugin && doc_flag("plugin_layer_flag_8", doc)));
        case 37: return value(s.floating && is_reference(layer));
        case 38:
            if (!doc || !s.floating) return kNoChange;
            return value(kind_of(layer) == kCruiserPlugin);
        case 39: return doc ? value(kind_of(layer) == kCruiserText) : kNoChange;
        // True for a layer that is not an image and for an image that is a reference layer; a
        // document without a current layer gives 0.
        case 40:
            if (!doc) return kNoChange;
            return value(layer && (!is_image(layer) || is_reference(layer)));
        case 41:
            if (s.floating && kind_of(layer) == kCruiserPlugin)
                return value(doc_flag("plugin_layer_flag_1", doc));
            return kNoChange;
        case 42:
            // The same test as category 27, but it counts only while the current dynamic layer
            // kind asks for a selection.
            if (!flag("cur_pfloater_needs_selection")) return kNoChange;
            return value(s.selected || s.floating);
        case 43:
            if (!doc || !s.floating) return kNoChange;
            if (!layer) return 0;
            {
                // A dynamic layer's options are its own kind's: an installed kind, whichever kind's
                // menu item was picked last (none in a document just opened).
                const auto* p = dynamic_cast<const cruiser_plugin*>(layer);
                // p is null when the layer is not a cruiser_plugin, so it is tested before
                // plugin_instance is read.
                return value(layer->kind == kCruiserShape || layer->kind == 5 ||
                             (p && layer->kind == kCruiserPlugin && p->plugin_instance));
            }
        case 44: return value(flag("display_item_marquee"));
        case 45: return value(flag("drop_store_mask"));
        case 46: return doc ? value(f.has_shapes) : kNoChange;
        // A single image layer gives no change. Shapes or groups in the selection give 1 only if
        // shapes are all there is. Without either, dynamic layers give no change and other layers
        // give 0.
        case 47:
            if (!s.floating || s.one_image_layer) return kNoChange;
            if (f.has_shapes || f.groups > 0) return value(f.shapes_only);
            return f.has_plugin_layers ? kNoChange : 0;
        case 48: return value(flag("convert_shapes_to_selections_legal"));
        case 49: return value(flag("join_legal"));
        case 50: return doc ? value(doc_flag("average_legal", doc)) : kNoChange;
        // The operation answers with a number of which 0 means allowed, the reverse of the
        // yes-or-no answers around it.
        case 51: return doc ? value(query_operation("tween_legal", short(1), doc) == 0) : kNoChange;
        case 52: return doc ? value(doc_flag("make_compound_legal", doc)) : kNoChange;
        case 53: return doc ? value(doc_flag("release_compound_legal", doc)) : kNoChange;
        case 54: return value(flag("display_shape_marquee"));
        case 108:
            if (!doc || kind_of(layer) != kCruiserText) return kNoChange;
            return value(doc_flag("text_blur_test", doc));
        // The opposite of category 20, so that one state can drive rows of both senses.
        case 119: return doc ? value(!doc_flag("drawing_rendered_friskets", doc)) : kNoChange;
        // Also 1 when no layer is selected or there is no document; just an open group among the
        // selected layers makes it 0.
        case 120: return value(!s.floating || !f.has_open_group);
        // Any one of three is enough: a mask on the current layer, a selected layer of the listed
        // kinds, or an entry in the document's mask list.
        case 170:
            if (!doc) return kNoChange;
            return value(has_layer_mask(layer) ||
                         (s.floating && (is_image(layer) || kind_of(layer) == kCruiserWatercolor ||
                                         kind_of(layer) == 5)) ||
                         !emptyqueue(&doc->mask_list));
        default: return kNoChange;
    }
}

// Must name exactly the cases of selection_category. A category added there but not here never
// gets that far: the switch in get_update_cat_value answers it, by default with kNoChange.
bool in_selection_group(short c) {
    return c == 4 || c == 5 || (c >= 16 && c <= 23) || (c >= 27 && c <= 34) || (c >= 36 && c <= 54) ||
           c == 108 || c == 119 || c == 120 || c == 170;
}

// Leaves the label empty for a category that has no routine, which update_menu_item_text takes as
// "keep the present text".
void label_routine(short category, std::wstring& label) {
    static const struct {
        short category;
        const char* routine;
    } routines[] = {
        {10, "reset_show_hide_impasto"}, {11, "reset_show_hide_tracing_paper"},
        {19, "reset_show_hide_sel_marquee"}, {35, "reset_lock_unlock_floater"},
        {44, "reset_show_hide_flt_marquee"}, {47, "reset_default_shape_attr"},
        {54, "reset_show_hide_shape_marquee"}, {58, "reset_record_stop_script"},
        {59, "reset_show_hide_tools"}, {60, "reset_show_hide_brushes"},
        {61, "reset_show_hide_controls"}, {62, "reset_show_hide_layers"},
        {63, "reset_show_hide_sketch_pad"}, {67, "reset_show_hide_cset"},
        {69, "reset_show_hide_palettes"}, {89, "reset_show_hide_rulers"},
        {92, "reset_show_hide_guides"}, {93, "reset_show_hide_grid"},
        {94, "reset_show_hide_perspective_grid"}, {97, "reset_show_hide_annotations"},
        {104, "reset_display_hsv_rgb"}, {171, "reset_color_info_hsv"},
    };
    for (const auto& r : routines)
        if (r.category == category) {
            call_operation(r.routine, &label);
            return;
        }
    if ((category >= 126 && category <= 129) || (category >= 147 && category <= 162) ||
        (category >= 164 && category <= 167))
        query_operation("reset_show_hide_score_card", false, category, &label);  // answers the visibility too
    else if (category == 177)
        call_operation("reset_enable_disable_layer_mask", &label, static_cast<cruiser*>(nullptr));
}

void enable_item(MenuRef menu, MenuItemIndex item, bool enable) {
    if (!menu) return;
    if (enable)
        EnableMenuItem(menu, item);
    else
        DisableMenuItem(menu, item);
}

void enable_control(palette_obj* control, bool enable) {
    if (control) call_operation("enable_disable_palette_object", enable, control, false);
}

}  // namespace

short get_update_cat_value(short c) {
    // A number outside the table is answered with no change, the same as a category without a
    // case.
    if (c < 0 || c >= kMenuUpdateCategories) return kNoChange;
    canvas* doc = canvas::main_buffer;
    if (in_selection_group(c)) return selection_category(c, doc);
    cruiser* layer = current_layer(doc);
    switch (c) {
        // Constant states: a row here depends on its rule alone. A row that disables on true is
        // always disabled under 0, 12 and 98 and never under 1, 13, 14 and 15.
        case 0: case 12: case 98: return 1;
        case 1: case 13: case 14: case 15: return 0;
        case 2: return value(doc != nullptr);
        case 3: return value(!IsLayerLocked());
        case 6: return doc ? value(bool(doc->changed)) : 0;
        case 7: return doc ? value(doc->frame_stack != nullptr || doc->is_frame_stack) : kNoChange;
        // Category 107 asks the same question but leaves its rows alone without a document, where
        // this one gives 0. Categories 11 and 86 form such a pair too.
        case 8: return doc ? value(doc_flag("document_is_pattern", doc)) : 0;
        case 9: return doc ? value(doc_flag("document_has_file", doc)) : 0;
        case 10: return doc ? value(doc->impasto_on != 0) : 0;
        // When tracing paper cannot be used the answer is 0 even if clone tracing is switched on.
        case 11: return query_operation("can_use_tracing_paper", false) ? value(flag("clone_tracing")) : 0;
        case 24: return doc ? value(!emptyqueue(&doc->mask_list)) : kNoChange;
        case 25: {
            const short t = doc ? mask_type(doc) : short(-1);
            // Types 1 to 4 all count here, while 26 accepts just type 1 and 178 just type 4; type
            // 0 gives 0 in all three.
            return t < 0 ? kNoChange : value(t >= 1 && t <= 4);
        }
        case 26: {
            const short t = doc ? mask_type(doc) : short(-1);
            return t < 0 ? kNoChange : value(t == 1);
        }
        case 55: return value(query_operation("current_script", short(-1)) != -1);
        case 56: return value(query_operation("current_script", short(-1)) != -1 && flag("script_is_selected"));
        case 57: return value(flag("script_list_scrap"));
        case 58: return value(flag("full_recording"));
        case 59: case 60: case 61:
            // The operation answers with a category state itself, kNoChange included, so its
            // result does not go through value(). The categories ask for palettes 1, 2 and 3.
            return query_operation("classic_palette_visible", short(kNoChange), short(c - 58));
        case 64: case 65: case 66:
            // The categories stand for layouts 0, 1 and 2, so at most one of the three is 1 and
            // their check marks exclude each other. 121 to 123 and 124 to 125 work the same way.
            return value(query_operation("prefs_color_layout", short(0)) == c - 64);
        case 67: return query_operation("color_set_window_visible", short(kNoChange));
        case 68: return value(flag("color_set_locked"));
        case 69: return value(!flag("palettes_hidden"));
        case 70: return value(!flag("pdef_modified"));
        case 71: return value(flag("prefs_auto_build_brush"));
        case 72: return value(query_operation("brush_stroke_type", short(0)) == 2);
        case 73: return value(flag("brush_wet"));
        case 74: return value(query_operation("get_methods_category", short(0)) == 5 || flag("brush_clone_sample"));
        case 75: return value(query_operation("brush_dab_type", short(0)) == 2);
        case 76: return value(flag("plugin_brush_has_options"));
        case 77: return value(flag("brush_is_computed"));
        case 78: return value(query_operation("get_current_pfloater", short(-1)) != -1);
        case 79: return value(flag("scrap_has_layer") || query_operation("read_text_scrap_size", 0l) > 0);
        case 80: return doc ? value(kind_of(layer) == kCruiserWatercolor) : kNoChange;
        case 81: return doc ? value(doc_flag("digital_wet_not_dry", doc)) : kNoChange;
        case 82:
            if (!doc || kind_of(layer) != kCruiserWatercolor) return kNoChange;
            return value(doc_flag("watercolor_layer_wet", doc));
        case 83: return doc ? value(doc_flag("impasto_depth_valid", doc)) : kNoChange;
        // While a stroke is being recorded the answer is 0, even when strokes are there already.
        case 84: return value(!flag("stroke_record") && query_operation("nstroke", short(0)) != 0);
        case 85: return value(flag("stroke_playback"));
        case 86:
            if (!doc) return kNoChange;
            return query_operation("can_use_tracing_paper", false) ? value(flag("clone_tracing")) : 0;
        case 87: return doc ? value(doc->ruler_info != nullptr) : 0;
        case 88: return doc && doc->ruler_info ? value(doc->ruler_info->option != 0) : 0;
        // ruler_info may be null in an open document, so it is tested before its fields; the guide
        // categories below do the same.
        case 89: return doc && doc->ruler_info ? value(doc->ruler_info->shown != 0) : 0;
        case 90: return doc ? value(doc->guide_info != nullptr) : 0;
        case 91: return doc && doc->guide_info ? value(doc->guide_info->option != 0) : 0;
        case 92: return doc && doc->guide_info ? value(doc->guide_info->shown != 0) : 0;
        case 93: case 94: return doc ? value(flag("grid_tracing")) : 0;
        case 95: return doc ? value(flag("grid_snapping")) : 0;
        case 96: return value(flag("full_screen_mode"));
        case 97: return doc ? value(flag("display_annotations")) : kNoChange;
        case 99: return value(flag("weaving_changed"));
        case 101: return doc ? value(!emptyqueue(&doc->undo_queue)) : kNoChange;
        case 102: return doc ? fade_test(doc) : kNoChange;
        case 103: return doc ? value(!emptyqueue(&doc->redo_queue)) : kNoChange;
        case 104: return query_operation("get_report_rgb", short(kNoChange));
        case 105: return value(flag("brush_clone_sample"));
        case 106: return value(flag("use_stroke_data"));
        case 107: return doc ? value(doc_flag("document_is_pattern", doc)) : kNoChange;
        case 109:
            // Needs a current edit area as well as a document; if either is missing the rows stay
            // as they are.
            if (!query_operation<LmvrEditArea*>("current_edit_area", nullptr)) return kNoChange;
            return doc ? value(doc->brush_lab_canvas != 0) : kNoChange;
        case 117:
            return flag("doing_frame_stack") ? value(flag("frame_chan_clear_new_frames")) : kNoChange;
        case 118: return doc ? collapse_test(doc) : kNoChange;
        case 121: case 122: case 123:
            return value(query_operation("InfoPal_GetRGBMode", short(0)) == c - 121);
        case 124: case 125:
            return value(query_operation("InfoPal_GetPreviewMode", short(0)) == c - 124);
        case 171: return value(flag("get_color_info_hsv"));
        case 172: return value(flag("colorset_grid_shown"));
        case 173: return value(flag("colorset_name_shown"));
        case 174: {
            const short k = kind_of(layer);
            // The state is phrased as "not possible": 0 only when there is a layer of one of these
            // kinds without a mask. No layer at all, or a layer that has a mask, gives 1. Category
            // 175 is the same test for image layers alone.
            return value(!(layer && !layer->mask &&
                           (k == kCruiserPicture || k == kCruiserShape || k == kCruiserWatercolor ||
                            k == 5 || k == kCruiserText)));
        }
        case 175: return value(!(layer && !layer->mask && is_image(layer)));
        // Also 1 when there is no current layer. Category 177 is 1 for a layer with a mask and
        // otherwise no change, so its label is refreshed only when there is a mask.
        case 176: return value(!has_layer_mask(layer));
        case 177: return has_layer_mask(layer) ? 1 : kNoChange;
        case 178: {
            const short t = doc ? mask_type(doc) : short(-1);
            return t < 0 ? kNoChange : value(t == 4);
        }
        case 180: {
            if (!doc) return kNoChange;
            const short n = count_selected_floaters(doc);
            // Two or more selected layers are enough; a single one counts only if the current
            // layer is a group.
            return value(n > 1 || (n == 1 && kind_of(layer) == kCruiserGroup));
        }
        case 181: return value(flag("cur_brush_look_name"));
        case 182: return value(CToolSelector::CurrentTool() == 3);
        case 183: return value(CToolSelector::CurrentTool() == 3 && flag("transform_tool_is_dirty"));
        case 184: return value(CToolSelector::CurrentTool() == 3 && flag("transform_tool_is_center_dirty"));
        default: return kNoChange;  // 35, 62, 63, 100, 110-116, 126-169, 179
    }
}

void update_menu_item(menu_updt_table_item* r, bool v) {
    if (!r) return;
    // Rule 1 disables on true, rule 2 on false, and nothing here enables again. An item listed in
    // several categories is therefore disabled as soon as one of them says so, whatever their
    // order. With no document category 2 is false, so its rule 2 rows go grey.
    if ((v && r->disable_rule == 1) || (!v && r->disable_rule == 2)) {
        if (r->menu_entry)
            DisableMenuItem(r->menu_entry->menu, MenuItemIndex(r->item));
        else
            enable_control(r->palette_object, false);
    }
    // Unlike disabling, the mark is set both ways: rule 1 follows the state and any other non-zero
    // rule shows its opposite. Palette controls get no mark.
    if (r->menu_entry && r->check_rule)
        CheckMenuItem(r->menu_entry->menu, MenuItemIndex(r->item), r->check_rule == 1 ? v : !v);
}

void update_menu_item_text(short category, menu_updt_table_item* r) {
    if (!r) return;
    std::wstring label;
    label_routine(category, label);
    // Item 0 marks a row that belongs to a palette control instead of a menu item.
    if (r->item != 0) {
        if (!label.empty() && r->menu_entry && r->menu_entry->menu) {
            TKVStringUTF8 text(label);
            SetMenuItemTextWithCFString(r->menu_entry->menu, MenuItemIndex(r->item), text.GetCFStringRef());
        }
        // The rows that update_menu_category sends here have no disable rule, so the state 0 of
        // category 11 would not grey them; it has to be done by hand.
        if (category == 11 && r->menu_entry && !query_operation("can_use_tracing_paper", false))
            DisableMenuItem(r->menu_entry->menu, MenuItemIndex(r->item));
    } else if (!label.empty() && r->palette_object) {
        const std::string text = std::string(TKVStringUTF8(label));
        palette_obj* p = r->palette_object;
        // The control keeps the label twice, each with a length byte in front: up to 63 bytes as
        // its caption and up to 31 as its name. A label of 40 bytes gives lengths 40 and 31.
        const size_t caption = std::min<size_t>(text.size(), 63);
        // An unchanged label draws nothing again: its palette may hold a colour wheel, and every
        // menu update comes here.
        if (p->caption[0] == caption && std::memcmp(p->caption + 1, text.data(), caption) == 0 &&
            p->name[0] == std::min<size_t>(text.size(), 31) &&
            std::memcmp(p->name + 1, text.data(), p->name[0]) == 0)
            return;
        p->caption[0] = static_cast<unsigned char>(caption);
        std::memcpy(p->caption + 1, text.data(), caption);
        const size_t name = std::min<size_t>(text.size(), 31);
        p->name[0] = static_cast<unsigned char>(name);
        std::memcpy(p->name + 1, text.data(), name);
        // Drawn only after both copies are in place, and just the control's own rectangle.
        call_operation("draw_palette", p->owner, &p->rect, short(0));
    }
}

void update_menu_category(short category, int v) {
    // The range test protects the index into menu_update_table, as callers may pass a category
    // they computed.
    if (v == kNoChange || category < 0 || category >= kMenuUpdateCategories) return;
    menu_updt_category& list = menu_update_table[category];
    for (size_t slot = 0; slot < list.slots.size(); ++slot) {
        menu_updt_table_item* r = list.slots[slot];
        if (!r) continue;
        // A row without either rule is a label row. Its text is renewed for state 0 as well as 1,
        // since the label routine finds the wording itself.
        if (r->check_rule || r->disable_rule)
            update_menu_item(r, v == 1);
        else
            update_menu_item_text(category, r);
    }
}

// The argument is not looked at: the controls are enabled either way, ready for the categories to
// disable them again. A control listed in several categories is simply enabled more than once.
void disable_enable_all_tear_off_menus(bool) {
    for (menu_updt_category& list : menu_update_table)
        for (menu_updt_table_item* r : list.slots)
            if (r && r->palette_object) enable_control(r->palette_object, true);
}

void disable_enable_all_menu_items(bool enable) {
    if (MenuRef app = application_menu()) {
        // Item 0 stands for the menu as a whole. The application menu itself stays enabled in both
        // cases and only two of its items follow the argument.
        EnableMenuItem(app, 0);
        enable_item(app, 3, enable);
        enable_item(app, 4, enable);
    }
    for (menu_table_item& e : menu_table) {
        // Free entries have no menu and are passed over.
        if (!e.menu) continue;
        enable_item(e.menu, 0, enable);
        for (short i = 1; i <= e.item_count; ++i) enable_item(e.menu, MenuItemIndex(i), enable);
    }
    // The bar is not drawn here; the flag asks for it, so several changes can share one redraw.
    need_DrawMenuBar = true;
}

// The full pass, whose order matters. Everything is enabled first because the categories can only
// disable; run the other way round, the enabling would wipe out their work.
void complete_menu_update() {
    if (MenuRef app = application_menu()) EnableMenuItem(app, 1);
    disable_enable_all_tear_off_menus(true);
    disable_enable_all_menu_items(true);
    for (short c = 0; c < kMenuUpdateCategories; ++c) update_menu_category(c, get_update_cat_value(c));
    // Comes after the categories, so that whatever it sets for the Edit menu is what stays.
    refresh_edit_menu_items();
    need_DrawMenuBar = true;
}

// The change lasts only until the next complete_menu_update, which enables everything again and
// goes by the categories.
void disable_enable_menu_item_smart(const unsigned char* name, bool enable) {
    short category = -1;
    // category stays -1 when the table does not know the name. Otherwise only that one category's
    // rows are searched, not every place the item may be listed.
    menu_update_table_manager(menu_updt_query, nullptr, 0, nullptr, name, &category);
    if (category < 0 || !name) return;
    const std::string wanted(reinterpret_cast<const char*>(name + 1), name[0]);
    menu_updt_category& list = menu_update_table[category];
    for (size_t slot = 0; slot < list.slots.size(); ++slot) {
        menu_updt_table_item* r = list.slots[slot];
        if (!r) continue;
        if (r->menu_entry) {
            const menu_table_item& e = *r->menu_entry;
            // The item number is checked against the names actually held, since a row keeps its
            // own number while the entry's list can shrink.
            if (e.has_names && r->item >= 1 && size_t(r->item) < e.item_names.size() &&
                e.item_names[size_t(r->item)] == wanted)
                enable_item(e.menu, MenuItemIndex(r->item), enable);
        } else if (r->palette_object) {
            // Starts as an empty Pascal string, so a control that reports no function compares as
            // an empty name.
            unsigned char function[256] = {0};
            call_operation("get_object_function", r->palette_object, static_cast<unsigned char*>(function));
            if (std::string(reinterpret_cast<const char*>(function + 1), function[0]) == wanted)
                enable_control(r->palette_object, enable);
        }
    }
}

void disable_enable_menu_items_in_menu(const unsigned char* name, MenuRef menu, bool enable) {
    if (!menu || !name) return;
    // Goes by the menu's recorded names alone, without the update table, so it also reaches items
    // that are in no category. A menu that was never recorded is left alone.
    menu_table_item* e = get_menu_table_item(GetMenuID(menu));
    if (!e || !e->has_names) return;
    const std::string wanted(reinterpret_cast<const char*>(name + 1), name[0]);
    // The loop does not stop at a match: items that share the name all change together.
    for (short i = 1; i <= e->item_count; ++i)
        if (e->item_names[size_t(i)] == wanted) enable_item(menu, MenuItemIndex(i), enable);
}
