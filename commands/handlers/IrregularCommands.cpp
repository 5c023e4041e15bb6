// The handlers that check more than one condition, combine operations or keep state.
#include "commands/handlers/IrregularCommands.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "brushes/library/CurrentBrush.h"
#include "commands/handlers/CommandHandlers.h"
#include "commands/handlers/HandlerNeeds.h"
#include "commands/handlers/HandlerSupport.h"
#include "commands/handlers/LastEffect.h"
#include "commands/legacy/FunctionDispatcher.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/menus/WindowMenu.h"
#include "commands/update/MenuCategories.h"
#include "document/DocumentServices.h"
#include "window/document/DocumentCreation.h"
#include "window/document/Zoom.h"
#include "document/layers/Cruiser.h"
#include "document/layers/CruiserIterator.h"
#include "document/pictures/ObeyFrisket.h"
#include "brushes/engine/BrushStateRec.h"
#include "color/management/CMAssign.h"
#include "color/management/CMConvert.h"
#include "commands/handlers/ProfileConversion.h"
#include "color/management/CMDocument.h"
#include "color/management/CMSettings.h"
#include "color/management/ColorProfiles.h"
#include "scripts/registry/ScriptRegistry.h"
#include "tools/selector/ToolSelector.h"

using namespace handlers;
using Vexlo::Lumivar::Tools::CTool;
using Vexlo::Lumivar::Tools::CToolSelector;

// Process-wide flags. The paste and movie flags are raised just around one call each, in
// CMDPasteInPlace and CMDPlayMovie, so the code running inside that call can tell; escape_mode
// stays as last toggled.
bool escape_mode = false;
bool paste_in_register = false;
bool movie_playing = false;

namespace {

constexpr short kTransformTool = 3;
constexpr short kLayerAdjusterTool = 2;
// 1.0 in 16.16 fixed point, the form in which opacity, grain and zoom factors are passed on.
constexpr long kFixedOne = 0x10000;
constexpr UInt32 kOptionKey = 0x0800;

bool brushing_tool() {
    CTool* tool = CToolSelector::GetCurrentTool();
    return tool && tool->IsBrushingTool();
}

// True while a tool lends its own brush. The setters below are handed this too, so that a value is
// read from and written to the same brush.
bool substitute_brush() { return query_operation("brush_substitution_active", false); }

// The chosen variant's own value is handed along as the fallback, for when no subsystem answers
// the query.
double brush_opacity() {
    return query_operation("get_brush_opacity", double(bdef.opacity), substitute_brush());
}

double brush_grain() { return query_operation("get_brush_grain", double(bdef.grain), substitute_brush()); }

bool is_movie(const canvas* doc) { return doc && (doc->frame_stack || doc->is_frame_stack); }

// A null document and the one already current are both ignored, so callers need not check for
// either.
void make_current(canvas* doc) {
    if (doc && doc != document()) make_buffer_active(doc);
}

// Moves through the open documents in list order and wraps at both ends. Nothing happens when
// there is no current document or it is not in the list.
void step_document(int direction) {
    canvas* doc = document();
    if (!doc) return;
    const std::vector<canvas*> docs = buffers;
    auto it = std::find(docs.begin(), docs.end(), doc);
    if (it == docs.end()) return;
    const long n = long(docs.size());
    // Adding n before the remainder keeps the index from going negative: with three documents,
    // stepping back from the first gives (0 - 1 + 3) % 3 = 2, the last. With a single document the
    // result is that document, and make_current ignores it.
    const long at = ((it - docs.begin()) + direction + n) % n;
    make_current(docs[size_t(at)]);
}

// Plain functions rather than lambdas in place, because CMDToggleFloaterLock hands one or the
// other to the group walk.
void lock_layer(cruiser* layer) { layer->flags |= kCruiserLocked; }
void unlock_layer(cruiser* layer) { layer->flags &= ~UInt32(kCruiserLocked); }

// Floats the selection out of the current layer, or out of the canvas itself when no layer is
// current. Option makes a copy instead of a cut. Without a selection nothing happens.
void float_with_modifiers(UInt32 modifiers) {
    canvas* doc = document();
    if (!doc) return;
    bool rectangular = false;
    // The query also fills in whether the selection is rectangular, which the float call below
    // needs.
    if (!query_operation("is_selection", false, doc, &rectangular)) return;
    cruiser* source = doc->floating_picture ? doc->floating_picture : static_cast<cruiser*>(doc);
    const bool copy = (modifiers & kOptionKey) != 0;
    call_operation("float_selection", doc, source, rectangular, copy, true, true);
    // Read again rather than taken from source: floating can make another layer current, and that
    // is the one to redraw.
    if (doc->floating_picture) call_operation("invalidate_floater", doc->floating_picture);
    call_operation("do_selection_remove", doc);
}

// The library movers: the dialog, and what shows the library rebuilt when it returns true.
bool mover(short kind, void* user_port = nullptr, void* application_port = nullptr) {
    return query_operation("mv_dialog", false, kind, user_port, application_port);
}

// Called after a library has changed, so that the selector showing it is rebuilt from the new
// contents.
void reload_selector(const char* selector) {
    call_operation("CWorkspaceManager::ReloadSelector", std::string(selector).c_str(), true);
}

void reload_buddy(const char* buddy) {
    call_operation("CWorkspaceManager::ReloadBuddy", std::string(buddy).c_str(), true);
}

// Without a tracker buddy there is nothing to act on, and the operation is not called.
void tracker(const char* operation) {
    if (void* buddy = query_operation<void*>("get_tracker_buddy", nullptr, "main"))
        call_operation(operation, buddy);
}

// The point-stepping of the quick curve while the shape-selection tool is in use, else the
// frames of a movie.
void step_points_or_frames(const char* point_step, const char* frame_step) {
    canvas* doc = document();
    if (!doc) return;
    // The tool test comes first, so in a movie the keys still step through points while the
    // shape-selection tool is in use. With neither a point tool nor a movie the key does nothing.
    if (query_operation("using_direct_select_tool", false, short(256)))
        call_operation(point_step);
    else if (is_movie(doc))
        call_operation(frame_step);
}

// The tool is chosen before the variant, since the variant is picked for the cloner that has just
// become current.
void cloner_variant(short variant_item) {
    select_tool(26);
    call_operation("select_cloner_variant", short(1004), short(3), variant_item);
}

// The area works out the next scale factor itself; without a current edit area the command does
// nothing.
void zoom_by_step(bool zoom_in) {
    if (LmvrEditArea* area = edit_area()) zoom_window(area->GetNewScaleFactor(zoom_in), area, true, nullptr);
}

// The Option bit tells the restore of all variants from that of one, so holding Option on the
// plain command has the same effect as picking the command for all.
void restore_variants(UInt32 modifiers) { call_operation("remove_user_variant", modifiers); }

}  // namespace

