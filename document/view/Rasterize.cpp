/*
 * Resamples blocks of source pixels into a band of window pixels: for each window row it finds the
 * span whose samples fall inside the block, then copies, combines, lights or tints that span
 * according to a mode number. Positions are 16.16 fixed point, stepped by the window-to-source
 * matrix, so scroll, zoom and rotation share one path. RasterizeTile may first swap a 240-pixel
 * tile for a smaller averaged copy and shrink the geometry to match; RasterizeMaskTile reads
 * one-byte masks and never filters. Both then walk the rows through for_each_run, which relies on
 * DetermineRotatedPixelExtents. The combine procedure and its coordinates are state held by IRIP,
 * set outside the pixel loops.
 */
#include "document/view/Rasterize.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "LumivarRIPLib/Source/IRIP.h"
#include "LumivarRIPLib/Source/RIPColor.h"
#include "LumivarRIPLib/Source/TileToView.h"
#include "document/compositing/CompositeServices.h"
#include "document/pictures/DisplayBuffers.h"
#include "platform/frameworks/ZoziruvaLighting.h"

// Indexed by the whole part of the reduction factor, gives the side of the block averaged into one
// pixel. Each nonzero entry divides 240, so blocks cover a tile with no remainder: a factor of 7
// takes 6, and the sampling step left over covers the rest. Entries 0 and 1 are not reached, since
// adjust_tb handles factors below 2 before the lookup.
const short zoomVals[17] = {0, 0, 2, 3, 4, 5, 6, 6, 8, 8, 10, 10, 12, 12, 12, 12, 16};

// The top byte, which holds transparency, passes unchanged; only the three colour bytes go through
// their tables.
UInt32 through_transfer(UInt32 p) {
    return (p & 0xFF000000u) | (UInt32(transfer_table_red[(p >> 16) & 0xFF]) << 16) |
           (UInt32(transfer_table_green[(p >> 8) & 0xFF]) << 8) | transfer_table_blue[p & 0xFF];
}

// Without the hook installed the answer is false, and tiles are sampled unfiltered.
bool smooth_display_on() {
    return composite_services().smooth_display && composite_services().smooth_display();
}

