/*
 * Carries layer and shape attributes from palette controls and scripts to the active or selected
 * items. Usually a set function stores the value in the palette's shared variable and updates the
 * control, then a respond function opens an undo record, changes the items, redraws them and
 * records a script token. The respond functions take no value and read the shared variable, so the
 * set call must come first. Script playback calls the same pairs. Old values go into the undo
 * record before an item is written.
 */
#include "palettes/panels/LayerAttributes.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "commands/labels/LabelToggles.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/update/MenuCategories.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "document/undo/MetaUndo.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/FrisketRender.h"
#include "editing/selection/SelectionPalette.h"
#include "editing/selection/SelectionRecords.h"
#include "palettes/classic/LegacyPopup.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/LayerTraversal.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/playback/Playback.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"
#include "editing/shapes/ShapeWalker.h"
#include "tools/selector/ToolSelection.h"

using Vexlo::Lumivar::Framework::IDataSource;

// The fill state being applied: change_fill_proc reads it here, because the traversal passes its
// callback nothing but the item.
bool is_fill_on = false;

namespace {

// Numbers of the script tokens written and read below. Some of them also serve as the labels of
// undo steps.
enum : short {
    kLayerFeatherToken = 97,
    kOpacityToken = 98,
    kMaskingToken = 99,
    kShapeFillToken = 210,
    kLineWidthToken = 213,
};
// Numbers under which short parameters are recorded. The script handlers register under the same
// numbers, which is how a recorded change finds its player.
enum : short {
    kMarqueeParameter = 65,
    kMethodParameter = 74,
    kAutoSelectParameter = 126,
    kPreserveParameter = 127,
    kDepthParameter = 128,
    kPickUpParameter = 129,
};
// Update categories of the palette's controls.
enum : short {
    kAutoSelectCategory = 3,
    kDepthCategory = 185,
    kMethodCategory = 186,
    kFeatherCategory = 188,
    kFloaterListCategory = 192,
    kMaskViewCategory = 193,
    kOpacityCategory = 195,
    kMarqueeCategory = 197,
    kPickUpCategory = 274,
    kPreserveCategory = 279,
    kShapeFillCategory = 302,
    kStrokeWidthCategory = 304,
};
constexpr short kIndicatorsMenuCategory = 44;
// Undo labels, by the script names of the commands.
enum : short {
    kMethodLabel = 211,
    kMaskingLabel = 99,
    kShapeMethodLabel = 211,
    kOpacityLabel = 212,
};
// Script-list labels (string list 24) and menus of the list elements.
enum : short {
    kFillLabel = 106,
    kMaskingListLabel = 114,
    kMarqueeLabel = 118,
    kOpacityListLabel = 119,
    kWidthListLabel = 120,
    kAutoSelectLabel = 438,
    kPreserveLabel = 439,
    kPickUpLabel = 483,
};
// The menus as the palettes load them.
constexpr short kMethodMenu = 179, kDepthMenu = 169;
constexpr short kHighestMethod = 25, kHighestDepth = 3;
constexpr short kNoPathsAlert = 348, kNoUndoAlert = 249;
// 1.0 as a 16.16 fixed-point number, the form of the opacity, feather and stroke width values
// here.
constexpr long kFixedOne = 0x10000;
constexpr short kSelectionSubtool = 1;
// Bits 20 to 25 of a shape's flags, the six-bit field that holds its composite method.
constexpr UInt32 kShapeMethodBits = 0x3F00000;

// Pointers to switches kept elsewhere; the g_own bytes stand in for those not installed, so the
// switches also work without them.
PaintingSwitches g_switches{};
UInt8 g_own_pick_up = 0, g_own_preserve = 0, g_own_auto_select = 0;

// Returns a reference, so reads and writes go to the same byte, whether it is the installed one or
// the fallback.
UInt8& pick_up_byte() { return g_switches.pick_up_underlying ? *g_switches.pick_up_underlying : g_own_pick_up; }
UInt8& preserve_byte() {
    return g_switches.preserve_transparency ? *g_switches.preserve_transparency : g_own_preserve;
}
UInt8& auto_select_byte() {
    return g_switches.auto_select_layer ? *g_switches.auto_select_layer : g_own_auto_select;
}

canvas* doc() { return canvas::main_buffer; }
// Null without a document as well as without an active item, so callers that test the result need
// no separate document test before using it.
cruiser* active() { return doc() ? doc()->floating_picture : nullptr; }

bool image_like(const cruiser* c) {
    return c && (c->kind == kCruiserPicture || c->kind == kCruiserWatercolor || c->kind == kCruiserLiquidInk);
}
bool carries_own_mask(const cruiser* c) {
    return c && c->kind != kCruiserGroup && c->kind != kCruiserShape && c->kind != kCruiserText;
}

// Both steps are needed: the invalidation asks for the area to be painted again, and the dirty
// mark keeps that painting from using the item's old cached image. Does nothing without a document
// or an item.
void redraw(cruiser* c) {
    if (canvas* d = doc(); d && c) {
        c->SetCacheDirty(true);
        d->Invalidate(cruiser_inval_rect(c));
    }
}

void mark_changed() {
    if (canvas* d = doc()) d->changed = true;
}

// The item is not looked at; the update goes to the category of the whole list.
void redraw_row(cruiser*) { update_void_dispatcher(kFloaterListCategory, false); }

// Every shape of the group, at any depth.
bool all_shapes(cruiser* c) {
    // A null item gives a null cast, so the kind is read only for a real group.
    auto* g = dynamic_cast<cruiser_group*>(c);
    if (!g || c->kind != kCruiserGroup) return false;
    bool any = false, only = true;
    CruiserIterator it(&g->children, false, true);
    while (cruiser* item = it.next_item()) {
        // A nested group is not itself counted as a member that isn't a shape; only what lies
        // inside decides.
        if (item->kind == kCruiserGroup) continue;
        any = true;
        only = only && item->kind == kCruiserShape;
    }
    // An empty group gives false, because no member was ever seen.
    return any && only;
}

std::vector<cruiser*> selected_items() {
    // The traversal takes a plain function without context, so the lambda reaches the result
    // through this static pointer. It is set only while the traversal runs, and the function must
    // not be entered again during that time.
    static std::vector<cruiser*>* into = nullptr;
    std::vector<cruiser*> out;
    into = &out;
    for_all_selected_floaters([](cruiser* c) { into->push_back(c); });
    into = nullptr;
    return out;
}

// The undo record opened last in the current document, when one was.
undo_stack_entry* opened(bool ok) { return ok && doc() ? newest_entry(&doc()->undo_queue) : nullptr; }

// Full opacity is 0x10000 in the palette but has to fit 16 bits in a layer, so it becomes 0xFFFF.
// 0x8000 stays as it is, and negative values become 0.
UInt16 layer_opacity(long v) { return v >= kFixedOne ? UInt16(0xFFFF) : UInt16(v < 0 ? 0 : v); }

// The item's attributes into an operations record of its own, opened when the newest one is
// not such a record (the per-layer records of a mixed selection come between).
void save_shape_attributes(shape* s, short label) {
    canvas* d = doc();
    undo_stack_entry* e = d ? newest_entry(&d->undo_queue) : nullptr;
    if (!e || e->kind != kUndoOperations || e->name_token != label) init_operations_undo(label, d);
    // Callers run this before they change the shape, so that the record gets the old attributes.
    add_shape_attr_swap(s);
}

void switch_painting(UInt8& store, bool on, short category, short parameter) {
    // Stored before the callback below, so that pen_changed already finds the new state. It is
    // called only while a picture layer is active.
    store = on ? 1 : 0;
    if (active() && active()->kind == kCruiserPicture && g_switches.pen_changed) g_switches.pen_changed();
    update_bool_dispatcher(category, on, false);
    rec_short_parameter_change(parameter, on ? 1 : 0);
}

}  // namespace

