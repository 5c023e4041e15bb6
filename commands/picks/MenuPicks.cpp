/*
 * Carries out menu picks. do_menu tries three routes in order: the legacy menu table, the command
 * data attached to the item, and last fixed_item, for menus recognised by their id. That last
 * route works through g_menu_pick_services, whose unset entries are skipped. load_help_menu notes
 * each help item's number in g_HelpMenuMap, and help_item looks the pick up there, so help picks
 * do nothing until it has run.
 */
#include "commands/picks/MenuPicks.h"

#include "commands/labels/CommandLabels.h"
#include "commands/menus/MenuBars.h"
#include "commands/menus/MenuState.h"
#include "commands/shortcuts/SCKManager.h"
#include "commands/table/CommandTable.h"
#include "commands/update/LegacyMenuTable.h"
#include "core/KVStringUTF8.h"
#include "document/pictures/ObeyFrisket.h"
#include "platform/cf/CFString.h"
#include "tools/selector/ToolSelector.h"

menu_pick_services g_menu_pick_services;
MenuRef help_menu = nullptr;
std::map<std::wstring, UInt16> g_HelpMenuMap;

namespace {

using Vexlo::Lumivar::Tools::CToolSelector;

// Runs the step only if the tool selector accepts a state change, and holds the guard until the
// step has returned.
template <class Step>
void guarded(Step step) {
    CToolSelector::StateManager guard;
    if (guard.AcceptStateChange()) step();
}

std::wstring label_of(const std::string& name) {
    std::wstring text;
    GetUIItemString(name, text);
    return text;
}

// Whether the label table holds the name; the label lookup answers every name.
bool has_label(const std::string& name) {
    // "MenuHelp|Welcome" gives the group "MenuHelp" and the key "Welcome". Characters are widened
    // one by one, which suits plain ASCII names only.
    const size_t bar = name.find('|');
    if (bar == std::string::npos) return false;
    const std::wstring group(name.begin(), name.begin() + long(bar));
    const std::wstring key(name.begin() + long(bar) + 1, name.end());
    return UIItemResourceMap::instance()->table().stringExists(group, key);
}

void set_item_text(MenuRef menu, MenuItemIndex item, const std::wstring& text) {
    TKVStringUTF8 utf8(text);
    SetMenuItemTextWithCFString(menu, item, utf8.GetCFStringRef());
}

void append_separator(MenuRef menu) {
    TKVStringUTF8 dash("-");
    AppendMenuItemTextWithCFString(menu, dash.GetCFStringRef(), kMenuItemAttrSeparator, 0, nullptr);
}

void record_zoom_item(short item) {
    const menu_pick_services& s = g_menu_pick_services;
    if (item == 1) {
        if (s.execute_recording) guarded(s.execute_recording);
        return;
    }
    if (item < 2 || item > 4 || !s.current_zoom || !s.zoom_window) return;
    Fixed z = 0;
    if (!s.current_zoom(&z)) return;
    // Items 2 and 3 both zoom in and 4 zooms out. At a limit the step gives back z itself, and the
    // window is then left alone.
    const Fixed next = item == 4 ? zoom_out_step(z) : zoom_in_step(z);
    if (next != z) s.zoom_window(next);
}

void help_item(short item) {
    const std::wstring* name = nullptr;
    for (const auto& [command, number] : g_HelpMenuMap)
        if (number == UInt16(item)) name = &command;  // the last in key order wins
    if (!name) return;
    const menu_pick_services& s = g_menu_pick_services;
    if (*name == L"MenuHelp|Tech_Support") {
        if (s.html_help) s.html_help(601, 2, false);
    } else if (*name == L"MenuHelp|Guidebook") {
        if (s.html_help) s.html_help(601, 12, false);
    } else if (*name == L"MenuHelp|Tutorials") {
        if (s.html_help) s.html_help(601, 3, true);
    } else if (*name == L"MenuHelp|Show_Tooltips") {
        help_menu = HMGetHelpMenu();
        // The toggle has to come before the label is chosen, because the label follows the state
        // it leaves: with tooltips just turned on, the item becomes the one that hides them.
        if (s.toggle_tooltips) s.toggle_tooltips();
        std::wstring text;
        reset_show_hide_tooltips(&text);
        set_item_text(help_menu, MenuItemIndex(item), text);
    } else if (*name == L"MenuHelp|Welcome") {
        if (s.welcome_screen) s.welcome_screen(0, true);
    }
}

void fixed_item(MenuID menu, short item) {
    const menu_pick_services& s = g_menu_pick_services;
    switch (menu) {
        case kApplicationMenuID:
            if (item == 1 && s.welcome_screen) guarded([&] { s.welcome_screen(1, true); });
            if (item == 3 && s.preferences_dialog) guarded([&] { s.preferences_dialog(1); });
            if (item == 4 && s.check_for_updates) s.check_for_updates(true);
            return;
        case kRecordZoomMenuID:
            record_zoom_item(item);
            return;
        case kHelpMenuID:
            help_item(item);
            return;
        default:
            break;
    }
    // HMGetHelpMenu may have found the help menu under another id than kHelpMenuID, so the id of
    // the menu in use is compared as well.
    if (help_menu && menu == GetMenuID(help_menu)) return help_item(item);
    guarded([&] {
        // These two menus are looked up by name and their ids compared at run time. Testing the
        // menu first keeps the id of a menu that is not there from matching the pick.
        const MENU_INFO& strokes = GetMenuInfo("MenuBrushPalette|Strokes");
        if (strokes.menu && strokes.id == menu && s.open_stroke_resource)
            s.open_stroke_resource(item, true);
        const MENU_INFO& templates = GetMenuInfo("MenuFile|Open_Template");
        if (templates.menu && templates.id == menu && s.open_template) s.open_template(item);
    });
}

}  // namespace

