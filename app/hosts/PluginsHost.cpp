#include "app/hosts/PluginsHost.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "app/dialogs/AlertLog.h"
#include "app/dialogs/Alerts.h"
#include "app/dialogs/Progress.h"
#include "app/contents/ContentsManager.h"
#include "app/resources/ToolboxUtilities.h"
#include "fileio/documents/SavingDocuments.h"
#include "fileio/formats/gif/GIFColorTables.h"
#include "fileio/formats/gif/GIFOptions.h"
#include "fileio/formats/jpeg/JPEGOptions.h"
#include "document/layers/Cruiser.h"
#include "materials/CurrentWeave.h"
#include "materials/Gradient.h"
#include "materials/PaperTexture.h"
#include "plugins/host/MaterialSuites.h"
#include "plugins/host/PackSuites.h"
#include "platform/print/PrintDialogExtension.h"
#include "app/resources/IndexStrings.h"
#include "app/startup/BrandedWindow.h"
#include "commands/legacy/LegacyOperations.h"
#include "core/KVStringUTF8.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "tools/cursor/CCursor.h"
#include "window/objects/WindowObjects.h"
#include "plugins/host/PSHostProcs.h"
#include "platform/events/Events.h"
#include "editing/shapes/ShapeCreation.h"
#include "brushes/controls/BrushKinds.h"
#include "palettes/classic/PaletteMenus.h"
#include "palettes/panels/LayerList.h"
#include "palettes/panels/CurrentColors.h"
#include "palettes/panels/LayersSection.h"
#include "app/hosts/LayerCommit.h"
#include "app/workspace/SettingsFile.h"
#include "document/layers/Duplicate.h"
#include "document/undo/UndoServices.h"
#include "plugins/host/PluginFloater.h"
#include "document/layers/Grouping.h"
#include "plugins/host/PluginHost.h"
#include "scripts/registry/BareCommands.h"
#include "scripts/tokens/ScriptTokens.h"
#include "plugins/host/PluginMenus.h"
#include "plugins/host/PluginModules.h"
#include "plugins/host/PluginBrushes.h"
#include "plugins/host/PSImageStrips.h"
#include "plugins/host/PSPlugin.h"
#include "plugins/host/PSPluginCalls.h"
#include "app/hosts/PluginFormats.h"
#include "fileio/documents/ExtraFormats.h"
#include "effects/frame/EffectFrame.h"
#include "plugins/host/PluginRuns.h"
#include "app/files/FileCommands.h"
#include "app/files/FileDialogs.h"
#include "app/workspace/FileDialogLocations.h"
#include "brushes/engine/MethodTable.h"
#include "platform/ui/Dialogs.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"

