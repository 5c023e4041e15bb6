#include "effects/patterns/FractalSynthesis.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "core/CRandom.h"
#include "core/FixedMath.h"
#include "core/VectorClones.h"
#include "document/DocumentServices.h"
#include "document/layers/Cruiser.h"
#include "platform/core/MacMemory.h"
#include "platform/system/Sound.h"
#include "scripts/registry/ScriptRegistry.h"

namespace {

constexpr int kPhases = 4096;
constexpr float kTwoPi = 6.2831854820251465f;
enum : short { kTransformTitle = 400, kSpectrumTitle = 401, kPixelTitle = 402 };

// The cosines of one transform length, kept for the next transform of that length.
std::vector<float> g_cosines;

bool cosines_for(int n) {
    if (AllocationRefused("fractal transform")) return false;
    if (int(g_cosines.size()) == n) return true;
    std::vector<float>().swap(g_cosines);
    try {
        g_cosines.resize(size_t(n));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int i = 0; i < n; ++i) g_cosines[size_t(i)] = float(std::cos(2.0 * M_PI * double(i) / double(n)));
    return true;
}

bool power_of_two(int n) { return n >= 2 && (n & (n - 1)) == 0; }

// Working storage asked of the tile pool first, as every large buffer is.
template <typename T>
std::unique_ptr<T[]> working(size_t count) {
    if (AllocationRefused("fractal working storage") || !RIP_memory_prep(UInt64(count) * sizeof(T)))
        return nullptr;
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]());
}

struct FreeStorage {
    void operator()(float* p) const { std::free(p); }
};
using Spectrum = std::unique_ptr<float[], FreeStorage>;

// The spectrum's storage, asked of the tile pool first too, its values not set (every one is
// written before it is read). A large one is laid on the system's 2 MB pages where it has them:
// touching 4 KB pages one by one, and the column pass reaching a new page every row, took a
// tenth of the synthesis.
Spectrum spectrum_storage(size_t count) {
    if (AllocationRefused("fractal working storage") ||
        !RIP_memory_prep(UInt64(count) * sizeof(float)))
        return nullptr;
    constexpr size_t kLargePage = size_t(2) << 20;
    const size_t bytes = count * sizeof(float);
    if (bytes < 2 * kLargePage) return Spectrum(static_cast<float*>(std::malloc(bytes)));
    const size_t whole = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    void* p = std::aligned_alloc(kLargePage, whole);
#ifdef MADV_HUGEPAGE
    if (p) madvise(p, whole, MADV_HUGEPAGE);
#endif
    return Spectrum(static_cast<float*>(p));
}

void memory_alert() {
    if (document_services().stop_alert) document_services().stop_alert(11);
}

// The progress display; a stop request answers true.
struct Progress {
    bool on;
    explicit Progress(bool shown, short title) : on(shown) {
        const DocumentServices& ds = document_services();
        if (!on || !ds.wk_start) {
            on = false;
            return;
        }
        unsigned char text[256] = {0};
        if (ds.get_index_string) ds.get_index_string(text, 1, title);
        ds.wk_start(text);
    }
    bool fraction(double f) const {
        const DocumentServices& ds = document_services();
        return on && ds.wk_fraction && ds.wk_fraction(float(f));
    }
    ~Progress() {
        if (on && document_services().wk_done) document_services().wk_done();
    }
};

// Each of count elements' modulus in place of its real part and in row.
LUMIVAR_UNTRAPPED LUMIVAR_AVX2_CLONES
void magnitudes(float* v, int count, float* row) {
    for (int i = 0; i < count; ++i) {
        const double re = v[2 * i], im = v[2 * i + 1];
        v[2 * i] = row[i] = float(std::sqrt(re * re + im * im));
    }
}

// A row's values (every second float) as fractions of the range above lo; all 0 for no range.
LUMIVAR_AVX2_CLONES
void normalise_row(float* v, int n, float lo, float range) {
    if (range > 0)
        for (int l = 0; l < n; ++l) v[2 * l] = (v[2 * l] - lo) / range;
    else
        for (int l = 0; l < n; ++l) v[2 * l] = 0.0f;
}

