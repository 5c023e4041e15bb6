/*
 * Carries out the calls that dynamic-layer plug-ins make on their layers and sends them the host's
 * requests. Calls that take a layer pass it through checked, which wants it listed in its own
 * document; requests about a layer go through send. Interest and update rectangles are relative to
 * the layer's origin, while bounds and invalidated areas are in document coordinates, with
 * origin_h and origin_v linking the two. For lens layers inval_back gathers pending areas in
 * update_rect, and pf_update_lens later renders and clears them. A plug-in stays loaded for its
 * layers through a count of holds kept on its owner.
 */
#include "plugins/host/PluginFloater.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/TileGeometry.h"
#include "brushes/BrushDefinition.h"
#include "core/KVStringUTF8.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/layers/CruiserIterator.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "palettes/classic/IconWaitingList.h"
#include "palettes/panels/PaletteUtilities.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/QDRects.h"
#include "platform/resources/Resources.h"
#include "plugins/host/HostState.h"
#include "plugins/host/PluginHost.h"
#include "plugins/host/PluginMenus.h"

// While this is 0, inval_back and pf_update_lens skip their walk over the layers, so it has to
// agree with the number of live layers flagged kPluginLens.
int lensCount = 0;
int npfloaters = 0;

namespace plugin_floater_state {
std::vector<plugin_layer_icon> g_icons;
// Set only while add_AIplugin runs: plugin_floater_listed is given just the instance and picks the
// icon up from here.
void* g_pending_icon = nullptr;
// When set, this file serves the defaults in place of the settings file, and it is neither opened
// nor closed here.
short g_defaults_file = kResFileNotOpened;
}  // namespace plugin_floater_state
using namespace plugin_floater_state;