namespace {

constexpr short kPluginNote = 8;


std::string index_string(short list, short index) {
    TKVStringUTF8 text;
    if (!GetIndexString(text, list, index)) return {};
    return std::string(text);
}

// A pick of the index-th item (from 1) of the dynamic-layers menu.
void invoke_floater(short index) { invoke_AIplugin_floater(index); }

// A pick of an Acquire (way 0), Export (way 1) or filter (way 2) item. The Acquire and Export
// items before the plug-ins' own are the menu's built-in commands: a pick counts the items the
// submenu held when it was prepared, so that it names the same entry the dispatcher counts.
void invoke_picked_plugin(short way, short item, short menu) {
    if (way == 0 || way == 1) item = short(item - (way == 0 ? acquire_start : export_start) + 1);
    invoke_plugin(way, item, menu, nullptr);
}

void to_pascal(const std::string& text, unsigned char* out) {
    const size_t n = text.size() < 255 ? text.size() : 255;
    out[0] = UInt8(n);
    std::memcpy(out + 1, text.data(), n);
}

void install_run_services() {
    plugin_run_services& r = run_services();
    r.choose_file_to_open = [](const unsigned char* title, const OSType* types, FSSpec* out) {
        OSType type = 0;
        const short count = types[1] ? 2 : 1;
        return POpenFileDialog(out, &type, title, count, types, FileLocationMgr::FileOpen());
    };
    r.choose_file_to_save = [](const std::string& prompt, const unsigned char* name, OSType type, FSSpec* out) {
        unsigned char p[256];
        to_pascal(prompt, p);
        return PSaveFileDialog(out, p, name, type, FileLocationMgr::FileSaveAs());
    };
    r.new_document = [](int32_t width, int32_t height) {
        if (width > 16382 || height > 16382) return false;
        const size_t before = buffers.size();
        return new_file(short(width), short(height), new_picture_dpu, new_picture_width_unit, new_picture_height_unit,
                        new_picture_resol_unit, new_picture_paper_color, 0, nullptr) &&
               buffers.size() > before;
    };
    r.front_window = [] {
        // Palettes float above the documents: the front window of the documents' layer.
        WindowRef front = GetFrontWindowOfClass(kDocumentWindowClass, true);
        LmvrEditArea* area = front ? LmvrEditArea::GetFromWindow(front) : nullptr;
        if (!area) return 0;
        LmvrEditArea* current = LmvrEditArea::GetCurrent();
        if (!current) return 3;
        return current->GetWindow() == front ? 1 : 2;
    };
    r.document_name = [](unsigned char* name) {
        canvas* doc = canvas::main_buffer;
        to_pascal(doc ? std::string(doc->getFileName()) : std::string(), name);
    };
    r.note_alert = [](short id, const std::string& text) {
        unsigned char p[256];
        to_pascal(text, p);
        ParamText(p, nullptr, nullptr, nullptr);
        note_alrt(id);
    };
    r.stop_alert = [](short id, const unsigned char* first, const unsigned char* second) {
        ParamText(first, second, nullptr, nullptr);
        stop_alrt(id);
    };
}

// The stroke loop's document: the edit area of a canvas.
LmvrEditArea* area_of(void* document) {
    auto* doc = static_cast<canvas*>(document);
    return doc ? doc->GetEditArea() : nullptr;
}

void install_brush_plugin_services() {
    plugin_brush_services& b = brush_plugin_services();
    b.enter_document = [](void* document) {
        LmvrEditArea* area = area_of(document);
        if (!area) return false;
        SetPortWindowPort(area->GetWindow());
        return true;
    };
    b.to_document = [](void* document, BrushSavePnt* p) {
        LmvrEditArea* area = area_of(document);
        if (!area) return;
        const long in[2] = {p->h, p->v};
        long out[2];
        area->window_fixed_to_picture_fixed(in, out);
        p->h = SInt32(out[0]);
        p->v = SInt32(out[1]);
    };
    b.choose_procedures = [] { set_pen_type(); };
    install_plugin_brush_hooks();
}

constexpr short kCommitToken = 284, kRevertToken = 292;

bool proc_commit_to_floater(short mode, session_channel* c, token_header* h, char** text, bool) {
    return bare_command(mode, c, h, text, kCommitToken, "commit_to_floater",
                        [] { commit_to_floater(nullptr); }, proc_commit_to_floater);
}

bool proc_revert_to_original(short mode, session_channel* c, token_header* h, char** text, bool) {
    return bare_command(mode, c, h, text, kRevertToken, "revert_to_original", [] {
        if (pf_revert_to_original()) rec_token(kRevertToken);
    }, proc_revert_to_original);
}

// A pack suite's preview control keeps the picture it shows and frees it with itself.
template <typename Control>
class KeptPicturePreview : public Control {
public:
    explicit KeptPicturePreview(canvas* picture) : picture_(picture) {}
    ~KeptPicturePreview() override {
        Control::CleanUp();
        Control::SetSource(nullptr);
        dispose_picture(picture_);
    }

private:
    canvas* picture_;
};

template <typename Control, typename Interface>
void* kept_preview(canvas* picture, void* dialog, short item) {
    auto* control = new (std::nothrow) KeptPicturePreview<Control>(picture);
    if (!control) return nullptr;
    control->SetParentCtrl(static_cast<DialogRef>(dialog), item);
    control->SetSource(picture);
    return static_cast<Interface*>(control);
}

// The install folder as the volume and directory numbers of the old file system calls.
bool install_folder(int16_t* volume, int32_t* directory) {
    FSRef ref;
    FSCatalogInfo info{};
    if (!ContentsManager::GetInstance().GetFSRef(kContentInstallDomain, &ref) ||
        FSGetCatalogInfo(&ref, kFSCatInfoVolume | kFSCatInfoNodeID, &info, nullptr, nullptr, nullptr) != noErr)
        return false;
    *volume = int16_t(info.volume);
    *directory = int32_t(info.nodeID);
    return true;
}

}  // namespace

