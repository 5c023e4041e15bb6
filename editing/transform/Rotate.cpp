#include "editing/transform/Rotate.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <numeric>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/PicDB/IPictureDatabase.h"
#include "LumivarRIPLib/Source/PicDB/RowWindow.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Threads/WorkerTeam.h"
#include "LumivarRIPLib/Source/Tiles/TileGeometry.h"
#include "LumivarRIPLib/Source/Tiles/TileMemory.h"
#include "core/VectorClones.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "document/layers/Grouping.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/PathScripts.h"
#include "editing/selection/PathTransforms.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "editing/shapes/ShapeGeometry.h"
#include "editing/transform/CanvasSize.h"
#include "editing/transform/Distortion.h"
#include "editing/transform/GroupQueries.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

int gSkewLanes = [] {
#if defined(__x86_64__) && defined(__GNUC__)
#if LUMIVAR_AVX512BW
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) return 16;
#endif
    return __builtin_cpu_supports("avx2") ? 8 : 1;
#else
    return 1;
#endif
}();

UInt32 (*rotate_background_colour)() = nullptr;
bool (*commit_for_rotate)(canvas* doc, bool ask) = nullptr;
bool (*rotate_canvas_parameters)(double* degrees) = nullptr;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr short kSizeAlert = 20, kNoMemoryAlert = 249;
constexpr SInt32 kTokenLength = 12;  // the header and the angle as a 4-byte float
constexpr short kAngleLabel = 251;
constexpr int kBusyCursor = 4;
constexpr long kColumnBlock = 16;
// Result rows a worker takes at once through the last two shears (a band divides a report's
// rows); the first pass's rows a column block reads for them, at most: the band and one
// more, and the block's columns' whole shifts, which differ by at most a value a column.
constexpr long kBandRows = 32;
constexpr long kBandGather = kBandRows + kColumnBlock + 4;
// Column blocks between the one being shifted and the one whose rows are asked of memory.
constexpr long kPrefetchBlocks = 2;
// Fused, the values of a source row's span asked of memory, at most, a line at a time: a band
// reads some 70 of a row at 30 degrees, all of a short row near none.
constexpr long kPrefetchValues = 160;
// The first shear's rows a worker keeps while a band's column blocks read them, fused: more
// than a block reads, so that the rows the next block shares with it stay.
constexpr long kRingRows = 64;
static_assert(kRingRows >= kBandGather);
constexpr UInt32 kDisplayDelay = 30;  // ticks
constexpr long kReportEvery = 32;  // rows or columns between progress reports (a column block divides it)
constexpr short kMessagesList = 1, kRotateTitle = 100;

const DocumentServices& dsvc() { return document_services(); }

void stop_alert(short n) {
    if (dsvc().stop_alert) dsvc().stop_alert(n);
}

bool has_paths(picture* p) { return p->friskets.next && !emptyqueue(&p->friskets); }

// Offsets that are whole numbers but for rounding noise (tan 45° is a hair below 1) are taken
// whole, so that quarter turns move whole pixels and blend nothing.
double snapped(double d) {
    const double n = std::nearbyint(d);
    return std::abs(d - n) < 1e-7 ? n : d;
}

// The shear's integer and fractional parts, and the weight of the later pixel.
struct Shift {
    long g;
    double f;
    unsigned short w;
};
Shift shift_of(double d) {
    d = snapped(d);
    const double g = std::floor(std::clamp(d, -1e9, 1e9));
    const double f = d - g;
    return {long(g), f, static_cast<unsigned short>(std::min(65535.0, std::trunc((1.0 - f) * 65536.0)))};
}

// mix_colors_mask made of the inline mix, so that the runs' inner loops do not call out: the
// same rounding on all four bytes.
inline UInt32 mix_mask(UInt32 a, UInt32 b, unsigned short w) {
    return mix_colors_inline(a, b, w) | (mix_colors_inline(a >> 24, b >> 24, w) << 24);
}

// The common walk of a skew, over destination values k0 .. k1 alone: fill before the run, the
// run's inner values through mix_run(v, count, out, shift), each out[i] the mix of v[i] and
// v[i + 1], its two ends through first() and last(), fill after it. Source value q is v[q - q0]:
// only those the span reads need be there (q from k0 - g - 1 to k1 - g - 1, g the whole shift), so
// a part of a shifted run has the values the whole run has there. out[0] is value k0.
template <class First, class Last, class MixRun>
void skew_span(const UInt32* v, long q0, long n, long m, const Shift& sh, UInt32* out, long k0,
               long k1, UInt32 fill, First first, Last last, MixRun mix_run) {
    k1 = std::min(k1, m);
    if (k1 <= k0) return;
    long start = sh.g, skip = 0;
    if (start < 0) {  // the first -g source values fall before the destination
        skip = std::min(-start, std::max(n, 0L));
        n -= skip;
        start = 0;
    }
    auto at = [&](long i) { return v + (skip + i - q0); };  // the run's value i after the skip
    long k = k0;
    auto put = [&](UInt32 x) { out[k - k0] = x; };
    if (n > 0 && start < m) {
        for (; k < std::min(start, k1); ++k) put(fill);
        if (sh.f == 0) {
            const long end = std::min(start + n, k1);
            if (k < end) std::copy(at(k - start), at(end - start), out + (k - k0));
            k = std::max(k, end);
        } else {
            if (k == start && k < k1) put(first(*at(0), sh)), ++k;
            if (const long end = std::min(start + n, k1); k < end) {
                mix_run(at(k - start - 1), end - k, out + (k - k0), sh);
                k = end;
            }
            if (k == start + n && k < k1) put(last(*at(n - 1), sh)), ++k;
        }
    }
    for (; k < k1; ++k) put(fill);
}

// The inner runs of the colour and the depth (and mask) skews, in vector lanes where the
// processor has them: the same integer sums, and the same double products and sums each
// rounded alone, so the same bits as value by value.
void mix_colour_run_base(const UInt32* v, long count, UInt32* out, const Shift& s) {
    for (long i = 0; i < count; ++i) out[i] = mix_mask(v[i], v[i + 1], s.w);
}

inline UInt32 mix_depth(UInt32 current, UInt32 next, double f) {
    return UInt32(std::trunc(double(next) + (double(current) - double(next)) * f));
}

void mix_depth_run_base(const UInt32* v, long count, UInt32* out, const Shift& s) {
    for (long i = 0; i < count; ++i) out[i] = mix_depth(v[i], v[i + 1], s.f);
}

// Depths and masks whose values and fill are all at most 255 (a mask's bytes) mix by the same
// truncated doubles, next + (current - next) * f. Where f lies at least 2^-22 from every fraction
// k / q with q up to 255, the product lies at least |current - next| * 2^-22 from a whole number:
// neither rounding of the doubles can carry it across one, and the weight w = f * 2^22 rounded
// gives the same whole part in integers, next + (((current - next) * w) >> 22). Elsewhere (about
// one fraction in a hundred) the doubles are used.
constexpr int kByteWeightBits = 22;

// The fractions k / q in 0 .. 1 with q up to 255, in order, and for each of kFractionBuckets
// equal parts of 0 .. 1 the first fraction at or past its start: two such fractions lie at least
// 1 / (255 * 254) apart, more than a part, so that a part holds at most one of them.
constexpr int kFractionBuckets = 1 << 16;
struct SmallFractions {
    std::vector<double> all;
    std::vector<UInt32> first;
};
const SmallFractions& small_fractions() {
    static const SmallFractions f = [] {
        SmallFractions s;
        for (int q = 1; q <= 255; ++q)
            for (int k = 0; k <= q; ++k)
                if (std::gcd(k, q) == 1) s.all.push_back(double(k) / double(q));
        std::sort(s.all.begin(), s.all.end());
        s.first.resize(size_t(kFractionBuckets) + 1);
        size_t i = 0;
        for (int b = 0; b <= kFractionBuckets; ++b) {
            const double start = double(b) / double(kFractionBuckets);
            while (i < s.all.size() && s.all[i] < start) ++i;
            s.first[size_t(b)] = UInt32(i);
        }
        return s;
    }();
    return f;
}

// The integer weight of the shift's fraction for byte values, or -1 where the doubles decide.
int byte_weight(const Shift& s) {
    const double f = s.f;
    if (!(f > 0 && f < 1)) return -1;
    const SmallFractions& fractions = small_fractions();
    const std::vector<double>& all = fractions.all;
    // The first fraction at or past f, from the first of f's part.
    size_t i = fractions.first[size_t(f * double(kFractionBuckets))];
    while (i < all.size() && all[i] < f) ++i;
    const auto at = all.begin() + long(i);
    constexpr double kClear = 1.0 / double(1 << kByteWeightBits);
    if (at != all.end() && *at - f < kClear) return -1;
    if (at != all.begin() && f - *(at - 1) < kClear) return -1;
    return int(std::nearbyint(f * double(1 << kByteWeightBits)));
}

inline UInt32 mix_byte(UInt32 current, UInt32 next, int w) {
    return UInt32(int(next) + (((int(current) - int(next)) * w) >> kByteWeightBits));
}

void mix_byte_run_base(const UInt32* v, long count, UInt32* out, int w) {
    for (long i = 0; i < count; ++i) out[i] = mix_byte(v[i], v[i + 1], w);
}

using MixRunFn = void (*)(const UInt32*, long, UInt32*, const Shift&);
using ByteRunFn = void (*)(const UInt32*, long, UInt32*, int);

#if defined(__x86_64__) && defined(__GNUC__)
// Eight values a step, every byte p of the earlier and q of the later one widened to 16 bits:
// p + (((q - p) * d + 16383) >> 15) with the product and rounding summed in 32 bits at once.
[[gnu::target("avx2")]] [[gnu::always_inline]] inline __m256i mix_bytes_half(__m256i p, __m256i q,
                                                                             __m256i weights) {
    const __m256i diff = _mm256_sub_epi16(q, p), ones = _mm256_set1_epi16(1);
    const __m256i lo =
        _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(diff, ones), weights), 15);
    const __m256i hi =
        _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(diff, ones), weights), 15);
    return _mm256_and_si256(_mm256_add_epi16(p, _mm256_packs_epi32(lo, hi)),
                            _mm256_set1_epi16(0xFF));
}

[[gnu::target("avx2")]] void mix_colour_run_wide(const UInt32* v, long count, UInt32* out,
                                                 const Shift& s) {
    const int d = s.w >> 1;
    // Pairs (d, 16383) against (q - p, 1).
    const __m256i weights = _mm256_set1_epi32(int(UInt32(d) | (16383u << 16)));
    const __m256i zero = _mm256_setzero_si256();
    long i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + i + 1));
        const __m256i lo =
            mix_bytes_half(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero), weights);
        const __m256i hi =
            mix_bytes_half(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero), weights);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
    }
    mix_colour_run_base(v + i, count - i, out + i, s);
}

#if LUMIVAR_AVX512BW
// g++ 12's 512-bit intrinsics start their results from a register left unset on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// The same in sixteen values a step: the lanes' unpacks and packs work within each 128 bits, as
// AVX2's do, so the same steps give the same bytes in the same places.
LUMIVAR_AVX512BW_TARGET inline __m512i mix_bytes_half_512(__m512i p, __m512i q, __m512i weights) {
    const __m512i diff = _mm512_sub_epi16(q, p), ones = _mm512_set1_epi16(1);
    const __m512i lo =
        _mm512_srai_epi32(_mm512_madd_epi16(_mm512_unpacklo_epi16(diff, ones), weights), 15);
    const __m512i hi =
        _mm512_srai_epi32(_mm512_madd_epi16(_mm512_unpackhi_epi16(diff, ones), weights), 15);
    return _mm512_and_si512(_mm512_add_epi16(p, _mm512_packs_epi32(lo, hi)),
                            _mm512_set1_epi16(0xFF));
}