// ---- painting switches ------------------------------------------------------------------------

void install_painting_switches(const PaintingSwitches* switches) { g_switches = switches ? *switches : PaintingSwitches{}; }
bool pick_up_underlying_color() { return pick_up_byte() != 0; }
bool preserve_transparency_on() { return preserve_byte() != 0; }
bool auto_select_layer_on() { return auto_select_byte() != 0; }

void pick_up_underlying_color_changeproc(short, bool on) {
    switch_painting(pick_up_byte(), on, kPickUpCategory, kPickUpParameter);
}

void preserve_transparency_changeproc(short, bool on) {
    switch_painting(preserve_byte(), on, kPreserveCategory, kPreserveParameter);
    // Playing back the preserve parameter switches pick-up off (see proc_preserve_transparency).
    // Recording pick-up again after it lets a replayed script end with both switches as they are
    // now.
    if (pick_up_underlying_color()) rec_short_parameter_change(kPickUpParameter, 1);
}

void auto_select_layer_changeproc(short, bool on) {
    auto_select_byte() = on ? 1 : 0;
    update_bool_dispatcher(kAutoSelectCategory, on, false);
    rec_short_parameter_change(kAutoSelectParameter, on ? 1 : 0);
}

// ---- opacity data source ----------------------------------------------------------------------

FloaterOpacity floater_opacity;

FloaterOpacity::FloaterOpacity() : mSource("layer-opacity", 0xFFFF, false) {
    // Registers this object with its own source, so a change made there reaches onSourceChanged;
    // the destructor undoes it.
    mSource.registerForChangeNotifications(this, false);
}

FloaterOpacity::~FloaterOpacity() { mSource.unregisterForChangeNotifications(this); }

FloaterOpacity& FloaterOpacity::operator=(long value) {
    // Marks the assignment as the program's own. Without the mark, a notification during
    // set_floater_opacity would run the respond procedure and change the selected items while a
    // value is merely being shown.
    mSetting = true;
    mSource = SInt32(value);
    mSetting = false;
    return *this;
}

// Only a change that didn't come through operator= is applied to the selection.
void FloaterOpacity::onSourceChanged(const IDataSource*) {
    if (!mSetting) opacity_floating_respond_proc();
}

// ---- composite method -------------------------------------------------------------------------

bool SetAlgorithm(short m) {
    // A refused value leaves the earlier method in place, and the caller learns of it from the
    // result.
    if (m < 0 || m > kHighestMethod) return false;
    algorithm = m;
    return true;
}
short GetAlgorithm() { return algorithm; }
bool SetCompositeMethod(short m) {
    // Not range-checked: the calls in this code pass a method that SetAlgorithm has already
    // accepted.
    composite_method = m;
    return true;
}
short GetCompositeMethod() { return composite_method; }

// Changes only the palette's state; no layer takes the method until respond_composite_menu runs.
void set_composite_method(short m) {
    if (!doc()) return;
    if (!SetAlgorithm(m)) return;
    if (cruiser* a = active()) {
        // For an active shape the method is also copied to composite_method, the variable that
        // compositing_method_proc reads.
        if (image_like(a)) redraw_row(a);
        else if (a->kind == kCruiserShape) SetCompositeMethod(m);
    }
    update_short_dispatcher(kMethodCategory, m, false);
}

void stuff_composite_menu(popup_record* popup) {
    // Pop-up positions count from 1, so method 0 is shown as position 1.
    if (popup && popup->value_ptr) *popup->value_ptr = short(algorithm + 1);
    if (popup) recheck_popup(popup, false);
}

