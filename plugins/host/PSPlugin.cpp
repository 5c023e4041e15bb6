/*
 * Runs one registered plug-in against the program's documents and builds the menus that start such
 * runs. A run follows one frame: a strategy fills an image-info struct with callbacks, its last
 * call before the plug-in is made, the plug-in is prepared, executed and released, and the
 * strategy is torn down. Filters add undo, selection, redraw and script recording around that
 * frame. The menu builders keep registry records in lists whose order gives the menu IDs and item
 * numbers, and the run functions turn those numbers back into records, so the lists must not be
 * reordered once menus exist.
 */
#include "plugins/host/PSPlugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "commands/menus/MenuBars.h"
#include "commands/update/LegacyMenuTable.h"
#include "core/KVStringUTF8.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/ObeyFrisket.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "platform/core/MacMemory.h"
#include "platform/ui/Menus.h"
#include "plugins/host/HostState.h"
#include "plugins/host/PSAcquireExportRunner.h"
#include "plugins/host/PSFilterRunner.h"
#include "plugins/host/PSFormatRunner.h"
#include "plugins/host/PSHostProcs.h"
#include "plugins/host/PSImageStrips.h"
#include "plugins/host/PSPluginCalls.h"
#include "plugins/host/PluginMenus.h"
#include "plugins/host/PluginRuns.h"
#include "scripts/registry/ScriptRegistry.h"

namespace ps_filter_menus_state {
// Position is identity here: the entry at i owns menu ID kFirstFilterMenuID + i, and its items
// stand in menu order. The entries hold plain pointers to registry records, so those records must
// outlive the menus.
std::vector<filter_menu> g_menus;
}  // namespace ps_filter_menus_state
using namespace ps_filter_menus_state;

namespace {

// out must have room for 256 bytes, one for the length and up to 255 characters. Longer text is
// cut: 300 bytes give a length byte of 255. No terminating zero is written.
void to_pascal(const std::string& text, unsigned char* out) {
    const size_t n = std::min<size_t>(text.size(), 255);
    out[0] = uint8_t(n);
    std::memcpy(out + 1, text.data(), n);
}

// Whether the Pascal-less text's characters equal the start of the other.
bool starts(const std::string& text, const char* other) {
    // text is the one that may be shorter: "Blade" matches "BladePro...", but "BladePro... 2" does
    // not. The length test states that rule outright, beside the comparison of text.size()
    // characters.
    return std::strncmp(text.c_str(), other, text.size()) == 0 && text.size() <= std::strlen(other);
}

// In the order their items are added; run_ps_acquire_or_export looks a module up by its 1-based
// place in these lists.
std::vector<sPluginInfo*> g_acquires, g_exports;
// Kept after the run ends, until the next acquire or open replaces it.
std::string g_acquiring;

// The common frame's end: the plug-in released with the run's result, the strategy torn down.
int32_t finish_run(sPluginInfo* record, bool prepared, sImageInfo& info, int32_t err,
                   OSType subtype = 0) {
    // Release is paired with a successful prepare only, and its return value replaces err, so a
    // caller must judge success by what comes back from here. The subtype has to be the one given
    // to PreparePluginForExecution.
    if (prepared) err = ReleasePlugin(record, subtype, err);
    if (info.destructor) info.destructor(&info);
    return err;
}

// A run its user stopped: the module's own stop (-128, which the runners hand on as 128) is the
// program's cancel.
int32_t stopped_as_cancel(int32_t err) {
    return err == kPSUserCancelled || err == 128 ? kPSHostCancelled : err;
}

// The common frame's start for a run that reads the document: the strategy set over its picture,
// its size known once the strategy's last call before the plug-in has run.
int32_t start_document_run(sImageInfo& info, sAppStruct& state, canvas* doc,
                           void (*strategy)(sImageInfo&, sAppStruct&)) {
    // The strategy must come first because it supplies last_call_before_plugin, and the document
    // and picture must be in state before that call. info and state are the caller's locals and
    // have to live until finish_run. doc is used unchecked, so callers test it for null.
    Initialize_ImageInfo_For_AppImage(info.host);
    strategy(info, state);
    state.document = doc;
    state.source = state.target = &doc->pd;
    const int32_t err = info.last_call_before_plugin(&info);
    info.host.width = doc->width;
    info.host.height = doc->height;
    return err;
}

// A filter that leaves the selection to the host: its result over the area mixed back toward
// the undo record's copy by the selection's soft edge, and kept only where the selection is.
void apply_through_selection(canvas* doc, const ps_filter_target& t) {
    // Leaving on a width of zero or less matters: a negative width cast to size_t would ask for an
    // enormous vector.
    const short width = short(t.rect.right - t.rect.left);
    if (width <= 0) return;
    std::vector<UInt32> now(static_cast<size_t>(width)), before(static_cast<size_t>(width));
    // Row by row: the filter's result is read, the undo copy of the same span is read, the two are
    // combined in the now buffer, and that is written back. A false from restore_frisket_mask ends
    // the whole pass, leaving the remaining rows as the filter wrote them.
    for (short v = t.rect.top; v < t.rect.bottom; ++v) {
        RIP_pb_get(t.target->pd, v, t.rect.left, width, now.data());
        pb_get_xundo(doc, v, t.rect.left, width, before.data());
        if (!restore_frisket_mask(t.target, v, t.rect.left, width, now.data(), before.data(),
                                  false))
            return;
        RIP_pb_put(t.target->pd, v, t.rect.left, width, now.data());
    }
}

// The program's busy cursor; what showed before a run shows again after it.
constexpr int kPSBusyCursor = 4;
// This hook and the two below are optional; when one is not installed the call does nothing.
void set_cursor(int id) {
    if (document_services().set_cursor) document_services().set_cursor(id);
}
void push_cursor() {
    if (ps_plugin_services_installed().push_cursor) ps_plugin_services_installed().push_cursor();
}
void pop_cursor() {
    if (ps_plugin_services_installed().pop_cursor) ps_plugin_services_installed().pop_cursor();
}

}  // namespace

