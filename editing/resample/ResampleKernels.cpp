#include "editing/resample/ResampleKernels.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
#include <omp.h>

#include <memory>
#include <new>
#include <utility>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "platform/core/FixMath.h"
#include "platform/core/MacMemory.h"

namespace {

constexpr long kMaxExtent = 32767;

SInt16 (*gCubicTable)[4] = nullptr;
float (*gCubic4x4Table)[4] = nullptr;

template <class T>
std::unique_ptr<T[]> Buffer(long n) {
    return std::unique_ptr<T[]>(new (std::nothrow) T[size_t(n)]());
}

// Truncation toward zero that saturates instead of overflowing.
SInt32 TruncInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return SInt32(-2147483647 - 1);
    return SInt32(v);
}

double ClampTo(double v, double low, double high) { return v > high ? high : v < low ? low : v; }

bool AbortRequested() {
    auto test = document_services().test_abort;
    return test && test();
}

struct Job {
    long sh, sw, dh, dw;
    resize_row_proc source;
    void* source_context;
    resize_row_proc sink;
    void* sink_context;
    bool abortable;
    double minimum, maximum;
    // Planes in memory instead of the callbacks, each row at its stride; the destination rows
    // from first to before end are made (the whole plane when streaming).
    const UInt32* from = nullptr;
    long from_stride = 0;
    UInt32* to = nullptr;
    long to_stride = 0;
    long first = 0, end = 0;

    // Source row r: a stream gives its rows in order and repeats its last; a plane in memory
    // gives row r, the last one below it.
    void Read(long r, UInt32* row) const {
        if (!from) {
            source(source_context, row);
            return;
        }
        std::memcpy(row, from + std::min(r, sh - 1) * from_stride, size_t(sw) * 4);
    }
    // Where destination row d is made: the plane's own row or, when streaming, scratch.
    UInt32* Target(long d, UInt32* scratch) const { return to ? to + d * to_stride : scratch; }
    // After every row the sink's answer comes first, then the user's stop request.
    short Put(UInt32* row) const {
        if (to) return kResizeDone;
        if (sink(sink_context, row) == 1) return kResizeStopped;
        if (abortable && AbortRequested()) return kResizeAborted;
        return kResizeDone;
    }
};

// The bit fields of the packed kinds, each resampled by itself.
struct Channels {
    int count;
    int shift[4];
    SInt32 max;
};

Channels ChannelsOf(tile_data_type kind) {
    if (kind == kResizeMask) return {1, {24, 0, 0, 0}, 255};
    if (kind == kResizeDyes) return {3, {20, 10, 0, 0}, 1023};
    return {4, {0, 8, 16, 24}, 255};
}

SInt32 Field(UInt32 e, const Channels& c, int i) {
    return SInt32((e >> c.shift[i]) & UInt32(c.max));
}

UInt32 Pack(const SInt32* v, const Channels& c) {
    UInt32 out = 0;
    for (int i = 0; i < c.count; ++i)
        out |= UInt32(std::clamp(v[i], SInt32(0), c.max)) << c.shift[i];
    return out;
}