namespace {

// Divisible by 5, by 3 and by every block size in zoomVals, so each reduction comes out even.
constexpr int kTile = 240;
// How many rows ahead a straight run asks memory for its source.
constexpr int kRowsAhead = 4;

// Truncates the quotient to 16.16 before rounding up, so 2.25 gives 3, but an excess over a whole
// number smaller than 1/65536 is dropped. The result can then be one short, which is why
// for_each_run checks the ends of each run again.
SInt32 ceil_fixed(double q) { return SInt32((SInt64(std::trunc(q * 65536.0)) + 0xFFFF) >> 16); }


// One row's covered pixels: first points into the band, x and y are the 16.16 block position
// sampled for it, and window_x is its window column. Where the tile was reduced, x and y are in
// reduced pixels, while window_x stays in window pixels.
struct Run {
    UInt32* first;
    short count;
    SInt32 x, y;
    int window_x;
};

// Walks the covered run of every row of dest_rect and hands it to visit.
template <typename Visit>
void for_each_run(const SampleGeometry& g, const Rect& dest_rect, UInt32* band,
                  const Rect& band_rect, Visit visit) {
    const int row_len = band_rect.right - band_rect.left;
    const int n = dest_rect.right - dest_rect.left;
    if (n <= 0) return;
    SInt32 x0 = g.x0, y0 = g.y0;
    // dest_rect has to lie within band_rect, as the pointer is formed from their difference and
    // nothing clips it here.
    UInt32* band_row =
        band + SInt64(dest_rect.top - band_rect.top) * row_len + (dest_rect.left - band_rect.left);
    for (int row = dest_rect.top; row < dest_rect.bottom; ++row, band_row += row_len) {
        UInt32* first;
        short count, kind;
        SInt32 x, y;
        DetermineRotatedPixelExtents(band_row, band_row + n, x0, y0, g.dx_dx, g.dy_dx, g.min_y,
                                     g.min_x, g.max_y, g.max_x, first, count, x, y, kind);
        // Rounding of the extents never lets a sample leave the block.
        auto inside = [&](SInt64 sx, SInt64 sy) {
            // Lower bounds are included and upper bounds excluded, as in
            // DetermineRotatedPixelExtents.
            return sx >= g.min_x && sx < g.max_x && sy >= g.min_y && sy < g.max_y;
        };
        // Dropping a leading pixel moves first, x and y together, so that the pointer and the
        // sampled position still belong to each other.
        while (count > 0 && !inside(x, y)) {
            ++first;
            x += g.dx_dx;
            y += g.dy_dx;
            --count;
        }
        // Testing the two ends is enough: the samples lie on a straight line and the block is a
        // rectangle, so whatever lies between two inside points is inside too.
        while (count > 0 &&
               !inside(x + SInt64(g.dx_dx) * (count - 1), y + SInt64(g.dy_dx) * (count - 1)))
            --count;
        if (count > 0) visit(Run{first, count, x, y, dest_rect.left + int(first - band_row)}, row);
        // Moves one window row down in source space. This also happens after a row with no covered
        // pixels, since later rows may still meet the block.
        x0 += g.dx_dy;
        y0 += g.dy_dy;
    }
}

// Takes only the four linear terms of the matrix; the translation comes in through origin, the
// source position of dest_rect's top left pixel.
SampleGeometry setup(const COffsetAffine2D& w2s, const SInt32* origin, const Rect& source_rect,
                     short stride, const Rect& local, SInt32 zoom) {
    long a00, a10, a01, a11;
    w2s.Fetch(&a00, &a10, &a01, &a11, nullptr, nullptr, nullptr, nullptr);
    SampleGeometry g{};
    g.zoom = zoom;
    g.stride = stride;
    g.dx_dx = SInt32(a00);
    g.dy_dx = SInt32(a10);
    g.dx_dy = SInt32(a01);
    g.dy_dy = SInt32(a11);
    g.max_x = SInt32(local.right) << 16;
    g.max_y = SInt32(local.bottom) << 16;
    // Samples may start up to two pixels before the local rectangle when it begins at 3 or later:
    // a top of 5 gives a limit of 3. A top of 0, 1 or 2 gives a limit of 0, so the limit never
    // becomes negative.
    g.min_y = local.top >= 3 ? (SInt32(local.top) << 16) - 0x20000 : 0;
    g.min_x = local.left >= 3 ? (SInt32(local.left) << 16) - 0x20000 : 0;
    // Makes the start relative to the block: an origin of 250.5 in a block whose left is 240
    // starts at 10.5.
    g.x0 = origin[0] - (SInt32(source_rect.left) << 16);
    g.y0 = origin[1] - (SInt32(source_rect.top) << 16);
    return g;
}

// Divides steps, start and limits by the same factor, so that each window pixel still lands on the
// same part of the picture in the smaller block. With a factor of 1.25 a step of 0x14000 becomes
// 0x10000. zoom is left alone.
void shrink(SampleGeometry& g, double factor, int out_stride) {
    auto d = [factor](SInt32& v) { v = SInt32(std::trunc(double(v) / factor)); };
    g.stride = out_stride;
    for (SInt32* v : {&g.dx_dx, &g.dy_dx, &g.dx_dy, &g.dy_dy, &g.x0, &g.y0, &g.min_y, &g.min_x,
                      &g.max_y, &g.max_x})
        d(*v);
}

// Combines a run of scratch into the band. A position-dependent procedure is keyed on source
// pixels, the picture's own: each call takes window pixels that show consecutive pixels of one
// source row and starts at the source position of the first, whatever the scroll, zoom or turn.
// g is the geometry before any zoom-out filter.
void combine_run(const SampleGeometry& g, const Rect& source_rect, const Rect& dest_rect,
                 const Run& r, int row, UInt32* scratch) {
    const FloatCombineProc proc = IRIP::GetFloatCombineProc();
    // With no hook asking for coordinates, the procedure doesn't depend on position and the whole
    // run goes in one call.
    if (!CombineSelection::GetCoordsHook()) {
        proc(r.first, scratch, r.count);
        return;
    }
    const SInt64 down = row - dest_rect.top;
    // Works the position out afresh from the window pixel rather than from r.x and r.y, which may
    // count reduced pixels. Adding source_rect turns block positions into picture positions.
    auto at = [&](int i, SInt64& sx, SInt64& sy) {
        const SInt64 across = r.window_x - dest_rect.left + i;
        sx = ((g.x0 + across * g.dx_dx + down * g.dx_dy) >> 16) + source_rect.left;
        sy = ((g.y0 + across * g.dy_dx + down * g.dy_dy) >> 16) + source_rect.top;
    };
    // Cuts the run wherever the next pixel is not the next source column of the same row. At 200 %
    // the columns 7, 7, 8, 8 split into 7, then 7 and 8, then 8; at 100 % without a turn the run
    // stays whole.
    for (int i = 0; i < r.count;) {
        SInt64 x, y;
        at(i, x, y);
        int n = 1;
        for (SInt64 nx, ny; i + n < r.count; ++n) {
            at(i + n, nx, ny);
            if (nx != x + n || ny != y) break;
        }
        // Has to come before each call, because the procedure takes its starting position from
        // this state and not from its arguments.
        IRIP::SetCombineCoordinates(int(x), int(y));
        proc(r.first + i, scratch + i, short(n));
        i += n;
    }
}

}  // namespace