LUMIVAR_AVX512BW_TARGET void mix_colour_run_512(const UInt32* v, long count, UInt32* out,
                                                const Shift& s) {
    const int d = s.w >> 1;
    const __m512i weights = _mm512_set1_epi32(int(UInt32(d) | (16383u << 16)));
    const __m512i zero = _mm512_setzero_si512();
    long i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m512i a = _mm512_loadu_si512(v + i);
        const __m512i b = _mm512_loadu_si512(v + i + 1);
        const __m512i lo = mix_bytes_half_512(_mm512_unpacklo_epi8(a, zero),
                                              _mm512_unpacklo_epi8(b, zero), weights);
        const __m512i hi = mix_bytes_half_512(_mm512_unpackhi_epi8(a, zero),
                                              _mm512_unpackhi_epi8(b, zero), weights);
        _mm512_storeu_si512(out + i, _mm512_packus_epi16(lo, hi));
    }
    mix_colour_run_wide(v + i, count - i, out + i, s);
}
#pragma GCC diagnostic pop
#endif

// Unsigned words to doubles and back: offset by 2^31 through the signed conversions, exact
// both ways; the truncation is made in doubles, as the base code's.
[[gnu::target("avx2")]] [[gnu::always_inline]] inline __m256d double_of_words(__m128i w) {
    return _mm256_add_pd(_mm256_cvtepi32_pd(_mm_xor_si128(w, _mm_set1_epi32(int(0x80000000u)))),
                         _mm256_set1_pd(2147483648.0));
}

[[gnu::target("avx2")]] void mix_depth_run_wide(const UInt32* v, long count, UInt32* out,
                                                const Shift& s) {
    const __m256d f = _mm256_set1_pd(s.f);
    long i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m256d cur =
            double_of_words(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i)));
        const __m256d next =
            double_of_words(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i + 1)));
        const __m256d t =
            _mm256_round_pd(_mm256_add_pd(next, _mm256_mul_pd(_mm256_sub_pd(cur, next), f)),
                            _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        const __m128i w = _mm256_cvttpd_epi32(_mm256_sub_pd(t, _mm256_set1_pd(2147483648.0)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_xor_si128(w, _mm_set1_epi32(int(0x80000000u))));
    }
    mix_depth_run_base(v + i, count - i, out + i, s);
}

[[gnu::target("avx2")]] void mix_byte_run_wide(const UInt32* v, long count, UInt32* out, int w) {
    const __m256i weight = _mm256_set1_epi32(w);
    long i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + i + 1));
        const __m256i d = _mm256_mullo_epi32(_mm256_sub_epi32(a, b), weight);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_add_epi32(b, _mm256_srai_epi32(d, kByteWeightBits)));
    }
    mix_byte_run_base(v + i, count - i, out + i, w);
}

#if LUMIVAR_AVX512BW
LUMIVAR_AVX512BW_TARGET void mix_byte_run_512(const UInt32* v, long count, UInt32* out, int w) {
    const __m512i weight = _mm512_set1_epi32(w);
    long i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m512i a = _mm512_loadu_si512(v + i);
        const __m512i b = _mm512_loadu_si512(v + i + 1);
        const __m512i d = _mm512_mullo_epi32(_mm512_sub_epi32(a, b), weight);
        // The zero-masked form: the plain one's undefined source trips the compiler's warning.
        _mm512_storeu_si512(
            out + i,
            _mm512_add_epi32(b, _mm512_maskz_srai_epi32(__mmask16(0xFFFF), d, kByteWeightBits)));
    }
    mix_byte_run_base(v + i, count - i, out + i, w);
}
#endif

// Words to bytes at most 255, in place: each step's words are read before its bytes, which lie
// within words already read, are written.
void narrow_base(UInt32* words, long n, long i) {
    auto* bytes = reinterpret_cast<UInt8*>(words);
    for (; i < n; ++i) bytes[i] = UInt8(std::min<UInt32>(words[i], 255));
}

[[gnu::target("avx2")]] void narrow_wide(UInt32* words, long n) {
    auto* bytes = reinterpret_cast<UInt8*>(words);
    const __m256i top = _mm256_set1_epi32(255);
    long i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i a =
            _mm256_min_epu32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + i)), top);
        const __m256i b = _mm256_min_epu32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + i + 8)), top);
        const __m256i w = _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
        const __m128i v =
            _mm_packus_epi16(_mm256_castsi256_si128(w), _mm256_extracti128_si256(w, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + i), v);
    }
    narrow_base(words, n, i);
}

// out[c * out_stride + r] = in[r * in_stride + c] for r below rows and c below columns.
void transpose_base(const UInt32* in, long in_stride, UInt32* out, long out_stride, long rows,
                    long columns) {
    for (long r = 0; r < rows; ++r)
        for (long c = 0; c < columns; ++c)
            out[size_t(c) * size_t(out_stride) + size_t(r)] =
                in[size_t(r) * size_t(in_stride) + size_t(c)];
}

// The same, eight by eight in vector lanes, the edges value by value.
[[gnu::target("avx2")]] void transpose_wide(const UInt32* in, long in_stride, UInt32* out,
                                            long out_stride, long rows, long columns) {
    const long R = rows & ~7L, C = columns & ~7L;
    for (long r = 0; r < R; r += 8)
        for (long c = 0; c < C; c += 8) {
            __m256i x[8], y[8];
            for (int k = 0; k < 8; ++k)
                x[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(
                    in + size_t(r + k) * size_t(in_stride) + size_t(c)));
            for (int k = 0; k < 8; k += 2) {
                y[k] = _mm256_unpacklo_epi32(x[k], x[k + 1]);
                y[k + 1] = _mm256_unpackhi_epi32(x[k], x[k + 1]);
            }
            for (int k = 0; k < 8; k += 4) {
                x[k] = _mm256_unpacklo_epi64(y[k], y[k + 2]);
                x[k + 1] = _mm256_unpackhi_epi64(y[k], y[k + 2]);
                x[k + 2] = _mm256_unpacklo_epi64(y[k + 1], y[k + 3]);
                x[k + 3] = _mm256_unpackhi_epi64(y[k + 1], y[k + 3]);
            }
            // x[0..3] hold columns 0, 1, 2, 3 (low half) and 4, 5, 6, 7 (high half) of rows
            // 0-3, x[4..7] the same of rows 4-7.
            for (int k = 0; k < 4; ++k) {
                y[k] = _mm256_permute2x128_si256(x[k], x[k + 4], 0x20);
                y[k + 4] = _mm256_permute2x128_si256(x[k], x[k + 4], 0x31);
            }
            for (int k = 0; k < 8; ++k)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(
                                        out + size_t(c + k) * size_t(out_stride) + size_t(r)),
                                    y[k]);
        }
    if (C < columns)
        transpose_base(in + C, in_stride, out + size_t(C) * size_t(out_stride), out_stride, R,
                       columns - C);
    if (R < rows)
        transpose_base(in + size_t(R) * size_t(in_stride), in_stride, out + R, out_stride, rows - R,
                       columns);
}

// rows lines of 16 words, each from `from` (stride apart) to `to`, one after another, the
// lines on cache lines, written past the caches: the first shear's plane is read back only
// after far more than they hold has been written.
void put_lines_base(const UInt32* from, long stride, UInt32* to, long rows) {
    for (long j = 0; j < rows; ++j, to += 16, from += stride) std::memcpy(to, from, 64);
}

[[gnu::target("avx2")]] void put_lines_wide(const UInt32* from, long stride, UInt32* to,
                                            long rows) {
    for (long j = 0; j < rows; ++j, to += 16, from += stride) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 8));
        _mm256_stream_si256(reinterpret_cast<__m256i*>(to), a);
        _mm256_stream_si256(reinterpret_cast<__m256i*>(to + 8), b);
    }
}

bool has_avx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
MixRunFn colour_run() {
#if LUMIVAR_AVX512BW
    if (gSkewLanes >= 16) return mix_colour_run_512;
#endif
    return gSkewLanes >= 8 ? mix_colour_run_wide : mix_colour_run_base;
}
MixRunFn depth_run() { return gSkewLanes >= 8 ? mix_depth_run_wide : mix_depth_run_base; }
ByteRunFn byte_run() {
#if LUMIVAR_AVX512BW
    if (gSkewLanes >= 16) return mix_byte_run_512;
#endif
    return gSkewLanes >= 8 ? mix_byte_run_wide : mix_byte_run_base;
}
void narrow_to_bytes(UInt32* words, long n) {
    if (has_avx2()) return narrow_wide(words, n);
    narrow_base(words, n, 0);
}
void put_lines(const UInt32* from, long stride, UInt32* to, long rows) {
    if (has_avx2()) return put_lines_wide(from, stride, to, rows);
    put_lines_base(from, stride, to, rows);
}
// The lines put are seen by every thread after this (before the pass's end).
void lines_done() { _mm_sfence(); }
void transpose(const UInt32* in, long in_stride, UInt32* out, long out_stride, long rows,
               long columns) {
    if (has_avx2()) return transpose_wide(in, in_stride, out, out_stride, rows, columns);
    transpose_base(in, in_stride, out, out_stride, rows, columns);
}
#else
void put_lines(const UInt32* from, long stride, UInt32* to, long rows) {
    put_lines_base(from, stride, to, rows);
}
void lines_done() {}
void transpose(const UInt32* in, long in_stride, UInt32* out, long out_stride, long rows,
               long columns) {
    transpose_base(in, in_stride, out, out_stride, rows, columns);
}
MixRunFn colour_run() { return mix_colour_run_base; }
MixRunFn depth_run() { return mix_depth_run_base; }
ByteRunFn byte_run() { return mix_byte_run_base; }
void narrow_to_bytes(UInt32* words, long n) { narrow_base(words, n, 0); }
#endif

// The first shear's plane. While a turn is under way (kept) it outlives one plane, so
// that the next plane of the same size finds its pages already in place; at the turn's end it
// stays, with the workers' buffers, for the next turn (pages the system supplies afresh cost a
// fault and a clearing each, a third of a turn's time), unless they hold more than kKeptPlaneBytes,
// and goes back with the tile memory's reserve when the program is idle. Outside a turn it goes
// with the plane.
struct PassPlaneStore {
    std::unique_ptr<UInt32[]> one;
    size_t one_size = 0;
    // A byte source's plane (a layer mask's values) that the turn reads spans of, kept as one.
    std::unique_ptr<UInt8[]> source_bytes;
    size_t source_bytes_size = 0;
    int kept = 0;
    void release();
    // The memory held, the workers' buffers with it.
    size_t held_bytes() const;
};
PassPlaneStore pass_planes;
// About two planes of 6,000 x 6,000: larger turns give their pages back at once.
constexpr size_t kKeptPlaneBytes = size_t(300) << 20;

// The large planes of a turn are first touched in whole 2 MB pages where the system gives
// them for the asking: a fault each 2 MB instead of each 4 KB, which took as long as the shears.
void prefer_large_pages(const void* p, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kLarge = uintptr_t(2) << 20;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(p) + kLarge - 1) & ~(kLarge - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kLarge - 1);
    if (to <= from) return;
    madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#if defined(MADV_POPULATE_WRITE)
    // The faults themselves, zeroing every page, are shared among the free cores ahead of the
    // first writes, which would otherwise take them one by one on the calling thread. Where the
    // system does not populate, the writes fault as before.
    constexpr uintptr_t kShare = uintptr_t(8) << 20;
    const long shares = long((to - from + kShare - 1) / kShare);
    if (shares < 2 || omp_in_parallel()) return;
