#include "document/compositing/Composite.h"

#include <algorithm>
#include <new>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/compositing/CombineSetup.h"
#include "document/compositing/CompositeServices.h"
#include "document/layers/CruiserIterator.h"
#include "document/pictures/DisplayBuffers.h"
#include "platform/frameworks/ZoziruvaLighting.h"

namespace {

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

void apply_wet(picture* p, short row, short column, short count, UInt32* dest, bool layer_form) {
    RIP_pb_get(p->fd, row, column, count, itemdepth);
    if (svc().apply_wet_paint)
        svc().apply_wet_paint(p->digital_wet, dest, itemdepth, count,
                              svc().wet_fringe ? svc().wet_fringe() : 0, layer_form);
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

struct Clip {
    int dest_start;
    short source_row;
    short source_column;
    short count;
};

// The part of the span [column, column + count) of row that item covers.
bool clip_item(cruiser* item, short row, short column, short count, Clip& out) {
    if (!(item->bounds.top <= row && row < item->bounds.bottom)) return false;
    int start = 0, src_col = column - item->origin_h, n = count;
    if (item->bounds.left > column) {
        const int d = item->bounds.left - column;
        start = d;
        src_col = item->bounds.left - item->origin_h;
        n -= d;
    }
    if (item->bounds.right < column + count) n -= column + count - item->bounds.right;
    if (n <= 0) return false;
    out = {start, short(row - item->origin_v), short(src_col), short(n)};
    return true;
}

// Which entry a pass serves: they differ in the base, the layers they consult and the
// coordinates they give position-dependent methods.
enum class Entry { kMain, kBelowFloater, kBitmap };

struct Pass {
    Entry entry = Entry::kMain;
    cruiser* stop_at = nullptr;
    bool vectors_marked_only = false;
    bool keep_transparency = false;
    bool opaque_base = false;
};

// A shape's raster. The main entry has set the coordinates already; the others set them
// between setup and combine, in layer terms.
void combine_raster(layer* raster, short row, short doc_column, short count, UInt32* dest,
                    bool alpha_mode, bool coordinates_after) {
    if (!raster || !raster->pd.valid()) return;
    const short src_row = short(row - raster->origin_v);
    const short src_col = short(doc_column - raster->origin_h);
    RIP_pb_get(raster->pd, src_row, src_col, count, itembuf);
    float_combine_setup(raster, alpha_mode);
    if (coordinates_after) IRIP::SetCombineCoordinates(src_col, src_row);
    IRIP::GetFloatCombineProc()(dest, itembuf, count);
}

void read_base(canvas* c, const Pass& pass, short row, short column, short count, UInt32* dest) {
    if (pass.entry == Entry::kBelowFloater) {
        RIP_pb_get_extended(c->pd, row, column, count, dest);
        if (c->digital_wet && c->fd.valid()) {
            RIP_pb_get_extended(c->fd, row, column, count, itemdepth);
            if (svc().apply_wet_paint)
                svc().apply_wet_paint(c->digital_wet, dest, itemdepth, count,
                                      svc().wet_fringe ? svc().wet_fringe() : 0, false);
        }
        return;
    }
    get_wet_combined(c, row, column, count, dest);
}

void composite_piece(canvas* c, const Pass& pass, short row, short column, short count,
                     UInt32* dest) {
    const bool main_entry = pass.entry == Entry::kMain;
    std::fill(dest, dest + count, 0xFFFFFFFFu);
    bool copy_first = false, first_pending = false, text_flag = true;
    if (main_entry && c->IsHidden()) {
        if (pass.keep_transparency) {
            copy_first = true;
            text_flag = false;
        } else {
            first_pending = true;
        }
    } else {
        read_base(c, pass, row, column, count, dest);
        if (main_entry && pass.opaque_base) set_buffer_alpha(dest, 0xFF, count);
        first_pending = pass.entry != Entry::kBelowFloater;
    }
    const bool vectors_marked_only = main_entry && pass.vectors_marked_only;
    const bool masks_and_caches = pass.entry != Entry::kBelowFloater;

    if (c->HasChildren()) {
        CruiserIterator it(&c->children, false, true);
        while (cruiser* item = it.next_item()) {
            if (item == pass.stop_at) break;
            if (item->IsHidden()) continue;
            cruiser* src = item;
            if (masks_and_caches && mask_enabled(item) && item->cached_picture &&
                !item->GetCacheDirty())
                src = item->cached_picture;
            Clip k;
            if (!clip_item(src, row, column, count, k)) continue;
            const short doc_col = short(column + k.dest_start);
            UInt32* out = dest + k.dest_start;
            if (src->kind == kCruiserShape) {
                auto* s = static_cast<shape*>(src);
                if (main_entry) IRIP::SetCombineCoordinates(doc_col, row);
                if (vectors_marked_only && !(s->flags & kCruiserNeedsRaster)) continue;
                const Rect clip{0, short(k.dest_start), 1, short(k.dest_start + k.count)};
                const bool alpha = main_entry && pass.keep_transparency;
                if (s->fill_raster)
                    combine_raster(s->fill_raster, row, doc_col, k.count, out, alpha, !main_entry);
                else if ((s->flags & kShapeFilled) && svc().render_shape)
                    svc().render_shape(s, dest, 1, count, row, column, clip, false, false);
                if (s->stroke_raster)
                    combine_raster(s->stroke_raster, row, doc_col, k.count, out, alpha,
                                   !main_entry);
                else if ((s->flags & kShapeStroked) && svc().render_shape)
                    svc().render_shape(s, dest, 1, count, row, column, clip, true, false);
                continue;
            }
            if (src->kind == kCruiserText) {
                if (vectors_marked_only && !(src->flags & kCruiserNeedsRaster)) continue;
                auto* t = static_cast<text_cruiser*>(src);
                const Rect clip{0, short(k.dest_start), 1, short(k.dest_start + k.count)};
                if (t->text && svc().render_text)
                    svc().render_text(t->text, dest, 1, count, row, column, clip, text_flag);
                continue;
            }
            if (src->kind == kCruiserGroup) continue;
            auto* p = static_cast<picture*>(src);
            layer* settings = as_layer(src) ? as_layer(src) : as_layer(item);
            if (!p->pd.valid() || !settings) continue;
            get_wet_combined(p, k.source_row, k.source_column, k.count, itembuf);
            if (copy_first) {
                get_wet_combined(p, k.source_row, k.source_column, k.count, out);
                copy_first = false;
            }
            if (masks_and_caches && mask_enabled(src) && svc().layer_mask_plane) {
                IPictureDatabase* plane = svc().layer_mask_plane(src);
                if (plane) {
                    const Rect full = svc().layer_mask_full_rect ? svc().layer_mask_full_rect(src)
                                                                 : Rect{0, 0, 0, 0};
                    RIP_pb_get_mask_packed(plane, short(row - full.top), short(doc_col - full.left),
                                           k.count, pLMBuf, false);
                    for (int i = 0; i < k.count; ++i) {
                        const UInt32 t = itembuf[i] >> 24;
                        if (t < 255) {
                            const UInt32 nt = 255 - ((UInt32(pLMBuf[i]) * (255 - t)) >> 8);
                            itembuf[i] = (itembuf[i] & 0xFFFFFF) | (nt << 24);
                        }
                    }
                }
            }
            if (main_entry) {
                float_combine_setup(settings, pass.keep_transparency && !first_pending);
                IRIP::SetCombineCoordinates(doc_col, row);
            } else {
                // Bitmaps composite as shown, never as a mask view.
                const UInt8 view_mask = settings->mask_shown;
                if (pass.entry == Entry::kBitmap) settings->mask_shown = 0;
                float_combine_setup(settings, false);
                settings->mask_shown = view_mask;
                IRIP::SetCombineCoordinates(k.source_column,
                                            pass.entry == Entry::kBitmap ? row : k.source_row);
            }
            IRIP::GetFloatCombineProc()(out, itembuf, k.count);
            first_pending = false;
        }
    }

    if (impasto_lit(c)) {
        light_rows(
            row, column, count,
            [&](short r, short c0, short n, UInt32* o) {
                pb_get_depth_composited(c, pass.stop_at, r, c0, n, o);
            },
            [&](UInt32* cur, UInt32* prev) {
                Zoziruva::apply_impasto(c->impasto_map, dest, cur, prev, count);
            });
    }
    if (first_pending) set_buffer_alpha(dest, 0xFF, count);
}

void depth_piece(picture* p, cruiser* stop_at, short row, short column, short count,
                 UInt32* depth_row) {
    std::fill(depth_row, depth_row + count, kNoDepthPixel);
    if (p->dd.valid()) {
        RIP_pb_get(p->dd, row, column, count, itembuf);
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
            RIP_pb_get_extended(l->dd, short(row - l->origin_v), short(column - l->origin_h), count,
                                itembuf);
            RIP_pb_get_extended(l->pd, short(row - l->origin_v), short(column - l->origin_h), count,
                                itembuf2);
            Zoziruva::depth_combine_setup(l->composite_depth);
            Zoziruva::call_depth_combine_proc(depth_row, itembuf, itembuf2, 0x78000, count);
        }
        Clip k;
        if (!clip_item(item, row, column, count, k)) continue;
        if (item->kind == kCruiserShape) {
            auto* s = static_cast<shape*>(item);
            const Rect clip{0, short(k.dest_start), 1, short(k.dest_start + k.count)};
            if (svc().render_shape) {
                if (s->flags & kShapeFilled)
                    svc().render_shape(s, depth_row, 1, count, row, column, clip, false, true);
                if (s->flags & kShapeStroked)
                    svc().render_shape(s, depth_row, 1, count, row, column, clip, true, true);
            }
            continue;
        }
        if (item->kind == kCruiserText) {
            auto* t = static_cast<text_cruiser*>(item);
            const Rect clip{0, short(k.dest_start), 1, short(k.dest_start + k.count)};
            if (t->text && svc().render_text)
                svc().render_text(t->text, depth_row, 1, count, row, column, clip, false);
            continue;
        }
        auto* pic = dynamic_cast<picture*>(item);
        if (!pic || !pic->pd.valid() || item->kind == kCruiserGroup) continue;
        RIP_pb_get(pic->pd, k.source_row, k.source_column, k.count, itembuf);
        const bool raises = has_depth && l->composite_depth != 0;
        UInt32* d = depth_row + k.dest_start;
        for (int i = 0; i < k.count; ++i) {
            const UInt32 t = itembuf[i] >> 24, h = d[i] >> 24;
            const UInt32 nh = raises ? std::max(h, 255 - t) : std::min(h, t);
            d[i] = (d[i] & 0xFFFFFF) | (nh << 24);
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

}  // namespace

bool composite_init() {
    if (block) return true;
    block = new (std::nothrow) UInt32[kBlockPixels]();
    pLMBuf = new (std::nothrow) UInt8[kBlockPixels]();
    if (!block || !pLMBuf) {
        delete[] block;
        delete[] pLMBuf;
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
        if (wet_active(p)) apply_wet(p, row, c0, n, out, !p->is_document);
    });
}

void get_wet_combined(canvas* c, short row, short column, short count, UInt32* dest) {
    if (count <= 0 || !composite_init()) return;
    in_pieces(column, count, dest, kCompositeSpanMax, [&](short c0, short n, UInt32* out) {
        RIP_pb_get(c->pd, row, c0, n, out);
        if (wet_active(c)) apply_wet(c, row, c0, n, out, false);
    });
}

void pb_get_composited(canvas* c, short row, short column, short count, UInt32* dest,
                       bool vectors_marked_only, bool keep_transparency, bool opaque_base) {
    if (!c || count <= 0 || !composite_init()) return;
    const int limit = impasto_lit(c) ? kCompositeLitSpanMax : kCompositeSpanMax;
    const Pass pass{Entry::kMain, nullptr, vectors_marked_only, keep_transparency, opaque_base};
    in_pieces(column, count, dest, limit,
              [&](short c0, short n, UInt32* out) { composite_piece(c, pass, row, c0, n, out); });
}

void pb_get_composited_below_floater(canvas* c, cruiser* floater, short row, short column,
                                     short count, UInt32* dest) {
    if (!c || count <= 0 || !composite_init()) return;
    const int limit = impasto_lit(c) ? kCompositeLitSpanMax : kCompositeSpanMax;
    const Pass pass{Entry::kBelowFloater, floater};
    in_pieces(column, count, dest, limit,
              [&](short c0, short n, UInt32* out) { composite_piece(c, pass, row, c0, n, out); });
}

void pb_get_composited_bitmap(canvas* c, UInt32* dest, short rows, short width, const Rect& rect) {
    if (!c || rows <= 0 || width <= 0 || !composite_init()) return;
    const int count = std::min<int>(width, rect.right - rect.left);
    if (count <= 0) return;
    const int limit = impasto_lit(c) ? kCompositeLitSpanMax : kCompositeSpanMax;
    const Pass pass{Entry::kBitmap};
    for (int r = 0; r < rows && rect.top + r < rect.bottom; ++r)
        in_pieces(rect.left, short(count), dest + SInt64(r) * width, limit,
                  [&](short c0, short n, UInt32* out) {
                      composite_piece(c, pass, short(rect.top + r), c0, n, out);
                  });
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
    in_pieces(column, count, depth_row, kCompositeSpanMax,
              [&](short c0, short n, UInt32* out) { depth_piece(p, stop_at, row, c0, n, out); });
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
