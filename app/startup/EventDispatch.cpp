/*
 * Joins the event dispatcher, the document keys and the edit windows to the rest of the program by
 * filling three tables of callbacks. install_main_dispatcher_services installs the dispatcher's
 * table first, then the document keys' and last the edit windows', which it builds on the one
 * already in place. A typed key comes from the dispatcher through run_key_command to edit_key, and
 * run_bound_command is the callback that carries out a shortcut. Many entries read shared state
 * such as prefs, the current tool or canvas::main_buffer when they are called, so they follow
 * later changes.
 */
#include "app/startup/EventDispatch.h"

#include "editing/selection/Clipboard.h"
#include "editing/transform/Crop.h"
#include "tools/transform/CropTool.h"

#include "app/workspace/PreferenceRecords.h"
#include "tools/ghost/BrushGhost.h"
#include "commands/menus/EditMenu.h"
#include "palettes/panels/InfoPalette.h"
#include "palettes/classic/PaletteToolTips.h"
#include "commands/menus/MenuState.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/picks/MenuPicks.h"
#include "commands/shortcuts/SCKManager.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/FloaterMoves.h"
#include "editing/selection/Marquee.h"
#include "editing/selection/SelectionPalette.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "editing/text/CText.h"
#include "effects/preview/DialogPreview.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/panels/LayerTraversal.h"
#include "platform/events/KeyTranslate.h"
#include "tools/shapes/PointSelection.h"
#include "tools/selection/PathAdjuster.h"
#include "tools/selector/ToolSelection.h"
#include "tools/selector/ToolSelector.h"
#include "tools/tablet/PenEndStates.h"
#include "window/dispatch/MainDispatcher.h"
#include "window/document/EditArea.h"
#include "window/document/DocumentKeys.h"
#include "palettes/panels/ShapeAttributes.h"
#include "window/document/EditWindow.h"
#include "window/frame/DocSlider.h"

using Vexlo::Lumivar::Tools::CToolSelector;

UInt32 pack_key_code(const EventRecord& key) {
    // The virtual key code is the second byte of the message: 0x0863 gives 8.
    const UInt8 keyCode = UInt8((key.message & keyCodeMask) >> 8);
    // A fresh dead-key state for each call, so that an accent typed before cannot combine with
    // this key and change its code.
    UInt32 deadKeys = 0;
    // The layout is given the key code without modifier bits, so Shift or Option does not change
    // the character; the modifiers go into the packed code separately. The cast keeps the low byte
    // of the translation.
    return pack_key_code(UInt8(KeyTranslate(GetCurrentKeyboardLayout(), keyCode, &deadKeys)),
                         keyCode, key.modifiers);
}

void run_key_command(const EventRecord& key) {
    KeyEvent k;
    k.modifiers = key.modifiers;
    k.message = UInt32(key.message);
    // Only autoKey counts as a repeat; whatever else arrives here is taken as a first press.
    k.auto_repeat = key.what == autoKey;
    k.character = KeyRecordCharacter(key);
    edit_key(k);
}

namespace {

// The command bound to a packed key, when it is enabled and the current tool lets it run.
void run_bound_command(UInt32 packed, const KeyEvent& key, bool flag) {
    // The checks run in order, and the first to fail drops the key silently: a handler must be
    // bound, its command enabled, and the change of state accepted.
    CMDHandler handler = CSCKManager::GetHandler(packed);
    if (!handler) return;
    const std::string name = CSCKManager::GetSCKGuid(packed);
    if (!is_command_enabled(name)) return;
    // The guard lives to the end of the function, so the handler runs while it is still in scope;
    // a narrower scope would end it before the command.
    CToolSelector::StateManager guard;
    if (!guard.AcceptStateChange(get_command_id(name))) return;
    CMDParams params(0, 0, flag);
    // The handler gets the key that started it along with the caller's flag.
    params.key_event = key;
    handler(params);
}

// The lambdas capture nothing, so they hold no pointer to a document or tool that could go away;
// what they need comes as an argument or is looked up at the call.
void install_document_keys() {
    DocumentKeyServices s;
    s.has_shortcut = [](UInt32 packed) { return CSCKManager::GetHandler(packed) != nullptr; };
    s.run_shortcut = run_bound_command;
    s.current_tool = [] { return CToolSelector::CurrentTool(); };
    s.tool_enter_key = [] {
        // The tool is fetched at each key, and with no current tool the key does nothing. Escape
        // works the same way.
        if (auto* tool = CToolSelector::GetCurrentTool()) tool->OnEnterKey();
    };
    s.tool_escape_key = [] {
        if (auto* tool = CToolSelector::GetCurrentTool()) tool->OnEscapeKey();
    };
    s.text_target = [](canvas* doc) { return text_tool_target(doc) != nullptr; };
    // The text-editing entries here and below act on canvas::main_buffer, while text_target asks
    // about the document it is given.
    s.text_tool_return = [] { text_tool_return(canvas::main_buffer); };
    s.delete_text_character = [] { delete_text_character(canvas::main_buffer); };
    s.text_arrow_key = [](unsigned char a) { text_arrow_key(canvas::main_buffer, char(a)); };
    s.text_arrow_key_select = [](unsigned char a) { text_arrow_key_select(canvas::main_buffer, char(a)); };
    s.insert_text_character = [](UInt32 character) { insert_text_character(canvas::main_buffer, character); };
    s.tool_shows_control_points = [] { return bool(shows_control_points(CToolSelector::CurrentTool())); };
    s.has_current_layer = [](canvas* doc) { return doc->floating_picture != nullptr; };
    s.move_selected_layers = move_selected_floaters;
    s.move_control_points = [](const long delta[2]) {
        move_control_points(canvas::main_buffer, BPoint{SInt32(delta[0]), SInt32(delta[1])});
    };
    s.frisket_draw_select = frisket_draw_select;
    s.paths_selected = Vexlo::Lumivar::Tools::selected_paths_in;
    s.move_selected_paths = [](canvas* doc, LmvrEditArea&) {
        // The distance is not an argument: it is read from trans_delta, which must hold the wanted
        // move before this is called.
        Vexlo::Lumivar::Tools::move_selected_paths_by(doc, trans_delta[0], trans_delta[1]);
    };
    s.scale_edit = process_scale_edit;
    install_document_key_services(&s);
}

}  // namespace