#pragma omp parallel for num_threads(WorkerTeam()) schedule(dynamic)
    for (long i = 0; i < shares; ++i) {
        const uintptr_t at = from + uintptr_t(i) * kShare;
        madvise(reinterpret_cast<void*>(at), std::min(kShare, to - at), MADV_POPULATE_WRITE);
    }
#endif
#else
    (void)p;
    (void)bytes;
#endif
}

// v holds n copies of value, its storage, when new, advised as prefer_large_pages does before
// any of it is touched.
void assign_large(std::vector<UInt32>& v, size_t n, UInt32 value) {
    if (v.capacity() < n) {
        std::vector<UInt32>().swap(v);
        v.reserve(n);
        prefer_large_pages(v.data(), n * sizeof(UInt32));
    }
    v.assign(n, value);
}

template <class T>
T* at_least(std::unique_ptr<T[]>& plane, size_t& size, size_t n) {
    if (size < n) {
        plane.reset();
        size = 0;
        plane.reset(new T[n]);
        prefer_large_pages(plane.get(), n * sizeof(T));
        size = n;
    }
    return plane.get();
}

struct PassPlanes {
    PassPlanes() = default;
    PassPlanes(const PassPlanes&) = delete;
    PassPlanes& operator=(const PassPlanes&) = delete;
    ~PassPlanes() {
        if (pass_planes.kept == 0) pass_planes.release();
    }
    // On a cache line, so that each strip's row is one whole line.
    UInt32* first(size_t n) const {
        UInt32* p = at_least(pass_planes.one, pass_planes.one_size, n + 16);
        return p + ((64 - reinterpret_cast<uintptr_t>(p) % 64) % 64) / sizeof(UInt32);
    }
    UInt8* source_bytes(size_t n) const {
        return at_least(pass_planes.source_bytes, pass_planes.source_bytes_size, n);
    }
};

}  // namespace

ShearPlan plan_rotation(long w, long h, double a) {
    ShearPlan p;
    p.w = w;
    p.h = h;
    if (!std::isfinite(a)) a = 0;
    a = std::fmod(a, 2 * kPi);
    while (a < -kPi) a += 2 * kPi;
    while (a > kPi) a -= 2 * kPi;
    p.r = a;
    if (a > kPi / 2) {
        p.r = a - kPi;
        p.half_turn = true;
    } else if (a < -kPi / 2) {
        p.r = a + kPi;
        p.half_turn = true;
    }
    const double ar = std::abs(p.r);
    p.w1 = long(std::trunc(double(w) + double(h) * std::tan(ar / 2) + 0.5));
    p.h2 = long(std::trunc(double(w) * std::sin(ar) + double(h) * std::cos(ar) + 0.5));
    p.w3 = long(std::trunc(double(h) * std::sin(ar) + double(w) * std::cos(ar) + 0.5));
    p.t = std::tan(p.r / 2);
    p.s = std::sin(p.r);
    return p;
}

namespace {

void skew_colour_span(const UInt32* v, long q0, long n, long m, const Shift& d, UInt32* out,
                      long k0, long k1, UInt32 fill, bool wet) {
    auto inner = [wet](UInt32 x) { return wet && x == 0 ? 0xFFFFFFFFu : x; };
    skew_span(
        v, q0, n, m, d, out, k0, k1, fill,
        [&](UInt32 first, const Shift& s) {
            return (first & 0x00FFFFFFu) | (mix_mask(fill, first, s.w) & 0xFF000000u);
        },
        [&](UInt32 last, const Shift& s) {
            return (last & 0x00FFFFFFu) | (mix_mask(last, fill, s.w) & 0xFF000000u);
        },
        [&](const UInt32* x, long count, UInt32* o, const Shift& s) {
            if (!wet) return colour_run()(x, count, o, s);
            // Where neither side holds wet paint none is made.
            for (long i = 0; i < count; ++i)
                o[i] =
                    x[i] == 0 && x[i + 1] == 0 ? 0u : mix_mask(inner(x[i]), inner(x[i + 1]), s.w);
        });
}

// weight, when not -1, is byte_weight's for the shift: the values are bytes and mix in integers.
void skew_depth_span(const UInt32* v, long q0, long n, long m, const Shift& d, UInt32* out, long k0,
                     long k1, UInt32 fill, int weight = -1) {
    skew_span(
        v, q0, n, m, d, out, k0, k1, fill, [](UInt32 first, const Shift&) { return first; },
        [](UInt32 last, const Shift&) { return last; },
        [weight](const UInt32* x, long count, UInt32* o, const Shift& s) {
            if (weight >= 0) return byte_run()(x, count, o, weight);
            depth_run()(x, count, o, s);
        });
}

// A plane kind's skew over destination values k0 .. k1, as skew_span reads its source; weight
// as skew_depth_span takes it.
void skew_kind(PlaneKind kind, const UInt32* v, long q0, long n, long m, const Shift& d,
               UInt32* out, long k0, long k1, UInt32 fill, int weight = -1) {
    switch (kind) {
        case PlaneKind::Colour:
            return skew_colour_span(v, q0, n, m, d, out, k0, k1, fill, false);
        case PlaneKind::Wet:
            return skew_colour_span(v, q0, n, m, d, out, k0, k1, fill, true);
        // A mask's values, one a word, blend as whole numbers with the ends kept, as depths do.
        case PlaneKind::Depth:
        case PlaneKind::Mask:
            return skew_depth_span(v, q0, n, m, d, out, k0, k1, fill, weight);
    }
}

}  // namespace

void skew(const UInt32* source, long n, long m, double d, UInt32* destination, UInt32 fill,
          bool wet) {
    skew_colour_span(source, 0, n, m, shift_of(d), destination, 0, m, fill, wet);
}

void skew_depth(const UInt32* source, long n, long m, double d, UInt32* destination, UInt32 fill) {
    skew_depth_span(source, 0, n, m, shift_of(d), destination, 0, m, fill);
}