float AsFloat(UInt32 bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
UInt32 FloatBits(float f) {
    UInt32 bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// The position of row row: a block's first row starts at row steps (the sum they make, exact
// in whole numbers), every later one a step on from the last.
inline Fixed StepsFrom(Fixed last, Fixed step, long row, long first) {
    return row == first ? Fixed(SInt64(step) * row) : Fixed(last + step);
}

// The 16.16 step between samples that puts the last destination sample on the last source one.
Fixed Step(long from, long to) { return to <= 1 ? 0 : FixRatio(short(from - 1), short(to - 1)); }
float StepFloat(long from, long to) { return to <= 1 ? 0.0f : float(from - 1) / float(to - 1); }

short CopyRows(const Job& j) {
    auto row = Buffer<UInt32>(j.sw);
    if (!row) return kResizeFailed;
    for (long r = j.first; r < j.end; ++r) {
        UInt32* out = j.Target(r, row.get());
        j.Read(r, out);
        if (short s = j.Put(out)) return s;
    }
    return kResizeDone;
}

// ---- bilinear

// Keeps the pair of consecutive source rows that destination row position iy needs and hands
// them to blend (upper, lower, whether iy is the last source row, destination).
template <class Position, class Blend>
short BilinearRows(const Job& j, Position rowPosition, Blend blend) {
    auto a = Buffer<UInt32>(j.sw), b = Buffer<UInt32>(j.sw), d = Buffer<UInt32>(j.dw);
    if (!a || !b || !d) return kResizeFailed;
    UInt32* upper = a.get();
    UInt32* lower = b.get();
    long i = 0;
    for (long row = j.first; row < j.end; ++row) {
        const long iy = rowPosition(row);
        if (row == j.first) {
            // The pair the first row needs, as the rows before it would have left it.
            i = std::max(0L, std::min(iy, j.sh - 2));
            j.Read(i, upper);
            if (j.sh > 1)
                j.Read(i + 1, lower);
            else
                lower = upper;
        }
        while (i < iy && i < j.sh - 2) {
            UInt32* spare = upper;
            j.Read(i + 2, spare);
            upper = lower;
            lower = spare;
            ++i;
        }
        UInt32* out = j.Target(row, d.get());
        blend(upper, lower, iy >= j.sh - 1, out);
        if (short s = j.Put(out)) return s;
    }
    return kResizeDone;
}

short BilinearPacked(const Job& j, const Channels& ch) {
    const Fixed xstep = Step(j.sw, j.dw), ystep = Step(j.sh, j.dh);
    Fixed y = 0;
    long fy = 0;
    return BilinearRows(
        j,
        [&](long row) {
            y = StepsFrom(y, ystep, row, j.first);
            fy = y & 0xFFFF;
            return long(y >> 16);
        },
        [&](const UInt32* upper, const UInt32* lower, bool last, UInt32* out) {
            Fixed x = 0;
            for (long k = 0; k < j.dw; ++k, x += xstep) {
                const long ix = std::min(long(x >> 16), j.sw - 1), ix1 = std::min(ix + 1, j.sw - 1);
                const SInt64 fx = x & 0xFFFF;
                SInt32 v[4];
                for (int c = 0; c < ch.count; ++c) {
                    const SInt64 p = Field(upper[ix], ch, c), q = Field(upper[ix1], ch, c);
                    const SInt64 r = Field(lower[ix], ch, c), s = Field(lower[ix1], ch, c);
                    const SInt64 top = p + (((q - p) * fx) >> 16);
                    const SInt64 bottom = r + (((s - r) * fx) >> 16);
                    v[c] = SInt32(last ? bottom : top + (((bottom - top) * fy) >> 16));
                }
                out[k] = Pack(v, ch);
            }
        });
}

// Integer elements: the differences are 32-bit, the blends double precision over 65535.
SInt32 LongLerp(SInt32 a, SInt32 b, long f) {
    const SInt32 diff = SInt32(UInt32(b) - UInt32(a));
    return TruncInt(double(a) + double(diff) * double(f) / 65535.0);
}

short BilinearInteger(const Job& j) {
    const Fixed xstep = Step(j.sw, j.dw), ystep = Step(j.sh, j.dh);
    Fixed y = 0;
    long fy = 0;
    return BilinearRows(
        j,
        [&](long row) {
            if (row > 0) y += ystep;
            fy = y & 0xFFFF;
            return long(y >> 16);
        },
        [&](const UInt32* upper, const UInt32* lower, bool last, UInt32* out) {
            Fixed x = 0;
            for (long k = 0; k < j.dw; ++k, x += xstep) {
                const long ix = std::min(long(x >> 16), j.sw - 1), ix1 = std::min(ix + 1, j.sw - 1);
                const long fx = x & 0xFFFF;
                const SInt32 top = LongLerp(SInt32(upper[ix]), SInt32(upper[ix1]), fx);
                const SInt32 bottom = LongLerp(SInt32(lower[ix]), SInt32(lower[ix1]), fx);
                out[k] = UInt32(last ? bottom : LongLerp(top, bottom, fy));
            }
        });
}

short BilinearFloat(const Job& j) {
    const float xstep = StepFloat(j.sw, j.dw), ystep = StepFloat(j.sh, j.dh);
    const float lastRow = float(j.sh - 1), lastColumn = float(j.sw - 1);
    float y = 0, fy = 0;
    return BilinearRows(
        j,
        [&](long row) {
            if (row > 0) y += ystep;
            const float at = std::min(y, lastRow);
            fy = at - std::floor(at);
            return long(std::floor(at));
        },
        [&](const UInt32* upper, const UInt32* lower, bool last, UInt32* out) {
            float x = 0;
            for (long k = 0; k < j.dw; ++k, x += xstep) {
                const float at = std::min(x, lastColumn);
                const long ix = std::min(long(std::floor(at)), j.sw - 1);
                const long ix1 = std::min(ix + 1, j.sw - 1);
                const float fx = at - std::floor(at);
                const float a = AsFloat(upper[ix]), b = AsFloat(upper[ix1]);
                const float c = AsFloat(lower[ix]), d = AsFloat(lower[ix1]);
                const float top = a + (b - a) * fx, bottom = c + (d - c) * fx;
                out[k] = FloatBits(last ? bottom : top + (bottom - top) * fy);
            }
        });
}

// ---- bicubic

// Takes in source rows so that the four intermediate rows hold the horizontal passes of rows
// iy - 1 to iy + 2, the top and bottom edge rows repeated, and hands them to vertical.
// horizontal (padded source row, one intermediate row of n values per destination column and
// channel); vertical (the four rows oldest first, destination row).
template <class T, class Position, class Horizontal, class Vertical>
short BicubicRows(const Job& j, int channels, Position rowPosition, Horizontal horizontal,
                  Vertical vertical) {
    const long n = j.dw * channels;
    auto padded = Buffer<UInt32>(j.sw + 2), d = Buffer<UInt32>(j.dw);
    std::unique_ptr<T[]> store[4] = {Buffer<T>(n), Buffer<T>(n), Buffer<T>(n), Buffer<T>(n)};
    if (!padded || !d || !store[0] || !store[1] || !store[2] || !store[3]) return kResizeFailed;
    T* rows[4] = {store[0].get(), store[1].get(), store[2].get(), store[3].get()};
    long r = 0;
    for (long row = j.first; row < j.end; ++row) {
        const long iy = rowPosition(row);
        // A block's first row takes in the four rows it needs, the first one repeated above.
        if (row == j.first) r = std::max(0L, iy - 1);
        while (r <= iy + 2) {
            if (r < j.sh) {
                j.Read(r, padded.get() + 1);
                padded[0] = padded[1];
                padded[size_t(j.sw) + 1] = padded[size_t(j.sw)];
            }
            std::rotate(rows, rows + 1, rows + 4);
            horizontal(padded.get(), rows[3]);
            if (r == 0) std::copy(rows[3], rows[3] + n, rows[2]);
            ++r;
        }
        UInt32* out = j.Target(row, d.get());
        vertical(rows, out);
        if (short s = j.Put(out)) return s;
    }
    return kResizeDone;
}

// The padded row's sample at source column c, the nearest edge pixel beyond the padding.
inline UInt32 Padded(const UInt32* padded, long c, long sw) {
    return padded[std::clamp(c, -1L, sw) + 1];
}

// The colour kind's two bicubic passes, four 8-bit channels a pixel at shifts 0, 8, 16 and 24:
// the packed kinds' integer sums of them, exact in 32 bits, taken in vector lanes where the
// processor has them; the same sums in any order are the same bits.
struct CubicColourPasses {
    // One source row's horizontal pass: per destination column four channel values, the sample
    // times 32. first and weights as BicubicPacked makes them.
    void (*horizontal)(const UInt32* padded, const long* first, const SInt16* const* weights,
                       long sw, long dw, SInt32* out);
    // The vertical pass of four intermediate rows, oldest first, by the weights w.
    void (*vertical)(SInt32* const* rows, const SInt16* w, long dw, UInt32* out);
};

inline void CubicColourColumn(const UInt32* padded, long ix, const SInt16* w, long sw,
                              SInt32* out) {
    UInt32 e[4];
    for (int t = 0; t < 4; ++t) e[t] = Padded(padded, ix - 1 + t, sw);
    for (int c = 0; c < 4; ++c) {
        const int sh = 8 * c;
        const SInt32 sum = w[0] * SInt32((e[0] >> sh) & 255) + w[1] * SInt32((e[1] >> sh) & 255) +
                           w[2] * SInt32((e[2] >> sh) & 255) + w[3] * SInt32((e[3] >> sh) & 255);
        out[c] = sum >> 8;
    }
}

inline UInt32 CubicColourPixel(SInt32* const* rows, SInt32 w0, SInt32 w1, SInt32 w2, SInt32 w3,
                               long at) {
    UInt32 packed = 0;
    for (int c = 0; c < 4; ++c) {
        const long i = at + c;
        const SInt32 sum = w0 * rows[0][i] + w1 * rows[1][i] + w2 * rows[2][i] + w3 * rows[3][i];
        packed |= UInt32(std::clamp((sum + 131072) >> 18, SInt32(0), SInt32(255))) << (8 * c);
    }
    return packed;
}

void CubicColourHorizontalBase(const UInt32* padded, const long* first,
                               const SInt16* const* weights, long sw, long dw, SInt32* out) {
    for (long k = 0; k < dw; ++k) CubicColourColumn(padded, first[k], weights[k], sw, out + 4 * k);
}

void CubicColourVerticalBase(SInt32* const* rows, const SInt16* w, long dw, UInt32* out) {
    for (long k = 0; k < dw; ++k) out[k] = CubicColourPixel(rows, w[0], w[1], w[2], w[3], 4 * k);
}

#if defined(__x86_64__) && defined(__GNUC__)
// A column whose four source pixels lie inside the row is two pairs of pixels, each widened to
// eight 32-bit lanes and multiplied by its two weights; the pairs' halves added give the sums.
[[gnu::target("avx2")]] void CubicColourHorizontalWide(const UInt32* padded, const long* first,
                                                       const SInt16* const* weights, long sw,
                                                       long dw, SInt32* out) {
    for (long k = 0; k < dw; ++k) {
        const long ix = first[k];
        const SInt16* w = weights[k];
        if (ix + 2 > sw) {
            CubicColourColumn(padded, ix, w, sw, out + 4 * k);
            continue;
        }
        // Padded index ix holds source column ix - 1.
        const UInt32* p = padded + ix;
        const __m256i a =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
        const __m256i b =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 2)));
        const __m256i wa = _mm256_setr_epi32(w[0], w[0], w[0], w[0], w[1], w[1], w[1], w[1]);
        const __m256i wb = _mm256_setr_epi32(w[2], w[2], w[2], w[2], w[3], w[3], w[3], w[3]);
        const __m256i s = _mm256_add_epi32(_mm256_mullo_epi32(a, wa), _mm256_mullo_epi32(b, wb));
        const __m128i sum =
            _mm_add_epi32(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * k), _mm_srai_epi32(sum, 8));
    }
}