namespace handlers {

void select_tool(short tool) {
    // call_operation returns false when nothing is installed under the name, and the selector is
    // then set directly.
    if (!call_operation("set_tool", tool)) CToolSelector::Instance().SetNewTool(tool);
}

void update_short_dispatcher(short item, short value, bool now) {
    call_operation("update_short_dispatcher", item, value, now);
}
void update_bool_dispatcher(short item, bool value, bool now) {
    call_operation("update_bool_dispatcher", item, value, now);
}
void update_fixed_dispatcher(short item, long value, bool now) {
    call_operation("update_fixed_dispatcher", item, value, now);
}
void update_void_dispatcher(short item, bool now) { call_operation("update_void_dispatcher", item, now); }

}  // namespace handlers

// --- Tools and the transform tool ----------------------------------------------------------

void SetTransformMode(short mode) {
    // Choosing the tool again when it is already current is avoided here and in CMDFreeTransform,
    // so a transform in progress is not disturbed by a second selection.
    if (CToolSelector::CurrentTool() != kTransformTool) select_tool(kTransformTool);
    // Tested again because the switch may not have taken place; the mode call is handed the
    // current tool and must not be given one of another kind.
    if (CToolSelector::CurrentTool() == kTransformTool)
        call_operation("CTransformTool::SetMode", CToolSelector::GetCurrentTool(), mode);
    // The property bar is told the mode in either case.
    update_short_dispatcher(488, mode, true);
}

void CMDFreeTransform(const CMDParams&) {
    if (CToolSelector::CurrentTool() != kTransformTool) select_tool(kTransformTool);
}

void CMDRotateDialog(const CMDParams&) {
    // The mode is set before the dialog opens, so the dialog finds the transform tool current and
    // already rotating. CMDScaleDialog follows the same order.
    SetTransformMode(3);
    call_operation("CTransformTool::DoRotateDialog");
}

void CMDScaleDialog(const CMDParams&) {
    SetTransformMode(4);
    call_operation("CTransformTool::DoScaleDialog");
}

void CMDApplyTransformation(const CMDParams&) {
    // Goes to whichever tool is current, not just the transform tool; what applying means is up to
    // that tool. Cancelling works the same way.
    if (CTool* tool = CToolSelector::GetCurrentTool()) tool->OnApply();
}

void CMDCancelTransformation(const CMDParams&) {
    if (CTool* tool = CToolSelector::GetCurrentTool()) tool->OnCancel();
}

void CMDResetTransformationLoci(const CMDParams&) {
    // The loci belong to the transform tool, so with another tool current there is nothing to
    // reset.
    if (CToolSelector::CurrentTool() == kTransformTool)
        call_operation("CTransformTool::ResetLoci", CToolSelector::GetCurrentTool());
}

void CMDClonerSoftEdge(const CMDParams&) { cloner_variant(4); }
void CMDClonerHardEdge(const CMDParams&) { cloner_variant(5); }

// --- Brush grain, opacity and size ---------------------------------------------------------