namespace {

constexpr short kNotDynamicLayerAlert = 589;
constexpr short kPluginChangeUndo = 264;
constexpr ResType kDefaultsType = FOUR_CHAR_CODE("PGDF");

ZVTPluginFloaterSuite* g_suite = nullptr;

Rect to_rect(const PFloaterRect& r) { return Rect{r.top, r.left, r.bottom, r.right}; }
PFloaterRect from_rect(const Rect& r) { return PFloaterRect{r.top, r.left, r.bottom, r.right}; }
bool empty(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }
Rect moved(Rect r, short dh, short dv) {
    OffsetRect(&r, dh, dv);
    return r;
}
short height_of(const cruiser* c) { return short(c->bounds.bottom - c->bounds.top); }
short width_of(const cruiser* c) { return short(c->bounds.right - c->bounds.left); }

// Gives null for null and for layers of another kind, so callers need a single test.
cruiser_plugin* as_plugin(const void* layer) {
    auto* c = static_cast<cruiser*>(const_cast<void*>(layer));
    return c && c->kind == kCruiserPlugin ? dynamic_cast<cruiser_plugin*>(c) : nullptr;
}

// The layer a suite call is given, or null after 'PARM' (and alert 589 for a layer that is
// not a dynamic layer of its own document).
cruiser_plugin* checked(const void* layer, AIErr* error) {
    // The error is set on each path, so a caller can return it as soon as the result is null. A
    // null layer brings no alert.
    if (!layer) {
        *error = kBadParameterErr;
        return nullptr;
    }
    if (is_valid_pfloater(layer) != kNoErr) {
        if (document_services().stop_alert) document_services().stop_alert(kNotDynamicLayerAlert);
        *error = kBadParameterErr;
        return nullptr;
    }
    *error = kNoErr;
    return as_plugin(layer);
}

bool found_pf(queue* list, const cruiser* target) {
    CruiserIterator it(list, true, true);
    while (cruiser* c = it.next_item())
        if (c == target) return true;
    return false;
}

// Sends one request about a layer to its kind's plug-in, the host's current instance kept.
AIErr send(cruiser_plugin* layer, const char* selector, void* message) {
    if (!layer || !layer->plugin_instance) return kBadParameterErr;
    // Requests can nest: a plug-in's suite call such as redraw may ask other plug-ins for their
    // update areas. The caller's gPcp therefore has to be back in place when this returns.
    AI_plugin_instance* saved = gPcp;
    // The message must begin with the PFloaterMessage part, since the layer is written through
    // this cast.
    auto* head = static_cast<PFloaterMessage*>(message);
    head->layer = layer;
    const AIErr result = call_AIplugin(layer->plugin_instance, selector, message);
    gPcp = saved;
    return result;
}

void mark_changed(cruiser_plugin* layer) {
    if (layer && layer->plugin_canvas) layer->plugin_canvas->changed = true;
}

Handle copy_handle(Handle h) {
    if (!h) return nullptr;
    const Size n = GetHandleSize(h);
    // Both handles are dereferenced only after this call, because an allocation may move the block
    // h refers to.
    Handle copy = NewHandle(n);
    if (copy && n > 0) std::memcpy(*copy, *h, size_t(n));
    return copy;
}

void pascal_from(const wchar_t* name, unsigned char* out, size_t room) {
    const std::string text = std::string(TKVStringUTF8(std::wstring(name)));
    // room counts the length byte too, so it must be from 1 to 256; longer text is cut at room - 1
    // bytes.
    const size_t n = std::min(text.size(), room - 1);
    out[0] = UInt8(n);
    std::memcpy(out + 1, text.data(), n);
}

// The defaults file made current; the file current before in previous.
short open_defaults(bool write, short* previous) {
    *previous = CurResFile();
    if (g_defaults_file != kResFileNotOpened) {
        UseResFile(g_defaults_file);
        return g_defaults_file;
    }
    auto open = plugin_services().open_settings_file;
    // The service gets previous as well and may set it. On failure the callers make that file
    // current again themselves.
    return open ? open(write, previous) : kResFileNotOpened;
}
void close_defaults(short file, short previous) {
    // Follows the same choice as open_defaults. A set defaults file, or one without a closing
    // service, is written out but left open, and the earlier file becomes current again.
    if (g_defaults_file != kResFileNotOpened || !plugin_services().close_settings_file) {
        if (file != kResFileNotOpened) UpdateResFile(file);
        UseResFile(previous);
        return;
    }
    plugin_services().close_settings_file(file, previous);
}

// ---- the suite's calls -------------------------------------------------------------------

AIErr get_pack_data(void* layer, void** out) {
    AIErr e;
    cruiser_plugin* l = checked(layer, &e);
    if (!l) return e;
    // The caller receives the layer's own handle, not a copy.
    if (!out) return kBadParameterErr;
    *out = l->plugin_data;
    return kNoErr;
}

AIErr set_interest_rect(void* layer, const PFloaterRect* rect) {
    AIErr e;
    cruiser_plugin* l = checked(layer, &e);
    if (!l) return e;
    if (!rect) return kBadParameterErr;
    l->interest_rect = to_rect(*rect);
    return kNoErr;
}

AIErr get_interest_rect(void* layer, PFloaterRect* rect) {
    AIErr e;
    cruiser_plugin* l = checked(layer, &e);
    if (!l) return e;
    if (!rect) return kBadParameterErr;
    *rect = from_rect(l->interest_rect);
    return kNoErr;
}

AIErr redraw(void* layer, const PFloaterRect* rect) {
    AIErr e;
    cruiser_plugin* l = checked(layer, &e);
    if (!l) return e;
    // The plug-in's rectangle is relative to its layer and has to be moved into the document;
    // without one the whole layer is redrawn.
    Rect area = rect ? moved(to_rect(*rect), l->origin_h, l->origin_v) : l->bounds;
    const short saved = CurResFile();
    canvas* doc = canvas::main_buffer;
    // Widens area by what the lenses after this layer must repaint, so it has to come before
    // Invalidate. The layer itself is not asked, even if it is a lens. The plug-ins asked may
    // switch resource files, hence the saved one.
    inval_back(doc, l, &area, false, false);
    if (doc) doc->Invalidate(area);
    UseResFile(saved);
    return kNoErr;
}

AIErr get_size(void* layer, PFloaterRect* rect) {
    AIErr e;
    cruiser_plugin* l = checked(layer, &e);
    if (!l) return e;
    if (!rect) return kBadParameterErr;
    *rect = PFloaterRect{0, 0, l->height, l->width};
    return kNoErr;
}

AIErr get_global_rect(void* layer, PFloaterRect* rect) {
    AIErr e;
    cruiser_plugin* l = checked(layer, &e);
    if (!l) return e;
    if (!rect) return kBadParameterErr;
    *rect = from_rect(l->bounds);
    return kNoErr;
}

AIErr set_private_data(void* layer, void* handle) {
    AIErr e;
    cruiser_plugin* l = checked(layer, &e);
    if (!l) return e;
    // The layer takes over the handle and disposes of the one it replaces. Setting the same handle
    // again must not free it; null just drops the old data.
    if (l->plugin_aux_data && l->plugin_aux_data != handle) DisposeHandle(l->plugin_aux_data);
    l->plugin_aux_data = static_cast<Handle>(handle);
    return kNoErr;
}

AIErr get_private_data(void* layer, void** out) {
    AIErr e;
    cruiser_plugin* l = checked(layer, &e);
    if (!l) return e;
    if (!out) return kBadParameterErr;
    *out = l->plugin_aux_data;
    return kNoErr;
}

AIErr tile_undo_rect(void* operation, int16_t type, const PFloaterRect* rect) {
    if (!rect) return kBadParameterErr;
    const Rect r = to_rect(*rect);
    return pf_tileundorect(operation, type, &r);
}

AIErr get_parent_canvas(void* layer, void** out) {
    AIErr e;
    cruiser_plugin* l = checked(layer, &e);
    if (!l) return e;
    if (!out) return kBadParameterErr;
    *out = l->plugin_canvas;
    return kNoErr;
}

}  // namespace