void install_plugin_material_and_pack_services() {
    art_material_services& m = material_services();
    m.grain_get = grain_get;
    m.ramp_scan = ramp_scan;
    m.gradient_rect_changed = [] {
        rectextents();
        test_update_ramp();
    };
    m.current_pattern = [] { return query_operation<picture*>("GetCurrentPatternFromLibrary", nullptr); };
    m.weave_start = weave_start;
    m.weave_get = weave_get;
    m.weave_end = weave_end;

    pack_services& p = pack_services_installed();
    p.write_picture = [](canvas* picture) { return write_out_file(picture, 0, false, false, false); };
    p.set_jpeg_options = set_JPEG_options;
    p.set_gif_options = set_GIF_options;
    p.gif_preview = GIF_preview;
    p.start_color_table = start_create_gif_color_table;
    p.add_to_color_table = add_one_part_to_popularity;
    p.end_color_table = end_create_gif_color_table;
    p.jpeg_preview_control = kept_preview<CJPEGPreviewCtrl, IJPEGPreviewCtrl>;
    p.gif_preview_control = kept_preview<CGIFPreviewCtrl, IGIFPreviewCtrl>;
    p.contents_manager = [] { return static_cast<void*>(&ContentsManager::GetInstance()); };
    p.install_folder = install_folder;
}

void install_plugin_floater_document_services(DocumentServices& s) {
    // Lens layers above a change note what they must render again; the area is drawn again in
    // the window as before, grown by what they will render.
    auto view_inval = s.inval_back;
    static void (*g_view_inval)(canvas*, cruiser*, Rect*, bool, bool) = nullptr;
    g_view_inval = view_inval;
    s.inval_back = [](canvas* c, cruiser* layer, Rect* area, bool redraw, bool include) {
        Rect grown = area ? *area : Rect{0, 0, 0, 0};
        inval_back(c, layer, area ? &grown : nullptr, false, include);
        if (area) *area = grown;
        if (g_view_inval) g_view_inval(c, layer, area, redraw, include);
    };
    s.update_lens = pf_update_lens;
    s.release_plugin = release_plugin_floater;
}

bool refresh_after_plugin_file_call(bool acquire) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return false;
    // The shapes the plug-in changed get their bounds again before the document is drawn.
    plugin_touched_art(nullptr, false, false, true, true);
    // A shape the plug-in moved may have moved out of its group; the lens layers above what
    // changed say what they must render again before the document is drawn.
    for (queue* q = doc->children.next; q != &doc->children; q = q->next)
        compute_group_rect(cruiser::FromLink(q));
    inval_back(doc, nullptr, nullptr, false, false);
    if (document_services().invalidate_view) document_services().invalidate_view(doc, nullptr);
    layers_section_follow_front_document();
    if (acquire) call_operation("set_tool", short(2));
    return true;
}

void install_dynamic_layer_palette_controls() {
    // The dynamic-layer palette's controls are the layers palette's own.
    install_operation("pf_set_composite_method", +[](short method) { call_operation("set_composite_method", method); });
    install_operation("pf_set_opacity", +[](long opacity) {
        call_operation("set_floater_opacity", opacity);
        call_operation("opacity_floating_respond_proc");
    });
    install_operation("pf_front_btn_proc", +[] { call_operation("front_btn_proc"); });
    install_operation("pf_back_btn_proc", +[] { call_operation("back_btn_proc"); });
    install_operation("pf_forwards_btn_proc", +[] { call_operation("forwards_btn_proc"); });
    install_operation("pf_backwards_btn_proc", +[] { call_operation("backwards_btn_proc"); });
}