void ChangeGrainBy(double delta) {
    // The delta is a fraction of full grain, and the sum is held within 0 and 1. From 0.5 a step
    // of 0.05 gives 0.55, passed on as 36045 (0.55 * 65536, rounded); from 0.98 it stops at 1.0,
    // which is 65536.
    if (!brushing_tool()) return;
    const double grain = std::clamp(brush_grain() + delta, 0.0, 1.0);
    call_operation("set_brush_grain", long(std::lround(grain * kFixedOne)), substitute_brush());
    call_operation("grain_respond_proc");
}

void SetOpacityTo(double percent) {
    // Takes percent, unlike ChangeGrainBy, which takes a fraction: 25 becomes 0.25 * 65536 =
    // 16384. Values outside 0 to 100 are clamped. A brushing tool changes the brush, the layer
    // adjuster changes the layer, and other tools leave both alone.
    const double clamped = std::clamp(percent, 0.0, 100.0);
    const long value = long(std::lround(clamped / 100.0 * kFixedOne));
    if (brushing_tool()) {
        call_operation("set_brush_opacity", value, substitute_brush());
        call_operation("opacity_respond_proc");
    } else if (CToolSelector::CurrentTool() == kLayerAdjusterTool) {
        // A layer is never made invisible this way: zero reads as full opacity.
        const long opacity = value == 0 ? kFixedOne : value;
        // The opacity goes to the layer first, then the control is updated with the same corrected
        // value, so the two agree when zero has been turned into full.
        call_operation("set_floater_opacity", opacity);
        update_fixed_dispatcher(195, opacity, false);
        call_operation("opacity_floating_respond_proc");
    }
}

void CMDIncreaseGrain(const CMDParams&) { ChangeGrainBy(0.05); }
void CMDDecreaseGrain(const CMDParams&) { ChangeGrainBy(-0.05); }

void CMDIncreaseOpacity(const CMDParams&) {
    const double o = brush_opacity();
    // Steps by one percent below ten percent and by ten from there on: 0.05 goes to 0.06, 0.2 to
    // 0.3. The limit lies halfway between 0.09 and 0.10, so the small rounding of a stored value
    // cannot put it on the wrong side.
    SetOpacityTo((o + (o < 0.095 ? 0.01 : 0.1)) * 100.0);
}

void CMDDecreaseOpacity(const CMDParams&) {
    const double o = brush_opacity();
    // The mirror of the increase, with the limit just above ten percent: 0.2 goes to 0.1, but 0.1
    // goes to 0.09 rather than straight to 0. A stored ten percent is 6554 / 65536, slightly over
    // 0.1, and still takes the small step.
    SetOpacityTo((o - (o <= 0.105 ? 0.01 : 0.1)) * 100.0);
}

namespace {
// The count of steps is scaled by the brush size step, 1 if none is supplied. With a step of 2,
// the plain commands change the radius by 2 and the ten-step ones by 20.
void change_radius(float steps) {
    const float step = query_operation("brush_size_step", 1.0f);
    call_operation("CBrushSizeCMDHelper::ChangeRadiusBy", steps * step);
}
}  // namespace

void CMDIncreaseMaxRadius(const CMDParams&) { change_radius(1); }
void CMDDecreaseMaxRadius(const CMDParams&) { change_radius(-1); }
void CMDIncreaseMaxRadius10(const CMDParams&) { change_radius(10); }
void CMDDecreaseMaxRadius10(const CMDParams&) { change_radius(-10); }

void CMDRestoreDefaultVariant(const CMDParams& p) { restore_variants(p.key_event.modifiers); }
void CMDRestoreAllDefaultVariants(const CMDParams& p) { restore_variants(p.key_event.modifiers | kOptionKey); }

void CMDImportBrushLibrary(const CMDParams&) {
    // The import writes the library's name into this buffer, and the same buffer then tells the
    // open call what to load. When the import returns false nothing is opened and the current
    // library stays.
    unsigned char name[256] = {0};
    if (!query_operation("ImportBrushLibrary", false, static_cast<unsigned char*>(name))) return;
    call_operation("open_brush_library", static_cast<unsigned char*>(name), true, true);
    // Comes last, so that the selectors are filled from the library just opened.
    call_operation("reset_brush_selectors");
}

// --- Documents, windows and the view -------------------------------------------------------

void CMDNextDocument(const CMDParams&) { step_document(+1); }

void CMDPrevDocument(const CMDParams& p) {
    // A cleared flag marks a shortcut key pressed while the Brush Creator's document is current;
    // stepping back is then refused.
    if (p.flag) step_document(-1);
}

void CMDSetCurrentImage(const CMDParams& p) {
    // A pick that did not come from a menu has no item position to work from.
    if (p.menu == 0) return;
    // Menu items are numbered on from first_window_on_menu, so if that is 20, item 22 is index 2.
    // The range is checked because the item number may lie before the windows or past the end of
    // the list.
    const long position = long(p.item) - first_window_on_menu;
    if (position < 0 || size_t(position) >= windows_on_menu.size()) return;
    LmvrEditArea* area = windows_on_menu[size_t(position)];
    if (area && area != edit_area()) make_current(area->GetCanvas());
}