const ZVTPluginFloaterSuite* zvtFloaterInit() {
    if (!g_suite)
        g_suite = new (std::nothrow) ZVTPluginFloaterSuite{
            zvtNewFloater,     zvtAddMenuItem,     zvtPack,           get_pack_data,
            set_interest_rect, get_interest_rect,  zvtRender,         redraw,
            zvtGetBaseFloaterRect, zvtSetSize,     get_size,          get_global_rect,
            zvtCurrentFloaterIsMine, set_private_data, get_private_data, zvtInitUndo,
            zvtPicUndo,        tile_undo_rect,     zvtSetDefaults,    zvtGetDefaults,
            get_parent_canvas};
    return g_suite;
}

// Checks the number of slots only. The initialiser above is positional, so its order must follow
// the struct's, which is how plug-ins find the calls.
static_assert(sizeof(ZVTPluginFloaterSuite) == 21 * sizeof(void*), "the suite has 21 slots");

AIErr is_valid_pfloater(const void* layer) {
    cruiser_plugin* l = as_plugin(layer);
    // A layer without a canvas belongs to no document list and cannot be looked up, so it is
    // refused.
    if (!l || !l->plugin_canvas) return kBadParameterErr;
    return found_pf(&l->plugin_canvas->children, l) ? kNoErr : kBadParameterErr;
}

AIErr zvtAddMenuItem(void* plugin_ref, const AddFloaterData* data, int32_t options) {
    if (!data) return kBadParameterErr;
    g_pending_icon = data->icon;
    wchar_t name[128];
    std::wmemcpy(name, data->name, 127);
    name[127] = 0;
    add_AIplugin(gPluginID, gPluginType, kEntryFloater, L"", name, data->identifier, kEntryFloater,
                 data->file_type, plugin_ref, options);
    g_pending_icon = nullptr;
    return kNoErr;
}

// Called by the menus' placing of a kind once it is listed.
void plugin_floater_listed(AI_plugin_instance* instance) {
    plugin_layer_icon icon{};
    icon.icon = g_pending_icon;
    icon.kind = instance;
    // The palette draws a copy of its own in host order: the plug-in's handle is a resource
    // the resource file may take back.
    if (Handle given = static_cast<Handle>(g_pending_icon); given && *given) {
        Handle copy = given;
        if (HandToHand(&copy) == noErr && copy) {
            // The swap to host order has to come before the check, which reads the picture. A copy
            // that fails is disposed of and the kind is listed without a picture.
            ByteSwapPIKT(copy, true);
            if (PictureBlockHolds(copy))
                icon.picture = copy;
            else
                DisposeHandle(copy);
        }
    }
    icon.needs_selection = (instance->options & 1) != 0;
    pascal_from(instance->menu_text, icon.name, sizeof icon.name);
    // The waiting list keeps the kind's icon in the settings file (the program's default icon
    // for a kind that brought none; the palette then draws the layer kind's own picture).
    add_icon_to_waiting_list(icon.picture, icon.needs_selection, icon.name);
    g_icons.push_back(icon);
}

const std::vector<plugin_layer_icon>& plugin_layer_icons() { return g_icons; }

// The handle returned stays with the icon list, so the caller must not dispose of it.
Handle plugin_layer_picture(cruiser* c) {
    const auto* l = dynamic_cast<const cruiser_plugin*>(c);
    if (!l || !l->plugin_instance) return nullptr;
    for (const plugin_layer_icon& icon : g_icons)
        if (icon.kind == l->plugin_instance) return icon.picture;
    return nullptr;
}

AIErr zvtRender(void* layer, const PFloaterPicture* pic) {
    AIErr e;
    cruiser_plugin* l = checked(layer, &e);
    if (!l) return e;
    if (!pic || !pic->pixels) return kBadParameterErr;
    // A picture not marked valid has nothing to copy, which counts as success and leaves the
    // layer's pixels alone.
    if (!pic->valid) return kNoErr;
    // The picture must match the layer's bounds exactly, and the next test keeps the rows and
    // columns within the layer's stored size, so no row is written outside pd.
    if (pic->rows != height_of(l) || pic->columns != width_of(l)) return kCantErr;
    if (!l->pd.valid() || pic->rows > l->height || pic->columns > l->width) return kCantErr;
    std::vector<UInt32> row;
    try {
        row.resize(size_t(pic->columns));
    } catch (const std::bad_alloc&) {
        // Caught here so that the exception does not travel into the plug-in that made the call.
        return kOutOfMemoryErr;
    }
    for (short y = 0; y < pic->rows; ++y) {
        // Rows are packed in the picture without padding, so row y starts at y times columns. The
        // copy keeps the plug-in's const pixels out of RIP_pb_put's hands.
        std::memcpy(row.data(), pic->pixels + size_t(y) * size_t(pic->columns), row.size() * 4);
        RIP_pb_put(l->pd, y, 0, pic->columns, row.data());
    }
    // The pixels changed under the cached image, so it must be built again.
    l->SetCacheDirty(true);
    return kNoErr;
}