// Finds which pixels of a window row sample inside the block by solving for the entry and exit of
// each axis instead of testing every pixel. A count of 0 means none, and first, x and y then keep
// the row's start.
void DetermineRotatedPixelExtents(UInt32* row_start, UInt32* row_end, SInt32 x0, SInt32 y0,
                                  SInt32 dx, SInt32 dy, SInt32 min_y, SInt32 min_x, SInt32 max_y,
                                  SInt32 max_x, UInt32*& first, short& count, SInt32& x, SInt32& y,
                                  short& kind) {
    const SInt64 n = row_end - row_start;
    first = row_start;
    x = x0;
    y = y0;
    count = 0;
    // 1 when only x changes along the row, 2 when only y does, 0 when both or neither do.
    kind = (dx != 0 && dy != 0) ? 0 : dx != 0 ? 1 : dy != 0 ? 2 : 0;
    if (n <= 0) return;
    // Computed in 64 bits, since a long row at a large step can pass the range of a 32-bit fixed
    // value.
    const SInt64 last_x = x0 + SInt64(dx) * (n - 1), last_y = y0 + SInt64(dy) * (n - 1);
    // Gives in u how many leading pixels one axis must skip, or false when the row starts outside
    // and moves away, stands still or ends before reaching the range.
    auto skip_for = [n](SInt64 v0, SInt64 d, SInt64 last, SInt64 lo, SInt64 hi, SInt64& u) {
        u = 0;
        if (v0 < lo) {
            if (d <= 0 || last < lo) return false;
            // A start at -1.5 with a step of 1 and a limit of 0 skips 2 pixels and enters at 0.5.
            u = ceil_fixed(double(lo - v0) / double(d));
        } else if (v0 >= hi) {
            if (d >= 0 || last >= hi) return false;
            // The added 1 is there because hi is excluded: a start exactly on hi must still take
            // one step to get in.
            u = ceil_fixed(double(v0 - hi + 1) / double(-d));
        }
        return u < n;
    };
    SInt64 u, w;
    if (!skip_for(x0, dx, last_x, min_x, max_x, u) || !skip_for(y0, dy, last_y, min_y, max_y, w))
        return;
    // Both axes must be inside, so the later entry decides.
    const SInt64 skip = std::max(u, w);
    if (skip >= n) return;
    SInt64 c = n - skip;
    // Counts from the entry point to the excluded limit: entering at 7.5 with a step of 1 and a
    // limit of 10 leaves 3 samples, at 7.5, 8.5 and 9.5.
    if (dx > 0 && last_x >= max_x) c = ceil_fixed(double(max_x - x0 - SInt64(dx) * skip) / dx);
    // The lower limit is itself included, hence the added 1: going from 2 down to 0 by ones gives
    // 3 samples.
    if (dx < 0 && last_x < min_x)
        c = ceil_fixed(double(x0 + SInt64(dx) * skip - min_x + 1) / double(-dx));
    // The y axis can only shorten what x allowed.
    if (dy > 0 && last_y >= max_y)
        c = std::min<SInt64>(c, ceil_fixed(double(max_y - y0 - SInt64(dy) * skip) / dy));
    if (dy < 0 && last_y < min_y)
        c = std::min<SInt64>(c,
                             ceil_fixed(double(y0 + SInt64(dy) * skip - min_y + 1) / double(-dy)));
    // One axis may leave its range before the other enters, as when a turned row passes by a
    // corner; the count then comes out at or below zero and the row is empty.
    c = std::clamp<SInt64>(c, 0, n - skip);
    if (c <= 0) return;
    first = row_start + skip;
    x = SInt32(x0 + SInt64(dx) * skip);
    y = SInt32(y0 + SInt64(dy) * skip);
    count = short(c);
}