// Two pixels' eight channel sums from element at of the four rows, rounded and shifted.
[[gnu::target("avx2")]] [[gnu::always_inline]] inline __m256i CubicColourSums(SInt32* const* rows,
                                                                              const __m256i* w,
                                                                              long at) {
    __m256i s[4];
    for (int r = 0; r < 4; ++r)
        s[r] = _mm256_mullo_epi32(
            w[r], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[r] + at)));
    const __m256i sum =
        _mm256_add_epi32(_mm256_add_epi32(s[0], s[1]), _mm256_add_epi32(s[2], s[3]));
    return _mm256_srai_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(131072)), 18);
}

// Four pixels a step: sixteen channel sums in two registers, packed with saturation, which
// clamps to 0 to 255 as the base code does.
[[gnu::target("avx2")]] void CubicColourVerticalWide(SInt32* const* rows, const SInt16* w, long dw,
                                                     UInt32* out) {
    const __m256i weights[4] = {_mm256_set1_epi32(w[0]), _mm256_set1_epi32(w[1]),
                                _mm256_set1_epi32(w[2]), _mm256_set1_epi32(w[3])};
    long k = 0;
    for (; k + 4 <= dw; k += 4) {
        const __m256i words =
            _mm256_permute4x64_epi64(_mm256_packs_epi32(CubicColourSums(rows, weights, 4 * k),
                                                        CubicColourSums(rows, weights, 4 * k + 8)),
                                     0xD8);
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm256_castsi256_si128(bytes));
    }
    for (; k < dw; ++k) out[k] = CubicColourPixel(rows, w[0], w[1], w[2], w[3], 4 * k);
}
#endif

const CubicColourPasses& ChosenCubicColourPasses() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const CubicColourPasses chosen =
        __builtin_cpu_supports("avx2")
            ? CubicColourPasses{CubicColourHorizontalWide, CubicColourVerticalWide}
            : CubicColourPasses{CubicColourHorizontalBase, CubicColourVerticalBase};
#else
    static const CubicColourPasses chosen{CubicColourHorizontalBase, CubicColourVerticalBase};
#endif
    return chosen;
}

short BicubicPacked(const Job& j, const Channels& ch) {
    const Fixed xstep = Step(j.sw, j.dw), ystep = Step(j.sh, j.dh);
    // Every row samples the same columns: their first padded index and weights, worked out once.
    auto first = Buffer<long>(j.dw);
    auto weights = Buffer<const SInt16*>(j.dw);
    if (!first || !weights) return kResizeFailed;
    Fixed x = 0;
    for (long k = 0; k < j.dw; ++k, x += xstep) {
        first[size_t(k)] = x >> 16;
        weights[size_t(k)] = cubic_table[(x >> 8) & 255];
    }
    const int n = ch.count;
    Fixed y = 0;
    auto rowPosition = [&](long row) {
        y = StepsFrom(y, ystep, row, j.first);
        return long(y >> 16);
    };
    if (ch.count == 4 && ch.shift[1] == 8 && ch.max == 255) {
        const CubicColourPasses& passes = ChosenCubicColourPasses();
        return BicubicRows<SInt32>(
            j, n, rowPosition,
            [&](const UInt32* padded, SInt32* out) {
                passes.horizontal(padded, first.get(), weights.get(), j.sw, j.dw, out);
            },
            [&](SInt32* const* rows, UInt32* out) {
                passes.vertical(rows, cubic_table[(y >> 8) & 255], j.dw, out);
            });
    }
    return BicubicRows<SInt32>(
        j, n, rowPosition,
        [&](const UInt32* padded, SInt32* out) {
            for (long k = 0; k < j.dw; ++k, out += n) {
                const long ix = first[size_t(k)];
                const SInt16* w = weights[size_t(k)];
                UInt32 e[4];
                for (int t = 0; t < 4; ++t) e[t] = Padded(padded, ix - 1 + t, j.sw);
                for (int c = 0; c < n; ++c) {
                    const int sh = ch.shift[c];
                    const UInt32 m = UInt32(ch.max);
                    const SInt32 sum = w[0] * SInt32((e[0] >> sh) & m) +
                                       w[1] * SInt32((e[1] >> sh) & m) +
                                       w[2] * SInt32((e[2] >> sh) & m) +
                                       w[3] * SInt32((e[3] >> sh) & m);
                    out[c] = sum >> 8;  // the sample times 32
                }
            }
        },
        [&](SInt32* const* rows, UInt32* out) {
            const SInt16* w = cubic_table[(y >> 8) & 255];
            const SInt32 w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3];
            const SInt32 *r0 = rows[0], *r1 = rows[1], *r2 = rows[2], *r3 = rows[3];
            for (long k = 0; k < j.dw; ++k) {
                UInt32 packed = 0;
                for (int c = 0; c < n; ++c) {
                    const long at = k * n + c;
                    // The 32-bit sum holds every intermediate of these 8- and 10-bit channels.
                    const SInt32 sum = w0 * r0[at] + w1 * r1[at] + w2 * r2[at] + w3 * r3[at];
                    const SInt32 v = std::clamp((sum + 131072) >> 18, SInt32(0), ch.max);
                    packed |= UInt32(v) << ch.shift[c];
                }
                out[k] = packed;
            }
        });
}

