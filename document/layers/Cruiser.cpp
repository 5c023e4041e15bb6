/*
 * Builds, tears down and tracks the objects of a document's layer tree. Groups own their children
 * through intrusive queues, so destroying a group disposes of its subtree, while state held by
 * other subsystems is given up through the document services, whose entries are tested for null
 * before each call. A change to an object marks its own cached rendering and then those of the
 * groups enclosing it under canvas::main_buffer. Shapes instead compare a hash of what they draw
 * to tell whether their rasters are still good.
 */
#include "document/layers/Cruiser.h"
#include "document/layers/LayerURLs.h"

#include <cstddef>
#include <cstdint>
#include <new>

#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/RenderCache.h"
#include "platform/core/MacMemory.h"

cruiser* cruiser::active_cruiser = nullptr;
picture* main_drawing_picture = nullptr;
void (*picture::destroy_mip)(Mip*) = nullptr;

namespace {

const DocumentServices& svc() { return document_services(); }
constexpr int kBusyCursor = 4;

// Unlinks every element of the list and hands it to release.
template <class F>
void drain(queue* head, F release) {
    // Restarting from the head and unlinking before release means no pointer into a released
    // element is ever followed.
    while (!emptyqueue(head)) {
        queue* q = head->next;
        remqueue(q);
        q->next = q->previous = nullptr;
        release(q);
    }
}

}  // namespace