AIErr zvtGetBaseFloaterRect(void* layer, const PFloaterRect* rect, PFloaterPicture* pic) {
    AIErr e;
    cruiser_plugin* l = checked(layer, &e);
    if (!l) return e;
    if (!rect || !pic || !pic->pixels || pic->rows != rect->bottom - rect->top ||
        pic->columns != rect->right - rect->left || pic->rows < 0 || pic->columns < 0)
        return kBadParameterErr;
    picture* original = l->plugin_picture;
    if (original && original->pd.valid()) {
        const Rect whole{0, 0, original->height, original->width};
        Rect clipped;
        const Rect r = to_rect(*rect);
        // Only the part of the rectangle inside the original is written; the rest of the caller's
        // buffer keeps what it held.
        if (SectRect(&r, &whole, &clipped)) {
            const short n = short(clipped.right - clipped.left);
            for (short y = clipped.top; y < clipped.bottom; ++y) {
                // Offsets are taken from the requested rectangle, not the clipped one. For a
                // rectangle from -10 to 20 the clipped left is 0, so the first pixel goes to
                // column 10 of the 30.
                UInt32* into = pic->pixels + size_t(y - rect->top) * size_t(pic->columns) +
                               size_t(clipped.left - rect->left);
                RIP_pb_get(original->pd, y, clipped.left, n, into);
            }
        }
    }
    // Marked valid even when nothing overlapped or the layer has no original picture.
    pic->valid = 1;
    return kNoErr;
}

AIErr zvtSetSize(void* layer, const PFloaterRect* amounts) {
    AIErr e;
    cruiser_plugin* l = checked(layer, &e);
    if (!l) return e;
    if (!amounts) return kBadParameterErr;
    const UInt32 flags = l->plugin_flags;
    // The resizing flag is off only during the resize; the saved flags are put back whether or not
    // it succeeded.
    l->plugin_flags &= ~UInt32(kFloaterResizing);
    // The layer given is resized, whichever layer is current: an undo or redo may run with
    // another one current.
    const bool done = l->pd.valid() &&
                      RIP_resize_database(l->pd, amounts->top, amounts->left, amounts->bottom, amounts->right);
    if (done) {
        // The amounts are how far each edge moves outwards, not a rectangle. With 5 at the top and
        // 10 at the bottom, a height of 100 becomes 115, bounds.top goes from 50 to 45, and the
        // origin follows it. None of this is touched when the resize fails.
        l->height = short(l->height + amounts->top + amounts->bottom);
        l->width = short(l->width + amounts->left + amounts->right);
        l->bounds.top = short(l->bounds.top - amounts->top);
        l->bounds.left = short(l->bounds.left - amounts->left);
        l->bounds.bottom = short(l->bounds.bottom + amounts->bottom);
        l->bounds.right = short(l->bounds.right + amounts->right);
        l->origin_h = l->bounds.left;
        l->origin_v = l->bounds.top;
    }
    l->plugin_flags = flags;
    mark_changed(l);
    return done ? kNoErr : kCantErr;
}

uint8_t zvtCurrentFloaterIsMine(const unsigned char* identifier) {
    canvas* doc = canvas::main_buffer;
    cruiser_plugin* l = doc ? as_plugin(doc->floating_picture) : nullptr;
    if (!l || !l->plugin_instance || !identifier) return 0;
    const unsigned char* mine = l->plugin_instance->identifier;
    // From the length byte on, up to the first zero byte.
    for (size_t i = 0; i < sizeof l->plugin_instance->identifier; ++i) {
        if (mine[i] != identifier[i]) return 0;
        // Testing i > 0 keeps a zero length byte from being taken for the end of the string.
        if (i > 0 && mine[i] == 0) return 1;
    }
    return 1;
}

