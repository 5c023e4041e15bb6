#include "app/hosts/PluginsHost.h"

#include "app/dialogs/AlertLog.h"
#include "app/dialogs/Alerts.h"
#include "app/dialogs/Progress.h"
#include "app/resources/IndexStrings.h"
#include "app/startup/BrandedWindow.h"
#include "commands/legacy/LegacyOperations.h"
#include "core/KVStringUTF8.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "editing/shapes/ShapeCreation.h"
#include "palettes/panels/LayersSection.h"
#include "plugins/host/PluginHost.h"
#include "plugins/host/PluginMenus.h"
#include "plugins/host/PluginModules.h"

namespace {

constexpr short kPluginNote = 8;

bool refresh_document(bool acquire) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return false;
    // The shapes the plug-in changed get their bounds again before the document is drawn.
    plugin_touched_art(nullptr, false, false, true, true);
    if (document_services().invalidate_view) document_services().invalidate_view(doc, nullptr);
    layers_section_follow_front_document();
    if (acquire) call_operation("set_tool", short(2));
    return true;
}

std::string index_string(short list, short index) {
    TKVStringUTF8 text;
    if (!GetIndexString(text, list, index)) return {};
    return std::string(text);
}

// A pick of the index-th item (from 1) of the dynamic-layers menu.
void invoke_floater(short index) { invoke_AIplugin_floater(index); }

// A pick of an Acquire (way 0) or Export (way 1) item; the items before the plug-ins' own are
// the menu's built-in commands. The file-format request carries the head only.
void invoke_plugin(short way, short item, short) {
    queue* list = way == 0 ? &plugin_acquires : way == 1 ? &plugin_exports : nullptr;
    if (!list) return;
    const short start = way == 0 ? acquire_start : export_start;
    AI_plugin_instance* instance = find_in_menu_entry(list, short(item - start + 1));
    if (!instance) return;
    AIPluginMessage message{};
    invoke_AIplugin_with_PCP(instance, &message);
}

}  // namespace

void install_plugins_host() {
    plugin_host_services& s = plugin_services();
    s.note_alert = [](int32_t code, const std::string& text) {
        std::string copy = text;
        note_alert_plugin(kPluginNote, long(code), copy.data());
    };
    s.report_error = [](const std::string& text) { error(text.c_str()); };
    s.end_progress = [] { wk_done(); };
    s.refresh_document = refresh_document;
    s.index_string = index_string;
    plugins_started_hook = [] { set_splash_screen_info(L"", L""); };
    install_operation("invoke_AIplugin_floater", invoke_floater);
    install_operation("invoke_plugin", invoke_plugin);
    // "Invoke Current Plugin Floater" runs no kind while none is current.
    install_operation("get_current_pfloater", get_current_pfloater);
}

namespace {
plugin_module_outcome g_started;
}  // namespace

const plugin_module_outcome& started_plugin_modules() { return g_started; }

bool start_plugins() {
    g_started = load_plugin_modules(plugin_folder_for_start_up(),
                                    [](const std::string& note) { append_alert_log(note); });
    install_plugins();
    after_install_plugins();
    return true;
}