// *lo and *hi widened to take in count values, in lanes (taken as `a < b ? a : b`, the result is
// the same in any order).
LUMIVAR_UNTRAPPED LUMIVAR_AVX2_CLONES
void widen_range(const float* x, int count, float* lo, float* hi) {
    constexpr int kRun = 8;
    float least[kRun], most[kRun];
    for (int j = 0; j < kRun; ++j) least[j] = *lo, most[j] = *hi;
    int i = 0;
    for (; i + kRun <= count; i += kRun)
        for (int j = 0; j < kRun; ++j) {
            least[j] = x[i + j] < least[j] ? x[i + j] : least[j];
            most[j] = x[i + j] > most[j] ? x[i + j] : most[j];
        }
    for (; i < count; ++i) least[0] = x[i] < least[0] ? x[i] : least[0], most[0] = x[i] > most[0] ? x[i] : most[0];
    for (int j = 0; j < kRun; ++j) *lo = least[j] < *lo ? least[j] : *lo, *hi = most[j] > *hi ? most[j] : *hi;
}

// The stretched radius of every column of row ky (its signed frequency), in a vector loop.
LUMIVAR_UNTRAPPED LUMIVAR_AVX2_CLONES
void stretched_radii(int ky, int n, bool turned, double c, double s, float thinness, float* r) {
    const double t = double(thinness);
    for (int l = 0; l < n; ++l) {
        const int kx = l <= n - l ? l : l - n;
        const double u = turned ? c * kx - s * ky : double(kx);
        const double v = (turned ? s * kx + c * ky : double(ky)) / t;
        r[l] = float(std::sqrt(u * u + v * v));
    }
}

// What a pixel is made of beside its value and slopes.
struct PixelRule {
    short kind;
    float min_dl, min_du, scale_dl, scale_du;
};

// One row's pixels from the values (every second float), slopes and direction bytes.
LUMIVAR_UNTRAPPED LUMIVAR_AVX2_CLONES
void compose_row(const float* values, const float* dl, const float* du, const int* direction, int n,
                 const PixelRule& rule, UInt32* out) {
    auto byte = [](float f) {
        const int i = int(f);  // toward zero, as trunc
        return i < 0 ? 0 : i > 255 ? 255 : i;
    };
    // Every channel's candidates are worked out and the kind chooses, so that the loop has no
    // branch (a height pixel's direction row is zeros).
    const bool height = rule.kind == kFractalHeight, slopes = rule.kind == kFractalSlopes;
    for (int l = 0; l < n; ++l) {
        const int h = byte(values[2 * l] * 255.0f + 0.5f);
        const int g = byte(float((dl[l] - rule.min_dl) * rule.scale_dl));
        const int b = byte(float((du[l] - rule.min_du) * rule.scale_du));
        const int red = height ? h : direction[l];
        const int green = slopes ? g : h, blue = slopes ? b : h;
        out[l] = 0xFF000000u | UInt32(red) << 16 | UInt32(green) << 8 | UInt32(blue);
    }
}

// One row's slopes (left and above, both wrapping) into dl and du.
LUMIVAR_AVX2_CLONES
void row_slopes(const float* v, int n, int k, float* dl, float* du) {
    const float* here = v + 2 * size_t(k) * size_t(n);
    const float* above = v + 2 * size_t(k == 0 ? n - 1 : k - 1) * size_t(n);
    dl[0] = here[2 * (n - 1)] - here[0];
    du[0] = above[0] - here[0];
    for (int l = 1; l < n; ++l) {
        dl[l] = here[2 * (l - 1)] - here[2 * l];
        du[l] = above[2 * l] - here[2 * l];
    }
}

// The direction byte as the pixels define it, from the exact arc tangent.
int slope_direction_exactly(float dl, float du) {
    float phi = float(std::atan2(double(du), double(dl)));
    if (phi < 0) phi = phi + kTwoPi;
    return std::clamp(int(std::trunc(phi * 255.0f / kTwoPi)), 0, 255);
}

