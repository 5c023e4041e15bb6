// The glass distortion's pixels: the picture beneath the layer seen through glass whose bumps are
// a height map (paper grain, selection, luminance of the picture or of the clone source), each
// pixel taken from a position displaced along the height gradient, the map optionally softened
// first. Everything is recomputed at each render.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace GlassDistortion {

enum : int16_t { kMapPaper = 1, kMapSelection = 2, kMapLuminance = 3, kMapClone = 4 };

// The layer's settings in native order.
struct glass_params {
    uint8_t base_transparency = 0;
    float scale = 1.5f;
    int16_t samples = 2;
    float normalisation = 0.0f;  // 0: computed at each render
    uint8_t invert = 0;
    uint8_t preview = 1;
    int32_t soften = 0;  // 16.16 pixels
    int16_t map = kMapPaper;
};

// The dialog's ranges; a stored value beyond them is taken at the nearer end (and a scale that
// is no number at the smallest), so no logarithm, square or fixed-point conversion meets 0,
// infinity or NaN.
constexpr float kLeastScale = 0.5f, kMostScale = 16.0f;
constexpr int kMostSamples = 20;
constexpr int32_t kMostSoften = 50 << 16;

// Renders the layer; false (nothing changed) without its result picture or size.
bool updateFloater(void* layer, const glass_params& p);

// The arithmetic below is header-only so that the tests compute as the module does.

// The dialog's ranges applied to stored settings.
inline glass_params in_range(const glass_params& in) {
    glass_params p = in;
    const float a = std::fabs(p.scale);
    p.scale = a >= kLeastScale ? std::min(a, kMostScale) : kLeastScale;  // NaN fails the test
    p.samples = int16_t(std::clamp<int>(p.samples, 1, kMostSamples));
    p.soften = std::clamp<int32_t>(p.soften, 0, kMostSoften);
    // A normalisation that is no positive number is computed, as 0 asks.
    if (!(p.normalisation > 0) || !std::isfinite(p.normalisation)) p.normalisation = 0;
    return p;
}

// The gradient-magnitude sum of one height row against the previous one.
inline double gl_account_line(const uint16_t* h, const uint16_t* p, int width) {
    double sum = 0;
    for (int x = 0; x < width; ++x) {
        const double dx = double(h[x]) - double(h[x + 1]), dy = double(p[x]) - double(h[x]);
        sum += std::sqrt(dx * dx + dy * dy);
    }
    return sum;
}

// The displacement factor (16.16) of a scale over a normalisation; N 0 is no normalisation. The
// factor is kept within 32 bits.
inline int32_t gl_factor(float scale, double n) {
    const double s2 = double(scale) * double(scale);
    const double k = (n == 0 ? s2 : s2 / n) * 65536.0 + 0.5;
    return int32_t(std::clamp(k, 0.0, double(INT32_MAX)));
}

// One box filter of window 2e + 1 along count values (edges repeated), in place; scratch holds
// count + 2e values.
inline void soften_1d(int32_t* values, int count, int e, int32_t* scratch) {
    if (count <= 0 || e <= 0) return;
    // The run extended by e values each side, repeating its ends.
    for (int i = 0; i < e; ++i) scratch[i] = values[0];
    std::memcpy(scratch + e, values, size_t(count) * 4);
    for (int i = 0; i < e; ++i) scratch[e + count + i] = values[count - 1];
    const int window = 2 * e + 1;
    int64_t sum = 0;
    for (int i = 0; i < window; ++i) sum += scratch[i];
    for (int i = 0; i < count; ++i) {
        values[i] = int32_t(sum / window);
        if (i + 1 < count) sum += int64_t(scratch[i + window]) - scratch[i];
    }
}

// The field of rows x columns softened by a 16.16 amount; scratch holds twice the longer side and
// 104 values more.
inline void soften_field(int32_t* field, int rows, int columns, int32_t soften, int32_t* scratch) {
    const int e = std::clamp(soften, 0, kMostSoften) >> 16;
    const int b = e >= 3 ? (71 * e) / 100 : 0;
    if (e == 0 || rows <= 0 || columns <= 0) return;
    auto rows_pass = [&](int w) {
        for (int r = 0; r < rows; ++r) soften_1d(field + int64_t(r) * columns, columns, w, scratch);
    };
    auto columns_pass = [&](int w) {
        // A column copied out and back, through the same scratch behind its own run.
        int32_t* run = scratch + rows + 2 * w + 1;
        for (int c = 0; c < columns; ++c) {
            for (int r = 0; r < rows; ++r) run[r] = field[int64_t(r) * columns + c];
            soften_1d(run, rows, w, scratch);
            for (int r = 0; r < rows; ++r) field[int64_t(r) * columns + c] = run[r];
        }
    };
    rows_pass(e);
    columns_pass(e);
    if (b > 0) {
        rows_pass(b);
        columns_pass(b);
    }
}

}  // namespace GlassDistortion