void install_plugins_host() {
    plugin_host_services& s = plugin_services();
    s.note_alert = [](int32_t code, const std::string& text) {
        std::string copy = text;
        note_alert_plugin(kPluginNote, long(code), copy.data());
    };
    s.report_error = [](const std::string& text) { error(text.c_str()); };
    s.end_progress = [] { wk_done(); };
    s.refresh_document = refresh_after_plugin_file_call;
    s.index_string = index_string;
    s.start_progress = wk_start;
    s.progress_fraction = [](uint16_t fraction, bool allow_abort) { return wk_fraction(UInt16(fraction), allow_abort); };
    s.test_abort = test_abort;
    install_plugin_material_and_pack_services();
    plugins_started_hook = [] { set_splash_screen_info(L"", L""); };
    install_operation("invoke_AIplugin_floater", invoke_floater);
    install_operation("invoke_plugin", invoke_picked_plugin);
    install_run_services();
    install_brush_plugin_services();
    // "Invoke Current Plugin Floater" runs no kind while none is current.
    install_operation("plugin_brush_options", +[] { plugin_brush_options(); });
    install_operation("plugin_brush_has_options", plugin_brush_has_options);
    install_operation("get_current_pfloater", get_current_pfloater);
    install_operation("cur_pfloater_needs_selection", cur_pfloater_needs_selection);
    install_operation("pf_options", +[](cruiser* c) { pf_options(c); });
    install_dynamic_layer_palette_controls();
    plugin_layer_picture_hook = plugin_layer_picture;
    install_operation("pf_revert_to_original", +[] {
        if (pf_revert_to_original()) rec_token(kRevertToken);
    });
    s.open_settings_file = open_settings_file;
    s.close_settings_file = close_settings_file;

    UndoServices u = undo_services();
    u.plugin_undo = pf_private_undo;
    u.plugin_render = pf_render;
    install_undo_services(&u);
    DuplicateServices d = duplicate_services();
    d.copy_plugin = [](cruiser_plugin* src) -> cruiser* { return pf_copy(src); };
    install_duplicate_services(&d);
    const script_handler handlers[] = {proc_commit_to_floater, proc_revert_to_original, proc_plugin};
    add_script_handlers(handlers, 3);
}

namespace {
plugin_module_outcome g_started;
constexpr short kPluginsLeftOutAlert = 592;
}  // namespace

// Property-list filters change what the effects change: the current layer or the document.
void install_ps_plugin_services() {
    ps_plugin_services& p = ps_plugin_services_installed();
    p.choose_target = [](canvas* doc, bool played_back, ps_filter_target* out) {
        EffectRun run;
        if (doc != canvas::main_buffer || !effect_target(run, played_back) || run.channel) return false;
        out->target = run.target;
        out->rect = run.rect;
        out->doc_rect = run.doc_rect;
        out->to_layer = run.to_layer;
        out->masked = run.masked;
        out->whole = !run.masked && run.doc_rect.top == 0 && run.doc_rect.left == 0 &&
                     run.doc_rect.bottom == doc->height && run.doc_rect.right == doc->width;
        return true;
    };
    p.preserve_transparency = [] {
        return effect_services().preserve_transparency && effect_services().preserve_transparency();
    };
    // The plug-in paints with the current colours: the main one and the additional one.
    p.foreground = [] { return uint32_t(fore_rgb_color & 0xFFFFFFu); };
    p.background = [] { return uint32_t(back_rgb_color & 0xFFFFFFu); };
    ps_strip_services& strips = ps_strip_services_installed();
    strips.open_document_window = [](canvas* doc) { return make_edit_window(doc, false, nullptr); };
    strips.built_picture_name = ps_acquiring_name;
    strips.new_picture_paper_color = [] { return new_picture_paper_color; };
    // Export and format modules are handed the document as its window shows it, every layer
    // composited.
    strips.start_composite = composite_start;
    strips.read_composite = [](canvas* doc, int32_t row, int32_t column, int32_t count,
                               UInt32* out) {
        pb_get_composited(doc, short(row), short(column), short(count), out, false, false, false);
    };
    p.refresh = [](canvas* doc) {
        if (document_services().invalidate_view) document_services().invalidate_view(doc, nullptr);
        if (effect_services().menu_update) effect_services().menu_update();
    };
    p.push_cursor = Vexlo::Lumivar::CCursor::push_cursor;
    p.pop_cursor = Vexlo::Lumivar::CCursor::pop_cursor;
    // A plug-in's own dialog passes the events it does not take on: the program's windows
    // behind it draw (and show their activation) through their window objects.
    ps_services().install_folder = [] {
        return ContentsManager::GetInstance().GetFolder(kContentInstallDomain);
    };
    ps_services().window_event = [](EventRecord* event) {
        WindowObject* object = find_object(reinterpret_cast<WindowRef>(uintptr_t(event->message)));
        if (!object) return;
        if (event->what == updateEvt)
            object->update_event(event);
        else
            object->activate_event(event);
    };
}

