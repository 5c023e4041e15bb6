// The host's records of its plug-ins and the calling convention: one record per started
// plug-in, one instance per entry it registered, and the load, lock, call and unload protocol
// around every request.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Queue.h"
#include "platform/files/Files.h"
#include "plugins/host/PluginInterface.h"

class IKVFile;

constexpr short kBuiltInPluginKind = 6;

// One started plug-in; kept for the life of the process once it registered something.
struct code_module {
    queue link;
    short kind;
    IKVFile* file;          // none for a built-in plug-in
    short resource_file;    // current around every call
    // The plug-in's own word, pointer-sized so that a plug-in may keep an address in it.
    void* globals;
    int32_t lock_count;     // loaded while above 0
    int32_t layer_holds;    // dynamic layers that keep it loaded
    AIPluginMain entry;
};

// One registered entry.
struct AI_plugin_instance {
    queue link;
    uint8_t photoshop_style;  // 0 for these entries
    short in_menu;            // 1 when the entry owns an item of a counted menu
    void* plugin_ref;
    short role;
    short plugin_id;
    int32_t plugin_type;
    int32_t reserved;
    uint32_t file_type;
    FSSpec last_file;
    int32_t filter_parameters;
    wchar_t menu_text[128];
    unsigned char identifier[32];
    int32_t options;
    short brush_menu_number;
    short kind;
    code_module* owner;
};

// What the host needs of the program around its calls, installed at start-up; each may be
// left empty.
struct plugin_host_services {
    // The plug-in note alert with the code's four characters and the text (logged while
    // alerts are off).
    void (*note_alert)(int32_t code, const std::string& text) = nullptr;
    // The error display, for faults of the plug-in's registration.
    void (*report_error)(const std::string& text) = nullptr;
    void (*end_progress)() = nullptr;
    // After a file-format call that succeeded or was stopped: settle the shapes the plug-in
    // touched, redraw the document, rebuild the channel list and the layers palette; after
    // an acquire with a menu item also take the layer adjuster. False when there is no
    // document (nothing done).
    bool (*refresh_document)(bool acquire) = nullptr;
    // The modifier keys held now, read without taking an event.
    uint16_t (*current_modifiers)() = nullptr;
    // A string of a list in the program's resources, as UTF-8; empty when missing.
    std::string (*index_string)(short list, short index) = nullptr;
    // The settings resource file made current for one read or write (its reference, or -1;
    // previous receives the file current before), and closed again.
    short (*open_settings_file)(bool write, short* previous) = nullptr;
    void (*close_settings_file)(short file, short previous) = nullptr;
    // The progress display: opened with its title (a Pascal string), a fraction of 65535 shown
    // (false when the user stopped), and the program's abort test.
    void (*start_progress)(const unsigned char* title) = nullptr;
    bool (*progress_fraction)(uint16_t fraction, bool allow_abort) = nullptr;
    bool (*test_abort)() = nullptr;
};
plugin_host_services& plugin_services();

extern queue code_modules;
extern code_module* gCodeModule;
extern bool added_plugin;
extern AI_plugin_instance* gPcp;
extern AIPluginMain gCodePtr;
extern short gProgressActive;
extern long cacheHits, cacheMisses;

// Kinds 2 to 4.
bool is_file_format_kind(short kind);

AIErr load_AIplugin(AI_plugin_instance* instance, bool reload);
AIErr unload_AIplugin(AI_plugin_instance* instance);
AIErr call_AIplugin_basic(AI_plugin_instance* instance, const char* selector, void* message);
AIErr call_AIplugin(AI_plugin_instance* instance, const char* selector, void* message);
void AI_plugin_preprocess(AI_plugin_instance* instance);
void AI_plugin_postprocess(AI_plugin_instance* instance, AIErr result);
// A menu pick of the entry: About with the Control key held, else the kind's request.
AIErr invoke_AIplugin_with_PCP(AI_plugin_instance* instance, void* message);
// A pick of the index-th item (from 1) of the dynamic-layers menu.
AIErr invoke_AIplugin_floater(short index);
AI_plugin_instance* find_PCP_for_floater(short index);

// The name shown for a plug-in in messages: its file's base name, or "built-in plug-in".
std::string plugin_display_name(const code_module* module);

// The entry points of the built-in plug-ins registered so far, in registry order.
std::vector<AIPluginMain> registered_builtin_entries();
