#include "document/compositing/Composite.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/PicDB/ITileControl.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/compositing/CombineSetup.h"
#include "document/compositing/CompositeServices.h"
#include "document/compositing/ViewScalePixels.h"
#include "document/layers/CruiserIterator.h"
#include "document/pictures/DisplayBuffers.h"
#include "platform/frameworks/ZoziruvaLighting.h"

namespace {

// The pictures shown from blocks: a transform's preview, seldom more than one.
std::vector<std::pair<const picture*, ViewScalePixels>>& view_scale_table() {
    static std::vector<std::pair<const picture*, ViewScalePixels>> table;
    return table;
}

constexpr int kBlockPixels = 65538;
// Regions of the one block: the layer span, the second source row, and the two depth rows.
// Each depth row has room for one column left of the span.
constexpr int kItembuf2At = 16384;
constexpr int kItemdepthAt = 32769;
constexpr int kLastItemdepthAt = 49154;

UInt32* block = nullptr;
UInt32* itembuf = nullptr;
UInt32* itembuf2 = nullptr;
UInt32* itemdepth = nullptr;
UInt32* lastitemdepth = nullptr;
UInt8* pLMBuf = nullptr;

SInt32 lastitemrow = -1;
SInt32 lastitemcol = -1;
SInt32 lastitemleng = -1;

const CompositeServices& svc() { return composite_services(); }

bool wet_active(picture* p) {
    return p->digital_wet && p->fd.valid() &&
           !(svc().wet_all_dry && svc().wet_all_dry(p->digital_wet));
}

bool mask_enabled(cruiser* c) {
    return c->mask && svc().layer_mask_enabled && svc().layer_mask_enabled(c);
}

bool impasto_lit(canvas* c) { return c->dd.valid() && c->impasto_on && c->impasto_map; }

layer* as_layer(cruiser* c) { return dynamic_cast<layer*>(c); }

// One depth row into the cache slot at `slot` (which has a spare column in front): for a span
// starting at column 0 the first pixel stands in for its missing left neighbour.
template <typename Fetch>
UInt32* fetch_depth_row(UInt32* slot, short column, short count, Fetch fetch) {
    if (column > 0) {
        fetch(short(column - 1), short(count + 1), slot);
    } else {
        fetch(column, count, slot + 1);
        slot[0] = slot[1];
    }
    return slot + 1;
}

// Lights dest with the two-row cache; the row above is fetched only when the cache lacks it.
template <typename Fetch, typename Light>
void light_rows(short row, short column, short count, Fetch fetch, Light light) {
    const SInt32 start = column > 0 ? column - 1 : 0;
    UInt32* prev = lastitemdepth + 1;
    if (row > 0 && !(lastitemrow == row - 1 && lastitemcol == start && lastitemleng >= count))
        prev = fetch_depth_row(lastitemdepth, column, count, [&](short c0, short n, UInt32* out) {
            fetch(short(row - 1), c0, n, out);
        });
    UInt32* cur = fetch_depth_row(itemdepth, column, count,
                                  [&](short c0, short n, UInt32* out) { fetch(row, c0, n, out); });
    light(cur, row > 0 ? prev : cur);
    lastitemrow = row;
    lastitemcol = start;
    lastitemleng = count;
    std::swap(itemdepth, lastitemdepth);
}

// A span: count pixels from (row, column), along the row or, vertical, down the column.
struct Span {
    short row;
    short column;
    short count;
    bool vertical;
    // The span's pixel at offset i, in document coordinates.
    short row_at(int i) const { return vertical ? short(row + i) : row; }
    short column_at(int i) const { return vertical ? column : short(column + i); }
    Span from(int i, short n) const { return {row_at(i), column_at(i), n, vertical}; }
    // The span's rectangle from offset start for n pixels, relative to the span's first pixel.
    Rect local(int start, int n) const {
        return vertical ? Rect{short(start), 0, short(start + n), 1}
                        : Rect{0, short(start), 1, short(start + n)};
    }
    short rows() const { return vertical ? count : short(1); }
    short columns() const { return vertical ? short(1) : count; }
};

void read_span(IPictureDatabase* db, const Span& s, UInt32* out, bool extended) {
    if (s.vertical)
        extended ? RIP_pb_get_column_extended(db, s.row, s.column, s.count, out)
                 : RIP_pb_get_column(db, s.row, s.column, s.count, out);
    else
        extended ? RIP_pb_get_extended(db, s.row, s.column, s.count, out)
                 : RIP_pb_get(db, s.row, s.column, s.count, out);
}

struct Clip {
    int dest_start;
    short source_row;
    short source_column;
    short count;
    // The clipped part in the item's own coordinates.
    Span source(bool vertical) const { return {source_row, source_column, count, vertical}; }
};

// The part of span that item covers.
bool clip_item(cruiser* item, const Span& span, Clip& out) {
    const Rect& b = item->bounds;
    // Across the span the item must cover its line; along it the span is cut to the bounds.
    const short across = span.vertical ? span.column : span.row;
    const short lo_across = span.vertical ? b.left : b.top,
                hi_across = span.vertical ? b.right : b.bottom;
    if (!(lo_across <= across && across < hi_across)) return false;
    const int first = span.vertical ? span.row : span.column;
    const int lo = span.vertical ? b.top : b.left, hi = span.vertical ? b.bottom : b.right;
    const int start = std::max(lo - first, 0);
    const int n = std::min(hi, first + span.count) - (first + start);
    if (n <= 0) return false;
    out = {start, short(span.row_at(start) - item->origin_v),
           short(span.column_at(start) - item->origin_h), short(n)};
    return true;
}

// Which entry a pass serves: they differ in the base, the layers they consult and the
// coordinates they give position-dependent methods.
enum class Entry { kMain, kBelowFloater, kBitmap, kColumn, kColumnBelowFloater };

struct Pass {
    Entry entry = Entry::kMain;
    cruiser* stop_at = nullptr;
    bool vectors_marked_only = false;
    bool keep_transparency = false;
    bool opaque_base = false;
    // A preview's stand-in: within the document rectangle `work_rect`, the colour of `replaced`
    // is read from `work` (rows of `work_width` pixels), blended back by the selection when
    // `work_through_selection`.
    picture* replaced = nullptr;
    const UInt32* work = nullptr;
    short work_width = 0;
    Rect work_rect{0, 0, 0, 0};
    bool work_through_selection = false;

