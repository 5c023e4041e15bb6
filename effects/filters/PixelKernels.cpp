#include "effects/filters/PixelKernels.h"

#include <omp.h>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Threads/WorkerTeam.h"
#include "LumivarRIPLib/Source/Tiles/ITile.h"
#include "LumivarRIPLib/Source/Tiles/TileGeometry.h"
#include "core/KVMemCopy.h"
#include "document/layers/Cruiser.h"
#include "effects/filters/LevelPlan.h"
#include "effects/filters/PixelRunForms.h"
#include "effects/frame/EffectFrame.h"
#include "effects/frame/HeldTileRow.h"
#include "platform/core/ComputeLimits.h"
#include "platform/core/MacMemory.h"

namespace {

FracProc fWkFracProc = nullptr;
float fWkStepFactor = 1.0f;
float fWkOffset = 0.0f;

void FracProcStep(float x) {
    if (fWkFracProc) fWkFracProc(fWkStepFactor * x + fWkOffset);
}

constexpr UInt32 kColourLanes = 0x00FFFFFFu, kAlphaLane = 0xFF000000u, kMaskLane = 0x000000FFu;
constexpr UInt32 kTransparent = 0xFF000000u;

long wrapped(long v, long n) { return ((v % n) + n) % n; }

// A run along one axis of n places, at the fixed place `at` of the other axis (of m places):
// places past the edges repeat the edge, or wrap when the picture is a pattern. get(at, from,
// count, out) reads inside.
template <class Get>
void get_run(long m, long n, bool wrap, long at, long from, long count, UInt32* out, Get get) {
    if (m <= 0 || n <= 0 || count <= 0) return;
    at = wrap ? wrapped(at, m) : std::clamp(at, 0L, m - 1);
    long i = 0;
    while (i < count) {
        const long c = from + i;
        if (wrap) {
            const long start = wrapped(c, n), len = std::min(count - i, n - start);
            get(at, start, len, out + i);
            i += len;
        } else if (c < 0 || c >= n) {
            const long len = c < 0 ? std::min(count - i, -c) : count - i;
            UInt32 edge = 0;
            get(at, c < 0 ? 0 : n - 1, 1, &edge);
            std::fill(out + i, out + i + len, edge);
            i += len;
        } else {
            const long len = std::min(count - i, n - c);
            get(at, c, len, out + i);
            i += len;
        }
    }
}

// The part of a run that lies inside; nothing outside is written.
template <class Put>
void put_run(long m, long n, long at, long from, long count, const UInt32* in, Put put) {
    if (at < 0 || at >= m || from >= n || from + count <= 0) return;
    const long skip = from < 0 ? -from : 0;
    const long len = std::min(from + count, n) - (from + skip);
    if (len > 0) put(at, from + skip, len, in + skip);
}

long height_of(picture* p) { return p ? p->height : 0; }
long width_of(picture* p) { return p ? p->width : 0; }
bool wraps(picture* p) { return p && p->pattern_flag; }

// Two lanes of bytes at a time: [1 2 1] / 4 rounded, on every byte of the word.
inline UInt32 blur3(UInt32 a, UInt32 b, UInt32 c) {
    constexpr UInt32 even = 0x00FF00FFu, round = 0x00020002u;
    const UInt32 lo = (((a & even) + 2 * (b & even) + (c & even) + round) >> 2) & even;
    const UInt32 hi = ((((a >> 8) & even) + 2 * ((b >> 8) & even) + ((c >> 8) & even) + round) >> 2) & even;
    return lo | hi << 8;
}

// Every place with its clamps: the loop as it was, kept for the test hook's comparison.
void kernel_clamped(const UInt32* a, UInt32* b, long n, long s, UInt32 lanes) {
    for (long j = 0; j < n; ++j) {
        const UInt32 v = blur3(a[std::max(j - s, 0L)], a[j], a[std::min(j + s, n - 1)]);
        b[j] = (v & lanes) | (a[j] & ~lanes);
    }
}

void masked_kernel(const UInt32* a, UInt32* b, long n, long s) {
    for (long j = 0; j < n; ++j) {
        const UInt32 before = j - s >= 0 ? a[j - s] : kTransparent;
        const UInt32 after = j + s < n ? a[j + s] : kTransparent;
        b[j] = CPixelDatabase::PixelAvg121(before, a[j], after);
    }
}

SInt64 fraction_16(float f) {
    const double v = double(f) * 65536.0 + 0.5;
    return SInt64(std::clamp(v, -1e12, 1e12));
}

}  // namespace

// The runs in each of their forms (PixelRunForms.h), the passes calling the widest the processor
// has.
namespace pixel_runs {

// interpolate for a weight whose products with every lane difference fit 32 bits (|F| below
// 2^22): the same sums, without branches, so that a row runs in vector lanes.
inline UInt32 interpolate_narrow(UInt32 a, UInt32 b, int F, UInt32 lanes) {
    UInt32 out = a & ~lanes;
    for (int shift = 0; shift < 32; shift += 8) {
        const int x = int(a >> shift & 0xFF), y = int(b >> shift & 0xFF);
        const int v = std::clamp(x + (((y - x) * F + 32768) >> 16), 0, 255);
        out |= (UInt32(v) << shift) & lanes;
    }
    return out;
}

// One byte lane a step: [1 2 1] / 4 of a row's three neighbours (column pass) or of a row's
// places s apart (row pass, clamped at the ends), written where lanes has bits and the middle
// word's bytes kept elsewhere.
void column_run_base(const UInt32* __restrict a, const UInt32* __restrict b,
                     const UInt32* __restrict c, UInt32* __restrict out, long n, UInt32 lanes) {
    for (long j = 0; j < n; ++j) out[j] = (blur3(a[j], b[j], c[j]) & lanes) | (b[j] & ~lanes);
}

// The row pass's places from..to, their neighbours clamped to the row.
void clamped_places(const UInt32* in, UInt32* out, long n, long s, UInt32 lanes, long from, long to) {
    for (long j = from; j < to; ++j)
        out[j] = (blur3(in[std::max(j - s, 0L)], in[j], in[std::min(j + s, n - 1)]) & lanes) |
                 (in[j] & ~lanes);
}

void row_run_base(const UInt32* __restrict in, UInt32* __restrict out, long n, long s,
                  UInt32 lanes) {
    const long first = std::min(s, n), end = std::max(first, n - s);
    clamped_places(in, out, n, s, lanes, 0, first);
    for (long j = first; j < end; ++j)
        out[j] = (blur3(in[j - s], in[j], in[j + s]) & lanes) | (in[j] & ~lanes);
    clamped_places(in, out, n, s, lanes, end, n);
}

#if defined(__x86_64__) || defined(__i386__)
// The rounded mean of b with the mean of a and c rounded down is (a + 2b + c + 2) >> 2 exactly:
// two byte means where the word form takes a dozen steps.
[[gnu::target("avx2")]] [[gnu::always_inline]] inline __m256i blur_bytes(__m256i a, __m256i b,
                                                                         __m256i c, __m256i lanes) {
    const __m256i odd = _mm256_and_si256(_mm256_xor_si256(a, c), _mm256_set1_epi8(1));
    const __m256i v = _mm256_avg_epu8(_mm256_sub_epi8(_mm256_avg_epu8(a, c), odd), b);
    return _mm256_or_si256(_mm256_and_si256(v, lanes), _mm256_andnot_si256(lanes, b));
}

[[gnu::target("avx2")]] [[gnu::always_inline]] inline __m256i words_at(const UInt32* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

[[gnu::target("avx2")]] void column_run_wide(const UInt32* a, const UInt32* b, const UInt32* c,
                                             UInt32* out, long n, UInt32 lanes) {
    const __m256i L = _mm256_set1_epi32(int(lanes));
    long j = 0;
    for (; j + 8 <= n; j += 8) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j),
                            blur_bytes(words_at(a + j), words_at(b + j), words_at(c + j), L));
    }
    column_run_base(a + j, b + j, c + j, out + j, n - j, lanes);
}