short BicubicInteger(const Job& j) {
    const Fixed xstep = Step(j.sw, j.dw), ystep = Step(j.sh, j.dh);
    const double low = TruncInt(j.minimum), high = TruncInt(j.maximum);
    Fixed y = 0;
    return BicubicRows<SInt32>(
        j, 1,
        [&](long row) {
            if (row > 0) y += ystep;
            return long(y >> 16);
        },
        [&](const UInt32* padded, SInt32* out) {
            Fixed x = 0;
            for (long k = 0; k < j.dw; ++k, x += xstep) {
                const long ix = x >> 16;
                const SInt16* w = cubic_table[(x >> 8) & 255];
                double sum = 0;
                for (int t = 0; t < 4; ++t)
                    sum += double(w[t]) * double(SInt32(Padded(padded, ix - 1 + t, j.sw)));
                out[k] = TruncInt(sum / 8192.0);
            }
        },
        [&](SInt32* const* rows, UInt32* out) {
            const SInt16* w = cubic_table[(y >> 8) & 255];
            for (long k = 0; k < j.dw; ++k) {
                double sum = 0;
                for (int t = 0; t < 4; ++t) sum += double(w[t]) * double(rows[t][k]);
                out[k] = UInt32(TruncInt(ClampTo(sum / 8192.0, low, high)));
            }
        });
}

const float* FloatWeights(float fraction) {
    const long row = std::clamp(long(fraction * 4096.0f), 0L, 4095L);
    return cubic_4x4_table[row];
}

short BicubicFloat(const Job& j) {
    const float xstep = StepFloat(j.sw, j.dw), ystep = StepFloat(j.sh, j.dh);
    const float low = float(j.minimum), high = float(j.maximum);
    float y = 0;
    return BicubicRows<float>(
        j, 1,
        [&](long row) {
            if (row > 0) y += ystep;
            return long(std::floor(y));
        },
        [&](const UInt32* padded, float* out) {
            float x = 0;
            for (long k = 0; k < j.dw; ++k, x += xstep) {
                const long ix = long(std::floor(x));
                const float* w = FloatWeights(x - std::floor(x));
                float sum = 0;
                for (int t = 0; t < 4; ++t)
                    sum += w[t] * AsFloat(Padded(padded, ix - 1 + t, j.sw));
                out[k] = sum;
            }
        },
        [&](float* const* rows, UInt32* out) {
            const float* w = FloatWeights(y - std::floor(y));
            for (long k = 0; k < j.dw; ++k) {
                float sum = 0;
                for (int t = 0; t < 4; ++t) sum += w[t] * rows[t][k];
                out[k] = FloatBits(sum > high ? high : sum < low ? low : sum);
            }
        });
}

// ---- box reduction

// A 16.16 position as the box rows see it: in source rows, fraction kept exact.
struct FixedPosition {
    SInt64 v = 0;
    FixedPosition() = default;
    FixedPosition(int) {}
    FixedPosition(SInt64 raw, bool) : v(raw) {}
    FixedPosition operator+(FixedPosition o) const { return {v + o.v, true}; }
    explicit operator double() const { return double(v >> 16); }
};

// n steps from the top, summed as the rows before would sum them.
inline FixedPosition StepsTaken(FixedPosition step, long n) { return {step.v * n, true}; }
inline float StepsTaken(float step, long n) {
    float pos = 0;
    for (long i = 0; i < n; ++i) pos += step;
    return pos;
}

// The vertical pass shared by every kind: each destination row is the sum of the source rows it
// covers, the first and last in part, scaled. T is the type of the reduced rows; reduce (padded
// source row, reduced row of n values); moveFraction (current row, sums, fraction) moves the
// fraction of the current row into the sums; scale (sums, destination row). Position gives
// the source row index of a position and its fraction. A row wholly inside a destination row
// is reduced straight into the sums by reduceAdding (padded source row, sums) where it
// answers true; otherwise it is reduced and then added.
// With inPlace, rows of a plane in memory are reduced where they lie: the reducers then take
// no sample past the row's last (they clamp), as the padded copy would repeat it.
template <class T, class P, class Reduce, class Move, class Scale, class ReduceAdding>
short BoxRows(const Job& j, int channels, P vstep, Reduce reduce, Move moveFraction, Scale scale,
              ReduceAdding reduceAdding, bool inPlace = false) {
    const long n = j.dw * channels;
    auto padded = Buffer<UInt32>(j.sw + 1), d = Buffer<UInt32>(j.dw);
    auto a = Buffer<T>(n), b = Buffer<T>(n);
    if (!padded || !d || !a || !b) return kResizeFailed;
    T* current = a.get();
    T* sums = b.get();
    const UInt32* line = padded.get();
    auto readRow = [&](long r) {
        if (inPlace && j.from) {
            line = j.from + std::min(r, j.sh - 1) * j.from_stride;
            return;
        }
        j.Read(r, padded.get());
        padded[size_t(j.sw)] = padded[size_t(j.sw) - 1];
    };
    // A block starts in the source row its first row's top falls in, with what the row above
    // took of it gone.
    P pos = StepsTaken(vstep, j.first);
    readRow(long(std::floor(double(pos))));
    reduce(line, current);
    if (j.first > 0) moveFraction(current, sums, pos);
    for (long row = j.first; row < j.end; ++row) {
        const P next = pos + vstep;
        std::swap(current, sums);
        const long cur = long(std::floor(double(pos))), end = long(std::floor(double(next)));
        for (long r = cur + 1; r <= end; ++r) {
            if (r < j.sh) readRow(r);
            if (r < end && reduceAdding(line, sums)) continue;
            reduce(line, current);
            if (r < end)
                for (long i = 0; i < n; ++i) sums[i] += current[i];
        }
        moveFraction(current, sums, next);
        UInt32* out = j.Target(row, d.get());
        scale(sums, out);
        if (short s = j.Put(out)) return s;
        pos = next;
    }
    return kResizeDone;
}