    bool vertical() const { return entry == Entry::kColumn || entry == Entry::kColumnBelowFloater; }
    bool below_floater() const {
        return entry == Entry::kBelowFloater || entry == Entry::kColumnBelowFloater;
    }
    bool masks_and_caches() const { return entry == Entry::kMain || entry == Entry::kBitmap; }
    bool tests_vectors() const { return entry == Entry::kMain || entry == Entry::kColumn; }
};

// Applies p's wet plane over the span onto colour.
void apply_wet_span(picture* p, const Span& s, UInt32* colour, bool layer_form, bool extended) {
    read_span(p->fd, s, itemdepth, extended);
    if (svc().apply_wet_paint)
        svc().apply_wet_paint(p->digital_wet, colour, itemdepth, s.count,
                              svc().wet_fringe ? svc().wet_fringe() : 0, layer_form);
}

// Lays source over dest with the current combine procedure. at is where source starts in
// its own layer's pixels: a position-dependent procedure keys on them, so a layer's pattern is
// the same in every entry and moves with the layer. Such a procedure steps along a row, so
// down a column each pixel is a run of its own.
void combine_span(UInt32* dest, UInt32* source, const Span& at) {
    const FloatCombineProc proc = IRIP::GetFloatCombineProc();
    if (!at.vertical || !CombineSelection::GetCoordsHook()) {
        IRIP::SetCombineCoordinates(at.column, at.row);
        proc(dest, source, at.count);
        return;
    }
    for (int i = 0; i < at.count; ++i) {
        IRIP::SetCombineCoordinates(at.column, at.row + i);
        proc(dest + i, source + i, 1);
    }
}

// A shape's raster over span (document coordinates).
void combine_raster(layer* raster, const Span& span, UInt32* dest, bool alpha_mode) {
    if (!raster || !raster->pd.valid()) return;
    const Span src{short(span.row - raster->origin_v), short(span.column - raster->origin_h),
                   span.count, span.vertical};
    read_span(raster->pd, src, itembuf, false);
    float_combine_setup(raster, alpha_mode);
    combine_span(dest, itembuf, src);
}

// True when the span lies wholly in tiles of the plane that are constant and fully clear.
bool clear_run(IPictureDatabase* db, const Span& s) {
    const int tiles_across = db->GetXTiles(), tiles_down = db->GetYTiles();
    const int fixed = s.vertical ? s.column : s.row, first = s.vertical ? s.row : s.column;
    const int fixed_limit = (s.vertical ? tiles_across : tiles_down) * kTileSize;
    const int run_limit = (s.vertical ? tiles_down : tiles_across) * kTileSize;
    if (fixed < 0 || fixed >= fixed_limit || first < 0 || first + s.count > run_limit) return false;
    for (int t = first / kTileSize; t <= (first + s.count - 1) / kTileSize; ++t) {
        const int col = s.vertical ? fixed / kTileSize : t,
                  row = s.vertical ? t : fixed / kTileSize;
        const ITileControl* e = db->GetTileControl(row * tiles_across + col);
        if (!e->IsConstant() || e->GetConstValue() >> 24 != 0xFF) return false;
    }
    return true;
}

void read_base(canvas* c, const Pass& pass, const Span& span, UInt32* dest) {
    if (pass.below_floater()) {
        read_span(c->pd, span, dest, true);
        if (c->digital_wet && c->fd.valid()) apply_wet_span(c, span, dest, false, true);
    } else if (pass.vertical()) {
        read_span(c->pd, span, dest, false);
        if (wet_active(c)) apply_wet_span(c, span, dest, false, false);
    } else {
        get_wet_combined(c, span.row, span.column, span.count, dest);
    }
}

// A span of a picture shown from blocks: each position takes its block's pixel.
void read_blocks(const ViewScalePixels& b, const Span& s, UInt32* out) {
    const int k = b.shift;
    const int along = s.vertical ? s.row : s.column, across = s.vertical ? s.column : s.row;
    const int first = along >> k, n = ((along + s.count - 1) >> k) - first + 1;
    static thread_local std::vector<UInt32> held;
    held.resize(size_t(n));
    if (s.vertical)
        RIP_pb_get_column(b.blocks, short(first), short(across >> k), short(n), held.data());
    else
        RIP_pb_get(b.blocks, short(across >> k), short(first), short(n), held.data());
    for (int i = 0; i < s.count; ++i) out[i] = held[size_t(((along + i) >> k) - first)];
}

// A raster layer's colour over its clipped span into itembuf (or out).
void read_layer(picture* p, const Pass& pass, const Clip& k, UInt32* out) {
    if (const ViewScalePixels* blocks = view_scale_pixels(p)) {
        read_blocks(*blocks, k.source(pass.vertical()), out);
        return;
    }
    if (!pass.vertical()) {
        get_wet_combined(p, k.source_row, k.source_column, k.count, out);
        return;
    }
    const Span src = k.source(true);
    read_span(p->pd, src, out, false);
    if (p->digital_wet && p->fd.valid()) apply_wet_span(p, src, out, true, false);
}

void light_span(canvas* c, const Pass& pass, const Span& span, UInt32* dest);

// Puts the pass's stand-in pixels over the part of a row of p's colour (out, from document
// column `column`) that the work rectangle covers; the rest stays as read.
void substitute_work(canvas* c, picture* p, const Pass& pass, short row, short column,
                     short count, UInt32* out) {
    const Rect& w = pass.work_rect;
    if (row < w.top || row >= w.bottom) return;
    const int first = std::max<int>(column, w.left), last = std::min<int>(column + count, w.right);
    if (first >= last) return;
    const int n = last - first;
    const UInt32* from = pass.work + SInt64(row - w.top) * pass.work_width + (first - w.left);
    UInt32* to = out + (first - column);
    if (!pass.work_through_selection) {
        std::copy(from, from + n, to);
        return;
    }
    // The effect shows only where the selection lets it: the old pixels come back elsewhere,
    // its top byte stays. The canvas carries its selection in its own top byte, a layer reads
    // the canvas's. The blend is mask_restore's; wholly in or out it is the one pixel or the
    // other exactly, so those are only copied.
    const UInt32* mask = to;
    if (p != c) {
        RIP_pb_get_extended(c->pd, row, short(first), short(n), itemdepth);
        mask = itemdepth;
    }
    for (int i = 0; i < n; ++i) {
        const UInt32 m = mask[i] >> 24;
        if (m == 255) continue;
        const UInt32 value = m == 0 ? from[i] : mix_colors(from[i], to[i], UInt16(m * 257));
        to[i] = (value & 0x00FFFFFFu) | (to[i] & 0xFF000000u);
    }
}

void composite_piece(canvas* c, const Pass& pass, const Span& span, UInt32* dest) {
    const bool main_entry = pass.entry == Entry::kMain;
    const short count = span.count;
    std::fill(dest, dest + count, 0xFFFFFFFFu);
    bool first_pending = false, text_flag = true;
    if (main_entry && c->IsHidden()) {
        // Keeping transparency, the layers are combined over a clear span: the first one once,
        // so that its coverage is what the composite carries.
        if (pass.keep_transparency) {
            text_flag = false;
        } else {
            first_pending = true;
        }
    } else {
        read_base(c, pass, span, dest);
        if (pass.replaced == c) substitute_work(c, c, pass, span.row, span.column, count, dest);
        if (main_entry && pass.opaque_base) set_buffer_alpha(dest, 0xFF, count);
        first_pending = main_entry || pass.entry == Entry::kBitmap;
    }
    const bool vectors_marked_only = pass.tests_vectors() && pass.vectors_marked_only;
    const bool masks_and_caches = pass.masks_and_caches();

    if (c->HasChildren()) {
        // Groups come up too, so that a masked one is laid whole from its rendering.
        CruiserIterator it(&c->children, true, true);
        while (cruiser* item = it.next_item()) {
            if (item == pass.stop_at) break;
            const bool group = item->kind == kCruiserGroup;
            if (item->IsHidden() || (group && !(masks_and_caches && mask_enabled(item)))) continue;
            cruiser* src = item;
            // Image and watercolour layers take their masks themselves, as the display draws them.
            if (masks_and_caches && mask_enabled(item) && item->kind != kCruiserPicture &&
                item->kind != kCruiserWatercolor)
                if (picture* cached = masked_rendering(item)) src = cached;
            if (group) {
                // Without its rendering a group's members are laid one by one.
                if (src == item) continue;
                it.skip_members();
            }
            Clip k;
            if (!clip_item(src, span, k)) continue;
            const Span part = span.from(k.dest_start, k.count);
            UInt32* out = dest + k.dest_start;
            const Rect clip = span.local(k.dest_start, k.count);
            if (src->kind == kCruiserShape) {
                auto* s = static_cast<shape*>(src);
                if (main_entry) IRIP::SetCombineCoordinates(part.column, part.row);
                if (vectors_marked_only && !(s->flags & kCruiserNeedsRaster)) continue;
                // Rasters made before the shape changed would draw it as it was.
                s->ReleaseStaleRasters();
                const bool alpha = main_entry && pass.keep_transparency;
                if (s->fill_raster)
                    combine_raster(s->fill_raster, part, out, alpha);
                else if ((s->flags & kShapeFilled) && svc().render_shape)
                    svc().render_shape(s, dest, span.rows(), span.columns(), span.row, span.column,
                                       clip, false, false);
                if (s->stroke_raster)
                    combine_raster(s->stroke_raster, part, out, alpha);
                else if ((s->flags & kShapeStroked) && svc().render_shape)
                    svc().render_shape(s, dest, span.rows(), span.columns(), span.row, span.column,
                                       clip, true, false);
                continue;
            }
            if (src->kind == kCruiserText) {
                if (main_entry && vectors_marked_only && !(src->flags & kCruiserNeedsRaster))
                    continue;
                auto* t = static_cast<text_cruiser*>(src);
                if (t->text && svc().render_text)
                    svc().render_text(t->text, dest, span.rows(), span.columns(), span.row,
                                      span.column, clip, text_flag);
                continue;
            }
            if (src->kind == kCruiserGroup) continue;
            auto* p = static_cast<picture*>(src);
            layer* settings = as_layer(src) ? as_layer(src) : as_layer(item);
            if (!p->pd.valid() || !settings) continue;
            // Clear pixels stay clear through the layer mask; with normal blending they leave
            // the span as it is, and then are not even read.
            const bool stand_in = p == pass.replaced;
            const bool clear = !stand_in && !p->digital_wet && !view_scale_pixels(p) &&
                               clear_run(p->pd, k.source(pass.vertical()));
            if (!clear) read_layer(p, pass, k, itembuf);
            if (stand_in) substitute_work(c, p, pass, part.row, part.column, k.count, itembuf);
            if (!clear && masks_and_caches && mask_enabled(src) && svc().layer_mask_plane) {
                IPictureDatabase* plane = svc().layer_mask_plane(src);
                if (plane) {
                    const Rect full = svc().layer_mask_full_rect ? svc().layer_mask_full_rect(src)
                                                                 : Rect{0, 0, 0, 0};
                    RIP_pb_get_mask_packed(plane, short(part.row - full.top),
                                           short(part.column - full.left), k.count, pLMBuf, false);
                    for (int i = 0; i < k.count; ++i) {
                        const UInt32 t = itembuf[i] >> 24;
                        if (t < 255) {
                            const UInt32 nt = 255 - ((UInt32(pLMBuf[i]) * (255 - t)) >> 8);
                            itembuf[i] = (itembuf[i] & 0xFFFFFF) | (nt << 24);
                        }
                    }
                }
            }
            // Where the composite keeps transparency, a layer without its own mask covers its
            // whole rectangle: its pixels are laid as opaque ones, clear and masked ones too.
            const bool alpha = main_entry && pass.keep_transparency && !first_pending;
            const bool covers = alpha && !settings->layer_flags[kLayerOwnMaskUsed] &&
                                !settings->selection_flags[kSelDrawModeOn];
            if (main_entry) {
                const UInt8 own = settings->layer_flags[kLayerOwnMaskUsed];
                if (covers) settings->layer_flags[kLayerOwnMaskUsed] = 1;
                float_combine_setup(settings, alpha);
                settings->layer_flags[kLayerOwnMaskUsed] = own;
            } else {
                // Bitmaps composite as shown, never as a mask view.
                const UInt8 view_mask = settings->mask_shown;
                if (pass.entry == Entry::kBitmap) settings->mask_shown = 0;
                float_combine_setup(settings, false);
                settings->mask_shown = view_mask;
            }
            if (!clear || covers || !leaves_alone_under_clear(IRIP::GetFloatCombineProc())) {
                if (clear) read_layer(p, pass, k, itembuf);
                if (covers)
                    for (int i = 0; i < k.count; ++i) itembuf[i] &= 0x00FFFFFFu;
                combine_span(out, itembuf, k.source(pass.vertical()));
            }
            first_pending = false;
        }
    }

    if (impasto_lit(c)) light_span(c, pass, span, dest);
    if (first_pending) set_buffer_alpha(dest, 0xFF, count);
}

void depth_piece(picture* p, cruiser* stop_at, const Span& span, UInt32* depth_row) {
    const short count = span.count;
    std::fill(depth_row, depth_row + count, kNoDepthPixel);
    if (p->dd.valid()) {
        read_span(p->dd, span, itembuf, false);
        Zoziruva::depth_composite_add(depth_row, itembuf, nullptr, 0, count);
    }
    if (!p->HasChildren()) return;
    CruiserIterator it(&p->children, false, true);
    while (cruiser* item = it.next_item()) {
        if (item == stop_at) break;
        if (item->IsHidden()) continue;
        layer* l = as_layer(item);
        const bool has_depth =
            l && (item->kind == kCruiserPicture || item->kind == kCruiserPlugin) && l->dd.valid();
        if (has_depth && l->pd.valid()) {
            const Span local{short(span.row - l->origin_v), short(span.column - l->origin_h), count,
                             span.vertical};
            read_span(l->dd, local, itembuf, true);
            read_span(l->pd, local, itembuf2, true);
            Zoziruva::depth_combine_setup(l->composite_depth);
            Zoziruva::call_depth_combine_proc(depth_row, itembuf, itembuf2, 0x78000, count);
        }
        Clip k;
        if (!clip_item(item, span, k)) continue;
        const Rect clip = span.local(k.dest_start, k.count);
        if (item->kind == kCruiserShape) {
            auto* s = static_cast<shape*>(item);
            if (svc().render_shape) {
                if (s->flags & kShapeFilled)
                    svc().render_shape(s, depth_row, span.rows(), span.columns(), span.row,
                                       span.column, clip, false, true);
                if (s->flags & kShapeStroked)
                    svc().render_shape(s, depth_row, span.rows(), span.columns(), span.row,
                                       span.column, clip, true, true);
            }
            continue;
        }
        if (item->kind == kCruiserText) {
            auto* t = static_cast<text_cruiser*>(item);
            if (t->text && svc().render_text)
                svc().render_text(t->text, depth_row, span.rows(), span.columns(), span.row,
                                  span.column, clip, false);
            continue;
        }
        auto* pic = dynamic_cast<picture*>(item);
        if (!pic || !pic->pd.valid() || item->kind == kCruiserGroup) continue;
        read_span(pic->pd, k.source(span.vertical), itembuf, false);
        const bool raises = has_depth && l->composite_depth != 0;
        UInt32* d = depth_row + k.dest_start;
        for (int i = 0; i < k.count; ++i) {
            const UInt32 t = itembuf[i] >> 24, h = d[i] >> 24;
            const UInt32 nh = raises ? std::max(h, 255 - t) : std::min(h, t);
            d[i] = (d[i] & 0xFFFFFF) | (nh << 24);
        }
    }
}

// Rows light through the two-row cache and the framework's row call. A column takes its own
// depth column and the one to its left (both with the pixel above the span in front) and
// shades pixel by pixel; it leaves the row cache empty, since it has used its buffers.
void light_span(canvas* c, const Pass& pass, const Span& span, UInt32* dest) {
    const short count = span.count;
    if (!span.vertical) {
        light_rows(
            span.row, span.column, count,
            [&](short r, short c0, short n, UInt32* o) {
                pb_get_depth_composited(c, pass.stop_at, r, c0, n, o);
            },
            [&](UInt32* cur, UInt32* prev) {
                Zoziruva::apply_impasto(c->impasto_map, dest, cur, prev, count);
            });
        return;
    }
    auto column_of = [&](UInt32* slot, short x) {
        return fetch_depth_row(slot, span.row, count, [&](short r0, short n, UInt32* o) {
            depth_piece(c, pass.stop_at, Span{r0, x, n, true}, o);
        });
    };
    UInt32* cur = column_of(itemdepth, span.column);
    UInt32* left = span.column > 0 ? column_of(lastitemdepth, short(span.column - 1)) : cur;
    composite_start();
    CEmap* map = c->impasto_map;
    for (int i = 0; i < count; ++i) {
        short n[2];
        map->compute_normals(cur[i], left[i], cur[i - 1], n);
        if (pass.entry == Entry::kColumn) {
            dest[i] = map->render_shaded(n, dest[i]);
        } else {
            itembuf[i] = map->render_shaded(n, dest[i]);
            dest[i] = Zoziruva::mix_by_coverage(dest[i], itembuf[i], cur[i] >> 24);
        }
    }
}

void layer_depth_piece(picture* p, short row, short column, short count, UInt32* depth_row) {
    std::fill(depth_row, depth_row + count, kNoDepthPixel);
    if (!p->dd.valid()) return;
    if (p->is_document) {
        RIP_pb_get(p->dd, row, column, count, itembuf);
        Zoziruva::depth_composite_add(depth_row, itembuf, nullptr, 0, count);
        return;
    }
    layer* l = as_layer(p);
    RIP_pb_get_extended(p->dd, row, column, count, itembuf);
    if (p->pd.valid())
        RIP_pb_get_extended(p->pd, row, column, count, itembuf2);
    else
        std::fill(itembuf2, itembuf2 + count, 0u);
    Zoziruva::depth_combine_setup(l ? l->composite_depth : 0);
    Zoziruva::call_depth_combine_proc(depth_row, itembuf, itembuf2, 0x78000, count);
}

void layer_rendered_piece(canvas* c, picture* p, short row, short column, short count,
                          UInt32* dest) {
    get_wet_combined(p, row, column, count, dest);
    layer* l = as_layer(p);
    if (p->dd.valid() && impasto_lit(c) && (p == c || (l && l->composite_depth != 0))) {
        light_rows(
            row, column, count,
            [&](short r, short c0, short n, UInt32* o) { pb_get_layer_depth(p, r, c0, n, o); },
            [&](UInt32* cur, UInt32* prev) {
                Zoziruva::apply_impasto_alpha(c->impasto_map, dest, cur, prev, count,
                                              p->is_document != 0);
            });
    }
}

// Runs piece over the span in parts the buffers can hold, so that no caller's count writes
// past them.
template <typename Piece>
void in_pieces(short column, short count, UInt32* dest, int limit, Piece piece) {
    for (int done = 0; done < count;) {
        const int n = std::min<int>(limit, count - done);
        piece(short(column + done), short(n), dest + done);
        done += n;
    }
}

// A neighbourhood: the upper pair, then the lower pair.
struct Neighbourhood {
    UInt32 px[4] = {0, 0, 0, 0};
};

// p's neighbourhood at the 16.16 point (x, y) of its own planes, with its wet paint when wet.
Neighbourhood picture_neighbourhood(picture* p, long x, long y, bool wet, bool layer_form,
                                    unsigned short* fx, unsigned short* fy,
                                    FixRect* r = nullptr, long shift = 0) {
    Neighbourhood n;
    auto fetch = svc().pb_get_tmap_neighborhood;
    if (!fetch || !p->pd.valid()) return n;
    fetch(p, 0, x, y, n.px, n.px + 2, fx, fy, r, shift);
    if (wet && wet_active(p) && svc().apply_wet_paint) {
        Neighbourhood wet_px;
        fetch(p, 3, x, y, wet_px.px, wet_px.px + 2, nullptr, nullptr, r, shift);
        const short fringe = svc().wet_fringe ? svc().wet_fringe() : 0;
        for (int pair = 0; pair < 4; pair += 2)
            svc().apply_wet_paint(p->digital_wet, n.px + pair, wet_px.px + pair, 2, fringe,
                                  layer_form);
    }
    return n;
}

// Combines layer l at the document point (x, y) into acc, in l's own coordinates.
void combine_neighbourhood(layer* l, long x, long y, bool clamp_left, Neighbourhood& acc) {
    if (!l || !l->pd.valid()) return;
    long lx = x - long(l->origin_h) * 65536, ly = y - long(l->origin_v) * 65536;
    if (clamp_left && lx < 0) lx = 0;
    Neighbourhood n = picture_neighbourhood(l, lx, ly, true, true, nullptr, nullptr);
    float_combine_setup(l, false);
    IRIP::SetCombineCoordinates(short((lx + 0x8000) >> 16), short((ly + 0x8000) >> 16));
    IRIP::GetFloatCombineProc()(acc.px, n.px, 2);
    IRIP::GetFloatCombineProc()(acc.px + 2, n.px + 2, 2);
}

// Makes a shape's missing rasters; the new pair replaces any old one. False when the shape
// cannot be combined.
bool ensure_shape_rasters(shape* s) {
    const bool filled = s->flags & kShapeFilled;
    const bool stroked = (s->flags & kShapeStroked) && s->stroke_width > 0;
    if (!filled && !stroked) return false;
    s->ReleaseStaleRasters();
    if ((!filled || s->fill_raster) && (!stroked || s->stroke_raster)) return true;
    layer *fill = nullptr, *stroke = nullptr;
    if (!svc().rasterize_shape_into_floaters ||
        !svc().rasterize_shape_into_floaters(s, &fill, &stroke))
        return false;
    s->KeepRasters(fill, stroke);
    return true;
}

// Composites span through pass in pieces the buffers can hold.
void composite_span(canvas* c, const Pass& pass, const Span& span, UInt32* dest) {
    const int limit = impasto_lit(c) ? kCompositeLitSpanMax : kCompositeSpanMax;
    in_pieces(span.vertical ? span.row : span.column, span.count, dest, limit,
              [&](short at, short n, UInt32* out) {
                  composite_piece(
                      c, pass,
                      span.vertical ? Span{at, span.column, n, true} : Span{span.row, at, n, false},
                      out);
              });
}

}  // namespace