namespace {

// A worker's buffer, at least as large as asked, its values left as they were: every pass
// writes what it reads, and the pages are first touched by the worker using them.
template <class T>
struct ScratchBuffer {
    std::unique_ptr<T[]> p;
    size_t size = 0;
    void at_least(size_t n) {
        if (size >= n) return;
        p.reset();
        size = 0;
        p.reset(new T[n]);
        size = n;
    }
    T* data() { return p.get(); }
    T& operator[](size_t i) { return p[i]; }
};

// One worker's rows and columns while a pass runs.
struct PassScratch {
    ScratchBuffer<UInt32> in, first, columns, shifted, band, out;
    // Fused: a block's first-shear rows, the band's rows of it made so far (kRingRows of them,
    // each slot's row in ring_rows), each row's columns the band reads, the source's span.
    ScratchBuffer<UInt32> strip, ring, span;
    ScratchBuffer<long> ring_rows;
    ScratchBuffer<std::pair<long, long>> row_columns;
    ScratchBuffer<UInt8> bytes;
    ScratchBuffer<std::pair<long, long>> reads;  // a band's first-pass rows, a column block each
    long held = -1;  // the band whose column shear the band holds
    size_t held_bytes() const {
        return (in.size + first.size + columns.size + shifted.size + band.size + out.size +
                strip.size + ring.size + span.size) *
                   sizeof(UInt32) +
               bytes.size + ring_rows.size * sizeof(long) +
               (row_columns.size + reads.size) * sizeof(std::pair<long, long>);
    }
};

// The workers' buffers, kept from plane to plane while a turn lasts, as the first shear's plane.
std::vector<PassScratch> kept_scratch;

void PassPlaneStore::release() {
    one.reset();
    one_size = 0;
    source_bytes.reset();
    source_bytes_size = 0;
    std::vector<PassScratch>().swap(kept_scratch);
}

size_t PassPlaneStore::held_bytes() const {
    size_t n = one_size * sizeof(UInt32) + source_bytes_size;
    for (const PassScratch& k : kept_scratch) n += k.held_bytes();
    return n;
}

// Runs body(i, scratch) for i below count: on one thread in order, reporting before every
// kReportEvery-th step (each step worth `step` rows or columns), or on a team of workers taking
// steps as they come free, the calling thread reporting before the team starts and then as the
// done steps pass every kReportEvery. A report that asks to stop ends the pass: false.
template <class Report, class Body>
bool run_pass(long count, long step, int team, std::vector<PassScratch>& scratch, Report report,
              Body body) {
    if (team <= 1) {
        for (long i = 0; i < count; ++i) {
            if ((i * step) % kReportEvery == 0 && report(i * step)) return false;
            body(i, scratch[size_t(omp_get_thread_num())]);
        }
        return true;
    }
    // The first report is made here, not left to the calling thread's first step: awake workers
    // can take all of a short pass's steps before it arrives, and a stop waiting would be missed.
    if (report(0)) return false;
    std::atomic<long> done{0};
    std::atomic<bool> halted{false};
    long reported = 0;
    const WorkerTeamHold team_hold(team);
#pragma omp parallel for num_threads(team) schedule(dynamic, 4)
    for (long i = 0; i < count; ++i) {
        if (halted.load(std::memory_order_relaxed)) continue;
        if (omp_get_thread_num() == 0) {
            const long d = done.load(std::memory_order_relaxed) * step;
            if (d - reported >= kReportEvery) {
                reported = d;
                if (report(d)) {
                    halted.store(true, std::memory_order_relaxed);
                    continue;
                }
            }
        }
        body(i, scratch[size_t(omp_get_thread_num())]);
        done.fetch_add(1, std::memory_order_relaxed);
    }
    return !halted.load();
}

// count rows of a plane from its row first into out, a row's values after another; bytes holds
// a row's worth of bytes for the reader's own use. Called from any of the turn's workers.
using PlaneRows = std::function<void(long first, long count, UInt32* out, UInt8* bytes)>;

// The first pass's rows read from their plane at a time.
constexpr long kReadRows = 8;

// count values of the source's row j from its value x (x and x + count within the row), as
// PlaneRows reads them: where they lie together in memory, else copied into buffer (room for
// count). Called from any of the turn's workers at once.
// where(j, x, &run), when set, tells where value x of row j lies in memory (null where it lies
// in no one place) and how many values from it lie there one after another (to its tile's edge),
// for asking memory for them ahead; a value takes value_bytes there.
struct RowSpans {
    std::function<const UInt32*(long j, long x, long count, UInt32* buffer)> read;
    std::function<const void*(long j, long x, long* run)> where;
    long value_bytes = 4;
};

// A turned row r made into row (plan.w3 values), which the maker's caller may then change.
using RowMaker = std::function<void(long r, UInt32* row)>;
// Where the turned rows go: into whole (plan.w3 values a row) when it is set; otherwise each
// band of rows from first is handed to band, on the worker that makes it, with a row's buffer
// and the maker of its rows, band making each in turn where it writes them: a row is put away
// while it is in the nearest cache, not a band's rows gathered first.
struct TurnedRows {
    UInt32* whole = nullptr;
    std::function<void(long first, long count, UInt32* row, const RowMaker& make)> band;
};

// bytes: every value the source gives and the fill are at most 255 (a mask's), so that depths
// and masks may mix in integers (byte_weight). Fused, the first shear is made a column block's
// rows at a time where the column shear reads them, from spans of the source's rows (spans, or
// else, for bytes, a plane of the source's bytes read first), so that its plane, which is larger
// than the picture, is never written and read back; the values are the three passes' own. A
// team alone is fused.
bool rotate_rows(const ShearPlan& p, const PlaneRows& source, PlaneKind kind, UInt32 fill,
                 const TurnedRows& out, TurnProgress* progress, int threads, bool bytes,
                 ShearForm form = ShearForm::Fused, const RowSpans* spans = nullptr) {
    const long W = p.w, H = p.h, W1 = p.w1, H2 = p.h2, W3 = p.w3;
    if (W < 1 || H < 1 || W1 < 1 || H2 < 1 || W3 < 1) return false;
    // Within a quarter turn the shears move at most a value a row or column (the column
    // blocks' gathers are sized for it).
    if (!(std::abs(p.s) <= 1 && std::abs(p.t) <= 1)) return false;
    bytes = bytes && (kind == PlaneKind::Depth || kind == PlaneKind::Mask);
    auto weight_of = [bytes](const Shift& sh) { return bytes ? byte_weight(sh) : -1; };
    auto run = [kind, fill, &weight_of](const UInt32* v, long n, long m, double d, UInt32* to) {
        const Shift sh = shift_of(d);
        skew_kind(kind, v, 0, n, m, sh, to, 0, m, fill, weight_of(sh));
    };
    // Every row and column is shifted by itself, so any number of workers gives the same
    // values; small planes are not worth a team. 0 takes the team WorkerTeam
    // gives.
    int team = threads > 0 ? threads : W * H < (1L << 16) ? 1 : WorkerTeam();
    if (omp_in_parallel()) team = 1;
    // Fused on a team alone: one worker, whom memory keeps waiting less than its own work, turns
    // a plane faster through the whole plane (a 4000 x 3000 layer in 48 ms against 63).
    const bool fused = form == ShearForm::Fused && (spans || bytes) && team > 1;
    // The first pass's plane is written whole before it is read: left uninitialised, and kept
    // from plane to plane while a turn lasts. It is laid out in strips of kColumnBlock columns,
    // each strip's rows one after another, so that the column shear reads a block of columns
    // as one run of memory rather than a line from each of its rows.
    const PassPlanes planes;
    UInt32* one = nullptr;
    UInt8* source_bytes = nullptr;
    const long strips = (W1 + kColumnBlock - 1) / kColumnBlock;
    auto strip_row = [&one, H](long strip, long j) {
        return one + (size_t(strip) * size_t(H) + size_t(j)) * size_t(kColumnBlock);
    };
    std::vector<PassScratch> own_scratch;
    std::vector<PassScratch>& scratch = pass_planes.kept > 0 ? kept_scratch : own_scratch;
    std::vector<double> offsets;
    std::vector<int> column_weights;
    std::vector<Shift> column_shifts, row_shifts;
    std::vector<int> row_weights;
    try {
        if (!fused)
            one = planes.first(size_t(strips) * size_t(kColumnBlock) * size_t(H));
        else if (!spans)
            source_bytes = planes.source_bytes(size_t(W) * size_t(H));
        if (scratch.size() < size_t(std::max(team, 1))) scratch.resize(size_t(std::max(team, 1)));
        for (PassScratch& k : scratch) {
            k.in.at_least(size_t(kReadRows) * size_t(W));
            k.first.at_least(size_t(kReadRows) * size_t(W1));
            k.reads.at_least(size_t(strips));
            k.bytes.at_least(size_t(kReadRows) * size_t(W));
            k.columns.at_least(size_t(kColumnBlock) * size_t(kBandGather));
            k.shifted.at_least(size_t(kColumnBlock) * size_t(kBandRows));
            k.band.at_least(size_t(kBandRows) * size_t(W1));
            if (!out.whole) k.out.at_least(size_t(W3));
            if (fused) {
                k.strip.at_least(size_t(kBandGather) * size_t(kColumnBlock));
                k.ring.at_least(size_t(kRingRows) * size_t(W1 + kColumnBlock) +
                                2 * size_t(kColumnBlock));
                k.ring_rows.at_least(size_t(kRingRows));
                k.row_columns.at_least(size_t(H));
                k.span.at_least(size_t(strips) * size_t(kColumnBlock) + 1);
            }
        }
        if (fused) {
            row_shifts.resize(size_t(H));
            row_weights.resize(size_t(H));
        }
        offsets.resize(size_t(H2));
        column_weights.resize(size_t(W1));
        column_shifts.resize(size_t(W1));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const double t = p.t, s = p.s, at = std::abs(t);
    const bool positive = p.r >= 0;
    // Each pass a third of the plane's share; a stop ends the turn at once.
    auto report = [progress](int pass, int passes, long of) {
        return [progress, pass, passes, of](long done) {
            if (!progress || !progress->report) return false;
            const float f =
                (float(pass) + float(passes) * float(done) / float(std::max(of, 1L))) / 3.0f;
            if (progress->report(progress->base + progress->span * f))
                for (TurnProgress* q = progress; q; q = q->whole) q->stopped = true;
            return progress->stopped;
        };
    };
    const long chunks = (H + kReadRows - 1) / kReadRows;
    // The column shear's shifts and, fused, the first shear's rows' (as the first pass takes
    // them), with their weights for bytes: a search each, shared by the team when there are
    // many.
    const double first = positive ? double(W - 1) * s : double(H - 1) * at * s;
    auto column_offset = [first, s](long i) { return first - double(i) * s; };
    const long shifted_lines = W1 + (fused ? H : 0);
    {
        const int among = bytes && shifted_lines >= 1024 ? team : 1;
        const WorkerTeamHold team_hold(among);
#pragma omp parallel for num_threads(among) schedule(static) if (among > 1)
        for (long i = 0; i < shifted_lines; ++i) {
            if (i < W1) {
                column_shifts[size_t(i)] = shift_of(column_offset(i));
                column_weights[size_t(i)] = weight_of(column_shifts[size_t(i)]);
            } else {
                const long j = i - W1;
                row_shifts[size_t(j)] =
                    shift_of(positive ? double(j) * t : double(H - 1) * at + double(j) * t);
                row_weights[size_t(j)] = weight_of(row_shifts[size_t(j)]);
            }
        }
    }

    if (fused && !spans) {
        // The source's bytes read whole first, a quarter of its words' memory.
        const bool read = run_pass(chunks, kReadRows, team, scratch,
                                   report(0, 1, chunks * kReadRows), [&](long c, PassScratch& k) {
                                       const long j0 = c * kReadRows,
                                                  n = std::min(H, j0 + kReadRows) - j0;
                                       source(j0, n, k.in.data(), k.bytes.data());
                                       UInt8* to = source_bytes + size_t(j0) * size_t(W);
                                       for (size_t i = 0; i < size_t(n) * size_t(W); ++i)
                                           to[i] = UInt8(k.in[i]);
                                   });
        if (!read) return false;
    } else if (fused && team <= 1 && report(0, 1, 1)(0)) {
        // Reported before any work as the passes report, whichever form runs.
        return false;
    }
    // Values x .. x + count of the first pass's row q, that is of the source's row q, or after a
    // half turn of its row from the bottom reversed.
    auto read_span = [&](long q, long x, long count, UInt32* buffer) {
        const long j = p.half_turn ? H - 1 - q : q, from = p.half_turn ? W - x - count : x;
        const UInt32* v = buffer;
        if (spans)
            v = spans->read(j, from, count, buffer);
        else
            std::copy_n(source_bytes + size_t(j) * size_t(W) + size_t(from), count, buffer);
        if (!p.half_turn) return v;
        if (v == buffer)
            std::reverse(buffer, buffer + count);
        else
            std::reverse_copy(v, v + count, buffer);
        return static_cast<const UInt32*>(buffer);
    };
    // Before a band's blocks: the columns whose shear reads each first-pass row for the band
    // (column i reads rows lo(i) .. hi(i), both moving one way as i grows, so that a row's
    // columns are neighbours), the ring's row length and no row in it.
    auto band_rows = [&](long r0, long r1, PassScratch& k) {
        long q_lo = H, q_hi = 0, width = 0;
        for (long b = 0; b < strips; ++b) {
            const auto [q0, q1] = k.reads[size_t(b)];
            if (q0 < q1) q_lo = std::min(q_lo, q0), q_hi = std::max(q_hi, q1);
        }
        auto lo = [&](long i) { return std::clamp(r0 - column_shifts[size_t(i)].g - 1, 0L, H); };
        auto hi = [&](long i) { return std::clamp(r1 - column_shifts[size_t(i)].g, 0L, H); };
        // Each row's first column and the first past it, found in one sweep of the rows: upward
        // when the columns' rows move down as i grows, else downward.
        const bool rising = W1 < 2 || column_shifts[0].g >= column_shifts[size_t(W1 - 1)].g;
        long a = 0, z = 0;
        for (long m = 0; m < q_hi - q_lo; ++m) {
            const long q = rising ? q_lo + m : q_hi - 1 - m;
            if (rising) {
                while (a < W1 && hi(a) <= q) ++a;
                while (z < W1 && lo(z) <= q) ++z;
            } else {
                while (a < W1 && lo(a) > q) ++a;
                while (z < W1 && hi(z) > q) ++z;
            }
            k.row_columns[size_t(q)] = {a, std::max(a, z)};
            width = std::max(width, z - a);
        }
        std::fill_n(k.ring_rows.data(), kRingRows, -1L);
        return width + kColumnBlock;
    };
    // The first pass's rows q0 .. q1 of the block of n columns from i0, into the worker's strip,
    // laid out as the first pass's plane lays out that block's strip: each row made once a band,
    // over the columns whose shear reads it, into the ring, where the next blocks find it. The
    // strip's other values are never read: they are taken from the ring's margins, a block's
    // width each side of every row. stride: the ring's row length with one margin.
    auto first_rows = [&](long i0, long n, long q0, long q1, long stride, PassScratch& k) {
        for (long q = q0; q < q1; ++q) {
            const size_t slot = size_t(q % kRingRows);
            UInt32* row = &k.ring[size_t(kColumnBlock) + slot * size_t(stride)];
            const auto [c0, c1] = k.row_columns[size_t(q)];
            if (k.ring_rows[slot] != q) {
                const Shift& sh = row_shifts[size_t(q)];
                const long lo = std::clamp(c0 - sh.g - 1, 0L, W);
                const long hi = std::clamp(c1 - sh.g, 0L, W);
                const UInt32* v =
                    lo < hi ? read_span(q, lo, hi - lo, k.span.data()) : k.span.data();
                skew_kind(kind, v, lo, W, W1, sh, row, c0, c1, fill, row_weights[size_t(q)]);
                k.ring_rows[slot] = q;
            }
            std::copy_n(row + (i0 - c0), n, &k.strip[size_t(q - q0) * size_t(kColumnBlock)]);
        }
    };
    // The rows a few at a time, read into the worker's rows; after a half turn from the bottom,
    // each reversed.
    const bool rows = fused || run_pass(
        chunks, kReadRows, team, scratch, report(0, 1, chunks * kReadRows),
        [&](long c, PassScratch& k) {
            const long j0 = c * kReadRows, j1 = std::min(H, j0 + kReadRows), n = j1 - j0;
            source(p.half_turn ? H - j1 : j0, n, k.in.data(), k.bytes.data());
            for (long j = j0; j < j1; ++j) {
                UInt32* row = &k.in[size_t(p.half_turn ? j1 - 1 - j : j - j0) * size_t(W)];
                if (p.half_turn) std::reverse(row, row + W);
                const double o = positive ? double(j) * t : double(H - 1) * at + double(j) * t;
                run(row, W, W1, o, &k.first[size_t(j - j0) * size_t(W1)]);
            }
            // Into the strips, each taking the chunk's rows as one run.
            for (long b = 0; b < strips; ++b) {
                const long i0 = b * kColumnBlock, m = std::min(kColumnBlock, W1 - i0);
                UInt32* to = strip_row(b, j0);
                const UInt32* from = &k.first[size_t(i0)];
                if (m == kColumnBlock)
                    put_lines(from, W1, to, n);
                else
                    for (long j = 0; j < n; ++j, to += kColumnBlock, from += W1)
                        std::copy_n(from, m, to);
            }
            lines_done();
        });
    if (!rows) return false;
    // The column shear and the last row shear together, a band of result rows at a time: the
    // band's rows of every column are shifted into the worker's band, whose rows are then
    // shifted into the result, so the columns' plane is never made whole. The columns go a
    // block at a time, each row's values read together rather than one far-apart value per row.
    // The last pass's offsets step by t from row to row, summed in order as one worker would.
    double o = positive ? -double(W - 1) * s * t : double(H2 - 1) * at - double(W - 1) * s * t;
    for (long r = 0; r < H2; ++r, o += t) offsets[size_t(r)] = o;
    const long bands = (H2 + kBandRows - 1) / kBandRows;
    // A band's column shear into the worker's band, its rows' shears into the result.
    auto column_half = [&](long band, PassScratch& k) {
        const long r0 = band * kBandRows, r1 = std::min(H2, r0 + kBandRows), R = r1 - r0;
        UInt32* rows_of_band = k.band.data();
        UInt32* gathered = k.columns.data();
        UInt32* shifted = k.shifted.data();
        // The rows of the first pass each block's columns read for the band.
        for (long i0 = 0; i0 < W1; i0 += kColumnBlock) {
            const long n = std::min(kColumnBlock, W1 - i0);
            long q0 = H, q1 = 0;
            for (long b = 0; b < n; ++b) {
                const long g = column_shifts[size_t(i0 + b)].g;
                const long lo = std::clamp(r0 - g - 1, 0L, H), hi = std::clamp(r1 - g, 0L, H);
                if (lo < hi) q0 = std::min(q0, lo), q1 = std::max(q1, hi);
            }
            k.reads[size_t(i0 / kColumnBlock)] = {q0, std::max(q1, q0)};
        }
        const long width = fused ? band_rows(r0, r1, k) : 0;
        for (long i0 = 0; i0 < W1; i0 += kColumnBlock) {
            const long n = std::min(kColumnBlock, W1 - i0);
            const auto [q0, q1] = k.reads[size_t(i0 / kColumnBlock)];
            const long Q = q1 - q0;
            if (fused) first_rows(i0, n, q0, q1, width, k);
            // A few blocks ahead asked of memory while this one is shifted: each block's run is
            // too short for the processor to find by itself.
            if (const long ahead = i0 / kColumnBlock + kPrefetchBlocks;
                fused && spans && spans->where && ahead < strips) {
                // The spans of the rows that block makes.
                const auto [a0, a1] = k.reads[size_t(ahead)];
                for (long q = a0; q < a1; ++q) {
                    if (k.ring_rows[size_t(q % kRingRows)] == q) continue;
                    const auto [c0, c1] = k.row_columns[size_t(q)];
                    const long g = row_shifts[size_t(q)].g;
                    const long lo = std::clamp(c0 - g - 1, 0L, W), hi = std::clamp(c1 - g, 0L, W);
                    if (lo >= hi) continue;
                    const long j = p.half_turn ? H - 1 - q : q;
                    // Tile by tile: a span across a tile's edge goes on in another tile.
                    for (long x = p.half_turn ? W - hi : lo,
                              left = std::min(hi - lo, kPrefetchValues);
                         left > 0;) {
                        long together = 0;
                        const auto* line = static_cast<const char*>(spans->where(j, x, &together));
                        if (!line || together <= 0) break;
                        const long piece = std::min(left, together);
                        const char* end = line + piece * spans->value_bytes;
                        for (const char* c = line - reinterpret_cast<uintptr_t>(line) % 64; c < end;
                             c += 64)
                            __builtin_prefetch(c);
                        x += piece;
                        left -= piece;
                    }
                }
            } else if (!fused && ahead < strips) {
                const auto [a0, a1] = k.reads[size_t(ahead)];
                for (const UInt32* line = strip_row(ahead, a0); line < strip_row(ahead, a1);
                     line += kColumnBlock)
                    __builtin_prefetch(line);
            }
            const UInt32* from = fused ? k.strip.data() : strip_row(i0 / kColumnBlock, q0);
            transpose(from, kColumnBlock, gathered, Q, Q, n);
            for (long b = 0; b < n; ++b)
                skew_kind(kind, &gathered[size_t(b) * size_t(Q)], q0, H, H2,
                          column_shifts[size_t(i0 + b)], &shifted[size_t(b) * size_t(R)], r0, r1,
                          fill, column_weights[size_t(i0 + b)]);
            transpose(shifted, R, rows_of_band + i0, W1, n, R);
        }
        k.held = band;
    };
    auto row_half = [&](long band, PassScratch& k) {
        if (k.held != band) column_half(band, k);
        const long r0 = band * kBandRows, r1 = std::min(H2, r0 + kBandRows);
        auto make = [&](long r, UInt32* to) {
            run(&k.band[size_t(r - r0) * size_t(W1)], W1, W3, offsets[size_t(r)], to);
        };
        if (out.whole)
            for (long r = r0; r < r1; ++r) make(r, out.whole + size_t(r) * size_t(W3));
        else
            out.band(r0, r1 - r0, k.out.data(), make);
        k.held = -1;
    };
    // Each band's two halves are steps of their own, so that progress reports (and stops) come
    // between them as between whole passes; the pair goes to one worker (run_pass's chunks
    // hold both), and a worker handed a band's second half alone makes the first itself.
    for (PassScratch& k : scratch) k.held = -1;
    // Fused from spans, the bands are the whole turn.
    const bool whole = fused && spans;
    return run_pass(
        2 * bands, kBandRows, team, scratch,
        whole ? report(0, 3, 2 * bands * kBandRows) : report(1, 2, 2 * bands * kBandRows),
        [&](long i, PassScratch& k) {
            if (i % 2 == 0)
                column_half(i / 2, k);
            else
                row_half(i / 2, k);
        });
}

// The turned rows into result, made to hold them all.
bool rotate_whole(const ShearPlan& p, const PlaneRows& source, PlaneKind kind, UInt32 fill,
                  std::vector<UInt32>& result, TurnProgress* progress, int threads, bool bytes,
                  ShearForm form = ShearForm::Fused, const RowSpans* spans = nullptr) {
    if (p.w3 < 1 || p.h2 < 1) return false;
    try {
        assign_large(result, size_t(p.w3) * size_t(p.h2), fill);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return rotate_rows(p, source, kind, fill, TurnedRows{result.data(), nullptr}, progress, threads,
                       bytes, form, spans);
}

}  // namespace

bool rotate_values(const ShearPlan& p, const std::vector<UInt32>& source, PlaneKind kind,
                   UInt32 fill, std::vector<UInt32>& result, TurnProgress* progress, int threads,
                   ShearForm form) {
    if (p.w < 1 || p.h < 1 || source.size() < size_t(p.w) * size_t(p.h)) return false;
    const PlaneRows rows = [&](long first, long count, UInt32* out, UInt8*) {
        std::copy_n(&source[size_t(first) * size_t(p.w)], size_t(count) * size_t(p.w), out);
    };
    const RowSpans spans{
        [&](long j, long x, long, UInt32*) { return &source[size_t(j) * size_t(p.w) + size_t(x)]; },
        nullptr};
    const size_t n = size_t(p.w) * size_t(p.h);
    const bool bytes = fill <= 255 && std::all_of(source.begin(), source.begin() + long(n),
                                                  [](UInt32 v) { return v <= 255; });
    return rotate_whole(p, rows, kind, fill, result, progress, threads, bytes, form,
                        form == ShearForm::Fused ? &spans : nullptr);
}

namespace {

double radians_of(double degrees) { return degrees * kPi / 180.0; }

bool fits(const ShearPlan& p) { return p.w3 >= 1 && p.h2 >= 1 && p.w3 <= kLargestCanvasSide && p.h2 <= kLargestCanvasSide; }

// Runs rows(y0, y1, worker) over bands of rows 0 .. h of a plane (its rows from `row`) that each
// lie within one row of tiles, on the team WorkerTeam gives (one for a small plane):
// every tile is read or written by one worker alone, each holding it once a row.
template <class Rows>
void by_tile_rows(long row, long h, int team, Rows rows) {
    std::vector<std::pair<long, long>> bands;
    for (long y = 0; y < h;) {
        const long at = row + y;
        const long tile = at >= 0 ? at / kTileSize : -((kTileSize - 1 - at) / kTileSize);
        const long end = std::min(h, (tile + 1) * kTileSize - row);
        bands.emplace_back(y, end);
        y = end;
    }
    const WorkerTeamHold team_hold(team);
#pragma omp parallel for num_threads(team) schedule(dynamic, 1)
    for (size_t i = 0; i < bands.size(); ++i)
        rows(bands[i].first, bands[i].second, omp_get_thread_num());
}

int plane_team(long w, long h) {
    return w * h < (1L << 16) || omp_in_parallel() ? 1 : WorkerTeam();
}

void write_plane(picture_database& db, long row, long column, long w, long h, std::vector<UInt32>& in) {
    IPictureDatabase* d = db;
    by_tile_rows(row, h, plane_team(w, h), [&](long y0, long y1, int) {
        d->pb_put_block(short(row + y0), short(column), short(y1 - y0), short(w), &in[size_t(y0) * size_t(w)]);
    });
}

// The rows of a plane of w values a row from (row, column), read from its tiles as words or, for
// a mask, one value a word; what lies outside the plane's grid reads 0.
PlaneRows plane_rows(picture_database& from, long row, long column, long w, bool mask) {
    IPictureDatabase* d = from;
    return [=](long first, long count, UInt32* out, UInt8* bytes) {
        if (!mask) {
            std::fill_n(out, size_t(count) * size_t(w), 0u);
            return d->pb_get_block(short(row + first), short(column), short(count), short(w), out);
        }
        for (long y = 0; y < count; ++y, out += w) {
            d->pb_get_mask_packed(short(row + first + y), short(column), short(w), bytes, false);
            std::copy(bytes, bytes + w, out);
        }
    };
}

// The same rows read a span at a time straight from the plane's tiles, every tile they cross
// held while the turn lasts, so that the workers read them at once without taking the tile
// store's sections a span.
class HeldRows {
public:
    HeldRows(picture_database& from, long row, long column, long w, long h)
        : row_(row), column_(column) {
        IPictureDatabase* d = from;
        y0_ = std::max(row, 0L);
        y1_ = std::min(row + h, long(d->GetYTiles()) * kTileSize);
        x0_ = std::max(column, 0L);
        x1_ = std::min(column + w, long(d->GetXTiles()) * kTileSize);
        if (y0_ < y1_ && x0_ < x1_)
            window_ = std::make_unique<tile_rows::RowWindow>(d, int(y0_), int(y1_ - 1), int(x0_),
                                                             int(x1_ - 1), false);
    }
    bool ok() const { return !window_ || window_->ok(); }
    // Spans of the plane's rows from (row, column), as plane_rows reads them.
    RowSpans spans() const {
        return RowSpans{
            [this](long j, long x, long count, UInt32* out) -> const UInt32* {
                const long y = row_ + j, at = column_ + x;
                if (!window_ || y < y0_ || y >= y1_) return std::fill_n(out, count, 0u), out;
                // Most spans lie in one tile that holds pixels: read where they are.
                if (at >= x0_ && at + count <= x1_ && at % kTileSize + count <= kTileSize)
                    if (const UInt32* v = window_->find(int(y), int(at))) return v;
                const long lo = std::clamp(x0_ - at, 0L, count),
                           hi = std::clamp(x1_ - at, lo, count);
                std::fill_n(out, lo, 0u);
                if (lo < hi) window_->get(int(y), int(at + lo), int(hi - lo), out + lo);
                std::fill(out + hi, out + count, 0u);
                return out;
            },
            [this](long j, long x, long* run) -> const void* {
                const long y = row_ + j, at = column_ + x;
                if (!window_ || y < y0_ || y >= y1_ || at < x0_ || at >= x1_) return nullptr;
                *run = std::min(kTileSize - at % kTileSize, x1_ - at);
                return window_->find(int(y), int(at));
            }};
    }

private:
    long row_, column_, y0_ = 0, y1_ = 0, x0_ = 0, x1_ = 0;
    std::unique_ptr<tile_rows::RowWindow> window_;
};

// A layer mask's rows over r (document pixels) read a span at a time straight from its tiles,
// all held, where r lies wholly on the mask's plane (ok() false otherwise): its values as
// layer_mask_rows reads them, a byte each.
class HeldMaskRows {
public:
    HeldMaskRows(const layer_mask& m, const Rect& r) {
        const Rect f = m.GetFullRect();
        if (!m.pixels.valid() || r.top < f.top || r.bottom > f.bottom || r.left < f.left ||
            r.right > f.right || r.bottom <= r.top || r.right <= r.left)
            return;
        IPictureDatabase* d = m.pixels;
        row_ = r.top - f.top;
        column_ = r.left - f.left;
        const long last_row = row_ + (r.bottom - r.top) - 1;
        const long last = column_ + (r.right - r.left) - 1;
        if (last_row >= long(d->GetYTiles()) * kTileSize ||
            last >= long(d->GetXTiles()) * kMaskTileWidth)
            return;
        // A mask tile's element holds four of its values, in order.
        window_ = std::make_unique<tile_rows::RowWindow>(d, int(row_), int(last_row),
                                                         int(column_ / 4), int(last / 4), false);
        if (!window_->ok()) window_.reset();
    }
    bool ok() const { return window_ != nullptr; }
    RowSpans spans() const {
        return RowSpans{
            [this](long j, long x, long count, UInt32* out) -> const UInt32* {
                const int y = int(row_ + j);
                for (long at = column_ + x, i = 0; i < count;) {
                    const long n = std::min(count - i, kMaskTileWidth - at % kMaskTileWidth);
                    UInt32 constant = 0;
                    if (const auto* v = reinterpret_cast<const UInt8*>(
                            window_->find(y, int(at / 4), &constant)))
                        std::copy_n(v + at % 4, n, out + i);
                    else
                        for (long e = 0; e < n; ++e)
                            out[i + e] = UInt8(constant >> (8 * ((at + e) & 3)));
                    i += n;
                    at += n;
                }
                return out;
            },
            [this](long j, long x, long* run) -> const void* {
                const long at = column_ + x;
                const auto* v =
                    reinterpret_cast<const UInt8*>(window_->find(int(row_ + j), int(at / 4)));
                *run = kMaskTileWidth - at % kMaskTileWidth;
                return v ? v + at % 4 : nullptr;
            },
            1};
    }

private:
    long row_ = 0, column_ = 0;
    std::unique_ptr<tile_rows::RowWindow> window_;
};

// The rows of a layer mask over r (document pixels), the outside value where it holds none;
// bytes holds kReadRows rows of them.
PlaneRows layer_mask_rows(const layer_mask& m, const Rect& r) {
    const long w = r.right - r.left;
    return [&m, r, w](long first, long count, UInt32* out, UInt8* bytes) {
        // Rows wholly on the mask's plane are read as one block, each tile taken once.
        const Rect f = m.GetFullRect();
        const long top = r.top + first;
        if (m.pixels.valid() && count <= kReadRows && top >= f.top && top + count <= f.bottom &&
            r.left >= f.left && r.right <= f.right) {
            IPictureDatabase* d = m.pixels;
            d->pb_get_mask_packed_block(short(top - f.top), short(r.left - f.left), short(count),
                                        short(w), bytes);
            std::copy(bytes, bytes + count * w, out);
            return;
        }
        for (long y = 0; y < count; ++y, out += w) {
            m.GetRow(short(r.top + first + y), r.left, short(w), bytes);
            std::copy(bytes, bytes + w, out);
        }
    };
}

// One plane of colours, depths or wet values, w x h at (row, column), turned into `result`, a
// new plane of the plan's result size holding it at (0, 0) of its own.
bool turned_plane(const ShearPlan& p, picture_database& from, long row, long column, PlaneKind kind,
                  UInt32 fill, std::vector<UInt32>& result, TurnProgress* progress = nullptr) {
    const HeldRows held(from, row, column, p.w, p.h);
    const RowSpans spans = held.spans();
    return rotate_whole(p, plane_rows(from, row, column, p.w, false), kind, fill, result, progress,
                        0, false, ShearForm::Fused, held.ok() ? &spans : nullptr);
}

// Turned rows written as they are made into `to` from (row, column): words, or a mask's values
// one a byte. A band's tiles are held while its rows are made, each row written into them past
// the caches as soon as it is made.
TurnedRows rows_into(const ShearPlan& p, picture_database& to, long row, long column, bool mask) {
    const long w = p.w3;
    IPictureDatabase* d = to;
    // Every value of the turned rectangle is written before the plane is read: the tiles it
    // covers whole are not filled first (a mask's tiles in whole elements of four values).
    const long h = p.h2;
    const int per = mask ? 4 : 1;
    const tile_rows::Covered whole{int(row), int(column / per), int(row + h),
                                   int((column + w) / per)};
    return TurnedRows{
        nullptr, [=](long first, long count, UInt32* values, const RowMaker& make) {
            const long y0 = std::max(row + first, 0L),
                       y1 = std::min(row + first + count, long(d->GetYTiles()) * kTileSize);
            const long x0 = std::max(column, 0L) / per,
                       x1 =
                           std::min((column + w + per - 1) / per, long(d->GetXTiles()) * kTileSize);
            // The part of a row on the plane's grid; what lies outside it is not written.
            const long lo = std::clamp(-column, 0L, w), hi = std::clamp(x1 * per - column, lo, w);
            std::unique_ptr<tile_rows::RowWindow> window;
            if (y0 < y1 && x0 < x1)
                window = std::make_unique<tile_rows::RowWindow>(d, int(y0), int(y1 - 1), int(x0),
                                                                int(x1 - 1), true, whole);
            for (long r = first; r < first + count; ++r) {
                make(r, values);
                const long y = row + r;
                if (!window || !window->ok() || y < y0 || y >= y1 || lo >= hi) continue;
                if (!mask) {
                    window->put_streaming(int(y), int(column + lo), int(hi - lo), values + lo);
                    continue;
                }
                // Packed in place, the row's bytes, whole elements of them and then the last
                // values one by one. A mask's plane starts at its first value.
                narrow_to_bytes(values, w);
                const auto* b = reinterpret_cast<const UInt8*>(values);
                const long words = hi / 4;
                window->put_streaming(int(y), 0, int(words), reinterpret_cast<const UInt32*>(b));
                if (words * 4 < hi)
                    std::memcpy(const_cast<UInt32*>(window->find(int(y), int(words))),
                                b + words * 4, size_t(hi - words * 4));
            }
            tile_rows::store_fence();
        }};
}

// The path state that turns a path about `from` (16.16) to land about `to`.
void set_path_rotation(double radians, long from_x, long from_y, long to_x, long to_y) {
    frisket_oldcenter_x = from_x;
    frisket_oldcenter_y = from_y;
    frisket_center_x = to_x;
    frisket_center_y = to_y;
    double a = std::fmod(radians, 2 * kPi);
    frisket_xx = frisket_yy = long(std::trunc(std::cos(a) * 65536.0 + (std::cos(a) < 0 ? -0.5 : 0.5)));
    frisket_yx = long(std::trunc(std::sin(a) * 65536.0 + (std::sin(a) < 0 ? -0.5 : 0.5)));
    frisket_xy = -frisket_yx;
}

void turn_paths(queue* paths) {
    rotate_frisket_queue(paths);
    frisket_bounds_queue(paths, false);
}

// Where the centre c (pixels) goes when turned about `from` and brought to `to`, by the
// fixed-point cosine and sine.
void turned_point(double degrees, double cx, double cy, double fx, double fy, double tx, double ty, double* x,
                  double* y) {
    const double C = distort_cos(radians_of(degrees)), S = distort_sin(radians_of(degrees));
    const double dx = cx - fx, dy = cy - fy;
    *x = tx + C * dx + S * dy;
    *y = ty - S * dx + C * dy;
}

bool is_image_layer(const cruiser* c) {
    const auto* l = dynamic_cast<const layer*>(c);
    return c && c->kind == kCruiserPicture && l && !l->is_document;
}

// The layer itself of the kind, or a group of that kind alone.
bool only_kind(cruiser* c, short kind) {
    if (c->kind != kCruiserGroup) return c->kind == kind;
    return static_cast<cruiser_group*>(c)->HasChildren() && group_queries::all_of_kind(c, kind);
}

std::vector<cruiser*> members(cruiser* c) {
    std::vector<cruiser*> out;
    auto* g = dynamic_cast<cruiser_group*>(c);
    if (!g || !g->children.next) return out;
    for (queue* q = g->children.next; q != &g->children; q = q->next) out.push_back(cruiser::FromLink(q));
    return out;
}

// The turn in progress: degrees, and the centre the layers turn about, before and after; the
// progress share of the layer being turned.
struct Turn {
    double degrees = 0;
    double from_x = 0, from_y = 0, to_x = 0, to_y = 0;
    TurnProgress* progress = nullptr;
};

// The share of plane i of n within the current layer's share.
TurnProgress* plane_share(const Turn& turn, TurnProgress& mine, int i, int n) {
    if (!turn.progress) return nullptr;
    mine = *turn.progress;
    mine.whole = turn.progress;
    mine.span = turn.progress->span / float(std::max(n, 1));
    mine.base = turn.progress->base + mine.span * float(i);
    return &mine;
}

// An image layer replaced, for undo, by a turned copy placed about the turn's centre. False when
// memory runs out (the layer is unchanged).
bool turn_image_layer(canvas* doc, layer* l, const Turn& turn) {
    const Rect b = l->bounds;
    const long W = b.right - b.left, H = b.bottom - b.top;
    if (W < 1 || H < 1 || !l->pd.valid()) return true;  // nothing to turn
    const ShearPlan p = plan_rotation(W, H, radians_of(turn.degrees));
    if (!fits(p)) {
        stop_alert(kSizeAlert);
        return false;
    }
    const long row = b.top - l->origin_v, column = b.left - l->origin_h;
    const UInt32 constant = l->pd->GetConstValue();
    // The layer mask is turned over the layer's bounds by the very shears of its pixels, so that
    // the two stay in register; what lay beyond the bounds covered nothing that shows.
    const bool masked = l->mask && l->mask->pixels.valid();
    const int planes = 1 + l->dd.valid() + l->fd.valid() + l->td.valid() + masked;
    double x = 0, y = 0;
    turned_point(turn.degrees, (double(b.left) + b.right) / 2, (double(b.top) + b.bottom) / 2, turn.from_x,
                 turn.from_y, turn.to_x, turn.to_y, &x, &y);
    const long left = long(std::floor(x - double(p.w3) / 2 + 0.5)), top = long(std::floor(y - double(p.h2) / 2 + 0.5));
    if (left < -kLargestCanvasSide || top < -kLargestCanvasSide || left + p.w3 > kLargestCanvasSide ||
        top + p.h2 > kLargestCanvasSide) {
        stop_alert(kSizeAlert);
        return false;
    }
    // The new layer and its planes are made first and the turned rows written into them as the
    // workers make them; the layer joins nothing until every plane is turned.
    const Rect R{short(top), short(left), short(top + p.h2), short(left + p.w3)};
    layer* n = make_floating_picture(doc, &R, constant);
    if (!n) {
        stop_alert(kNoMemoryAlert);
        return false;
    }
    n->origin_h = short(R.left - n->data_left);
    n->origin_v = short(R.top - n->data_top);
    bool made = true;
    if (l->dd.valid()) {
        picture_database::new_database(n->dd, n, n->width, n->height, l->dd);
        made = n->dd.valid();
    }
    if (made && l->fd.valid()) {
        picture_database::new_database(n->fd, n, n->width, n->height, l->fd);
        made = n->fd.valid();
    }
    if (made && l->td.valid()) {
        picture_database::new_database(n->td, n, n->width, n->height, l->td);
        made = n->td.valid();
    }
    if (made && masked) made = initialize_layer_mask(n, R, R, l->mask->outside_value);
    auto give_up = [n] {
        dispose_layer_mask(n);
        dispose_picture_scrap(n);
    };
    if (!made) {
        give_up();
        stop_alert(kNoMemoryAlert);
        return false;
    }
    // Each turned colour row's first and last pixel whose transparency is not the layer's
    // constant's: the bounds hold the turned pixels that show, not the transparent corners.
    std::vector<std::pair<long, long>> shows;
    try {
        shows.resize(size_t(p.h2));
    } catch (const std::bad_alloc&) {
        give_up();
        stop_alert(kNoMemoryAlert);
        return false;
    }
    const long W3 = p.w3;
    TurnedRows colour = rows_into(p, n->pd, n->data_top, n->data_left, false);
    colour.band = [&shows, W3, constant, put = colour.band](long first, long count, UInt32* buffer,
                                                            const RowMaker& make) {
        constexpr long kLook = 16;  // values tested together, which the compiler does in lanes
        put(first, count, buffer, [&](long r, UInt32* v) {
            make(r, v);
            auto showing = [&](long i) { return ((v[i] ^ constant) & 0xFF000000u) != 0; };
            auto any_showing = [&](long i) {
                UInt32 any = 0;
                for (long j = 0; j < kLook; ++j) any |= v[i + j] ^ constant;
                return (any & 0xFF000000u) != 0;
            };
            long lo = 0, hi = W3 - 1;
            while (lo + kLook <= W3 && !any_showing(lo)) lo += kLook;
            while (lo < W3 && !showing(lo)) ++lo;
            while (hi - kLook >= lo && !any_showing(hi - kLook + 1)) hi -= kLook;
            while (hi > lo && !showing(hi)) --hi;
            shows[size_t(r)] = lo < W3 ? std::pair{lo, hi} : std::pair{-1L, -1L};
        });
    };
    TurnProgress share;
    int at = 0;
    auto turned = [&](picture_database& db, PlaneKind kind, const TurnedRows& into) {
        // Read straight from the tiles where they can all be held, else through the first
        // shear's own plane.
        const HeldRows held(db, row, column, W, H);
        const RowSpans spans = held.spans();
        return rotate_rows(p, plane_rows(db, row, column, W, kind == PlaneKind::Mask), kind,
                           kind == PlaneKind::Colour ? constant : db->GetConstValue(), into,
                           plane_share(turn, share, at++, planes), 0, false, ShearForm::Fused,
                           held.ok() ? &spans : nullptr);
    };
    auto into = [&](picture_database& db) {
        return rows_into(p, db, n->data_top, n->data_left, false);
    };
    bool ok = turned(l->pd, PlaneKind::Colour, colour) &&
              (!l->dd.valid() || turned(l->dd, PlaneKind::Depth, into(n->dd))) &&
              (!l->fd.valid() || turned(l->fd, PlaneKind::Wet, into(n->fd))) &&
              (!l->td.valid() || turned(l->td, PlaneKind::Wet, into(n->td)));
    if (ok && masked) {
        const HeldMaskRows held(*l->mask, b);
        const RowSpans spans = held.spans();
        ok = rotate_rows(p, layer_mask_rows(*l->mask, b), PlaneKind::Mask, l->mask->outside_value,
                         rows_into(p, n->mask->pixels, 0, 0, true),
                         plane_share(turn, share, at++, planes), 0, true, ShearForm::Fused,
                         held.ok() ? &spans : nullptr);
    }
    // The layer's channels go with it, each by its own rotation in register with the pixels.
    if (ok && l->masks.next)
        for (queue* q = l->masks.next; q != &l->masks && ok; q = q->next)
            ok = rotate_layer_channel(reinterpret_cast<const user_mask*>(q), row, column, W, H,
                                      radians_of(turn.degrees), n, n->data_top, n->data_left, p.w3, p.h2);
    if (!ok) {
        give_up();
        if (!turn.progress || !turn.progress->stopped) stop_alert(kNoMemoryAlert);
        return false;
    }
    long t = p.h2, lft = p.w3, btm = -1, rgt = -1;
    for (long k = 0; k < p.h2; ++k)
        if (const auto [lo, hi] = shows[size_t(k)]; lo >= 0) {
            t = std::min(t, k);
            btm = k;
            lft = std::min(lft, lo);
            rgt = std::max(rgt, hi);
        }
    n->bounds = btm < 0 ? R : Rect{short(R.top + t), short(R.left + lft), short(R.top + btm + 1), short(R.left + rgt + 1)};
    n->name = l->name;
    n->note = l->note;
    n->nest_level = l->nest_level;  // the Layers palette and stored files keep its group depth
    n->opacity = l->opacity;
    n->composite_method = l->composite_method;
    n->composite_depth = l->composite_depth;
    // The turned corners are clear only through the layer's own mask: a layer drawn without it
    // takes it on, the selection's limits off; one with it or with paths keeps its modes.
    n->layer_flags[kLayerOwnMaskInverted] = l->layer_flags[kLayerOwnMaskInverted];
    const bool keeps = l->layer_flags[kLayerOwnMaskUsed] || has_paths(l);
    n->layer_flags[kLayerOwnMaskUsed] = 1;
    n->selection_flags[kSelMaskWithoutPaths] = l->selection_flags[kSelMaskWithoutPaths];
    n->selection_flags[kSelDrawModeInside] = keeps ? l->selection_flags[kSelDrawModeInside] : 0;
    n->selection_flags[kSelDrawModeOn] = keeps ? l->selection_flags[kSelDrawModeOn] : 0;
    n->feather_set = l->feather_set;
    n->feather = l->feather;
    n->selected = l->selected;
    n->flags = l->flags;
    if (has_paths(l)) {
        if (!n->friskets.next) initqueue(&n->friskets);
        copy_frisket_queue(&n->friskets, &l->friskets);
        // A layer's paths lie in its planes' coordinates.
        set_path_rotation(radians_of(turn.degrees), column * 65536 + W * 32768, row * 65536 + H * 32768,
                          long(n->data_left) * 65536 + p.w3 * 32768, long(n->data_top) * 65536 + p.h2 * 32768);
        turn_paths(&n->friskets);
    }
    if (masked) {
        n->mask->enabled = l->mask->enabled;
        n->mask->linked = l->mask->linked;
        n->mask->name = l->mask->name;
        n->mask->color = l->mask->color;
        n->mask->opacity = l->mask->opacity;
        // The turned values lie on R, the plane's first value at R's top-left.
        n->mask->origin_rect = n->bounds;
        n->mask->mask_rect = R;
        layer_mask_trans_rect(n->mask->mask_rect, n->bounds.top, n->bounds.left, false);
        layer_mask_cover_oversize(n, doc->bounds, true);
    }
    if (l->digital_wet && dsvc().make_digital_wet) dsvc().make_digital_wet(n);
    Rect old = b;
    inval_picture_rect(doc, &old);
    if (replace_layer_for_undo(doc, l, n)) set_floating_picture(doc, n);
    n->SetCacheDirty(true);
    Rect now = n->bounds;
    inval_picture_rect(doc, &now);
    return true;
}

// The shapes' points turned about the turn's centre, brought to its new place.
struct ShapeTurn {
    double C, S, fx, fy, tx, ty;
};
void turn_point(void* context, BPoint* q) {
    const auto* t = static_cast<const ShapeTurn*>(context);
    const double dx = double(q->x) / 65536.0 - t->fx, dy = double(q->y) / 65536.0 - t->fy;
    q->x = SInt32(std::lround((t->tx + t->C * dx + t->S * dy) * 65536.0));
    q->y = SInt32(std::lround((t->ty - t->S * dx + t->C * dy) * 65536.0));
}

bool turn_layer(canvas* doc, cruiser* c, const Turn& turn) {
    if (c->kind == kCruiserGroup) {
        auto* g = static_cast<cruiser_group*>(c);
        add_undo_group_bounds(g);
        const std::vector<cruiser*> all = members(c);
        Turn each = turn;
        TurnProgress share;
        for (size_t i = 0; i < all.size(); ++i) {
            each.progress = plane_share(turn, share, int(i), int(all.size()));
            if (!turn_layer(doc, all[i], each)) return false;
        }
        compute_group_rect(g);
        return true;
    }
    if (c->kind == kCruiserShape) {
        ShapeTurn t{distort_cos(radians_of(turn.degrees)), distort_sin(radians_of(turn.degrees)), turn.from_x,
                    turn.from_y, turn.to_x, turn.to_y};
        Rect r = c->bounds;
        inval_picture_rect(doc, &r);
        transform_shape(c, turn_point, &t);
        r = c->bounds;
        inval_picture_rect(doc, &r);
        return true;
    }
    if (is_image_layer(c)) return turn_image_layer(doc, static_cast<layer*>(c), turn);
    return true;  // other kinds stay as they are
}

// The canvas's own planes, channels and paths; the old ones go into the open record.
bool turn_canvas(canvas* doc, const ShearPlan& p, double radians, const Turn& turn) {
    undo_stack_entry* e = newest_entry(&doc->undo_queue);
    const UInt32 back = (rotate_background_colour ? rotate_background_colour() : doc->paper_color) | 0xFF000000u;
    std::vector<UInt32> colour, depth, wet;
    TurnProgress share;
    const int planes = 1 + doc->dd.valid() + doc->fd.valid();
    if (!turned_plane(p, doc->pd, 0, 0, PlaneKind::Colour, back, colour, plane_share(turn, share, 0, planes)) ||
        (doc->dd.valid() && !turned_plane(p, doc->dd, 0, 0, PlaneKind::Depth, doc->dd->GetConstValue(), depth,
                                          plane_share(turn, share, 1, planes))) ||
        (doc->fd.valid() && !turned_plane(p, doc->fd, 0, 0, PlaneKind::Wet, doc->fd->GetConstValue(), wet,
                                          plane_share(turn, share, planes - 1, planes))))
        return false;
    // Every new plane is made before anything changes.
    picture_database pd, dd, fd;
    picture_database::new_database(pd, doc, short(p.w3), short(p.h2), back, doc->pd->GetType(), doc->pd.flag, 0, 0);
    if (doc->dd.valid()) picture_database::new_database(dd, doc, short(p.w3), short(p.h2), doc->dd);
    if (doc->fd.valid()) picture_database::new_database(fd, doc, short(p.w3), short(p.h2), doc->fd);
    std::vector<user_mask*> channels;
    std::vector<picture_database> masks;
    bool made = pd.valid() && (!doc->dd.valid() || dd.valid()) && (!doc->fd.valid() || fd.valid());
    if (made && doc->masks.next)
        for (queue* q = doc->masks.next; q != &doc->masks && made; q = q->next) {
            auto* m = reinterpret_cast<user_mask*>(q);
            if (!m->pixels.valid()) continue;
            // A channel turns by its own rotation, what no value reaches cleared, fitted to the
            // turned canvas in register with its pixels.
            masks.emplace_back();
            made = rotate_channel_onto(m, p.w, p.h, radians, p.w3, p.h2, masks.back(), 0);
            if (made) channels.push_back(m);
        }
    picture_data_swap* s = made && e ? append_picture_swap(e, doc, true) : nullptr;
    if (!made || (e && !s)) {
        for (picture_database* d : {&pd, &dd, &fd}) RIP_dispose_database(*d);
        for (picture_database& d : masks) RIP_dispose_database(d);
        return false;
    }
    write_plane(pd, 0, 0, p.w3, p.h2, colour);
    if (!depth.empty()) write_plane(dd, 0, 0, p.w3, p.h2, depth);
    if (!wet.empty()) write_plane(fd, 0, 0, p.w3, p.h2, wet);
    if (s && has_paths(doc)) copy_frisket_queue(&s->friskets, &doc->friskets);
    adopt_document_planes(doc, e, s, pd, dd, fd, channels, masks);
    if (has_paths(doc)) {
        set_path_rotation(radians, long(doc->width) * 32768, long(doc->height) * 32768, p.w3 * 32768, p.h2 * 32768);
        turn_paths(&doc->friskets);
    }
    doc->width = short(p.w3);
    doc->height = short(p.h2);
    doc->bounds = {0, 0, short(p.h2), short(p.w3)};
    const Rect whole = doc->bounds;
    doc->mask_rect = whole;
    doc->selection_layer_rect = whole;
    doc->changed = true;
    return true;
}

std::vector<cruiser*>* collecting = nullptr;

std::vector<cruiser*> top_layers(canvas* doc) {
    std::vector<cruiser*> out;
    if (!doc->children.next) return out;
    for (queue* q = doc->children.next; q != &doc->children; q = q->next) out.push_back(cruiser::FromLink(q));
    return out;
}

void after_change(canvas* doc) {
    if (dsvc().empty_thumbnails) dsvc().empty_thumbnails(doc);
    if (canvas_size_view_changed) canvas_size_view_changed(doc);
    Rect r{0, 0, doc->height, doc->width};
    inval_picture_rect(doc, &r);
    if (selection_services().menu_update) selection_services().menu_update();
    mask_list_reset();
    doc->clone_source_invalid = 1;
}

// The progress display over a whole turn; its reports ask whether to stop.
struct TurnDisplay {
    TurnProgress whole, part;
    TurnDisplay() {
        unsigned char text[256] = {0};
        if (dsvc().get_index_string) dsvc().get_index_string(text, kMessagesList, kRotateTitle);
        // A turn can take seconds: the display shows after half a second, so that it can be
        // stopped.
        if (dsvc().wk_start_after)
            dsvc().wk_start_after(text, kDisplayDelay);
        else if (dsvc().wk_start)
            dsvc().wk_start(text);
        whole.report = dsvc().wk_fraction;
        ++pass_planes.kept;
    }
    ~TurnDisplay() {
        if (--pass_planes.kept == 0 && pass_planes.held_bytes() > kKeptPlaneBytes)
            pass_planes.release();
        if (dsvc().wk_done) dsvc().wk_done();
    }
    TurnDisplay(const TurnDisplay&) = delete;
    TurnDisplay& operator=(const TurnDisplay&) = delete;
    // The share of item i of n.
    TurnProgress* share(int i, int n) {
        part = whole;
        part.whole = &whole;
        part.span = 1.0f / float(std::max(n, 1));
        part.base = part.span * float(i);
        return &part;
    }
    bool stopped() const { return whole.stopped; }
};

void rec_rotate(bool canvas_too, double degrees) {
    const token_writer w{nullptr};
    w.header(canvas_too ? kCanvasRotateToken : kRotateLayersToken, kTokenLength);
    const float v = float(degrees);
    w.put(&v, 4, kElementLongs);
}

}  // namespace

bool do_rotate_document(double degrees, bool ask) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !std::isfinite(degrees)) return false;
    const ShearPlan p = plan_rotation(doc->width, doc->height, radians_of(degrees));
    // Refused before anything is asked, made or recorded.
    if (!fits(p)) {
        stop_alert(kSizeAlert);
        return false;
    }
    if (commit_for_rotate && !commit_for_rotate(doc, ask)) return false;
    if (!init_other_undo(doc, kUndoWholeCanvas, kCanvasRotateToken, false) && !doc->undo_off) {
        stop_alert(kNoMemoryAlert);
        return false;
    }
    if (dsvc().set_cursor) dsvc().set_cursor(kBusyCursor);
    const double old_w = doc->width, old_h = doc->height;
    std::vector<cruiser*> layers;
    for (cruiser* c : top_layers(doc)) layers.push_back(c);
    TurnDisplay display;
    const int items = int(layers.size()) + 1;
    Turn turn{degrees, 0, 0, 0, 0, display.share(0, items)};
    bool done = turn_canvas(doc, p, radians_of(degrees), turn);
    if (!done && !display.stopped()) stop_alert(kNoMemoryAlert);
    // The layers turn about the old centre and land about the new one.
    turn = {degrees, old_w / 2, old_h / 2, double(p.w3) / 2, double(p.h2) / 2, nullptr};
    for (size_t i = 0; i < layers.size(); ++i) {
        turn.progress = display.share(int(i) + 1, items);
        if (done && layers[i]->link.next) done = turn_layer(doc, layers[i], turn);
    }
    done_with_undo();
    if (!done) {
        // Never half turned: whatever was changed goes back.
        undo(true);
        after_change(doc);
        return false;
    }
    if (has_paths(doc)) change_friskets(doc);
    // The composition grids turn with the canvas about its centre.
    doc->RotateGoldenGrid(radians_of(degrees), short(old_w), short(old_h));
    doc->RotateLayoutGrid(radians_of(degrees), short(old_w), short(old_h));
    after_change(doc);
    rec_rotate(true, degrees);
    return true;
}