void respond_composite_menu() {
    cruiser* a = active();
    if (!doc() || !a) return;
    auto* l = dynamic_cast<layer*>(a);
    if (l && (image_like(a) || a->kind == kCruiserPlugin)) {
        if (undo_stack_entry* e = opened(init_other_undo(doc(), kUndoLayerComposite, kMethodLabel, false))) {
            // Method and depth are both saved, since the depth command opens the same kind of
            // record and fills it the same way.
            e->saved_neighbour = l;
            e->saved_short_a = l->composite_method;
            e->saved_short_b = l->composite_depth;
        }
        l->composite_method = algorithm;
        redraw(l);
        mark_changed();
        rec_compositing_method(algorithm);
        // Plug-in layers take the method too, but skip the brush caution icon and the row update.
        if (a->kind != kCruiserPlugin) {
            call_operation("update_brush_caution_icon");
            redraw_row(l);
        }
        return;
    }
    // A group qualifies only when everything in it is a shape; a mixed or empty group is left
    // alone.
    if (a->kind == kCruiserShape || all_shapes(a)) {
        SetCompositeMethod(GetAlgorithm());
        respond_shape_compositing_method(0);
    }
}

void respond_shape_compositing_method(short) {
    canvas* d = doc();
    if (!d) return;
    // Lives until the function returns, so that the records opened inside it form one undo step.
    CMetaUndo group(d, kShapeMethodLabel);
    init_operations_undo(kShapeMethodLabel, d);
    for_all_selected_shapes(compositing_method_proc);
    mark_changed();
    rec_compositing_method(composite_method);
}

void compositing_method_proc(cruiser* item) {
    // Handles groups by calling itself for their members, so shapes at any depth are reached and
    // other kinds are passed over.
    if (!item) return;
    if (item->kind == kCruiserGroup) {
        for_all_floaters_in_group(static_cast<cruiser_group*>(item), compositing_method_proc);
        return;
    }
    if (item->kind != kCruiserShape) return;
    save_shape_attributes(static_cast<shape*>(item), kShapeMethodLabel);
    // Only the six method bits are replaced; the other flags, such as filled and stroked, stay.
    // Method 5 is stored as 0x500000.
    item->flags = (item->flags & ~kShapeMethodBits) | (UInt32(composite_method & 0x3F) << 20);
    redraw(item);
}

void rec_compositing_method(short m) { rec_short_parameter_change(kMethodParameter, m); }

// ---- depth method -----------------------------------------------------------------------------

bool SetDepthAlgorithm(short m) {
    // Valid depth methods are 0 to 3; another value leaves the earlier one in place.
    if (m < 0 || m > kHighestDepth) return false;
    depth_algorithm = m;
    return true;
}
short GetDepthAlgorithm() { return depth_algorithm; }

void set_composite_depth_method(short m) {
    if (doc() && SetDepthAlgorithm(m)) update_short_dispatcher(kDepthCategory, depth_algorithm, false);
}

void stuff_composite_depth_menu(popup_record* popup) {
    if (popup && popup->value_ptr) *popup->value_ptr = short(depth_algorithm + 1);
}

void respond_composite_depth_menu() {
    cruiser* a = active();
    // Only picture and plug-in layers take a depth method; for other kinds the command ends
    // without an undo step or a token.
    if (!doc() || !a || (a->kind != kCruiserPicture && a->kind != kCruiserPlugin)) return;
    auto* l = dynamic_cast<layer*>(a);
    if (!l) return;
    if (undo_stack_entry* e = opened(init_other_undo(doc(), kUndoLayerComposite, kMethodLabel, false))) {
        e->saved_neighbour = l;
        e->saved_short_a = l->composite_method;
        e->saved_short_b = l->composite_depth;
    }
    l->composite_depth = depth_algorithm;
    redraw(l);
    mark_changed();
    rec_depth_compositing_method(depth_algorithm);
}

void rec_depth_compositing_method(short m) { rec_short_parameter_change(kDepthParameter, m); }

// ---- opacity ----------------------------------------------------------------------------------

void set_floater_opacity(long v) {
    // Assigned through operator=, which keeps the change from being answered as if the user had
    // moved the slider.
    floater_opacity = v;
    update_fixed_dispatcher(kOpacityCategory, v, false);
}

void new_opacity_value(cruiser* item, long v) {
    if (!item) return;
    // Brings the slider along when the value came from a caller rather than from the palette.
    if (v != long(floater_opacity)) set_floater_opacity(v);
    if (item->kind == kCruiserShape) {
        auto* s = static_cast<shape*>(item);
        // A shape has two opacities, and the palette's single value sets both. Its undo data is
        // saved beforehand by change_opacity_proc, whereas the other layers open their record
        // below.
        s->fill_opacity = s->stroke_opacity = layer_opacity(v);
    } else if (item->kind != kCruiserGroup && item->kind != kCruiserText) {
        if (auto* l = dynamic_cast<layer*>(item)) {
            if (undo_stack_entry* e = opened(init_other_undo(doc(), kUndoLayerOpacity, kOpacityToken, false))) {
                e->saved_neighbour = l;
                // The cast keeps the bits, not the number: 0xFFFF is held as -1 and has to be read
                // back as unsigned.
                e->saved_short_a = SInt16(l->opacity);
            }
            l->opacity = layer_opacity(v);
        }
    }
    redraw(item);
    mark_changed();
}

void change_opacity_proc(cruiser* item) {
    if (!item) return;
    if (item->kind == kCruiserGroup) {
        for_all_floaters_in_group(static_cast<cruiser_group*>(item), change_opacity_proc);
        return;
    }
    // Saved here, while the shape still has its old opacities; new_opacity_value overwrites them.
    if (item->kind == kCruiserShape) save_shape_attributes(static_cast<shape*>(item), kOpacityLabel);
    new_opacity_value(item, long(floater_opacity));
}

