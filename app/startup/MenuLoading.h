// Building the menus at start-up from the older menu resources and the command bars, bringing a
// menu's items up to date just before it opens, and the application's own events: mouse wheel
// and changed displays.
#pragma once

#include "commands/menus/WindowMenu.h"

#include "platform/events/CarbonEvents.h"
#include "platform/ui/Menus.h"

// Reads the interface files into the shortcut-key manager; false (with the reason written to
// the error output) when one of them is missing or malformed.
bool init_interface_tables();
void load_menus();
// Runs the update function of every item that carries its ItemData. Answers that the event
// was not handled, so the menu still shows.
OSStatus UpdateMenuRef(MenuRef menu);
void InstallApplicationEventHandlerOnAppTarget();
// Whether it is installed; the handlers go with a reset of the Event Manager.
extern bool app_handler_installed;
OSStatus AppEventHandler(EventHandlerCallRef call, EventRef event, void* data);
// The displays (true) or the Dock (false) changed: the monitors are measured again, for
// changed displays the framework's interface is rebuilt around it, and the windows are kept
// inside the new desktop.
void ResolutionChanged(bool displays_changed);

// What the application's events reach in the subsystems above the shell; installed at start-up.
struct app_event_services {
    // The document window's answer to the wheel.
    void (*mouse_wheel)(Point where, UInt32 modifiers, SInt32 delta) = nullptr;
    void (*shutdown_interface)() = nullptr;
    void (*init_interface)() = nullptr;
    // The desktop changed size: the windows on it are kept inside.
    void (*desktop_changed)() = nullptr;
};
extern app_event_services g_app_event_services;

// Menus that load_menus fills: the application menu, the older generation's selector and pop-up
// menus by their resource ids, and the places of the dynamic parts of the Window menu.
extern MenuRef apple_menu;
extern MenuRef file_menu;
extern MenuRef interface_palettes_menu;
extern MenuRef palette_layout_menu;
extern short display_annotations;
MenuRef loaded_menu(short resource_id);
