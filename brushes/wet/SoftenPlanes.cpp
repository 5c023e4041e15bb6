#include "brushes/wet/SoftenPlanes.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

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

// Taps d apart along a row of n elements, the ends repeating the first and last element; the
// middle, where no tap is clamped, in one plain loop.
template <class T, class Blend>
void row_pass(const T* in, T* out, long n, long d, Blend blend) {
    const auto at = [&](long i) {
        out[i] = blend(out[i], tap(in[i < d ? 0 : i - d], in[i], in[i + d < n ? i + d : n - 1]));
    };
    const long lo = std::min(d, n), hi = std::max(lo, n - d);
    for (long i = 0; i < lo; ++i) at(i);
    for (long i = lo; i < hi; ++i) out[i] = blend(out[i], tap(in[i - d], in[i], in[i + d]));
    for (long i = hi; i < n; ++i) at(i);
}

// Rows d apart, whole rows at a time so that every access runs along memory.
template <class T>
void column_pass(const T* in, T* out, long h, long w, long d) {
    for (long y = 0; y < h; ++y) {
        const T* a = in + (y < d ? 0 : y - d) * w;
        const T* b = in + y * w;
        const T* c = in + (y + d < h ? y + d : h - 1) * w;
        T* o = out + y * w;
        for (long x = 0; x < w; ++x) o[x] = tap(a[x], b[x], c[x]);
    }
}

}  // namespace

template <class T>
template <class Blend>
void CSoftenPlane<T>::Pass(CSoftenPlane& other, long d, Blend blend) {
    const long h = height, w = width;
    // Vertical into other, every value replaced; then horizontal back into this plane.
    column_pass(values, other.values, h, w, d);
    for (long y = 0; y < h; ++y) row_pass(other.values + y * w, values + y * w, w, d, blend);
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