ps_plugin_services& ps_plugin_services_installed() {
    // Built on the first call, so start-up code may install services in whatever order it runs.
    // Callers get a reference to the one instance, and a member left null means that service is
    // absent.
    static ps_plugin_services services;
    return services;
}

bool Recordable(const std::string& category, const std::string& name) {
    // Both parts must match, so other filters of the same category are still recorded with their
    // parameters.
    return !(starts(category, "Flaming Pear") && starts(name, "BladePro..."));
}

int32_t TPSPlugin::GetInfo(APIPSPluginInfo* out) const {
    if (!out || !record_) return int32_t(0x80010001u);
    out->kind_mask = record_->kind_mask;
    out->name = record_->name;
    out->category = record_->category;
    return 0;
}

// Picks the target, saves it for undo, runs the filter over strips, then either keeps the result
// or takes it back through undo. From push_cursor on, each way out must call pop_cursor exactly
// once.
int32_t TPSPlugin::DoFilter(canvas* doc, Handle recorded) {
    progress_kind = 61;
    const ps_plugin_services& services = ps_plugin_services_installed();
    ps_filter_target t;
    if (!record_ || !doc || !services.choose_target ||
        !services.choose_target(doc, recorded != nullptr, &t) || !t.target) {
        // -1 is a marker for a playback without parameters, not a handle. It still counts as
        // played back for choose_target, since it is not null, but must never reach DisposeHandle.
        if (recorded && recorded != reinterpret_cast<Handle>(-1)) DisposeHandle(recorded);
        return -1;
    }
    // A stop left from earlier work would stop the plug-in at its first abort test.
    aborted = false;
    // A copy goes to the save calls, so t.rect keeps the chosen area for the selection pass later
    // on.
    Rect r = t.rect;
    // Saving for undo shows the busy cursor already.
    push_cursor();
    if (t.to_layer)
        save_floating_for_undo(doc, &r, kPluginFilterToken);
    else
        save_for_undo(doc, &r, kPluginFilterToken);
    // Without an undo record there is neither a source for the input strips nor a way back after a
    // failure, so the filter is not started.
    if (!newest_entry(&doc->undo_queue)) {
        if (recorded && recorded != reinterpret_cast<Handle>(-1)) DisposeHandle(recorded);
        if (run_services().stop_alert) {
            const unsigned char none[1] = {0};
            run_services().stop_alert(kPSNoUndoAlert, none, none);
        }
        pop_cursor();
        return -1;
    }
    sImageInfo info;
    sAppStruct state;
    bool under_mask = false;
    Initialize_ImageInfo_For_AppImage(info.host);
    FilterStrips_FromImage__ConstructoR(info, state);
    state.document = doc;
    // Input strips come from the undo record's copy of the target, so that a filter reading
    // across bands never sees a band it already wrote.
    state.source = state.target = &t.target->pd;
    if (newest_entry(&doc->undo_queue)->ud.valid())
        state.saved = &newest_entry(&doc->undo_queue)->ud;
    // The busy cursor from the run to the end of the redraw, also after a failure or a cancel.
    int32_t err = info.last_call_before_plugin(&info);
    // Remembers whether there is anything to release: an error from the strategy's last call skips
    // the prepare, and a failed prepare must not be followed by ReleasePlugin.
    bool prepared = false;
    if (!err) {
        err = PreparePluginForExecution(record_, kPSFilterKind, 0);
        prepared = err == 0;
    }
    if (!err) {
        info.host.width = doc->width;
        info.host.height = doc->height;
        // 16.16 fixed point: a resolution of 72 becomes 72 * 65536 = 4718592.
        info.host.h_resolution = info.host.v_resolution =
            int32_t(std::lround(double(doc->resolution) * 65536.0));
        // Document coordinates for the plug-in, whereas apply_through_selection works from t.rect,
        // in the target's own.
        info.area = {t.doc_rect.top, t.doc_rect.left, t.doc_rect.bottom, t.doc_rect.right};
        // Three cases: a selection that is not a rectangle sets has_mask, a rectangular one sets
        // only area_only, and a whole document or layer sets neither.
        info.has_mask = t.masked;
        info.area_only = !t.masked && !t.whole;
        info.layer_target = t.to_layer;
        // With no service installed, transparency counts as unprotected, and the two colours below
        // stay as the struct already has them.
        info.transparency_protected =
            services.preserve_transparency && services.preserve_transparency();
        if (services.foreground) info.foreground = services.foreground();
        if (services.background) info.background = services.background();
        set_cursor(kPSBusyCursor);
        // The runner reports through under_mask whether the selection is left for the host to
        // apply; it starts false, so a run that never gets here applies nothing.
        err = ExecutePSFilterPlugin(record_, &info, &under_mask, recorded);
    }
    // Release comes before the outcome is judged, because it can change err and so decide between
    // keeping and undoing.
    if (prepared) err = ReleasePlugin(record_, 0, err);
    if (info.destructor) info.destructor(&info);
    // Must come before done_with_undo, while the undo record still holds the pixels from before
    // the run that are mixed back in.
    if (!err && t.masked && under_mask) apply_through_selection(doc, t);
    if (err) {
        // Bands already written by a failed or cancelled filter are taken back here, and
        // doc->changed is left as it was.
        undo(true);
    } else {
        // On a layer the filter may write anywhere over the document (its area is the whole
        // image unless it takes the selection's), past the layer's bounds.
        const picture* on = t.target;
        // The document's bounds in the layer's coordinates: for a document 100 high and 200 wide
        // with the layer's origin at v 10, h 20, the rectangle is top -10, left -20, bottom 90,
        // right 180.
        if (t.to_layer)
            cover_layer_content(t.target, Rect{short(-on->origin_v), short(-on->origin_h),
                                               short(doc->height - on->origin_v),
                                               short(doc->width - on->origin_h)});
        done_with_undo();
        doc->changed = true;
    }
    // Redrawn after a failure too, since undo has changed pixels as well.
    Rect whole{0, 0, doc->height, doc->width};
    inval_picture_rect(doc, &whole);
    if (services.refresh) services.refresh(doc);
    // Only a successful run is recorded for scripts, after the parameters in the record have been
    // settled by that run.
    if (!err) {
        unsigned char submenu[256], item[256];
        to_pascal(record_->category, submenu);
        to_pascal(record_->name, item);
        // A filter that is not recordable, or has no parameters, is still recorded by category and
        // name, with a null block of length 0.
        const bool kept = Recordable(record_->category, record_->name) && record_->parameters;
        const long n = kept ? long(GetHandleSize(record_->parameters)) : 0;
        rec_plugin(submenu, item, n > 0 ? *record_->parameters : nullptr, n);
    }
    pop_cursor();
    return err;
}