void rotate_document() {
    double degrees = 0;
    if (!canvas::main_buffer || !rotate_canvas_parameters || !rotate_canvas_parameters(&degrees)) return;
    do_rotate_document(degrees, true);
}

bool perform_rotate(double degrees) {
    canvas* doc = canvas::main_buffer;
    cruiser* current = doc ? doc->floating_picture : nullptr;
    if (!current || !std::isfinite(degrees)) return false;
    const bool shapes = only_kind(current, kCruiserShape), images = only_kind(current, kCruiserPicture);
    if (!shapes && !images) return false;
    std::vector<cruiser*> chosen;
    collecting = &chosen;
    for_all_selected_floaters([](cruiser* c) { collecting->push_back(c); });
    collecting = nullptr;
    if (std::find(chosen.begin(), chosen.end(), current) == chosen.end()) chosen.push_back(current);
    Turn turn{degrees, 0, 0, 0, 0};
    if (shapes) {
        // About the average of the selected layers' centres, in 16.16: a shape's from its exact
        // bounds, whole pixels would move the turn's centre by up to half a pixel.
        double x = 0, y = 0;
        for (cruiser* c : chosen) {
            if (c->kind == kCruiserShape) {
                const Bounds& b = static_cast<shape*>(c)->fixed_bounds;
                x += (double(b.min_x) + b.max_x) / 2;
                y += (double(b.min_y) + b.max_y) / 2;
            } else {
                x += (double(c->bounds.left) + c->bounds.right) * 32768.0;
                y += (double(c->bounds.top) + c->bounds.bottom) * 32768.0;
            }
        }
        turn.from_x = turn.to_x = std::trunc(x / double(chosen.size()) + 0.5) / 65536.0;
        turn.from_y = turn.to_y = std::trunc(y / double(chosen.size()) + 0.5) / 65536.0;
    } else {
        turn.from_x = turn.to_x = (double(current->bounds.left) + current->bounds.right) / 2;
        turn.from_y = turn.to_y = (double(current->bounds.top) + current->bounds.bottom) / 2;
    }
    if (!init_operations_undo(kRotateLayersToken, doc)) return false;
    bool done = true;
    {
        TurnDisplay display;
        for (size_t i = 0; i < chosen.size(); ++i) {
            turn.progress = display.share(int(i), int(chosen.size()));
            if (done && chosen[i]->link.next) done = turn_layer(doc, chosen[i], turn);
        }
    }
    done_with_undo();
    if (!done) {
        undo(true);
        return false;
    }
    doc->changed = true;
    mask_list_reset();
    if (selection_services().menu_update) selection_services().menu_update();
    rec_rotate(false, degrees);
    return true;
}

