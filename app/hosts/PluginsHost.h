// The plug-in host's ties to the program: its alerts, progress and strings, the refresh after a
// file-format call, and the menu picks that reach the plug-ins' entries.
#pragma once

struct DocumentServices;
// The document model's calls into the dynamic layers: invalidation with lens layers, their
// rendering before drawing, and a layer's release when it goes.
void install_plugin_floater_document_services(DocumentServices& s);
void install_plugins_host();
// The dynamic-layer palette's method, opacity and stacking controls, each the layers palette's
// operation of the same role (part of install_plugins_host).
void install_dynamic_layer_palette_controls();
// What a file-format call that did not fail leaves: the shapes it touched settled, group bounds
// around their members, the lens layers told what changed, the document and the layer and
// channel lists shown again; an acquire selects the layer adjuster. False without a document.
bool refresh_after_plugin_file_call(bool acquire);
// The materials the Art Material suite samples, and the writers, previews and colour table of
// the pack suite (part of install_plugins_host).
void install_plugin_material_and_pack_services();
// Opens the built-in plug-ins' modules (notes of those left out go to the alert log), starts the
// plug-ins and finishes their menus, once: later calls do nothing.
bool start_plugins();
// The start-up step "plug-ins": the first frame does not wait for them. They load (start_plugins)
// on their first need: a menu filled to show or searched for a key, a plug-in, its brush, layer
// kind or file format looked up, a script running one, their outcome asked for; the shell also
// loads them at the first input. after_loading runs once they have (may be null).
void defer_plugins_until_needed(void (*after_loading)());
// Whether they have loaded.
bool plugins_loaded();
// What the property-list plug-ins' runs need of the program: the filter's target and colours,
// the composited document that export and format modules read, the window of an acquired
// picture (part of start_plugins).
void install_ps_plugin_services();

struct plugin_module_outcome;
// The modules start-up opened and the entries it left out (loading them first).
const plugin_module_outcome& started_plugin_modules();
// Once start-up has ended: one alert naming every plug-in module it left out (loading them
// first); none when it left none out.
void alert_plugins_left_out();
