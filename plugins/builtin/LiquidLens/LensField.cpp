/*
 * Reshapes a field of per-pixel displacements with round dabs, and turns that field into layer
 * pixels. The stroke spacer, the create tool and the raindrops each fill a dab through make_dab; a
 * dab then changes the field through apply_dab, which works on a copy of the box and writes it
 * back at the end. Drawing runs the other way: render_span reads a row of displacements, converts
 * them to document points and asks a callback for the colours. The two planes are the state both
 * sides share, so a dab shows only once its area is rendered again.
 */
#include "plugins/builtin/LiquidLens/LensField.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/VectorClones.h"

namespace liquid_lens {

using liquid_metaballs::falloff;
using liquid_metaballs::field_plane;
using liquid_metaballs::myceiling;
using liquid_metaballs::myfloor;

namespace {

// The planes carry floats in pixel words, so the bits are copied as they are; a numeric conversion
// would destroy the displacement.
float as_float(uint32_t w) {
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

// Two neighbouring pixels of a row.
void pair(const field_plane& p, int row, int column, bool single, float out[2]) {
    uint32_t w[2] = {0, 0};
    p.get_row(p.context, row, column, single ? 1 : 2, w);
    // With one column there is no right neighbour to ask for; doubling the pixel makes the blend
    // across it return the same value.
    if (single) w[1] = w[0];
    out[0] = as_float(w[0]);
    out[1] = as_float(w[1]);
}

}  // namespace

bool make_dab(lens_dab& d, float x, float y, float radius, float smoothness, uint8_t kind, bool invert, float dx,
              float dy) {
    // Starts from a fresh dab, so nothing derived for an earlier one survives in a reused
    // variable.
    d = lens_dab{};
    d.ball.x = x;
    d.ball.y = y;
    d.ball.radius = radius;
    d.ball.smoothness = smoothness;
    d.ball.amount = 1;
    d.dx = dx;
    d.dy = dy;
    d.invert = invert ? 1 : 0;
    d.kind = kind;
    return liquid_metaballs::calc_dependents(d.ball);
}

namespace {

// The field's values over a box of it, row after row: what the box's interpolated reads need.
struct field_box {
    // Borrowed pointers to rows packed width floats apart; the arrays must outlive the box.
    const float *h, *v;
    int left, top, width, height;
};

// vector_field_value, its four corners read from near when they lie in it (the same values the
// field holds there), else from the field.
void field_value(const lens_field& f, const field_box* near, float px, float py, float& u,
                 float& v) {
    const int columns = f.columns(), rows = f.rows();
    u = v = 0;
    if (columns < 1 || rows < 1) return;
    // A NaN would pass through the clamp below, and turning it into an int is undefined.
    if (std::isnan(px)) px = 0;
    if (std::isnan(py)) py = 0;
    px = std::clamp(px, 0.0f, float(columns - 1));
    py = std::clamp(py, 0.0f, float(rows - 1));
    // myfloor of a point held at 0 or beyond: its whole part, at most 32767.
    int ix = px < 32767.0f ? int(px) : 32767, iy = py < 32767.0f ? int(py) : 32767;
    float fx = px - float(ix), fy = py - float(iy);
    const bool one_column = columns == 1, one_row = rows == 1;
    // Keeps ix + 1 inside the layer. With 10 columns, px = 9 gives ix = 8 and fx = 1, so the pair
    // read is 8 and 9 and the result is column 9's value.
    if (one_column) ix = 0, fx = 0;
    else if (ix >= columns - 1) ix = columns - 2, fx = 1;
    if (one_row) iy = 0, fy = 0;
    else if (iy >= rows - 1) iy = rows - 2, fy = 1;
    const int iy1 = one_row ? iy : iy + 1;
    float out[2];
    // All four corners must lie in the box; a point straddling its edge takes all of them from the
    // planes instead. Both sources agree only while the planes still hold what the box was read
    // from.
    if (near && !one_column && ix >= near->left && ix + 1 < near->left + near->width &&
        iy >= near->top && iy1 < near->top + near->height) {
        const size_t a = size_t(iy - near->top) * size_t(near->width) + size_t(ix - near->left);
        const size_t c = size_t(iy1 - near->top) * size_t(near->width) + size_t(ix - near->left);
        const float* planes[2] = {near->h, near->v};
        for (int k = 0; k < 2; ++k) {
            const float* q = planes[k];
            const float e = q[a] + (q[c] - q[a]) * fy;
            const float g = q[a + 1] + (q[c + 1] - q[a + 1]) * fy;
            out[k] = e + (g - e) * fx;
        }
    } else {
        const field_plane* planes[2] = {&f.h, &f.v};
        for (int k = 0; k < 2; ++k) {
            float top[2], bottom[2];
            pair(*planes[k], iy, ix, one_column, top);
            pair(*planes[k], iy1, ix, one_column, bottom);
            const float a = top[0] + (bottom[0] - top[0]) * fy;
            const float b = top[1] + (bottom[1] - top[1]) * fy;
            out[k] = a + (b - a) * fx;
        }
    }
    u = out[0];
    v = out[1];
}

}  // namespace

void vector_field_value(const lens_field& f, float px, float py, float& u, float& v) {
    field_value(f, nullptr, px, py, u, v);
}

// Works backwards: for each pixel it finds the source point whose content should appear there,
// then stores the displacement that leads to it. Kinds differ only in how they choose that point,
// except erase, which just scales what is there.
bool apply_dab(const lens_field& f, const lens_dab& d, float scale, dab_buffer& buffer) {
    const auto& b = d.ball;
    int left = myfloor(b.left), right = myceiling(b.right), top = myfloor(b.top), bottom = myceiling(b.bottom);
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, f.columns());
    bottom = std::min(bottom, f.rows());
    if (right <= left || bottom <= top) return false;
    const int width = right - left, height = bottom - top;
    const size_t n = size_t(width) * size_t(height);
    try {
        // Testing h alone is enough because h and v grow together, as do the old pair. The vectors
        // may be longer than this box needs, so later steps count n values and never use size().
        if (buffer.h.size() < n) {
            buffer.h.assign(n, 0);
            buffer.v.assign(n, 0);
        }
        if (buffer.old_h.size() < n) {
            buffer.old_h.assign(n, 0);
            buffer.old_v.assign(n, 0);
        }
    } catch (const std::bad_alloc&) {
        // A failure between two assigns would leave h longer than v and fool the size test next
        // time, so the whole buffer is dropped.
        buffer = dab_buffer{};
        return false;
    }
    static_assert(sizeof(float) == sizeof(uint32_t), "a float fills a pixel");
    const float sigma = d.invert ? -1.0f : 1.0f;
    for (int y = 0; y < height; ++y) {
        float* oh = buffer.old_h.data() + size_t(y) * width;
        float* ov = buffer.old_v.data() + size_t(y) * width;
        f.h.get_row(f.h.context, top + y, left, width, reinterpret_cast<uint32_t*>(oh));
        f.v.get_row(f.v.context, top + y, left, width, reinterpret_cast<uint32_t*>(ov));
    }
    // The working copy starts as the old field because the whole box is written back: pixels
    // outside the circle, or of an unknown kind, must return unchanged.
    std::copy(buffer.old_h.begin(), buffer.old_h.begin() + std::ptrdiff_t(n), buffer.h.begin());
    std::copy(buffer.old_v.begin(), buffer.old_v.begin() + std::ptrdiff_t(n), buffer.v.begin());
    const field_box near{buffer.old_h.data(), buffer.old_v.data(), left, top, width, height};
    for (int y = 0; y < height; ++y) {
        float* hu = buffer.h.data() + size_t(y) * width;
        float* hv = buffer.v.data() + size_t(y) * width;
        const int r = top + y;
        const double ry = double(r) - b.y;
        for (int x = 0; x < width; ++x) {
            const int c = left + x;
            const double cx = double(c) - b.x;
            const double d2 = cx * cx + ry * ry;
            // Compares squares to skip the box's corners without taking a root.
            if (d2 > b.outer_radius_sq) continue;
            float& u = hu[x];
            float& v = hv[x];
            if (d.kind == kEraseDab) {
                // Where falloff is 1 a dab halves the displacement, 8 to 4 and then 2 with the
                // next; inverted, the factor is 1.5 and the displacement grows.
                const float g = 1 - sigma * falloff(b, d2) * kEraseOpacity;
                u *= g;
                v *= g;
                continue;
            }
            float sx, sy;
            if (d.kind == kBrushDab) {
                // Scale is left out here because the stroke and raindrop code have already
                // multiplied it into dx and dy; using it again would square the strength.
                const float w = sigma * falloff(b, d2, true);
                const float hh = w * d.dx, ll = w * d.dy;
                float fu, fv;
                field_value(f, &near, float(c) + hh, float(r) + ll, fu, fv);
                u = fu + hh;
                v = fv + ll;
                continue;
            }
            const float w = sigma * falloff(b, d2);
            const float fc = float(c), fr = float(r);
            switch (d.kind) {
                case kTwirlClockwise: {
                    // Steps at right angles to the line from the centre. With m = 0.1, a pixel 10
                    // to the right of the centre samples 1 pixel above itself, so the picture
                    // there moves down, clockwise on screen. The step is a tangent, so the source
                    // lies slightly farther out, about 10.05 here.
                    const float m = w * scale;
                    sx = fc + (fr - b.y) * m;
                    sy = fr - (fc - b.x) * m;
                    break;
                }
                case kTwirlAnticlockwise: {
                    const float m = w * scale;
                    sx = fc - (fr - b.y) * m;
                    sy = fr + (fc - b.x) * m;
                    break;
                }
                case kBulge:
                case kPinch: {
                    // With w * scale at 0.5, a pixel 10 from the centre samples 5 away for a
                    // bulge, which magnifies, and 15 away for a pinch, which shrinks. Inverting
                    // makes w negative and swaps the two.
                    const float k = d.kind == kBulge ? 1 - w * scale : 1 + w * scale;
                    sx = b.x + (fc - b.x) * k;
                    sy = b.y + (fr - b.y) * k;
                    break;
                }
                default: continue;  // a kind this layer does not know changes nothing
            }
            float fu, fv;
            field_value(f, &near, sx, sy, fu, fv);
            // Adds the source's own displacement to the step taken, so dabs build on each other.
            // If pixel 10 takes from 8, where the field holds -3, it gets -3 + (8 - 10) = -5 and
            // shows picture column 5, just as pixel 8 did.
            u = fu + (sx - fc);
            v = fv + (sy - fr);
        }
    }
    // Must wait until the loop above is done: reads that straddle the box edge go to the planes,
    // and would mix new values with old ones if rows were written earlier.
    for (int y = 0; y < height; ++y) {
        f.h.put_row(f.h.context, top + y, left, width, reinterpret_cast<const uint32_t*>(buffer.h.data() + size_t(y) * width));
        f.v.put_row(f.v.context, top + y, left, width, reinterpret_cast<const uint32_t*>(buffer.v.data() + size_t(y) * width));
    }
    return true;
}

lens_stroke::lens_stroke(float brush_radius, float brush_smoothness, float spacing, float scale, uint8_t kind,
                         bool invert, lay_proc lay, void* context)
    : radius_(brush_radius), smoothness_(brush_smoothness), spacing_(spacing), scale_(scale), kind_(kind),
      invert_(invert), lay_(lay), context_(context) {}

// The first gap uses the full radius, as no pressure is known yet: radius 10 and spacing 0.5 put
// the first dab 5 pixels along.
void lens_stroke::first_point(float x, float y) {
    last_x_ = x;
    last_y_ = y;
    left_to_go_ = radius_ * spacing_;
}

void lens_stroke::next_point(float x, float y, float pressure) {
    // A repeated point has no direction, and its zero length would be divided by below.
    if (x == last_x_ && y == last_y_) return;
    const double ddx = double(x) - last_x_, ddy = double(y) - last_y_;
    double length = std::sqrt(ddx * ddx + ddy * ddy);
    const double ux = ddx / length, uy = ddy / length;
    // Light pressure shrinks the dab, but never below a radius of about 1.41 pixels.
    const float r = std::max(1.4142135f, radius_ * pressure);
    // The push points against the motion because a displacement says where to sample: to carry the
    // picture forward, a pixel must look back.
    const float push_x = float(-ux * r * scale_), push_y = float(-uy * r * scale_);
    double px = last_x_, py = last_y_;
    int laid = 0;
    // A spacing of 0 would lay the limit at one spot; the limit holds either way.
    while (length > left_to_go_ && laid < kMostDabsPerSegment) {
        const double advance = left_to_go_;
        px += ux * advance;
        py += uy * advance;
        left_to_go_ = spacing_ * r;
        length -= advance;
        lens_dab d;
        // A dab that make_dab refuses is skipped, yet still uses up its gap and counts towards the
        // limit.
        if (make_dab(d, float(px), float(py), r, smoothness_, kind_, invert_, push_x, push_y)) lay_(context_, d);
        ++laid;
    }
    // Carries the unfinished gap into the next segment, so spacing does not depend on how the
    // stroke is cut up. With gaps of 5, a segment 12 long lays dabs at 5 and 10 and leaves 3 to
    // go.
    left_to_go_ -= float(length);
    last_x_ = x;
    last_y_ = y;
}

bool create_dab(lens_dab& d, float click_x, float click_y, float end_x, float end_y, float brush_smoothness,
                bool invert) {
    const float dx = end_x - click_x, dy = end_y - click_y;
    const float radius = float(std::sqrt(double(dx) * dx + double(dy) * dy));
    // Written as a negation so that a NaN length is refused along with zero.
    if (!(radius > 0)) return false;
    // The drag sets both size and push: from (100, 100) to (130, 140) gives radius 50 and push
    // (-30, -40).
    return make_dab(d, click_x, click_y, radius, brush_smoothness, kBrushDab, invert, -dx, -dy);
}

bool raindrop(lens_dab& d, int columns, int rows, float brush_radius, float brush_smoothness, float scale,
              float (*random)()) {
    // Separate statements fix the order of the random draws, which C++ would not do for arguments
    // of one call.
    const float x = random() * float(columns);
    const float y = random() * float(rows);
    const float radius = brush_radius + 0.6f * brush_radius * random();
    // The negative vertical push samples from above, so the picture slides down.
    return make_dab(d, x, y, radius, brush_smoothness, kBrushDab, false, 0, -brush_radius * scale);
}

int32_t sample_fixed(double v) {
    if (std::isnan(v)) v = 0;
    // For 2.25 this gives 147456, and the half pixel added on return makes 180224, which is 2.75
    // in 16.16. The clamp leaves 0x8000 of room at the top, so that addition cannot overflow.
    const double f = std::trunc(v * 65536.0 + 0.5);
    // Far beyond any picture: kept inside the sampler's range, where it reads the nearest edge.
    return int32_t(std::clamp(f, -2147483648.0 + 0x8000, 2147483647.0 - 0x8000)) + 0x8000;
}

uint32_t displace_point(int layer_left, int layer_top, int row, int column, float dx, float dy, sample_proc sample,
                        void* context) {
    const int32_t h = sample_fixed(double(layer_left) + column + double(dx));
    const int32_t v = sample_fixed(double(layer_top) + row + double(dy));
    return sample(context, h, v) & 0x00FFFFFFu;
}

namespace {

// out[i] = sample_fixed(origin + i × step + the float in words[i]), the sums in displace_point's
// order (whole numbers, exact, then the float).
// Built for the wider vector units too, chosen where the processor has them: the same double
// operations on each.
LUMIVAR_AVX2_CLONES void fixed_span(int origin, int step, const uint32_t* words, int count,
                                    int32_t* out) {
    // Must give the same results as sample_fixed, or render_span and displace_point would
    // disagree. Each word is read before its slot in out is written, which lets render_span pass
    // the same storage for both.
    for (int i = 0; i < count; ++i) {
        float d;
        std::memcpy(&d, words + i, 4);
        double v = double(origin + i * step) + double(d);
        // True only for NaN, which becomes 0 as in sample_fixed.
        v = v != v ? 0.0 : v;
        double t = std::trunc(v * 65536.0 + 0.5);
        t = t < -2147483648.0 + 0x8000 ? -2147483648.0 + 0x8000
                                       : (2147483647.0 - 0x8000 < t ? 2147483647.0 - 0x8000 : t);
        out[i] = int32_t(t) + 0x8000;
    }
}

}  // namespace

void render_span(const lens_field& f, int layer_left, int layer_top, int row, int column, int count,
                 sample_proc sample, void* context, std::vector<uint32_t>& rowh, std::vector<uint32_t>& rowv,
                 uint32_t* out) {
    if (count <= 0) return;
    // The scratch rows grow but never shrink, so a caller can reuse them from row to row.
    if (rowh.size() < size_t(count)) rowh.resize(size_t(count));
    if (rowv.size() < size_t(count)) rowv.resize(size_t(count));
    f.h.get_row(f.h.context, row, column, count, rowh.data());
    f.v.get_row(f.v.context, row, column, count, rowv.data());
    // The sample points in place of the displacements, a row's at a time; then each sampled.
    int32_t* hs = reinterpret_cast<int32_t*>(rowh.data());
    int32_t* vs = reinterpret_cast<int32_t*>(rowv.data());
    // Step 1 moves the horizontal origin along the span; the vertical call uses 0 because the row
    // stays the same. Both overwrite the displacements just read.
    fixed_span(layer_left + column, 1, rowh.data(), count, hs);
    fixed_span(layer_top + row, 0, rowv.data(), count, vs);
    for (int i = 0; i < count; ++i) out[i] = sample(context, hs[i], vs[i]) & 0x00FFFFFFu;
}

// Plane order and the blank value must match unpack_field, or stored layers would come back with
// their axes swapped or not at all.
std::vector<uint8_t> pack_field(const lens_field& f) {
    const liquid_metaballs::field_plane planes[2] = {f.h, f.v};
    return liquid_metaballs::pack_planes(planes, 2, 0u);
}

bool unpack_field(const uint8_t* d, size_t size, const lens_field& f) {
    const liquid_metaballs::field_plane planes[2] = {f.h, f.v};
    return liquid_metaballs::unpack_planes(d, size, planes, 2, 0u);
}

}  // namespace liquid_lens