// The two-dimensional transform works on strips of kLanes rows or columns at once: element k of
// the strip's sequences is kLanes real parts and then kLanes imaginary parts, so that one
// butterfly of every sequence is a short loop the compiler turns into vector instructions. Each
// lane's arithmetic is four1's, operation for operation (no fused multiply-adds), so every
// sequence comes out bit for bit as four1 would make it.
constexpr int kLanes = 8;
constexpr int kStrip = 2 * kLanes;  // floats an element of a strip takes

// The twiddle at cosine `at` of a transform of n (a power of two): the cosine, and a quarter turn
// on the sine (two points have none).
inline void twiddle(const float* cache, int n, int at, double* c, double* s) {
    *c = cache[at];
    *s = n >= 4 ? cache[(3 * n / 4 + at) & (n - 1)] : 0.0;
}

// One butterfly of every lane of a strip, elements a and b, as four1 makes it: three real
// multiplications, in double precision, each result a float.
__attribute__((always_inline)) inline void butterfly_lanes(float* __restrict a, float* __restrict b,
                                                           double c, double s) {
    const double cs = c + s;
    for (int l = 0; l < kLanes; ++l) {
        const double bre = b[l], bim = b[kLanes + l];
        const double t1 = bim * cs;
        const double wr = (bre + bim) * c - t1;
        const double wi = t1 + (bre - bim) * s;
        const double are = a[l], aim = a[kLanes + l];
        b[l] = float(are - wr), b[kLanes + l] = float(aim - wi);
        a[l] = float(are + wr), a[kLanes + l] = float(aim + wi);
    }
}

// Stage d's butterflies over the elements from..to (whole runs of d).
__attribute__((always_inline)) inline void stage_lanes(float* strip, int n, int d, int from, int to,
                                                       const float* cache) {
    const int h = d / 2, g = n / d;
    for (int base = from; base < to; base += d)
        for (int m = 0; m < h; ++m) {
            double c, s;
            twiddle(cache, n, m * g, &c, &s);
            butterfly_lanes(strip + kStrip * (base + m), strip + kStrip * (base + m + h), c, s);
        }
}

// The butterflies are four1's, each of a stage made from the floats the stage before left, so
// any order that keeps the stages' order for each element gives the same bits. The stages that
// stay within blocks of kBlock elements are worked a block at a time, and the larger ones two
// at a time over groups of four elements, so that the strip passes through the nearest caches
// three times (2048) instead of once a stage.
LUMIVAR_AVX2_CLONES
void four1_lanes(float* strip, int n, const float* cache) {
    for (int i = 0, j = 0; i < n - 1; ++i) {
        if (i < j)
            for (int l = 0; l < kStrip; ++l) std::swap(strip[kStrip * i + l], strip[kStrip * j + l]);
        int m = n / 2;
        while (m >= 1 && m <= j) {
            j -= m;
            m /= 2;
        }
        j += m;
    }
    constexpr int kBlock = 256;
    const int block = std::min(n, kBlock);
    for (int from = 0; from < n; from += block)
        for (int d = 2; d <= block; d *= 2) stage_lanes(strip, n, d, from, from + block, cache);
    int d = 2 * block;
    for (; 2 * d <= n; d *= 4) {
        // Stages d and 2d: elements m, m + h, m + d, m + d + h of every 2d.
        const int h = d / 2, g = n / d;
        for (int base = 0; base < n; base += 2 * d)
            for (int m = 0; m < h; ++m) {
                double c1, s1, c2, s2, c3, s3;
                twiddle(cache, n, m * g, &c1, &s1);
                twiddle(cache, n, m * g / 2, &c2, &s2);
                twiddle(cache, n, (m + h) * g / 2, &c3, &s3);
                float* p0 = strip + kStrip * (base + m);
                float* p1 = p0 + kStrip * h;
                float* p2 = p0 + kStrip * d;
                float* p3 = p2 + kStrip * h;
                butterfly_lanes(p0, p1, c1, s1);
                butterfly_lanes(p2, p3, c1, s1);
                butterfly_lanes(p0, p2, c2, s2);
                butterfly_lanes(p1, p3, c3, s3);
            }
    }
    if (d <= n) stage_lanes(strip, n, d, 0, n, cache);
    const double scale = 1.0 / std::sqrt(double(n));
    for (int i = 0; i < kStrip * n; ++i) strip[i] = float(double(strip[i]) * scale);
}

