// What the plug-in host's files keep for the life of the process, each file's in its own
// namespace: read and written only by that file, and forgotten by the tests' support
// (tests/support/plugins) between tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/Menus.h"
#include "plugins/host/PSPluginRegistry.h"
#include "plugins/host/PluginFloater.h"
#include "plugins/host/Suites.h"

class cruiser;
class shape;
struct queue;

// The art suites' reference cache of reordering and their compound-path walk.
namespace art_suites_state {
constexpr int kHoleLevels = 32;
struct hole_level {
    shape* compound;
    queue* hole;  // the member link being answered
};
extern cruiser* g_group_cache[3];
extern int16_t g_group_count;
extern hole_level g_hole_stack[kHoleLevels];
extern shape* g_hole_pending[kHoleLevels];
extern int16_t g_hole_depth;
}  // namespace art_suites_state

// Whether the material suites hold the weave's lock.
namespace material_suites_state {
extern bool g_weave_locked;
}  // namespace material_suites_state

// The filter submenus made from the registry under Effects.
namespace ps_filter_menus_state {
struct filter_menu {
    std::string category;
    std::vector<sPluginInfo*> items;
    MenuRef menu = nullptr;
};
extern std::vector<filter_menu> g_menus;
}  // namespace ps_filter_menus_state

// The brush plug-ins' stroke loop.
namespace plugin_brushes_state {
extern int npoints;
extern bool stroke_any;
}  // namespace plugin_brushes_state

// The dynamic layers' icons and defaults.
namespace plugin_floater_state {
extern std::vector<plugin_layer_icon> g_icons;
extern void* g_pending_icon;
extern short g_defaults_file;
}  // namespace plugin_floater_state

// The first filter submenus: known once prepared, with their counts of items.
namespace plugin_menus_state {
extern bool g_filter_menu_known;
extern short g_filter_menu_items;
extern bool g_ai_filter_menu_known;
extern short g_ai_filter_menu_items;
}  // namespace plugin_menus_state

// The suite table read from the program's resources, once asked for.
namespace suites_state {
extern std::vector<suite_row>* g_rows;
}  // namespace suites_state

// The user suites' last progress step and the notices given once.
namespace user_suites_state {
extern uint16_t g_last_step;
extern bool g_swatch_noted, g_preview_mode_noted;
}  // namespace user_suites_state