int32_t TPSPlugin::DoAcquire(canvas** out) {
    if (out) *out = nullptr;
    if (!record_) return int32_t(0x80010001u);
    progress_kind = 59;
    sImageInfo info;
    sAppStruct state;
    Initialize_ImageInfo_For_AppImage(info.host);
    Build_Image_FromStrips__Constructor(info, state);
    // Set before the strategy's calls, so that ps_acquiring_name answers with this module while
    // the picture is being built.
    g_acquiring = record_->name;
    int32_t err = info.last_call_before_plugin(&info);
    // The && keeps the first error: if the last call failed, the prepare is skipped, prepared is
    // false and err still holds that failure. Otherwise err takes the prepare's result.
    const bool prepared =
        !err && (err = PreparePluginForExecution(record_, kPSAcquireKind, 0)) == 0;
    if (!err) {
        bool can_handle = true;
        err = ExecutePSAcquirePlugin(record_, true, &info, &can_handle);
        // The picture is handed over before finish_run, which tears down the strategy that built
        // it.
        if (!err) err = info.hand_over_image(&info, out);
    }
    return finish_run(record_, prepared, info, err);
}

int32_t TPSPlugin::DoExport(canvas* doc) {
    if (!record_ || !doc) return int32_t(0x80010001u);
    progress_kind = 60;
    sImageInfo info;
    sAppStruct state;
    int32_t err = start_document_run(info, state, doc, ExtractStrips_FromImage__ConstructoR);
    const bool prepared = !err && (err = PreparePluginForExecution(record_, kPSExportKind, 0)) == 0;
    // A module without the RGB mode is refused here rather than by an early return, so that it
    // still passes through finish_run and is released.
    if (!err)
        err = (record_->image_modes & kPSModeRGB) ? ExecutePSExportPlugin(record_, &info)
                                                  : kPSHostNotSupported;
    return stopped_as_cancel(finish_run(record_, prepared, info, err));
}