[[gnu::target("avx2")]] void row_run_wide(const UInt32* in, UInt32* out, long n, long s,
                                          UInt32 lanes) {
    const long first = std::min(s, n), end = std::max(first, n - s);
    if (end - first < 8) return row_run_base(in, out, n, s, lanes);
    const __m256i L = _mm256_set1_epi32(int(lanes));
    clamped_places(in, out, n, s, lanes, 0, first);
    long j = first;
    for (; j + 8 <= end; j += 8)
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(out + j),
            blur_bytes(words_at(in + j - s), words_at(in + j), words_at(in + j + s), L));
    // The last places of the inside in one overlapping step, then the clamped end.
    if (j < end)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + end - 8),
                            blur_bytes(words_at(in + end - 8 - s), words_at(in + end - 8),
                                       words_at(in + end - 8 + s), L));
    clamped_places(in, out, n, s, lanes, end, n);
}
#endif

#if defined(__x86_64__) || defined(__i386__)
// The same in 512-bit lanes, where the processor has them: the passes are half their time.
[[gnu::target("avx512bw")]] [[gnu::always_inline]] inline __m512i blur_bytes_512(__m512i a,
                                                                                 __m512i b,
                                                                                 __m512i c,
                                                                                 __m512i lanes) {
    const __m512i odd = _mm512_and_si512(_mm512_xor_si512(a, c), _mm512_set1_epi8(1));
    const __m512i v = _mm512_avg_epu8(_mm512_sub_epi8(_mm512_avg_epu8(a, c), odd), b);
    return _mm512_ternarylogic_epi32(lanes, v, b, 0xCA);  // lanes ? v : b, bit by bit
}

[[gnu::target("avx512bw")]] [[gnu::always_inline]] inline __m512i words_at_512(const UInt32* p) {
    return _mm512_loadu_si512(p);
}

[[gnu::target("avx512bw")]] void column_run_512(const UInt32* a, const UInt32* b, const UInt32* c,
                                                UInt32* out, long n, UInt32 lanes) {
    const __m512i L = _mm512_set1_epi32(int(lanes));
    long j = 0;
    for (; j + 16 <= n; j += 16)
        _mm512_storeu_si512(out + j, blur_bytes_512(words_at_512(a + j), words_at_512(b + j),
                                                    words_at_512(c + j), L));
    column_run_wide(a + j, b + j, c + j, out + j, n - j, lanes);
}

[[gnu::target("avx512bw")]] void row_run_512(const UInt32* in, UInt32* out, long n, long s,
                                             UInt32 lanes) {
    const long first = std::min(s, n), end = std::max(first, n - s);
    if (end - first < 16) return row_run_wide(in, out, n, s, lanes);
    const __m512i L = _mm512_set1_epi32(int(lanes));
    clamped_places(in, out, n, s, lanes, 0, first);
    long j = first;
    for (; j + 16 <= end; j += 16)
        _mm512_storeu_si512(out + j, blur_bytes_512(words_at_512(in + j - s), words_at_512(in + j),
                                                    words_at_512(in + j + s), L));
    // The last places of the inside in one overlapping step, then the clamped end.
    if (j < end)
        _mm512_storeu_si512(out + end - 16, blur_bytes_512(words_at_512(in + end - 16 - s),
                                                           words_at_512(in + end - 16),
                                                           words_at_512(in + end - 16 + s), L));
    clamped_places(in, out, n, s, lanes, end, n);
}
#endif

bool wide_lanes() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
#else
    return false;
#endif
}
bool widest_lanes() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool yes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return yes;
#else
    return false;
#endif
}

void column_run(const UInt32* a, const UInt32* b, const UInt32* c, UInt32* out, long n,
                UInt32 lanes) {
#if defined(__x86_64__) || defined(__i386__)
    if (widest_lanes()) return column_run_512(a, b, c, out, n, lanes);
    if (wide_lanes()) return column_run_wide(a, b, c, out, n, lanes);
#endif
    column_run_base(a, b, c, out, n, lanes);
}

void row_run(const UInt32* in, UInt32* out, long n, long s, UInt32 lanes) {
#if defined(__x86_64__) || defined(__i386__)
    if (widest_lanes()) return row_run_512(in, out, n, s, lanes);
    if (wide_lanes()) return row_run_wide(in, out, n, s, lanes);
#endif
    row_run_base(in, out, n, s, lanes);
}

// The sharpen's, or the high-pass's, blend of a row's original words with their blur, in 32 bits
// (u and n, the weights above and below, under 2^22 so that every product fits), into blurred.
void combine_narrow(bool highpass, const UInt32* __restrict original, UInt32* __restrict blurred,
                    long w, int u, int n, UInt32 lanes) {
    for (long j = 0; j < w; ++j) {
        const UInt32 o = original[j], b = blurred[j];
        UInt32 out = o & ~lanes;
        for (int shift = 0; shift < 32; shift += 8) {
            const int ov = int(o >> shift & 0xFF), bv = int(b >> shift & 0xFF), d = ov - bv;
            const int v = highpass ? d + 128 : ov + (((bv < ov ? u : n) * d) >> 16);
            out |= (UInt32(std::clamp(v, 0, 255)) << shift) & lanes;
        }
        blurred[j] = out;
    }
}

