// The view image of a window band, composed tile by tile in window space.
#include <omp.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "LumivarRIPLib/Source/Blend/CombineAtOpacity.h"
#include "LumivarRIPLib/Source/PicDB/ITileControl.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Threads/WorkerTeam.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/CombineSetup.h"
#include "document/compositing/Composite.h"
#include "document/compositing/CompositeServices.h"
#include "document/compositing/ViewScalePixels.h"
#include "document/layers/CruiserIterator.h"
#include "document/pictures/DisplayBuffers.h"
#include "document/pictures/ObeyFrisket.h"
#include "document/view/DrawPicture.h"
#include "document/view/Rasterize.h"
#include "platform/frameworks/ZoziruvaLighting.h"
#include "platform/qd/QDRects.h"

namespace {

constexpr int kTile = 240;
constexpr int kMaskRowBytes = 960;
// How far ahead of the rows being combined, in bytes of source, a pass asks for the rows to come
// (of the same layer or those above): enough that memory works on many rows at once, where one
// layer's part of a small block is only a few short rows.
constexpr SInt64 kFetchAheadBytes = 8192;

const CompositeServices& svc() { return composite_services(); }

bool transfer_tables_apply() { return svc().unity_transfer && !svc().unity_transfer(); }

long gPassRows = 0;

bool meets_visible(const Rect& j) { return !pVisRgn || RectInRgn(&j, pVisRgn); }

// True when the tile is to be skipped because drawing has been interrupted; the tile then goes
// into the update region (when asked).
bool interrupted_here(bool& interrupted, RgnHandle update, const Rect& j, bool record = true) {
    if (!update) return false;
    if (!interrupted && test_view_abort()) interrupted = true;
    if (!interrupted) return false;
    if (record) add_missed_rect(update, j);
    return true;
}

Rect tile_rect(int r, int c) {
    return Rect{short(r * kTile), short(c * kTile), short(r * kTile + kTile),
                short(c * kTile + kTile)};
}

Rect offset(Rect r, int dh, int dv) {
    r.left = short(r.left + dh);
    r.right = short(r.right + dh);
    r.top = short(r.top + dv);
    r.bottom = short(r.bottom + dv);
    return r;
}

Rect grow(Rect r) {
    return Rect{short(r.top - 1), short(r.left - 1), short(r.bottom + 1), short(r.right + 1)};
}

void origin_of(const CanvasTransforms& t, const Rect& k, SInt32 out[2]) {
    const Point p{k.top, k.left};
    CFixedPoint2 f;
    t.window_point_to_picture_fixed(&p, &f);
    out[0] = f.x;
    out[1] = f.y;
}

// Every tile (r, c) meeting area, row by row.
template <typename Visit>
void for_each_tile(const Rect& area, Visit visit) {
    if (EmptyRect(&area)) return;
    for (int r = area.top / kTile; r <= (area.bottom - 1) / kTile; ++r)
        for (int c = area.left / kTile; c <= (area.right - 1) / kTile; ++c) {
            const Rect tile = tile_rect(r, c);
            Rect part;
            if (SectRect(&area, &tile, &part)) visit(r, c, tile, part);
        }
}

bool ensure_row_buffer(int pixels) {
    return ppof_pixel_cnt >= pixels || reallocate_ppof_buffer(pixels);
}

bool grab_display_tile(ITile*& t) {
    if (!t) t = RIP_grab_tile();
    return t != nullptr;
}

layer* as_layer(cruiser* c) { return dynamic_cast<layer*>(c); }

bool mask_enabled(cruiser* c) {
    return c->mask && svc().layer_mask_enabled && svc().layer_mask_enabled(c);
}

bool wet_tile_for(canvas* self, picture* p, ITile* colour, short tile_row, short tile_column,
                  const Rect* tile_rect_in, bool second, bool layer_form) {
    picture_database& plane = second ? p->td : p->fd;
    ITile*& display = second ? marker_tile : wet_tile;
    if (!plane.valid() || !colour || !grab_display_tile(display)) return false;
    IPictureDatabase* db = plane;
    const int index = tile_row * db->GetXTiles() + tile_column;
    if (tile_column >= db->GetXTiles() || tile_row >= db->GetYTiles() ||
        db->GetTileControl(index)->IsConstant())
        return false;
    colour->Lock();
    ITile* wet = RIP_load_tile(db, tile_column, tile_row, false, false);
    colour->Unlock();
    if (!wet) return false;
    Rect area = *tile_rect_in;
    if (layer_form) {
        const int g = self->view_scale <= 0 ? 1 : 1 + int(65536 / self->view_scale);
        area.top = short(std::max(0, area.top - g));
        area.left = short(std::max(0, area.left - g));
    }
    adjust_rect_for_areaav(area, self->view_scale);
    area.top = short(std::clamp<int>(area.top, 0, kTile));
    area.left = short(std::clamp<int>(area.left, 0, kTile));
    area.bottom = short(std::clamp<int>(area.bottom, 0, kTile));
    area.right = short(std::clamp<int>(area.right, 0, kTile));
    const short fringe = second ? 0 : (svc().wet_fringe ? svc().wet_fringe() : 0);
    wet->Lock();
    for (int y = area.top; y < area.bottom; ++y) {
        UInt32* out = display->GetData() + y * kTile + area.left;
        std::copy_n(colour->GetData() + y * kTile + area.left, area.right - area.left, out);
        if (svc().apply_wet_paint && p->digital_wet)
            svc().apply_wet_paint(p->digital_wet, out, wet->GetData() + y * kTile + area.left,
                                  short(area.right - area.left), fringe, layer_form);
    }
    wet->Unlock();
    return true;
}

// The pixels a colour tile shows: with the wet paint of either wet plane applied where there
// is any.
UInt32* shown_pixels(canvas* self, picture* p, ITile* colour, int r, int c, const Rect& local,
                     bool layer_form) {
    UInt32* pixels = colour->GetData();
    if (!p->digital_wet) return pixels;
    if (wet_tile_for(self, p, colour, short(r), short(c), &local, false, layer_form))
        pixels = wet_tile->GetData();
    if (wet_tile_for(self, p, colour, short(r), short(c), &local, true, layer_form))
        pixels = marker_tile->GetData();
    return pixels;
}

// A raster layer drawn together with its neighbours in one pass over each tile block.
struct PassLayer {
    picture* pic;
    Rect extent;  // what it draws, in document coordinates
    FloatCombineProc proc;
    unsigned short opacity;
    bool transfer = false;  // its pixels through the transfer tables before they combine
    CombineAtProc at = nullptr;  // proc at a given opacity, where it has that form
};

// One layer's part of the block being drawn.
struct PassPart {
    const PassLayer* layer;
    Rect K;        // the band pixels it combines into
    short column;  // its tile in the layer's grid
    short row;
    int first;         // the tile pixel under K's first pixel
    bool is_constant;  // its tile is constant, of value
    UInt32 value;
    const UInt32* constant = nullptr;  // that tile's row once placed, else null
    ITile* tile = nullptr;             // held while the block is drawn
    bool was_locked = false;
};

// The layer's part of P in its own coordinates, within its planes and the document.
bool layer_part(picture* pic, const Rect& extent, const Rect& P, const Rect& whole, Rect& E) {
    E = offset(extent, -pic->origin_h, -pic->origin_v);
    const Rect planes{0, 0, pic->height, pic->width};
    const Rect doc_in_layer = offset(whole, -pic->origin_h, -pic->origin_v);
    const Rect p_in_layer = offset(P, -pic->origin_h, -pic->origin_v);
    return SectRect(&E, &planes, &E) && SectRect(&E, &doc_in_layer, &E) &&
           SectRect(&E, &p_in_layer, &E);
}

// A layer drawn with the others of its pass: plain raster colour without wet paint, mask, cache
// or a position-dependent method, its tiles on the document's grid.
// l is d as a layer (null when it is none).
bool joins_pass(cruiser* d, layer* l) {
    constexpr short kDissolve = 9;
    auto* pic = static_cast<picture*>(l);
    return l && d->kind == kCruiserPicture && pic->pd.valid() && !d->mask && !pic->digital_wet &&
           l->composite_method != kDissolve && pic->origin_h % kTile == 0 && pic->origin_v % kTile == 0;
}

// Views at 100 % without a turn, picture pixels on window pixels: a run of a tile's row in the
// band is that row of the tile itself.
bool whole_pixel_view(const CanvasTransforms& t, Fixed view_scale) {
    auto plain = [](const COffsetAffine2D& m) {
        long a00, a10, a01, a11, dx, dy, sx, sy;
        m.Fetch(&a00, &a10, &a01, &a11, &dx, &dy, &sx, &sy);
        return a00 == 0x10000 && a10 == 0 && a01 == 0 && a11 == 0x10000 &&
               ((dx - sx) & 0xFFFF) == 0 && ((dy - sy) & 0xFFFF) == 0;
    };
    return view_scale == 0x10000 && plain(t.window_to_picture) && plain(t.picture_to_window);
}

// The window rectangle that the picture rectangle T shows, without the pixel past its bottom
// and right that the transform's rectangle takes in (the next tiles' to draw).
Rect exact_window_rect(const CanvasTransforms& t, const Rect& T, Rect& J) {
    t.picture_rect_to_window_rect(&T, &J);
    return Rect{J.top, J.left, short(J.bottom - 1), short(J.right - 1)};
}

// The window rectangle J of a picture rectangle grown by a pixel all round, as the picture's
// own pixels and overlays draw it, and its part K in the band: true when it is to be drawn
// (visible, drawing not interrupted).
bool grown_part_drawn(const Rect& J, const Rect& band_rect, bool& interrupted,
                      RgnHandle update_region, Rect& K) {
    const Rect G = grow(J);
    return SectRect(&G, &band_rect, &K) && meets_visible(G) &&
           !interrupted_here(interrupted, update_region, G);
}

// Copies rows rows of n pixels between buffers of the given row lengths.
void copy_rows(UInt32* to, int to_row, const UInt32* from, int from_row, int rows, int n) {
    for (int y = 0; y < rows; ++y)
        std::memcpy(to + SInt64(y) * to_row, from + SInt64(y) * from_row, size_t(n) * 4);
}

// The window colour over the rectangle R of the band.
void fill_rect(UInt32* band, const Rect& band_rect, const Rect& R) {
    const int band_w = band_rect.right - band_rect.left;
    for (int y = R.top; y < R.bottom; ++y) {
        UInt32* row = band + SInt64(y - band_rect.top) * band_w - band_rect.left;
        std::fill(row + R.left, row + R.right, window_background_color);
    }
}

// The window colour over the band but for the rectangle Q in it.
void fill_around(UInt32* band, const Rect& band_rect, const Rect& Q) {
    if (EmptyRect(&Q)) return fill_rect(band, band_rect, band_rect);
    const Rect b = band_rect;
    for (const Rect& R :
         {Rect{b.top, b.left, Q.top, b.right}, Rect{Q.top, b.left, Q.bottom, Q.left},
          Rect{Q.top, Q.right, Q.bottom, b.right}, Rect{Q.bottom, b.left, b.bottom, b.right}})
        fill_rect(band, band_rect, R);
}

// A redraw of at least this many pixels shares its tile blocks among the thread team; a
// smaller one (the pen's dabs) stays on the calling thread, which a team's wake-up would cost
// more than it saves.
constexpr long kTeamPixels = 1L << 16;
// The rows of a block a worker takes at a time.
constexpr int kTeamRows = 48;

// One tile block of a pass: the band rectangle U it draws, the picture's own pixels over B
// (base_pixels, from base_tile; none when null) and its layers' parts, parts[first, end).
struct PassBlock {
    Rect U, B;
    const UInt32* base_pixels;
    ITile* base_tile;
    bool base_was_locked;
    bool base_lost;  // the picture's own tile could not be had
    size_t first, end;
};

// The tile (r, c) of P as a block of the pass: its parts appended to parts. False when it draws
// nothing. With base, the block starts from the picture's own pixels there (their tile held
// until release_block), which are then not drawn before (the base pass's conditions checked per
// tile); where they are not drawn the band shows the window colour.
bool gather_block(const std::vector<PassLayer>& layers, int r, int c, const Rect& tile,
                  const Rect& T, UInt32* band, const Rect& band_rect, int dh, int dv,
                  bool& interrupted, RgnHandle update_region, IPictureDatabase* base,
                  std::vector<PassPart>& parts, PassBlock& block) {
    // A picture rectangle's window rectangle takes in the pixel past its bottom and right.
    auto window_rect = [&](const Rect& R, Rect& J) {
        const Rect exact = offset(R, dh, dv);
        J = Rect{exact.top, exact.left, short(exact.bottom + 1), short(exact.right + 1)};
        return exact;
    };
    block = PassBlock{{0, 0, 0, 0}, {0, 0, 0, 0}, nullptr, nullptr, false, false, parts.size(), 0};
    if (base) {
        Rect J, K;
        const Rect exact = window_rect(T, J);
        if (grown_part_drawn(J, band_rect, interrupted, update_region, K) &&
            SectRect(&exact, &band_rect, &block.B)) {
            // Held at once: the tiles of the layers, and of blocks waiting for the team, are
            // loaded before its pixels are read.
            block.base_tile = RIP_load_tile(base, short(c), short(r), false, false);
            if (block.base_tile) {
                block.base_was_locked = block.base_tile->GetFlag(ITile::kLocked);
                block.base_tile->Lock();
                block.base_pixels = block.base_tile->GetData() +
                                    (block.B.top - dv - r * kTile) * kTile +
                                    (block.B.left - dh - c * kTile);
            }
            block.base_lost = !block.base_tile;
        }
        if (!block.base_pixels) {
            if (SectRect(&exact, &band_rect, &block.B)) fill_rect(band, band_rect, block.B);
            block.B = Rect{0, 0, 0, 0};
        }
    }
    Rect& U = block.U;
    U = block.B;
    for (const PassLayer& l : layers) {
        Rect Tc, J, K;
        if (!SectRect(&tile, &l.extent, &Tc)) continue;
        const Rect exact = window_rect(Tc, J);
        if (!SectRect(&J, &band_rect, &K) || !meets_visible(J)) continue;
        if (interrupted_here(interrupted, update_region, J)) continue;
        if (!SectRect(&exact, &band_rect, &K)) continue;
        IPictureDatabase* db = l.pic->pd;
        const int lc = c - l.pic->origin_h / kTile, lr = r - l.pic->origin_v / kTile;
        const int x = K.left - dh - l.pic->origin_h - lc * kTile;
        const int y = K.top - dv - l.pic->origin_v - lr * kTile;
        const ITileControl* e = db->GetTileControl(lr * db->GetXTiles() + lc);
        const bool constant = e->IsConstant();
        const UInt32 v = constant ? e->GetConstValue() : 0;
        if (constant && v >> 24 == 0xFF && leaves_alone_under_clear(l.proc)) continue;
        parts.push_back(PassPart{&l, K, short(lc), short(lr), y * kTile + x, constant, v});
        if (EmptyRect(&U))
            U = K;
        else
            UnionRect(&U, &K, &U);
    }
    block.end = parts.size();
    return !EmptyRect(&U);
}

// The rows of the constant tiles of parts[first, end), a row of kTile pixels for each part.
void place_constants(std::vector<PassPart>& parts, size_t first, size_t end,
                     std::vector<UInt32>& constants) {
    if (constants.size() < end * kTile) constants.resize(end * kTile);
    for (size_t i = first; i < end; ++i)
        if (parts[i].is_constant) {
            UInt32* row = constants.data() + i * kTile;
            std::fill(row, row + kTile, parts[i].value);
            parts[i].constant = row;
        }
}

// Lets go of the layers' tiles hold_block held.
void release_parts(const PassBlock& block, std::vector<PassPart>& parts) {
    for (size_t i = block.first; i < block.end; ++i) {
        PassPart& p = parts[i];
        if (p.tile && !p.was_locked) p.tile->Unlock();
        p.tile = nullptr;
    }
}

// Lets go of every tile the block held.
void release_block(PassBlock& block, std::vector<PassPart>& parts) {
    release_parts(block, parts);
    if (block.base_tile && !block.base_was_locked) block.base_tile->Unlock();
    block.base_tile = nullptr;
}

// Every layer's tile of the block held at once, so that rows ahead, also of the layers above,
// can be fetched while these are combined: false, with none of them held, where the pool cannot
// hold them all; each tile is then asked for as its layer comes.
bool hold_block(PassBlock& block, std::vector<PassPart>& parts) {
    bool all = true;
    for (size_t i = block.first; i < block.end; ++i) {
        PassPart& p = parts[i];
        if (p.is_constant) continue;
        p.tile = RIP_load_tile(p.layer->pic->pd, p.column, p.row, false, false);
        if (!p.tile) {
            all = false;
            break;
        }
        p.was_locked = p.tile->GetFlag(ITile::kLocked);
        p.tile->Lock();
    }
    if (!all) release_parts(block, parts);
    return all;
}

// The rows top to bottom of the block drawn in the band itself: the picture's own pixels, then
// every layer's part in stack order, each row of a part combined while the rows ahead are
// fetched. held: its tiles held by hold_block. given_opacity: the layers' procedures called at
// their own opacity (a worker of a team), else the stored opacity set for each. The rows drawn
// are counted.
void draw_block(const PassBlock& block, const std::vector<PassPart>& parts, bool held,
                bool given_opacity, UInt32* band, const Rect& band_rect, bool base_transfer,
                int top, int bottom) {
    const int band_w = band_rect.right - band_rect.left;
    auto in_band = [&](int y, int x) {
        return band + SInt64(y - band_rect.top) * band_w + (x - band_rect.left);
    };
    // The rows of a rectangle within those drawn.
    auto first_row = [&](const Rect& K) { return std::max<int>(K.top, top); };
    auto end_row = [&](const Rect& K) { return std::min<int>(K.bottom, bottom); };
    long rows = 0;
    const Rect& B = block.B;
    if (block.base_pixels && first_row(B) < end_row(B)) {
        const int y0 = first_row(B), n = end_row(B) - y0;
        copy_rows(in_band(y0, B.left), band_w, block.base_pixels + (y0 - B.top) * kTile, kTile, n,
                  B.right - B.left);
        rows += n;
        if (base_transfer)
            for (int y = y0; y < y0 + n; ++y) {
                UInt32* row = in_band(y, B.left);
                for (int x = 0; x < B.right - B.left; ++x) row[x] = through_transfer(row[x]);
            }
    }
    // The fetch point: a part and a row in it, kept kFetchAheadBytes of source ahead.
    size_t fetch_part = block.first;
    int fetch_row = 0;
    SInt64 ahead = 0;
    auto fetch_on = [&] {
        while (held && ahead < kFetchAheadBytes && fetch_part < block.end) {
            const PassPart& f = parts[fetch_part];
            const int n = f.K.right - f.K.left;
            const int y = first_row(f.K) + fetch_row;
            if (f.constant || y >= end_row(f.K)) {
                ++fetch_part;
                fetch_row = 0;
                continue;
            }
            const UInt32* row = f.tile->GetData() + f.first + (y - f.K.top) * kTile;
            for (int i = 0; i < n; i += 16) __builtin_prefetch(row + i, 0, 3);
            ahead += SInt64(n) * 4;
            ++fetch_row;
        }
    };
    fetch_on();
    static thread_local UInt32 transferred[kTile];
    for (size_t i = block.first; i < block.end; ++i) {
        const PassPart& p = parts[i];
        const int y0 = first_row(p.K), y1 = end_row(p.K);
        if (y0 >= y1) continue;
        const UInt32* in = p.constant;
        const int step = p.constant ? 0 : kTile;
        if (!in) {
            ITile* colour =
                held ? p.tile : RIP_load_tile(p.layer->pic->pd, p.column, p.row, false, false);
            if (!colour) continue;
            in = colour->GetData() + p.first + (y0 - p.K.top) * kTile;
        }
        const short n = short(p.K.right - p.K.left);
        if (!given_opacity) IRIP::SetFloatCombineOpacity(p.layer->opacity);
        UInt32* out = in_band(y0, p.K.left);
        for (int y = y0; y < y1; ++y, out += band_w, in += step) {
            if (p.layer->transfer) {
                // The layer previewed through the tables: its row taken through them first.
                for (int x = 0; x < n; ++x) transferred[size_t(x)] = through_transfer(in[x]);
                p.layer->proc(out, transferred, n);
            } else if (given_opacity) {
                p.layer->at(out, in, n, p.layer->opacity);
            } else {
                p.layer->proc(out, const_cast<UInt32*>(in), n);
            }
            ++rows;
            if (!p.constant) {
                ahead -= SInt64(n) * 4;
                fetch_on();
            }
        }
    }
    __atomic_fetch_add(&gPassRows, rows, __ATOMIC_RELAXED);
}

// The layers over each document tile of P, tile block by tile block, drawn in the band itself:
// a block's part of the band stays in the caches while each layer's tile is read as one stretch
// into it. Every band pixel still takes the layers in stack order, so the result is that of
// drawing them one by one. With base, a block starts from the picture's own pixels there, which
// are then not drawn before; otherwise from what the band holds. A large redraw's blocks, all
// of their tiles held, are shared among the thread team, each block drawn whole by one thread:
// blocks meet no band pixel in common, and the layers' procedures take their opacity given,
// not the stored one.
void draw_in_one_pass(const std::vector<PassLayer>& layers, const Rect& P, UInt32* band,
                      const Rect& band_rect, const CanvasTransforms& t, bool& interrupted,
                      RgnHandle update_region, IPictureDatabase* base, bool base_transfer) {
    if (layers.empty()) return;
    static std::vector<PassPart> parts;
    static std::vector<UInt32> constants;
    static std::vector<PassBlock> blocks;
    static std::vector<std::pair<size_t, int>> strips;  // a block and the first row of a stretch
    // Window pixels are the picture's moved by whole pixels in the views drawn so.
    Rect unit{0, 0, 1, 1}, moved;
    t.picture_rect_to_window_rect(&unit, &moved);
    const int dh = moved.left, dv = moved.top;
    const bool team_form = !base_transfer && !omp_in_parallel() &&
                           long(P.bottom - P.top) * long(P.right - P.left) >= kTeamPixels &&
                           std::all_of(layers.begin(), layers.end(),
                                       [](const PassLayer& l) { return l.at && !l.transfer; });
    parts.clear();
    blocks.clear();
    // The held blocks waiting for the team (their parts first in parts) drawn together and let
    // go: how many parts they had.
    auto draw_held = [&]() -> size_t {
        if (blocks.empty()) return 0;
        const size_t drawn = blocks.back().end;
        place_constants(parts, 0, drawn, constants);
        // Each block in stretches of rows, so that a worker the machine keeps waiting holds up
        // little of the band.
        strips.clear();
        for (size_t b = 0; b < blocks.size(); ++b)
            for (int y = blocks[b].U.top; y < blocks[b].U.bottom; y += kTeamRows)
                strips.push_back({b, y});
        const int n = int(strips.size());
        const int team = std::min(n, WorkerTeam());
        {
            const WorkerTeamHold team_hold(team);
#pragma omp parallel for num_threads(team) schedule(dynamic, 1) if (team > 1)
            for (int k = 0; k < n; ++k) {
                const PassBlock& held = blocks[strips[size_t(k)].first];
                const int y = strips[size_t(k)].second;
                draw_block(held, parts, true, true, band, band_rect, false, y,
                           std::min<int>(y + kTeamRows, held.U.bottom));
            }
        }
        for (PassBlock& held : blocks) release_block(held, parts);
        blocks.clear();
        parts.erase(parts.begin(), parts.begin() + SInt64(drawn));
        return drawn;
    };
    for_each_tile(P, [&](int r, int c, const Rect& tile, const Rect& T) {
        PassBlock block;
        auto gather = [&] {
            return gather_block(layers, r, c, tile, T, band, band_rect, dh, dv, interrupted,
                                update_region, base, parts, block);
        };
        bool draws = gather();
        if (block.base_lost && !blocks.empty()) {
            // The pool may lack a tile for the picture's own pixels while the waiting blocks
            // hold theirs: those are drawn first and the block gathered again.
            parts.resize(block.first);
            draw_held();
            draws = gather();
        }
        if (!draws) return;
        bool held = hold_block(block, parts);
        if (!held && !blocks.empty()) {
            // What the pool lacks may be the tiles the waiting blocks hold.
            const size_t drawn = draw_held();
            block.first -= drawn;
            block.end -= drawn;
            held = hold_block(block, parts);
        }
        if (team_form && held) {
            blocks.push_back(block);
            return;
        }
        // Drawn at once, on this thread.
        place_constants(parts, block.first, block.end, constants);
        draw_block(block, parts, held, false, band, band_rect, base_transfer, block.U.top,
                   block.U.bottom);
        release_block(block, parts);
        parts.resize(block.first);
    });
    draw_held();
}

}  // namespace