// Closing answers whether the document was closed (the user may refuse).
void CMDClose(const CMDParams&) { close_file(true); }

void CMDCloseAllWindows(const CMDParams& p) {
    if (!p.flag) return;
    // Ends when no edit area is left or when a close is refused; the windows not yet reached then
    // stay open.
    while (edit_area() && close_file(true)) {
    }
}

void CMDZoomIn(const CMDParams&) { zoom_by_step(true); }
void CMDZoomOut(const CMDParams&) { zoom_by_step(false); }

void CMDZoomToActual(const CMDParams&) {
    // The fixed-point 1.0 is actual size, one image pixel to one screen pixel.
    if (document()) zoom_window(kFixedOne, edit_area(), false, nullptr);
}

void CMDZoomToFit(const CMDParams&) {
    LmvrEditArea* area = edit_area();
    if (!area) return;
    // Centring follows the zoom because the position depends on the scale the zoom has just set.
    zoom_to_fit(true);
    center_window(area);
}

void CMDOpenRecent(const CMDParams& p) { call_operation("open_recent_document", p.item, true); }

void CMDPrint(const CMDParams&) {
    if (document()) call_operation("print");
    // The control is refreshed even when there was no document to print, so it does not stay
    // pressed.
    update_void_dispatcher(355, false);
}

void CMDConvertMemInfo(const CMDParams& p) {
    if (p.flag) memory_info();
}

void CMDEscapeMode(const CMDParams&) { escape_mode = !escape_mode; }

// --- Palettes and the Window menu ----------------------------------------------------------

namespace {
// A negative category means that no menu category follows this palette. Otherwise visibility is
// read back after the toggle, so the menu shows what really happened and not what was asked for.
void toggle_main_palette(short index, short category) {
    call_operation("CPaletteMgr::Toggle", index);
    if (category >= 0)
        update_menu_category(category, query_operation("CPaletteMgr::IsVisible", false, index) ? 1 : 0);
}
}  // namespace

void CMDToggleToolsPalette(const CMDParams&) { toggle_main_palette(1, 59); }
void CMDToggleBrushesPalette(const CMDParams&) { toggle_main_palette(2, 60); }
void CMDToggleControlsPalette(const CMDParams&) { toggle_main_palette(3, -1); }

void CMDToggleCustomPalette(const CMDParams& p) {
    const short count = query_operation("score_card_count", short(0));
    short position = first_cust_pal_menu_id;
    // Custom palettes start at index 47 and may have gaps, while the menu numbers the existing
    // ones without gaps. If 47 and 49 exist and 48 does not, the first menu item is 47 and the
    // second is 49. The position therefore advances only for a palette that exists, and an item
    // beyond the last one does nothing.
    for (short index = 47; index <= count; ++index) {
        if (!query_operation("score_card_exists", false, index)) continue;
        if (position++ == p.item) {
            call_operation("ToggleScoreCard", index);
            return;
        }
    }
}

void CMDCleanUpPalettes(const CMDParams& p) {
    // Layout positions count from 1: the first layout item on the menu gives 1.
    const short position = short(p.item - first_pal_layout_menu_id + 1);
    call_operation("cleanup_palettes", position, static_cast<void*>(nullptr));
}

void CMDSavePaletteLayout(const CMDParams&) { call_operation("save_palette_layout", static_cast<void*>(nullptr)); }
void CMDTearOffMenu(const CMDParams&) { call_operation("do_tear_off_menu_dlog", short(0)); }
void CMDCustomPaletteOrganizer(const CMDParams&) { call_operation("do_cust_pal_organizer"); }

// --- Effects -------------------------------------------------------------------------------

void CMDLastEffect(const CMDParams& p) {
    if (p.flag) do_last_effect(p);
}

void CMD2ndLastEffect(const CMDParams& p) { do_second_last_effect(p); }

void CMDBrightnessContrast(const CMDParams& p) {
    if (!p.flag) return;
    // Brightness and contrast are not adjusted under tracing paper. The user is asked first, and
    // any answer but 1 gives up the command with the tracing left on.
    if (clone_source && query_operation("clone_tracing", false)) {
        if (query_operation("stop_alert", short(0), short(81)) != 1) return;
        call_operation("set_clone_tracing", false);
        // The menu category is brought in line with the tracing just switched off, and the
        // document is redrawn without it before the dialog appears.
        update_menu_category(86, 0);
        if (document()) document()->Invalidate();
    }
    call_operation("bc_selection", false, static_cast<void*>(nullptr), static_cast<void*>(nullptr));
    // Remembered under this command's name, so that Last Effect can run it again.
    set_last_effect("MenuTonalControl|BrightnessContrast");
}

