/*
 * Makes reduced pictures of layers, masks, channels and whole documents, and caches them by object
 * address and size. CThumbnails picks a CThumbnail subclass for the object, and CThumbnail::Get
 * samples the document frame row by row, letting the subclass fill each row through
 * SetCheckerPixels and CompositeLine. Nothing is marked stale: invalidating deletes the cached
 * thumbnail, and the next request builds a new one. Changes arrive through the document services
 * and the CChangesBool hook installed at the end.
 */
#include "palettes/panels/Thumbnails.h"
#include "palettes/panels/LayersPanel.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <new>
#include <set>

#include "LumivarRIPLib/Source/IRIP.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "commands/handlers/ProfileConversion.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/compositing/CompositeServices.h"
#include "document/layers/CruiserIterator.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/text/CText.h"
#include "platform/core/MacMemory.h"

bool gDisplayThumbnailDebug = false;

namespace {

// The out-of-memory stop alert.
constexpr short kOutOfMemoryAlert = 11;
constexpr UInt32 kCheckerWhite = 0xFFFFFF;
constexpr UInt32 kCheckerGrey = 0xCCCCCC;
// The fill's and the stroke's composite methods in a shape's flags.
constexpr UInt32 kShapeFillMethodBits = 0x3Fu << 20;
// Bits 26 to 31, next to the fill's 20 to 25, so either method can be cleared without touching the
// other.
constexpr UInt32 kShapeStrokeMethodBits = 0x3Fu << 26;

// Halves away from zero, as a 16-bit number.
short nearest(double x) { return short(std::lround(x)); }

// Every live cache, so a disposed object leaves none of them holding its thumbnails.
std::set<CThumbnails*>& live_caches() {
    // A function-local static exists before the first cache registers itself, whatever the order
    // in which static objects are constructed.
    static std::set<CThumbnails*> caches;
    return caches;
}

void debug_log(const char* text) {
    if (gDisplayThumbnailDebug) std::clog << text;
}

// [from, to) of a row clipped to bounds; false when nothing is left.
bool clip_row(const Rect& b, short row, short column, short count, int& first, int& n) {
    if (!(b.top <= row && row < b.bottom)) return false;
    first = std::max<int>(column, b.left);
    // With bounds from 10 to 50, a row at column 0 of 30 pixels gives first 10 and n 20. When the
    // two do not meet, n comes out zero or negative, which the return reports as false.
    n = std::min<int>(column + count, b.right) - first;
    return n > 0;
}

// A raster's pixels over the document row, laid over line by their own transparency.
void lay_raster_over(layer* raster, short row, short column, short count, UInt32* line,
                     std::vector<UInt32>& span) {
    int first = 0, n = 0;
    if (!raster || !raster->pd.valid() || !clip_row(raster->bounds, row, column, count, first, n))
        return;
    // The span buffer only grows, so the rows of one thumbnail share a single allocation.
    if (span.size() < size_t(n)) span.resize(size_t(n));
    // bounds decides what is visible, but the raster's own coordinates count from its origin,
    // hence the subtraction.
    get_wet_combined(raster, short(row - raster->origin_v), short(first - raster->origin_h),
                     short(n), span.data());
    RIP_fc_max_mask_flat(line + (first - column), span.data(), short(n));
}

}  // namespace

// By default no background is laid. The row buffer is not cleared between rows, so a subclass
// without a checker has to overwrite the whole row itself.
void CThumbnail::SetCheckerPixels(short, short, short, double, UInt32*) {}

// The map is reset along with the pixels so that it does not go on pointing at released memory.
void CThumbnail::free_picture() {
    pixels_.clear();
    pixels_.shrink_to_fit();
    map_ = PixMap{};
    has_picture_ = false;
    size_ = 0;
}

// Optional hook that converts finished pixels in place; count covers the whole picture, not one
// row. While it is null the composited colours are kept as they are.
void (*thumbnail_display_rows)(canvas* document, UInt32* pixels, long count) = nullptr;