namespace {

// Whether the item (a group: any of its members) shows another opacity than v.
bool opacity_differs(cruiser* c, long v) {
    if (c->kind == kCruiserGroup) {
        CruiserIterator it(&static_cast<cruiser_group*>(c)->children, false, true);
        while (cruiser* member = it.next_item())
            if (opacity_differs(member, v)) return true;
        return false;
    }
    // Compared in the stored 16-bit form: a palette value of 0x10000 equals a stored 0xFFFF, so a
    // fully opaque item isn't taken as changed.
    if (c->kind == kCruiserShape) {
        auto* s = static_cast<shape*>(c);
        return s->fill_opacity != layer_opacity(v) || s->stroke_opacity != layer_opacity(v);
    }
    auto* l = dynamic_cast<layer*>(c);
    // Text counts as unchanged because new_opacity_value leaves its opacity alone.
    return l && c->kind != kCruiserText && l->opacity != layer_opacity(v);
}

// The selected items' opacity as one undo step. A release that changes no layer (the slider's
// readout giving up the keys applies its value once more) leaves no step and no token.
void apply_opacity() {
    canvas* d = doc();
    if (!d) return;
    // The selection is collected once, and the same list serves the comparison and the change.
    const std::vector<cruiser*> items = selected_items();
    bool differs = false;
    // One differing item is enough, and then the value is applied to all of them, including those
    // that already have it.
    for (cruiser* c : items) differs = differs || opacity_differs(c, long(floater_opacity));
    if (!differs) return;
    CMetaUndo group(d, kOpacityLabel);
    // Opened before the loop so that the first shape finds an operations record ready. When a
    // layer's own record comes in between, save_shape_attributes opens another.
    init_operations_undo(kOpacityLabel, d);
    for (cruiser* c : items) change_opacity_proc(c);
    // One token for the whole selection, since playback applies the value to whatever is selected
    // then.
    rec_floatwin_opacity(long(floater_opacity));
}

}  // namespace

void opacity_floating_stuffer(slider* s) {
    // The slider is pointed at the variable's own storage, so its reading is the shared value
    // itself and not a copy.
    if (s) s->value_ptr = floater_opacity.address();
}

void opacity_floating_changeproc() { update_fixed_dispatcher(kOpacityCategory, long(floater_opacity), false); }

void opacity_floating_respond_proc() { apply_opacity(); }

void rec_floatwin_opacity(long v) {
    const token_writer w{nullptr};
    // The length counts the header too: 12 with a four-byte value as here, 10 where the value is a
    // short.
    w.header(kOpacityToken, 12);
    w.s32(SInt32(v));
}

// ---- feather ----------------------------------------------------------------------------------

void set_floater_feather(long v) {
    floater_feather = SInt32(v);
    update_fixed_dispatcher(kFeatherCategory, v, false);
}

void set_queue_feather(queue* paths, long v) { set_paths_feather(paths, SInt32(v)); }

void new_feather_value(picture* p, long v, bool with_undo) {
    // Reports the reason and puts the slider back to old_feather, so the palette doesn't show a
    // value the layer refused.
    auto alert = [](short n) {
        if (document_services().stop_alert) document_services().stop_alert(n);
        set_floater_feather(old_feather);
    };
    // Only a mask made from the layer's paths is made again from them: one rendered without
    // them (painted, or loaded from its transparency) would be lost.
    if (!p || !p->friskets.next || emptyqueue(&p->friskets) || p->selection_flags[kSelMaskWithoutPaths])
        return alert(kNoPathsAlert);
    if (with_undo) {
        undo_stack_entry* e = opened(init_other_undo(doc(), kUndoLayerFeather, kLayerFeatherToken, false));
        // Without an undo record the layer is left as it was, since making the mask again replaces
        // the old one.
        if (!e) return alert(kNoUndoAlert);
        e->saved_neighbour = p;
        e->saved_long = p->feather;
    }
    // Both fields are written before refeather_paths, which is given only the picture and so has
    // to find the new value in it.
    p->feather_set = 1;
    p->feather = SInt32(v);
    refeather_paths(p);
    call_operation("reset_cursor");
    redraw(p);
    mark_changed();
}

void feather_floating_stuffer(slider* s) {
    if (s) s->value_ptr = &floater_feather;
}

void feather_floating_changeproc() { update_fixed_dispatcher(kFeatherCategory, floater_feather, false); }

void feather_floating_respond_proc() {
    const short subtool = pointer_subtool_index;
    // One slider serves two targets, and the pointer tool's subtool decides: 1 sends the value to
    // the selection's paths, 0 to the active picture layer, and any other value changes nothing.
    if (subtool == kSelectionSubtool) {
        // The selection's paths are feathered as by the selection palette's own slider.
        set_path_feather(floater_feather);
        feather_sel_respond_proc();
        return;
    }
    cruiser* a = active();
    if (subtool != 0 || !a || a->kind != kCruiserPicture) return;
    // A release that changes nothing (the readout giving up the keys applies the value once
    // more) leaves no step and no token.
    if (static_cast<picture*>(a)->feather == floater_feather) return;
    new_feather_value(static_cast<picture*>(a), floater_feather, true);
    rec_floatwin_feather(floater_feather);
}

void rec_floatwin_feather(long v) {
    const token_writer w{nullptr};
    w.header(kLayerFeatherToken, 12);
    w.s32(SInt32(v));
}

// ---- stroke width -----------------------------------------------------------------------------

void set_shape_linewidth(long v) {
    local_lineWidth = SInt32(v);
    update_fixed_dispatcher(kStrokeWidthCategory, v, false);
}

void new_linewidth_value(cruiser* item, long v) {
    if (!item) return;
    // Keeps the slider in step when the width comes from a caller.
    if (v != local_lineWidth) set_shape_linewidth(v);
    if (item->kind == kCruiserShape) {
        auto* s = static_cast<shape*>(item);
        // Redrawn before the change because a thicker old stroke covers an area that the new
        // bounds may no longer include.
        redraw(s);
        s->stroke_width = Fixed(v);
        // The width is 16.16, so 1 is the smallest step above zero: every positive width turns the
        // stroke on, and zero or less turns it off.
        if (v >= 1) s->flags |= kShapeStroked;
        else s->flags &= ~UInt32(kShapeStroked);
        // The bounds are made again before the second redraw, which invalidates the area the new
        // stroke covers.
        shape_bounds(s);
    }
    redraw(item);
    mark_changed();
}