namespace {

// Exactly the header and a finite angle from -360 to 360.
bool read_angle(session_channel* c, token_header* h, double* degrees) {
    if (!h || h->length != kTokenLength) return token_has_data(nullptr, 0);
    float v = 0;
    if (session_get_bytes(c, reinterpret_cast<char*>(&v), 4, kElementLongs)) return false;
    if (!std::isfinite(v) || v < -360.0f || v > 360.0f) return false;
    *degrees = v;
    return true;
}

bool proc_angle(short mode, session_channel* c, token_header* h, char** text, bool canvas_too, script_handler self) {
    const char* keyword = canvas_too ? "canvas_rotate" : "rotate";
    const short token = canvas_too ? kCanvasRotateToken : kRotateLayersToken;
    double degrees = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword(keyword, self);
            register_token(token, self,
                           canvas_too ? kTokenNeedsDocument : kTokenNeedsDocument | kTokenNeedsSelectionOrLayer);
            return true;
        case kScriptTextToToken: {
            if (!text || !kw_real_in(text, nullptr, &degrees, -360, 360) || !assure_eol(text)) return false;
            const token_writer w{c};
            w.header(token, kTokenLength);
            const float v = float(degrees);
            w.put(&v, 4, kElementLongs);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_angle(c, h, &degrees)) return false;
            char line[64];
            std::snprintf(line, sizeof line, "%s %6.2f\n", keyword, degrees);
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read_angle(c, h, &degrees) || !canvas::main_buffer) return false;
            if (canvas_too)
                do_rotate_document(degrees, true);
            else
                perform_rotate(degrees);
            return true;
        case kScriptListElements:
            if (!h || h->length != kTokenLength) return false;
            add_sl_slider_float(kAngleLabel, get_session_offset(c), -360.0f, 360.0f, 1.0f, 5);
            return session_get_bytes(c, nullptr, 4, kElementLongs) == 0;
        default:
            return true;
    }
}

}  // namespace

bool proc_rotate(short mode, session_channel* c, token_header* h, char** text, bool) {
    return proc_angle(mode, c, h, text, false, proc_rotate);
}
bool proc_canvas_rotate(short mode, session_channel* c, token_header* h, char** text, bool) {
    return proc_angle(mode, c, h, text, true, proc_canvas_rotate);
}

void install_rotate() {
    static const script_handler handlers[] = {proc_rotate, proc_canvas_rotate};
    add_script_handlers(handlers, 2);
    // Between turns only: the planes are not given back while a turn uses them.
    TileMemory::AlsoReturn([] {
        if (pass_planes.kept == 0) pass_planes.release();
    });
}