// Averages four neighbouring pixels. The top byte is transparency, 0 for opaque and 255 for clear.
// Unless plain, colours are weighted by opacity so that clear pixels don't tint the edges: one
// opaque 0x00FF0000 beside three 0xFFFFFFFF gives 0xBFFF0000, still pure red.
UInt32 a2x2(const UInt32* p, int stride, bool plain) {
    const UInt32 q[4] = {p[0], p[1], p[stride], p[stride + 1]};
    UInt32 top = 0;
    for (UInt32 v : q) top += v >> 24;
    top >>= 2;
    UInt32 out = top << 24;
    for (int s = 0; s < 24; s += 8) {
        if (plain) {
            UInt32 sum = 0;
            for (UInt32 v : q) sum += (v >> s) & 0xFF;
            out |= (sum / 4) << s;
        } else {
            UInt32 sum = 0, wsum = 0;
            for (UInt32 v : q) {
                const UInt32 w = 255 - (v >> 24);
                sum += w * ((v >> s) & 0xFF);
                wsum += w;
            }
            // Four clear pixels have no colour to average and would divide by zero, so the result
            // is clear white.
            if (wsum == 0) return 0xFFFFFFFFu;
            out |= (sum / wsum) << s;
        }
    }
    return out;
}

UInt8 a2x2(const UInt8* p, int stride) {
    return UInt8((p[0] + p[1] + p[stride] + p[stride + 1]) >> 2);
}

namespace {

// The 5:4 and 3:2 reductions: each block of `in` source pixels gives `out` × `out` pixels, each
// the 2 × 2 average of the window at its own offset.
UInt32* reduce_windows(UInt32* source, UInt8*& mask, SampleGeometry& g, bool plain, int in, int out,
                       double factor) {
    // Must run before the buffer pointers are read. The result stays in these buffers, so it has
    // to be used up before another reduction writes to them.
    CBufferGuard::aguard.CreateBuffers();
    auto* pixels = reinterpret_cast<UInt32*>(CBufferGuard::aguard.buffer_1);
    UInt8* bytes = CBufferGuard::aguard.buffer_2;
    // Falling back to the source is consistent because the steps, limits, stride and mask have not
    // been changed yet.
    if (!pixels || (mask && !bytes)) return source;
    // A 240-pixel tile becomes 192 wide at 5:4 and 160 wide at 3:2.
    const int stride = g.stride, c = out * stride / in;
    for (int by = 0; by + in <= stride; by += in)
        for (int bx = 0; bx + in <= stride; bx += in)
            for (int i = 0; i < out; ++i)
                for (int j = 0; j < out; ++j) {
                    // Neighbouring windows overlap by one pixel. At 5:4 the offsets 0 to 3, each
                    // two pixels wide, cover source columns 0 to 4 of the block.
                    const int sy = by + i, sx = bx + j;
                    // The last window of a block reads one beyond it only inside the block.
                    const int oy = by / in * out + i, ox = bx / in * out + j;
                    pixels[oy * c + ox] = a2x2(source + sy * stride + sx, stride, plain);
                    if (mask)
                        bytes[oy * 4 * c + ox] = a2x2(mask + sy * 4 * stride + sx, 4 * stride);
                }
    // mask is the caller's own pointer, redirected so that it keeps matching the returned pixels;
    // its rows remain four bytes for each pixel of stride.
    if (mask) mask = bytes;
    shrink(g, factor, c);
    return pixels;
}

}  // namespace

UInt32* adjust_tb80(UInt32* source, UInt8*& mask, SampleGeometry& g, bool plain) {
    return reduce_windows(source, mask, g, plain, 5, 4, 1.25);
}

UInt32* adjust_tb66(UInt32* source, UInt8*& mask, SampleGeometry& g, bool plain) {
    return reduce_windows(source, mask, g, plain, 3, 2, 1.5);
}

