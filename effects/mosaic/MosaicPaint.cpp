/*
 * Paints mosaic tiles into the picture or a mask through the coverage plane doc->xd, and draws
 * tile outlines over the window. A tile is rasterized into the plane, its coverage is blended with
 * the tile and paper colours, and the plane is wiped again before the next tile, so it must be
 * uncovered between tiles. Repainting an area first fills it with the paper colour as grout, then
 * paints the tiles in list order. The outline drawing shares in_window, which selects the window's
 * port and puts the old one back. Outsets that no longer fit their outlines are rebuilt here too.
 */
#include "effects/mosaic/MosaicPaint.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "core/geometry/FixedGeometry.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/SelectionRecords.h"
#include "effects/frame/EffectFrame.h"
#include "effects/generative/Mosaic.h"
#include "effects/mosaic/MosaicRecords.h"
#include "effects/mosaic/Tesselation.h"
#include "effects/mosaic/TileBoundary.h"
#include "effects/mosaic/TileRender.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "window/document/EditArea.h"

namespace {

// Coverage is stored inverted in the top byte: 255 is untouched and 0 is fully covered.
constexpr UInt32 kUncovered = 0xFF000000u;
constexpr short kProgressList = 1, kRerenderTitle = 469, kMaskTitle = 470;
constexpr short kMaskNameList = 400, kMaskName = 100;
// The channel list's category in the palette dispatcher.
constexpr short kMaskListCategory = 222;

// A row buffer of n pixels, freed with the scope; null when memory can't be had.
struct row_buffer {
    UInt32* p;
    // A count of 0 or less gives null just as failed memory does, so callers for whom an empty
    // span is no failure must test for it first.
    explicit row_buffer(long n) : p(n > 0 ? static_cast<UInt32*>(std::malloc(size_t(n) * sizeof(UInt32))) : nullptr) {}
    ~row_buffer() { std::free(p); }
    row_buffer(const row_buffer&) = delete;
    row_buffer& operator=(const row_buffer&) = delete;
};

const DocumentServices& ds() { return document_services(); }

void invalidate(canvas* doc, const Rect* r) {
    if (!ds().invalidate_view) return;
    if (!r) {
        ds().invalidate_view(doc, nullptr);
        return;
    }
    const TKVRect area(r->left, r->top, r->right, r->bottom);
    ds().invalidate_view(doc, &area);
}

void progress_start(short list, short index) {
    if (!ds().wk_start) return;
    unsigned char title[256] = {0};
    if (ds().get_index_string) ds().get_index_string(title, list, index);
    ds().wk_start(title);
}
void progress_at(long k, long n) {
    if (ds().wk_fraction && n > 0) ds().wk_fraction(float(k) / float(n));
}
void progress_end() {
    if (ds().wk_done) ds().wk_done();
}

// The rasterizer set up for doc for the scope when nobody had it set up.
struct rasterizer_scope {
    // Set only when this scope did the setup, so a rasterizer that was already in use is left
    // running at the end.
    bool own = false;
    bool ready = false;
    explicit rasterizer_scope(canvas* doc) {
        ready = rtb_is_setup(doc) != 0;
        if (!ready) own = ready = rtb_setup(doc) != 0;
    }
    ~rasterizer_scope() {
        if (own) rtb_terminate();
    }
};

bool rects_meet(const Rect& a, const Rect& b) {
    // Strict comparisons: rectangles that merely share an edge have no pixel in common and do not
    // meet.
    return a.top < b.bottom && a.left < b.right && a.bottom > b.top && a.right > b.left;
}

// For rectangles that lie apart the result is inverted, so callers check for a meeting first or
// test the sides afterwards.
Rect intersection(const Rect& a, const Rect& b) {
    return {std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom), std::min(a.right, b.right)};
}

// The next link is read after f returns, so f must not unlink or free the tile it is given.
template <typename F>
void each_tile(canvas* doc, F f) {
    if (!doc->mosaic_tiles.next) initqueue(&doc->mosaic_tiles);
    for (queue* q = doc->mosaic_tiles.next; q != &doc->mosaic_tiles; q = q->next) f(reinterpret_cast<mosaic_tile*>(q));
}

// Rounds up by rounding the negated value down: 2.25 becomes -2.25, then -3, then 3. The wider
// type keeps the negation of the lowest value from overflowing.
SInt32 ceil16(SInt32 v) { return SInt32(-((-SInt64(v)) >> 16)); }

}  // namespace

