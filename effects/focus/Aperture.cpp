/*
 * Builds round weighted windows for blurring and sums picture pixels through them. The constructor
 * fixes only the window's extent; Compute must succeed before any integrating, since without
 * weights IntegrateAt answers 0 and IntegrateColourRun false. Load and PBGetExtended fetch pixels
 * with the picture's edges filled in, and IntegrateAt reduces one window to one pixel.
 * IntegrateColourRun gives the same plain colours for a row of neighbouring windows, by way of a
 * list of taps sorted by weight that the object keeps until the next Compute.
 */
#include "effects/focus/Aperture.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "core/VectorClones.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/SelectionRecords.h"
#include "platform/core/MacMemory.h"

namespace {

// Floor of a 16.16 value's whole part, negative values included.
short floor_whole(SInt64 v) { return short(v >= 0 ? v / 0x10000 : -((-v + 0xFFFF) / 0x10000)); }

}  // namespace

// The reach is the radius rounded to a whole number, halves going down, and is the same on both
// sides of 0; bottom and right are exclusive. Radius 1.5 (0x18000) gives top =
// floor_whole(-0x10000) = -1 and bottom = floor_whole(0x1FFFF) + 1 = 2, a 3 x 3 window. A radius
// of 0.5 or less gives 0 and 1, the centre pixel alone.
CAperture::CAperture(long r) : radius(r) {
    top = left = floor_whole(SInt64(0x8000) - r);
    bottom = right = short(floor_whole(SInt64(r) + 0x7FFF) + 1);
}

CAperture::~CAperture() {
    delete[] weights;
    delete[] spans;
}

// Replaces earlier weights and drops the tap list that was built from them. When either array
// cannot be had, weights ends up null, which is what the integrating methods test; a spans array
// left over is freed by the next call or the destructor.
bool CAperture::Compute() {
    if (AllocationRefused("aperture weights")) return false;
    const long n = (bottom - top) * long(right - left);
    if (n <= 0) return false;
    RIP_memory_prep(UInt64(GetMemoryRequired()));
    delete[] weights;
    delete[] spans;
    taps_by_weight.clear();
    weights = new (std::nothrow) SInt32[size_t(n)];
    spans = new (std::nothrow) short[size_t(bottom - top) * 2];
    if (!weights || !spans) {
        delete[] weights;
        weights = nullptr;
        return false;
    }
    // A one-pixel window takes the whole weight here, before the radius becomes a divisor below,
    // where 0 would not do.
    if (right - left == 1) {
        weights[0] = 0x10000;
        spans[0] = 0, spans[1] = 1;
        return true;
    }
    const double e = 1.0 / (double(radius) / 65536.0);
    std::vector<float> raw(static_cast<size_t>(n));
    double sum = 0;
    size_t k = 0;
    for (short i = top; i < bottom; ++i)
        for (short j = left; j < right; ++j, ++k) {
            // With d the distance as a fraction of the radius, the weight is 2d³ - 3d² + 1. At
            // radius 1.5 the centre gives 1, each side 0.2593 and each corner 0.0094, about 2.0748
            // in all. Scaled they become 31587, 8189 and 298, which sum to 65535: rounding each
            // weight can leave the total slightly off 65536.
            const double d2 = (i * e) * (i * e) + (j * e) * (j * e);
            raw[k] = d2 >= 1 ? 0.0f : float((2 * std::sqrt(d2) - 3) * d2 + 1);
            sum += raw[k];
        }
    for (k = 0; k < size_t(n); ++k) weights[k] = SInt32(std::floor(double(raw[k]) / sum * 65536.0 + 0.5));
    const short w = short(right - left);
    for (short i = 0; i < bottom - top; ++i) {
        const SInt32* row = weights + long(i) * w;
        short lo = 0, hi = w;
        while (lo < w && row[lo] == 0) ++lo;
        while (hi > lo && row[hi - 1] == 0) --hi;
        // A row of zeros ends with lo = hi = w, an empty span. At radius 1.0 the first and last
        // rows do, because an offset of 1 lies exactly on the radius and weighs 0.
        spans[2 * i] = lo, spans[2 * i + 1] = hi;
    }
    return true;
}