// Picks the reduction for the zoom and returns the pixels to sample, which are the source itself
// when none applies. source, mask and g have to be taken together afterwards, as a reduction
// changes all three.
UInt32* adjust_tb(UInt32* source, UInt8*& mask, SampleGeometry& g, bool plain) {
    if (!source || g.zoom <= 0) return source;
    // Replaces the zoom by its reciprocal, also in 16.16: a zoom of 0x8000, or 50 %, becomes
    // 0x20000, a reduction by 2.
    const SInt32 f = SInt32(std::trunc(65536.0 / double(g.zoom) * 65536.0));
    g.zoom = f;
    // Below a reduction of 1.25 the tile is sampled as it is; from there 5:4 serves up to 1.5 and
    // 3:2 up to 2.
    if (f < 0x14000) return source;
    if (f < 0x18000) return adjust_tb80(source, mask, g, plain);
    if (f < 0x20000) return adjust_tb66(source, mask, g, plain);
    const int b = zoomVals[std::min(f >> 16, 16)];
    CBufferGuard::aguard.CreateBuffers();
    auto* pixels = reinterpret_cast<UInt32*>(CBufferGuard::aguard.buffer_1);
    UInt8* bytes = CBufferGuard::aguard.buffer_2;
    if (!pixels || (mask && !bytes)) return source;
    const int stride = g.stride, c = b >= 1 ? stride / b : 0;
    for (int oy = 0; oy < c; ++oy)
        for (int ox = 0; ox < c; ++ox) {
            // 32 bits are enough: the largest block has 256 pixels, and 256 × 255 × 255 is about
            // 16.6 million.
            UInt32 top = 0, sums[3] = {0, 0, 0}, wsum = 0, msum = 0;
            for (int i = 0; i < b; ++i)
                for (int j = 0; j < b; ++j) {
                    const int sy = oy * b + i, sx = ox * b + j;
                    const UInt32 v = source[sy * stride + sx];
                    // In plain mode the constant weight cancels out in the division, leaving an
                    // ordinary mean.
                    const UInt32 w = plain ? 255 : 255 - (v >> 24);
                    top += v >> 24;
                    for (int k = 0; k < 3; ++k) sums[k] += w * ((v >> (16 - 8 * k)) & 0xFF);
                    wsum += w;
                    if (mask) msum += mask[sy * 4 * stride + sx];
                }
            // Stays clear white when the whole block is transparent, as in a2x2.
            UInt32 out = 0xFFFFFFFFu;
            if (wsum != 0) {
                out = (top / UInt32(b * b)) << 24;
                for (int k = 0; k < 3; ++k) out |= (sums[k] / wsum) << (16 - 8 * k);
            }
            pixels[oy * c + ox] = out;
            if (mask) bytes[oy * 4 * c + ox] = UInt8(msum / UInt32(b * b));
        }
    if (mask) mask = bytes;
    // Divides by the block size actually used, not by the exact factor. At a factor of 7.2, b is 6
    // and a step of 1.2 reduced pixels remains.
    shrink(g, b, c);
    return pixels;
}