int32_t TPSPlugin::DoOpen(canvas** out, const std::string& path, bool in_window) {
    if (out) *out = nullptr;
    if (!record_) return int32_t(0x80010001u);
    sImageInfo info;
    sAppStruct state;
    Initialize_ImageInfo_For_AppImage(info.host);
    Build_Image_FromStrips__Constructor(info, state);
    g_acquiring = record_->name;
    int32_t err = info.last_call_before_plugin(&info);
    // The read subtype given here must be repeated to finish_run at the end, as the release needs
    // the same one.
    const bool prepared =
        !err && (err = PreparePluginForExecution(record_, kPSFormatKind, kPSReadSubtype)) == 0;
    if (!err) {
        bool can_handle = true;
        err = ExecutePSReadFormatPlugin(path, record_, true, &info, &can_handle);
        // Handed over as built, no window made for it.
        if (!err && !in_window) state.image_created = 0;
        if (!err) err = info.hand_over_image(&info, out);
    }
    return finish_run(record_, prepared, info, err, kPSReadSubtype);
}

int32_t TPSPlugin::DoSave(canvas* doc, const std::string& path, bool keep_options) {
    if (!record_ || !doc) return int32_t(0x80010001u);
    sImageInfo info;
    sAppStruct state;
    int32_t err =
        start_document_run(info, state, doc, ExtractStripsToExternalBuffer_FromImage__ConstructoR);
    const bool prepared =
        !err && (err = PreparePluginForExecution(record_, kPSFormatKind, kPSSaveSubtype)) == 0;
    if (!err) {
        // Keeping the options turns off just the options phase; the other phases stay at their
        // defaults.
        PSSavePhases phases;
        phases.options = !keep_options;
        err = (record_->image_modes & kPSModeRGB)
                  ? ExecutePSFormatSavePlugin(record_, &info, path, phases)
                  : kPSHostNotSupported;
    }
    return stopped_as_cancel(finish_run(record_, prepared, info, err, kPSSaveSubtype));
}

