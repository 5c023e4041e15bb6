// The Burn, Tear and Bevel Edge plug-in: one module registering three dynamic layers made from
// the current layer (or the floated selection), each rendered from a 112-byte record and an edge
// seed the layer keeps, edited in its options dialog with undo through the plug-in's own data, and
// seeded from defaults the host keeps by the kind's identifier.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/resources/IndexStrings.h"
#include "commands/labels/CommandLabels.h"
#include "core/CRandom.h"
#include "document/undo/UndoPerform.h"
#include "platform/core/MacMemory.h"
#include "platform/ui/Dialogs.h"
#include "plugins/builtin/BurnAndTear/EdgeLayers.h"

namespace edge_layers {

using namespace builtin_layer_frame;

// Creates, edits, undoes and renders the three edge layers on behalf of the host. Requests come in
// through dispatch; creation and editing both pass through one_pack_round, which puts the record
// in working order, runs the dialog and packs a swapped copy. render_record gives the effect code
// a host_io, through which it reads the base picture and writes the result row by row. g_layer
// names the layer that render_record and show_base act on, so it must be set before either is
// called.
void* g_layer = nullptr;

namespace {

constexpr short kNames = 15250, kTexts = 15251, kMessageAlert = 6;
constexpr short kLevelNew = 0, kLevelOptions = 1;
const AIErr kParm = kBadParameterErr;

// The layer's pictures through the host's suites. The work area may be larger than the base
// picture (a bevel reaching outside the outline): the base then lies centred, the rest clear.
struct host_io final : edge_io {
    void* layer;
    explicit host_io(void* l) : layer(l) {}

