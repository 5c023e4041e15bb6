// The menus plug-ins fill and the registration of their entries: start-up prepares the
// Acquire, Export, dynamic-layers, brush and Effects menus, starts every built-in plug-in and
// then finishes the menus. Entries are listed by kind in start-up order; dynamic-layer kinds
// stand sorted by name.
#pragma once

#include <cstdint>
#include <string>

#include "core/Queue.h"
#include "platform/ui/Menus.h"
#include "plugins/host/PluginInterface.h"

struct AI_plugin_instance;

extern queue plugin_acquires, plugin_exports, plugin_floater_pcps, plugin_brushes,
    plugin_output_previews;
extern MenuRef acquire_menuH, export_menuH, pfloater_menuH, pmethodbrush_menuH, pstrokebrush_menuH,
    AIplugin_menuH;
extern short nacquires, acquire_start, nexports, export_start, npfloater_pcps, npoutput_previews;
extern short max_filter_menu_id, nfilters, start_illustrator_menus, aiplugin_filter_menu_start;
extern short method_brush_menu_count, stroke_brush_menu_count;
// The registration context; nothing sets it for built-in plug-ins.
extern short gPluginID;
extern int32_t gPluginType;

constexpr short kFirstFilterMenuID = 60;
constexpr short kFirstAIFilterMenuID = 80;
constexpr short kMethodBrushMenuID = 2159;
constexpr short kStrokeBrushMenuID = 187;

// Appends the stroke-type brushes' names to a menu, in their stroke types' order: the Stroke
// Type pop-up's menu, whose items after its own four stand for stroke types 10 and up.
void append_stroke_brush_items(MenuRef menu);

void before_install_plugins();
void install_plugins();
void after_install_plugins();
// Places a dynamic-layer kind in its list and menu, sorted by name.
void add_plugin_floater(AI_plugin_instance* instance);

// Hands a listed kind's icon to the layers palette's icon list (the suite keeps it meanwhile).
void plugin_floater_listed(AI_plugin_instance* instance);

// The remembered name of the current dynamic-layer kind: the last one picked.
extern std::wstring cur_pfloater_name;
// The position (from 0) of the in-menu kind named cur_pfloater_name, or -1.
short get_current_pfloater();

// The index-th in-menu entry (from 1) of the acquire or export list, or null.
AI_plugin_instance* find_in_menu_entry(queue* list, short index);

// A string of the program's resources through the host's services; empty when missing.
std::string plugin_index_string(short list, short index);

// Clears the splash screen's two lines after the plug-ins started; installed by the shell.
extern void (*plugins_started_hook)();
// Installed by the shell when it loads the plug-ins after start-up's first frame: called before
// anything looks a plug-in or its menu entries up, so that it finds them all; while they load,
// and once they have, it returns at once.
extern void (*plugins_needed_hook)();
inline void need_plugins() {
    if (plugins_needed_hook) plugins_needed_hook();
}