#if defined(__x86_64__) || defined(__i386__)
// A weight w in 16-bit lanes: w = high * 65536 + low with low below 65536, so that
// (w * d) >> 16 = high * d + ((low * d) >> 16), the second the signed high half of d times
// low - 65536 where low is 32768 or more, d then added back.
struct LaneWeight {
    __m256i high, low, back;
};
[[gnu::target("avx2")]] LaneWeight lane_weight(int w) {
    const int low = w & 0xFFFF;
    return {_mm256_set1_epi16(short(w >> 16)),
            _mm256_set1_epi16(short(low >= 32768 ? low - 65536 : low)),
            _mm256_set1_epi16(short(low >= 32768 ? -1 : 0))};
}
[[gnu::target("avx2")]] [[gnu::always_inline]] inline __m256i weighted(__m256i d,
                                                                       const LaneWeight& w) {
    return _mm256_add_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(d, w.high), _mm256_mulhi_epi16(d, w.low)),
        _mm256_and_si256(d, w.back));
}
// (w * d + 32768) >> 16: the low product's rounding bit is its top bit.
[[gnu::target("avx2")]] [[gnu::always_inline]] inline __m256i weighted_rounded(
    __m256i d, const LaneWeight& w) {
    const __m256i high = _mm256_mulhi_epi16(d, w.low), low = _mm256_mullo_epi16(d, w.low);
    return _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(d, w.high),
                                             _mm256_sub_epi16(high, _mm256_srai_epi16(low, 15))),
                            _mm256_and_si256(d, w.back));
}

// Each lane of current moved towards blurred's by F / 65536 (|F| below 2^22), into blurred.
[[gnu::target("avx2")]] void interpolate_wide(const UInt32* current, UInt32* blurred, long w, int F,
                                              UInt32 lanes) {
    const __m256i zero = _mm256_setzero_si256(), L = _mm256_set1_epi32(int(lanes));
    const LaneWeight f = lane_weight(F);
    long j = 0;
    for (; j + 8 <= w; j += 8) {
        const __m256i a = words_at(current + j), b = words_at(blurred + j);
        const __m256i alo = _mm256_unpacklo_epi8(a, zero), ahi = _mm256_unpackhi_epi8(a, zero);
        const __m256i lo = _mm256_add_epi16(
            alo, weighted_rounded(_mm256_sub_epi16(_mm256_unpacklo_epi8(b, zero), alo), f));
        const __m256i hi = _mm256_add_epi16(
            ahi, weighted_rounded(_mm256_sub_epi16(_mm256_unpackhi_epi8(b, zero), ahi), f));
        const __m256i v = _mm256_packus_epi16(lo, hi);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(blurred + j),
                            _mm256_or_si256(_mm256_and_si256(v, L), _mm256_andnot_si256(L, a)));
    }
    for (; j < w; ++j) blurred[j] = interpolate_narrow(current[j], blurred[j], F, lanes);
}
#endif

void interpolate_base(const UInt32* current, UInt32* blurred, long w, int F, UInt32 lanes) {
    for (long j = 0; j < w; ++j) blurred[j] = interpolate_narrow(current[j], blurred[j], F, lanes);
}

void interpolate_run(const UInt32* current, UInt32* blurred, long w, int F, UInt32 lanes) {
#if defined(__x86_64__) || defined(__i386__)
    if (wide_lanes()) return interpolate_wide(current, blurred, w, F, lanes);
#endif
    interpolate_base(current, blurred, w, F, lanes);
}

#if defined(__x86_64__) || defined(__i386__)
// Sixteen bytes widened: the original's and the blur's.
[[gnu::target("avx2")]] [[gnu::always_inline]] inline __m256i combined(bool highpass, __m256i o,
                                                                       __m256i b,
                                                                       const LaneWeight& u,
                                                                       const LaneWeight& n) {
    const __m256i d = _mm256_sub_epi16(o, b);
    if (highpass) return _mm256_add_epi16(d, _mm256_set1_epi16(128));
    return _mm256_add_epi16(
        o, _mm256_blendv_epi8(weighted(d, n), weighted(d, u), _mm256_cmpgt_epi16(o, b)));
}

[[gnu::target("avx2")]] void combine_wide(bool highpass, const UInt32* original, UInt32* blurred,
                                          long w, int u, int n, UInt32 lanes) {
    const __m256i zero = _mm256_setzero_si256(), L = _mm256_set1_epi32(int(lanes));
    const LaneWeight U = lane_weight(u), N = lane_weight(n);
    long j = 0;
    for (; j + 8 <= w; j += 8) {
        const __m256i o = words_at(original + j), b = words_at(blurred + j);
        const __m256i lo =
            combined(highpass, _mm256_unpacklo_epi8(o, zero), _mm256_unpacklo_epi8(b, zero), U, N);
        const __m256i hi =
            combined(highpass, _mm256_unpackhi_epi8(o, zero), _mm256_unpackhi_epi8(b, zero), U, N);
        const __m256i v = _mm256_packus_epi16(lo, hi);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(blurred + j),
                            _mm256_or_si256(_mm256_and_si256(v, L), _mm256_andnot_si256(L, o)));
    }
    combine_narrow(highpass, original + j, blurred + j, w - j, u, n, lanes);
}
#endif

// The places whose neighbours both lie inside run without the clamps, in vector lanes.
void kernel(const UInt32* a, UInt32* b, long n, long s, UInt32 lanes) {
    if (gPixelKernelsByColumns) return kernel_clamped(a, b, n, s, lanes);
    row_run(a, b, n, s, lanes);
}

void combine_run(bool highpass, const UInt32* original, UInt32* blurred, long w, int u, int n,
                 UInt32 lanes) {
#if defined(__x86_64__) || defined(__i386__)
    if (wide_lanes()) return combine_wide(highpass, original, blurred, w, u, n, lanes);
#endif
    combine_narrow(highpass, original, blurred, w, u, n, lanes);
}

}  // namespace pixel_runs

using namespace pixel_runs;