// --- Selections and layers -----------------------------------------------------------------

void CMDFloat(const CMDParams& p) { float_with_modifiers(p.key_event.modifiers); }
// Option is added to the keys really held, so this copies whether or not the user holds Option.
void CMDFloatCopy(const CMDParams& p) { float_with_modifiers(p.key_event.modifiers | kOptionKey); }

void CMDPasteInPlace(const CMDParams& p) {
    if (!p.flag) return;
    // The paste operation takes no argument for this, so the flag carries the request. It must be
    // lowered right after, or the next ordinary paste would land in place too.
    paste_in_register = true;
    call_operation("paste", false, short(0), short(0));
    paste_in_register = false;
}

void CMDToggleSelectionMarquee(const CMDParams&) {
    LmvrEditArea* area = edit_area();
    if (!area) return;
    const bool shown = query_operation("selection_marquee_shown", false, area->GetCanvas());
    // The state is read from the canvas but set through the edit area; with no answer about the
    // state, the marquee is taken as hidden and is shown.
    call_operation("do_set_marquee_state", area, !shown);
}

// Decides what Delete removes, and at most one kind of thing goes: selected points first, then the
// last point of a shape being drawn, then the frisket, and pixels last. The order matters, because
// a shape layer is also a current layer and would otherwise lose its pixels.
void CMDSelectionDelete(const CMDParams&) {
    if (!edit_area()) return;
    canvas* doc = document();
    const short tool = CToolSelector::CurrentTool();
    // Without a layer the kind is -1, meant to match neither shape nor text.
    const short kind = current_layer() ? current_layer()->kind : short(-1);
    // The scissors, add-point and remove-point tools work on points as the shape selection
    // does: Delete takes their selected points, not the shape layer's pixels.
    const bool point_tool = tool == 17 || tool == 18 || tool == 19;
    if (point_tool || query_operation("using_direct_select_tool", false, short(0))) {
        call_operation("kill_control_points", true);
    } else if ((tool == 11 || tool == 12) && (kind == kCruiserShape || kind == kCruiserText)) {
        // The last point drawn goes first; when there is none to take back, the selected points
        // are deleted instead.
        if (!query_operation("delete_last_shapes_point", false)) call_operation("kill_control_points", true);
    } else if (tool == 10) {
        call_operation("clear_out_frisket");
    } else if (doc && (query_operation("is_selection", false, doc, static_cast<bool*>(nullptr)) ||
                       doc->floating_picture)) {
        // Pixels need a selection or a current layer, so Delete never clears a bare canvas. The
        // script record follows the deletion.
        call_operation("do_pixel_delete", doc, short(0), short(0));
        call_operation("rec_backspace", false);
    }
}

void CMDToggleFloaterLock(const CMDParams&) {
    cruiser* layer = current_layer();
    if (!layer) return;
    // The members of a group are set to the group's new state, not flipped one by one. A group
    // with some members locked and some unlocked thus comes out uniform.
    layer->flags ^= kCruiserLocked;
    const bool locked = (layer->flags & kCruiserLocked) != 0;
    update_bool_dispatcher(389, locked, false);
    if (layer->kind == kCruiserGroup)
        for_all_floaters_including_group(static_cast<cruiser_group*>(layer), locked ? lock_layer : unlock_layer);
    // Comes after the group walk, so the layer list shows the members' new locks as well.
    redo_flo_list();
}

void CMDTightestEnclosingGroup(const CMDParams& p) {
    canvas* doc = document();
    if (!p.flag || !current_layer()) return;
    // Must come before the selection changes, while current_layer() is still the layer that
    // carries the mark.
    call_operation("clear_selected_mark", current_layer());
    cruiser* group = query_operation<cruiser*>("find_tightest_enclosing_group", nullptr, doc);
    // The search can return the document itself, which means that no group encloses the layer.
    // Null is then set, leaving no layer current, because the canvas is not a layer to select.
    call_operation("set_floating_picture", doc, group == doc ? static_cast<cruiser*>(nullptr) : group);
    call_operation("flo_reset", true);
}

void CMDDropFloaterWithMask(const CMDParams&) {
    // Switched on just for this one drop and off again after it, so that a later plain drop does
    // not keep the mask setting.
    call_operation("store_on_drop_changeproc", short(0), true);
    call_operation("drop_btn_proc");
    call_operation("store_on_drop_changeproc", short(0), false);
}

void CMDDrop(const CMDParams&) {
    canvas* doc = document();
    if (!doc || !doc->floating_picture) return;
    // The drop is recorded only after it has run, and neither happens without a current layer.
    call_operation("drop", doc, true);
    call_operation("rec_drop");
}

void CMDPluginFloaterOptions(const CMDParams&) {
    cruiser* layer = current_layer();
    if (!layer) return;
    // The options dialog depends on the kind of layer; kinds without one are left alone.
    switch (layer->kind) {
        case kCruiserLiquidInk: call_operation("do_liquid_ink_layer_options", layer); break;
        case kCruiserShape: call_operation("shape_name_dialog", false); break;
        case kCruiserPlugin: call_operation("pf_options", layer); break;
        default: break;
    }
}

