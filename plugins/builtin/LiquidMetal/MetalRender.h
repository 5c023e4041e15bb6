// The Liquid Metal's rendering: where the summed metaball field is positive the layer shows metal,
// its edge anti-aliased from the field's zero crossings, its colour from the surface normal as a
// reflection of an environment map, a refraction of the picture beneath, or a blend of both. The
// module and the tests compile this file; the planes and the picture beneath are reached through
// callbacks, so nothing here knows the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plugins/builtin/Metaballs/Metaballs.h"

namespace liquid_metal {

// An environment map: rows x columns pixels 0x00RRGGBB, native order.
struct env_map {
    int rows = 0, columns = 0;
    const uint32_t* pixels = nullptr;
};

// A loaded 'ENVM' resource's bytes (native order, as the resource flipper leaves them: rows,
// columns, then the pixels) checked and read into out; false, out unchanged, for a size that does
// not hold exactly the pixels it counts or a count below 2 (the bilinear read needs a pair each
// way).
bool read_envm(const uint8_t* data, size_t size, int& rows, int& columns, std::vector<uint32_t>& out);

// The covered area of a unit cell from its corner field values, A top left, B top right, C bottom
// left, D bottom right; a corner is inside when its value is above 0.
float covered_area(float A, float B, float C, float D);

// The map read bilinearly at a 16.16 point (the pixel centres at the halves), clamped inside.
uint32_t get_tmap(const env_map& m, int64_t u, int64_t v);

// What a render needs besides the field.
struct metal_look {
    const env_map* map = nullptr;  // null: none loaded, every colour is black
    float zscale = 10.0f;          // the field taken as a height, times this
    int32_t refraction = 0;        // 16.16: 0 reflection only, 1.0 refraction only
    int layer_left = 0, layer_top = 0;
    // The picture beneath at a 16.16 document point, its top byte ignored.
    uint32_t (*sample)(void* context, int32_t h, int32_t v) = nullptr;
    void* context = nullptr;
    liquid_metaballs::irect* interest = nullptr;  // widened by every refraction read; may be null
};

uint32_t reflect_point(const metal_look& look, float A, float B, float C);
uint32_t refract_point(const metal_look& look, int row, int column, float A, float B, float C);
uint32_t total_point(const metal_look& look, int row, int column, float A, float B, float C);

// The layer's result plane, a row span at a time.
struct result_plane {
    void* context;
    void (*get_row)(void* context, int row, int column, int count, uint32_t* out);
    void (*put_row)(void* context, int row, int column, int count, const uint32_t* in);
};

struct metal_options {
    bool show_handles = false;
    bool surface_tension = true;
};

// The working rows, kept between renders and grown on demand.
struct render_rows {
    std::vector<float> a, b;
    std::vector<uint32_t> scan;
};

// The layer rectangle (layer coordinates, clipped to the field) rendered into the result: all
// transparent first, the ball outlines and handles when shown, then the metal from the stored
// field, the values beyond the last row and column taken from the balls. False, nothing drawn,
// when no map is loaded or the rows cannot be had.
bool render_rect(const liquid_metaballs::field_plane& field, const result_plane& result,
                 const liquid_metaballs::ball_list& balls, const metal_look& look, const metal_options& options,
                 int top, int left, int bottom, int right, render_rows& rows);

// The stored field made the sum of the balls: -0.5 everywhere, then every ball added.
void rebuild_field(const liquid_metaballs::field_plane& field, const liquid_metaballs::ball_list& balls);

// The stored field as the layer's packed data carries it after its balls and trailer, so that it
// comes back bit for bit rather than summed again: the plane packed (pack_planes) with -0.5 blank.
std::vector<uint8_t> pack_field(const liquid_metaballs::field_plane& field);
// The stored field from a layer's whole packed data: the field it carries when that is sound,
// else (older data without one, one refused, or one holding a NaN or infinity, which the render
// cannot take) the balls summed again. True when it was read.
bool restore_field(const liquid_metaballs::field_plane& field, const uint8_t* packed, size_t size,
                   const liquid_metaballs::ball_list& balls);

}  // namespace liquid_metal
