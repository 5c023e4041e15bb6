// The plug-in host's ties to the program: its alerts, progress and strings, the refresh after a
// file-format call, and the menu picks that reach the plug-ins' entries.
#pragma once

struct DocumentServices;
// The document model's calls into the dynamic layers: invalidation with lens layers, their
// rendering before drawing, and a layer's release when it goes.
void install_plugin_floater_document_services(DocumentServices& s);
void install_plugins_host();
// The materials the Art Material suite samples, and the writers, previews and colour table of
// the pack suite (part of install_plugins_host).
void install_plugin_material_and_pack_services();
// Opens the built-in plug-ins' modules (notes of those left out go to the alert log), starts the
// plug-ins and finishes their menus: the start-up step "plug-ins".
bool start_plugins();
// What the property-list plug-ins' runs need of the program: the filter's target and colours,
// the composited document that export and format modules read, the window of an acquired
// picture (part of start_plugins).
void install_ps_plugin_services();

struct plugin_module_outcome;
// The modules start-up opened and the entries it left out.
const plugin_module_outcome& started_plugin_modules();
// Once start-up has ended: one alert naming every plug-in module it left out; none when it left
// none out.
void alert_plugins_left_out();
