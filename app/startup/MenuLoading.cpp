/*
 * Builds the program's menus, refreshes their items as they open, and passes wheel and desktop
 * events on through g_app_event_services. init_interface_tables comes first, since load_menus
 * switches between tables of the shortcut-key manager it fills. load_menus then leaves its results
 * in a map by resource id, read through loaded_menu, and in the menu globals. Once the handlers
 * are installed, menu notifications lead to UpdateMenuRef, while AppEventHandler sorts the other
 * events by class. Service pointers that are still null are skipped.
 */
#include "app/startup/MenuLoading.h"

#include <cstdio>
#include <map>

#include "commands/labels/CommandLabels.h"
#include "commands/legacy/FunctionDispatcher.h"
#include "commands/menus/MenuBars.h"
#include "commands/menus/MenuState.h"
#include "commands/picks/MenuPicks.h"
#include "commands/shortcuts/SCKManager.h"
#include "commands/table/CommandTable.h"
#include "commands/update/LegacyMenuTable.h"
#include "core/KVStringUTF8.h"
#include "framework/events/EventResponder.h"
#include "framework/items/ItemFactory.h"
#include "platform/tablet/TabletEvents.h"
#include "platform/ui/MacWindows.h"
#include "plugins/host/PluginMenus.h"
#include "window/display/Monitors.h"

app_event_services g_app_event_services;
MenuRef apple_menu = nullptr;
MenuRef file_menu = nullptr;
MenuRef interface_palettes_menu = nullptr;
MenuRef palette_layout_menu = nullptr;
short display_annotations = 0;

namespace {

// The map is allocated on first use and never deleted, so it stays usable while other statics are
// destroyed at exit.
std::map<short, MenuRef>& loaded_menus() {
    static auto* menus = new std::map<short, MenuRef>;
    return *menus;
}

// A menu resource; with parse, its items are recorded in the legacy menu table; with
// hierarchical, it is inserted as a submenu. A missing resource leaves nothing.
MenuRef load(short id, bool parse, bool hierarchical) {
    MenuRef menu = GetMenu(id);
    if (!menu) return nullptr;
    loaded_menus()[id] = menu;
    if (parse) parse_a_menu(menu);
    // hierMenu puts the menu among the submenus instead of giving it a title on the bar.
    if (hierarchical) InsertMenu(menu, hierMenu);
    return menu;
}

void insert_label(MenuRef menu, const char* name, MenuItemIndex after, MenuCommand command) {
    std::wstring text;
    GetUIItemString(name, text);
    TKVStringUTF8 utf8(text);
    InsertMenuItemTextWithCFString(menu, utf8.GetCFStringRef(), after, 0, command);
}

OSStatus AppHandleMenuEvent(UInt32 kind, MenuRef menu, void*) {
    if (kind == kEventMenuOpening || kind == kEventMenuPopulate) return UpdateMenuRef(menu);
    return eventNotHandledErr;
}

// Calls ResolutionChanged only when the reason can be read; without it a Dock change could not be
// told from a display change.
OSStatus AppHandleAppEvent(EventRef event) {
    if (GetEventKind(event) == kEventAppAvailableWindowBoundsChanged) {
        UInt32 reason = 0;
        if (GetEventParameter(event, kEventParamReason, typeUInt32, nullptr, sizeof reason, nullptr,
                              &reason) == noErr)
            ResolutionChanged(reason == kAvailableBoundsChangedForDisplays);
    }
    return eventNotHandledErr;  // the toolbox goes on with its own handling
}

OSStatus AppHandleMouseEvent(EventRef event) {
    if (GetEventKind(event) != kEventMouseWheelMoved) return eventNotHandledErr;
    UInt32 modifiers = 0;
    OSStatus err = GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr,
                                     sizeof modifiers, nullptr, &modifiers);
    // Without modifiers or a delta the wheel callback is not called and the error goes back to the
    // toolbox; a location that cannot be read just stays at (0, 0).
    if (err != noErr) return err;
    Point where = {0, 0};
    GetEventParameter(event, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof where, nullptr,
                      &where);
    SInt32 delta = 0;
    err = GetEventParameter(event, kEventParamMouseWheelDelta, typeSInt32, nullptr, sizeof delta,
                            nullptr, &delta);
    if (err != noErr) return err;
    if (g_app_event_services.mouse_wheel) g_app_event_services.mouse_wheel(where, modifiers, delta);
    // A wheel move that was read counts as handled even when no callback is installed.
    return noErr;
}

}  // namespace

MenuRef loaded_menu(short resource_id) {
    // find, unlike operator[], adds no null entry for an id that was never loaded.
    auto it = loaded_menus().find(resource_id);
    return it == loaded_menus().end() ? nullptr : it->second;
}

bool init_interface_tables() {
    if (CSCKManager::InitSCKHandlers()) return true;
    std::fprintf(stderr, "Lumivar: the menus could not be read: %s\n", CSCKManager::LastError().c_str());
    return false;
}