int32_t TPSPlugin::GetFileTypes(OSType* main_type, const OSType** types, int32_t* type_count,
                                const OSType** extensions, int32_t* extension_count) const {
    if (!record_ || record_->kind != kPSFormatKind) return kPSHostNotSupported;
    // Counts are held to 0 through kPSMaxReadTypes, so a record with a negative or oversized count
    // cannot send a caller past the lists.
    const int32_t ntypes = std::clamp(record_->read_type_count, 0, kPSMaxReadTypes);
    const int32_t nexts = std::clamp(record_->read_extension_count, 0, kPSMaxReadTypes);
    // The lists are not copied: the caller gets pointers into the record's data and must neither
    // free them nor use them after the record is gone. Each output is optional.
    if (types) *types = record_->read_types;
    if (type_count) *type_count = ntypes;
    if (extensions) *extensions = record_->read_extensions;
    if (extension_count) *extension_count = nexts;
    if (main_type) {
        OSType t = record_->write_type;
        // These three values count as having no write type. The first read type then stands in, or
        // failing that the first extension; with neither, the value is returned as it is.
        if (t == 0 || t == 0x20202020 || t == 0x3F3F3F3F)
            t = ntypes ? record_->read_types[0] : nexts ? record_->read_extensions[0] : t;
        *main_type = t;
    }
    return 0;
}

std::string ps_acquiring_name() { return g_acquiring.empty() ? "Untitled" : g_acquiring; }

void add_ps_acquire_export_items() {
    // A second call would append the same items again, so it stops once either list has entries.
    if (!g_acquires.empty() || !g_exports.empty()) return;
    for (auto [mask, kind, list, menu, command] :
         {std::make_tuple(kPSMaskAcquire, kPSAcquireKind, &g_acquires, acquire_menuH,
                          "Invoke Acquire Plugin"),
          std::make_tuple(kPSMaskExport, kPSExportKind, &g_exports, export_menuH,
                          "Invoke Export Plugin")}) {
        TPSPluginIterator it(mask);
        for (sPluginInfo* r = it.First(); r; r = it.Next()) {
            // The iterator selects by mask; this keeps only records whose kind is exactly the one
            // being listed.
            if (r->kind != kind) continue;
            list->push_back(r);
            // The record is already in the list, so without a menu the module can still be run by
            // its index.
            if (!menu) continue;
            TKVStringUTF8 text{r->name.c_str()};
            AppendMenuItemTextWithCFString(menu, text.GetCFStringRef(), 0, 0, nullptr);
            // The count right after appending is the 1-based number of the new item.
            const MenuItemIndex item = CountMenuItems(menu);
            SetMenuItemTextWithCFString(menu, item, text.GetCFStringRef());
            insert_menu_item_rec(GetMenuID(menu), short(item), command);
            EnableMenuItem(menu, item);
        }
    }
    run_services().run_other_entry = run_ps_acquire_or_export;
}

int16_t run_ps_acquire_or_export(int16_t type, int16_t index) {
    const std::vector<sPluginInfo*>& list = type == 0 ? g_acquires : g_exports;
    // -1 means there is no such item, 0 a successful run and 1 any failure, a cancel included.
    // With index 1 the first record in the list is run.
    if (index < 1 || size_t(index) > list.size()) return -1;
    TPSPlugin plugin(list[size_t(index) - 1]);
    if (type == 0) {
        canvas* made = nullptr;
        return int16_t(plugin.DoAcquire(&made) == 0 ? 0 : 1);
    }
    return int16_t(plugin.DoExport(canvas::main_buffer) == 0 ? 0 : 1);
}