// scratch must hold a full run for modes 3, 4 and 11, and twice that for mode 12 when aux gives a
// second source. aux is the CEmap in mode 13. Modes 0, 1 and 2 write the band directly.
void RasterizeTile(short mode, const COffsetAffine2D& window_to_source, const Rect& dest_rect,
                   const SInt32* source_origin, UInt32* source, Rect source_rect,
                   short source_row_pixels, Rect source_local, UInt32* band, const Rect& band_rect,
                   UInt32* scratch, void* aux, UInt8* mask, SInt32 zoom, int source_shift) {
    SampleGeometry g =
        setup(window_to_source, source_origin, source_rect, source_row_pixels, source_local, zoom);
    // Kept from before the filter shrinks g, because combine_run needs positions in picture
    // pixels.
    const SampleGeometry unfiltered = g;
    // Only whole tile blocks are reduced: the filters read stride × stride pixels.
    const bool tile_block =
        source_row_pixels == kTile && source_rect.bottom - source_rect.top == kTile;
    int k = source_shift;
    // Mode 13 stays out because it also reads the pixels left of and above each sample, and a
    // reduced block has no such border in front of it.
    if (source && tile_block && smooth_display_on() && mode != 13) {
        // The filters read whole pixels: a source of blocks is spread out first.
        if (k > 0) {
            static thread_local std::vector<UInt32> spread;
            spread.resize(size_t(kTile) * kTile);
            // The blocks are stored at the full tile stride. With a shift of 1, the pixel at
            // column 5, row 3 comes from column 2, row 1.
            for (int y = 0; y < kTile; ++y)
                for (int x = 0; x < kTile; ++x)
                    spread[size_t(y) * kTile + size_t(x)] = source[(y >> k) * kTile + (x >> k)];
            source = spread.data();
            k = 0;
        }
        // Modes 0 and 2 overwrite the band without combining, so their colours are averaged
        // without opacity weights.
        source = adjust_tb(source, mask, g, mode == 0 || mode == 2);
    }
    CEmap* map = mode == 13 ? static_cast<CEmap*>(aux) : nullptr;
    // Read only after the filter, which may have changed it.
    const int stride = g.stride;
    // A source of blocks holds one pixel for each 2^k x 2^k pixels of the tile.
    auto row_of = [&](UInt32* from, SInt32 x, SInt32 y) {
        return from + SInt64((y >> 16) >> k) * stride + ((x >> 16) >> k);
    };
    auto sample = [&](UInt32* from, SInt32 x, SInt32 y) { return *row_of(from, x, y); };
    // At 100 % without a turn a run's samples lie side by side in one source row.
    const bool straight = g.dx_dx == 0x10000 && g.dy_dx == 0 && k == 0;
    for_each_run(g, dest_rect, band, band_rect, [&](const Run& r, int row) {
        SInt32 x = r.x, y = r.y;
        switch (mode) {
            case 0:
            case 2:
                if (mode == 0 && straight) {
                    std::memcpy(r.first, row_of(source, x, y), size_t(r.count) * 4);
                    break;
                }
                for (int i = 0; i < r.count; ++i, x += g.dx_dx, y += g.dy_dx) {
                    const UInt32 p = sample(source, x, y);
                    r.first[i] = mode == 2 ? through_transfer(p) : p;
                }
                break;
            case 1:
                for (int i = 0; i < r.count; ++i) {
                    // Squares of 8 window pixels, keyed on window coordinates, so that the pattern
                    // joins up across tiles and bands and doesn't scale with the zoom.
                    const int wx = r.window_x + i;
                    r.first[i] = (((row >> 3) + (wx >> 3)) & 1) == 0 ? 0xCCCCCC : 0xFFFFFF;
                }
                break;
            case 3:
            case 4:
                // The mask is asked once a run: a test per pixel on the transparency byte
                // mispredicts on every other pixel of real paint.
                if (mask) {
                    for (int i = 0; i < r.count; ++i, x += g.dx_dx, y += g.dy_dx) {
                        UInt32 p = sample(source, x, y);
                        if (mode == 4) p = through_transfer(p);
                        const UInt32 t = p >> 24;
                        // A fully clear pixel has nothing left for the mask to hide.
                        if (t != 255) {
                            const UInt32 m = mask[SInt64(x >> 16) + 4 * SInt64(y >> 16) * stride];
                            // The mask scales opacity, not transparency: with t = 55 and m = 128,
                            // an opacity of 200 becomes 100 and the new top byte is 155. A mask
                            // value of 0 makes the pixel clear.
                            p = (p & 0xFFFFFF) | ((255 - ((m * (255 - t)) >> 8)) << 24);
                        }
                        scratch[i] = p;
                    }
                } else if (mode == 3 && straight) {
                    const UInt32* run = row_of(source, x, y);
                    std::memcpy(scratch, run, size_t(r.count) * 4);
                    // Short runs down a tile step over most of each row: the hardware does not
                    // follow them, so the rows ahead are asked for now.
                    if (row + kRowsAhead < dest_rect.bottom)
                        for (int i = 0; i < r.count; i += 16)
                            __builtin_prefetch(run + kRowsAhead * stride + i, 0, 3);
                } else {
                    for (int i = 0; i < r.count; ++i, x += g.dx_dx, y += g.dy_dx) {
                        const UInt32 p = sample(source, x, y);
                        scratch[i] = mode == 4 ? through_transfer(p) : p;
                    }
                }
                combine_run(unfiltered, source_rect, dest_rect, r, row, scratch);
                break;
            case 11:
                if (!source) break;
                for (int i = 0; i < r.count; ++i, x += g.dx_dx, y += g.dy_dx)
                    scratch[i] = sample(source, x, y);
                Zoziruva::depth_composite_add(r.first, scratch, nullptr, 0, r.count);
                break;
            case 12: {
                auto* second = static_cast<UInt32*>(aux);
                for (int i = 0; i < r.count; ++i, x += g.dx_dx, y += g.dy_dx) {
                    scratch[i] = sample(source, x, y);
                    // The second source's samples follow directly after the first's, which is
                    // where the call below looks for them.
                    if (second) scratch[r.count + i] = sample(second, x, y);
                }
                Zoziruva::call_depth_combine_proc(
                    r.first, scratch, second ? scratch + r.count : nullptr, 0x78000, r.count);
                break;
            }
            case 13: {
                if (!map) break;
                // Starting values that no pixel can match: the differences of two 24-bit depths
                // stay within 0xFFFFFF either way, and a top byte cannot be 0x100. The first pixel
                // of each run is therefore always lit.
                SInt32 pgx = SInt32(0xF0000000), pgy = SInt32(0xF0000000);
                UInt32 pband = 0xF0000000u, presult = 0, pweight = 0x100;
                for (int i = 0; i < r.count; ++i, x += g.dx_dx, y += g.dy_dx) {
                    // Needs a valid column to the left and a row above the block, so the caller
                    // passes a source pointer set one row and one column into its buffer.
                    UInt32* at = source + SInt64(y >> 16) * stride + (x >> 16);
                    const UInt32 p = at[0], q = at[-1], u = at[-stride];
                    const SInt32 gx = SInt32(q & 0xFFFFFF) - SInt32(p & 0xFFFFFF);
                    const SInt32 gy = SInt32(p & 0xFFFFFF) - SInt32(u & 0xFFFFFF);
                    // Level or evenly sloping stretches over one colour reuse the last result.
                    // This holds only as long as lit_pixel depends on nothing but the two
                    // differences, the top byte of p and the band pixel.
                    if (gx == pgx && gy == pgy && (p >> 24) == pweight && r.first[i] == pband) {
                        r.first[i] = presult;
                        continue;
                    }
                    pgx = gx;
                    pgy = gy;
                    pweight = p >> 24;
                    // Saved before the band pixel is overwritten, as the next comparison is
                    // against the unlit colour.
                    pband = r.first[i];
                    // Lit by the rule the flattened document is lit by.
                    presult = Zoziruva::lit_pixel(map, r.first[i], p, q, u);
                    r.first[i] = presult;
                }
                break;
            }
            default:
                break;
        }
    });
}