// The source pixels each destination column of a box reduction covers: the first and the last,
// partly, with their weights.
struct BoxColumn {
    long first, last;
    SInt64 firstWeight, lastWeight;
};

// Horizontal box reduction of the packed kinds: weights in 1/65536 (bits 16) or, for dyes,
// in 1/4096 (bits 12); the first pixel's partial weight is 65535 less the fraction.
void ReducePacked(const Job& j, const Channels& ch, const BoxColumn* columns, UInt32 hscale,
                  int bits, const UInt32* padded, SInt64* out) {
    const int n = ch.count;
    const UInt32 m = UInt32(ch.max);
    if (j.sw == j.dw) {
        for (long k = 0; k < j.dw; ++k)
            for (int c = 0; c < n; ++c) out[k * n + c] = (padded[k] >> ch.shift[c]) & m;
        return;
    }
    const SInt64 half = SInt64(1) << (bits - 1), scale = SInt64(hscale >> (16 - bits));
    for (long k = 0; k < j.dw; ++k, out += n) {
        const BoxColumn& col = columns[k];
        if (col.first >= col.last) {
            for (int c = 0; c < n; ++c) out[c] = (padded[col.first] >> ch.shift[c]) & m;
            continue;
        }
        SInt64 sum[4] = {0, 0, 0, 0};
        for (long i = col.first + 1; i < col.last; ++i) {
            const UInt32 e = padded[i];
            for (int c = 0; c < n; ++c) sum[c] += (e >> ch.shift[c]) & m;
        }
        const UInt32 a = padded[col.first], b = padded[col.last];
        for (int c = 0; c < n; ++c) {
            const SInt64 total = (sum[c] << bits) + col.firstWeight * ((a >> ch.shift[c]) & m) +
                                 col.lastWeight * ((b >> ch.shift[c]) & m);
            const SInt64 t = (total + half) >> bits;
            out[c] = (t * scale + half) >> bits;
        }
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// ReducePacked of the colour kind (four 8-bit channels, weights in 1/65536) with a reduced
// width, each column's four channels in vector lanes. Every sum is of non-negative terms and
// exact (the whole pixels' in 32 bits, the weighted ones in 64), so the lanes' shifts give the
// base code's bits.
// With adding, the reduced values are added to out rather than stored.
template <bool adding>
[[gnu::target("avx2")]] [[gnu::always_inline]] inline void PutReduced(SInt64* at, __m256i v) {
    __m256i* p = reinterpret_cast<__m256i*>(at);
    _mm256_storeu_si256(p, adding ? _mm256_add_epi64(_mm256_loadu_si256(p), v) : v);
}

// One column's four channels; at gives the row's sample i.
template <bool adding, class At>
[[gnu::target("avx2")]] [[gnu::always_inline]] inline void ReduceColourColumn(const BoxColumn& col,
                                                                              At at, __m256i half,
                                                                              __m256i scale,
                                                                              SInt64* out) {
    auto pixel = [](UInt32 e) { return _mm_cvtsi32_si128(int(e)); };
    if (col.first >= col.last) {
        PutReduced<adding>(out, _mm256_cvtepu8_epi64(pixel(at(col.first))));
        return;
    }
    __m128i whole = _mm_setzero_si128();
    for (long i = col.first + 1; i < col.last; ++i)
        whole = _mm_add_epi32(whole, _mm_cvtepu8_epi32(pixel(at(i))));
    const __m256i ends =
        _mm256_add_epi64(_mm256_mul_epu32(_mm256_cvtepu8_epi64(pixel(at(col.first))),
                                          _mm256_set1_epi64x(col.firstWeight)),
                         _mm256_mul_epu32(_mm256_cvtepu8_epi64(pixel(at(col.last))),
                                          _mm256_set1_epi64x(col.lastWeight)));
    const __m256i total =
        _mm256_add_epi64(_mm256_slli_epi64(_mm256_cvtepu32_epi64(whole), 16), ends);
    const __m256i t = _mm256_srli_epi64(_mm256_add_epi64(total, half), 16);
    PutReduced<adding>(out,
                       _mm256_srli_epi64(_mm256_add_epi64(_mm256_mul_epu32(t, scale), half), 16));
}

// Columns from safe on may reach the row's end: their samples are clamped to its last pixel,
// as a padded copy of the row would repeat it.
template <bool adding>
[[gnu::target("avx2")]] void ReduceColourWide(long dw, long sw, long safe, const BoxColumn* columns,
                                              UInt32 hscale, const UInt32* row, SInt64* out) {
    const __m256i half = _mm256_set1_epi64x(32768), scale = _mm256_set1_epi64x(SInt64(hscale));
    long k = 0;
    for (; k < safe; ++k, out += 4)
        ReduceColourColumn<adding>(
            columns[k], [row](long i) { return row[i]; }, half, scale, out);
    for (; k < dw; ++k, out += 4)
        ReduceColourColumn<adding>(
            columns[k], [row, sw](long i) { return row[std::min(i, sw - 1)]; }, half, scale, out);
}

// The fraction f (1/65536) of every reduced value moved into the sums, as the base code's
// (current * f) >> 16: the values are non-negative and below 2^32, so one unsigned product
// each.
[[gnu::target("avx2")]] void MoveColourFraction(long n, SInt64 f, SInt64* current, SInt64* sums) {
    const __m256i fraction = _mm256_set1_epi64x(f);
    long i = 0;
    for (; i + 4 <= n; i += 4) {
        __m256i* c = reinterpret_cast<__m256i*>(current + i);
        __m256i* s = reinterpret_cast<__m256i*>(sums + i);
        const __m256i v = _mm256_loadu_si256(c);
        const __m256i part = _mm256_srli_epi64(_mm256_mul_epu32(v, fraction), 16);
        _mm256_storeu_si256(s, _mm256_add_epi64(_mm256_loadu_si256(s), part));
        _mm256_storeu_si256(c, _mm256_sub_epi64(v, part));
    }
    for (; i < n; ++i) {
        const SInt64 part = (current[i] * f) >> 16;
        sums[i] += part;
        current[i] -= part;
    }
}

// Each pixel's four sums scaled by vscale, rounded, held at 255 and packed: the sums are
// non-negative and below 2^32 (at most 255 times the longest box).
[[gnu::target("avx2")]] void ScaleColourWide(long dw, SInt64 vscale, const SInt64* sums,
                                             UInt32* out) {
    const __m256i scale = _mm256_set1_epi64x(vscale), half = _mm256_set1_epi64x(32768);
    const __m256i low = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    const __m128i top = _mm_set1_epi32(255);
    for (long k = 0; k < dw; ++k) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + 4 * k));
        const __m256i r = _mm256_srli_epi64(_mm256_add_epi64(_mm256_mul_epu32(v, scale), half), 16);
        // Below 2^32 after the shift: the low halves carry every value.
        const __m128i c =
            _mm_min_epu32(_mm256_castsi256_si128(_mm256_permutevar8x32_epi32(r, low)), top);
        const __m128i bytes = _mm_packus_epi16(_mm_packus_epi32(c, c), c);
        out[k] = UInt32(_mm_cvtsi128_si32(bytes));
    }
}