AIErr zvtPack(void* layer, void* pack_data, const char* undo_name) {
    AIErr e;
    cruiser_plugin* l = checked(layer, &e);
    if (!l) return e;
    mark_changed(l);
    if (!undo_name) {
        // Without an undo step nothing else keeps the old pack data, so it is freed here, unless
        // the plug-in passed back the very same handle.
        if (l->plugin_data && l->plugin_data != pack_data) DisposeHandle(l->plugin_data);
    } else {
        PFloaterControlUndo undo{undo_name, l, l->plugin_data, PFloaterRect{0, 0, l->height, l->width}, 0};
        // The old pack data goes to the step, which gives it back on undo.
        const AIErr opened = zvtInitUndo(&undo);
        if (opened != kNoErr) return opened;
        undo_stack_entry* record = newest_entry(&l->plugin_canvas->undo_queue);
        // The end of the list is the step zvtInitUndo has just added. It must be marked before
        // zvtPicUndo runs, because that appends picture steps of its own behind it.
        undo_swap* step = record ? reinterpret_cast<undo_swap*>(record->swaps.previous) : nullptr;
        if (step && step->type == kSwapPluginState) step->exchanges_pack = 1;
        // The original picture is saved only for layers flagged as made from a layer or as keeping
        // their original; the layer's own pixels are saved in either case.
        if (l->plugin_picture && (l->plugin_flags & (kFloaterFromLayer | kFloaterKeepsOriginal))) {
            PFloaterPictureUndo pic{l, l->plugin_picture};
            if (AIErr r = zvtPicUndo(&pic, nullptr); r != kNoErr) return r;
        }
        PFloaterPictureUndo own{l, l};
        if (AIErr r = zvtPicUndo(&own, nullptr); r != kNoErr) return r;
    }
    // Reached only once the undo steps are complete; on an earlier error the new data is not taken
    // over.
    l->plugin_data = static_cast<Handle>(pack_data);
    return kNoErr;
}

AIErr zvtInitUndo(const PFloaterControlUndo* undo) {
    if (!undo || !undo->name) return kBadParameterErr;
    AIErr e;
    cruiser_plugin* l = checked(undo->layer, &e);
    if (!l) return e;
    const size_t n = std::strlen(undo->name);
    // A longer name would not fit a one-byte length.
    if (n > 255) return kBadParameterErr;
    Handle name = NewHandle(Size(n + 1));
    if (!name) return kOutOfMemoryErr;
    (*name)[0] = char(n);
    std::memcpy(*name + 1, undo->name, n);
    // Opens a new record in the layer's document. The step added at the end of this call goes into
    // that record, so the order matters.
    if (!init_operations_undo(kPluginChangeUndo, l->plugin_canvas)) {
        DisposeHandle(name);
        return kOutOfMemoryErr;
    }
    undo_stack_entry* record = newest_entry(&l->plugin_canvas->undo_queue);
    if (record) {
        // The record owns its name, so one it already has is freed before the plug-in's takes its
        // place. When memory is short the name stays null and the undo step is still added.
        if (record->name_handle) DisposeHandle(record->name_handle);
        // The record's action name is a wide-character string.
        const std::wstring wide(TKVStringUTF8(std::string(undo->name)));
        record->name_handle = NewHandle(Size((wide.size() + 1) * sizeof(wchar_t)));
        if (record->name_handle)
            std::memcpy(*record->name_handle, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    }
    DisposeHandle(name);
    if (!add_undo_plugin_floater(l, static_cast<Handle>(undo->data), to_rect(undo->rect), undo->flag, false))
        return kOutOfMemoryErr;
    return kNoErr;
}

AIErr zvtPicUndo(const PFloaterPictureUndo* undo, void** out) {
    if (!undo || !undo->picture) return kBadParameterErr;
    AIErr e;
    cruiser_plugin* l = checked(undo->layer, &e);
    if (!l) return e;
    auto* pic = static_cast<picture*>(undo->picture);
    // Only the layer's own pixels or its original picture can be saved; other pictures are
    // refused.
    if (pic != l && pic != l->plugin_picture) return kBadParameterErr;
    if (!add_undo_plugin_floater_picture(l, pic)) return kOutOfMemoryErr;
    if (out) {
        undo_stack_entry* record = newest_entry(&l->plugin_canvas->undo_queue);
        // The step just added is the last in the record. The caller gets the address of the
        // database inside it, which is good only as long as the step exists.
        auto* step = record ? reinterpret_cast<undo_swap*>(record->swaps.previous) : nullptr;
        *out = step ? static_cast<void*>(&step->color) : nullptr;
    }
    return kNoErr;
}

AIErr pf_tileundorect(void* operation, short layer_type, const Rect* rect) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return kNoDocumentErr;
    if (!doc->undo_queue.next || emptyqueue(&doc->undo_queue)) return kCantErr;
    auto* e = static_cast<undo_stack_entry*>(operation);
    if (!e || !rect) return kBadParameterErr;
    // A record without a target layer concerns the document's own picture.
    picture* target = e->target_layer ? e->target_layer : doc;
    picture_database* plane = nullptr;
    picture_database* copy = nullptr;
    // Type 0 pairs pd with the record's ud, type 3 pairs fd with ufd. Other types, or a record
    // without that copy, leave plane null and the call ends without an error.
    if (layer_type == 0 && e->ud.valid()) {
        plane = &target->pd;
        copy = &e->ud;
    } else if (layer_type == 3 && e->has_ufd && e->ufd.valid()) {
        plane = &target->fd;
        copy = &e->ufd;
    }
    if (!plane || !plane->valid()) return kNoErr;
    const Rect whole{0, 0, target->height, target->width};
    Rect r;
    // Clipping keeps the tile numbers below inside the target; a rectangle wholly outside needs no
    // saving.
    if (!SectRect(rect, &whole, &r)) return kNoErr;
    // The bottom and right edges are exclusive, hence the - 1: a bottom of exactly 2 * kTileSize
    // ends with tile row 1 and does not touch row 2.
    for (short row = short(r.top / kTileSize); row <= (r.bottom - 1) / kTileSize; ++row)
        for (short column = short(r.left / kTileSize); column <= (r.right - 1) / kTileSize; ++column)
            touch_tile(plane->get(), column, row, true, copy->get());
    return kNoErr;
}