void CMDSetShapeAttributes(const CMDParams&) {
    // The dialog's argument is false just when the current layer is a shape or a group of shapes.
    // With no layer at all it is true.
    const bool only_shapes = current_layer() && query_operation("layer_is_shape_or_shape_group", false, current_layer());
    call_operation("shape_name_dialog", !only_shapes);
}

void CMDConvertToSelection(const CMDParams&) {
    // The conversion is not tried unless the query allows it, and with no answer it counts as not
    // allowed.
    if (query_operation("convert_shapes_to_selections_legal", false)) call_operation("convert_shapes_to_selections");
}

void CMDNewFloaterLayerMaskFromTrans(const CMDParams&) {
    call_operation("new_layer_mask_from_trans", static_cast<void*>(nullptr));
}

void CMDCommitPluginFloater(const CMDParams&) {
    if (current_layer()) call_operation("commit_to_floater", static_cast<void*>(nullptr));
}

void CMDInvokeCurrentPluginFloater(const CMDParams&) {
    // -1 stands for no plug-in chosen. The query counts from 0 and the call from 1, so plug-in 0
    // is invoked as 1.
    const short plugin = query_operation("get_current_pfloater", short(-1));
    if (document() && plugin != -1) call_operation("invoke_AIplugin_floater", short(plugin + 1));
}

void CMDDiffuseDigitalWaterColor(const CMDParams&) {
    canvas* doc = document();
    if (!doc) return;
    // The diffusion works on the current layer, or on the canvas when none is current; the canvas
    // is itself a cruiser, so both fit the same argument.
    cruiser* picture = doc->floating_picture ? doc->floating_picture : static_cast<cruiser*>(doc);
    call_operation("DigitalWet::PostDiffuse", doc, picture);
}

// --- The canvas ----------------------------------------------------------------------------

void CMDRotateCanvas180(const CMDParams& p) {
    if (!p.flag || !document()) return;
    // The flips of a rotation record nothing themselves: one rotate-180 token stands for both.
    call_operation("do_flip_canvas_horizontal", true);
    // The two flips together make the half turn: on a 4 by 3 canvas the pixel at (0, 0) moves to
    // (3, 0) and then to (3, 2). Leaving one out would give a mirror image.
    call_operation("do_flip_canvas_vertical", true);
    // Recorded once both flips are done.
    call_operation("rec_rotate_180");
}

void CMDResize(const CMDParams& p) {
    canvas* doc = document();
    // A movie is a stack of frames and is not resized from here.
    if (!p.flag || !doc || is_movie(doc)) return;
    call_operation("do_resize");
    // The embedded clone source was made for the old size, so it is marked stale and
    // CMDTracingPaper renews it when next needed. The area is fetched after the resize, not
    // before.
    if (LmvrEditArea* area = edit_area()) call_operation("invalidate_embedded_clone_source", area->GetCanvas());
}

void CMDTracingPaper(const CMDParams&) {
    canvas* doc = document();
    cruiser* layer = current_layer();
    // The clone source layer is not traced over itself.
    if (layer && (layer->flags & kCruiserCloneSource)) return;
    // A stale source is renewed before tracing is toggled, or the paper would show the picture as
    // it was before the change.
    if (doc && doc->IsEmbeddedCloneSourceInvalid()) call_operation("update_embedded_clone_source", doc);
    call_operation("toggle_tracing_paper", true);
}

void CMDToggleTracingPaper(const CMDParams&) {
    call_operation("toggle_tracing_paper", false);
    // Read back after the toggle, so the menu mark follows the actual state even if the toggle was
    // refused.
    update_menu_category(11, query_operation("clone_tracing", false) ? 1 : 0);
}

void CMDSetPaperColor(const CMDParams&) {
    canvas* doc = document();
    // The colour comes from the brush state, which may not exist yet.
    if (!doc || !pBSR) return;
    doc->paper_color = pBSR->cur_color;
    call_operation("rec_set_paper_color");
}

void CMDImpastoLighting(const CMDParams&) {
    canvas* doc = document();
    // The dialog edits the document's impasto data, so that must exist or be created first; when
    // it cannot be, no dialog opens.
    if (doc && query_operation("create_impasto", false, doc))
        call_operation("emap_impasto::impasto_dialog", doc, true);
}

void CMDColorManagementColorProofingToggle(const CMDParams&) {
    canvas* doc = document();
    CMDocument* cm = doc ? doc->getCMDoc() : nullptr;
    if (!cm) return;
    // The record holds the setting, but the canvas must be told before the view reflects it.
    cm->proofing(!cm->proofing());
    call_operation("canvas::OnColorManagementChanged", doc);
}

void CMDColorManagementSettings(const CMDParams&) { showColorManagementSettingsDialog(); }

