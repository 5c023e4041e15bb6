// The glass distortion's pixels: the picture beneath the layer seen through glass whose bumps are
// a height map (paper grain, selection, luminance of the picture or of the clone source), each
// pixel taken from a position displaced along the height gradient, the map optionally softened
// first. Everything is recomputed at each render.
#pragma once

#include <cstdint>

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
glass_params in_range(const glass_params& p);

// Renders the layer; false (nothing changed) without its result picture or size.
bool updateFloater(void* layer, const glass_params& p);

// The gradient-magnitude sum of one height row against the previous one.
double gl_account_line(const uint16_t* h, const uint16_t* p, int width);
// The displacement factor (16.16) of a scale over a normalisation; N 0 is no normalisation. The
// factor is kept within 32 bits.
int32_t gl_factor(float scale, double n);
// One box filter of window 2e + 1 along count values (edges repeated), in place; scratch holds
// count + 2e values.
void soften_1d(int32_t* values, int count, int e, int32_t* scratch);
// The field of rows x columns softened by a 16.16 amount; scratch holds twice the longer side and
// 104 values more.
void soften_field(int32_t* field, int rows, int columns, int32_t soften, int32_t* scratch);

}  // namespace GlassDistortion