AIErr zvtSetDefaults(const unsigned char* name, void* handle) {
    if (!name || !handle) return kBadParameterErr;
    short previous = 0;
    const short file = open_defaults(true, &previous);
    if (file == kResFileNotOpened) {
        UseResFile(previous);
        return kCantErr;
    }
    // An entry with the same name goes first, so that zvtGetDefaults finds the new one.
    if (Handle old = Get1NamedResource(kDefaultsType, name)) RemoveResource(old);
    // The caller keeps its handle: the file gets a copy.
    Handle copy = copy_handle(static_cast<Handle>(handle));
    AIErr result = kNoErr;
    if (!copy) {
        result = kOutOfMemoryErr;
    } else {
        AddResource(copy, kDefaultsType, Unique1ID(kDefaultsType), name);
        if (ResError() != noErr) {
            // A handle that could not be added is still an ordinary one and is disposed of as
            // such.
            DisposeHandle(copy);
            result = kCantErr;
        } else {
            // The data must be written before DetachResource cuts the handle loose from the file;
            // after that the copy can be disposed of like any other handle.
            WriteResource(copy);
            if (ResError() != noErr) result = kCantErr;
            DetachResource(copy);
            DisposeHandle(copy);
            UpdateResFile(file);
            if (ResError() != noErr) result = kCantErr;
        }
    }
    // Reached on both success and failure once the file was opened, so the caller's resource file
    // is current again in either case.
    close_defaults(file, previous);
    return result;
}

AIErr zvtGetDefaults(const unsigned char* name, void** out) {
    if (!name || !out) return kBadParameterErr;
    *out = nullptr;
    short previous = 0;
    const short file = open_defaults(false, &previous);
    if (file == kResFileNotOpened) {
        UseResFile(previous);
        return kNameErr;
    }
    Handle found = Get1NamedResource(kDefaultsType, name);
    // The copy has to be made before the resource is released and the file closed, as either may
    // take the original away. The caller owns the copy. A missing entry and a failed copy both
    // give kNameErr.
    Handle copy = found ? copy_handle(found) : nullptr;
    if (found) ReleaseResource(found);
    close_defaults(file, previous);
    if (!copy) return kNameErr;
    *out = copy;
    return kNoErr;
}

// Passing kResFileNotOpened goes back to the settings file.
void set_plugin_defaults_file(short file) { g_defaults_file = file; }

// ---- the host's requests -------------------------------------------------------------------

void pf_render(cruiser* layer, const Rect* rect) {
    cruiser_plugin* l = as_plugin(layer);
    if (!l || !rect) return;
    // The rectangle is relative to the layer. The message points to this local copy, so the
    // plug-in may use it only during the call.
    PFloaterRect r = from_rect(*rect);
    PFloaterRenderMessage m{};
    m.rect = &r;
    send(l, ai_selector::kFloaterRender, &m);
    l->SetCacheDirty(true);
}

void pf_update_rect(cruiser* layer, const Rect* changed, Rect* out) {
    cruiser_plugin* l = as_plugin(layer);
    if (!l || !changed || !out) return;
    const PFloaterRect c = from_rect(*changed);
    // Starts empty, so a plug-in that leaves it alone reports no update and inval_back passes over
    // its layer.
    PFloaterRect u{0, 0, 0, 0};
    PFloaterUpdateMessage m{};
    m.changed = &c;
    m.update = &u;
    send(l, ai_selector::kFloaterUpdateRect, &m);
    *out = to_rect(u);
}