bool ReducesColourWide(const Job& j, const Channels& ch, int bits) {
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide && bits == 16 && ch.count == 4 && ch.shift[1] == 8 && ch.max == 255 && j.sw != j.dw;
}
#endif

// Horizontal box reduction of the integer and float kinds: each piece is the blend of the
// current and the next sample by the part of the current one still unused.
template <class Out, class Read>
void ReduceBlended(const Job& j, const UInt32* padded, Read read, Out* out, bool truncate) {
    const double width = double(j.sw) / double(j.dw), back = double(j.dw) / double(j.sw);
    long c = 0;
    double q = 1;
    for (long k = 0; k < j.dw; ++k) {
        double w = width, acc = 0;
        for (;;) {
            const long at = std::min(c, j.sw - 1);
            const double v = q * read(padded[at]) + (1 - q) * read(padded[at + 1]);
            if (w > q) {
                acc += v * q;
                w -= q;
                q = 1;
                ++c;
            } else {
                acc += v * w;
                q -= w;
                break;
            }
        }
        const double mean = acc * back;
        out[k] = truncate ? Out(TruncInt(mean)) : Out(mean);
    }
}

short BoxPacked(const Job& j, const Channels& ch, tile_data_type kind) {
    const Fixed hstep = FixRatio(short(j.sw), short(j.dw));
    const UInt32 hscale = UInt32(FixRatio(short(j.dw), short(j.sw))) & 0xFFFF;
    const SInt64 vscale = FixRatio(short(j.dh), short(j.sh)) & 0xFFFF;
    const bool dyes = kind == kResizeDyes;
    const int bits = dyes ? 12 : 16, drop = 16 - bits;
    auto columns = Buffer<BoxColumn>(j.dw);
    if (!columns) return kResizeFailed;
    SInt64 pos = 0;
    for (long k = 0; k < j.dw; ++k) {
        const SInt64 next = pos + hstep;
        BoxColumn& c = columns[size_t(k)];
        c.first = std::min(long(pos >> 16), j.sw);
        c.last = std::min(long(next >> 16), j.sw);
        c.firstWeight = (65535 - (pos & 0xFFFF)) >> drop;
        c.lastWeight = (next & 0xFFFF) >> drop;
        pos = next;
    }
#if defined(__x86_64__) && defined(__GNUC__)
    const bool wide = ReducesColourWide(j, ch, bits);
    long safe = 0;
    while (safe < j.dw && columns[size_t(safe)].last < j.sw) ++safe;
#else
    const bool wide = false;
#endif
    return BoxRows<SInt64>(
        j, ch.count, FixedPosition(SInt64(FixRatio(short(j.sh), short(j.dh))), true),
        [&](const UInt32* padded, SInt64* out) {
#if defined(__x86_64__) && defined(__GNUC__)
            if (wide)
                return ReduceColourWide<false>(j.dw, j.sw, safe, columns.get(), hscale, padded,
                                               out);
#endif
            ReducePacked(j, ch, columns.get(), hscale, bits, padded, out);
        },
        [&](SInt64* current, SInt64* sums, FixedPosition next) {
            const SInt64 f = next.v & 0xFFFF;
            // A row boundary on a source row's top moves nothing.
            if (f == 0) return;
#if defined(__x86_64__) && defined(__GNUC__)
            if (wide) return MoveColourFraction(j.dw * 4, f, current, sums);
#endif
            for (long i = 0; i < j.dw * ch.count; ++i) {
                const SInt64 part = dyes ? SInt64(TruncInt(double(current[i]) * f / 65535.0))
                                         : (current[i] * f) >> 16;
                sums[i] += part;
                current[i] -= part;
            }
        },
        [&](const SInt64* sums, UInt32* out) {
#if defined(__x86_64__) && defined(__GNUC__)
            if (wide) return ScaleColourWide(j.dw, vscale, sums, out);
#endif
            for (long k = 0; k < j.dw; ++k) {
                SInt32 v[4];
                for (int c = 0; c < ch.count; ++c)
                    v[c] = SInt32(std::min<SInt64>(ch.max, (sums[k * ch.count + c] * vscale + 32768) >> 16));
                out[k] = Pack(v, ch);
            }
        },
        [&](const UInt32* padded, SInt64* sums) {
#if defined(__x86_64__) && defined(__GNUC__)
            if (wide) {
                ReduceColourWide<true>(j.dw, j.sw, safe, columns.get(), hscale, padded, sums);
                return true;
            }
#endif
            (void)padded;
            (void)sums;
            return false;
        },
        wide);
}