namespace {

// The plain blur of a whole picture that does not wrap, each row read once and written once: a
// level's rows are made as the next level asks for them, into a ring of the rows its column
// pass still needs, where the passes otherwise write whole planes between them. The values are
// the passes' own: past the edges rows and places repeat the edge, as the plane passes read
// them over the whole picture.
struct BlurPlan {
    long W = 0, H = 0;
    std::vector<long> spacing;  // of the levels run; the last blended by F when blend is set
    bool blend = false;
    SInt64 F = 0;
    UInt32 lanes = 0;
    // Rows beyond a band its first level reads, either side.
    long reach() const {
        long r = 0;
        for (long s : spacing) r += s;
        return r;
    }
    long ring_rows() const {
        long r = 0;
        for (long s : spacing) r += std::min(2 * s + 1, H);
        return r;
    }
};

class BandBlur {
public:
    // Rows y0..y1 (exclusive) of the result; rows outside them the first level reads come from
    // fetch as well, read before any band writes.
    // originals: the source rows are kept until their result rows are made.
    BandBlur(const BlurPlan& plan, long y0, long y1, bool originals)
        : plan_(plan), y0_(y0), y1_(y1) {
        const size_t n = plan.spacing.size();
        slots_.resize(n);
        first_.resize(n);
        next_.resize(n);
        offset_.resize(n);
        long lo = y0, rows = 0;
        for (size_t k = n; k-- > 0;) {
            const long s = plan.spacing[k];
            lo = std::max(0L, lo - s);
            first_[k] = lo;  // the first input row of level k
        }
        for (size_t k = 0; k < n; ++k) {
            slots_[k] = std::min(2 * plan.spacing[k] + 1, plan.H);
            offset_[k] = rows;
            rows += slots_[k];
        }
        ring_.resize(size_t(rows) * size_t(plan.W));
        scratch_.resize(size_t(plan.W));
        const long r = plan.reach();
        halo_top_ = std::max(0L, y0 - r);
        halo_bottom_ = std::min(plan.H, y1 + r);
        halo_.resize(size_t((y0 - halo_top_) + (halo_bottom_ - y1)) * size_t(plan.W));
        // A row is read at most reach rows ahead of the result row being made.
        if (originals && n > 0) original_slots_ = std::min(r + 1, plan.H);
        originals_.resize(size_t(original_slots_) * size_t(plan.W));
    }

    // The rows beyond the band, from the source as it stands.
    template <class Read>
    void TakeHalo(Read read) {
        UInt32* to = halo_.data();
        for (long q = halo_top_; q < y0_; ++q, to += plan_.W) read(q, to);
        for (long q = y1_; q < halo_bottom_; ++q, to += plan_.W) read(q, to);
    }

    // fetch(q, out): source row q of the band; emit(y, current, blurred, original): the band's
    // rows in order, current the last level's input row, original the source row when kept
    // (blurred may be overwritten).
    template <class Fetch, class Emit>
    void Run(Fetch fetch, Emit emit) {
        const size_t n = plan_.spacing.size();
        for (size_t k = 0; k < n; ++k) next_[k] = first_[k];
        std::vector<UInt32> out(size_t(plan_.W));
        if (n == 0) {
            // No level: the blur of each row is the row.
            for (long y = y0_; y < y1_; ++y) {
                fetch(y, scratch_.data());
                std::copy_n(scratch_.data(), plan_.W, out.data());
                emit(y, scratch_.data(), out.data(), scratch_.data());
            }
            return;
        }
        for (long y = y0_; y < y1_; ++y) {
            Produce(n - 1, y, out.data(), fetch);
            emit(y, Row(n - 1, y), out.data(), original_slots_ ? Original(y) : nullptr);
        }
    }

private:
    UInt32* Original(long q) {
        return originals_.data() + size_t(q % original_slots_) * size_t(plan_.W);
    }
    UInt32* Row(size_t k, long q) {
        return ring_.data() + size_t(offset_[k] + q % slots_[k]) * size_t(plan_.W);
    }

    template <class Fetch>
    void Fill(size_t k, long upto, Fetch& fetch) {
        for (; next_[k] <= upto; ++next_[k]) {
            const long q = next_[k];
            UInt32* to = Row(k, q);
            if (k > 0) {
                Produce(k - 1, q, to, fetch);
            } else if (q >= y0_ && q < y1_) {
                fetch(q, to);
            } else {
                const long at = q < y0_ ? q - halo_top_ : (y0_ - halo_top_) + (q - y1_);
                std::copy_n(halo_.data() + size_t(at) * size_t(plan_.W), plan_.W, to);
            }
            if (k == 0 && original_slots_) std::copy_n(to, plan_.W, Original(q));
        }
    }

    // Level k's output row q.
    template <class Fetch>
    void Produce(size_t k, long q, UInt32* out, Fetch& fetch) {
        const long s = plan_.spacing[k], H = plan_.H;
        Fill(k, std::min(q + s, H - 1), fetch);
        column_run(Row(k, std::max(q - s, 0L)), Row(k, q), Row(k, std::min(q + s, H - 1)),
                   scratch_.data(), plan_.W, plan_.lanes);
        row_run(scratch_.data(), out, plan_.W, s, plan_.lanes);
    }