// Shows a one-byte mask: as grey in the band, through the combine procedure, or as a colour mixed
// over what is there.
void RasterizeMaskTile(short mode, const COffsetAffine2D& window_to_source, const Rect& dest_rect,
                       const SInt32* source_origin, const UInt8* mask, const Rect& source_rect,
                       short source_row_bytes, const Rect& source_local, UInt32* band,
                       const Rect& band_rect, UInt32* scratch, UInt32 colour, UInt16 opacity) {
    if (!mask) return;
    SampleGeometry g = setup(window_to_source, source_origin, source_rect, source_row_bytes,
                             source_local, 0x10000);
    for_each_run(g, dest_rect, band, band_rect, [&](const Run& r, int row) {
        SInt32 x = r.x, y = r.y;
        for (int i = 0; i < r.count; ++i, x += g.dx_dx, y += g.dy_dx) {
            // A mask row here is source_row_bytes long, unlike the masks of RasterizeTile, whose
            // rows take four bytes per pixel of stride.
            const UInt32 m = mask[SInt64(y >> 16) * source_row_bytes + (x >> 16)];
            switch (mode) {
                case 5:
                    r.first[i] = m * 0x010101u;
                    break;
                case 6:
                    r.first[i] = UInt32(transfer_table_alpha[m]) * 0x010101u;
                    break;
                case 7:
                    scratch[i] = m * 0x01010101u;
                    break;
                case 8:
                    scratch[i] = UInt32(transfer_table_alpha[m]) * 0x010101u;
                    break;
                case 9:
                    // Mode 9 tints where the mask is low, mode 10 where it is high. The skipped
                    // value matters: the added 0x8000 would otherwise still give an amount of 128.
                    // With m = 0 and an opacity of 0x8000 the amount is exactly 0x8000.
                    if (m != 255)
                        r.first[i] =
                            RIP_mix_colors(r.first[i], colour,
                                           UInt16(((255 - m) * UInt32(opacity) + 0x8000) >> 8));
                    break;
                case 10:
                    if (m != 0)
                        r.first[i] = RIP_mix_colors(r.first[i], colour,
                                                    UInt16((m * UInt32(opacity) + 0x8000) >> 8));
                    break;
                default:
                    break;
            }
        }
        // Only these two modes fill scratch, and the combine waits until the whole run is there. g
        // was never reduced, so it already counts source pixels.
        if (mode == 7 || mode == 8) combine_run(g, source_rect, dest_rect, r, row, scratch);
    });
}