short BoxInteger(const Job& j) {
    const double vscale = double(FixRatio(short(j.dh), short(j.sh)) & 0xFFFF);
    const double low = TruncInt(j.minimum), high = TruncInt(j.maximum);
    return BoxRows<SInt64>(
        j, 1, FixedPosition(SInt64(FixRatio(short(j.sh), short(j.dh))), true),
        [&](const UInt32* padded, SInt64* out) {
            ReduceBlended(
                j, padded, [](UInt32 e) { return double(SInt32(e)); }, out, true);
        },
        [&](SInt64* current, SInt64* sums, FixedPosition next) {
            const double f = double(next.v & 0xFFFF);
            for (long i = 0; i < j.dw; ++i) {
                const SInt64 part = TruncInt(double(current[i]) * f / 65535.0);
                sums[i] += part;
                current[i] -= part;
            }
        },
        [&](const SInt64* sums, UInt32* out) {
            for (long k = 0; k < j.dw; ++k)
                out[k] = UInt32(SInt32(ClampTo(TruncInt(double(sums[k]) * vscale / 65535.0), low, high)));
        },
        [](const UInt32*, SInt64*) { return false; });
}

short BoxFloat(const Job& j) {
    const float vscale = float(j.dh) / float(j.sh);
    const float low = float(j.minimum), high = float(j.maximum);
    return BoxRows<float>(
        j, 1, float(j.sh) / float(j.dh),
        [&](const UInt32* padded, float* out) {
            ReduceBlended(
                j, padded, [](UInt32 e) { return double(AsFloat(e)); }, out, false);
        },
        [&](float* current, float* sums, float next) {
            const float f = next - std::floor(next);
            for (long i = 0; i < j.dw; ++i) {
                const float part = current[i] * f;
                sums[i] += part;
                current[i] -= part;
            }
        },
        [&](const float* sums, UInt32* out) {
            for (long k = 0; k < j.dw; ++k) {
                const float v = sums[k] * vscale;
                out[k] = FloatBits(v > high ? high : v < low ? low : v);
            }
        },
        [](const UInt32*, float*) { return false; });
}

// ---- tables

double LagrangeWeight(int i, double x) {
    switch (i) {
        case 0:
            return -x * (x - 1) * (x - 2) / 6;
        case 1:
            return (x + 1) * (x - 1) * (x - 2) / 2;
        case 2:
            return -(x + 1) * x * (x - 2) / 2;
        default:
            return (x + 1) * x * (x - 1) / 6;
    }
}

bool init_cubic_4x4_table() {
    if (gCubic4x4Table) return true;
    auto* t = new (std::nothrow) float[4096][4];
    if (!t) return false;
    for (int k = 0; k < 4096; ++k)
        for (int i = 0; i < 4; ++i) t[k][i] = float(LagrangeWeight(i, k / 4096.0));
    gCubic4x4Table = t;
    return true;
}

bool init_cubic_1x1_table() {
    if (gCubicTable) return true;
    auto* t = new (std::nothrow) SInt16[256][4];
    if (!t) return false;
    for (int k = 0; k < 256; ++k) {
        int sum = 0;
        for (int i = 0; i < 3; ++i) {
            t[k][i] = SInt16(LagrangeWeight(i, k / 256.0) * 8192.0);
            sum += t[k][i];
        }
        t[k][3] = SInt16(8192 - sum);
    }
    gCubicTable = t;
    return true;
}

}  // namespace

const SInt16 (*cubic_table)[4] = nullptr;
const float (*cubic_4x4_table)[4] = nullptr;

bool init_cubic_tables() {
    if (!init_cubic_4x4_table()) return false;
    cubic_4x4_table = gCubic4x4Table;
    if (!init_cubic_1x1_table()) return false;
    cubic_table = gCubicTable;
    return true;
}

short resizepic(bool bicubic, long sh, long sw, long dh, long dw, resize_row_proc source,
                void* source_context, resize_row_proc sink, void* sink_context, bool abortable,
                tile_data_type kind, double minimum, double maximum) {
    // Sizes come from documents and files: outside what the 16-bit quotients take, nothing runs.
    if (!source || !sink || sh < 1 || sw < 1 || dh < 1 || dw < 1 || sh > kMaxExtent ||
        sw > kMaxExtent || dh > kMaxExtent || dw > kMaxExtent)
        return kResizeFailed;
    Job j{sh, sw, dh, dw, source, source_context, sink, sink_context, abortable, minimum, maximum};
    j.end = dh;
    if (sh == dh && sw == dw) return CopyRows(j);
    if (kind != kResizeColour && (kind < kResizeInteger || kind > kResizeDyes))
        return kResizeFailed;
    if (bicubic && !init_cubic_tables()) return kResizeFailed;
    const Channels ch = ChannelsOf(kind);
    if (sh > dh && sw >= dw) {
        if (kind == kResizeInteger) return BoxInteger(j);
        if (kind == kResizeFloat) return BoxFloat(j);
        return BoxPacked(j, ch, kind);
    }
    if (bicubic) {
        if (kind == kResizeInteger) return BicubicInteger(j);
        if (kind == kResizeFloat) return BicubicFloat(j);
        return BicubicPacked(j, ch);
    }
    if (kind == kResizeInteger) return BilinearInteger(j);
    if (kind == kResizeFloat) return BilinearFloat(j);
    return BilinearPacked(j, ch);
}

short resize_colour_plane(bool bicubic, long sh, long sw, long dh, long dw, const UInt32* from,
                          long from_stride, UInt32* to, long to_stride, int workers) {
    if (!from || !to || sh < 1 || sw < 1 || dh < 1 || dw < 1 || sh > kMaxExtent ||
        sw > kMaxExtent || dh > kMaxExtent || dw > kMaxExtent || from_stride < sw || to_stride < dw)
        return kResizeFailed;
    if (bicubic && !init_cubic_tables()) return kResizeFailed;
    const Channels ch = ChannelsOf(kResizeColour);
    // Blocks of destination rows, each started afresh as the rows above it would leave it: a
    // few per worker so that a slow one is waited on less, none so short that its start (up
    // to four source rows taken in) weighs.
    const long team = std::max(1, omp_in_parallel() ? 1 : workers);
    const long blocks = std::max(1L, std::min(team * 4, dh / 32));
    std::atomic<bool> failed{false};
#pragma omp parallel for num_threads(int(std::min(team, blocks))) schedule(dynamic)
    for (long b = 0; b < blocks; ++b) {
        Job j{sh, sw, dh, dw, nullptr, nullptr, nullptr, nullptr, false, 0, 0};
        j.from = from;
        j.from_stride = from_stride;
        j.to = to;
        j.to_stride = to_stride;
        j.first = dh * b / blocks;
        j.end = dh * (b + 1) / blocks;
        short s;
        if (sh == dh && sw == dw)
            s = CopyRows(j);
        else if (sh > dh && sw >= dw)
            s = BoxPacked(j, ch, kResizeColour);
        else if (bicubic)
            s = BicubicPacked(j, ch);
        else
            s = BilinearPacked(j, ch);
        if (s != kResizeDone) failed = true;
    }
    return failed.load() ? kResizeFailed : kResizeDone;
}