void load_menus() {
    // Has to precede the loads below, because those with parse set record their items in this
    // table.
    init_menu_table();
    apple_menu = load(1, false, false);
    if (apple_menu) {
        // Goes before the first menu already on the bar; on an empty bar the 0 places it at the
        // end.
        InsertMenu(apple_menu, CountMenuBarMenus() ? GetMenuID(GetIndMenuBarMenu(1)) : 0);
        insert_label(apple_menu, "MenuFile|About_Vexlo_Lumivar", 0, 1);
        TKVStringUTF8 dash("-");
        AppendMenuItemTextWithCFString(apple_menu, dash.GetCFStringRef(), kMenuItemAttrSeparator, 0,
                                       nullptr);
        // About went in at place 1 and a separator was appended, so inserting after item 2 makes
        // this item 3. The Preferences submenu is attached to that number further down, so an item
        // added above this one must change both.
        insert_label(apple_menu, "MenuPreferences|Preferences", 2, 3);
    }
    // The selector and pop-up menus of the older generation.
    for (short id : {24, 28, 29, 30, 33, 25, 31, 165}) load(id, true, false);
    load(26, false, false);
    for (short id : {34, 36}) load(id, true, false);
    for (short id : {205, 206}) load(id, false, false);
    for (short id : {207, 542, 23, 541}) load(id, true, true);
    for (short id : {167, 166, 187, 9, 7}) load(id, false, true);
    for (short id : {208, 212, 213}) load(id, true, false);

    InsertContainer("MainLumivarMenuBar", true, false);
    InsertContainer("PaletteMenus", false, false);
    // The Brush Creator bar is built while its own shortcut table is current; the main table is
    // put back straight afterwards for what follows.
    CSCKManager::SwitchTable("BrushCreatorShortcutKeyTable");
    InsertContainer("BrushCreatorMenuBar", true, true);
    CSCKManager::SwitchTable("MainShortcutKeyTable");
    // After the bars, so that the program's items join the Help menu they built.
    load_help_menu();

    if (apple_menu) {
        if (MenuRef preferences = GetMenuInfo("MenuPreferences|Preferences").menu)
            SetMenuItemHierarchicalMenu(apple_menu, 3, preferences);
        insert_label(apple_menu, "MenuHelp|Check_for_Updates", 4, 0);
    }
    file_menu = GetMenuInfo("MenuFile|File").menu;
    display_annotations = 1;
    MenuRef window = GetMenuInfo("MenuWindow|Window").menu;
    // Leaves one place free between the fixed items and the first window: with 10 items, place 11
    // is skipped and windows start at 12. The custom palettes follow the same rule, but the
    // palette layouts start right after the last item, at 11.
    first_window_on_menu = short(CountMenuItems(window) + 2);
    interface_palettes_menu = GetMenuInfo("MenuWindow|Custom_Palette").menu;
    first_cust_pal_menu_id = short(CountMenuItems(interface_palettes_menu) + 2);
    palette_layout_menu = GetMenuInfo("MenuWindow|Arrange_Palettes").menu;
    first_pal_layout_menu_id = short(CountMenuItems(palette_layout_menu) + 1);
    MenuIDPFloaters = GetMenuInfo("MenuLayers|Dynamic_Plugins").id;
    before_install_plugins();
}

OSStatus UpdateMenuRef(MenuRef menu) {
    if (!menu) return eventNotHandledErr;
    CMDUpdateParams params;
    params.apply = true;
    params.menu = GetMenuID(menu);
    const UInt16 count = CountMenuItems(menu);
    // Menu items count from 1. The count is taken before the loop, so items added by an update
    // function are not visited in this pass.
    for (UInt16 item = 1; item <= count; ++item) {
        ItemData* data = GetMenuItemData(menu, item);
        if (!data) continue;
        // While a menu is being torn off, items with data are just enabled and their update
        // functions do not run.
        if (tearing_off_menu) {
            EnableMenuItem(menu, item);
            continue;
        }
        params.item = item;
        params.item_data = data;
        update_command(params);
    }
    return eventNotHandledErr;
}

OSStatus AppEventHandler(EventHandlerCallRef, EventRef event, void*) {
    switch (GetEventClass(event)) {
        case kEventClassApplication:
            return AppHandleAppEvent(event);
        case kEventClassMouse:
            return AppHandleMouseEvent(event);
        default:
            return eventNotHandledErr;
    }
}

// For changed displays the order matters: the interface is taken down, the monitors are measured,
// and only then is it built again, so that it uses the new bounds. The desktop_changed callback
// comes after both. A Dock change skips the rebuild and notifies the framework instead.
void ResolutionChanged(bool displays_changed) {
    if (displays_changed && g_app_event_services.shutdown_interface)
        g_app_event_services.shutdown_interface();
    Monitors::instance().recalculate();
    if (displays_changed && g_app_event_services.init_interface) g_app_event_services.init_interface();
    if (g_app_event_services.desktop_changed) g_app_event_services.desktop_changed();
    // The framework's windows docked to the main window's edges follow its new bounds.
    if (!displays_changed)
        Vexlo::Lumivar::Framework::ItemFactory::instance()->notify(
            Vexlo::Lumivar::Framework::Messages::kMainFrame_ResizeComplete);
}

bool app_handler_installed = false;

void InstallApplicationEventHandlerOnAppTarget() {
    bool& installed = app_handler_installed;
    // A second installation would handle a bounds change twice: the handler answers
    // eventNotHandledErr, so the event would travel on to the other copy.
    if (installed) return;
    // Menus tell their opening through the menu notification, the rest through the target.
    static const EventTypeSpec types[] = {{kEventClassMouse, kEventMouseWheelMoved},
                                          {kEventClassApplication, kEventAppActivated},
                                          {kEventClassApplication, kEventAppAvailableWindowBoundsChanged}};
    InstallMenuEventHandler(AppHandleMenuEvent, nullptr);
    // The 3 is the number of entries in types and has to change with that array.
    InstallApplicationEventHandler(NewEventHandlerUPP(AppEventHandler), 3, types, nullptr, nullptr);
    installed = true;
}