bool composite_init() {
    if (block) return true;
    // Cleared by the allocator: start-up makes them, and their fresh pages wait untouched for
    // the first composite.
    block = static_cast<UInt32*>(std::calloc(kBlockPixels, sizeof(UInt32)));
    pLMBuf = static_cast<UInt8*>(std::calloc(kBlockPixels, 1));
    if (!block || !pLMBuf) {
        std::free(block);
        std::free(pLMBuf);
        block = nullptr;
        pLMBuf = nullptr;
        return false;
    }
    itembuf = block;
    itembuf2 = block + kItembuf2At;
    itemdepth = block + kItemdepthAt;
    lastitemdepth = block + kLastItemdepthAt;
    return true;
}

void composite_start() { lastitemrow = lastitemcol = lastitemleng = -1; }

void set_buffer_alpha(UInt32* pixels, UInt32, long count) {
    for (long i = 0; i < count; ++i) pixels[i] |= 0xFF000000u;
}

void get_wet_combined(picture* p, short row, short column, short count, UInt32* dest) {
    if (count <= 0 || !composite_init()) return;
    in_pieces(column, count, dest, kCompositeSpanMax, [&](short c0, short n, UInt32* out) {
        RIP_pb_get(p->pd, row, c0, n, out);
        if (wet_active(p)) apply_wet_span(p, Span{row, c0, n, false}, out, !p->is_document, false);
    });
}

