/*
 * Turns key events into commands or tool calls, and hands the main dispatcher and the edit windows
 * the functions they call back. A key is packed into one code by pack_key_code and looked up by
 * run_key_command, which the dispatcher gets as its edit_key service. The preference callbacks
 * read prefs at each call, so a changed setting counts without installing again.
 */
#include "app/shell/EventDispatch.h"

#include "app/shell/PreferenceRecords.h"
#include "commands/menus/EditMenu.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/picks/MenuPicks.h"
#include "commands/shortcuts/SCKManager.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "tools/selector/ToolSelector.h"
#include "tools/tablet/PenEndStates.h"
#include "window/dispatch/MainDispatcher.h"
#include "window/document/EditWindow.h"

using Vexlo::Lumivar::Tools::CToolSelector;

UInt32 pack_key_code(const EventRecord& key) {
    UInt32 c = UInt8(key.message & charCodeMask);
    // Letters fold to lower case, so Caps Lock makes no difference and Shift is told by its own
    // bit.
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    // Printable characters stand alone; others keep their key code, so Return, key 0x24 with
    // character 13, gives 0x240D.
    UInt32 packed = c >= 33 && c <= 126 ? c : ((key.message & keyCodeMask) | c);
    if (key.modifiers & cmdKey) packed |= kSCKCommand;
    if (key.modifiers & shiftKey) packed |= kSCKShift;
    if (key.modifiers & optionKey) packed |= kSCKOption;
    if (key.modifiers & controlKey) packed |= kSCKControl;
    return packed;
}

void run_key_command(const EventRecord& key) {
    const UInt32 packed = pack_key_code(key);
    if (CMDHandler handler = CSCKManager::GetHandler(packed)) {
        const std::string name = CSCKManager::GetSCKGuid(packed);
        // A key bound to a command goes no further, even when the command is disabled or refused;
        // the tool does not get it.
        if (!is_command_enabled(name)) return;
        CToolSelector::StateManager guard;
        if (!guard.AcceptStateChange(get_command_id(name))) return;
        CMDParams params(0, 0, true);
        params.key_event.message = UInt32(key.message);
        params.key_event.auto_repeat = key.what == autoKey;
        handler(params);
        return;
    }
    const UInt8 c = UInt8(key.message & charCodeMask);
    auto* tool = CToolSelector::GetCurrentTool();
    if (!tool) return;
    if ((c == 13 || c == 3) && canvas::main_buffer)
        tool->OnEnterKey();
    else if (c == 27)
        tool->OnEscapeKey();
}

void install_main_dispatcher_services() {
    DispatcherServices s;
    s.do_menu = [](long pick, short modifiers) { return do_menu(pick, modifiers, nullptr); };
    s.undo_paste_enables = undo_paste_enables;
    s.menu_update = menu_update;
    s.edit_key = run_key_command;
    s.prefs_flags = [] { return prefs.general; };
    s.process_tablet_event = [](const TKVTabletEventData& data) {
        // The data comes in const, so a copy that may be changed is passed on.
        TKVTabletEventData event = data;
        process_KVTablet_event(event);
    };
    install_dispatcher_services(&s);
    // The painting cursor follows the preference record.
    EditWindowServices w = edit_window_services();
    // Gives the address of the record's own field, not a copy of its value.
    w.painting_cursor_index = [] { return &prefs.painting_cursor; };
    w.brush_ghost_preferred = [] { return prefs.brush_ghost != 0; };
    w.cursor_color = [] { return static_cast<unsigned long>(prefs.cursor_color); };
    w.menu_update = menu_update;
    install_edit_window_services(&w);
}