bool alloc_td(canvas* doc) {
    if (!alloc_mosaic_coverage(doc)) return false;
    row_buffer row(doc->width);
    if (!row.p) {
        // Released so that a valid plane implies a filled one; callers test xd.valid() and would
        // otherwise rasterize over unset coverage.
        doc->xd.release();
        return false;
    }
    std::fill(row.p, row.p + doc->width, kUncovered);
    for (short y = 0; y < doc->height; ++y) RIP_pb_put(doc->xd, y, 0, doc->width, row.p);
    return true;
}

// Replaces the colour of all pixels with the paper colour and keeps their top byte. The tile list
// is not touched.
bool init_mosaic(canvas* doc) {
    if (!doc || !alloc_td(doc)) return false;
    row_buffer row(doc->width);
    if (!row.p) return false;
    const UInt32 grout = doc->paper_color & 0x00FFFFFFu;
    for (short y = 0; y < doc->height; ++y) {
        RIP_pb_get(doc->pd, y, 0, doc->width, row.p);
        for (long x = 0; x < doc->width; ++x) row.p[x] = (row.p[x] & 0xFF000000u) | grout;
        RIP_pb_put(doc->pd, y, 0, doc->width, row.p);
    }
    invalidate(doc, nullptr);
    if (mosaic_services().record) mosaic_services().record(doc, "init_mosaic");
    return true;
}

// Mixes between grout and tile colour and ignores the pixel's old colour, so painting the same
// tile twice gives the same result. The pixel's top byte is kept.
void blend_tile_row(UInt32* pixels, const UInt32* coverage, long n, UInt32 colour, UInt32 grout) {
    const int tile[3] = {int(colour >> 16 & 0xFF), int(colour >> 8 & 0xFF), int(colour & 0xFF)};
    const int under[3] = {int(grout >> 16 & 0xFF), int(grout >> 8 & 0xFF), int(grout & 0xFF)};
    for (long x = 0; x < n; ++x) {
        const int c = 255 - int(coverage[x] >> 24);
        // Uncovered pixels are skipped, so grout and other tiles inside the rectangle survive.
        if (c == 0) continue;
        UInt32 rgb = colour & 0x00FFFFFFu;
        if (c < 255) {
            rgb = 0;
            // A coverage byte of 127 gives c = 128; a black tile over white grout then yields 255
            // + (0 - 255) × 128 / 255 = 127.
            for (int k = 0; k < 3; ++k) rgb = rgb << 8 | UInt32(under[k] + (tile[k] - under[k]) * c / 255);
        }
        pixels[x] = (pixels[x] & 0xFF000000u) | rgb;
    }
}

bool blend_tile_rect(canvas* doc, UInt32 colour, const Rect& r) {
    const long n = r.right - r.left;
    // Nothing to paint counts as success; false is kept for missing memory, on which lay_tile
    // takes its tile back.
    if (n <= 0 || r.bottom <= r.top) return true;
    row_buffer pixels(n), coverage(n);
    if (!pixels.p || !coverage.p) return false;
    const UInt32 grout = doc->paper_color & 0x00FFFFFFu;
    for (short y = r.top; y < r.bottom; ++y) {
        RIP_pb_get(doc->pd, y, r.left, short(n), pixels.p);
        RIP_pb_get(doc->xd, y, r.left, short(n), coverage.p);
        blend_tile_row(pixels.p, coverage.p, n, colour, grout);
        RIP_pb_put(doc->pd, y, r.left, short(n), pixels.p);
    }
    return true;
}

// Has to follow each rasterization: coverage left behind would be painted again in the next tile's
// colour wherever the two rectangles overlap.
void clear_coverage_rect(canvas* doc, const Rect& r) {
    const long n = r.right - r.left;
    if (n <= 0 || r.bottom <= r.top) return;
    row_buffer row(n);
    if (!row.p) return;
    std::fill(row.p, row.p + n, kUncovered);
    for (short y = r.top; y < r.bottom; ++y) RIP_pb_put(doc->xd, y, r.left, short(n), row.p);
}

void render_tile(canvas* doc, mosaic_tile* tile, const Rect& r) {
    if (!doc || !tile || !tile->outline || !doc->xd.valid()) return;
    Rect touched;
    if (!render_tile_boundary(doc, tile->outline, &touched)) return;
    if (rects_meet(r, touched)) blend_tile_rect(doc, tile->colour, intersection(r, touched));
    // The whole touched area is wiped, not just the part inside r, because the rasterizer also
    // wrote outside it.
    clear_coverage_rect(doc, touched);
}