void get_wet_combined(canvas* c, short row, short column, short count, UInt32* dest) {
    if (count <= 0 || !composite_init()) return;
    in_pieces(column, count, dest, kCompositeSpanMax, [&](short c0, short n, UInt32* out) {
        RIP_pb_get(c->pd, row, c0, n, out);
        if (wet_active(c)) apply_wet_span(c, Span{row, c0, n, false}, out, false, false);
    });
}

void pb_get_composited(canvas* c, short row, short column, short count, UInt32* dest,
                       bool vectors_marked_only, bool keep_transparency, bool opaque_base) {
    if (!c || count <= 0 || !composite_init()) return;
    const Pass pass{Entry::kMain, nullptr, vectors_marked_only, keep_transparency, opaque_base};
    composite_span(c, pass, Span{row, column, count, false}, dest);
}

void pb_get_composited_below_floater(canvas* c, cruiser* floater, short row, short column,
                                     short count, UInt32* dest) {
    if (!c || count <= 0 || !composite_init()) return;
    composite_span(c, Pass{Entry::kBelowFloater, floater}, Span{row, column, count, false}, dest);
}

void pb_get_composited_bitmap(canvas* c, UInt32* dest, short rows, short width, const Rect& rect) {
    if (!c || rows <= 0 || width <= 0 || !composite_init()) return;
    const int count = std::min<int>(width, rect.right - rect.left);
    if (count <= 0) return;
    for (int r = 0; r < rows && rect.top + r < rect.bottom; ++r)
        composite_span(c, Pass{Entry::kBitmap},
                       Span{short(rect.top + r), rect.left, short(count), false},
                       dest + SInt64(r) * width);
}

