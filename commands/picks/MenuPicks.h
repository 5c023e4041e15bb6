// Menu picks: every pick in a pull-down menu, a palette's menu or a pop-up list ends in do_menu,
// which hands it to the legacy menu table, to the command its item names, or to the handful of
// fixed items (application menu, the recording and zoom menu, the Help menu) answered here.
#pragma once

#include <map>
#include <string>

#include "platform/core/MacTypes.h"
#include "platform/ui/Menus.h"

struct palette_obj;

constexpr MenuID kApplicationMenuID = 1;
constexpr MenuID kRecordZoomMenuID = 133;
constexpr MenuID kHelpMenuID = -16490;

// Zoom limits of the zoom items, 16.16 fixed point: 16 and 1/100.
constexpr Fixed kMostZoom = 0x00100000;
constexpr Fixed kLeastZoom = 655;

// Operations of the subsystems above the menus that the fixed items reach; installed at
// start-up. An operation left unset makes its item do nothing.
struct menu_pick_services {
    void (*welcome_screen)(short page, bool flag) = nullptr;
    void (*preferences_dialog)(short page) = nullptr;
    void (*check_for_updates)(bool flag) = nullptr;
    void (*execute_recording)() = nullptr;
    // The current edit area's zoom; false without an edit area.
    bool (*current_zoom)(Fixed* zoom) = nullptr;
    void (*zoom_window)(Fixed zoom) = nullptr;
    void (*open_stroke_resource)(short item, bool flag) = nullptr;
    void (*open_template)(int item) = nullptr;
    // Opens help page `index` of string list `list`, a file or (is_url) an address.
    void (*html_help)(short list, short index, bool is_url) = nullptr;
    void (*toggle_tooltips)() = nullptr;
    bool (*tooltips_on)() = nullptr;
};
extern menu_pick_services g_menu_pick_services;

// The Help menu the program's help items are added to, and each item's number by command name.
extern MenuRef help_menu;
extern std::map<std::wstring, UInt16> g_HelpMenuMap;

// pick: the menu id in the high 16 bits, the item in the low 16 bits. Returns what freeing
// the spare tile memory at the end answers (0).
long do_menu(long pick, short modifiers, palette_obj* palette);

// The Help menu: the command bars' "MenuHelp|Help" once built, else one of our own with the
// fixed id, put at the end of the menu bar the first time it is asked for. Its added items carry
// no command, so their picks are answered by their place in g_HelpMenuMap.
MenuRef HMGetHelpMenu();
// Adds the program's items to the Help menu; once, while the menus are loaded.
void load_help_menu();
// The label of what the tooltip item would do now.
void reset_show_hide_tooltips(std::wstring* label);
// The zoom the zoom items step to from z, or z itself at the limit.
Fixed zoom_in_step(Fixed z);
Fixed zoom_out_step(Fixed z);