    const BlurPlan& plan_;
    long y0_, y1_;
    std::vector<long> slots_, first_, next_, offset_;
    std::vector<UInt32> ring_, scratch_, halo_, originals_;
    long halo_top_ = 0, halo_bottom_ = 0, original_slots_ = 0;
};

// Bands of whole tile rows, so that a tile (and the undo copy its first write completes) is
// written by one thread alone; every band's rows beyond it are read before any band writes.
void store_fence() { KVstorefence(); }

// A band's rings, the rows beyond it and the source rows kept take (ring rows + 3 reach + 3)
// rows; the bands together stay within kBandWords (128 MB).
constexpr long kBandWords = 1L << 25;

int blur_team(const BlurPlan& plan) {
    const long tile_rows = (plan.H + kTileSize - 1) / kTileSize;
    const int set = TeamSizeSet();
    int team = set > 0 ? set : plan.W * plan.H < (1L << 16) ? 1 : WorkerTeam();
    if (omp_in_parallel()) team = 1;
    const long band_words = std::max(1L, (plan.ring_rows() + 3 * plan.reach() + 3) * plan.W);
    return int(
        std::clamp<long>(team, 1, std::max(1L, std::min(tile_rows, kBandWords / band_words))));
}

// Runs the plan over bands: read(q, out) a source row, band_fetch(b, q, out) a source row of
// band b (written from then on by that band alone), emit(b, y, current, blurred) a result row;
// report(done) on the calling thread of the fraction of its band done. False, with nothing read,
// when the buffers cannot be had.
template <class Read, class BandFetch, class Emit, class Report>
bool run_bands(const BlurPlan& plan, int bands, bool originals, Read read, BandFetch band_fetch,
               Emit emit, Report report) {
    const long tile_rows = (plan.H + kTileSize - 1) / kTileSize;
    std::vector<std::unique_ptr<BandBlur>> band(static_cast<size_t>(bands));
    try {
        for (int b = 0; b < bands; ++b) {
            const long y0 = std::min(plan.H, tile_rows * b / bands * kTileSize);
            const long y1 = std::min(plan.H, tile_rows * (b + 1) / bands * kTileSize);
            band[size_t(b)] = std::make_unique<BandBlur>(plan, y0, y1, originals);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    auto one = [&](int b) {
        long done = 0;
        const long rows = std::max(1L, long(plan.H) / bands);
        auto fetch = [&](long q, UInt32* out) { band_fetch(b, q, out); };
        band[size_t(b)]->Run(
            fetch, [&](long y, const UInt32* current, UInt32* blurred, const UInt32* original) {
                emit(b, y, current, blurred, original);
                if (omp_get_thread_num() == 0) report(float(++done) / float(rows));
            });
        store_fence();
    };
    if (bands == 1) {
        one(0);
        return true;
    }
    const WorkerTeamHold team_hold(bands);
#pragma omp parallel num_threads(bands)
    {
#pragma omp for schedule(static, 1)
        for (int b = 0; b < bands; ++b) band[size_t(b)]->TakeHalo(read);
            // (the loop's end waits for every band's reads)
#pragma omp for schedule(static, 1)
        for (int b = 0; b < bands; ++b) one(b);
    }
    return true;
}

inline int toward(int a, int b, SInt64 F) { return a + int(((SInt64(b - a) * F + 32768) >> 16)); }
inline UInt32 byte_of(int v) { return UInt32(std::clamp(v, 0, 255)); }

// Each lane of a moved towards b's by F / 65536, saturating.
UInt32 interpolate(UInt32 a, UInt32 b, SInt64 F, UInt32 lanes) {
    UInt32 out = a & ~lanes;
    for (int shift = 0; shift < 32; shift += 8) {
        if (!((lanes >> shift) & 0xFF)) continue;
        out |= byte_of(toward(int(a >> shift & 0xFF), int(b >> shift & 0xFF), F)) << shift;
    }
    return out;
}

UInt32 interpolate_masked(UInt32 a, UInt32 b, SInt64 F) {
    const int ta = int(a >> 24), tb = int(b >> 24);
    const int t = int(byte_of(toward(ta, tb, F)));
    UInt32 colour;
    if (t == 255) colour = 0;
    else if (ta == 255) colour = b & kColourLanes;
    else if (tb == 255) colour = a & kColourLanes;
    else colour = interpolate(a, b, F, kColourLanes) & kColourLanes;
    return UInt32(t) << 24 | colour;
}

void memory_alert() {
    if (effect_services().stop_alert) effect_services().stop_alert(1, 11);
}

}  // namespace

bool gPixelKernelsByColumns = false;

CPixelDatabase::~CPixelDatabase() { FreeBuffers(); }

void CPixelDatabase::FreeBuffers() {
    delete[] a_;
    delete[] b_;
    a_ = b_ = nullptr;
    capacity_ = 0;
}

bool CPixelDatabase::AssureBuffers(long count) {
    if (count <= capacity_) return true;
    FreeBuffers();
    if (AllocationRefused("pixel kernel buffers")) return false;
    a_ = new (std::nothrow) UInt32[size_t(count)];
    b_ = new (std::nothrow) UInt32[size_t(count)];
    if (!a_ || !b_) {
        FreeBuffers();
        return false;
    }
    capacity_ = count;
    return true;
}

bool CPixelDatabase::Init(picture* p, picture_database source, picture_database work, const Rect* r) {
    picture_ = p;
    source_ = source;
    work_ = work;
    if (!r) return false;
    top_ = r->top;
    left_ = r->left;
    bottom_ = r->bottom;
    right_ = r->right;
    return AssureBuffers(std::max<long>(right_ - left_, bottom_ - top_) + 200);
}

SInt16 CPixelDatabase::SoftenSidebearing(float radius) { return soften_sidebearing(radius); }

void CPixelDatabase::PBGetExtended(picture* p, picture_database db, long row, long column, long count, UInt32* buffer) {
    if (!db.valid()) return;
    get_run(height_of(p), width_of(p), wraps(p), row, column, count, buffer,
            [&](long r, long c, long n, UInt32* out) { RIP_pb_get(db, short(r), short(c), short(n), out); });
}

void CPixelDatabase::PBGetExtendedColumn(picture* p, picture_database db, long row, long column, long count,
                                         UInt32* buffer) {
    if (!db.valid()) return;
    get_run(width_of(p), height_of(p), wraps(p), column, row, count, buffer,
            [&](long c, long r, long n, UInt32* out) { RIP_pb_get_column(db, short(r), short(c), short(n), out); });
}

void CPixelDatabase::PBPutExtended(picture* p, picture_database db, long row, long column, long count,
                                   const UInt32* buffer) {
    if (!db.valid()) return;
    put_run(height_of(p), width_of(p), row, column, count, buffer,
            [&](long r, long c, long n, const UInt32* in) { RIP_pb_put(db, short(r), short(c), short(n), in); });
}

void CPixelDatabase::PBPutExtendedColumn(picture* p, picture_database db, long row, long column, long count,
                                         const UInt32* buffer) {
    if (!db.valid()) return;
    put_run(width_of(p), height_of(p), column, row, count, buffer, [&](long c, long r, long n, const UInt32* in) {
        RIP_pb_put_column(db, short(r), short(c), short(n), in);
    });
}

void CPixelDatabase::PBGetExtendedMask(picture* p, picture_database db, long row, long column, long count,
                                       UInt32* buffer) {
    if (!db.valid()) return;
    get_run(height_of(p), width_of(p), wraps(p), row, column, count, buffer, [&](long r, long c, long n, UInt32* out) {
        RIP_pb_get_mask(db, short(r), short(c), short(n), out, 0, false);
    });
}

void CPixelDatabase::PBGetExtendedMaskColumn(picture* p, picture_database db, long row, long column, long count,
                                             UInt32* buffer) {
    if (!db.valid()) return;
    get_run(width_of(p), height_of(p), wraps(p), column, row, count, buffer, [&](long c, long r, long n, UInt32* out) {
        RIP_pb_get_mask_column(db, short(r), short(c), short(n), out, 0);
    });
}

void CPixelDatabase::PBPutExtendedMask(picture* p, picture_database db, long row, long column, long count,
                                       const UInt32* buffer) {
    if (!db.valid()) return;
    put_run(height_of(p), width_of(p), row, column, count, buffer, [&](long r, long c, long n, const UInt32* in) {
        RIP_pb_put_mask(db, short(r), short(c), short(n), in, 0, false);
    });
}

void CPixelDatabase::PBPutExtendedMaskColumn(picture* p, picture_database db, long row, long column, long count,
                                             const UInt32* buffer) {
    if (!db.valid()) return;
    put_run(width_of(p), height_of(p), column, row, count, buffer, [&](long c, long r, long n, const UInt32* in) {
        RIP_pb_put_mask_column(db, short(r), short(c), short(n), in, 0);
    });
}

UInt32 CPixelDatabase::PixelAvg121(UInt32 a, UInt32 b, UInt32 c) {
    const UInt32 ta = a >> 24, tb = b >> 24, tc = c >> 24;
    const UInt32 wa = 255 - ta, wb = 255 - tb, wc = 255 - tc;
    const UInt32 e = wa + 2 * wb + wc;
    if (e == 0) return kTransparent;
    if (e == 1020) return blur3(a, b, c) & kColourLanes;
    UInt32 out = ((ta + 2 * tb + tc + 2) >> 2) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const UInt32 v = ((a >> shift & 0xFF) * wa + 2 * (b >> shift & 0xFF) * wb + (c >> shift & 0xFF) * wc + e / 2) / e;
        out |= v << shift;
    }
    return out;
}

void CPixelDatabase::GetLine(Kind kind, bool column, picture_database db, long row, long at, long count,
                             UInt32* buffer) {
    if (kind == Kind::UserMask) {
        if (column) PBGetExtendedMaskColumn(picture_, db, row, at, count, buffer);
        else PBGetExtendedMask(picture_, db, row, at, count, buffer);
    } else {
        if (column) PBGetExtendedColumn(picture_, db, row, at, count, buffer);
        else PBGetExtended(picture_, db, row, at, count, buffer);
    }
}

void CPixelDatabase::PutLine(Kind kind, bool column, picture_database db, long row, long at, long count,
                             const UInt32* buffer) {
    if (kind == Kind::UserMask) {
        if (column) PBPutExtendedMaskColumn(picture_, db, row, at, count, buffer);
        else PBPutExtendedMask(picture_, db, row, at, count, buffer);
    } else {
        if (column) PBPutExtendedColumn(picture_, db, row, at, count, buffer);
        else PBPutExtended(picture_, db, row, at, count, buffer);
    }
}

// One column pass into the work plane and one row pass back into the source. The plain kind
// reaches past the rectangle by the spacing (its plain form over the widened columns too); the
// others stay inside it.
void CPixelDatabase::Pass(Kind kind, long s, float fraction, bool interpolated, FracProc progress, bool alpha) {
    const long w = right_ - left_, h = bottom_ - top_;
    const bool plain = kind == Kind::Plain;
    const long margin = plain ? s : 0;
    const long spread = plain && !interpolated ? s : 0;  // of the column pass's columns
    const UInt32 lanes = kind == Kind::Plain ? (alpha ? 0xFFFFFFFFu : kColourLanes)
                         : kind == Kind::UserMask ? kMaskLane
                                                  : kAlphaLane;
    auto run = [&](const UInt32* a, UInt32* b, long n) {
        if (kind == Kind::Masked) masked_kernel(a, b, n, s);
        else kernel(a, b, n, s, lanes);
    };
    const float total = float(plain && !interpolated ? w + 2 * s + h : w + h);
    long k = 0;
    if (plain && !gPixelKernelsByColumns) {
        // The plain column pass row by row: each written row from the rows s above and below
        // (repeated or wrapped past the edges), as a column read of the margin gives them, so
        // that the plane is read along its rows.
        const long pw = width_of(picture_), ph = height_of(picture_);
        const long c0 = std::max(long(left_) - spread, 0L),
                   c1 = std::min(long(right_) + spread, pw);
        const long n = c1 - c0, columns = w + 2 * spread;
        if (n > 0 && source_.valid() && work_.valid()) {
            if (!AssureBuffers(3 * n)) return;
            UInt32* above = a_;
            UInt32* here = a_ + n;
            UInt32* below = a_ + 2 * n;
            auto row_of = [&](long y) {
                return wraps(picture_) ? wrapped(y, ph) : std::clamp(y, 0L, ph - 1);
            };
            for (long y = top_; y < bottom_; ++y) {
                RIP_pb_get(source_, short(row_of(y - s)), short(c0), short(n), above);
                RIP_pb_get(source_, short(row_of(y)), short(c0), short(n), here);
                RIP_pb_get(source_, short(row_of(y + s)), short(c0), short(n), below);
                column_run(above, here, below, b_, n, lanes);
                if (y >= 0 && y < ph) RIP_pb_put(work_, short(y), short(c0), short(n), b_);
                if (progress) progress(float((y - top_ + 1) * columns / std::max(h, 1L)) / total);
            }
        }
        k = columns;
    } else {
        if (!AssureBuffers(h + 2 * margin)) return;
        for (long c = left_ - spread; c < right_ + spread; ++c, ++k) {
            GetLine(kind, true, source_, top_ - margin, c, h + 2 * margin, a_);
            run(a_, b_, h + 2 * margin);
            PutLine(kind, true, work_, top_, c, h, b_ + margin);
            if (progress) progress(float(k) / total);
        }
    }
    if (!AssureBuffers(w + 2 * margin)) return;
    const SInt64 F = fraction_16(fraction);
    for (long r = top_; r < bottom_; ++r, ++k) {
        GetLine(kind, false, work_, r, left_ - margin, w + 2 * margin, a_);
        run(a_, b_, w + 2 * margin);
        UInt32* out = b_ + margin;
        if (interpolated) {
            UInt32* current = a_ + margin;
            GetLine(kind, false, source_, r, left_, w, current);
            if (!gPixelKernelsByColumns && kind != Kind::Masked && F > -(SInt64(1) << 22) &&
                F < (SInt64(1) << 22)) {
                interpolate_run(current, out, w, int(F), lanes);
            } else {
                for (long j = 0; j < w; ++j)
                    current[j] = kind == Kind::Masked ? interpolate_masked(current[j], out[j], F)
                                                      : interpolate(current[j], out[j], F, lanes);
                out = current;
            }
        }
        PutLine(kind, false, source_, r, left_, w, out);
        if (progress) progress(float(k) / total);
    }
}

void CPixelDatabase::SoftenConvolution(long s, FracProc progress, bool alpha) {
    Pass(Kind::Plain, s, 0, false, progress, alpha);
}
void CPixelDatabase::InterpolatedSoftenConvolution(long s, float f, FracProc progress, bool alpha) {
    Pass(Kind::Plain, s, f, true, progress, alpha);
}
void CPixelDatabase::SoftenAlphaConvolution(long s, FracProc progress) { Pass(Kind::Alpha, s, 0, false, progress, false); }
void CPixelDatabase::InterpolatedSoftenAlphaConvolution(long s, float f, FracProc progress) {
    Pass(Kind::Alpha, s, f, true, progress, false);
}
void CPixelDatabase::SoftenUserMaskConvolution(long s, FracProc progress) {
    Pass(Kind::UserMask, s, 0, false, progress, false);
}
void CPixelDatabase::InterpolatedSoftenUserMaskConvolution(long s, float f, FracProc progress) {
    Pass(Kind::UserMask, s, f, true, progress, false);
}
void CPixelDatabase::MaskedSoftenConvolution(long s, FracProc progress) { Pass(Kind::Masked, s, 0, false, progress, false); }
void CPixelDatabase::InterpolatedMaskedSoftenConvolution(long s, float f, FracProc progress) {
    Pass(Kind::Masked, s, f, true, progress, false);
}

bool CPixelDatabase::Start(picture* p, picture_database source, picture_database work, const Rect* r, float radius,
                           int extra) {
    if (!p || !r || !source.valid() || !work.valid()) return false;
    const LevelPlan plan = level_plan(r->right - r->left, r->bottom - r->top, radius);
    if (!plan.runs) return false;
    if (!Init(p, source, work, r)) {
        memory_alert();
        return false;
    }
    levels_ = plan.levels;
    fraction_ = plan.fraction;
    fWkStepFactor = 1.0f / float(levels_ + 1 + extra);
    fWkOffset = 0.0f;
    return true;
}

bool CPixelDatabase::WholeBlur(bool alpha, const Combine* how, picture_database copy, int u, int n,
                               UInt32 lanes) {
    const long W = width_of(picture_), H = height_of(picture_);
    if (gPixelKernelsByColumns || !picture_ || wraps(picture_) || top_ != 0 || left_ != 0 || bottom_ != H ||
        right_ != W || W < 1 || H < 1 || !source_.valid() || (how && !copy.valid()))
        return false;
    BlurPlan plan;
    plan.W = W;
    plan.H = H;
    plan.lanes = alpha ? 0xFFFFFFFFu : kColourLanes;
    for (short i = 0; i < levels_; ++i) plan.spacing.push_back(1L << i);
    plan.F = fraction_16(fraction_);
    if (plan.F != 0) {
        // A weight of 0 leaves every byte as the level before gave it: that level is not run.
        plan.spacing.push_back(1L << levels_);
        plan.blend = true;
    }
    if (plan.ring_rows() > std::max(H, 512L)) return false;
    const bool elsewhere = destination_.valid();
    if (plan.spacing.empty() && !how && !elsewhere) return true;
    const bool narrow = plan.F > -(SInt64(1) << 22) && plan.F < (SInt64(1) << 22);
    const float base = fWkOffset, span = fWkStepFactor * float(levels_ + 1);
    // Each band's tiles: the source where its rows are read and where they are written, the
    // copy's likewise.
    const int bands = blur_team(plan);
    struct Held {
        HeldTileRow read, write, copy_write;
    };
    std::vector<std::unique_ptr<Held>> held;
    try {
        for (int b = 0; b < bands; ++b)
            held.emplace_back(new Held{{source_, W, H, false},
                                       {elsewhere ? destination_ : source_, W, H, elsewhere},
                                       {copy, W, H, true}});
    } catch (const std::bad_alloc&) {
        return false;
    }
    auto read = [&](long q, UInt32* out) { RIP_pb_get(source_, short(q), 0, short(W), out); };
    std::atomic<bool> lost{false};
    // The result plane's tiles are taken here, one after another, before the team starts (the
    // bands taking them all at once would queue for the tile store's sections), and none is
    // filled: each band fills its tiles' parts outside the picture itself.
    const UInt32 outside = elsewhere ? destination_->GetConstValue() : 0;
    if (elsewhere) {
        for (int r = 0; r < destination_->RGetYTiles(); ++r)
            for (int c = 0; c < destination_->RGetXTiles(); ++c) {
                ITile* t = destination_->HoldTile(c, r, true, true);
                if (!t) return false;
                t->Unpin();
            }
    }
    auto band_read = [&](int b, long q, UInt32* out) {
        held[size_t(b)]->read.Get(q, out);
        if (how && keep_original_) held[size_t(b)]->copy_write.Put(q, out);
    };
    auto emit = [&](int b, long y, const UInt32* current, UInt32* blurred, const UInt32* original) {
        if (plan.blend) {
            if (narrow) {
                interpolate_run(current, blurred, W, int(plan.F), plan.lanes);
            } else {
                for (long j = 0; j < W; ++j)
                    blurred[j] = interpolate(current[j], blurred[j], plan.F, plan.lanes);
            }
        }
        if (how) combine_run(*how == Combine::Highpass, original, blurred, W, u, n, lanes);
        if (!elsewhere) {
            held[size_t(b)]->write.Put(y, blurred);
            return;
        }
        HeldTileRow& write = held[size_t(b)]->write;
        // Past the picture's last column and below its last row, the rest of each tile as a
        // fill of the tile would leave it.
        bool ok = write.Each(y, [&](UInt32* run, long x, long count) {
            KVstreamcopy32(blurred + x, count, run);
            if (count < kTileSize) std::fill(run + count, run + kTileSize, outside);
        });
        for (long q = H; ok && y == H - 1 && q < (H + kTileSize - 1) / kTileSize * kTileSize; ++q)
            ok = write.Each(
                q, [&](UInt32* run, long, long) { std::fill(run, run + kTileSize, outside); });
        // A row the plane cannot hold: the run is not whole, and the source still is.
        if (!ok) lost.store(true, std::memory_order_relaxed);
    };
    auto report = [&](float done) {
        if (fWkFracProc) fWkFracProc(base + span * std::min(done, 1.0f));
    };
    if (!run_bands(plan, bands, how != nullptr, read, band_read, emit, report)) return false;
    fWkOffset += fWkStepFactor * float(levels_);
    wrote_ = elsewhere && !lost.load();
    return true;
}

void CPixelDatabase::Blur(Kind kind, bool alpha) {
    if (kind == Kind::Plain && WholeBlur(alpha, nullptr, {}, 0, 0, 0)) return;
    // The passes below change the source where it lies.
    if (destination_.valid()) return;
    for (short i = 0; i < levels_; ++i) {
        Pass(kind, 1L << i, 0, false, FracProcStep, alpha);
        fWkOffset += fWkStepFactor;
    }
    Pass(kind, 1L << levels_, fraction_, true, FracProcStep, alpha);
}

void CPixelDatabase::Soften(picture* p, picture_database source, picture_database work, const Rect* r, float radius,
                            FracProc progress, bool alpha) {
    fWkFracProc = progress;
    if (Start(p, source, work, r, radius, 0)) Blur(Kind::Plain, alpha);
}

void CPixelDatabase::SoftenAlpha(picture* p, picture_database source, picture_database work, const Rect* r,
                                 float radius, FracProc progress) {
    fWkFracProc = progress;
    if (Start(p, source, work, r, radius, 0)) Blur(Kind::Alpha, false);
}

void CPixelDatabase::SoftenUserMask(picture* p, picture_database source, picture_database work, const Rect* r,
                                    float radius, FracProc progress) {
    fWkFracProc = progress;
    if (Start(p, source, work, r, radius, 0)) Blur(Kind::UserMask, false);
}

void CPixelDatabase::MaskedSoften(picture* p, picture_database source, picture_database work, const Rect* r,
                                  float radius, FracProc progress) {
    fWkFracProc = progress;
    if (Start(p, source, work, r, radius, 0)) Blur(Kind::Masked, false);
}

void CPixelDatabase::Filter(Combine how, Kind kind, picture* p, picture_database source, picture_database work,
                            picture_database copy, const Rect* r, float radius, float above, float below,
                            UInt32 lanes) {
    if (!copy.valid() || !Start(p, source, work, r, radius, 2)) return;
    const SInt64 U = fraction_16(above), N = fraction_16(below);
    const short w = short(right_ - left_), h = short(bottom_ - top_);
    const bool mask = kind == Kind::UserMask;
    auto get = [&](picture_database& db, short row, UInt32* out) {
        if (mask) RIP_pb_get_mask(db, row, left_, w, out, 0, false);
        else RIP_pb_get(db, row, left_, w, out);
    };
    auto put = [&](picture_database& db, short row, const UInt32* in) {
        if (mask)
            RIP_pb_put_mask(db, row, left_, w, in, 0, false);
        else
            RIP_pb_put(db, row, left_, w, in);
    };
    // Lanes are whole bytes; the narrow form is taken unless the test hook asks for the old one.
    auto within = [](SInt64 f) { return f > -(SInt64(1) << 22) && f < (SInt64(1) << 22); };
    bool whole_bytes = true;
    for (int shift = 0; shift < 32; shift += 8) {
        const UInt32 b = lanes >> shift & 0xFF;
        whole_bytes = whole_bytes && (b == 0 || b == 0xFF);
    }
    const bool narrow = !gPixelKernelsByColumns && whole_bytes && within(U) && within(N);
    const bool alpha = (lanes & kAlphaLane) != 0 && kind == Kind::Plain;
    // The whole picture: the copy, the blur and the blend in one read and write of each row.
    if (narrow && kind == Kind::Plain && WholeBlur(alpha, &how, copy, int(U), int(N), lanes))
        return;
    if (destination_.valid()) return;
    for (short y = top_; y < bottom_; ++y) {
        get(source_, y, a_);
        put(copy, y, a_);
        FracProcStep(float(y - top_) / float(h));
    }
    fWkOffset += fWkStepFactor;
    Blur(kind, alpha);
    fWkOffset += fWkStepFactor;
    for (short y = top_; y < bottom_; ++y) {
        get(source_, y, b_);
        get(copy, y, a_);
        if (narrow) {
            // The same sums in 32 bits and without branches: every product of a weight below
            // 2^22 with a difference of bytes fits.
            combine_run(how == Combine::Highpass, a_, b_, w, int(U), int(N), lanes);
            put(source_, y, b_);
            FracProcStep(float(y - top_) / float(h));
            continue;
        }
        for (short j = 0; j < w; ++j) {
            const UInt32 o = a_[j], b = b_[j];
            UInt32 out = o & ~lanes;
            for (int shift = 0; shift < 32; shift += 8) {
                if (!((lanes >> shift) & 0xFF)) continue;
                const int ov = int(o >> shift & 0xFF), bv = int(b >> shift & 0xFF), d = ov - bv;
                const int v = how == Combine::Highpass ? d + 128
                                                       : ov + int(((bv < ov ? U : N) * SInt64(d)) >> 16);
                out |= byte_of(v) << shift;
            }
            b_[j] = out;
        }
        put(source_, y, b_);
        FracProcStep(float(y - top_) / float(h));
    }
}

void CPixelDatabase::Sharpen(picture* p, picture_database source, picture_database work, picture_database copy,
                             const Rect* r, float radius, float above, float below, bool red, bool green, bool blue,
                             FracProc progress, bool alpha) {
    fWkFracProc = progress;
    const UInt32 lanes = (red ? 0x00FF0000u : 0) | (green ? 0x0000FF00u : 0) | (blue ? 0x000000FFu : 0) |
                         (alpha ? kAlphaLane : 0);
    Filter(Combine::Sharpen, Kind::Plain, p, source, work, copy, r, radius, above, below, lanes);
}

void CPixelDatabase::SharpenAlpha(picture* p, picture_database source, picture_database work, picture_database copy,
                                  const Rect* r, float radius, float above, float below, FracProc progress) {
    fWkFracProc = progress;
    Filter(Combine::Sharpen, Kind::Alpha, p, source, work, copy, r, radius, above, below, kAlphaLane);
}

void CPixelDatabase::SharpenUserMask(picture* p, picture_database source, picture_database work,
                                     picture_database copy, const Rect* r, float radius, float above, float below,
                                     FracProc progress) {
    fWkFracProc = progress;
    Filter(Combine::Sharpen, Kind::UserMask, p, source, work, copy, r, radius, above, below, kMaskLane);
}

void CPixelDatabase::Highpass(picture* p, picture_database source, picture_database work, picture_database copy,
                              const Rect* r, float radius, FracProc progress, bool alpha) {
    fWkFracProc = progress;
    Filter(Combine::Highpass, Kind::Plain, p, source, work, copy, r, radius, 0, 0,
           kColourLanes | (alpha ? kAlphaLane : 0));
}

void CPixelDatabase::HighpassAlpha(picture* p, picture_database source, picture_database work, picture_database copy,
                                   const Rect* r, float radius, FracProc progress) {
    fWkFracProc = progress;
    Filter(Combine::Highpass, Kind::Alpha, p, source, work, copy, r, radius, 0, 0, kAlphaLane);
}

void CPixelDatabase::HighpassUserMask(picture* p, picture_database source, picture_database work,
                                      picture_database copy, const Rect* r, float radius, FracProc progress) {
    fWkFracProc = progress;
    Filter(Combine::Highpass, Kind::UserMask, p, source, work, copy, r, radius, 0, 0, kMaskLane);
}