void pb_get_composited_bitmap_preview(canvas* c, UInt32* dest, short rows, short width,
                                      const Rect& rect, const UInt32* work, bool modmask,
                                      picture* p) {
    if (!c || !dest || !work || rows <= 0 || width <= 0 || !composite_init()) return;
    const int count = std::min<int>(width, rect.right - rect.left);
    if (count <= 0) return;
    Pass pass{Entry::kBitmap};
    pass.replaced = p ? p : c;
    pass.work = work;
    pass.work_width = width;
    pass.work_rect = {rect.top, rect.left, short(std::min<int>(rect.bottom, rect.top + rows)),
                      short(rect.left + count)};
    pass.work_through_selection = modmask && c->selection_flags[kSelDrawModeOn] != 0;
    for (int r = 0; r < rows && rect.top + r < rect.bottom; ++r)
        composite_span(c, pass, Span{short(rect.top + r), rect.left, short(count), false},
                       dest + SInt64(r) * width);
}

void pb_get_composited_extended(canvas* c, short row, short column, short count, UInt32* dest) {
    if (!c || count <= 0) return;
    const int end = column + count;
    if (row < 0 || row >= c->height || column >= c->width || end <= 0) {
        std::fill(dest, dest + count, window_background_color);
        return;
    }
    const int first = std::max<int>(column, 0), last = std::min<int>(end, c->width);
    std::fill(dest, dest + (first - column), window_background_color);
    std::fill(dest + (last - column), dest + count, window_background_color);
    pb_get_composited(c, row, short(first), short(last - first), dest + (first - column), false,
                      false, false);
}