// Complex element e of sequence l of a strip whose sequences start `first` elements apart and
// step `step` elements: moved into the strip and back.
void gather_strip(float* strip, const float* data, int n, size_t first, size_t step) {
    for (int k = 0; k < n; ++k)
        for (int l = 0; l < kLanes; ++l) {
            const float* e = data + 2 * (size_t(l) * first + size_t(k) * step);
            strip[kStrip * k + l] = e[0];
            strip[kStrip * k + kLanes + l] = e[1];
        }
}

void scatter_strip(const float* strip, float* data, int n, size_t first, size_t step) {
    for (int k = 0; k < n; ++k)
        for (int l = 0; l < kLanes; ++l) {
            float* e = data + 2 * (size_t(l) * first + size_t(k) * step);
            e[0] = strip[kStrip * k + l];
            e[1] = strip[kStrip * k + kLanes + l];
        }
}

}  // namespace

namespace {

// The arc tangent of the smaller over the larger magnitude by its series about 0 (up to
// tan(pi/8)) or about 1 (the quotient then (small - big) / (small + big)), put in its quadrant,
// as a number of the 255 steps, in single precision: one loop without branches for vector
// instructions, eight slopes at a time.
LUMIVAR_UNTRAPPED LUMIVAR_AVX2_CLONES
void approximate_directions(const float* dl, const float* du, int count, int* out) {
    constexpr float kTanEighth = 0.41421356f, kQuarter = 0.78539816f, kHalf = 1.57079633f,
                    kWhole = 3.14159265f, kTurn = 6.28318531f, kSteps = 40.5845105f;  // 255 / 2 pi
    // Only a value well inside one step decides the byte (-1 otherwise): the exact form's
    // single-precision roundings move it by less than 5e-5 of a step, and these steps' (the
    // quotient, the series' truncation and evaluation, the turns and the scaling, about 1e-6 of
    // a turn at most) by less than 1e-4.
    constexpr float kMargin = 1e-3f;
    // The compiler's own fabsf and floorf: under the option above, std::floor's float form is
    // not inlined.
    for (int i = 0; i < count; ++i) {
        // Every candidate is worked out and then chosen, so that the loop has no branch.
        const float x = __builtin_fabsf(dl[i]), y = __builtin_fabsf(du[i]);
        const float big = x > y ? x : y, small = x > y ? y : x;
        const bool far = small > kTanEighth * big;
        const float difference = small - big, sum = small + big, whole = big > 0 ? big : 1.0f;
        const float z = (far ? difference : small) / (far ? sum : whole);
        const float z2 = z * z;
        float t = 1.0f / 17;
        t = 1.0f / 15 - z2 * t;
        t = 1.0f / 13 - z2 * t;
        t = 1.0f / 11 - z2 * t;
        t = 1.0f / 9 - z2 * t;
        t = 1.0f / 7 - z2 * t;
        t = 1.0f / 5 - z2 * t;
        t = 1.0f / 3 - z2 * t;
        const float first = (far ? kQuarter : 0.0f) + z * (1 - z2 * t);
        const float turned = kHalf - first;
        const float second = y > x ? turned : first;
        const float mirrored = kWhole - second;
        const float third = dl[i] < 0 ? mirrored : second;
        const float below = kTurn - third;
        const float angle = du[i] < 0 ? below : third;
        const float step = angle * kSteps;
        const float low = __builtin_floorf(step - kMargin), high = __builtin_floorf(step + kMargin);
        // Axes (a zero slope) and slopes too large for the series go to the exact form too.
        const bool sure = low == high && low >= 0 && low <= 254 && small > 0 && big < 1e30f;
        out[i] = sure ? int(low) : -1;
    }
}

}  // namespace

