/*
 * Puts the plug-in host's process-wide state back to its starting values between tests, one group
 * of globals per function. The host's own reset drains the plug-in lists and the code modules,
 * then calls the menu and brush resets; the other groups have to be reset by their own calls.
 * Order matters there: the menu reset reinitializes the list heads without visiting the entries,
 * so entries still linked at that point could no longer be reached and freed.
 */
#include "tests/support/plugins/PluginTesting.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "commands/menus/MenuBars.h"
#include "commands/update/LegacyMenuTable.h"
#include "core/Queue.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Menus.h"
#include "plugins/host/ArtSuites.h"
#include "plugins/host/HostState.h"
#include "plugins/host/MaterialSuites.h"
#include "plugins/host/PSPlugin.h"
#include "plugins/host/PSPluginRegistry.h"
#include "plugins/host/PluginBrushes.h"
#include "plugins/host/PluginFloater.h"
#include "plugins/host/PluginHost.h"
#include "plugins/host/PluginMenus.h"
#include "plugins/host/Suites.h"
#include "plugins/host/UserSuites.h"

void reset_art_suites_for_tests() {
    using namespace art_suites_state;
    g_group_count = 0;
    std::fill(std::begin(g_group_cache), std::end(g_group_cache), nullptr);
    // The stack and its pending entries are cleared over their whole length, not just up to
    // g_hole_depth, so no level above the current depth keeps an old reference.
    std::fill(std::begin(g_hole_stack), std::end(g_hole_stack), hole_level{nullptr, nullptr});
    std::fill(std::begin(g_hole_pending), std::end(g_hole_pending), nullptr);
    g_hole_depth = 0;
}

void reset_material_suites_for_tests() {
    using namespace material_suites_state;
    // The lock is ended through the services still installed, so this has to come before they are
    // replaced by empty ones.
    if (g_weave_locked && material_services().weave_end) material_services().weave_end();
    g_weave_locked = false;
    material_services() = art_material_services{};
}

void reset_ps_filter_menus_for_tests() {
    using namespace ps_filter_menus_state;
    // Looked up only when there are submenus: the lookup enters the name in the menu map.
    MenuRef effects = g_menus.empty() ? nullptr : GetMenuInfo("MenuEffects|Effects").menu;
    for (filter_menu& f : g_menus)
        if (f.menu) {
            // The menu tables and the Effects item that lead to the submenu go before it: the
            // menu updates walk every table entry's menu.
            const MenuID id = GetMenuID(f.menu);
            remove_menu_from_menu_table(id);
            // Items are numbered from 1, and deleting one moves the later ones down, so the walk
            // goes backwards: with five items, deleting item 4 moves only item 5, already looked
            // at. Without an Effects menu the count is 0 and nothing is walked.
            for (MenuItemIndex i = effects ? MenuItemIndex(CountMenuItems(effects)) : 0; i >= 1; --i) {
                MenuRef sub = nullptr;
                if (GetMenuItemHierarchicalMenu(effects, i, &sub) == noErr && sub == f.menu)
                    DeleteMenuItem(effects, i);
            }
            // The menu leaves the menu bar by its ID before its memory is released; the ID was
            // read while the menu still existed.
            DeleteMenu(id);
            DisposeMenu(f.menu);
        }
    g_menus.clear();
}

void reset_ps_plugins_for_tests() {
    // The count is kept apart from the list, so both are reset together.
    ps_plugin_list().clear();
    num_plugins = 0;
}

void reset_plugin_brushes_for_tests() {
    using namespace plugin_brushes_state;
    plugin_brush_pcp = nullptr;
    npoints = 0;
    stroke_any = false;
    brush_plugin_services() = plugin_brush_services{};
}

void reset_plugin_floaters_for_tests() {
    using namespace plugin_floater_state;
    for (plugin_layer_icon& icon : g_icons)
        if (icon.picture) DisposeHandle(icon.picture);
    g_icons.clear();
    // The pending icon is only forgotten here, not disposed of.
    g_pending_icon = nullptr;
    lensCount = 0;
    npfloaters = 0;
    cur_pfloater_name.clear();
    g_defaults_file = kResFileNotOpened;
}

void free_plugin_entries_for_tests() {
    for (queue* list : {&plugin_acquires, &plugin_exports, &plugin_floater_pcps, &plugin_brushes,
                        &plugin_output_previews})
        while (!emptyqueue(list)) {
            // The entry is unlinked before it is freed, so the list stays walkable. Freeing
            // through the link's address requires the link to be the first member of a malloc'ed
            // entry.
            queue* q = list->next;
            remqueue(q);
            std::free(q);
        }
}

void reset_plugin_menus_for_tests() {
    using namespace plugin_menus_state;
    for (queue* q : {&plugin_acquires, &plugin_exports, &plugin_floater_pcps, &plugin_brushes,
                     &plugin_output_previews})
        initqueue(q);
    // The stroke brushes' menu is the host's own copy of its resource (never in the menu bar).
    if (pstrokebrush_menuH) DisposeMenu(pstrokebrush_menuH);
    // The method brushes' menu is the host's own copy too, placed among the submenus.
    if (pmethodbrush_menuH) {
        DeleteMenu(GetMenuID(pmethodbrush_menuH));
        DisposeMenu(pmethodbrush_menuH);
    }
    // The acquire, export, floater and AIplugin menus are only forgotten; the two brush menus were
    // disposed of above.
    acquire_menuH = export_menuH = pfloater_menuH = pmethodbrush_menuH = pstrokebrush_menuH =
        AIplugin_menuH = nullptr;
    nacquires = acquire_start = nexports = export_start = npfloater_pcps = npoutput_previews = 0;
    max_filter_menu_id = kFirstFilterMenuID;
    nfilters = start_illustrator_menus = aiplugin_filter_menu_start = 0;
    method_brush_menu_count = 100;
    stroke_brush_menu_count = 10;
    g_filter_menu_known = g_ai_filter_menu_known = false;
    g_filter_menu_items = g_ai_filter_menu_items = 0;
    // The kind last picked, which the repeat command would run again.
    cur_pfloater_name.clear();
}

void reset_plugin_host_for_tests() {
    free_plugin_entries_for_tests();
    while (!emptyqueue(&code_modules)) {
        queue* q = code_modules.next;
        remqueue(q);
        std::free(q);
    }
    gCodeModule = nullptr;
    added_plugin = false;
    gPcp = nullptr;
    gCodePtr = nullptr;
    gProgressActive = 0;
    reset_plugin_menus_for_tests();
    reset_plugin_brushes_for_tests();
}

void forget_suite_rows_for_tests() {
    using namespace suites_state;
    delete g_rows;
    // Cleared so that a second call deletes null, which does nothing.
    g_rows = nullptr;
}

void reset_user_suites_for_tests() {
    using namespace user_suites_state;
    g_last_step = 0;
    g_swatch_noted = g_preview_mode_noted = false;
    // The host reset clears this same flag.
    gProgressActive = 0;
}
