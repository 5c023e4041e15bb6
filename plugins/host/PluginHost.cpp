#include "plugins/host/PluginHost.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "palettes/classic/CompiledInterface.h"
#include "platform/events/Events.h"
#include "platform/resources/Resources.h"
#include "plugins/host/PluginBrushes.h"
#include "plugins/host/PluginMenus.h"
#include "plugins/host/Suites.h"

queue code_modules = {&code_modules, &code_modules};
code_module* gCodeModule = nullptr;
bool added_plugin = false;
AI_plugin_instance* gPcp = nullptr;
AIPluginMain gCodePtr = nullptr;
short gProgressActive = 0;
long cacheHits = 0, cacheMisses = 0;

namespace {

// The registry of built-in plug-ins, made on first use: the plug-ins' static objects may be
// constructed before anything of this file.
std::vector<AI_Integrated_Plugin*>& registry() {
    static auto* plugins = new std::vector<AI_Integrated_Plugin*>;
    return *plugins;
}

// The file this one string list the failures of file-format calls names.
constexpr short kDocumentNames = 400;
constexpr short kFileFormatFailed = 110;

bool same(const char* a, const char* b) { return a && std::strcmp(a, b) == 0; }

}  // namespace

plugin_host_services& plugin_services() {
    static plugin_host_services services;
    return services;
}

AI_Integrated_Plugin::AI_Integrated_Plugin(AIPluginMain entry) : fEntry(entry) {
    registry().push_back(this);
}