short pf_resize(cruiser* layer, short a, short b, short c, short d) {
    cruiser_plugin* l = as_plugin(layer);
    if (!l) return 1;
    PFloaterResizeMessage m{};
    // The message takes the amounts in another order than the parameters: 1, 2, 3, 4 for a, b, c,
    // d arrive as 1, 3, 4, 2.
    m.amounts[0] = a;
    m.amounts[1] = c;
    m.amounts[2] = d;
    m.amounts[3] = b;
    send(l, ai_selector::kFloaterResize, &m);
    return 1;
}

void pf_options(cruiser* layer) {
    if (cruiser_plugin* l = as_plugin(layer)) {
        PFloaterMessage m{};
        send(l, ai_selector::kFloaterOptions, &m);
    }
}

void pf_lock(cruiser* layer) {
    if (cruiser_plugin* l = as_plugin(layer)) {
        PFloaterMessage m{};
        send(l, ai_selector::kLock, &m);
    }
}

void pf_unlock(cruiser* layer) {
    if (cruiser_plugin* l = as_plugin(layer)) {
        PFloaterMessage m{};
        send(l, ai_selector::kUnlock, &m);
    }
}

void pf_private_undo(cruiser* layer, void* data, const Rect& rect, UInt8 flag, bool redo) {
    cruiser_plugin* l = as_plugin(layer);
    if (!l) return;
    PFloaterUndoMessage m{};
    m.data = data;
    m.rect = from_rect(rect);
    m.flag = flag;
    send(l, redo ? ai_selector::kFloaterRedo : ai_selector::kFloaterUndo, &m);
    // The plug-in must have restored its state before it is asked to render, and the document area
    // is invalidated last, once the new pixels are in place.
    pf_render(l, &rect);
    if (l->plugin_canvas) l->plugin_canvas->Invalidate(moved(rect, l->origin_h, l->origin_v));
}

// Works out how far a change spreads through the lenses that follow the layer in the walk. Each
// visible lens whose interest area meets the changed area is asked what it must redraw; the answer
// is added to its pending update_rect and to the area. With a null layer all lenses are
// considered, and with no rectangle the layer's bounds or the whole document is taken. The final
// area goes back through given.
void inval_back(canvas* doc, cruiser* layer, Rect* given, bool redraw, bool include_layer) {
    if (!doc) doc = canvas::main_buffer;
    if (!doc) return;
    Rect area = given ? *given : layer ? layer->bounds : Rect{0, 0, doc->height, doc->width};
    if (lensCount > 0) {
        bool reached = layer == nullptr;
        CruiserIterator it(&doc->children, false, true);
        while (cruiser* c = it.next_item()) {
            if (!reached) {
                if (c != layer) continue;
                reached = true;
                if (!include_layer) continue;
            }
            cruiser_plugin* l = as_plugin(c);
            if (!l || !(l->plugin_flags & kPluginLens) || l->IsHidden()) continue;
            const Rect interest = moved(l->interest_rect, l->origin_h, l->origin_v);
            Rect meet;
            if (!SectRect(&interest, &area, &meet)) continue;
            // The plug-in works in layer coordinates, so the area is moved by the negative origin
            // on the way in and its answer by the origin on the way back.
            const Rect changed = moved(area, short(-l->origin_h), short(-l->origin_v));
            Rect update{0, 0, 0, 0};
            pf_update_rect(l, &changed, &update);
            if (empty(update)) continue;
            // The first pending area is stored as it is, because a union with the rectangle of
            // zeros could stretch it to the layer's origin.
            if (empty(l->update_rect))
                l->update_rect = update;
            else
                UnionRect(&l->update_rect, &update, &l->update_rect);
            const Rect back = moved(update, l->origin_h, l->origin_v);
            // The area grows as the walk goes on, so later lenses see earlier results: with 0 to
            // 10 changed and a lens that updates 5 to 25, a following lens interested only from 20
            // on is now asked too.
            UnionRect(&area, &back, &area);
        }
    }
    if (given) *given = area;
    if (redraw && doc->edit_area) {
        Rect r = area;
        // Negative insets widen the redrawn area by 4 pixels on each side; the area handed back
        // through given does not include this margin.
        InsetRect(&r, -4, -4);
        doc->Invalidate(r);
    }
}