void rerender_mosaic_rect(canvas* doc, SInt32 left, SInt32 top, SInt32 right, SInt32 bottom, bool progress) {
    if (!doc || !doc->pd.valid()) return;
    // Rounded outward, so partly covered pixels are included: 10.25 to 20.25 becomes pixels 10 up
    // to 21.
    const SInt32 l = left >> 16, t = top >> 16, r = ceil16(right), b = ceil16(bottom);
    if (b <= 0 || r <= 0 || t >= doc->height || l >= doc->width) return;
    // Clipped while still in 32 bits, since values far outside the picture would not fit a short.
    const Rect area = {short(std::max<SInt32>(t, 0)), short(std::max<SInt32>(l, 0)),
                       short(std::min<SInt32>(b, doc->height)), short(std::min<SInt32>(r, doc->width))};
    if (area.bottom <= area.top || area.right <= area.left) return;
    const long n = area.right - area.left;
    row_buffer row(n);
    if (!row.p) return;
    // The coverage plane must be clean before any tile is rasterized into it.
    if (!doc->xd.valid() && !alloc_td(doc)) return;
    // The buffer, the plane and the rasterizer are all secured before the first pixel is erased,
    // so a failure leaves the picture as it was.
    rasterizer_scope rasterizer(doc);
    if (!rasterizer.ready) return;
    const UInt32 grout = doc->paper_color & 0x00FFFFFFu;
    // The area goes back to bare grout first, because tile edges are mixed with the paper colour
    // and tiles since removed must disappear.
    for (short y = area.top; y < area.bottom; ++y) {
        RIP_pb_get(doc->pd, y, area.left, short(n), row.p);
        for (long x = 0; x < n; ++x) row.p[x] = (row.p[x] & 0xFF000000u) | grout;
        RIP_pb_put(doc->pd, y, area.left, short(n), row.p);
    }
    const long count = get_tile_count(doc);
    if (progress) progress_start(kProgressList, kRerenderTitle);
    // The clipped pixel area in 16.16 again, for comparing with the outlines' bounds.
    const SInt32 fl = SInt32(area.left) << 16, ft = SInt32(area.top) << 16;
    const SInt32 fr = SInt32(area.right) << 16, fb = SInt32(area.bottom) << 16;
    long k = 0;
    each_tile(doc, [&](mosaic_tile* tile) {
        // Counts skipped tiles too, so the progress fraction follows the position in the list.
        ++k;
        const tile_boundary* o = tile->outline;
        // A tile without an outline has nothing to paint.
        if (!o || o->right < fl || o->left > fr || o->bottom < ft || o->top > fb) return;
        render_tile(doc, tile, area);
        if (progress) progress_at(k, count);
    });
    if (progress) progress_end();
    invalidate(doc, &area);
    // Without a progress display the area is drawn at once instead of waiting for the next update.
    if (!progress && mosaic_services().draw_now) mosaic_services().draw_now(doc, area);
}

void rerender_mosaic(canvas* doc) {
    if (doc) rerender_mosaic_rect(doc, 0, 0, SInt32(doc->width) << 16, SInt32(doc->height) << 16, true);
}

// Built in two steps, the mask and then its channel entry; if the entry fails the mask is deleted
// again, so no mask without a channel stays behind. The name is a Pascal string, whose first byte
// 0 means that none was found, and null is passed instead.
user_mask* create_mosaic_mask(canvas* doc) {
    if (!doc) return nullptr;
    unsigned char name[256] = {0};
    if (ds().get_index_string) ds().get_index_string(name, kMaskNameList, kMaskName);
    // A full channel list has had the channel creator's note; anything else gets the stop alert.
    const bool full = doc->masks.next && countqueue(&doc->masks) >= kMaxUserMasks;
    user_mask* m = new_user_mask(doc, doc, name[0] ? name : nullptr);
    mask_entry* entry = m ? new_mask(doc, doc, kMaskCanvasChannel, name[0] ? name : nullptr, m) : nullptr;
    if (!entry) {
        if (m) delete_user_mask(doc, m);
        if (!full) mosaic_alert(kMosaicMaskAlert);
        return nullptr;
    }
    m->opacity = 0xFFFF;
    if (ds().update_void_dispatcher) ds().update_void_dispatcher(kMaskListCategory, false);
    doc->changed = true;
    if (effect_services().menu_update) effect_services().menu_update();
    return m;
}

