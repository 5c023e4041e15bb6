// The Bevel Edge dialog's lighting preview: a shaded sphere from a 65 x 65 map of lighting
// values sampled in 12-bit fixed point, the marker where the light's highlight falls, the light
// that a dragged highlight asks for, and the whole-degree angles the light's sliders take.
#pragma once

#include <cstdint>
#include <vector>

namespace edge_layers {

constexpr int kMapIndex = 65, kMapOffset = 32;

struct emap_entry {
    int16_t highlight, red, green, blue;  // 1/4096
};

struct preview_light {
    int count = 0;  // squarings of the highlight
    double intensity = 1, x = 0, y = 0, z = 1, red = 1, green = 1, blue = 1;
};

// The map of a light, row i and column j over the sphere normal above
// (-1 + j * 2 / 64, -1 + i * 2 / 64), y north.
std::vector<emap_entry> compute_map(const preview_light& l);
// The bilinear sample at (u, v), each -4096 to 4096.
emap_entry get_emap(const std::vector<emap_entry>& map, int u, int v);
// The sphere shaded into a picture of width x height 0xRRGGBB pixels (black outside the disc).
std::vector<uint32_t> shade_sphere(const std::vector<emap_entry>& map, int width, int height, int scale = 4096);
// The highlight's place in a box of width x height pixels (from its top left).
void marker_position(const preview_light& l, int width, int height, int* h, int* v);
// The light whose highlight, seen from straight above, falls at (x, y) of the unit disc; points
// beyond the rim are taken on it.
void light_for_highlight(double x, double y, double out[3]);
// The nearest whole degree of a tangent (negative tangents 180 - d), and the angle of a vector.
int arcTanD(double t);
int AngleOfXY(double x, double y);
// The light direction (-179 to 180) and height of a light vector, in whole degrees.
void light_angles(double lx, double ly, double lz, int* direction, int* height);

}  // namespace edge_layers