void install_main_dispatcher_services() {
    DispatcherServices s;
    s.do_menu = [](long pick, short modifiers) { return do_menu(pick, modifiers, nullptr); };
    s.undo_paste_enables = undo_paste_enables;
    s.compute_slider_screens = compute_slider_screens;
    s.menu_update = menu_update;
    s.refresh_flo_list = refresh_flo_list;
    s.edit_key = run_key_command;
    s.focus_key = palette_focus_key;
    s.deactivate_obj_with_focus = deactivate_obj_with_focus;
    s.focus_caret_idle = palette_focus_idle;
    s.text_loop = ::text_loop;
    s.prefs_flags = [] { return prefs.general; };
    s.tool_tips_on = get_tool_tips_on;
    s.remove_tool_tip = dispose_global_tool_tip;
    // A tip still being timed counts as shown, as well as one on the screen.
    s.tool_tip_shown = [] { return get_global_tool_tip() != nullptr || tool_tip_timing(); };
    s.process_tablet_event = [](const TKVTabletEventData& data) {
        // process_KVTablet_event takes an event it may change, so it gets a copy and the
        // dispatcher's stays as it was.
        TKVTabletEventData event = data;
        process_KVTablet_event(event);
    };
    // The crop tool's rectangle runs its ants while the tool is current.
    s.animate_crop = Vexlo::Lumivar::Tools::animate_crop;
    s.remove_crop_rect = Vexlo::Lumivar::Tools::remove_crop_rect;
    s.crop_shown = [](canvas* c) {
        const crop_info_record* r = crop_info_of(c);
        // A canvas without a crop record counts as showing no crop.
        return r && r->shown != 0;
    };
    // The cursor tracking animates the ants while the current document has a selection.
    s.is_selection = [](canvas* c) { return is_selection(c, nullptr); };
    s.put_marquee = [](LmvrEditArea* area, bool animate) {
        // Without an area the marquee call is still made, with a null canvas.
        put_marquee(area ? area->GetCanvas() : nullptr, animate);
    };
    // A picture another program copied comes in as the scrap when the program looks.
    s.update_private_scrap = update_private_scrap;
    s.private_scrap_write = [] { return private_scrap_write; };
    s.write_mac_scrap = write_mac_scrap;
    // An effect dialog's clicks, null events and redraws reach its live preview.
    s.preview_shown = preview_shown;
    s.preview_mouse_down = preview_mouse_down;
    s.preview_null_event = preview_null_event;
    s.preview_inval = preview_inval;
    s.preview_idle = preview_idle;
    install_dispatcher_services(&s);
    install_document_keys();
    // The painting cursor follows the preference record.
    EditWindowServices w = edit_window_services();
    // The record starts from the edit-window services already installed, so entries not assigned
    // below keep what the tools put there; an empty record would lose them. This entry hands out
    // the preference's address rather than its value, so whoever holds the pointer sees later
    // changes.
    w.painting_cursor_index = [] { return &prefs.painting_cursor; };
    w.brush_ghost_preferred = [] { return prefs.brush_ghost != 0; };
    w.ghost_visible = [](LmvrEditArea& area) {
        Vexlo::Lumivar::Tools::CBrushGhost* g = area.cachedBrushGhost();
        // An area with no cached ghost answers false.
        return g && g->isGhostVisible();
    };
    w.cursor_color = [] { return static_cast<unsigned long>(prefs.cursor_color); };
    w.menu_update = menu_update;
    w.palette_has_focus = [] { return get_obj_with_focus() != nullptr; };
    w.deactivate_obj_with_focus = deactivate_obj_with_focus;
    // A click in the document closes the zoom field being typed into, its number applied.
    w.commit_edit_window_scale = [] {
        // Does nothing without a current edit area, or when that area has no scale slider.
        if (LmvrEditArea* area = LmvrEditArea::GetCurrent())
            if (LmvrDocScaleSlider* scale = scale_slider_of(*area)) scale->CommitEditWindowScale(*area);
    };
    // This and the two marquee flags below are read at each call, not fixed at installation.
    w.modal_dialog_up = [] { return in_modal_menu_state; };
    w.item_marquee_shown = [] { return display_item_marquee; };
    w.shape_marquee_shown = [] { return display_shape_marquee; };
    w.info_mouse_point = InfoPal_SetMousePt;
    install_edit_window_services(&w);
}