void change_linewidth_proc(cruiser* item) {
    if (!item || item->kind != kCruiserShape) return;
    // Saving comes first, because new_linewidth_value overwrites both the width and the stroked
    // flag that undo has to restore.
    save_shape_attributes(static_cast<shape*>(item), kLineWidthToken);
    new_linewidth_value(item, local_lineWidth);
}

void linewidth_shape_stuffer(slider* s) {
    if (s) s->value_ptr = &local_lineWidth;
}

void linewidth_shape_changeproc() { update_fixed_dispatcher(kStrokeWidthCategory, local_lineWidth, false); }

namespace {

// Whether a selected shape would change with the palette's stroke width.
bool linewidth_differs() {
    // Static because the traversal takes a function without captures. It is reset on each call, or
    // an earlier true would stay.
    static bool differs = false;
    differs = false;
    for_all_selected_shapes([](cruiser* c) {
        if (c->kind != kCruiserShape) return;
        auto* s = static_cast<shape*>(c);
        // The flag is compared too: a shape with the right width but the wrong stroked state would
        // still change.
        differs = differs || s->stroke_width != local_lineWidth || ((s->flags & kShapeStroked) != 0) != (local_lineWidth >= 1);
    });
    return differs;
}

}  // namespace

void linewidth_shape_respond_proc() {
    canvas* d = doc();
    // Like the opacity command, a release that would alter no shape leaves no undo step and no
    // token.
    if (!d || !linewidth_differs()) return;
    CMetaUndo group(d, kLineWidthToken);
    init_operations_undo(kLineWidthToken, d);
    for_all_selected_shapes(change_linewidth_proc);
    rec_floatwin_linewidth(local_lineWidth);
}

void rec_floatwin_linewidth(long v) {
    const token_writer w{nullptr};
    w.header(kLineWidthToken, 12);
    w.s32(SInt32(v));
}

// ---- fill -------------------------------------------------------------------------------------

void set_shape_fill(cruiser* s, bool on) {
    if (!s) return;
    // Touches only the filled bit, and doesn't check the item's kind; change_fill_proc admits only
    // shapes.
    if (on) s->flags |= kShapeFilled;
    else s->flags &= ~UInt32(kShapeFilled);
}

void change_fill_proc(cruiser* item) {
    if (!item || item->kind != kCruiserShape) return;
    // Invalidated before and after the change, so the area is repainted whichever way the fill
    // goes.
    redraw(item);
    save_shape_attributes(static_cast<shape*>(item), kShapeFillToken);
    set_shape_fill(item, is_fill_on);
    redraw(active());
    redraw(item);
}

void shape_fill_changeproc(short, bool on) {
    canvas* d = doc();
    if (!d || !active()) return;
    CMetaUndo group(d, kShapeFillToken);
    init_operations_undo(kShapeFillToken, d);
    // Set before the traversal, since change_fill_proc takes the state from here.
    is_fill_on = on;
    for_all_selected_floaters(change_fill_proc);
    update_bool_dispatcher(kShapeFillCategory, on, false);
    mark_changed();
    rec_shape_fill(on);
    // Last, so that the menus are refreshed from the finished state.
    menu_update();
}

void rec_shape_fill(bool on) {
    const token_writer w{nullptr};
    w.header(kShapeFillToken, 10);
    w.s16(on ? 1 : 0);
}

// ---- own mask ---------------------------------------------------------------------------------

void mode_to_bools(short mode, bool* on, bool* inverted) {
    // Mode 0 is no mask, 1 the inverted mask and 2 the mask as it is. Any other mode leaves both
    // outputs untouched, so they must hold sensible values before the call.
    switch (mode) {
        case 0: *on = false, *inverted = false; break;
        case 1: *on = true, *inverted = true; break;
        case 2: *on = true, *inverted = false; break;
        default: break;
    }
}

// More than a getter: it also refreshes the shared local_item variables from the active layer. The
// result counts from 0 and local_item_mode from 1. With no layer that can have a mask it returns 0
// and leaves those variables alone.
short get_item_mask_value() {
    cruiser* a = active();
    auto* l = dynamic_cast<layer*>(a);
    if (!doc() || !carries_own_mask(a) || !l) return 0;
    local_item_protect = l->layer_flags[kLayerOwnMaskUsed] != 0;
    local_item_inverted = l->layer_flags[kLayerOwnMaskInverted] != 0;
    const short mode = protect_mode(local_item_protect, local_item_inverted);
    local_item_mode = short(mode + 1);
    return mode;
}

void item_popup_changed(cruiser* item, short position) {
    auto* l = dynamic_cast<layer*>(item);
    if (!carries_own_mask(item) || !l) return;
    // The position counts from 1: position 2 becomes mode 1, which means used and inverted. No
    // undo record is opened on this path and no token recorded; the script player records its own.
    local_item_mode = position;
    mode_to_bools(short(position - 1), &local_item_protect, &local_item_inverted);
    l->layer_flags[kLayerOwnMaskUsed] = local_item_protect ? 1 : 0;
    l->layer_flags[kLayerOwnMaskInverted] = local_item_inverted ? 1 : 0;
    // The control is updated with the mode read back from the active layer, after the flags were
    // written.
    update_short_dispatcher(kMaskViewCategory, get_item_mask_value(), false);
    redraw(l);
    mark_changed();
}

void external_set_item_mask(short mode) {
    local_item_mode = short(mode + 1);
    cruiser* a = active();
    auto* l = dynamic_cast<layer*>(a);
    if (!carries_own_mask(a) || !l || mode < 0 || mode > 2) return;
    mode_to_bools(mode, &local_item_protect, &local_item_inverted);
    if (undo_stack_entry* e = opened(init_other_undo(doc(), kUndoLayerOwnMask, kMaskingLabel, false))) {
        e->saved_neighbour = l;
        // The old flags are read into the record before the lines below overwrite them.
        e->saved_short_a = l->layer_flags[kLayerOwnMaskUsed] ? 1 : 0;
        e->saved_short_b = l->layer_flags[kLayerOwnMaskInverted] ? 1 : 0;
        e->saved_mask_used = 1;
        e->saved_mask_inverted = 1;
    }
    l->layer_flags[kLayerOwnMaskUsed] = local_item_protect ? 1 : 0;
    l->layer_flags[kLayerOwnMaskInverted] = local_item_inverted ? 1 : 0;
    redraw(l);
    mark_changed();
    // Scripts hold the position counted from 1, so mode 2 is recorded as 3.
    rec_floatwin_masking(true, short(mode + 1));
}

