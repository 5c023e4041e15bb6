/*
 * Runs a layer plug-in for the host: dispatch sends each selector to the procedure the layer_kind
 * supplies or to the common one here. The common path puts a default record in a new layer, lets
 * the kind's dialog edit a copy of it, and renders by turning the record into a table of 256 bytes
 * through which the colours beneath are passed. Calls to the host go through received, while g
 * points to the block that carries the suites across unload and reload. Records are held in the
 * byte order kind.swap leaves them in and are swapped back in a copy before use. The remaining
 * functions help the kinds' dialogs, with run_dialog as their event loop.
 */
#include "plugins/builtin/frame/LayerFrame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/dialogs/DialogPlacement.h"
#include "app/resources/IndexStrings.h"
#include "commands/labels/CommandLabels.h"
#include "core/KVUtils.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/Cursors.h"
#include "platform/qd/QDPorts.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MacWindows.h"

namespace builtin_layer_frame {

layer_globals* g = nullptr;
// Set for the length of do_options; the common render does nothing meanwhile. A kind's own render
// procedure is not held back by it.
bool in_dialog = false;
// The hooks from here on serve run_dialog, and a null one is skipped. Those returning bool answer
// true when they have dealt with the event, which then goes no further.
void (*on_host_change)(int32_t) = nullptr;
bool (*on_outside_press)(const EventRecord&) = nullptr;
bool (*on_dialog_key)(DialogRef, char) = nullptr;
void (*on_idle)(const EventRecord&) = nullptr;

namespace {

// The import tables below point at these fields, so acquiring a suite fills this record in place.
// The block behind g holds just a copy, made at start-up.
layer_globals received{};

const import_entry kImports[] = {
    {"AI Block Suite", 2, reinterpret_cast<const void**>(&received.block)},
    {"ZVT Plugin Floater Suite", 1, reinterpret_cast<const void**>(&received.floater)},
    {"ZVT Picture Suite", 2, reinterpret_cast<const void**>(&received.picture)},
    {"AI ZVT User Suite", 1, reinterpret_cast<const void**>(&received.user)},
};
constexpr size_t kImportCount = sizeof kImports / sizeof kImports[0];
// Asked for only by kinds with art_materials set. For them the suite is required: a host that
// refuses it fails the acquire.
const import_entry kArtImport[] = {
    {"ZVT Art Material Suite", 1, reinterpret_cast<const void**>(&received.art)},
};
const import_entry kBrushImport[] = {
    {"ZVT Go Plugin Brush", 2, reinterpret_cast<const void**>(&received.brush)},
};

AIErr acquire_all(const layer_kind& kind, const AIBasicSuite* basic) {
    if (const AIErr e = acquire_suites(basic, kImports, kImportCount)) return e;
    if (kind.art_materials)
        if (const AIErr e = acquire_suites(basic, kArtImport, 1)) return e;
    return kind.brush_strokes ? acquire_suites(basic, kBrushImport, 1) : kNoErr;
}
// Errors are not passed on: release_suites stops at the first one within a table, but the later
// tables are still tried.
void release_all(const layer_kind& kind, const AIBasicSuite* basic) {
    release_suites(basic, kImports, kImportCount);
    if (kind.art_materials) release_suites(basic, kArtImport, 1);
    if (kind.brush_strokes) release_suites(basic, kBrushImport, 1);
}

constexpr short kWatchCursor = 4;
// Null until a reload has called load_cursor; till then busy_cursor shows the platform's.
CursHandle clock_cursor = nullptr;

bool same(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// The watch cursor resource; the platform's busy cursor stands in, with a note, when there is
// none (ending the process would lose the painter's documents).
void load_cursor() {
    clock_cursor = GetCursor(kWatchCursor);
    static bool noted = false;
    if (!clock_cursor && !noted) {
        noted = true;
        std::fprintf(stderr, "note: no busy cursor resource %d; the system's busy cursor is used\n", kWatchCursor);
    }
}

}  // namespace

void* layer_icon(short id) { return GetResource(FOUR_CHAR_CODE("PIKT"), id); }

namespace {

AIErr add_floater_menu_item(const layer_kind& kind, AIPluginMessage* head) {
    AddFloaterData data{};
    std::wstring title;
    GetUIItemString(kind.name_key, title);
    const size_t n = std::min<size_t>(title.size(), 127);
    for (size_t i = 0; i < n; ++i) data.name[i] = title[i];
    // The identifier is a counted string, so one more byte than its length is copied: three
    // characters move four bytes.
    std::memcpy(data.identifier, kind.identifier, size_t(kind.identifier[0]) + 1);
    data.file_type = 0;
    // An icon_id of 0 means that the icon has the same number as the kind's dialog and string
    // list.
    data.icon = layer_icon(kind.icon_id ? kind.icon_id : kind.resource_id);
    return received.floater->AddMenuItem(head->plugin_ref, &data, 0);
}

AIErr startup(const layer_kind& kind, AIPluginMessage* head) {
    // The suites come first because the block itself is allocated through one of them.
    if (const AIErr e = acquire_all(kind, head->basic)) return e;
    void* block = nullptr;
    if (const AIErr e = received.block->AllocateBlock(int32_t(sizeof(layer_globals)), &block)) return e;
    g = static_cast<layer_globals*>(block);
    *g = received;
    return kind.add_menu_items ? kind.add_menu_items(head) : add_floater_menu_item(kind, head);
}

// The layer's name or undo text, from its string list.
std::string list_text(const layer_kind& kind) {
    unsigned char p[256] = {0};
    GetIndexString(p, kind.resource_id, kind.name_item);
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

}  // namespace

// The dialog works on a copy, so a cancelled edit leaves the layer's record as it was. The dialog
// gets the handle's address and may therefore replace the handle; whatever it leaves there is
// packed or disposed of.
AIErr do_options(const layer_kind& kind, PFloaterMessage* m, bool is_new) {
    in_dialog = true;
    void* current = nullptr;
    received.floater->GetPackData(m->layer, &current);
    Handle working = create_floater_handle(kind);
    if (!working) {
        // Each way out clears the flag, or the common render would stay switched off.
        in_dialog = false;
        return kCantErr;
    }
    const Handle own = static_cast<Handle>(current);
    // A missing or short record is not copied, and the dialog then starts from the kind's
    // defaults.
    if (own && *own && GetHandleSize(own) >= kind.record_size)
        kind.copy(reinterpret_cast<UInt8*>(*working), reinterpret_cast<const UInt8*>(*own));
    AIErr error = kNoErr;
    const bool changed = kind.dialog(m->layer, &working, is_new, &error);
    if (changed) {
        const std::string undo = list_text(kind);
        // The handle is passed on here and not disposed of afterwards; the other branch, where
        // nothing was packed, frees it. Only a change to an existing layer carries an undo text.
        received.floater->Pack(m->layer, working, is_new ? nullptr : undo.c_str());
    } else {
        received.block->DisposHandle(working);
    }
    in_dialog = false;
    return error;
}

namespace {

AIErr menu_hit(const layer_kind& kind, PFloaterMessage* m) {
    // Taken before the layer is made, so that going back to it removes the layer as well as what
    // the dialog did.
    void* checkpoint = get_undo_checkpoint();
    Handle record = create_floater_handle(kind);
    if (!record) return kCantErr;
    const std::string name = list_text(kind);
    const AIErr made =
        received.floater->NewFloater(m->d.plugin_ref, &m->layer, name.c_str(), kFloaterLens, 0, 0, record);
    if (made != kNoErr || !m->layer) {
        // The host took no handle it refused.
        received.block->DisposHandle(record);
        if (kind.roll_back_failed_layer) revert_to_undo_checkpoint(checkpoint);
        // An answer of 0 without a layer also counts as a failure and is reported as kCantErr.
        return made != kNoErr ? made : kCantErr;
    }
    const AIErr e = do_options(kind, m, true);
    // Cancelling the first dialog takes the new layer away again; after other errors the layer
    // stays.
    if (e == kUserStopErr) revert_to_undo_checkpoint(checkpoint);
    return kind.menu_hit_reports_dialog ? e : kNoErr;
}

AIErr render(const layer_kind& kind, PFloaterMessage* m) {
    if (in_dialog) return kNoErr;
    void* pack = nullptr;
    received.floater->GetPackData(m->layer, &pack);
    const Handle h = static_cast<Handle>(pack);
    // A record shorter than the kind's shows the picture beneath unchanged.
    std::vector<UInt8> native(size_t(kind.record_size), 0);
    const bool whole = h && *h && GetHandleSize(h) >= kind.record_size;
    if (whole) {
        // Swapped in a copy, because the layer's own record must stay in its stored order.
        std::memcpy(native.data(), *h, native.size());
        kind.swap(native.data());
    }
    return render_layer(kind, m->layer, whole ? native.data() : nullptr);
}

AIErr update_rect(PFloaterMessage* message) {
    auto* m = reinterpret_cast<PFloaterUpdateMessage*>(message);
    if (!m->changed || !m->update) return kBadParameterErr;
    PFloaterRect size{};
    received.floater->GetSize(m->layer, &size);
    // Each output pixel depends only on the one beneath it, so a change spreads no further than
    // itself and is just cut to the layer. A change from 10 to 300 across a layer 200 wide becomes
    // 10 to 200.
    PFloaterRect r{std::max(m->changed->top, size.top), std::max(m->changed->left, size.left),
                   std::min(m->changed->bottom, size.bottom), std::min(m->changed->right, size.right)};
    // A change that misses the layer would leave crossed edges, so it is answered with an empty
    // rectangle.
    if (r.bottom <= r.top || r.right <= r.left) r = PFloaterRect{0, 0, 0, 0};
    *m->update = r;
    return kNoErr;
}

}  // namespace

const layer_globals* suites = &received;

// Entries without a target are passed over. At the first failure the rest are not tried, and the
// targets already filled stay filled.
AIErr acquire_suites(const AIBasicSuite* basic, const import_entry* imports, size_t count) {
    if (!basic || !basic->AcquireSuite) return kBadParameterErr;
    for (size_t i = 0; i < count; ++i)
        if (imports[i].target)
            if (const AIErr e = basic->AcquireSuite(imports[i].name, imports[i].version, imports[i].target)) return e;
    return kNoErr;
}

// The targets are not cleared, so a suite released here must be acquired again before it is used.
AIErr release_suites(const AIBasicSuite* basic, const import_entry* imports, size_t count) {
    if (!basic || !basic->ReleaseSuite) return kBadParameterErr;
    for (size_t i = 0; i < count; ++i)
        if (imports[i].target && *imports[i].target)
            if (const AIErr e = basic->ReleaseSuite(*imports[i].target)) return e;
    return kNoErr;
}

// Unload and reload return before the suites are acquired, so they neither acquire nor release.
// Other selectors share one way out, where a kind that acquires on every call gives its suites
// back; a selector nobody handles answers 0.
AIErr dispatch(const layer_kind& kind, const char* selector, void* message) {
    auto* head = static_cast<AIPluginMessage*>(message);
    if (!selector || !head) return kBadParameterErr;
    if (same(selector, ai_selector::kUnload)) {
        head->globals = g;
        return kNoErr;
    }
    if (same(selector, ai_selector::kReload)) {
        g = static_cast<layer_globals*>(head->globals);
        // A kind that acquires on every call refills received each time and has no use for the
        // saved copy.
        if (g && !kind.acquire_every_call) received = *g;
        load_cursor();
        return kNoErr;
    }
    if (kind.acquire_every_call)
        if (const AIErr e = acquire_all(kind, head->basic)) return e;
    AIErr result = kNoErr;
    if (same(selector, ai_selector::kStartup))
        result = startup(kind, head);
    else if (same(selector, "AI Shutdown Plug-in"))
        release_all(kind, head->basic), result = kNoErr;
    else if (same(selector, ai_selector::kAbout))
        result = kNoErr;
    else if (same(selector, ai_selector::kFloaterMenuHit)) {
        auto* m = static_cast<PFloaterMessage*>(message);
        result = kind.menu_hit ? kind.menu_hit(m) : menu_hit(kind, m);
    } else if (same(selector, ai_selector::kFloaterOptions)) {
        auto* m = static_cast<PFloaterMessage*>(message);
        // The common dialog's error is dropped here, so cancelling it still answers success.
        result = !m->layer       ? kBadParameterErr
                 : kind.options ? kind.options(m)
                                : (do_options(kind, m, false), kNoErr);
    } else if (same(selector, ai_selector::kFloaterRender)) {
        auto* m = static_cast<PFloaterMessage*>(message);
        result = kind.render ? kind.render(m) : render(kind, m);
    } else if (same(selector, ai_selector::kFloaterUpdateRect)) {
        auto* m = static_cast<PFloaterUpdateMessage*>(message);
        result = kind.update_rect ? kind.update_rect(m) : update_rect(reinterpret_cast<PFloaterMessage*>(m));
    } else if (kind.undo && (same(selector, ai_selector::kFloaterUndo) || same(selector, ai_selector::kFloaterRedo))) {
        // One procedure serves both directions, the flag being true for redo. For a kind without
        // it, both selectors answer 0.
        result = kind.undo(static_cast<PFloaterUndoMessage*>(message), same(selector, ai_selector::kFloaterRedo));
    }
    // An error in releasing is ignored, so the handler's own result is what the host sees.
    if (kind.acquire_every_call) release_all(kind, head->basic);
    return result;
}

// The caller owns the handle returned; null means there was no suite or no memory for it.
Handle create_floater_handle(const layer_kind& kind) {
    void* h = nullptr;
    if (!received.block || received.block->NewHandle(kind.record_size, &h) != kNoErr || !h) return nullptr;
    auto* record = reinterpret_cast<UInt8*>(*static_cast<Handle>(h));
    // Cleared first, so that bytes the kind's defaults do not set are 0 rather than whatever the
    // handle held.
    std::memset(record, 0, size_t(kind.record_size));
    kind.defaults(record);
    kind.swap(record);
    return static_cast<Handle>(h);
}

void render_rows(void* layer, const UInt8* table) {
    const layer_globals& s = received;
    void* picture = nullptr;
    PFloaterRect size{};
    if (s.picture->GetFloaterResultPicture(layer, &picture) != kNoErr || s.floater->GetSize(layer, &size) != kNoErr)
        return;
    const int width = size.right - size.left, height = size.bottom - size.top;
    if (width <= 0 || height <= 0) return;
    void* block = nullptr;
    if (s.block->AllocateBlock(int32_t(width) * 4, &block) != kNoErr || !block) return;
    auto* row = static_cast<uint32_t*>(block);
    for (int y = 0; y < height; ++y) {
        // The source is the composite and the target the layer's own picture, so rendering again
        // does not apply the table twice.
        s.picture->GetCompositeRow(layer, int16_t(y), 0, int16_t(width), row);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = row[x];
            // The colour bytes each go through the table and the top byte becomes 0. With a table
            // that inverts, 0x80FF0010 becomes 0x0000FFEF.
            row[x] = (uint32_t(table[(p >> 16) & 0xFF]) << 16) | (uint32_t(table[(p >> 8) & 0xFF]) << 8) |
                     uint32_t(table[p & 0xFF]);
        }
        s.picture->PutPictureRow(picture, 0, int16_t(y), 0, int16_t(width), row);
    }
    s.block->DisposeBlock(block);
}

AIErr render_layer(const layer_kind& kind, void* layer, const UInt8* native_record) {
    void* tables = nullptr;
    if (const AIErr e = received.block->AllocateBlock(1024, &tables)) return e;
    auto* table = static_cast<UInt8*>(tables);
    // A kind whose table function answers false gets the identity table too, so its layer leaves
    // the colours as they are.
    if (!native_record || !kind.table(native_record, table))
        for (int i = 0; i < 256; ++i) table[i] = UInt8(i);
    render_rows(layer, table);
    received.block->DisposeBlock(tables);
    return kNoErr;
}

void busy_cursor() {
    if (clock_cursor && *clock_cursor)
        SetCursor(*clock_cursor);
    else
        SetThemeCursor(kThemeWatchCursor);
}

void arrow_cursor() { SetThemeCursor(kThemeArrowCursor); }

int32_t be32(const UInt8* p) {
    // Widened to unsigned before shifting, so that a first byte of 0x80 or more does not overflow
    // a signed int. FF FF FF FE gives -2.
    return int32_t((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]));
}
int16_t be16(const UInt8* p) { return int16_t((uint16_t(p[0]) << 8) | uint16_t(p[1])); }
// Record fields need not be aligned: each is swapped in a copy.
void swap32(UInt8* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    long_swap(&v);
    std::memcpy(p, &v, 4);
}
void swap16(UInt8* p) {
    short v;
    std::memcpy(&v, p, 2);
    short_swap(&v);
    std::memcpy(p, &v, 2);
}

DialogRef open_dialog(const layer_kind& kind, bool is_new, short left, short top) {
    // The window value of -1 asks for the dialog in front of all other windows.
    DialogRef d = GetCarbonDialog(kind.resource_id, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return nullptr;
    // The given position is used only for an existing layer; a new layer's dialog opens where its
    // resource puts it.
    if (!is_new) SetDialogPosition(d, left, top);
    SetPortDialogPort(d);
    return d;
}

// Runs until on_item answers something other than 0, which is returned, or until the host turns an
// event down, which returns 2. An on_item that answers 0 keeps the dialog open.
int run_dialog(DialogRef d, bool (*on_press)(DialogRef, Point), int (*on_item)(DialogRef, short item)) {
    WindowRef own = GetDialogWindow(d);
    ShowWindow(own);
    SelectWindow(own);
    for (;;) {
        EventRecord e{};
        // Waits at most 6 ticks, a tenth of a second, so that null events keep arriving for the
        // host's idle and on_idle.
        WaitNextEvent(everyEvent, &e, 6, nullptr);
        const EventRecord as_taken = e;  // the host makes the point local to the window under it
        WindowRef w = nullptr;
        const bool press_in_dialog = e.what == mouseDown && FindWindow(e.where, &w) == inContent && w == own;
        const bool own_update = e.what == updateEvt && reinterpret_cast<WindowRef>(e.message) == own;
        // Return (13) and Enter (3) stand for item 1, whichever window is in front, and are taken
        // before on_dialog_key could see them.
        if (e.what == keyDown && ((e.message & charCodeMask) == 13 || (e.message & charCodeMask) == 3)) {
            if (int r = on_item(d, 1)) return r;
            continue;
        }
        // A press on the dialog's own title bar counts as outside too, since only its content area
        // makes press_in_dialog true.
        if (e.what == mouseDown && !press_in_dialog && on_outside_press && on_outside_press(e)) continue;
        if (e.what == keyDown && FrontWindow() == own && on_dialog_key &&
            on_dialog_key(d, char(e.message & charCodeMask)))
            continue;
        // The host gets everything except presses in the dialog's content, the dialog's own
        // updates and keys typed while it is in front; those go on to DialogSelect.
        if (!press_in_dialog && !own_update && !(e.what == keyDown && FrontWindow() == own)) {
            int16_t menu_item = 0;
            int32_t changed = 0;
            if (!received.user->ProcessModalEvent(&e, d, &menu_item, &changed)) return 2;
            if (changed && on_host_change) on_host_change(changed);
            // After the host's idle, which sets the standard cursor, so that the plug-in's shows.
            if (as_taken.what == nullEvent && on_idle) on_idle(as_taken);
            continue;
        }
        if (press_in_dialog && on_press) {
            // GlobalToLocal works in the current port, so the dialog's must be set first. The
            // point is converted in a copy because DialogSelect needs the event's in global
            // coordinates.
            SetPortDialogPort(d);
            Point p = e.where;
            GlobalToLocal(&p);
            if (on_press(d, p)) continue;
        }
        DialogRef hit = nullptr;
        DialogItemIndex item = 0;
        if (DialogSelect(&e, &hit, &item) && hit == d && item > 0)
            if (int r = on_item(d, short(item))) return r;
    }
}

void dialog_position(DialogRef d, short* left, short* top) { GetDialogPosition(d, left, top); }

void close_dialog(DialogRef d) { DisposeDialog(d); }

void redraw(void* layer) { received.floater->Redraw(layer, nullptr); }

// Updates are handed to the host as in run_dialog, but the changes it reports are dropped, so
// on_host_change is not called.
void draw_waiting_updates(DialogRef d) {
    DrawWaitingUpdates(d, [](EventRecord* e, DialogRef dialog) {
        int16_t menu_item = 0;
        int32_t changed = 0;
        return received.user->ProcessModalEvent(e, dialog, &menu_item, &changed) != 0;
    });
    // Brings what was drawn to the screen at once rather than at a later pass of the event loop.
    QDFlushPortBuffer(GetDialogPort(d), nullptr);
}

Rect item_box(DialogRef d, short item) {
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect r{0, 0, 0, 0};
    GetDialogItem(d, item, &type, &h, &r);
    return r;
}

void set_user_item(DialogRef d, short item, void (*draw)(DialogRef, DialogItemIndex)) {
    // SetDialogItem replaces type, handle and box together, so the present box is read and given
    // back unchanged.
    const Rect box = item_box(d, item);
    SetDialogItem(d, item, userItem, reinterpret_cast<Handle>(NewUserItemUPP(draw)), &box);
}

void list_string(short list, short item, char* out, size_t capacity) {
    if (!out || capacity == 0) return;
    unsigned char p[256] = {0};
    GetIndexString(p, list, item);
    // Longer text is cut to leave room for the closing zero: a capacity of 8 takes 7 characters.
    const size_t n = std::min<size_t>(p[0], capacity - 1);
    std::memcpy(out, p + 1, n);
    out[n] = 0;
}

// Reads a whole number with spaces allowed around it: " 12 " gives 12 and "-7" gives -7. An empty
// item, a lone minus, "12a" and "1 2" all give 0, so a caller cannot tell these from a typed 0.
long item_number(DialogRef d, short item) {
    const std::string text = GetDialogItemString(d, item);
    long v = 0;
    bool digits = false;
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    const bool minus = i < text.size() && text[i] == '-';
    if (minus) ++i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits = true;
        // Once v has nine significant digits, further ones are passed over, so it stays below
        // 1000000000 and fits 32 bits; 1234567890 reads as 123456789.
        if (v < 100000000) v = v * 10 + (text[i] - '0');  // far beyond any range a dialog takes
    }
    while (i < text.size() && text[i] == ' ') ++i;
    if (!digits || i != text.size()) return 0;
    return minus ? -v : v;
}

void set_item_number(DialogRef d, short item, long value) { SetDialogItemString(d, item, std::to_string(value)); }

void set_check(DialogRef d, short item, bool on) {
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(d, item, &c) == noErr && c) SetControlValue(c, on ? 1 : 0);
}

void enable_item(DialogRef d, short item, bool enabled) {
    ControlRef c = nullptr;
    // A highlight of 255 dims the control and makes it inactive; 0 is its normal state.
    if (GetDialogItemAsControl(d, item, &c) == noErr && c) HiliteControl(c, enabled ? 0 : 255);
}

}  // namespace builtin_layer_frame