// Depth-first search for item that marks the enclosing groups as the recursion unwinds. With g
// holding A, A holding B and B holding item, B is marked first, then A; g itself is left to the
// caller. True means item was found, which also ends the search.
bool dirty_groups_around(cruiser_group* g, const cruiser* item, int depth, const Rect* area) {
    if (depth > 64) return false;  // deeper than any document nests
    for (queue* q = g->children.next; q && q != &g->children; q = q->next) {
        cruiser* c = cruiser::FromLink(q);
        if (c == item) return true;
        auto* inner = dynamic_cast<cruiser_group*>(c);
        if (inner && inner->HasChildren() && dirty_groups_around(inner, item, depth + 1, area)) {
            // Groups of another kind are passed through unmarked. When an area is given and
            // note_stale_area accepts it, the group's cache_dirty stays as it was; otherwise the
            // whole cached rendering is marked.
            if (inner->kind == kCruiserGroup && !(area && note_stale_area(inner, *area)))
                inner->cache_dirty = 1;
            return true;
        }
    }
    return false;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
size_t cruiser::offsetof_link() { return offsetof(cruiser, link); }
#pragma GCC diagnostic pop

// The address serves as the initial id, so it is distinct only among objects alive at the same
// time.
cruiser::cruiser() { unique_id.FromInt(static_cast<long long>(reinterpret_cast<uintptr_t>(this))); }

// Runs after the derived destructors, so the services called from here can rely only on the
// cruiser part of the object.
cruiser::~cruiser() {
    forget_cruiser_url(this);
    if (flags & kCruiserCloneSource) {
        if (svc().update_void_dispatcher)
            svc().update_void_dispatcher(kCloneSourceUpdateCategory, false);
    }
    // The cached rendering goes first: it may be borrowing the mask freed next.
    DestroyLMCache();
    if (mask && svc().dispose_layer_mask) svc().dispose_layer_mask(this);
    if (svc().object_disposed) svc().object_disposed(this);
}

void cruiser::Dispose() { delete this; }

namespace {

// Only a change to dirty spreads to enclosing groups; clearing the mark affects this object alone.
// The thumbnail service is told in both cases.
void mark_cache(cruiser& c, bool dirty, const Rect* area) {
    c.cache_dirty = dirty ? 1 : 0;
    if (svc().update_layer_thumb) svc().update_layer_thumb(c);
    // A group drawn from its cached rendering shows this object as it was.
    if (dirty && !c.is_document && canvas::main_buffer)
        dirty_groups_around(canvas::main_buffer, &c, 0, area);
}

}  // namespace

void cruiser::SetCacheDirty(bool dirty) { mark_cache(*this, dirty, nullptr); }

// The item itself is marked as a whole; the area only narrows what its enclosing groups must
// redraw.
void set_cache_dirty_in(cruiser* item, const Rect& area) {
    if (item) mark_cache(*item, true, &area);
}

// Not a plain getter: without a cached picture it also sets the mark, so a missing rendering
// counts as stale.
bool cruiser::GetCacheDirty() {
    if (!cached_picture) {
        cache_dirty = 1;
        return true;
    }
    return cache_dirty != 0;
}

cruiser_group::cruiser_group() { initqueue(&children); }

cruiser_group::~cruiser_group() {
    drain(&children, [](queue* q) { cruiser::FromLink(q)->Dispose(); });
}

picture::picture() {
    initqueue(&friskets);
    initqueue(&masks);
}

picture::~picture() {
    if (main_drawing_picture == this) main_drawing_picture = nullptr;
    if (svc().picture_gone_as_clone_source) svc().picture_gone_as_clone_source(this);
    if (mip && destroy_mip) destroy_mip(mip);
    mip = nullptr;
    wd.release();
    fd.release();
    td.release();
    xd.release();
    dd.release();
    pd.release();
    if (svc().dispose_mask_params) svc().dispose_mask_params(this);
    if (!emptyqueue(&friskets) && svc().free_frisket_queue) svc().free_frisket_queue(&friskets);
    if (digital_wet && svc().destroy_digital_wet) svc().destroy_digital_wet(digital_wet);
    digital_wet = nullptr;
}

// Drops one use and deletes on the last. A use_count of 3 takes three calls: to 2, to 1, then
// deletion. Counts of 0 and 1 both delete at once.
void picture::Dispose() {
    if (use_count > 1) {
        --use_count;
        return;
    }
    delete this;
}

// Null for a null picture and for numbers outside 0 to 4; xd has no number here.
IPictureDatabase* picture_plane(picture* p, SInt16 plane) {
    if (!p) return nullptr;
    switch (plane) {
        case 0:
            return p->pd;
        case 1:
            return p->wd;
        case 2:
            return p->dd;
        case 3:
            return p->fd;
        case 4:
            return p->td;
        default:
            return nullptr;
    }
}

layer::layer() = default;

// Only a floating layer gives up its reference, and ref_kind decides which pointer is meant: 1 the
// picture, 2 the pyramid. The early return skips just this part, as the base destructors still
// run.
layer::~layer() {
    if (!is_floating) return;
    if (ref_kind == 1 && ref_picture) {
        if (ref_picture->is_document)
            dispose_picture(ref_picture);
        else
            dispose_picture_scrap(ref_picture);
        ref_picture = nullptr;
    } else if (ref_kind == 2 && ref_pyramid) {
        if (svc().dispose_pyramid) svc().dispose_pyramid(ref_pyramid);
        ref_pyramid = nullptr;
    }
}

cruiser_plugin::cruiser_plugin() { kind = kCruiserPlugin; }

cruiser_plugin::~cruiser_plugin() {
    // The plug-in is released first, while its picture and data handles still exist.
    if (plugin_instance && svc().release_plugin) svc().release_plugin(this);
    dispose_picture_scrap(plugin_picture);
    plugin_picture = nullptr;
    if (plugin_data) DisposeHandle(plugin_data);
    if (plugin_aux_data) DisposeHandle(plugin_aux_data);
    plugin_data = plugin_aux_data = nullptr;
    // The base destructors and the services they call see an ordinary picture from here on, since
    // the plug-in part is gone.
    kind = kCruiserPicture;
}

shape::shape() {
    kind = kCruiserShape;
    initqueue(&members);
}

shape::~shape() {
    // Temporary rasters still held go with the shape.
    dispose_picture_scrap(fill_raster);
    dispose_picture_scrap(stroke_raster);
    fill_raster = stroke_raster = nullptr;
    if (points) DisposeHandle(points);
    points = nullptr;
    drain(&members, [](queue* q) { cruiser::FromLink(q)->Dispose(); });
}

namespace {

// Flag bits that change nothing a shape draws.
constexpr UInt32 kUndrawnShapeFlags = kShapeOutlineLocked | kCruiserHidden | kCruiserNeedsRaster |
                                      kCruiserImageMapA | kCruiserImageMapB | kCruiserMapOval |
                                      kCruiserMapPolygon | kCruiserCloneSource | kCruiserLocked |
                                      kShapeSelectionMark | kShapeGuide | kCruiserCentreShown;

// FNV-1a over bytes, continued from h.
UInt64 mix(UInt64 h, const void* data, size_t size) {
    const auto* p = static_cast<const UInt8*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

template <typename T>
UInt64 mix_value(UInt64 h, const T& v) {
    // Hashes raw bytes, so T must have no padding, which could differ between equal values.
    return mix(h, &v, sizeof v);
}

}  // namespace

// Hash of what the shape draws, compared by RastersCurrent. Changing stroke_width from 1 to 2
// alters it; setting kCruiserHidden does not, as that bit is masked out. A new field that affects
// drawing must be added here, or old rasters would still count as current.
UInt64 shape::DrawnSignature() const {
    UInt64 h = 0xCBF29CE484222325ull;
    h = mix_value(h, UInt32(flags & ~kUndrawnShapeFlags));
    for (const auto v : {SInt32(shape_kind), SInt32(join_cap), SInt32(fill_color),
                         SInt32(stroke_color), SInt32(stroke_width), SInt32(miter_limit),
                         SInt32(flatness), SInt32(count), SInt32(fill_opacity),
                         SInt32(stroke_opacity), SInt32(origin_h), SInt32(origin_v),
                         SInt32(bounds.top), SInt32(bounds.left), SInt32(bounds.bottom),
                         SInt32(bounds.right)})
        h = mix_value(h, v);
    h = mix(h, &fixed_bounds, sizeof fixed_bounds);
    // The points count by content and not by handle, so edits made in place are noticed.
    if (points && *points) h = mix(h, *points, size_t(GetHandleSize(points)));
    // Members are mixed in list order, each through its own recursive signature, so reordering
    // them or editing a nested one changes the result. Members that are not shapes are skipped.
    for (const queue* q = members.next; q && q != &members; q = q->next)
        if (const auto* m = dynamic_cast<const shape*>(cruiser::FromLink(const_cast<queue*>(q))))
            h = mix_value(h, m->DrawnSignature());
    return h;
}

// Takes over both rasters, either of which may be null, and disposes of the ones replaced. Passing
// a raster already held keeps it. The signature is taken at this moment, so call it while the
// shape is still as it was when the rasters were drawn.
void shape::KeepRasters(layer* fill, layer* stroke) {
    if (fill != fill_raster) dispose_picture_scrap(fill_raster);
    if (stroke != stroke_raster) dispose_picture_scrap(stroke_raster);
    fill_raster = fill;
    stroke_raster = stroke;
    raster_signature_ = DrawnSignature();
}

bool shape::RastersCurrent() const { return raster_signature_ == DrawnSignature(); }

void shape::ReleaseStaleRasters() {
    if ((fill_raster || stroke_raster) && !RastersCurrent()) KeepRasters(nullptr, nullptr);
}

// Copies settings, not owned data: count, points, members, the mask and the rasters stay as they
// were. The unique_id is copied too, so both shapes then carry the same one. Rasters held here
// stop being current if a copied value changes the signature.
void shape::AssignAttributes(const shape& from) {
    if (&from == this) return;
    kind = from.kind;
    nest_level = from.nest_level;
    selected = from.selected;
    group_open = from.group_open;
    is_document = from.is_document;
    origin_h = from.origin_h;
    origin_v = from.origin_v;
    bounds = from.bounds;
    flags = from.flags;
    name = from.name;
    unique_id = from.unique_id;
    note = from.note;
    set_cruiser_url(this, cruiser_url(&from));
    mask_shown = from.mask_shown;
    mask_view = from.mask_view;
    mask_view_aux = from.mask_view_aux;
    shape_kind = from.shape_kind;
    reserved_word = from.reserved_word;
    join_cap = from.join_cap;
    shape_aux = from.shape_aux;
    fill_color = from.fill_color;
    stroke_color = from.stroke_color;
    stroke_width = from.stroke_width;
    miter_limit = from.miter_limit;
    flatness = from.flatness;
    fixed_bounds = from.fixed_bounds;
    fill_opacity = from.fill_opacity;
    stroke_opacity = from.stroke_opacity;
}

text_cruiser::text_cruiser() { kind = kCruiserText; }

text_cruiser::~text_cruiser() {
    if (text && svc().destroy_text) svc().destroy_text(text);
    text = nullptr;
}

void dispose_cruiser(cruiser* c) {
    if (c) c->Dispose();
}
void dispose_picture(picture* p) {
    if (p) p->Dispose();
}
void dispose_picture_scrap(picture* p) {
    if (p) p->Dispose();
}

// The new group is linked nowhere and belongs to the caller. Returns null when its allocation
// fails; null bounds leave the default ones.
cruiser_group* make_empty_cruiser_group(const Rect* bounds, const TKVStringUTF8& name) {
    // Groups are made in the midst of longer work, which gives the cursor back when it ends.
    if (svc().set_cursor) svc().set_cursor(kBusyCursor);
    auto* g = new (std::nothrow) cruiser_group;
    if (!g) return nullptr;
    g->kind = kCruiserGroup;
    if (bounds) g->bounds = *bounds;
    g->name = name;
    return g;
}

// A null floating_picture stands for the document itself, so passing doc or null for c stores
// null. The active object follows only when doc is the main buffer.
void set_floating_picture(canvas* doc, cruiser* c) {
    if (!doc) return;
    doc->floating_picture = c == doc ? nullptr : c;
    if (doc->floating_picture)
        doc->floating_picture->selected = 1;
    else
        // The document's copies of the current layer's transparency settings go with the layer:
        // left set, the canvas would be painted and sampled as if a layer's transparency held.
        doc->mask_used = doc->mask_inverted = 0;
    if (canvas::main_buffer == doc) cruiser::active_cruiser = c ? c : doc;
}

// Narrower than set_floating_picture: neither the selected mark nor the document's mask settings
// change. A null c leaves no active object until reset_active_cruiser falls back to the document.
void set_active_cruiser(cruiser* c) {
    cruiser::active_cruiser = c;
    if (canvas* doc = canvas::main_buffer) doc->floating_picture = c == doc ? nullptr : c;
}

// Derives the active object from the main buffer's floating_picture; without a main buffer it
// stays unchanged.
void reset_active_cruiser() {
    if (canvas* doc = canvas::main_buffer)
        cruiser::active_cruiser = doc->floating_picture ? doc->floating_picture : doc;
}

// Looks at direct children only: an object inside a nested group gives false.
bool at_top_level(cruiser_group* group, cruiser* c) {
    if (!group || !c) return false;
    for (queue* q = group->children.next; q != &group->children; q = q->next)
        if (cruiser::FromLink(q) == c) return true;
    return false;
}