void slope_directions(const float* dl, const float* du, int count, int* out) {
    approximate_directions(dl, du, count, out);
    for (int i = 0; i < count; ++i)
        if (out[i] < 0) out[i] = slope_direction_exactly(dl[i], du[i]);
}

int slope_direction(float dl, float du) {
    int out = 0;
    slope_directions(&dl, &du, 1, &out);
    return out;
}

bool four1(float* data, int n) {
    if (!data || !power_of_two(n)) return false;
    if (!cosines_for(n)) {
        SysBeep(1);
        return false;
    }
    // Bit-reversal permutation.
    for (int i = 0, j = 0; i < n - 1; ++i) {
        if (i < j) {
            std::swap(data[2 * i], data[2 * j]);
            std::swap(data[2 * i + 1], data[2 * j + 1]);
        }
        int m = n / 2;
        while (m >= 1 && m <= j) {
            j -= m;
            m /= 2;
        }
        j += m;
    }
    const float* cache = g_cosines.data();
    for (int d = 2; d <= n; d *= 2) {
        const int h = d / 2, g = n / d;
        for (int m = 0; m < h; ++m) {
            // A quarter turn on is the sine; two points have none.
            const double c = cache[m * g], s = n >= 4 ? cache[(3 * n / 4 + m * g) % n] : 0.0;
            for (int j = 0; j < g; ++j) {
                float* a = data + 2 * (m + j * d);
                float* b = data + 2 * (m + h + j * d);
                // Three real multiplications a butterfly.
                const double bre = b[0], bim = b[1];
                const double t1 = bim * (c + s);
                const double wr = (bre + bim) * c - t1;
                const double wi = t1 + (bre - bim) * s;
                const double are = a[0], aim = a[1];
                b[0] = float(are - wr), b[1] = float(aim - wi);
                a[0] = float(are + wr), a[1] = float(aim + wi);
            }
        }
    }
    const double scale = 1.0 / std::sqrt(double(n));
    for (int i = 0; i < 2 * n; ++i) data[i] = float(double(data[i]) * scale);
    return true;
}

bool fft2d(float* data, int n, bool quiet) {
    if (!data || !power_of_two(n) || !cosines_for(n)) return false;
    const bool strips = n >= kLanes;
    auto column = AllocationRefused("fractal transform")
                      ? nullptr
                      : working<float>(strips ? size_t(kStrip) * size_t(n) : 2 * size_t(n));
    if (!column) return false;
    // A stop asked for here is not honoured: the transform is short beside the other stages.
    const Progress progress(!quiet, kTransformTitle);
    const size_t row = size_t(n);
    if (!strips) {
        for (int i = 0; i < n; ++i) {
            four1(data + 2 * size_t(i) * row, n);
            progress.fraction(double(i) / (2.0 * n));
        }
        for (int i = 0; i < n; ++i) {
            float* first = data + 2 * size_t(i);
            for (int k = 0; k < n; ++k) {
                column[2 * size_t(k)] = first[2 * size_t(k) * row];
                column[2 * size_t(k) + 1] = first[2 * size_t(k) * row + 1];
            }
            four1(column.get(), n);
            for (int k = 0; k < n; ++k) {
                first[2 * size_t(k) * row] = column[2 * size_t(k)];
                first[2 * size_t(k) * row + 1] = column[2 * size_t(k) + 1];
            }
            progress.fraction(double(i + n) / (2.0 * n));
        }
        return true;
    }
    const float* cache = g_cosines.data();
    for (int i = 0; i < n; i += kLanes) {
        gather_strip(column.get(), data + 2 * size_t(i) * row, n, row, 1);
        four1_lanes(column.get(), n, cache);
        scatter_strip(column.get(), data + 2 * size_t(i) * row, n, row, 1);
        for (int r = i; r < i + kLanes; ++r) progress.fraction(double(r) / (2.0 * n));
    }
    for (int i = 0; i < n; i += kLanes) {
        gather_strip(column.get(), data + 2 * size_t(i), n, 1, row);
        four1_lanes(column.get(), n, cache);
        scatter_strip(column.get(), data + 2 * size_t(i), n, 1, row);
        for (int c = i; c < i + kLanes; ++c) progress.fraction(double(c + n) / (2.0 * n));
    }
    return true;
}