// Adds a tile's coverage to the mask instead of replacing it, so tiles drawn one after another
// build up together. The tile's colour plays no part.
void render_tile_user_mask(canvas* doc, mosaic_tile* tile, const Rect& r, user_mask* mask) {
    if (!doc || !tile || !tile->outline || !mask || !doc->xd.valid()) return;
    Rect touched;
    if (!render_tile_boundary(doc, tile->outline, &touched)) return;
    const Rect in = intersection(r, touched);
    const long n = in.right - in.left;
    row_buffer coverage(n), values(n);
    if (n > 0 && in.bottom > in.top && coverage.p && values.p) {
        for (short y = in.top; y < in.bottom; ++y) {
            RIP_pb_get(doc->xd, y, in.left, short(n), coverage.p);
            get_mask_span(mask, y, in.left, short(n), values.p, 3);
            for (long x = 0; x < n; ++x) {
                const UInt32 c = 255 - (coverage.p[x] >> 24);
                UInt32 m = values.p[x] >> 24;
                // Partial coverage fills a share of what the mask still lacks: m = 100 and c = 128
                // give 100 + 128 × 155 / 255 = 177. The result cannot pass 255, and where c is 0
                // the mask keeps its value.
                if (c == 255)
                    m = 255;
                else if (c > 0)
                    m = m + c * (255 - m) / 255;
                values.p[x] = (values.p[x] & 0x00FFFFFFu) | m << 24;
            }
            put_mask_span(mask, y, in.left, short(n), values.p, 3);
        }
    }
    // Wiped even when the row buffers could not be had, so the next tile starts on a clean plane.
    clear_coverage_rect(doc, touched);
}

void render_tiles_into_friskets(canvas* doc) {
    if (!doc) return;
    user_mask* m = create_mosaic_mask(doc);
    if (!m) return;
    if (!doc->xd.valid() && !alloc_td(doc)) return;
    rasterizer_scope rasterizer(doc);
    if (!rasterizer.ready) return;
    progress_start(kProgressList, kMaskTitle);
    // In Rect order: top, left, bottom, right.
    const Rect whole = {0, 0, doc->height, doc->width};
    const long count = get_tile_count(doc);
    long k = 0;
    each_tile(doc, [&](mosaic_tile* tile) {
        render_tile_user_mask(doc, tile, whole, m);
        progress_at(++k, count);
    });
    progress_end();
    invalidate(doc, nullptr);
}

namespace {

// The outline's points from 16.16 picture to window coordinates, a move to the first and lines
// through the rest, the closing point included.
void frame_outline(canvas* doc, const tile_boundary* o) {
    if (!o || o->count < 0) return;
    const tb_point* p = tb_points(o);
    // Runs through index count, where the first point is stored again, and so closes the figure.
    for (long k = 0; k <= o->count; ++k) {
        CFixedPoint2 in(p[k].x, p[k].y), out;
        doc->_picture_fixed_to_window_fixed(&in, &out);
        // Adding half before the shift rounds to the nearest window pixel instead of down.
        const short h = short((out.x + 0x8000) >> 16), v = short((out.y + 0x8000) >> 16);
        if (k == 0)
            MoveTo(h, v);
        else
            LineTo(h, v);
    }
}

// Drawing in the area's window port with the pen set by prepare, put back afterwards.
template <typename F>
void in_window(LmvrEditArea& area, F draw) {
    canvas* doc = area.GetCanvas();
    if (!doc || !area.GetWindow()) return;
    GrafPtr saved;
    GetPort(&saved);
    SetPortWindowPort(area.GetWindow());
    PenNormal();
    draw(doc);
    PenNormal();
    ForeColor(blackColor);
    SetPort(saved);
}

void rgb_pen(UInt32 rgb) {
    // Multiplying by 257 repeats the byte in both halves, so 0x80 becomes 0x8080 and 0xFF becomes
    // the full 0xFFFF.
    const RGBColor c = {UInt16((rgb >> 16 & 0xFF) * 257), UInt16((rgb >> 8 & 0xFF) * 257), UInt16((rgb & 0xFF) * 257)};
    RGBForeColor(&c);
}

// With the exclusive-or pen, drawing the same outlines a second time removes them, so
// show_boundaries and show_outsets act as toggles. This holds only while tiles and view are
// unchanged.
void xor_all(LmvrEditArea& area, bool outsets) {
    in_window(area, [&](canvas* doc) {
        PenMode(patXor);
        each_tile(doc, [&](mosaic_tile* t) { frame_outline(doc, outsets ? t->outset : t->outline); });
    });
}

}  // namespace

void show_selected_tiles(LmvrEditArea& area) {
    in_window(area, [](canvas* doc) {
        rgb_pen(0xFF0000);
        each_tile(doc, [&](mosaic_tile* t) {
            if (t->flags & 1) frame_outline(doc, t->outline);
        });
    });
}

