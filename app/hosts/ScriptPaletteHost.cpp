/*
 * Fills two tables of function pointers at start-up, one for the script controls and one for the
 * script list, and installs them. Through these tables the scripts code reaches the scripts panel,
 * the menus, playback and the dialogs. Most entries pass straight to one function; two helpers do
 * work of their own, one turning a stored name into its shown text, the other drawing the current
 * document small. The tables are static because their addresses are handed over and must outlive
 * the call.
 */
#include "app/hosts/ScriptPaletteHost.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/dialogs/ScriptLibraryDialog.h"
#include "app/dialogs/ScriptValueDialogs.h"
#include "app/resources/StringSubstitution.h"
#include "commands/menus/MenuUpdate.h"
#include "document/canvas/Canvas.h"
#include "fileio/native/Thumbnails.h"
#include "palettes/panels/ScriptsPanel.h"
#include "platform/system/Sound.h"
#include "scripts/list/ScriptList.h"
#include "scripts/palette/ScriptControls.h"
#include "scripts/playback/Playback.h"
#include "scripts/sessions/LookSessions.h"
#include "tools/stroke/StrokeTokens.h"

namespace {

constexpr short kOpenButton = 13700;

// A stored script name as shown: a name that is a display key shows its text.
void script_display_string(const unsigned char* stored, unsigned char* shown) {
    // Byte 0 holds the length and the text starts at byte 1, with no ending zero to rely on.
    const std::string key(reinterpret_cast<const char*>(stored + 1), stored[0]);
    const std::string text = display_string_of(key);
    // One length byte counts to 255 at most, so a text of 300 bytes is cut to its first 255. The
    // buffer at shown needs room for 256 bytes.
    const size_t n = std::min<size_t>(text.size(), 255);
    shown[0] = UInt8(n);
    std::memcpy(shown + 1, text.data(), n);
}

// The current document into a script's 64 x 64 thumbnail, its longer side filling it.
bool document_thumbnail(UInt32* pixels) {
    canvas* doc = canvas::main_buffer;
    // Without a document, or with an empty one, the pixels stay untouched and the scale is not
    // worked out from a zero side.
    if (!doc || doc->height <= 0 || doc->width <= 0) return false;
    PixMap pm{};
    pm.baseAddr = reinterpret_cast<Ptr>(pixels);
    // Four bytes a pixel make rows of 256 bytes, so the caller's buffer must hold 64 rows, 16384
    // bytes.
    pm.rowBytes = 4 * 64;
    pm.bounds = Rect{0, 0, 64, 64};
    PixMap* p = &pm;
    draw_thumbnail(doc, &pm.bounds, &p, thumbnail_scale(doc->height, doc->width));
    return true;
}

}  // namespace

void install_script_palette_host() {
    static const ScriptControlServices controls{
        .accept_state_change = scripts_panel_accept_state_change,
        .update_bool = scripts_panel_update_bool,
        .update_text = scripts_panel_update_text,
        .modal_menu_state = hold_menus_for_playback,
        .menu_update = menu_update,
        .redo_scripts = scripts_panel_redo_scripts,
        .stroke_end_playback = [] { Vexlo::Lumivar::Tools::stroke_end_playback(global_pbs); },
        .click_during_playback = scripts_panel_click_during_playback,
        .draw_document_thumbnail = document_thumbnail,
        .choose_library = choose_script_library,
        .display_string = script_display_string,
    };
    install_script_control_services(&controls);
    static const ScriptListServices list{
        .value_dialog = script_value_dialog,
        .redraw_list = scripts_panel_redraw_list,
        .redraw_row = scripts_panel_redraw_row,
        .menu_update = menu_update,
        .choose_script = [] { return slib_dialog(kOpenButton, -1); },
        .scripts_changed = scripts_panel_redo_scripts,
        .beep = [] { SysBeep(1); },
        .watch_cursor = nullptr,
    };
    install_script_list_services(&list);
    set_look_name_dialog(look_name_dialog);
    install_scripts_panel_operations();
}