bool make_fractal(float power, float feature_size, float angle, float thinness, float softness, short edge,
                  picture* target, bool preview, UInt32* buffer, short output_kind) {
    const int n = edge;
    if (!power_of_two(n) || (preview ? !buffer : !target)) {
        memory_alert();
        return false;
    }
    const float e = power - 0.5f;
    const size_t count = size_t(n) * size_t(n);
    const Spectrum spectrum = spectrum_storage(2 * count);
    auto row = spectrum ? working<UInt32>(size_t(n)) : nullptr;
    auto phases = row ? working<float>(2 * kPhases) : nullptr;
    auto powtab = phases ? working<float>(3 * size_t(n)) : nullptr;
    auto radii = powtab ? working<float>(size_t(n)) : nullptr;
    // A row's amplitudes, the columns inside the band, and their draws of the generator.
    auto amplitudes = radii ? working<float>(size_t(n)) : nullptr;
    auto drawn = amplitudes ? working<int>(size_t(n)) : nullptr;
    auto draws = drawn ? working<SInt32>(size_t(n)) : nullptr;
    if (!draws) {
        // No unshaped noise in place of a pattern.
        memory_alert();
        return false;
    }
    for (int i = 0; i < kPhases; ++i) {
        const float theta = float(2.0 * M_PI * double(float(i)) / double(kPhases));
        phases[2 * size_t(i)] = float(std::sin(double(theta)));
        phases[2 * size_t(i) + 1] = float(std::cos(double(theta)));
    }
    powtab[0] = 0;
    for (int i = 1; i < 3 * n; ++i) powtab[size_t(i)] = std::pow(float(i) / 4.0f, e);

    // No stretch defined below the dialog's least thinness: a thinness of 0 or less (or no
    // number) is taken as that least one, so no radius is infinite.
    if (!(thinness >= 0.02f)) thinness = 0.02f;
    const bool window = !((feature_size == 0 || feature_size == 1) && softness == 0 && thinness == 1);
    double lo1 = 0, hi1 = 0, lo2 = 0, hi2 = 0;
    if (window) {
        const double f = 1.0 / double(feature_size);
        lo1 = f - 0.125 * f;
        hi1 = f + 0.125 * f;
        const double m = (1.0 - double(softness)) * (double(n) * 0.5 - f) + f;
        lo2 = m - 0.125 * m;
        hi2 = m + 0.125 * m;
    }
    const bool stretch = thinness < 1, turned = stretch && angle != 0;
    const double c = turned ? std::cos(double(angle)) : 1, s = turned ? std::sin(double(angle)) : 0;

    bool stopped = false;
    {
        const Progress progress(!preview, kSpectrumTitle);
        for (int k = 0; k < n; ++k) {
            const int ky = k <= n - k ? k : k - n;
            if (stretch) stretched_radii(ky, n, turned, c, s, thinness, radii.get());
            // The amplitudes first; then the generator steps once for each column inside the
            // band, in order, the steps under way together.
            int inside = 0;
            for (int l = 0; l < n; ++l) {
                const int kx = l <= n - l ? l : l - n;
                float r = 0;
                int64_t fixed = 0;
                if (stretch) {
                    r = radii[size_t(l)];
                    fixed = int64_t(std::trunc(double(r) * 65536.0 + 0.5));
                } else {
                    fixed = quick_length(SInt16(kx), SInt16(ky));
                    r = float(double(fixed) / 65536.0);
                }
                float* z = spectrum.get() + 2 * (size_t(k) * size_t(n) + size_t(l));
                // Outside the band nothing is drawn, and the amplitude is not wanted.
                if (window && (r < lo1 || r > hi2)) {
                    z[0] = z[1] = 0;
                    continue;
                }
                float F = 0;
                if (r > 0 && r < 10) {
                    F = float(std::pow(double(r), double(e)));
                } else if (r >= 10) {
                    const int64_t q = fixed < INT32_MAX ? (fixed + 8192) >> 14 : INT64_MAX;
                    F = q < 3 * int64_t(n) ? powtab[size_t(q)] : float(std::pow(double(r), double(e)));
                }
                if (window) {
                    if (r < hi1) {
                        const float t = float((r - lo1) / (hi1 - lo1));
                        F = F * float((3 - t - t) * t * t);
                    } else if (r > lo2) {
                        const float t = float((r - lo2) / (hi2 - lo2));
                        F = F * float((t - 3 + t) * t * t + 1);
                    }
                }
                amplitudes[size_t(inside)] = F;
                drawn[size_t(inside++)] = l;
            }
            // rnd, the shared state
            const SInt32 state = MinStdSteps(start_rnd(), draws.get(), inside);
            for (int i = 0; i < inside; ++i) {
                const int phase = int((draws[size_t(i)] >> 16) & (kPhases - 1));
                const float F = amplitudes[size_t(i)];
                float* z = spectrum.get() + 2 * (size_t(k) * size_t(n) + size_t(drawn[size_t(i)]));
                z[0] = F * phases[2 * size_t(phase) + 1];
                z[1] = F * phases[2 * size_t(phase)];
            }
            seed = state;
            if (progress.fraction(double(k) / n)) {
                stopped = aborted = true;
                break;
            }
        }
    }
    if (stopped) return false;
    spectrum[0] = spectrum[1] = 0.7071067f;
    if (!fft2d(spectrum.get(), n, preview)) {
        // Without its transform the spectrum would come out as unshaped noise.
        memory_alert();
        return false;
    }

    float* v = spectrum.get();
    // A row's slopes and directions, worked out a row at a time.
    auto slope_row = working<float>(2 * size_t(n));
    auto direction_row = slope_row ? working<int>(size_t(n)) : nullptr;
    if (!direction_row) {
        memory_alert();
        return false;
    }
    float* const dls = slope_row.get();
    float* const dus = dls + n;
    float lo = 0, hi = 0;
    for (int k = 0; k < n; ++k) {
        magnitudes(v + 2 * size_t(k) * size_t(n), n, dls);
        if (k == 0) lo = hi = dls[0];
        widen_range(dls, n, &lo, &hi);
    }
    {
        const Progress progress(!preview, kPixelTitle);
        // A zero range (the band kept nothing) leaves every value 0.
        const float range = hi - lo;
        for (int k = 0; k < n && !stopped; ++k) {
            normalise_row(v + 2 * size_t(k) * size_t(n), n, lo, range);
            if (progress.fraction(double(k) / (2.0 * n))) stopped = aborted = true;
        }
    }
    if (stopped) return false;

    float min_dl = 0, max_dl = 0, min_du = 0, max_du = 0, scale_dl = 0, scale_du = 0;
    if (output_kind == kFractalSlopes) {
        for (int k = 0; k < n; ++k) {
            row_slopes(v, n, k, dls, dus);
            widen_range(dls, n, &min_dl, &max_dl);
            widen_range(dus, n, &min_du, &max_du);
        }
        if (max_dl > min_dl) scale_dl = float(255.0 / double(max_dl - min_dl));
        if (max_du > min_du) scale_du = float(255.0 / double(max_du - min_du));
    }
    const Progress progress(!preview, kPixelTitle);
    const PixelRule rule{output_kind, min_dl, min_du, scale_dl, scale_du};
    for (int k = 0; k < n; ++k) {
        UInt32* out = preview ? buffer + size_t(k) * size_t(n) : row.get();
        row_slopes(v, n, k, dls, dus);
        if (output_kind != kFractalHeight) slope_directions(dls, dus, n, direction_row.get());
        compose_row(v + 2 * size_t(k) * size_t(n), dls, dus, direction_row.get(), n, rule, out);
        if (!preview) {
            RIP_pb_put(target->pd, short(k), 0, short(n), out);
            if (progress.fraction(0.5 + double(k) / (2.0 * n))) {
                aborted = true;
                return false;
            }
        }
    }
    return true;
}
