// The object through which the program runs one registered property-list plug-in, and the
// filter submenus made from the registry: one submenu a category under Effects, one item a
// filter, each pick run on the current document with undo, redrawn and recorded for scripts.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/MacTypes.h"
#include "plugins/host/PSPluginRegistry.h"

class canvas;
class picture;

struct APIPSPluginInfo {
    uint32_t kind_mask = 0;
    std::string name;
    std::string category;
};

// What a filter changes: the document or its current layer, the area in the target's and in
// the document's coordinates.
struct ps_filter_target {
    picture* target = nullptr;
    Rect rect{0, 0, 0, 0};
    Rect doc_rect{0, 0, 0, 0};
    bool to_layer = false;
    bool masked = false;  // the selection is not a rectangle
    bool whole = false;   // the area is the whole document or layer
};

// What filter runs need of the program, installed at start-up.
struct ps_plugin_services {
    // Chooses the current document's target (a layer that is not plain pixels converted,
    // without a dialog when played back); false when there is nothing a filter can change.
    bool (*choose_target)(canvas* document, bool played_back, ps_filter_target* out) = nullptr;
    bool (*preserve_transparency)() = nullptr;
    // The current colours, 0x00RRGGBB.
    uint32_t (*foreground)() = nullptr;
    uint32_t (*background)() = nullptr;
    // After a run: the document drawn again, menus brought up to date.
    void (*refresh)(canvas* document) = nullptr;
    // Keeps the cursor shown before a run, and shows it again after.
    void (*push_cursor)() = nullptr;
    void (*pop_cursor)() = nullptr;
};
ps_plugin_services& ps_plugin_services_installed();

constexpr short kPSNoUndoAlert = 249;

class TPSPlugin {
public:
    explicit TPSPlugin(sPluginInfo* record) : record_(record) {}
    // 0, -1 when the filter cannot run on the document, or an error. Recorded parameters
    // (a script's playback; -1 for none) pass to the record.
    int32_t DoFilter(canvas* document, Handle recorded_parameters);
    // A new document in its own window from an acquire module; 0 or an error.
    int32_t DoAcquire(canvas** out);
    // The composited document to an export module; 0 or an error (a cancel 0x80010080).
    int32_t DoExport(canvas* document);
    // A file read by a format module into a new document, in its own window unless the caller
    // (the file layer) makes one.
    int32_t DoOpen(canvas** out, const std::string& path, bool in_window = true);
    // The composited document written by a format module over the file (options asked unless
    // kept); a cancel gives 0x80010080.
    int32_t DoSave(canvas* document, const std::string& path, bool keep_options);
    int32_t DoSaveOptions(canvas*) { return 0; }
    // 0x80010006 for anything but a format module.
    int32_t GetFileTypes(OSType* main_type, const OSType** types, int32_t* type_count,
                         const OSType** extensions, int32_t* extension_count) const;
    int32_t GetInfo(APIPSPluginInfo* out) const;
    int32_t CanIOpenFile(const std::string&) const { return int32_t(0x80010006u); }
    // A module's parameters are neither handed out nor taken: 0x80010006.
    int32_t GetParam(Handle*) const { return int32_t(0x80010006u); }
    int32_t SetParam(Handle) { return int32_t(0x80010006u); }

private:
    sPluginInfo* record_;
};

// False only for the one filter whose parameters are not recorded.
bool Recordable(const std::string& category, const std::string& name);

// The filter submenus: made from the registry under Effects (once), their titles and items
// for playback, and the run of a pick.
void add_ps_filter_menus();
bool ps_filter_menu_title(int16_t index, unsigned char* title);
bool ps_filter_item_text(int16_t index, int16_t item, unsigned char* text);
int16_t run_ps_filter(int16_t item, int16_t menu, void* parameters);
// The acquire and export modules as items of File > Acquire and Export, after the items there.
void add_ps_acquire_export_items();
int16_t run_ps_acquire_or_export(int16_t type, int16_t index);
// The name of the picture an acquire module is building.
std::string ps_acquiring_name();
