#include "effects/patterns/FractalSynthesis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "core/CRandom.h"
#include "core/FixedMath.h"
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

// The neighbour pass's differences at (k, l): left and above, both wrapping.
inline void slopes(const float* v, int n, int k, int l, float* dl, float* du) {
    const float here = v[2 * (size_t(k) * size_t(n) + size_t(l))];
    const int left = l == 0 ? n - 1 : l - 1, above = k == 0 ? n - 1 : k - 1;
    *dl = v[2 * (size_t(k) * size_t(n) + size_t(left))] - here;
    *du = v[2 * (size_t(above) * size_t(n) + size_t(l))] - here;
}

}  // namespace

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
    auto column = AllocationRefused("fractal transform") ? nullptr : working<float>(2 * size_t(n));
    if (!column) return false;
    // A stop asked for here is not honoured: the transform is short beside the other stages.
    const Progress progress(!quiet, kTransformTitle);
    for (int i = 0; i < n; ++i) {
        four1(data + 2 * size_t(i) * size_t(n), n);
        progress.fraction(double(i) / (2.0 * n));
    }
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < n; ++k) {
            column[2 * size_t(k)] = data[2 * (size_t(k) * size_t(n) + size_t(i))];
            column[2 * size_t(k) + 1] = data[2 * (size_t(k) * size_t(n) + size_t(i)) + 1];
        }
        four1(column.get(), n);
        for (int k = 0; k < n; ++k) {
            data[2 * (size_t(k) * size_t(n) + size_t(i))] = column[2 * size_t(k)];
            data[2 * (size_t(k) * size_t(n) + size_t(i)) + 1] = column[2 * size_t(k) + 1];
        }
        progress.fraction(double(i + n) / (2.0 * n));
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
    auto spectrum = working<float>(2 * count);
    auto row = spectrum ? working<UInt32>(size_t(n)) : nullptr;
    auto phases = row ? working<float>(2 * kPhases) : nullptr;
    auto powtab = phases ? working<float>(3 * size_t(n)) : nullptr;
    if (!powtab) {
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
            for (int l = 0; l < n; ++l) {
                const int kx = l <= n - l ? l : l - n;
                float r = 0;
                int64_t fixed = 0;
                if (stretch) {
                    double u = kx, v = ky / double(thinness);
                    if (turned) {
                        u = c * kx - s * ky;
                        v = (s * kx + c * ky) / double(thinness);
                    }
                    r = float(std::sqrt(u * u + v * v));
                    fixed = int64_t(std::trunc(double(r) * 65536.0 + 0.5));
                } else {
                    fixed = quick_length(SInt16(kx), SInt16(ky));
                    r = float(double(fixed) / 65536.0);
                }
                float F = 0;
                if (r > 0 && r < 10) {
                    F = float(std::pow(double(r), double(e)));
                } else if (r >= 10) {
                    const int64_t q = fixed < INT32_MAX ? (fixed + 8192) >> 14 : INT64_MAX;
                    F = q < 3 * int64_t(n) ? powtab[size_t(q)] : float(std::pow(double(r), double(e)));
                }
                float* z = spectrum.get() + 2 * (size_t(k) * size_t(n) + size_t(l));
                if (window) {
                    if (r < lo1 || r > hi2) {
                        z[0] = z[1] = 0;
                        continue;
                    }
                    if (r < hi1) {
                        const float t = float((r - lo1) / (hi1 - lo1));
                        F = F * float((3 - t - t) * t * t);
                    } else if (r > lo2) {
                        const float t = float((r - lo2) / (hi2 - lo2));
                        F = F * float((t - 3 + t) * t * t + 1);
                    }
                }
                const int phase = int((rnd() >> 16) & (kPhases - 1));
                z[0] = F * phases[2 * size_t(phase) + 1];
                z[1] = F * phases[2 * size_t(phase)];
            }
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
    float lo = 0, hi = 0;
    for (size_t i = 0; i < count; ++i) {
        const double re = v[2 * i], im = v[2 * i + 1];
        const float mag = float(std::sqrt(re * re + im * im));
        v[2 * i] = mag;
        if (i == 0) lo = hi = mag;
        if (mag < lo) lo = mag;
        if (mag > hi) hi = mag;
    }
    {
        const Progress progress(!preview, kPixelTitle);
        // A zero range (the band kept nothing) leaves every value 0.
        const float range = hi - lo;
        for (int k = 0; k < n && !stopped; ++k) {
            for (int l = 0; l < n; ++l) {
                float& x = v[2 * (size_t(k) * size_t(n) + size_t(l))];
                x = range > 0 ? (x - lo) / range : 0.0f;
            }
            if (progress.fraction(double(k) / (2.0 * n))) stopped = aborted = true;
        }
    }
    if (stopped) return false;

    float min_dl = 0, max_dl = 0, min_du = 0, max_du = 0, scale_dl = 0, scale_du = 0;
    if (output_kind == kFractalSlopes) {
        for (int k = 0; k < n; ++k)
            for (int l = 0; l < n; ++l) {
                float dl = 0, du = 0;
                slopes(v, n, k, l, &dl, &du);
                min_dl = std::min(min_dl, dl), max_dl = std::max(max_dl, dl);
                min_du = std::min(min_du, du), max_du = std::max(max_du, du);
            }
        if (max_dl > min_dl) scale_dl = float(255.0 / double(max_dl - min_dl));
        if (max_du > min_du) scale_du = float(255.0 / double(max_du - min_du));
    }
    const Progress progress(!preview, kPixelTitle);
    for (int k = 0; k < n; ++k) {
        UInt32* out = preview ? buffer + size_t(k) * size_t(n) : row.get();
        for (int l = 0; l < n; ++l) {
            const float value = v[2 * (size_t(k) * size_t(n) + size_t(l))];
            float dl = 0, du = 0;
            slopes(v, n, k, l, &dl, &du);
            const int h = std::clamp(int(std::trunc(value * 255.0f + 0.5f)), 0, 255);
            int a = 0;
            if (output_kind != kFractalHeight) {
                float phi = float(std::atan2(double(du), double(dl)));
                if (phi < 0) phi = phi + kTwoPi;
                a = std::clamp(int(std::trunc(phi * 255.0f / kTwoPi)), 0, 255);
            }
            int red = h, green = h, blue = h;
            if (output_kind == kFractalHeightAndDirection) {
                red = a;
            } else if (output_kind == kFractalSlopes) {
                red = a;
                green = std::clamp(int(std::trunc(float((dl - min_dl) * scale_dl))), 0, 255);
                blue = std::clamp(int(std::trunc(float((du - min_du) * scale_du))), 0, 255);
            }
            out[l] = 0xFF000000u | UInt32(red) << 16 | UInt32(green) << 8 | UInt32(blue);
        }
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