namespace {

// The current document's colour-management record; without one the user is told so.
CMDocument* managed_document(canvas* doc) {
    CMDocument* cm = doc ? doc->getCMDoc() : nullptr;
    // With no document at all there is nothing to explain, so null is returned without an alert.
    if (doc && !cm) query_operation("stop_alert", short(0), kCMNotManagedAlert);
    return cm;
}

}  // namespace

void CMDColorManagementAssignProfile(const CMDParams&) {
    canvas* doc = document();
    CMDocument* cm = managed_document(doc);
    // False from the dialog leaves the document unmarked and not redrawn. The dialog changes the
    // record directly, so all that remains is to mark the document and show it anew.
    if (!cm || !showAssignProfileDialog(*cm)) return;
    doc->changed = true;
    call_operation("canvas::OnColorManagementChanged", doc);
}

void CMDColorManagementConvertToProfile(const CMDParams&) {
    canvas* doc = document();
    CMDocument* cm = managed_document(doc);
    if (!cm) return;
    // Checked before the dialog, which would otherwise have no RGB profile to offer as a target.
    // The first use of the manager also reads the profile folders.
    if (CMSManager::instance().getRGBProfiles().entries().empty()) {
        query_operation("stop_alert", short(0), kCMNoRGBProfileAlert);
        return;
    }
    ConvertRequest request;
    // The dialog fills the request; nothing has been touched before this point, so cancelling has
    // no effect on the document.
    if (!showConvertToProfileDialog(*cm, request)) return;
    ICMProfile target;
    // A target that does not open builds no transform: nothing is converted, the document is
    // still marked and shown anew.
    target.init(request.path);
    convert_document_to_profile(doc, target, request.cmm, request.intent, request.flatten);
    doc->changed = true;
    call_operation("canvas::OnColorManagementChanged", doc);
}

void CMDSwapTarselColors(const CMDParams& p) {
    canvas* doc = document();
    if (!p.flag || !doc) return;
    // Cleared first, so that an abort left over from an earlier operation is not taken for one of
    // this swap.
    aborted = false;
    call_operation("swap_rgb_colors_with_undo", doc, short(155));
    doc->Invalidate();
    doc->changed = true;
}

void CMDSwapColors(const CMDParams& p) {
    if (p.flag) call_operation("swap_colors", static_cast<void*>(nullptr), static_cast<void*>(nullptr));
}

void CMDToggleHSVRGBSquare(const CMDParams& p) { call_operation("hsv_square_hit", p.key_event.modifiers); }

void CMDToggleColorInfoHSV(const CMDParams&) {
    // The operation takes the new state, so the present one is read and reversed.
    call_operation("toggle_color_info_hsv", !query_operation("get_color_info_hsv", false));
}

void CMDSourceImageSelectImage(const CMDParams&) {
    if (canvas* doc = document()) {
        // The picture is read into a canvas of its own, embedded, and then disposed of, so the
        // embedding must not go on using it afterwards. A null result, as when the user cancels,
        // leaves the document as it was.
        canvas* read = query_operation<canvas*>("read_source_image", nullptr);
        if (!read) return;
        call_operation("canvas::EmbedCloneSourceFromCanvas", doc, read);
        call_operation("dispose_document", read);
    } else {
        call_operation("open_source_image");
        // Asked again because opening may have failed; when it worked, the opened picture is both
        // the document and its own clone source.
        if (canvas* opened = document()) call_operation("canvas::EmbedCloneSourceFromSelf", opened);
    }
}

void CMDSourceImageUseOpenImage(const CMDParams&) {
    if (canvas* doc = document()) call_operation("canvas::EmbedCloneSourceFromSelf", doc);
}

short source_image_hit(palette_obj*, EventRecord*) {
    canvas* doc = document();
    if (!doc) return 0;
    // A clone source of its own, not one embedded in the document, is not replaced from here.
    if (clone_source && !(clone_source->flags & kCruiserCloneSource)) return 0;
    // The parameters are made up, since this comes from a click on a palette and not from a menu.
    // The return value 1 says that the click was acted on, even if no picture was chosen in the
    // end.
    CMDSourceImageSelectImage(CMDParams(0, 0, true));
    return 1;
}

// --- Movies and video ----------------------------------------------------------------------

void CMDPlayMovie(const CMDParams& p) {
    if (!p.flag || !is_movie(document())) return;
    // Raised just while the movie runs, so code called from the playback can tell it from ordinary
    // frame stepping.
    movie_playing = true;
    call_operation("frame_movie");
    movie_playing = false;
}

void CMDKeyPageDown(const CMDParams&) { step_points_or_frames("next_quick_curve_point", "frame_page_down"); }
void CMDKeyPageUp(const CMDParams&) { step_points_or_frames("previous_quick_curve_point", "frame_page_up"); }
void CMDKeyEnd(const CMDParams&) { step_points_or_frames("last_quick_curve_point", "frame_goto_end"); }
void CMDKeyHome(const CMDParams&) { step_points_or_frames("first_quick_curve_point", "frame_goto_start"); }

