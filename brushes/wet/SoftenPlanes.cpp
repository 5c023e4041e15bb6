#include "brushes/wet/SoftenPlanes.h"

#include <algorithm>
#include <cmath>

namespace {

// The [1 2 1] / 4 sum and the partial step towards it, for floats and for four 8-bit channels.
inline float tap(float a, float b, float c) { return (a + 2 * b + c) / 4; }
inline float towards(float v, float conv, float f) { return v + (conv - v) * f; }

inline CPix tap(CPix a, CPix b, CPix c) {
    CPix out = 0;
    for (int s = 0; s < 32; s += 8)
        out |= ((((a >> s) & 0xFF) + 2 * ((b >> s) & 0xFF) + ((c >> s) & 0xFF) + 2) >> 2) << s;
    return out;
}
inline CPix towards(CPix v, CPix conv, SInt32 F) {
    CPix out = 0;
    for (int s = 0; s < 32; s += 8) {
        const SInt32 a = SInt32((v >> s) & 0xFF), c = SInt32((conv >> s) & 0xFF);
        // An overshooting blend (a fraction above 1) stays inside the channel.
        const SInt32 m = std::clamp(a + SInt32((SInt64(c - a) * F + 32768) >> 16), 0, 255);
        out |= CPix(m) << s;
    }
    return out;
}

// Taps d apart along a line of n elements, the ends repeating the first and last element.
template <class T, class Blend>
void line_pass(const T* in, long in_step, T* out, long out_step, long n, long d, Blend blend) {
    for (long i = 0; i < n; ++i) {
        const T before = in[(i < d ? 0 : i - d) * in_step];
        const T after = in[(i + d < n ? i + d : n - 1) * in_step];
        T& o = out[i * out_step];
        o = blend(o, tap(before, in[i * in_step], after));
    }
}

}  // namespace

template <class T>
template <class Blend>
void CSoftenPlane<T>::Pass(CSoftenPlane& other, long d, Blend blend) {
    const long h = height, w = width;
    // Vertical into other, every value replaced.
    const auto replace = [](T, T conv) { return conv; };
    for (long x = 0; x < w; ++x) line_pass(values + x, w, other.values + x, w, h, d, replace);
    // Horizontal back into this plane.
    for (long y = 0; y < h; ++y)
        line_pass(other.values + y * w, 1, values + y * w, 1, w, d, blend);
}

template <class T>
void CSoftenPlane<T>::SoftenConvolution(CSoftenPlane& other, long step) {
    Pass(other, step, [](T, T conv) { return conv; });
}

template <class T>
void CSoftenPlane<T>::InterpolatedSoftenConvolution(CSoftenPlane& other, long step,
                                                    float fraction) {
    if constexpr (std::is_same_v<T, float>) {
        Pass(other, step, [fraction](T v, T conv) { return towards(v, conv, fraction); });
    } else {
        const SInt32 F = SInt32(std::floor(fraction * 65536.0f + 0.5f));
        Pass(other, step, [F](T v, T conv) { return towards(v, conv, F); });
    }
}

template <class T>
void CSoftenPlane<T>::Soften(float radius) {
    if (!(radius >= 2) || height < 2 || width < 2 || !values || !scratch) return;
    const double m = std::min(height, width) * 0.5;
    const int limit = int(std::floor(std::log(m) / std::log(2.0)));
    const double e = std::log(double(radius)) / std::log(2.0);
    const int passes = std::min(limit, int(std::floor(e)));
    const float fraction = float(e - passes);
    CSoftenPlane temp;
    temp.Init(height, width, scratch, nullptr);
    for (int k = 0; k < passes; ++k) SoftenConvolution(temp, 1L << k);
    InterpolatedSoftenConvolution(temp, 1L << passes, fraction);
}

template class CSoftenPlane<float>;
template class CSoftenPlane<CPix>;