void CAperture::PBGetExtended(picture* p, const mask_entry* m, short row, short column, short count,
                              UInt32* buffer) {
    if (!p || count <= 0) return;
    const short h = p->height, w = p->width;
    if (h <= 0 || w <= 0) return;
    const bool wraps = p->pattern_flag != 0;
    user_mask* plane = m ? m->mask : nullptr;
    if (row < 0 || row >= h) row = wraps ? short(((row % h) + h) % h) : short(row < 0 ? 0 : h - 1);
    auto read = [&](short col, short n, UInt32* out) {
        if (plane) get_mask_span(plane, row, col, n, out, 0);
        else RIP_pb_get(p->pd, row, col, n, out);
    };
    if (wraps) {
        // The segment is cut wherever it meets the picture's right edge. With a width of 10,
        // column -3 and count 15, the reads are 3 values from column 7, 10 from column 0 and 2
        // from column 0.
        short at = 0;
        while (at < count) {
            const short col = short((((column + at) % w) + w) % w);
            const short n = short(std::min<int>(count - at, w - col));
            read(col, n, buffer + at);
            at = short(at + n);
        }
        return;
    }
    const short first = std::max<short>(column, 0), last = std::min<short>(short(column + count), w);
    if (first >= last) {
        // Wholly outside: the nearer edge pixel, transparent.
        UInt32 edge = 0;
        read(column < 0 ? 0 : short(w - 1), 1, &edge);
        for (short i = 0; i < count; ++i) buffer[i] = edge | 0xFF000000u;
        return;
    }
    // Only the columns inside the picture are read, each to its own place in the buffer. With
    // column -2 and count 5 on a wide picture, columns 0 to 2 land in buffer[2] to buffer[4], and
    // buffer[0] and buffer[1] repeat column 0.
    read(first, short(last - first), buffer + (first - column));
    const UInt32 lead = buffer[first - column] | 0xFF000000u, tail = buffer[last - 1 - column] | 0xFF000000u;
    for (short i = 0; i < first - column; ++i) buffer[i] = lead;
    for (short i = short(last - column); i < count; ++i) buffer[i] = tail;
}

void CAperture::Load(picture* p, const mask_entry* m, short row, short column, UInt32* window) const {
    const short w = short(right - left);
    for (short i = top; i < bottom; ++i, window += w) PBGetExtended(p, m, short(row + i), short(column + left), w, window);
}

UInt32 CAperture::IntegrateAt(const UInt32* origin, long stride, bool coverage, bool alpha_sense, bool channel,
                              bool transparency) const {
    if (!weights) return 0;
    const short w = short(right - left);
    const SInt32* wt = weights;
    // 64-bit sums: a half-covered pixel under a large weight can never turn a sum negative.
    if (coverage) {
        SInt64 H = 0, r = 0, g = 0, b = 0;
        // wt advances in the inner loop's header, so the continues below still keep it in step
        // with the pixels; origin moves by stride, which may be wider than the window.
        for (short i = top; i < bottom; ++i, origin += stride)
            for (short j = 0; j < w; ++j, ++wt) {
                if (*wt == 0) continue;
                const UInt32 px = origin[j];
                const UInt32 top_byte = px >> 24;
                const UInt32 m = alpha_sense ? top_byte : 255 - top_byte;
                if (m == 0) continue;
                // The byte is widened to 16 bits (m * 257) and scaled so that full coverage counts
                // 64 per unit of weight. 255 has its own case because 255 * 257 / 1024 falls just
                // short of 64.
                const SInt64 h = m == 255 ? SInt64(*wt) * 64 : SInt64(*wt) * m * 257 / 1024;
                H += h;
                r += h * (px >> 16 & 0xFF), g += h * (px >> 8 & 0xFF), b += h * (px & 0xFF);
            }
        if (H <= 0) return 0xFF000000u;
        // Coverage is averaged over the full weight, colour only over the covered part, so
        // transparent pixels do not darken the result. Two pixels of weight 32768, one opaque with
        // red 200 and one transparent, give H = 2097152, a = 128 and red still 200.
        const SInt64 a = std::min<SInt64>((255 * H + 32 * 65536) / (64 * 65536), 255);
        const UInt32 mask = UInt32(alpha_sense ? a : 255 - a);
        auto mean = [H](SInt64 s) { return UInt32(std::min<SInt64>((s + H / 2) / H, 255)); };
        return mask << 24 | mean(r) << 16 | mean(g) << 8 | mean(b);
    }
    // The other modes sum in 32 bits: the weights add up to little more than 65536, so no sum
    // of weight times byte comes near 2^31. Only the columns between a row's outer non-zero
    // weights are read.
    if (channel || transparency) {
        // The mean goes back to the byte it was read from, the other bytes being 0. A channel wins
        // when both flags are set.
        const int shift = channel ? 0 : 24;
        UInt32 s = 0;
        for (short i = 0; i < bottom - top; ++i, origin += stride) {
            const SInt32* row = weights + long(i) * w;
            for (short j = spans[2 * i]; j < spans[2 * i + 1]; ++j) s += UInt32(row[j]) * (origin[j] >> shift & 0xFF);
        }
        return std::min<UInt32>((s + 0x8000) >> 16, 255) << shift;
    }
    UInt32 r = 0, g = 0, b = 0;
    for (short i = 0; i < bottom - top; ++i, origin += stride) {
        const SInt32* row = weights + long(i) * w;
        for (short j = spans[2 * i]; j < spans[2 * i + 1]; ++j) {
            const UInt32 px = origin[j], k = UInt32(row[j]);
            r += k * (px >> 16 & 0xFF), g += k * (px >> 8 & 0xFF), b += k * (px & 0xFF);
        }
    }
    auto round = [](UInt32 v) { return std::min<UInt32>((v + 0x8000) >> 16, 255); };
    return round(r) << 16 | round(g) << 8 | round(b);
}