// A hit depends on the size alone, so a picture stays as it was until its thumbnail is dropped.
// The handle and its pixels belong to this object and last until it is rebuilt or deleted. The
// longer side is fitted to size: a document 1000 wide and 500 high at size 64 has scale 0.064 and
// gives 64 by 32. Small documents are enlarged in the same way.
PixMapHandle CThumbnail::Get(short size, canvas* document) {
    if (has_picture_ && size == size_) {
        debug_log("\n*** Cache hit ***\n\n");
        return &map_ptr_;
    }
    debug_log("\n*** Generating new thumbnail ***\n\n");
    // The old picture goes before the checks, so a failed request leaves none behind.
    free_picture();
    if (size <= 0 || !document || document->height <= 0 || document->width <= 0) return nullptr;
    const short height = document->height, width = document->width;
    const double scale = std::min(double(size) / height, double(size) / width);
    if (scale <= 0) return nullptr;
    const short out_rows = nearest(height * scale), out_columns = nearest(width * scale);
    // A very flat document can round to no rows: 10 high and 4000 wide at size 32 gives 0.08, so
    // 0. The result is then a handle to an empty picture and not null, so callers must check the
    // bounds or the base address.
    if (out_rows < 0 || out_columns < 0) return nullptr;
    // The tile store pages out what it must first; when it cannot, no picture, and no alert.
    if (RIP_pool() &&
        !RIP_memory_prep((UInt64(width) + UInt64(out_rows) * UInt64(out_columns)) * 4))
        return nullptr;
    std::vector<UInt32> out, line;
    try {
        // A refused allocation is thrown so that it takes the same path as a real shortage: the
        // alert, then null.
        if (AllocationRefused("thumbnail picture")) throw std::bad_alloc();
        out.assign(size_t(out_rows) * size_t(out_columns), 0);
        line.assign(size_t(width), 0);
    } catch (const std::bad_alloc&) {
        if (document_services().stop_alert) document_services().stop_alert(kOutOfMemoryAlert);
        return nullptr;
    }
    frame_ = document;
    const double step = 1.0 / scale;
    double source_row = 0;
    for (short i = 0; i < out_rows; ++i, source_row += step) {
        // The checker is laid again for each row, since the layer is then composited over it in
        // the same buffer.
        SetCheckerPixels(i, out_columns, width, step, line.data());
        // The limit matters when enlarging: 20 rows shown as 64 step by 0.3125, so the last one
        // samples 19.6875, which rounds to 20 and must be held to 19.
        CompositeLine(std::min<short>(height - 1, nearest(source_row)), 0, width, line.data());
        UInt32* dest = out.data() + size_t(i) * size_t(out_columns);
        double source_column = 0;
        for (short j = 0; j < out_columns; ++j, source_column += step)
            dest[j] = line[std::min<short>(width - 1, nearest(source_column))];
    }
    frame_ = nullptr;
    // As the document is shown: through its transfer tables and colour transform.
    if (thumbnail_display_rows && ShowsColours() && !out.empty())
        thumbnail_display_rows(document, out.data(), long(out.size()));
    // The map takes its address from pixels_, so the pixels have to be moved there first.
    pixels_ = std::move(out);
    map_ = PixMap{};
    map_.baseAddr = reinterpret_cast<Ptr>(pixels_.data());
    map_.rowBytes = SInt32(out_columns) * 4;
    map_.bounds = Rect{0, 0, out_rows, out_columns};
    has_picture_ = true;
    size_ = size;
    return &map_ptr_;
}

void CDocumentThumbnail::CompositeLine(short row, short column, short count, UInt32* line) {
    if (source_) pb_get_composited(source_, row, column, count, line, false, false, false);
}