// Grows z by 10/9, computed in long long because 10 * z can pass 32 bits. Division drops the
// remainder, so zooming in and out again may not return exactly: limits aside, 65536 (1.0 as a
// Fixed) goes to 72817 and back to 65535.
Fixed zoom_in_step(Fixed z) {
    if (z >= kMostZoom) return z;
    const long long next = 10LL * z / 9;
    return next > kMostZoom ? kMostZoom : Fixed(next);
}

Fixed zoom_out_step(Fixed z) {
    if (z <= kLeastZoom) return z;
    // A step that would pass the least zoom lands on it, and the next one then returns z
    // unchanged.
    const long long next = 9LL * z / 10;
    return next < kLeastZoom ? kLeastZoom : Fixed(next);
}

long do_menu(long pick, short modifiers, palette_obj* palette) {
    // The high word is the menu id and the low word the item: 0x00810003 is item 3 of menu 129.
    // The cast to short turns an id with its top bit set into a negative one.
    const auto menu = MenuID(short(uint32_t(pick) >> 16));
    const auto item = short(pick & 0xFFFF);
    if (menu_table_item* entry = get_menu_table_item(menu)) {
        execute_menu_command(entry, item, modifiers, palette);
    } else if (ItemData* data = GetMenuItemData(GetMenuHandle(menu), MenuItemIndex(item))) {
        CMDParams params(menu, item, true);
        params.key_event.modifiers = uint32_t(int32_t(modifiers));
        execute_command(data->name, params);
    } else {
        fixed_item(menu, item);
    }
    // Takes the highlight off the menu's title, after whichever route ran.
    HiliteMenu(0);
    if (need_DrawMenuBar) {
        need_DrawMenuBar = false;
        DrawMenuBar();
    }
    resume_mem_with_mainbuf();
    return 0;
}

// Tries the cheapest source first: the handle kept from before, the help menu known by name, one
// already installed under kHelpMenuID, and only then a new menu, inserted after the others in the
// bar. Null when the menu cannot be created; a later call then tries again.
MenuRef HMGetHelpMenu() {
    if (help_menu) return help_menu;
    if ((help_menu = GetMenuInfo("MenuHelp|Help").menu)) return help_menu;
    if ((help_menu = GetMenuHandle(kHelpMenuID))) return help_menu;
    if (CreateNewMenu(kHelpMenuID, 0, &help_menu) != noErr) return help_menu = nullptr;
    TKVStringUTF8 title("Help");
    SetMenuTitleWithCFString(help_menu, title.GetCFStringRef());
    InsertMenu(help_menu, 0);
    return help_menu;
}

void load_help_menu() {
    help_menu = HMGetHelpMenu();
    if (!help_menu) return;
    // Counts the entries really added, so one without a label uses up no command number. help_item
    // does not use these numbers; it goes by the item's position.
    MenuCommand command = 0;
    for (const char* name : {"MenuHelp|Tech_Support", "MenuHelp|Tutorials", "MenuHelp|Guidebook",
                             "MenuHelp|Show_Tooltips", "MenuHelp|Welcome"}) {
        if (!has_label(name)) continue;
        std::wstring text = label_of(name);
        const std::string key = name;
        const bool guidebook = key == "MenuHelp|Guidebook";
        if (guidebook) append_separator(help_menu);
        // Only the text follows the tooltip state. The map key stays "MenuHelp|Show_Tooltips"
        // under either text, which is the name help_item compares with.
        if (key == "MenuHelp|Show_Tooltips") reset_show_hide_tooltips(&text);
        TKVStringUTF8 utf8(text);
        // The position is taken from the call because separators count as items too. In an empty
        // menu with every label present, Tech_Support is 1, Tutorials 2, Guidebook 4 between
        // separators 3 and 5, Show_Tooltips 6 and Welcome 7.
        MenuItemIndex added = 0;
        AppendMenuItemTextWithCFString(help_menu, utf8.GetCFStringRef(), 0, command, &added);
        g_HelpMenuMap[std::wstring(key.begin(), key.end())] = added;
        if (guidebook) append_separator(help_menu);
        if (key != "MenuHelp|Welcome") ++command;
    }
}

// Picks the label that offers the opposite of the present state; an unset tooltips_on counts as
// off. `text` must not be null.
void reset_show_hide_tooltips(std::wstring* text) {
    const bool on = g_menu_pick_services.tooltips_on && g_menu_pick_services.tooltips_on();
    *text = label_of(on ? "MenuHelp|Hide_Tooltips" : "MenuHelp|Show_Tooltips");
}