void pb_get_depth_composited(picture* p, cruiser* stop_at, short row, short column, short count,
                             UInt32* depth_row) {
    if (!p || count <= 0 || !composite_init()) return;
    in_pieces(column, count, depth_row, kCompositeSpanMax, [&](short c0, short n, UInt32* out) {
        depth_piece(p, stop_at, Span{row, c0, n, false}, out);
    });
}

void pb_get_layer_depth(picture* p, short row, short column, short count, UInt32* depth_row) {
    if (!p || count <= 0 || !composite_init()) return;
    in_pieces(column, count, depth_row, kCompositeSpanMax,
              [&](short c0, short n, UInt32* out) { layer_depth_piece(p, row, c0, n, out); });
}

void pb_get_layer_rendered(canvas* c, picture* p, short row, short column, short count,
                           UInt32* dest) {
    if (!c || !p || count <= 0 || !composite_init()) return;
    in_pieces(column, count, dest, kCompositeLitSpanMax,
              [&](short c0, short n, UInt32* out) { layer_rendered_piece(c, p, row, c0, n, out); });
}

void pb_get_column_composited(canvas* c, short row, short column, short count, UInt32* dest,
                              bool vectors_marked_only) {
    if (!c || count <= 0 || !composite_init()) return;
    composite_span(c, Pass{Entry::kColumn, nullptr, vectors_marked_only},
                   Span{row, column, count, true}, dest);
}