void rec_floatwin_masking(bool item, short position) {
    const token_writer w{nullptr};
    // The header is built by hand because its flags word tells the two masking commands apart: 1
    // for the item's mask, 0 for the background's.
    const token_header h{kMaskingToken, SInt16(item ? 1 : 0), 10};
    w.put(&h, sizeof h, kElementHeader);
    w.s16(position);
}

// ---- layer indicators -------------------------------------------------------------------------

void do_floater_inval(cruiser* item) { redraw(item); }

void display_marquee_changeproc(short, bool on) {
    // Stored before the invalidation, so that the repaint already goes by the new state. Only the
    // selected items are invalidated, and nothing is when no item is active.
    display_item_marquee = on;
    if (active()) for_all_selected_floaters(do_floater_inval);
    rec_short_parameter_change(kMarqueeParameter, on ? 1 : 0);
    update_bool_dispatcher(kMarqueeCategory, on, false);
    update_menu_category(kIndicatorsMenuCategory, on ? 1 : 0);
}

// The control's own number is unused by the procedure, so 0 will do.
void toggle_display_item_marquee() { display_marquee_changeproc(0, !display_item_marquee); }

void reset_show_hide_flt_marquee(std::wstring* label) {
    if (label) *label = general_label(display_item_marquee ? "Hide Layer Indicators" : "Show Layer Indicators");
}

// ---- script handlers --------------------------------------------------------------------------

namespace {

// During playback the text argument carries the playback state instead of script text, so this
// cast is valid only in the play mode.
playback_state* playing(char** text) { return reinterpret_cast<playback_state*>(text); }

// The session call returns 0 on success, hence the comparison.
bool read_s16(session_channel* c, SInt16* v) { return session_get_bytes(c, reinterpret_cast<char*>(v), 2, kElementShorts) == 0; }

// A 16.16 token body; a value outside [0, high] is refused as a hostile token's.
bool read_fixed(session_channel* c, token_header* h, SInt32* v, SInt32 high) {
    // The token's length is tested before the read, so a short token is refused and not read past
    // its end.
    if (!token_has_data(h, 4)) return false;
    if (session_get_bytes(c, reinterpret_cast<char*>(v), 4, kElementLongs)) return false;
    return *v >= 0 && *v <= high;
}

// A short parameter of a pop-up: the value within [low, high].
bool popup_parameter(short mode, session_channel* c, char** text, short parameter, const char* keyword,
                     short low, short high, short menu, short argument, void (*play)(SInt16, char**),
                     script_handler self) {
    SInt16 v = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword(keyword, self);
            register_parameter_number(parameter, self, false);
            return true;
        case kScriptTextToToken:
            // The bounds are applied while parsing, and text left over after the number makes the
            // line fail.
            if (!text || !kw_short_in(text, nullptr, &v, low, high) || !assure_eol(text)) return false;
            rec_short_parameter_change_direct(c, parameter, v);
            return true;
        case kScriptTokenToText: {
            if (!read_s16(c, &v)) return false;
            char line[80];
            std::snprintf(line, sizeof line, "%s %d\n", keyword, int(v));
            script_output(line);
            return true;
        }
        case kScriptPlay:
            // Checked again here because a token being played need not have come through the text
            // reader and its bounds.
            if (!read_s16(c, &v) || v < low || v > high) return false;
            play(v, text);
            return true;
        case kScriptListElements:
            // The value's offset is taken before the channel moves on. The read without a buffer
            // then steps over the two bytes, so the next element starts in the right place.
            add_sl_popup(menu, get_session_offset(c), argument);
            return session_get_bytes(c, nullptr, 2, kElementBytes) == 0;
        default:
            // A mode the handler doesn't know counts as success, so it doesn't stop the script.
            return true;
    }
}

// A check-box parameter; play gets the value.
bool check_box_parameter(short mode, session_channel* c, char** text, short parameter, const char* keyword,
                         short label, void (*play)(bool), script_handler self) {
    SInt16 v = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword(keyword, self);
            register_parameter_number(parameter, self, false);
            return true;
        case kScriptTextToToken:
            return text && input_checkbox(c, *text, parameter);
        case kScriptTokenToText:
            if (!read_s16(c, &v)) return false;
            output_check_box(keyword, v);
            return true;
        case kScriptPlay:
            if (!read_s16(c, &v)) return false;
            // Any nonzero value means on, so the play functions see only true or false.
            play(v != 0);
            return true;
        case kScriptListElements:
            add_sl_check_box(label, get_session_offset(c));
            return session_get_bytes(c, nullptr, 2, kElementBytes) == 0;
        default:
            return true;
    }
}