void CMDGrabVideo(short source) {
    // Cleared first, so that the test after starting the video sees an abort of this start and not
    // an old one.
    aborted = false;
    call_operation("start_qtvideo", source);
    if (aborted) {
        // The abort has been dealt with here and must not reach the next operation. Neither
        // grabbing nor closing follows.
        aborted = false;
        return;
    }
    call_operation("grab_qtvideo_on_click");
    call_operation("close_qtvideo");
}

void CMDGrabVideo1(const CMDParams&) { CMDGrabVideo(1); }
void CMDGrabVideo2(const CMDParams&) { CMDGrabVideo(2); }

// --- Libraries and materials ---------------------------------------------------------------

void CMDPaperMover(const CMDParams&) {
    // A false result means that the library did not change, so nothing is rebuilt. Otherwise the
    // papers are redone before the selector reloads, since it shows the outcome.
    if (!mover(1)) return;
    call_operation("redo_pp");
    reload_selector("CPaperSelector");
}
void CMDPathMover(const CMDParams&) {
    if (mover(2)) reload_buddy("CSelectionBuddy");
}
void CMDBrushLookMover(const CMDParams&) {
    if (mover(3)) reload_selector("CLookSelector");
}
// The result is ignored because no selector is rebuilt for scripts.
void CMDScriptMover(const CMDParams&) { mover(4, query_operation<void*>("GetSessionScriptFile", nullptr)); }
void CMDFloaterMover(const CMDParams&) {
    if (mover(5, query_operation<void*>("GetImagePortfolioPort", nullptr))) reload_buddy("CImageListBuddy");
}
void CMDGradMover(const CMDParams&) {
    if (!mover(6)) return;
    // The icons come before the reload, or the selector would pick up the old ones. The weave
    // mover keeps the same order.
    call_operation("build_ramp_icons");
    reload_selector("CGradSelector");
}
void CMDWeaveMover(const CMDParams&) {
    if (!mover(7)) return;
    call_operation("build_weaving_icons");
    reload_selector("CWeaveSelector");
}
void CMDMoverLightings(const CMDParams& p) {
    if (p.flag) mover(8);
}
void CMDPatternMover(const CMDParams&) {
    // Patterns and nozzles pass two libraries to the dialog, the user's and the application's;
    // most other movers pass none.
    if (mover(9, query_operation<void*>("GetUserPatternLibraryPort", nullptr),
              query_operation<void*>("GetApplicationPatternLibraryPort", nullptr)))
        reload_selector("CPatternSelector");
}
void CMDNozzleMover(const CMDParams&) {
    if (mover(10, query_operation<void*>("GetUserNozzleLibraryPort", nullptr),
              query_operation<void*>("GetApplicationNozzleLibraryPort", nullptr)))
        reload_selector("CNozzleSelector");
}

void CMDLoadMixerColors(const CMDParams&) { call_operation("load_mixer_colors_from_install_content"); }
void CMDLoadMixerScratch(const CMDParams&) {
    call_operation("load_mixer_scratch", static_cast<void*>(nullptr), short(0), long(0));
}

void CMDTrackerLockSelected(const CMDParams&) { tracker("BLTrackerBuddy::SelectedToggleLock"); }
void CMDTrackerSaveVariant(const CMDParams&) { tracker("BLTrackerBuddy::saveVariant"); }
void CMDTrackerClearSelected(const CMDParams&) { tracker("BLTrackerBuddy::clearSelected"); }
void CMDTrackerClearAll(const CMDParams&) { tracker("BLTrackerBuddy::clearAll"); }

// --- Grids and painting aids ---------------------------------------------------------------

void CMDGridOptions(const CMDParams&) {
    // The dialog edits the shared grid definition in place. A redraw follows only if it was
    // accepted and the grid is showing.
    if (!query_operation("grid_options", false, &global_grid_definition)) return;
    if (query_operation("grid_tracing", false))
        if (LmvrEditArea* area = edit_area()) area->Invalidate();
}

void CMDSnapToGrid(const CMDParams&) {
    call_operation("toggle_snap_to_grid");
    // The menus are refreshed at once, so the item's mark matches the new snap state.
    menu_update();
}

void CMDDeleteStroke(const CMDParams&) { call_operation("AutoPainting::DeleteStroke"); }

namespace {

// The lambda captures nothing, so it converts to the plain function pointer a HandlerNeed row
// holds. It asks by name each time it is called, so an operation installed later is seen.
#define NEEDS(handler, operation) {handler, [] { return legacy_operations::installed(operation); }},
const HandlerNeed kIrregularNeeds[] = {
#include "commands/handlers/IrregularNeeds.inc"
};
#undef NEEDS

}  // namespace

std::span<const HandlerNeed> irregular_handler_needs() { return kIrregularNeeds; }