AI_Integrated_Plugin::~AI_Integrated_Plugin() {
    auto& r = registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

std::vector<AIPluginMain> registered_builtin_entries() {
    std::vector<AIPluginMain> out;
    for (const AI_Integrated_Plugin* plugin : registry()) out.push_back(plugin->entry());
    return out;
}

void AI_Integrated_Plugin::AddInternalPlugins() {
    // A copy: a plug-in's start-up may construct or destroy registrations.
    const std::vector<AI_Integrated_Plugin*> plugins = registry();
    for (AI_Integrated_Plugin* plugin : plugins) plugin->Add();
}

void AI_Integrated_Plugin::Add() {
    auto* module = static_cast<code_module*>(std::calloc(1, sizeof(code_module)));
    if (!module) return;
    module->kind = kBuiltInPluginKind;
    module->file = nullptr;
    module->resource_file = CurResFile();
    module->entry = fEntry;
    insqueue(code_modules.previous, &module->link);
    added_plugin = false;
    gCodeModule = module;
    AI_plugin_instance scratch{};
    scratch.owner = module;
    call_AIplugin(&scratch, ai_selector::kStartup, nullptr);
    // The scratch instance ends here: no later suite call may find it current.
    gPcp = nullptr;
    if (!added_plugin) {
        remqueue(&module->link);
        std::free(module);
    }
    gCodeModule = nullptr;
}

bool is_file_format_kind(short kind) {
    return kind == kEntryAcquire || kind == kEntryExport || kind == kEntryReadNoMenu;
}

AIErr load_AIplugin(AI_plugin_instance* instance, bool reload) {
    if (!instance || !instance->owner) return kBadParameterErr;
    code_module* module = instance->owner;
    if (module->lock_count > 0) {
        ++module->lock_count;
        return kNoErr;
    }
    AIErr result = kNoErr;
    if (reload) result = call_AIplugin_basic(instance, ai_selector::kReload, nullptr);
    // Loaded even when the reload failed: the caller answers 'NAM?' and sends nothing more,
    // and the plug-in is not told to unload what it may not have loaded.
    module->lock_count = 1;
    return result;
}

AIErr unload_AIplugin(AI_plugin_instance* instance) {
    if (!instance || !instance->owner) return kBadParameterErr;
    code_module* module = instance->owner;
    if (module->lock_count <= 0) return kNoErr;
    if (--module->lock_count > 0) return kNoErr;
    return call_AIplugin_basic(instance, ai_selector::kUnload, nullptr);
}

AIErr call_AIplugin_basic(AI_plugin_instance* instance, const char* selector, void* message) {
    if (!instance || !instance->owner) return kBadParameterErr;
    code_module* module = instance->owner;
    gCodePtr = module->entry;
    if (!module->entry) return kNameErr;
    if (same(selector, ai_selector::kLock)) ++module->lock_count;
    AIPluginMessage own{};
    auto* head = message ? static_cast<AIPluginMessage*>(message) : &own;
    head->plugin_ref = instance->plugin_ref;
    head->globals = module->globals;
    head->basic = &gBasicSuite;
    const bool file_format = is_file_format_kind(instance->kind);
    if (file_format) AI_plugin_preprocess(instance);
    const AIErr result = module->entry(selector, head);
    module->globals = head->globals;
    if (file_format) AI_plugin_postprocess(instance, result);
    if (same(selector, ai_selector::kUnlock)) --module->lock_count;
    return result;
}

AIErr call_AIplugin(AI_plugin_instance* instance, const char* selector, void* message) {
    const ResFileRefNum saved = CurResFile();
    gPcp = instance;
    if (load_AIplugin(instance, !same(selector, ai_selector::kStartup)) != kNoErr) return kNameErr;
    UseResFile(instance->owner->resource_file);
    const AIErr result = call_AIplugin_basic(instance, selector, message);
    unload_AIplugin(instance);
    UseResFile(saved);
    return result;
}

void AI_plugin_preprocess(AI_plugin_instance*) {
    cacheMisses = 0;
    cacheHits = 0;
    gProgressActive = 0;
}

std::string plugin_display_name(const code_module* module) {
    (void)module;  // built-in plug-ins are the only ones, and they have no file
    return "built-in plug-in";
}

void AI_plugin_postprocess(AI_plugin_instance* instance, AIErr result) {
    plugin_host_services& s = plugin_services();
    if (gProgressActive) {
        if (s.end_progress) s.end_progress();
        gProgressActive = 0;
    }
    if (result != kNoErr && result != kUserStopErr) {
        std::string format = s.index_string ? s.index_string(kDocumentNames, kFileFormatFailed) : "";
        if (format.empty()) format = "%s could not finish.";
        // The program's own format with one string: only its first "%s" is filled.
        const std::string name = plugin_display_name(instance ? instance->owner : nullptr);
        const size_t at = format.find("%s");
        if (at != std::string::npos) format.replace(at, 2, name);
        if (s.note_alert) s.note_alert(result, format);
        return;
    }
    if (s.refresh_document) s.refresh_document(instance && instance->kind == kEntryAcquire);
}

AIErr invoke_AIplugin_with_PCP(AI_plugin_instance* instance, void* message) {
    plugin_host_services& s = plugin_services();
    const uint32_t modifiers = s.current_modifiers ? s.current_modifiers() : GetCurrentKeyModifiers();
    // The reload below reaches the plug-in before any call sets the instance current.
    gPcp = instance;
    AIErr result = load_AIplugin(instance, true);
    if (result != kNoErr) return result;
    if (modifiers & controlKey) {
        result = call_AIplugin(instance, ai_selector::kAbout, nullptr);
    } else if (is_file_format_kind(instance->kind)) {
        result = call_AIplugin(instance, ai_selector::kGetFileFormatParameters, message);
        if (result == kNoErr) result = call_AIplugin(instance, ai_selector::kGoFileFormat, message);
    } else if (instance->kind == kEntryFloater) {
        result = call_AIplugin(instance, ai_selector::kFloaterMenuHit, message);
    } else {
        result = call_AIplugin(instance, ai_selector::kGetFilterParameters, message);
        if (result == kNoErr) result = call_AIplugin(instance, ai_selector::kGoFilter, message);
    }
    unload_AIplugin(instance);
    if (application_resource_file() != kResFileNotOpened) UseResFile(application_resource_file());
    return result;
}

AI_plugin_instance* find_PCP_for_floater(short index) {
    if (index < 1) return nullptr;
    need_plugins();
    short n = 0;
    for (queue* q = plugin_floater_pcps.next; q != &plugin_floater_pcps; q = q->next)
        if (++n == index) return reinterpret_cast<AI_plugin_instance*>(q);
    return nullptr;
}

AIErr invoke_AIplugin_floater(short index) {
    AI_plugin_instance* instance = find_PCP_for_floater(index);
    if (!instance) return kBadParameterErr;
    // The kind picked becomes the current one, which the repeat command runs again.
    cur_pfloater_name = instance->menu_text;
    PFloaterMessage message{};
    return invoke_AIplugin_with_PCP(instance, &message);
}