// A 16.16 token of one value within [0, high]: "keyword %10.5f". Its script-list slider runs
// from 0 to list_high.
bool fixed_token(short mode, session_channel* c, token_header* h, char** text, short token, const char* keyword,
                 SInt32 high, SInt32 list_high, short label, long step, short form, void (*play)(SInt32),
                 script_handler self) {
    SInt32 v = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword(keyword, self);
            // The flags declare that the token needs both a document and a layer; shape_fill asks
            // for the document only.
            register_token(token, self, kTokenNeedsDocument | kTokenNeedsLayer);
            return true;
        case kScriptTextToToken: {
            double d = 0;
            // The limit is given to the reader as a real number: 50 * kFixedOne is passed as 50.0.
            if (!text || !kw_real_in(text, nullptr, &d, 0, double(high) / kFixedOne) || !assure_eol(text))
                return false;
            const token_writer w{c};
            w.header(token, 12);
            // Rounded rather than cut, so a value written with five decimals comes back as the
            // same fixed-point number: 0.5 is stored as 32768 and printed as 0.50000.
            w.s32(SInt32(std::lround(d * kFixedOne)));
            return true;
        }
        case kScriptTokenToText: {
            if (!read_fixed(c, h, &v, high)) return false;
            char line[80];
            std::snprintf(line, sizeof line, "%s %10.5f\n", keyword, double(v) / kFixedOne);
            script_output(line);
            return true;
        }
        case kScriptPlay:
            // read_fixed applies the same range as the text reader, so the play function never
            // gets a negative or too large value.
            if (!read_fixed(c, h, &v, high)) return false;
            play(v);
            return true;
        case kScriptListElements:
            // The list's slider may end below the limit for tokens; list_high restricts only what
            // is offered there.
            add_sl_slider_fixed(label, get_session_offset(c), 0, list_high, step, form);
            return session_get_bytes(c, nullptr, 4, kElementBytes) == 0;
        default:
            return true;
    }
}

}  // namespace

bool proc_compositing_method(short mode, session_channel* c, token_header*, char** text, bool) {
    // The upper bound is 26, one above the highest method, because older scripts count from 1:
    // their 26 becomes 25 and their 3 becomes 2 in the play function.
    return popup_parameter(mode, c, text, kMethodParameter, "compositing_method", 0, 26, kMethodMenu, 1,
                           [](SInt16 v, char** state) {
                               // Older scripts hold the pop-up's 1-based position.
                               if (playback_state* s = playing(state); s && s->script_version < 5) --v;
                               // Set first, then respond: the second call takes the method from
                               // the shared variable.
                               set_composite_method(v);
                               respond_composite_menu();
                           }, proc_compositing_method);
}

bool proc_depth_compositing_method(short mode, session_channel* c, token_header*, char** text, bool) {
    return popup_parameter(mode, c, text, kDepthParameter, "depth_compositing_method", 0, 4, kDepthMenu, 0,
                           [](SInt16 v, char**) {
                               // Same order as for the composite method, since the respond
                               // function reads depth_algorithm.
                               set_composite_depth_method(v);
                               respond_composite_depth_menu();
                           }, proc_depth_compositing_method);
}

bool proc_floatwin_opacity(short mode, session_channel* c, token_header* h, char** text, bool) {
    return fixed_token(mode, c, h, text, kOpacityToken, "floating_opacity", kFixedOne, kFixedOne, kOpacityListLabel,
                       kFixedOne / 256, 0,
                       [](SInt32 v) {
                           // The assignment doesn't notify the palette's own listener, so the
                           // value has to be applied by an explicit call.
                           set_floater_opacity(v);
                           apply_opacity();
                       }, proc_floatwin_opacity);
}

bool proc_floatwin_feather(short mode, session_channel* c, token_header* h, char** text, bool) {
    return fixed_token(mode, c, h, text, kLayerFeatherToken, "floating_feather", 50 * kFixedOne, 50 * kFixedOne,
                       kWidthListLabel, kFixedOne / 10, 2, [](SInt32 v) {
                           // Goes straight to the active picture layer without asking for the
                           // pointer's subtool, so playback doesn't depend on the tool chosen at
                           // the time.
                           if (cruiser* a = active(); a && a->kind == kCruiserPicture)
                               new_feather_value(static_cast<picture*>(a), v, true);
                           rec_floatwin_feather(v);
                       }, proc_floatwin_feather);
}

bool proc_floatwin_linewidth(short mode, session_channel* c, token_header* h, char** text, bool) {
    // Scripts may hold widths up to 100; the script list's slider offers those up to 50.
    return fixed_token(mode, c, h, text, kLineWidthToken, "shape_linewidth", 100 * kFixedOne, 50 * kFixedOne,
                       kWidthListLabel, kFixedOne / 10, 2, [](SInt32 v) {
                           // Stored first, because both the comparison and the change read
                           // local_lineWidth.
                           set_shape_linewidth(v);
                           linewidth_shape_respond_proc();
                       }, proc_floatwin_linewidth);
}

bool proc_shape_fill(short mode, session_channel* c, token_header* h, char** text, bool) {
    SInt16 v = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword("shape_fill", proc_shape_fill);
            register_token(kShapeFillToken, proc_shape_fill, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            // The value follows a name inside the line, as in "shape_fill is_on 1", and only 0 and
            // 1 are accepted.
            if (!text || !kw_short_in(text, "is_on", &v, 0, 1) || !assure_eol(text)) return false;
            const token_writer w{c};
            w.header(kShapeFillToken, 10);
            w.s16(v);
            return true;
        }
        case kScriptTokenToText: {
            if (!token_has_data(h, 2) || !read_s16(c, &v)) return false;
            char line[40];
            // Any nonzero value is written as 1, so the printed line can be read back.
            std::snprintf(line, sizeof line, "shape_fill is_on %d\n", v != 0 ? 1 : 0);
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!token_has_data(h, 2) || !read_s16(c, &v)) return false;
            // Playback takes the control's own path, which brings the undo step, the redraw and
            // the recording with it.
            shape_fill_changeproc(0, v != 0);
            return true;
        case kScriptListElements:
            add_sl_short(kFillLabel, get_session_offset(c), 0, 1);
            return session_get_bytes(c, nullptr, 2, kElementBytes) == 0;
        default:
            return true;
    }
}