void add_ps_filter_menus() {
    if (!g_menus.empty()) return;
    TPSPluginIterator it(kPSMaskFilter);
    for (sPluginInfo* r = it.First(); r; r = it.Next()) {
        if (r->kind != kPSFilterKind) continue;
        // Looked up afresh for each record, because push_back may move the vector's elements and
        // leave an older pointer dangling.
        filter_menu* m = nullptr;
        for (filter_menu& f : g_menus)
            if (f.category == r->category) m = &f;
        if (!m) {
            // Filter menu IDs must stay below kFirstAIFilterMenuID. Once they run out, filters of
            // a new category are left out, while those of a category already listed are still
            // added.
            if (kFirstFilterMenuID + int(g_menus.size()) >= kFirstAIFilterMenuID) continue;
            g_menus.push_back(filter_menu{r->category, {}, nullptr});
            m = &g_menus.back();
        }
        m->items.push_back(r);
    }
    MenuRef effects = GetMenuInfo("MenuEffects|Effects").menu;
    for (size_t i = 0; i < g_menus.size(); ++i) {
        filter_menu& f = g_menus[i];
        const MenuID id = MenuID(kFirstFilterMenuID + int(i));
        unsigned char title[256];
        to_pascal(f.category, title);
        f.menu = NewMenu(id, title);
        // The entry stays in g_menus even without a menu, so the IDs of the categories after it
        // still match their positions.
        if (!f.menu) continue;
        for (sPluginInfo* r : f.items) {
            // The items share one command; which filter is meant follows from the menu ID and item
            // number passed to run_ps_filter.
            TKVStringUTF8 text{(r->name + "|Invoke Filter Plugin").c_str()};
            AppendMenuItemTextWithCFString(f.menu, text.GetCFStringRef(), 0, 0, nullptr);
        }
        parse_a_menu(f.menu);
        // hierMenu adds it as a submenu, not as a title on the menu bar; the Effects item made
        // below then refers to it.
        InsertMenu(f.menu, hierMenu);
        if (effects) {
            InsertMenuItem(effects, title, CountMenuItems(effects));
            const MenuItemIndex item = CountMenuItems(effects);
            SetMenuItemHierarchicalMenu(effects, item, f.menu);
            EnableMenuItem(effects, item);
        }
        max_filter_menu_id = std::max<short>(max_filter_menu_id, short(id));
    }
    nfilters = short(g_menus.size());
    plugin_run_services& s = run_services();
    s.filter_menu_title = ps_filter_menu_title;
    s.filter_item_text = ps_filter_item_text;
    s.run_filter = run_ps_filter;
}

bool ps_filter_menu_title(int16_t index, unsigned char* title) {
    // index counts categories from 0, and title needs room for 256 bytes.
    if (index < 0 || size_t(index) >= g_menus.size() || !title) return false;
    to_pascal(g_menus[size_t(index)].category, title);
    return true;
}

bool ps_filter_item_text(int16_t index, int16_t item, unsigned char* text) {
    // Menus count from 0 but items from 1, so item 1 is items[0]; item 0 is turned down before the
    // subtraction below.
    if (index < 0 || size_t(index) >= g_menus.size() || !text || item < 1) return false;
    const filter_menu& f = g_menus[size_t(index)];
    if (size_t(item) > f.items.size()) return false;
    to_pascal(f.items[size_t(item) - 1]->name, text);
    return true;
}

int16_t run_ps_filter(int16_t item, int16_t menu, void* parameters) {
    const int index = menu - kFirstFilterMenuID;
    // The tests run in order, so nothing is indexed before its range is known. For menu
    // kFirstFilterMenuID + 2 and item 3 the record is g_menus[2].items[2].
    sPluginInfo* record = index >= 0 && size_t(index) < g_menus.size() && item >= 1 &&
                                  size_t(item) <= g_menus[size_t(index)].items.size()
                              ? g_menus[size_t(index)].items[size_t(item) - 1]
                              : nullptr;
    if (!record) {
        // With no filter to pass it to, the parameter block is disposed of here, unless it is null
        // or the -1 marker.
        if (parameters && parameters != reinterpret_cast<void*>(intptr_t(-1)))
            DisposeHandle(static_cast<Handle>(parameters));
        return 1;
    }
    // A played-back parameter block passes to the record, which keeps it.
    const int32_t err =
        TPSPlugin(record).DoFilter(canvas::main_buffer, static_cast<Handle>(parameters));
    // -1 is kept apart so the caller can tell a filter that could not start on the document from
    // one that failed or was cancelled, which gives 1.
    return int16_t(err == 0 ? 0 : err == -1 ? -1 : 1);
}