namespace {

void update_lens_in(queue* list, Rect* rect, bool as_selected) {
    for (queue* q = list->next; q && q != list; q = q->next) {
        cruiser* c = cruiser::FromLink(q);
        if (c->kind == kCruiserGroup) {
            // Groups can be nested, so lenses inside them are reached by recursion and add to the
            // same rectangle.
            update_lens_in(&static_cast<cruiser_group*>(c)->children, rect, as_selected || c->selected);
            continue;
        }
        cruiser_plugin* l = as_plugin(c);
        if (!l || !(l->plugin_flags & kPluginLens) || empty(l->update_rect)) continue;
        // A hidden lens shows nothing: what is pending waits until it shows again.
        if (l->IsHidden()) continue;
        // A copy is kept because update_rect is cleared below, while the rendered area is still
        // needed in document coordinates.
        const Rect r = l->update_rect;
        pf_render(l, &r);
        l->update_rect = Rect{0, 0, 0, 0};
        const Rect rendered = moved(r, l->origin_h, l->origin_v);
        if (empty(*rect))
            *rect = rendered;
        else
            UnionRect(rect, &rendered, rect);
    }
}

}  // namespace

// The rendered areas are added to what rect already holds, so a caller that wants only those
// passes an empty rectangle.
void pf_update_lens(picture* p, Rect* rect, bool as_selected) {
    if (lensCount <= 0 || !p || !rect) return;
    update_lens_in(&p->children, rect, as_selected);
}

bool are_plugin_floaters(cruiser_group* group) {
    if (!group) return false;
    for (queue* q = group->children.next; q != &group->children; q = q->next) {
        cruiser* c = cruiser::FromLink(q);
        // Only the group's direct children are looked at; a selected dynamic layer inside a nested
        // group does not count.
        if (c->selected && c->kind == kCruiserPlugin) return true;
    }
    return false;
}

bool cur_pfloater_needs_selection() {
    const short at = get_current_pfloater();
    // The current kind is numbered from 0 and negative when there is none, while the lookup counts
    // from 1: index 0 asks for number 1.
    AI_plugin_instance* kind = at < 0 ? nullptr : find_PCP_for_floater(short(at + 1));
    return kind && (kind->options & 1);
}

void set_current_pfloater(const AI_plugin_instance* kind) {
    if (kind) cur_pfloater_name = kind->menu_text;
}

void take_plugin_hold(AI_plugin_instance* kind) {
    if (!kind || !kind->owner) return;
    // The count belongs to the owner, so kinds that share one share the load. Two holds go 0 to 1
    // with a load and 1 to 2 without; the releases go to 1, then to 0 with the unload.
    if (kind->owner->layer_holds == 0) load_AIplugin(kind, true);
    ++kind->owner->layer_holds;
}

void release_plugin_hold(AI_plugin_instance* kind) {
    // A count already at 0 is left there, so a surplus release does not unload again or push it
    // below zero.
    if (!kind || !kind->owner || kind->owner->layer_holds <= 0) return;
    if (--kind->owner->layer_holds == 0) unload_AIplugin(kind);
}

void release_plugin_floater(cruiser_plugin* l) {
    if (!l || !l->plugin_instance) return;
    if (l->plugin_flags & kPluginLens) --lensCount;
    if (l->plugin_flags & kPluginLoaded) release_plugin_hold(l->plugin_instance);
    // Cleared last, since the release above needs it. Once it is null a second call returns at
    // once, so neither lensCount nor the holds are counted down twice.
    l->plugin_instance = nullptr;
}

AI_plugin_instance* lookup_plugin_floater(const unsigned char* identifier) {
    if (!identifier) return nullptr;
    need_plugins();
    for (queue* q = plugin_floater_pcps.next; q != &plugin_floater_pcps; q = q->next) {
        auto* kind = reinterpret_cast<AI_plugin_instance*>(q);
        // The length bytes are compared first, so memcmp reads only as many bytes as both strings
        // have.
        if (kind->identifier[0] == identifier[0] &&
            std::memcmp(kind->identifier + 1, identifier + 1, identifier[0]) == 0)
            return kind;
    }
    return nullptr;
}

void pf_variant_load(const BrushDefinition& variant) {
    if (!(variant.pen_control_flags & kPenControlPluginFloater)) return;
    // Both are Pascal strings within their fields: a length byte beyond a field reads what
    // follows it in the variant.
    const unsigned char* identifier = variant.pf_identifier;
    const unsigned char* data = variant.pf_private_data;
    // A length equal to the field's size is refused too, as the length byte itself takes one
    // place.
    if (identifier[0] >= sizeof variant.pf_identifier || data[0] >= sizeof variant.pf_private_data) return;
    AI_plugin_instance* kind = lookup_plugin_floater(identifier);
    if (!kind) return;
    PFloaterUnpackMessage m{};
    std::memcpy(m.data, data, size_t(data[0]) + 1);
    // The data goes to the kind and no layer is involved, so send cannot be used and gPcp is kept
    // by hand.
    AI_plugin_instance* saved = gPcp;
    call_AIplugin(kind, ai_selector::kFloaterUnpack, &m);
    gPcp = saved;
}
