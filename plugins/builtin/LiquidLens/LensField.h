// The Liquid Lens's displacement field and the dabs that reshape it. Every pixel of the layer
// keeps a horizontal and a vertical displacement as floats bit for bit in two planes; the layer's
// pixel is the picture beneath sampled that far away. A dab is a transient metaball whose kind
// says how it changes the field under it: push along a stroke, erase, twirl either way, bulge or
// pinch. The module and the tests compile this file; the planes are reached through callbacks.
#pragma once

#include <cstdint>
#include <vector>

#include "plugins/builtin/Metaballs/Metaballs.h"

namespace liquid_lens {

enum dab_kind : uint8_t { kBrushDab = 1, kEraseDab = 2, kTwirlClockwise = 3, kTwirlAnticlockwise = 4, kBulge = 5, kPinch = 6 };

struct lens_dab {
    liquid_metaballs::metaball ball;  // centre, radius, smoothness and what they derive
    float dx = 0, dy = 0;             // the push of a brush dab, pixels
    uint8_t invert = 0;               // the option key: the dab acts in reverse
    uint8_t kind = kBrushDab;
};

// The two planes: horizontal displacement, then vertical, the same size.
struct lens_field {
    liquid_metaballs::field_plane h, v;
    int rows() const { return h.rows; }
    int columns() const { return h.columns; }
};

constexpr float kEraseOpacity = 0.5f;

// A dab from its centre, radius and smoothness; false when calc_dependents refuses them.
bool make_dab(lens_dab& d, float x, float y, float radius, float smoothness, uint8_t kind, bool invert,
              float dx = 0, float dy = 0);

// The field read between pixels, bilinearly, the point clamped to the layer. A last column or
// row is read as the far end of the pair before it. A layer one pixel wide (or high) reads its
// one column (row).
void vector_field_value(const lens_field& f, float px, float py, float& u, float& v);

// The dab's own working rows, kept between dabs and grown on demand, and the field as it was
// over the same box (read once; the dab's interpolated reads inside it come from there).
struct dab_buffer {
    std::vector<float> h, v, old_h, old_v;
};

// The dab applied to the field over its clipped outer box; scale is the strength (16.16 / 65,536).
// Every interpolated read sees the field as it was before the dab: the rows are written back only
// once all are worked. False when the dab lay outside the layer or its rows could not be had.
bool apply_dab(const lens_field& f, const lens_dab& d, float scale, dab_buffer& buffer);

// The stroke tools' spacing: dabs laid along the segments of a stroke, in layer coordinates.
class lens_stroke {
public:
    using lay_proc = void (*)(void* context, const lens_dab& dab);
    static constexpr int kMostDabsPerSegment = 101;

    lens_stroke(float brush_radius, float brush_smoothness, float spacing, float scale, uint8_t kind, bool invert,
                lay_proc lay, void* context);
    // No dab at the first point.
    void first_point(float x, float y);
    // The dabs of the segment from the last point; pressure 1 is full.
    void next_point(float x, float y, float pressure);
    float left_to_go() const { return left_to_go_; }

private:
    float radius_, smoothness_, spacing_, scale_;
    uint8_t kind_;
    bool invert_;
    lay_proc lay_;
    void* context_;
    float last_x_ = 0, last_y_ = 0, left_to_go_ = 0;
};

// The create tool's one dab: pushed by the drag from the click; false (no dab) when the drag
// ends where it began.
bool create_dab(lens_dab& d, float click_x, float click_y, float end_x, float end_y, float brush_smoothness,
                bool invert);

// One raindrop: a downward push at a random place, the random numbers taken in the order x, y,
// radius from random, which answers in (0, 1].
bool raindrop(lens_dab& d, int columns, int rows, float brush_radius, float brush_smoothness, float scale,
              float (*random)());

// A layer pixel from its displacement: the picture beneath at the displaced point, opaque; with
// no displacement the pixel's own centre, so the picture shows unchanged (the program's view
// shows a layer's pixels opaque whatever their top byte). sample answers the composite at a
// 16.16 document point (the pixel's centre added).
using sample_proc = uint32_t (*)(void* context, int32_t h, int32_t v);
uint32_t displace_point(int layer_left, int layer_top, int row, int column, float dx, float dy, sample_proc sample,
                        void* context);
// The 16.16 of a document coordinate as the sampler takes it: rounded, then moved to the centre.
int32_t sample_fixed(double v);

// One row's span of the layer into out from the field's rows.
void render_span(const lens_field& f, int layer_left, int layer_top, int row, int column, int count,
                 sample_proc sample, void* context, std::vector<uint32_t>& rowh, std::vector<uint32_t>& rowv,
                 uint32_t* out);

// The field as the layer's packed data carries it after the settings, so that it survives saving
// and opening: the planes packed (pack_planes) with zero blank, the horizontal then the vertical.
using liquid_metaballs::kFieldHead;
std::vector<uint8_t> pack_field(const lens_field& f);
// The field put back from those bytes: every displacement outside the box zero, those in it bit
// for bit. False, the field untouched, when the tag is missing, the size is not the layer's, the
// box lies outside it or the bytes do not hold exactly the box's displacements.
bool unpack_field(const uint8_t* data, size_t size, const lens_field& f);

}  // namespace liquid_lens