// Builds a new canvas, which passes to the caller, by the same nearest sampling as Get. Unlike Get
// it keeps at least one row and one column, gives no alert when memory runs out, and does not run
// the display hook. Null means no usable source or size, or a failed allocation.
canvas* CDocumentThumbnail::GetCanvasPreview(short size, canvas* source) {
    if (!source || size < 1 || source->height < 1 || source->width < 1) return nullptr;
    const short height = source->height, width = source->width;
    const double scale = std::min(double(size) / height, double(size) / width);
    if (scale <= 0) return nullptr;
    const short rows = std::max<short>(1, nearest(height * scale));
    const short columns = std::max<short>(1, nearest(width * scale));
    std::vector<UInt32> line, out;
    try {
        line.assign(size_t(width), 0);
        out.assign(size_t(columns), 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    canvas* preview = make_picture(rows, columns, TKVStringUTF8("Thumbnail"), 0x00FFFFFF, false);
    if (!preview) return nullptr;
    preview->resolution = 72.0f;
    preview->resolution_unit = 1;
    // Used just for its CompositeLine; Get is not called on it, so it holds no picture of its own.
    CDocumentThumbnail composite(source);
    for (short r = 0; r < rows; ++r) {
        composite.CompositeLine(std::min<short>(height - 1, nearest(r / scale)), 0, width, line.data());
        for (short j = 0; j < columns; ++j)
            out[size_t(j)] = line[size_t(std::min<short>(width - 1, nearest(j / scale)))] & 0x00FFFFFF;
        RIP_pb_put(preview->pd, r, 0, columns, out.data());
    }
    // canvas::getPreview hands the source's profile on.
    return preview;
}

void CCanvasThumbnail::CompositeLine(short row, short column, short count, UInt32* line) {
    if (source_) get_wet_combined(source_, row, column, count, line);
}

// Spreads bits 16 to 23 over all three colour channels and makes the pixel opaque: 0x00804020
// becomes 0xFF808080.
void CMaskThumbnail::make_grey(UInt32* line, short count) {
    for (short k = 0; k < count; ++k) {
        const UInt32 v = (line[k] >> 16) & 0xFF;
        line[k] = 0xFF000000u | (v << 16) | (v << 8) | v;
    }
}

void CUserMaskThumbnail::CompositeLine(short row, short column, short count, UInt32* line) {
    // Zeroed first, so a channel without valid pixels shows as solid black and not as the previous
    // row.
    std::fill(line, line + count, 0u);
    if (source_ && source_->pixels.valid()) RIP_pb_get_mask(source_->pixels, row, column, count, line, 2, false);
    make_grey(line, count);
}

void CLayerMaskThumbnail::CompositeLine(short row, short column, short count, UInt32* line) {
    std::fill(line, line + count, 0u);
    if (source_ && source_->pixels.valid()) {
        const Rect full = source_->GetFullRect();
        // Rows above the mask's rectangle stay zero and so turn black. Below that, subtracting the
        // corner gives the mask's own coordinates: with a top of 40, document row 50 reads mask
        // row 10.
        if (row >= full.top)
            RIP_pb_get_mask(source_->pixels, short(row - full.top), short(column - full.left),
                            count, line, 2, false);
    }
    make_grey(line, count);
}

// Squares are 4 by 4 thumbnail pixels, whatever the scale, because row and k count thumbnail
// pixels. Only the columns that Get will sample are written, so the stepping, rounding and limit
// here must match its inner loop. With a step of 15.625, k = 5 writes column 78, which is white in
// row 0.
void CLayerThumbnailBase::SetCheckerPixels(short row, short count, short width, double step,
                                           UInt32* line) {
    double at = 0;
    for (short k = 0; k < count; ++k, at += step)
        line[std::min<short>(width - 1, nearest(at))] =
            ((row >> 2) & 1) != ((k >> 2) & 1) ? kCheckerWhite : kCheckerGrey;
}

// Clips the row to the layer and passes on both coordinate systems. For bounds from 100 to 200 and
// an origin at 90, a row from column 0 gives layer column 10, 100 pixels and line index 100. Rows
// outside the layer keep the plain checker.
void CLayerThumbnailBase::CompositeLine(short row, short column, short count, UInt32* line) {
    if (!source_) return;
    int first = 0, n = 0;
    if (!clip_row(source_->bounds, row, column, count, first, n)) return;
    CombineLayerData(row, column, count, row - source_->origin_v, first - source_->origin_h, n,
                     first - column, line);
}

void CLayerThumbnail::CombineLayerData(short, short, short, int layerRow, int layerColumn,
                                       int spanCount, int lineIndex, UInt32* line) {
    // A layer that is not a picture, or has no valid pixels, shows just the checker.
    auto* p = dynamic_cast<class picture*>(source_);
    if (!p || !p->pd.valid()) return;
    if (span_.size() < size_t(spanCount)) span_.resize(size_t(spanCount));
    get_wet_combined(p, short(layerRow), short(layerColumn), short(spanCount), span_.data());
    // Full opacity, normal method: the layer's own settings and mask are not shown here.
    RIP_fc_max_mask_flat(line + lineIndex, span_.data(), short(spanCount));
}

// Uses the fill's and stroke's rasters where they exist and renders the part otherwise. Rendering
// reads opacity and method from the shape itself, so both are changed for the call and put back
// straight after; the document's shape must come out unaltered.
void CShapeThumbnail::CombineLayerData(short row, short column, short count, int, int,
                                       int spanCount, int lineIndex, UInt32* line) {
    auto* s = static_cast<shape*>(source_);
    const CompositeServices& cs = composite_services();
    // One row high, with left and right counted from the start of line and not in document
    // columns.
    const Rect clip{0, short(lineIndex), 1, short(lineIndex + spanCount)};
    // Fill, then stroke, each at full opacity with the normal method.
    auto part = [&](layer* raster, UInt32 drawn_flag, UInt16& opacity, UInt32 method_bits,
                    bool stroke) {
        // A raster is used whatever the drawn flag says; the flag decides only whether a missing
        // one is rendered.
        if (raster) {
            lay_raster_over(raster, row, column, count, line, span_);
        } else if ((s->flags & drawn_flag) && cs.render_shape) {
            const UInt16 kept_opacity = opacity;
            const UInt32 kept_flags = s->flags;
            opacity = 0xFFFF;
            s->flags &= ~method_bits;
            cs.render_shape(s, line, 1, count, row, column, clip, stroke, false);
            opacity = kept_opacity;
            s->flags = kept_flags;
        }
    };
    // This has to run before the raster pointers are read for the two calls below.
    s->ReleaseStaleRasters();
    part(s->fill_raster, kShapeFilled, s->fill_opacity, kShapeFillMethodBits, false);
    part(s->stroke_raster, kShapeStroked, s->stroke_opacity, kShapeStrokeMethodBits, true);
}

void CTextThumbnail::CombineLayerData(short row, short column, short count, int, int,
                                      int spanCount, int lineIndex, UInt32* line) {
    auto* t = static_cast<text_cruiser*>(source_);
    const CompositeServices& cs = composite_services();
    // Without text or an installed renderer, the checker alone remains.
    if (!t->text || !cs.render_text) return;
    // The layer's own look, not its opacity or method: the text draws opaque and normal, and
    // gets both back after.
    CText& text = *t->text;
    const float opacity = text.GetOpacity();
    const short method = text.GetCompositeMethod();
    text.SetOpacity(1.0f);
    text.SetCompositeMethod(0);
    cs.render_text(t->text, line, 1, count, row, column,
                   Rect{0, short(lineIndex), 1, short(lineIndex + spanCount)}, true);
    text.SetOpacity(opacity);
    text.SetCompositeMethod(method);
}

CThumbnails::CThumbnails() { live_caches().insert(this); }

CThumbnails::~CThumbnails() { live_caches().erase(this); }

// Looks up without adding an entry. The container keeps ownership, so the pointer is good only
// until that object is dirtied or forgotten.
CThumbnail* CThumbnails::Retrieve(const void* object, short size) const {
    auto o = objects_.find(object);
    if (o == objects_.end()) return nullptr;
    auto s = o->second.find(size);
    return s == o->second.end() ? nullptr : s->second.get();
}

CThumbnail* CThumbnails::RetrieveCombined(short size) const {
    auto s = combined_.find(size);
    return s == combined_.end() ? nullptr : s->second.get();
}

// Takes ownership of the thumbnail and deletes any earlier one for the same object and size.
void CThumbnails::Cache(CThumbnail* thumbnail, const void* object, short size) {
    objects_[object][size].reset(thumbnail);
}

// Dirty simply means that nothing is cached at this size; a null object is never dirty.
bool CThumbnails::IsDirty(const void* object, short size) const {
    return object && !Retrieve(object, size);
}

// Deletes the object's thumbnails at every size, which also ends the handles they gave out.
// Combined pictures are left alone, so a caller whose change shows in the document must call
// DirtyCombined too.
void CThumbnails::Dirty(const void* object) {
    if (!object) return;
    auto o = objects_.find(object);
    if (o != objects_.end()) o->second.clear();
}

void CThumbnails::DirtyCombined() { combined_.clear(); }

void CThumbnails::Empty() {
    objects_.clear();
    DirtyCombined();
}

PixMapHandle CThumbnails::build(const void* object, short size, CThumbnail* (*make)(void*)) {
    CThumbnail* t = Retrieve(object, size);
    if (!t) {
        t = make(const_cast<void*>(object));
        if (!t) return nullptr;
        // Cached before its picture exists: if Get fails, the empty thumbnail stays and the next
        // request tries again.
        Cache(t, object, size);
    }
    // The picture is framed by canvas::main_buffer, so a layer appears at its place in that
    // document, and without one a new picture cannot be made.
    return t->Get(size, canvas::main_buffer);
}

// Groups have no thumbnail. A canvas is recognised by is_document before its kind is looked at,
// and whatever is neither canvas, shape nor text falls to CLayerThumbnail.
PixMapHandle CThumbnails::Get(cruiser* layer, short size) {
    if (!layer || layer->kind == kCruiserGroup) return nullptr;
    return build(layer, size, [](void* o) -> CThumbnail* {
        auto* c = static_cast<cruiser*>(o);
        if (c->is_document) return new (std::nothrow) CCanvasThumbnail(static_cast<canvas*>(c));
        if (c->kind == kCruiserShape) return new (std::nothrow) CShapeThumbnail(c);
        if (c->kind == kCruiserText) return new (std::nothrow) CTextThumbnail(c);
        return new (std::nothrow) CLayerThumbnail(c);
    });
}

PixMapHandle CThumbnails::Get(layer_mask* mask, short size) {
    if (!mask) return nullptr;
    return build(mask, size, [](void* o) -> CThumbnail* {
        return new (std::nothrow) CLayerMaskThumbnail(static_cast<layer_mask*>(o));
    });
}

PixMapHandle CThumbnails::Get(user_mask* channel, short size) {
    if (!channel) return nullptr;
    return build(channel, size, [](void* o) -> CThumbnail* {
        return new (std::nothrow) CUserMaskThumbnail(static_cast<user_mask*>(o));
    });
}

PixMapHandle CThumbnails::Get(canvas* document, short size) {
    if (!document) return nullptr;
    // The key is the size alone, so one container is meant to serve one document.
    auto& slot = combined_[size];
    if (!slot) slot.reset(new (std::nothrow) CDocumentThumbnail(document));
    if (!slot) {
        // Indexing has already added an empty slot, which is removed again when the allocation
        // fails.
        combined_.erase(size);
        return nullptr;
    }
    return slot->Get(size, document);
}

CThumbnails* CreateThumbnailContainer() { return new (std::nothrow) CThumbnails; }

namespace {

// Every selected object under group at any depth, with its cached masked rendering.
void dirty_selected(CThumbnails* t, cruiser_group* group) {
    // The children form a ring whose head is the group's own link, so the walk ends on returning
    // to it.
    for (queue* q = group->children.next; q && q != &group->children; q = q->next) {
        cruiser* c = cruiser::FromLink(q);
        if (c->selected) {
            c->SetCacheDirty(true);
            t->Dirty(c);
        }
        // Containers are entered whether or not they are selected themselves, since a selected
        // layer may lie inside an unselected one.
        if (is_cruiser_container(c)) dirty_selected(t, static_cast<cruiser_group*>(c));
    }
}

}  // namespace

// Picks what to drop from what is being edited: the selected mask or channel, else the active
// layer with all selected ones, else the canvas itself. The combined pictures go in each case, as
// they show the whole document.
void invalidate_changed_thumbnails() {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    CChangesBool::m_MainLoopChange = true;
    CThumbnails* t = doc->thumbnails;
    if (!t) return;
    t->DirtyCombined();
    const mask_entry* m = doc->selected_mask;
    if (m && m->mask &&
        (m->kind == kMaskCanvasChannel || m->kind == kMaskLayerChannel || m->kind == kMaskLayerMask)) {
        // Layer thumbnails leave out the mask, so an edit to the mask makes only its own thumbnail
        // stale.
        t->Dirty(m->mask);
        return;
    }
    if (cruiser* active = doc->floating_picture) {
        // The active layer may lie inside an open group and need not be marked selected: its
        // own thumbnail and rendering change with it.
        active->SetCacheDirty(true);
        t->Dirty(active);
        dirty_selected(t, doc);
        return;
    }
    // With no active layer the change is to the canvas, which is passed on here as a layer in its
    // own right.
    if (document_services().update_layer_thumb) document_services().update_layer_thumb(*doc);
    t->Dirty(doc);
}

void install_thumbnail_document_services(DocumentServices& s) {
    // Any thumbnail out of date: the Layers panel refreshes its own at its next tick.
    s.update_layer_thumb = [](cruiser& c) { Layers::getInstance()->UpdateLayerThumb(c); };
    s.make_preview = [](canvas* source, int size) -> canvas* {
        if (size < 1) return nullptr;
        // Capped before narrowing: 40000 becomes 32767, where a plain conversion to short would
        // wrap to a negative size.
        canvas* preview =
            CDocumentThumbnail::GetCanvasPreview(short(std::min(size, 0x7FFF)), source);
        if (preview) convert_preview_to_default(source, preview);
        return preview;
    };
    s.create_thumbnail_container = CreateThumbnailContainer;
    s.destroy_thumbnail_container = [](CThumbnails* t) {
        if (t) t->Empty();
        delete t;
    };
    s.object_disposed = [](const void* object) {
        // All caches are searched, not just the current document's. Thumbnails are keyed by
        // address, so a later object allocated at the same place would otherwise get the old
        // picture.
        for (CThumbnails* t : live_caches()) t->Forget(object);
    };
    s.dirty_thumbnail = [](const void* object) {
        canvas* doc = canvas::main_buffer;
        if (!doc || !doc->thumbnails) return;
        // Only the current document's cache is touched, and its combined pictures go too because
        // the object may show in them.
        doc->thumbnails->Dirty(object);
        doc->thumbnails->DirtyCombined();
        CChangesBool::m_MainLoopChange = true;
    };
    s.empty_thumbnails = [](canvas* c) {
        if (c && c->thumbnails) c->thumbnails->Empty();
        CChangesBool::m_MainLoopChange = true;
    };
    // From here on the hook leads to invalidate_changed_thumbnails, which works out for itself
    // what changed.
    CChangesBool::on_set = invalidate_changed_thumbnails;
}