void show_single_tile(LmvrEditArea& area, mosaic_tile* tile) {
    in_window(area, [&](canvas* doc) {
        rgb_pen(0xFF0000);
        if (tile) frame_outline(doc, tile->outline);
    });
}

// Draws over the outline in the paper colour; it does not bring back what was underneath.
void erase_single_tile(LmvrEditArea& area, mosaic_tile* tile) {
    in_window(area, [&](canvas* doc) {
        rgb_pen(doc->paper_color & 0x00FFFFFFu);
        if (tile) frame_outline(doc, tile->outline);
    });
}

void show_boundaries(LmvrEditArea& area) { xor_all(area, false); }
void show_outsets(LmvrEditArea& area) { xor_all(area, true); }

void tesselation_draw(LmvrEditArea& area) {
    if (!doing_tesselation || !vo_s) return;
    in_window(area, [](canvas* doc) {
        rgb_pen(vo_local_mode == 1 ? 0x800000 : 0x000080);
        for (const OverlayLine& line : tesselation_overlay(vo_s, vo_local_mode)) {
            const size_t n = line.points.size();
            // One step more than there are points, wrapping to the first: a closed line of 4
            // visits 0, 1, 2, 3, 0, while an open one stops before the wrap.
            for (size_t k = 0; k <= n; ++k) {
                if (k == n && !line.closed) break;
                const SubPoint p = line.points[k % n];
                CFixedPoint2 in(SInt32(std::trunc(p.x * 65536 + 0.5)),
                                SInt32(std::trunc(p.y * 65536 + 0.5))),
                    out;
                doc->_picture_fixed_to_window_fixed(&in, &out);
                const short h = short((out.x + 0x8000) >> 16), v = short((out.y + 0x8000) >> 16);
                if (k == 0)
                    MoveTo(h, v);
                else
                    LineTo(h, v);
            }
        }
    });
}

void show_tesselation_site(canvas* doc, SInt32 x, SInt32 y) {
    if (!doc || !doc->edit_area) return;
    const SInt32 at[2] = {x, y};
    in_window(*doc->edit_area, [&](canvas* d) {
        CFixedPoint2 in(at[0], at[1]), out;
        d->_picture_fixed_to_window_fixed(&in, &out);
        const short h = short((out.x + 0x8000) >> 16), v = short((out.y + 0x8000) >> 16);
        // A line to its own starting point leaves a single dot of the normal pen.
        MoveTo(h, v);
        LineTo(h, v);
    });
    // A buffered port shows nothing until it is flushed, so this puts the dot on the screen at
    // once, while the computation goes on.
    GrafPtr port = GetWindowPort(doc->edit_area->GetWindow());
    if (port && QDIsPortBuffered(port)) QDFlushPortBuffer(port, nullptr);
}

void draw_mosaic_aids(LmvrEditArea& area) {
    if (doing_mosaic) show_selected_tiles(area);
    tesselation_draw(area);
}

// Checks outsets by size alone and rebuilds those that fail. An outset is kept when both its sides
// are at least the outline's and at most three grout widths more: for an outline 20 wide and grout
// 2, from 20 to 26.
void recompute_outsets(canvas* doc) {
    if (!doc) return;
    const SInt64 g = grout_width;
    each_tile(doc, [&](mosaic_tile* t) {
        tile_boundary* o = t->outline;
        tile_boundary* s = t->outset;
        if (!o) return;
        const SInt64 ow = SInt64(o->right) - o->left, oh = SInt64(o->bottom) - o->top;
        // With no outset the sizes are -1, and the test below goes straight on to building one.
        const SInt64 sw = s ? SInt64(s->right) - s->left : -1, sh = s ? SInt64(s->bottom) - s->top : -1;
        // A missing outset is as wrong as one that no longer fits its outline.
        if (s && sw <= ow + 3 * g && sh <= oh + 3 * g && sw >= ow && sh >= oh) return;
        tile_boundary* copy = copy_tile_boundary(o);
        if (!copy) return;
        orient_tile_boundary(copy, 0);
        tile_boundary* wide = widen_tile_boundary(copy, grout_width);
        free_tile_boundary(copy);
        // The old outset is freed only once the new one exists, so failed memory leaves the tile
        // as it was.
        if (!wide) return;
        if (s) free_tile_boundary(s);
        orient_tile_boundary(wide, 1);
        tile_boundary_bounds(wide);
        t->outset = wide;
    });
}