void pb_get_column_composited_below_floater(canvas* c, cruiser* floater, short row, short column,
                                            short count, UInt32* dest) {
    if (!c || count <= 0 || !composite_init()) return;
    composite_span(c, Pass{Entry::kColumnBelowFloater, floater}, Span{row, column, count, true},
                   dest);
}

void pb_get_column_depth_composited(picture* p, cruiser* stop_at, short row, short column,
                                    short count, UInt32* depth_column) {
    if (!p || count <= 0 || !composite_init()) return;
    in_pieces(row, count, depth_column, kCompositeSpanMax, [&](short r0, short n, UInt32* out) {
        depth_piece(p, stop_at, Span{r0, column, n, true}, out);
    });
}

void pb_get_tmap_comp_neighborhood_below_floater(canvas* c, cruiser* floater, long x, long y,
                                                 UInt32* top, UInt32* bottom, unsigned short* fx,
                                                 unsigned short* fy, FixRect* r, long shift) {
    unsigned short hx = 0, hy = 0;
    Neighbourhood acc;
    if (c) {
        // The mask view shows the canvas's transparency bytes as grey, without wet paint.
        acc = picture_neighbourhood(c, x, y, !c->mask_shown, false, &hx, &hy, r, shift);
        if (c->mask_shown)
            for (UInt32& p : acc.px) p = (p >> 24) * 0x010101u;
    }
    if (c && c->HasChildren()) {
        CruiserIterator it(&c->children, false, true);
        while (cruiser* item = it.next_item()) {
            if (item == floater) break;
            if (item->IsHidden()) continue;
            const Rect& b = item->bounds;
            if (!(long(b.left) * 65536 <= x && x < long(b.right) * 65536 &&
                  long(b.top) * 65536 <= y && y < long(b.bottom) * 65536))
                continue;
            if (item->kind == kCruiserGroup || item->kind == kCruiserText) continue;
            if (item->kind == kCruiserShape) {
                auto* s = static_cast<shape*>(item);
                if (!ensure_shape_rasters(s)) continue;
                combine_neighbourhood(s->fill_raster, x, y, false, acc);
                combine_neighbourhood(s->stroke_raster, x, y, false, acc);
                continue;
            }
            combine_neighbourhood(as_layer(item), x, y, true, acc);
        }
    }
    if (top) top[0] = acc.px[0], top[1] = acc.px[1];
    if (bottom) bottom[0] = acc.px[2], bottom[1] = acc.px[3];
    if (fx) *fx = hx;
    if (fy) *fy = hy;
}

void set_view_scale_pixels(const picture* p, IPictureDatabase* blocks, int shift) {
    auto& table = view_scale_table();
    table.erase(std::remove_if(table.begin(), table.end(),
                               [p](const auto& e) { return e.first == p; }),
                table.end());
    if (p && blocks && shift >= 1 && shift <= 4) table.push_back({p, ViewScalePixels{blocks, shift}});
}

const ViewScalePixels* view_scale_pixels(const picture* p) {
    const auto& table = view_scale_table();
    if (table.empty() || !p) return nullptr;
    for (const auto& e : table)
        if (e.first == p) return &e.second;
    return nullptr;
}