namespace {

bool g_loading = false, g_loaded = false;
void (*g_after_late_load)() = nullptr;

void show_plugins_left_out() {
    const std::string names = left_out_names(g_started);
    if (names.empty()) return;
    unsigned char text[256];
    const size_t n = std::min<size_t>(names.size(), 255);
    text[0] = UInt8(n);
    std::memcpy(text + 1, names.data(), n);
    ParamText(text, nullptr, nullptr, nullptr);
    caution_alrt(kPluginsLeftOutAlert);
}

void load_plugins() {
    // The Print dialog's extensions lie in the same folder.
    PMSetDialogExtensionFolder(plugin_folder_for_start_up());
    g_started = load_plugin_modules(plugin_folder_for_start_up(),
                                    [](const std::string& note) { append_alert_log(note); });
    install_plugins();
    after_install_plugins();
    append_stroke_brush_items(palette_menu(kStrokeTypeMenu));
    // The property-list plug-ins are only registered: each is loaded when it runs.
    std::vector<std::string> ps_left_out;
    load_ps_plugins(plugin_folder_for_start_up(), [](const std::string& note) { append_alert_log(note); },
                    &ps_left_out);
    // The alert after start-up names these too, a file both lists name once.
    for (const std::string& name : ps_left_out)
        if (std::find(g_started.left_out.begin(), g_started.left_out.end(), name) == g_started.left_out.end())
            g_started.left_out.push_back(name);
    install_ps_plugin_services();
    add_ps_filter_menus();
    add_ps_acquire_export_items();
    install_extra_format_provider(&ps_format_provider());
}

// Once: what looks a plug-in up while they load sees them as they come, as it did at start-up.
void load_plugins_once() {
    if (g_loaded || g_loading) return;
    g_loading = true;
    load_plugins();
    g_loading = false;
    g_loaded = true;
    plugins_needed_hook = nullptr;
    if (g_after_late_load) g_after_late_load();
}

// Every menu is filled before it shows or is searched for a key: the Effects menu, the
// dynamic-layer and brush menus and the Acquire and Export lists are then complete.
OSStatus load_before_a_menu_shows(UInt32 kind, MenuRef, void*) {
    if (kind == kEventMenuPopulate) load_plugins_once();
    return eventNotHandledErr;
}

}  // namespace

const plugin_module_outcome& started_plugin_modules() {
    load_plugins_once();
    return g_started;
}

void alert_plugins_left_out() {
    load_plugins_once();
    show_plugins_left_out();
}

bool start_plugins() {
    load_plugins_once();
    return true;
}

void defer_plugins_until_needed(void (*after_loading)()) {
    if (g_loaded) return;
    g_after_late_load = after_loading;
    plugins_needed_hook = load_plugins_once;
    InstallMenuEventHandler(load_before_a_menu_shows, nullptr);
    // Its formats come from the registry, whose first reading loads the plug-ins.
    install_extra_format_provider(&ps_format_provider());
}

bool plugins_loaded() { return g_loaded; }