// ---- picture database rows

short getscan(void* context, UInt32* row) {
    auto* v = static_cast<resize_vars*>(context);
    if (v->database.valid()) {
        const short at = short(std::min(v->top + v->height - 1, v->top + v->row_counter));
        RIP_pb_get(v->database, at, v->left, v->width, row);
    }
    ++v->row_counter;
    return 0;
}

short putscan(void* context, UInt32* row) {
    auto* v = static_cast<resize_vars*>(context);
    if (v->database.valid())
        RIP_pb_put(v->database, short(v->top + v->row_counter), v->left, v->width, row);
    ++v->row_counter;
    if (auto progress = document_services().wk_fraction)
        progress(v->progress_base + float(v->row_counter) * v->progress_step);
    return 0;
}

short getmaskscan(void* context, UInt32* row) {
    auto* v = static_cast<resize_vars*>(context);
    if (v->database.valid())
        RIP_pb_get_mask(v->database, short(v->top + v->row_counter), v->left, v->width, row, 3,
                        false);
    ++v->row_counter;
    return 0;
}

short putmaskscan(void* context, UInt32* row) {
    auto* v = static_cast<resize_vars*>(context);
    if (v->database.valid())
        RIP_pb_put_mask(v->database, short(v->top + v->row_counter), v->left, v->width, row, 3,
                        false);
    ++v->row_counter;
    return 0;
}

// ---- paper textures

namespace {

constexpr long kPaperHeader = 22;

SInt16 HeaderShort(const UInt8* p, int at) {
    SInt16 v;
    std::memcpy(&v, p + at, 2);
    return v;
}

}  // namespace

Handle resize_paper_texture(Handle paper, long scale) {
    if (!paper || !*paper || scale <= 0) return nullptr;
    const Size size = GetHandleSize(paper);
    if (size < kPaperHeader) return nullptr;
    const auto* head = reinterpret_cast<const UInt8*>(*paper);
    const long w = HeaderShort(head, 2), h = HeaderShort(head, 4);
    SInt32 offset;
    std::memcpy(&offset, head + 18, 4);
    // A record whose sizes or offset do not fit the handle, or whose grain would start inside
    // its header, is not read, as the paper loader would not read it.
    if (w < 1 || h < 1 || offset < kPaperHeader || SInt64(offset) + SInt64(w) * h > SInt64(size))
        return nullptr;
    const long nw = long((SInt64(scale) * w + 32768) >> 16);
    const long nh = long((SInt64(scale) * h + 32768) >> 16);
    if (nw == w && nh == h) return nullptr;
    if (nw < 1 || nh < 1 || nw > kMaxExtent || nh > kMaxExtent) return nullptr;
    const UInt64 reserve = UInt64(nh) * UInt64(nw) + UInt64(nh) * UInt64(std::max(nw + 100, 300L)) +
                           32022;
    if (!RIP_memory_prep(reserve)) {
        if (auto alert = document_services().stop_alert) alert(11);
        return nullptr;
    }
    if (!init_cubic_tables()) return nullptr;
    auto padded = Buffer<UInt8>(w + 3);
    std::unique_ptr<SInt32[]> store[4] = {Buffer<SInt32>(nw + 1), Buffer<SInt32>(nw + 1),
                                           Buffer<SInt32>(nw + 1), Buffer<SInt32>(nw + 1)};
    if (!padded || !store[0] || !store[1] || !store[2] || !store[3]) return nullptr;
    Handle out = NewHandleClear(Size(nh) * nw + kPaperHeader);
    if (!out) return nullptr;
    auto* o = reinterpret_cast<UInt8*>(*out);
    const SInt16 ow = SInt16(nw), oh = SInt16(nh);
    const SInt32 dataAt = SInt32(kPaperHeader);
    std::memcpy(o + 2, &ow, 2);
    std::memcpy(o + 4, &oh, 2);
    std::memcpy(o + 18, &dataAt, 4);
    const UInt8* grain = head + offset;
    const Fixed hstep = FixRatio(short(w), short(nw)), vstep = FixRatio(short(h), short(nh));

    // The grain repeats: each padded row carries its last pixel in front and its first two
    // behind, and the rows above the first and below the last are the last and the first.
    auto horizontal = [&](long sourceRow, SInt32* into) {
        const UInt8* src = grain + ((sourceRow % h + h) % h) * w;
        padded[0] = src[w - 1];
        std::memcpy(padded.get() + 1, src, size_t(w));
        padded[size_t(w) + 1] = src[0];
        padded[size_t(w) + 2] = src[1 % w];
        Fixed x = 0;
        for (long k = 0; k < nw; ++k, x += hstep) {
            const long ix = std::min(long(x >> 16), w - 1);
            const SInt16* wt = cubic_table[(x >> 8) & 255];
            SInt32 sum = 0;
            for (int t = 0; t < 4; ++t) sum += wt[t] * padded[size_t(ix + t)];
            into[k] = sum >> 8;
        }
    };
    SInt32* rows[4] = {store[0].get(), store[1].get(), store[2].get(), store[3].get()};
    long label[4] = {-2, -2, -2, -2};  // the source row each intermediate row holds
    Fixed y = 0;
    for (long j = 0; j < nh; ++j, y += vstep) {
        const long iy = y >> 16;
        while (label[3] < iy + 2) {
            const long next = label[3] < iy - 2 ? iy - 1 : label[3] + 1;
            std::rotate(rows, rows + 1, rows + 4);
            std::rotate(label, label + 1, label + 4);
            horizontal(next, rows[3]);
            label[3] = next;
        }
        const SInt16* wt = cubic_table[(y >> 8) & 255];
        UInt8* dst = o + kPaperHeader + j * nw;
        for (long k = 0; k < nw; ++k) {
            SInt32 sum = 0;
            for (int t = 0; t < 4; ++t) sum += wt[t] * rows[t][k];
            dst[k] = UInt8(std::clamp((sum + 131072) >> 18, 0, 255));
        }
    }
    return out;
}
