// Test hooks of the plug-in host: each forgets what its part of the host keeps for the process,
// so that the next test starts as the program does. Nothing a plug-in still holds is freed.
#pragma once

// The art suites' reference cache and compound-path walks.
void reset_art_suites_for_tests();
// The material suites' weave lock (ended) and services.
void reset_material_suites_for_tests();
// The filter submenus under Effects (removed from the menu bar).
void reset_ps_filter_menus_for_tests();
// Every record of the filter plug-ins' registry.
void reset_ps_plugins_for_tests();
// The brush plug-ins' stroke loop and services.
void reset_plugin_brushes_for_tests();
// The dynamic layers' icons, the suite and the counts.
void reset_plugin_floaters_for_tests();
// Frees every instance of the host's lists.
void free_plugin_entries_for_tests();
// The host's lists (emptied, not freed), menus and counts.
void reset_plugin_menus_for_tests();
// Every record and instance, with the menus and the brushes.
void reset_plugin_host_for_tests();
// The suite table read, so that a test can read it again from other resources.
void forget_suite_rows_for_tests();
// The user suites' progress and notices.
void reset_user_suites_for_tests();