    // Asks the host afresh at each call and gives null when the layer has no base picture.
    void* base() const {
        void* p = nullptr;
        suites->picture->GetFloaterBasePicture(layer, &p);
        return p;
    }
    void base_size(int* rows, int* cols) override {
        int16_t h = 0, w = 0;
        void* p = base();
        if (p) suites->picture->GetPictureSize(p, &h, &w);
        *rows = h;
        *cols = w;
    }
    // Row and column are positions in the work area. With 120 rows over a base of 100, the offset
    // is 10: row 15 reads base row 5, while row 5 lies above the base and stays clear.
    edge_err read_base_row(int row, int rows, int cols, uint32_t* out) override {
        void* p = base();
        if (!p) return kCantErr;
        int16_t h = 0, w = 0;
        suites->picture->GetPictureSize(p, &h, &w);
        const int oy = (rows - h) / 2, ox = (cols - w) / 2, y = row - oy;
        std::fill(out, out + cols, 0xFF000000u);
        if (y < 0 || y >= h) return kNoErr;
        // Keeps the read inside both widths. A base 100 wide in 80 columns has ox = -10, so pixels
        // 10 to 89 are read and land at the start of out.
        const int from = std::max(0, -ox), to = std::min<int>(w, cols - ox);
        if (to <= from) return kNoErr;
        return suites->picture->GetPictureRow(p, 0, int16_t(y), int16_t(from), int16_t(to - from), out + ox + from);
    }
    edge_err write_result_row(int row, int, const uint32_t* in) override {
        void* p = nullptr;
        if (const AIErr e = suites->picture->GetFloaterResultPicture(layer, &p)) return e;
        int16_t h = 0, w = 0;
        suites->picture->GetPictureSize(p, &h, &w);
        // Rows below the result picture are dropped and count as success. The picture's own width
        // is written, so the row passed in must hold at least that many pixels.
        if (row >= h) return kNoErr;
        return suites->picture->PutPictureRow(p, 0, int16_t(row), 0, w, in);
    }
    edge_err paper(int rows, int cols, uint8_t* out) override {
        if (!suites->art) return kCantErr;
        AM1Data d{0, 0, int16_t(rows), int16_t(cols), out};
        return suites->art->GetPaper(&d);
    }
    // With no art suite the size stays 0 by 0, and pattern itself returns an error.
    void pattern_size(int* rows, int* cols) override {
        int16_t h = 0, w = 0;
        if (suites->art) suites->art->GetPatternSize(&h, &w);
        *rows = h;
        *cols = w;
    }
    edge_err pattern(int rows, int cols, uint32_t* out) override {
        if (!suites->art) return kCantErr;
        AM4Data d{0, 0, int16_t(rows), int16_t(cols), out};
        return suites->art->GetPattern(&d);
    }
    edge_err layer_size(int* rows, int* cols) override {
        PFloaterRect r{};
        if (const AIErr e = suites->floater->GetSize(layer, &r)) return e;
        *rows = r.bottom - r.top;
        *cols = r.right - r.left;
        return kNoErr;
    }
    edge_err set_size(int top, int left, int bottom, int right) override {
        const PFloaterRect r{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
        return suites->floater->SetSize(layer, &r);
    }
    void redraw(int, int) override { builtin_layer_frame::redraw(layer); }
    // The host takes a 32-bit size, so a larger request is held at INT32_MAX instead of wrapping.
    void memory_prep(int64_t n) override { suites->block->MemoryPrep(int32_t(std::min<int64_t>(n, INT32_MAX))); }
    void out_of_memory() override { out_of_memory_alert(); }
    void busy(bool on) override { on ? busy_cursor() : arrow_cursor(); }
};

// Copies the bytes in whatever order they are given, so a caller that needs stored order swaps
// first. Returns null when no memory is available.
Handle new_record_handle(const edge_record& stored) {
    void* h = nullptr;
    if (suites->block->NewHandle(int32_t(kStoredSize), &h) != kNoErr || !h) return nullptr;
    std::memcpy(*static_cast<Handle>(h), stored.b, kStoredSize);
    return static_cast<Handle>(h);
}

// The layer's record in working order; false when it has none of the record's size. A record
// stored before its seed was kept reads a seed of 0.
bool unpack_edge_floater(void* layer, edge_record* out) {
    void* pack = nullptr;
    if (suites->floater->GetPackData(layer, &pack) != kNoErr) return false;
    const Handle h = static_cast<Handle>(pack);
    if (!h || !*h || GetHandleSize(h) < Size(kRecordSize)) return false;
    *out = edge_record{};
    // Accepts anything from kRecordSize upwards and copies at most kStoredSize; bytes the handle
    // lacks keep the fresh record's values.
    std::memcpy(out->b, *h, std::min(size_t(GetHandleSize(h)), kStoredSize));
    swap_bytes_floater_data(*out);
    out->put<int32_t>(kFloater, 0);
    return true;
}

// Hands the host a copy of the old record as the undo data, then packs the new one.
AIErr pack_and_save_for_undo(void* layer, Handle fresh, int kind) {
    PFloaterRect size{};
    if (const AIErr e = suites->floater->GetSize(layer, &size)) return e;
    void* pack = nullptr;
    if (const AIErr e = suites->floater->GetPackData(layer, &pack)) return e;
    // Stays null when there is no old record or no memory for its copy; the step is then
    // registered without data, and goUpdateUndo checks for that.
    Handle old = nullptr;
    if (const Handle h = static_cast<Handle>(pack); h && *h) {
        void* copy = nullptr;
        if (suites->block->NewHandle(int32_t(GetHandleSize(h)), &copy) == kNoErr && copy) {
            std::memcpy(*static_cast<Handle>(copy), *h, size_t(GetHandleSize(h)));
            old = static_cast<Handle>(copy);
        }
    }
    char name[256];
    kind_name(kind, name, sizeof name);
    const PFloaterControlUndo undo{name, layer, old,
                                   PFloaterRect{0, 0, int16_t(size.bottom - size.top), int16_t(size.right - size.left)}, 0};
    // Comes before Pack, so a failure here leaves the layer with its old record.
    if (const AIErr e = suites->floater->InitUndo(&undo)) return e;
    suites->floater->Pack(layer, fresh, nullptr);
    return kNoErr;
}

// The shared path of a new layer and of an options request. Both end by packing a swapped copy of
// the working record, but only the options path registers an undo step.
AIErr one_pack_round(int kind, void* layer, short level) {
    edge_record r;
    g_layer = layer;
    if (level == kLevelNew) {
        PFloaterRect size{};
        if (const AIErr e = suites->floater->GetSize(layer, &size)) return e;
        // The record is made from the current one the host holds (the defaults, stored order).
        unpack_edge_floater(layer, &r);
        const int rows = size.bottom - size.top, cols = size.right - size.left;
        r.put<int16_t>(kRows, int16_t(rows));
        r.put<int16_t>(kCols, int16_t(cols));
        // The longer side, at least 1: a layer of 300 by 200 gives 300.
        r.put<int16_t>(kSize, int16_t(std::max({rows, cols, 1})));
        // The kind must be in the record before set_defaults, which chooses the defaults by it.
        r.put<int32_t>(kKind, kind);
        if (const AIErr e = set_defaults(r)) return e;
        // A new layer's edge is its own, and stays the same at every render after.
        r.put<int32_t>(kSeed, rnd());
        const AIErr rendered = render_record(r);
        // Remembers whether the first render worked. If it did not, the dialog is skipped but the
        // record is still packed, and a later options request stops at this flag with the memory
        // alert.
        r.b[kEffectDone] = rendered == kNoErr ? 1 : 0;
        if (rendered == kNoErr && edge_dialog(r) == kUserStopErr) return kUserStopErr;
    } else {
        if (!unpack_edge_floater(layer, &r)) return kCantErr;
        if (r.kind() != kBevel) r.put<int32_t>(kOutsidePortion, 0);
        if (!r.b[kEffectDone]) {
            out_of_memory_alert();
            return kCantErr;
        }
        // Cancel returns here as well, before anything is packed, so the stored record stays as it
        // was.
        if (const AIErr e = edge_dialog(r)) return e;
    }
    edge_record stored = r;
    swap_bytes_floater_data(stored);
    Handle h = new_record_handle(stored);
    if (!h) return kOutOfMemoryErr;
    if (level == kLevelNew) return suites->floater->Pack(layer, h, nullptr);
    return pack_and_save_for_undo(layer, h, kind);
}

AIErr goMenuItemHit(PFloaterMessage* m) {
    const int kind = int(reinterpret_cast<intptr_t>(m->d.plugin_ref));
    // Taken before the layer exists, so that Cancel in the first dialog can go back to the state
    // without it.
    void* checkpoint = get_undo_checkpoint();
    edge_record r;
    r.put<int32_t>(kKind, kind);
    if (const AIErr e = set_defaults(r)) return e;
    swap_bytes_floater_data(r);
    Handle h = new_record_handle(r);
    if (!h) return kOutOfMemoryErr;
    char name[256];
    kind_name(kind, name, sizeof name);
    const AIErr made = suites->floater->NewFloater(m->d.plugin_ref, &m->layer, name, kFloaterFromLayer, 0, 0, h);
    // Success without a layer is treated as a failure too, since everything after this needs the
    // layer.
    if (made != kNoErr || !m->layer) {
        suites->block->DisposHandle(h);
        return made != kNoErr ? made : kCantErr;
    }
    const AIErr e = one_pack_round(kind, m->layer, kLevelNew);
    if (e == kUserStopErr) revert_to_undo_checkpoint(checkpoint);
    return e;
}

AIErr goOptions(PFloaterMessage* m) {
    if (!m->layer) return kParm;
    return one_pack_round(int(reinterpret_cast<intptr_t>(m->d.plugin_ref)), m->layer, kLevelOptions);
}

// The undo step keeps the other record: it changes places with the layer's, and the layer is
// rendered from the one it now holds.
AIErr goUpdateUndo(PFloaterUndoMessage* m, bool) {
    if (!m->layer) return kParm;
    void* pack = nullptr;
    suites->floater->GetPackData(m->layer, &pack);
    const Handle now = static_cast<Handle>(pack), kept = static_cast<Handle>(m->data);
    if (now && kept && *now && *kept && GetHandleSize(now) >= Size(kRecordSize) &&
        GetHandleSize(kept) >= Size(kRecordSize)) {
        // Only the length common to both handles changes places. The bytes stay in stored order on
        // both sides, and since this is an exchange, the same code serves undo and redo.
        const size_t n =
            std::min({size_t(GetHandleSize(now)), size_t(GetHandleSize(kept)), kStoredSize});
        uint8_t swap[kStoredSize];
        std::memcpy(swap, *now, n);
        std::memcpy(*now, *kept, n);
        std::memcpy(*kept, swap, n);
    }
    edge_record r;
    g_layer = m->layer;
    if (unpack_edge_floater(m->layer, &r)) render_record(r);
    return kNoErr;
}

// Nothing to do on request: the pixels are made when the layer is created, edited or undone.
AIErr goRender(PFloaterMessage*) { return kNoErr; }

AIErr addFloaterMenuItem(AIPluginMessage*) {
    for (int kind = kBurn; kind <= kBevel; ++kind) {
        AddFloaterData data{};
        std::wstring title;
        GetUIItemString(kind_name_key(kind), title);
        const size_t n = std::min<size_t>(title.size(), 127);
        for (size_t i = 0; i < n; ++i) data.name[i] = title[i];
        const unsigned char* id = kind_identifier(kind);
        // The first byte is the length, so one more than that is copied.
        std::memcpy(data.identifier, id, size_t(id[0]) + 1);
        // The icon numbers follow the kinds, starting from 15250 for kBurn.
        data.icon = builtin_layer_frame::layer_icon(short(kNames + kind - kBurn));
        // The kind number is the plug-in reference the host hands back with each request; 1
        // asks for the current layer or selection.
        if (const AIErr e = suites->floater->AddMenuItem(reinterpret_cast<void*>(intptr_t(kind)), &data, 1)) return e;
    }
    return kNoErr;
}

// These five fill the slots of layer_kind that a record and table layer would use; the work here
// is done by the go handlers.
void no_defaults(UInt8*) {}
void no_swap(UInt8*) {}
void no_copy(UInt8*, const UInt8*) {}
bool no_table(const UInt8*, UInt8*) { return false; }
bool no_dialog(void*, Handle*, bool, AIErr*) { return false; }

const unsigned char kIdentifier[] = "\x13" "ZVT RV Burn Floater";

const layer_kind& kind() {
    static layer_kind k = [] {
        layer_kind l{"Plugins|Burn", kIdentifier, 15251, 1, false, true, true, int32_t(kRecordSize),
                     no_defaults, no_swap, no_copy, no_table, no_dialog, goMenuItemHit, goOptions, goRender,
                     nullptr, true};
        // One module adds all three menu items, so this handler loops over the kinds.
        l.add_menu_items = addFloaterMenuItem;
        l.undo = goUpdateUndo;
        return l;
    }();
    return k;
}

}  // namespace

AIErr render_record(const edge_record& r) {
    host_io io(g_layer);
    return do_edge_effect(r, io);
}

// Shows the layer without its effect by copying the base picture into the result, then redraws it.
void show_base(const edge_record& r) {
    host_io io(g_layer);
    copy_base_to_result(r, io);
    builtin_layer_frame::redraw(g_layer);
}

// Built-in values go in first and the saved ones are laid over them, so having no saved defaults
// is no error. The kind must already be set.
AIErr set_defaults(edge_record& r) {
    if (!set_builtin_defaults(r)) return kParm;
    void* saved = nullptr;
    if (suites->floater->GetDefaults(kind_identifier(r.kind()), &saved) == kNoErr && saved) {
        const Handle h = static_cast<Handle>(saved);
        if (*h) apply_saved_defaults(r, reinterpret_cast<const uint8_t*>(*h), size_t(GetHandleSize(h)));
        // The handle from GetDefaults is disposed of here, after its bytes have been applied.
        suites->block->DisposHandle(h);
    }
    return kNoErr;
}

// Takes the record in working order and passes it on unswapped. An unknown kind or a lack of
// memory ends it silently.
void save_defaults(const edge_record& r) {
    if (r.kind() < kBurn || r.kind() > kBevel) return;
    Handle h = new_record_handle(r);
    if (!h) return;
    suites->floater->SetDefaults(kind_identifier(r.kind()), h);
    suites->block->DisposHandle(h);
}

// The kind doubles as the string's index; a number outside the three kinds takes entry 4.
void kind_name(int kind, char* out, size_t capacity) {
    list_string(kNames, short(kind >= kBurn && kind <= kBevel ? kind : 4), out, capacity);
}

void out_of_memory_alert() {
    unsigned char text[256] = {0};
    GetIndexString(text, kTexts, 23);
    ParamText(text, nullptr, nullptr, nullptr);
    StopAlert(kMessageAlert, nullptr);
}

AIErr ENTRYPOINT(const char* selector, void* message) { return dispatch(kind(), selector, message); }

class Plugin : public AI_Integrated_Plugin {
public:
    Plugin() : AI_Integrated_Plugin(ENTRYPOINT) {}
    ~Plugin() override = default;
};
Plugin plugin;

}  // namespace edge_layers