long display_rows_in_passes() { return gPassRows; }

bool canvas::DisplayWetData(picture* p, ITile* colour_tile, short tile_row, short tile_column,
                            const Rect* tile_rect_in, bool second) {
    return wet_tile_for(this, p, colour_tile, tile_row, tile_column, tile_rect_in, second, false);
}

bool canvas::DisplayWetDataLayer(picture* l, ITile* colour_tile, short tile_row, short tile_column,
                                 const Rect* tile_rect_in, bool second) {
    return wet_tile_for(this, l, colour_tile, tile_row, tile_column, tile_rect_in, second, true);
}

bool canvas::Image(UInt32* band, const Rect& band_rect, const CanvasTransforms& t, bool interrupted,
                   RgnHandle update_region, picture* source) {
    const bool transfer = transfer_tables_apply() && source == this;
    const bool hidden = source->IsHidden();
    IPictureDatabase* user_mask = svc().visible_user_mask ? svc().visible_user_mask(this) : nullptr;
    const bool channel_view = !hidden && mask_shown && mask_view && !mask_view_aux && user_mask;
    const bool channel_overlay = !hidden && mask_shown && mask_view_aux && !mask_view;
    const bool layer_mask_view = svc().is_layer_mask_visible && svc().is_layer_mask_visible(this);
    const bool no_active = !cruiser::active_cruiser || cruiser::active_cruiser == this;
    const int band_w = band_rect.right - band_rect.left;
    const int band_h = band_rect.bottom - band_rect.top;

    // Runs of a zoomed-in tile are as long as the band is wide.
    if (!ensure_row_buffer(std::max(480, band_w))) return true;
    Rect P;
    t.window_rect_to_picture_rect(&band_rect, &P);
    const Rect whole{0, 0, height, width};
    const bool shows_picture = SectRect(&P, &whole, &P);

    // Plain raster layers in a row are drawn in one pass, held back until something else is to
    // be drawn; the picture's own pixels, when a plain copy, are drawn with the first such pass,
    // which then also gives the window colour where it does not draw them.
    const bool one_pass = whole_pixel_view(t, view_scale);
    bool base_pending = shows_picture && one_pass && source->HasChildren() && !hidden &&
                        !channel_view && source->pd.valid() && !source->digital_wet;
    // The part of the band left to that pass.
    Rect unfilled{0, 0, 0, 0};
    if (!interrupted) {
        Rect J;
        const Rect shown = exact_window_rect(t, P, J);
        if (base_pending) SectRect(&band_rect, &shown, &unfilled);
        fill_around(band, band_rect, unfilled);
    }
    if (!shows_picture) return interrupted;
    auto draw_base = [&] {
        base_pending = false;
        fill_rect(band, band_rect, unfilled);
        for_each_tile(P, [&](int r, int c, const Rect& tile, const Rect& T) {
            Rect J, K;
            t.picture_rect_to_window_rect(&T, &J);
            if (!grown_part_drawn(J, band_rect, interrupted, update_region, K)) return;
            SInt32 origin[2];
            origin_of(t, K, origin);
            const Rect local = offset(T, -c * kTile, -r * kTile);
            if (hidden) {
                RasterizeTile(1, t.window_to_picture, K, origin, nullptr, tile, kTile, local, band,
                              band_rect, nullptr, nullptr, nullptr, view_scale);
                return;
            }
            if (channel_view) {
                ITile* m = RIP_load_tile(user_mask, short(c >> 2), short(r), false, false);
                if (!m) return;
                const auto* bytes = reinterpret_cast<const UInt8*>(m->GetData()) + (c & 3) * kTile;
                RasterizeMaskTile(transfer && no_active ? 6 : 5, t.window_to_picture, K, origin,
                                  bytes, tile, kMaskRowBytes, local, band, band_rect, nullptr,
                                  0xFF0000, 0x8000);
                return;
            }
            if (!source->pd.valid()) return;
            ITile* colour = RIP_load_tile(source->pd, short(c), short(r), false, false);
            if (!colour) return;
            UInt32* pixels = shown_pixels(this, source, colour, r, c, local, false);
            RasterizeTile(transfer && no_active ? 2 : 0, t.window_to_picture, K, origin, pixels,
                          tile, kTile, local, band, band_rect, nullptr, nullptr, nullptr,
                          view_scale);
        });
    };
    if (!base_pending) draw_base();

    if (source->HasChildren()) {
        std::vector<PassLayer> pass;
        auto draw_pass = [&] {
            if (pass.empty()) {
                if (base_pending) draw_base();
                return;
            }
            // The pass calls the procedures itself and sets only their opacity: the selection
            // stays as the last layer's setup left it.
            const unsigned short opacity = IRIP::GetFloatCombineOpacity();
            IPictureDatabase* base =
                base_pending ? static_cast<IPictureDatabase*>(source->pd) : nullptr;
            base_pending = false;
            draw_in_one_pass(pass, P, band, band_rect, t, interrupted, update_region, base,
                             transfer && no_active);
            IRIP::SetFloatCombineOpacity(opacity);
            pass.clear();
        };
        // Groups come up too, so that a masked one can be drawn whole from its rendering.
        CruiserIterator it(&source->children, true, true);
        while (cruiser* item = it.next_item()) {
            const bool drawn = layer_mask_view ? item == cruiser::active_cruiser : !mask_view;
            if (item->kind == kCruiserGroup && (!drawn || item->IsHidden() || !mask_enabled(item)))
                continue;
            layer* item_layer = as_layer(item);
            if (!drawn) {
                if (item->kind != kCruiserGroup && item->kind != kCruiserShape &&
                    item->kind != kCruiserText && item->mask && item_layer &&
                    !item_layer->layer_flags[kLayerBoundsPending] &&
                    document_services().layer_mask_cover_oversize)
                    document_services().layer_mask_cover_oversize(item, bounds, false);
                continue;
            }
            if (item->IsHidden()) continue;
            cruiser* d = item;
            const bool uses_cache = (mask_enabled(item) && item->kind != kCruiserPicture &&
                                     item->kind != kCruiserWatercolor) ||
                                    (item->kind == kCruiserPicture && item_layer &&
                                     item_layer->is_floating && item_layer->ref_kind > 0);
            if (uses_cache)
                if (picture* cached = masked_rendering(item)) d = cached;
            if (item->kind == kCruiserGroup) {
                // Without its rendering a group's members are drawn one by one.
                if (d == item) continue;
                it.skip_members();
            }
            Rect extent = (d->mask_shown && d->mask) ? whole : d->bounds;
            Rect meet;
            if (!SectRect(&extent, &P, &meet)) continue;
            const ViewScalePixels* blocks = view_scale_pixels(dynamic_cast<const picture*>(d));
            // The active layer's own mask, shown and selected in the channel list, is drawn in
            // its place: the mask's values as the layer's pixels.
            const bool mask_selected =
                (d == cruiser::active_cruiser || item == cruiser::active_cruiser) && d->mask &&
                svc().layer_mask_selected && svc().layer_mask_selected(item, this) &&
                svc().layer_mask_apply_tile;
            const bool joins = one_pass && d == item && !blocks && !mask_selected &&
                               joins_pass(d, item_layer);
            if (!joins) draw_pass();
            if (d->kind == kCruiserShape || d->kind == kCruiserText) {
                COffsetAffine2D to_band = t.picture_to_window;
                to_band.Translate(
                    CFixedVector2{-(SInt32(band_rect.left) << 16), -(SInt32(band_rect.top) << 16)});
                const Rect at0{0, 0, short(band_h), short(band_w)};
                if (d->kind == kCruiserShape && svc().screen_render_shape) {
                    auto* s = static_cast<shape*>(d);
                    if (s->flags & kShapeFilled)
                        svc().screen_render_shape(s, to_band, band, short(band_h), short(band_w),
                                                  at0, false);
                    if (s->flags & kShapeStroked)
                        svc().screen_render_shape(s, to_band, band, short(band_h), short(band_w),
                                                  at0, true);
                } else if (d->kind == kCruiserText && svc().screen_render_text) {
                    auto* tx = static_cast<text_cruiser*>(d);
                    if (tx->text)
                        svc().screen_render_text(tx->text, to_band, band, short(band_h),
                                                 short(band_w), at0);
                }
                continue;
            }
            if (d->kind == kCruiserGroup) continue;
            layer* const d_layer = d == item ? item_layer : as_layer(d);
            layer* l = d_layer ? d_layer : item_layer;
            auto* pic = d_layer ? static_cast<picture*>(d_layer) : dynamic_cast<picture*>(d);
            if (!l || !pic || !pic->pd.valid()) continue;
            if (joins) {
                const UInt8 saved_shown = l->mask_shown;
                l->mask_shown = 0;
                float_combine_setup(l, false);
                l->mask_shown = saved_shown;
                Rect E;
                if (layer_part(pic, extent, P, whole, E))
                    pass.push_back(PassLayer{
                        pic, offset(E, pic->origin_h, pic->origin_v), IRIP::GetFloatCombineProc(),
                        IRIP::GetFloatCombineOpacity(), transfer && d == cruiser::active_cruiser,
                        combine_at_opacity(IRIP::GetFloatCombineProc())});
                continue;
            }
            const UInt8 saved_shown = l->mask_shown;
            l->mask_shown = mask_selected ? 1 : 0;
            if (d->mask && !l->layer_flags[kLayerBoundsPending] &&
                document_services().layer_mask_cover_oversize)
                document_services().layer_mask_cover_oversize(d, bounds, false);
            float_combine_setup(l, false);
            const bool active = d == cruiser::active_cruiser || item == cruiser::active_cruiser;
            Rect E;
            if (layer_part(pic, extent, P, whole, E)) {
                for_each_tile(E, [&](int r, int c, const Rect& tile, const Rect& T) {
                    const Rect Tc = offset(T, pic->origin_h, pic->origin_v);
                    Rect J, K;
                    t.picture_rect_to_window_rect(&Tc, &J);
                    if (!SectRect(&J, &band_rect, &K) || !meets_visible(J)) return;
                    if (interrupted_here(interrupted, update_region, J)) return;
                    const Rect local = offset(T, -c * kTile, -r * kTile);
                    // In the layer's own pixels, which the combine keys a position-dependent
                    // method on, as every compositing entry does.
                    SInt32 origin[2];
                    origin_of(t, K, origin);
                    origin[0] -= SInt32(pic->origin_h) << 16;
                    origin[1] -= SInt32(pic->origin_v) << 16;
                    if (mask_selected && user_mask) {
                        const UInt8* bytes = svc().layer_mask_apply_tile(d, short(c), short(r));
                        if (!bytes) return;
                        RasterizeMaskTile(transfer && no_active ? 8 : 7, t.window_to_picture, K,
                                          origin, bytes, tile, kMaskRowBytes, local, band,
                                          band_rect, ppof_buf, 0xFF0000, 0x8000);
                        return;
                    }
                    UInt32* pixels = nullptr;
                    int shift = 0;
                    ITile* colour = nullptr;
                    if (blocks) {
                        // The tile's blocks are one part of a tile of the blocks' plane.
                        shift = blocks->shift;
                        const int parts = 1 << shift, side = kTile >> shift;
                        colour = RIP_load_tile(blocks->blocks, short(c >> shift),
                                               short(r >> shift), false, false);
                        if (!colour) return;
                        pixels = colour->GetData() + (r & (parts - 1)) * side * kTile +
                                 (c & (parts - 1)) * side;
                    } else {
                        colour = RIP_load_tile(pic->pd, short(c), short(r), false, false);
                        if (!colour) return;
                        pixels = shown_pixels(this, pic, colour, r, c, local, true);
                    }
                    UInt8* mask = nullptr;
                    if (!blocks && mask_enabled(d) && svc().layer_mask_apply_tile) {
                        colour->Lock();
                        mask =
                            const_cast<UInt8*>(svc().layer_mask_apply_tile(d, short(c), short(r)));
                        colour->Unlock();
                    }
                    RasterizeTile(transfer && active ? 4 : 3, t.window_to_picture, K, origin,
                                  pixels, tile, kTile, local, band, band_rect, ppof_buf, nullptr,
                                  mask, view_scale, shift);
                });
            }
            l->mask_shown = saved_shown;
        }
        draw_pass();
    }

    if (channel_overlay && svc().for_each_visible_channel) {
        for_each_tile(P, [&](int r, int c, const Rect& tile, const Rect& T) {
            Rect J, K;
            t.picture_rect_to_window_rect(&T, &J);
            if (!grown_part_drawn(J, band_rect, interrupted, update_region, K)) return;
            struct Ctx {
                const CanvasTransforms& t;
                Rect K, tile, local;
                UInt32* band;
                const Rect& band_rect;
                int r, c;
            } ctx{t, K, tile, offset(T, -c * kTile, -r * kTile), band, band_rect, r, c};
            svc().for_each_visible_channel(
                this,
                [](IPictureDatabase* plane, UInt32 colour, UInt16 opacity, void* p) {
                    auto& x = *static_cast<Ctx*>(p);
                    ITile* m = RIP_load_tile(plane, short(x.c >> 2), short(x.r), false, false);
                    if (!m) return;
                    SInt32 origin[2];
                    origin_of(x.t, x.K, origin);
                    const auto* bytes =
                        reinterpret_cast<const UInt8*>(m->GetData()) + (x.c & 3) * kTile;
                    RasterizeMaskTile(9, x.t.window_to_picture, x.K, origin, bytes, x.tile,
                                      kMaskRowBytes, x.local, x.band, x.band_rect, nullptr, colour,
                                      opacity);
                },
                &ctx);
        });
    }
    return interrupted;
}