namespace {

// Each channel's sums of weight times value over count windows, taps ordered by weight: each
// weight multiplies the 16-bit sum of its taps' values once (k·a + k·b is k·(a + b) modulo
// 2^32), in blocks of columns that stay in the nearest cache. Built for the wider vector units
// too, chosen where the processor has them: the integer sums are the same on each.
LUMIVAR_AVX2_CLONES void sum_taps_by_weight(
    const ApertureTap* taps, size_t n, const UInt16* const planes[3], long stride, long count,
    UInt16* gathered, UInt32* sums) {
    constexpr long kBlock = 512;
    for (int c = 0; c < 3; ++c)
        for (long at = 0; at < count; at += kBlock) {
            const long length = std::min(kBlock, count - at);
            UInt32* acc = sums + c * count + at;
            std::fill(acc, acc + length, 0u);
            const UInt16* plane = planes[c] + at;
            auto tap = [&](size_t t) { return plane + long(taps[t].i) * stride + taps[t].j; };
            for (size_t g = 0; g < n;) {
                // Equal weights are neighbours in the sorted list, so a group is a run of them.
                // The cap of 257 keeps gathered from wrapping, as 257 * 255 = 65535; a longer run
                // simply continues as another group with the same k.
                const UInt16 k = taps[g].k;
                size_t end = g + 1;
                while (end < n && end - g < 257 && taps[end].k == k) ++end;
                const UInt16* first = tap(g);
                std::copy(first, first + length, gathered);
                size_t t = g + 1;
                for (; t + 3 < end; t += 4) {
                    const UInt16 *a = tap(t), *b = tap(t + 1), *c2 = tap(t + 2), *d = tap(t + 3);
                    for (long x = 0; x < length; ++x)
                        gathered[x] = UInt16(gathered[x] + a[x] + b[x] + c2[x] + d[x]);
                }
                for (; t < end; ++t) {
                    const UInt16* from = tap(t);
                    for (long x = 0; x < length; ++x) gathered[x] = UInt16(gathered[x] + from[x]);
                }
                for (long x = 0; x < length; ++x) acc[x] += UInt32(k) * UInt32(gathered[x]);
                g = end;
            }
        }
}

}  // namespace

bool CAperture::IntegrateColourRun(const UInt16* const planes[3], long stride, long count,
                                   UInt16* gathered, UInt32* sums, UInt32* out) const {
    if (!weights || count <= 0) return false;
    const short w = short(right - left);
    if (taps_by_weight.empty()) {
        // The non-zero taps ordered by weight, so each weight multiplies the sum of its taps'
        // bytes once; a group holds at most 257 taps, whose bytes sum within 16 bits.
        for (short i = 0; i < bottom - top; ++i)
            for (short j = spans[2 * i]; j < spans[2 * i + 1]; ++j) {
                // Weights must fit the 16-bit k of a tap. At radius 1.0 only the centre is
                // non-zero and weighs 65536, so the call answers false and leaves those windows to
                // IntegrateAt. The list is cleared on each failure, since a partial one would be
                // taken as complete by the next call.
                const SInt32 k = weights[long(i) * w + j];
                if (k < 0 || k > 0xFFFF) {
                    taps_by_weight.clear();
                    return false;
                }
                try {
                    if (k) taps_by_weight.push_back({UInt16(k), i, j});
                } catch (const std::bad_alloc&) {
                    taps_by_weight.clear();
                    return false;
                }
            }
        if (taps_by_weight.empty()) return false;
        std::stable_sort(taps_by_weight.begin(), taps_by_weight.end(),
                         [](const ApertureTap& a, const ApertureTap& b) { return a.k < b.k; });
    }
    // The products and their sums modulo 2^32 are IntegrateAt's, whatever the order, and
    // k·a + k·b is k·(a + b).
    const UInt16* sources[3] = {planes[0], planes[1], planes[2]};
    sum_taps_by_weight(taps_by_weight.data(), taps_by_weight.size(), sources, stride, count,
                       gathered, sums);
    auto round = [](UInt32 v) { return std::min<UInt32>((v + 0x8000) >> 16, 255); };
    for (long x = 0; x < count; ++x)
        out[x] = round(sums[x]) << 16 | round(sums[count + x]) << 8 | round(sums[2 * count + x]);
    return true;
}