bool proc_floatwin_masking(short mode, session_channel* c, token_header* h, char** text, bool alternate) {
    SInt16 v = 0;
    switch (mode) {
        case kScriptRegister:
            // Two keywords share this handler. The last argument comes back as alternate when a
            // line is read and goes into the token's flags, from which the other modes tell which
            // command it was.
            register_keyword_alternate("floating_item_masking", proc_floatwin_masking, true);
            register_keyword_alternate("floating_background_masking", proc_floatwin_masking, false);
            register_token(kMaskingToken, proc_floatwin_masking, kTokenNeedsDocument | kTokenNeedsLayer);
            return true;
        case kScriptTextToToken: {
            if (!text || !kw_short_in(text, nullptr, &v, 1, 3) || !assure_eol(text)) return false;
            const token_writer w{c};
            const token_header out{kMaskingToken, SInt16(alternate ? 1 : 0), 10};
            w.put(&out, sizeof out, kElementHeader);
            w.s16(v);
            return true;
        }
        case kScriptTokenToText: {
            if (!h || !token_has_data(h, 2) || !read_s16(c, &v)) return false;
            char line[60];
            std::snprintf(line, sizeof line, "%s %d\n",
                          h->flags ? "floating_item_masking" : "floating_background_masking", int(v));
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!h || !token_has_data(h, 2) || !read_s16(c, &v) || v < 1 || v > 3) return false;
            // Only the item form changes a layer; the background form is read and recorded without
            // altering anything.
            if (h->flags) item_popup_changed(active(), v);
            rec_floatwin_masking(h->flags != 0, v);
            return true;
        case kScriptListElements:
            add_sl_radio_buttons(kMaskingListLabel, get_session_offset(c), 3);
            return session_get_bytes(c, nullptr, 2, kElementBytes) == 0;
        default:
            return true;
    }
}

bool proc_show_selection_marquee(short mode, session_channel* c, token_header*, char** text, bool) {
    return check_box_parameter(mode, c, text, kMarqueeParameter, "show_selection_marquee", kMarqueeLabel,
                               [](bool on) { display_marquee_changeproc(0, on); }, proc_show_selection_marquee);
}

bool proc_pick_up_underlying_color(short mode, session_channel* c, token_header*, char** text, bool) {
    return check_box_parameter(mode, c, text, kPickUpParameter, "pick_up_underlying_color", kPickUpLabel,
                               [](bool on) {
                                   pick_up_underlying_color_changeproc(0, on);
                                   rec_short_parameter_change(kPickUpParameter, on ? 1 : 0);
                               }, proc_pick_up_underlying_color);
}

bool proc_preserve_transparency(short mode, session_channel* c, token_header*, char** text, bool) {
    return check_box_parameter(mode, c, text, kPreserveParameter, "preserve_transparency", kPreserveLabel,
                               [](bool on) {
                                   // Pick-up is cleared before the call below, which would
                                   // otherwise find it still on and record it as on again.
                                   pick_up_byte() = 0;
                                   update_bool_dispatcher(kPickUpCategory, false, false);
                                   preserve_transparency_changeproc(0, on);
                                   rec_short_parameter_change(kPreserveParameter, on ? 1 : 0);
                               }, proc_preserve_transparency);
}

bool proc_auto_select_layer(short mode, session_channel* c, token_header*, char** text, bool) {
    return check_box_parameter(mode, c, text, kAutoSelectParameter, "auto_select_layer", kAutoSelectLabel,
                               [](bool on) {
                                   auto_select_layer_changeproc(0, on);
                                   rec_short_parameter_change(kAutoSelectParameter, on ? 1 : 0);
                               }, proc_auto_select_layer);
}

void install_layer_attribute_scripts() {
    // The names are functions, and each handler registers its own keyword and number when called
    // in the register mode. A new handler has to be added here to take part in scripts.
    static const script_handler handlers[] = {
        proc_compositing_method, proc_depth_compositing_method, proc_floatwin_opacity, proc_floatwin_feather,
        proc_floatwin_linewidth, proc_shape_fill, proc_floatwin_masking, proc_show_selection_marquee,
        proc_pick_up_underlying_color, proc_preserve_transparency, proc_auto_select_layer};
    // The count comes from the array's size, so it follows the list by itself.
    add_script_handlers(handlers, int(sizeof handlers / sizeof handlers[0]));
}

// Publishes the procedures under the names by which other code reaches them, as call_operation
// does above. A name is matched as text, so renaming a function here must not change its string.
void install_layer_attribute_operations() {
    install_operation("set_composite_method", set_composite_method);
    install_operation("respond_composite_menu", respond_composite_menu);
    install_operation("stuff_composite_menu", stuff_composite_menu);
    install_operation("set_composite_depth_method", set_composite_depth_method);
    install_operation("respond_composite_depth_menu", respond_composite_depth_menu);
    install_operation("stuff_composite_depth_menu", stuff_composite_depth_menu);
    install_operation("set_floater_opacity", set_floater_opacity);
    install_operation("opacity_floating_stuffer", opacity_floating_stuffer);
    install_operation("opacity_floating_changeproc", opacity_floating_changeproc);
    install_operation("opacity_floating_respond_proc", opacity_floating_respond_proc);
    install_operation("set_floater_feather", set_floater_feather);
    install_operation("feather_floating_stuffer", feather_floating_stuffer);
    install_operation("feather_floating_changeproc", feather_floating_changeproc);
    install_operation("feather_floating_respond_proc", feather_floating_respond_proc);
    install_operation("set_shape_linewidth", set_shape_linewidth);
    install_operation("linewidth_shape_stuffer", linewidth_shape_stuffer);
    install_operation("linewidth_shape_changeproc", linewidth_shape_changeproc);
    install_operation("linewidth_shape_respond_proc", linewidth_shape_respond_proc);
    install_operation("shape_fill_changeproc", shape_fill_changeproc);
    install_operation("external_set_item_mask", external_set_item_mask);
    install_operation("toggle_display_item_marquee", toggle_display_item_marquee);
    install_operation("display_marquee_changeproc", display_marquee_changeproc);
    // The Layers menu's toggle is titled by what it would do.
    install_operation("reset_show_hide_flt_marquee", reset_show_hide_flt_marquee);
    install_operation("pick_up_underlying_color_changeproc", pick_up_underlying_color_changeproc);
    install_operation("preserve_transparency_changeproc", preserve_transparency_changeproc);
    install_operation("auto_select_layer_changeproc", auto_select_layer_changeproc);
    install_operation("get_item_mask_value", get_item_mask_value);
}
