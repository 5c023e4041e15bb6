/*
 * Turns pointer positions during a handle drag into new transforms for a reference layer.
 * begin_reference_drag takes a snapshot of the transform, the source box, the press point and the
 * layer's centre; the three step functions compare the present pointer with that snapshot. Each
 * step works on a local transform, passes the entries it computes through fits, rebuilds the
 * backward matrix last and only then writes the result out. The matrix acts on offsets from the
 * source point and the destination point is added afterwards, so a step usually has to move the
 * destination as well as change the matrix.
 */
#include "editing/transform/ReferenceHandles.h"

#include <cmath>
#include <cstdint>

#include "editing/transform/Pyramid.h"

namespace {

constexpr double kOne = 65536.0, kOne30 = 1073741824.0;

// A value that 16.16 holds, truncated toward zero; false beyond it.
bool fits(double v, SInt32& out) {
    // Truncating before the range test lets 2147483647.5 pass as INT32_MAX. The negated test also
    // refuses NaN, and out keeps its value on failure.
    v = std::trunc(v);
    if (!(v >= double(INT32_MIN) && v <= double(INT32_MAX))) return false;
    out = SInt32(v);
    return true;
}

// Applies a factor b given in units of `unit`: 2.0 times 1.5 in 16.16 is 131072 * 98304 / 65536 =
// 196608, or 3.0. The result may be wider than 16.16, so callers pass it through fits before
// storing it.
long scaled(double a, double b, double unit) { return long(std::trunc(a * b / unit)); }

// The anchor of a scale drag (16.16 source coordinates) and the axes the handle scales.
void scale_anchor(const Rect& r, short code, long a[2], bool& xs, bool& ys) {
    handle_scale_anchor(long(r.left) << 16, long(r.top) << 16, long(r.right) << 16, long(r.bottom) << 16, code, a,
                        xs, ys);
}

}  // namespace

// Looks the opposite point up by handle code. Code 2, the top left, finds {2, 2}, the right and
// bottom sides, and scales both axes; code 7, the bottom edge, finds the middle of the top and
// scales y alone.
void handle_scale_anchor(long l, long t, long r, long b, short code, long a[2], bool& xs, bool& ys) {
    const long mx = (l + r) / 2, my = (t + b) / 2;
    static const struct {
        int x, y;  // 0 low side, 1 middle, 2 high side
        bool xs, ys;
    } kAnchor[8] = {{2, 0, true, true}, {2, 1, true, false}, {2, 2, true, true}, {1, 2, false, true},
                    {0, 2, true, true}, {0, 1, true, false}, {0, 0, true, true}, {1, 0, false, true}};
    // The mask keeps the index inside the eight entries whatever code comes in.
    const auto& k = kAnchor[code & 7];
    a[0] = k.x == 0 ? l : k.x == 1 ? mx : r;
    a[1] = k.y == 0 ? t : k.y == 1 ? my : b;
    xs = k.xs;
    ys = k.ys;
}

// A pyramid without levels or without level 0 counts as no source. The empty rectangle returned
// then is what reference_handle_points tests for.
Rect reference_source_rect(const layer& l) {
    if (l.ref_kind == kRefPicture && l.ref_picture) return l.ref_picture->bounds;
    if (l.ref_kind == kRefPyramid && l.ref_pyramid && l.ref_pyramid->level_count > 0 && l.ref_pyramid->levels[0])
        return l.ref_pyramid->levels[0]->bounds;
    return Rect{0, 0, 0, 0};
}

bool reference_handle_points(const layer& l, long out[8][2]) {
    const Rect r = reference_source_rect(l);
    if (r.right <= r.left || r.bottom <= r.top) return false;
    const long left = long(r.left) << 16, top = long(r.top) << 16;
    // The far handles sit on the last pixel column and row, not on the edge behind them: a source
    // from 0 to 100 has far_x at 99. The middles are halved after the shift, so a width of 5 gives
    // 2.5.
    const long far_x = long(r.right - 1) << 16, far_y = long(r.bottom - 1) << 16;
    const long mx = ((long(r.left) + r.right) << 16) / 2, my = ((long(r.top) + r.bottom) << 16) / 2;
    const long pts[8][2] = {{left, far_y}, {left, my},  {left, top},   {mx, top},
                            {far_x, top},  {far_x, my}, {far_x, far_y}, {mx, far_y}};
    for (int i = 0; i < 8; ++i) {
        out[i][0] = pts[i][0];
        out[i][1] = pts[i][1];
        reference_to_instance(l.ref_transform, out[i]);
    }
    return true;
}

reference_drag begin_reference_drag(const layer& l, short code, const long press[2], bool shift) {
    reference_drag d;
    d.start = l.ref_transform;
    d.source = reference_source_rect(l);
    d.code = short(code & 7);
    d.shift = shift;
    d.press[0] = press[0];
    d.press[1] = press[1];
    // The centre of the layer's bounds on the canvas, halved after scaling so that half pixels
    // survive: sides at 10 and 21 give 15.5.
    d.centre[0] = (long(l.bounds.left) + l.bounds.right) * 65536 / 2;
    d.centre[1] = (long(l.bounds.top) + l.bounds.bottom) * 65536 / 2;
    return d;
}

// Press and pointer are taken back into source coordinates with the transform of the press, so the
// factors run along the picture's own axes even when the layer is already rotated or skewed.
bool reference_scale_step(const reference_drag& d, const long pointer[2], ref_trans& out) {
    long a[2];
    bool xs = false, ys = false;
    scale_anchor(d.source, d.code, a, xs, ys);
    long s[2] = {d.press[0], d.press[1]}, p[2] = {pointer[0], pointer[1]};
    instance_to_reference(d.start, s);
    instance_to_reference(d.start, p);
    // An axis the handle does not scale keeps its factor: its offset is no divisor.
    if ((xs && s[0] == a[0]) || (ys && s[1] == a[1])) return false;
    // The factor is the pointer's distance from the anchor over the press's distance. With the
    // anchor at 100, the press at 0 and the pointer at -50 it is -150 / -100 = 1.5; a pointer
    // beyond the anchor gives a negative factor, which mirrors the picture.
    double fx = xs ? double(p[0] - a[0]) / double(s[0] - a[0]) * kOne : kOne;
    double fy = ys ? double(p[1] - a[1]) / double(s[1] - a[1]) * kOne : kOne;
    SInt32 sx = 0, sy = 0;
    if (!fits(fx, sx) || !fits(fy, sy)) return false;
    // The longer source side supplies the magnitude, height winning for a square, and the other
    // axis keeps its own sign: a wide source with factors -1.5 and 1.2 ends at -1.5 and 1.5.
    if (d.shift && !is_edge_handle(d.code)) {
        const bool wide = d.source.right - d.source.left > d.source.bottom - d.source.top;
        if (wide)
            sy = sy < 0 ? -std::abs(sx) : std::abs(sx);
        else
            sx = sx < 0 ? -std::abs(sy) : std::abs(sy);
    }
    // A zero factor would flatten the matrix and leave it without an inverse.
    if (sx == 0 || sy == 0) return false;
    ref_trans t = d.start;
    SInt32* v = t.v;
    const SInt32* v0 = d.start.v;
    // The factor for source x multiplies the whole XX, YX column, and the one for source y the XY,
    // YY column, so scaling happens before the rotation or skew already in the matrix.
    if (xs && (!fits(double(v0[kRefForwardsXX]) * sx / kOne, v[kRefForwardsXX]) ||
               !fits(double(v0[kRefForwardsYX]) * sx / kOne, v[kRefForwardsYX])))
        return false;
    if (ys && (!fits(double(v0[kRefForwardsXY]) * sy / kOne, v[kRefForwardsXY]) ||
               !fits(double(v0[kRefForwardsYY]) * sy / kOne, v[kRefForwardsYY])))
        return false;
    // The source point stays and the destination moves: the source point is scaled about the
    // anchor, then mapped with the old transform. This is what holds the anchor still on the
    // canvas.
    long q[2] = {xs ? a[0] + scaled(double(v0[kRefSourceX]) - a[0], sx, kOne) : v0[kRefSourceX],
                 ys ? a[1] + scaled(double(v0[kRefSourceY]) - a[1], sy, kOne) : v0[kRefSourceY]};
    reference_to_instance(d.start, q);
    if (!fits(double(q[0]), v[kRefDestX]) || !fits(double(q[1]), v[kRefDestY])) return false;
    compute_backwards(t);
    out = t;
    return true;
}

bool reference_rotate_step(const reference_drag& d, const long pointer[2], ref_trans& out) {
    const double cx = double(d.centre[0]), cy = double(d.centre[1]);
    // At the centre the pointer has no direction to measure an angle from.
    if (pointer[0] == d.centre[0] && pointer[1] == d.centre[1]) return false;
    // The angle in 16.16 radians, as the recorded transform keeps angles.
    const double r = std::trunc((std::atan2(pointer[1] - cy, pointer[0] - cx) -
                                 std::atan2(double(d.press[1]) - cy, double(d.press[0]) - cx)) *
                                kOne) /
                     kOne;
    // The difference of two atan2 values can pass half a turn, which does no harm because only its
    // cosine and sine are used.
    const double c = std::trunc(std::cos(r) * kOne30), s = std::trunc(std::sin(r) * kOne30);
    const SInt32* v0 = d.start.v;
    const double dx = v0[kRefDestX] - cx, dy = v0[kRefDestY] - cy;
    ref_trans t = d.start;
    SInt32* v = t.v;
    const double xx = v0[kRefForwardsXX], xy = v0[kRefForwardsXY], yx = v0[kRefForwardsYX], yy = v0[kRefForwardsYY];
    // Turns the destination's offset from the centre and both matrix columns by the same angle;
    // the source point is unchanged. A quarter turn takes the offset (10, 0) to (0, 10), clockwise
    // on a canvas whose y runs down.
    if (!fits(double(scaled(dy, -s, kOne30) + scaled(dx, c, kOne30)) + cx, v[kRefDestX]) ||
        !fits(double(scaled(dy, c, kOne30) + scaled(dx, s, kOne30)) + cy, v[kRefDestY]) ||
        !fits(double(scaled(xx, c, kOne30) + scaled(yx, -s, kOne30)), v[kRefForwardsXX]) ||
        !fits(double(scaled(yx, c, kOne30) + scaled(xx, s, kOne30)), v[kRefForwardsYX]) ||
        !fits(double(scaled(xy, c, kOne30) + scaled(yy, -s, kOne30)), v[kRefForwardsXY]) ||
        !fits(double(scaled(xy, s, kOne30) + scaled(yy, c, kOne30)), v[kRefForwardsYY]))
        return false;
    compute_backwards(t);
    out = t;
    return true;
}

bool reference_skew_step(const reference_drag& d, const long pointer[2], ref_trans& out) {
    if (!is_edge_handle(d.code)) return false;
    const long w = d.source.right - d.source.left, h = d.source.bottom - d.source.top;
    if (w <= 0 || h <= 0) return false;
    const long dx = pointer[0] - d.press[0], dy = pointer[1] - d.press[1];
    const SInt32* v0 = d.start.v;
    ref_trans t = out;
    SInt32* v = t.v;
    const bool horizontal = d.code == kHandleLeft || d.code == kHandleRight;
    // Dividing a 16.16 offset by a length in whole pixels gives a change per source pixel, the
    // matrix's own unit: 50 pixels over a width of 100 add 0.5.
    const long n = horizontal ? w : h;
    const long sign = d.code == kHandleLeft || d.code == kHandleTop ? -1 : 1;
    const int a = horizontal ? kRefForwardsXX : kRefForwardsXY, b = horizontal ? kRefForwardsYX : kRefForwardsYY;
    if (!fits(double(v0[a]) + double(sign * (dx / n)), v[a]) || !fits(double(v0[b]) + double(sign * (dy / n)), v[b]))
        return false;
    v[kRefDestX] = v0[kRefDestX];
    v[kRefDestY] = v0[kRefDestY];
    // At the left and top handles the destination goes along with the pointer while the column
    // changes the other way. With the source point on the dragged edge, the opposite edge stays
    // where it was.
    if (sign < 0 && (!fits(double(v0[kRefDestX]) + double(dx), v[kRefDestX]) ||
                     !fits(double(v0[kRefDestY]) + double(dy), v[kRefDestY])))
        return false;
    // Equal products mean a determinant of zero at 16.16 precision, so the two axes have fallen
    // onto one line.
    if (scaled(v[kRefForwardsXY], v[kRefForwardsYX], kOne) == scaled(v[kRefForwardsXX], v[kRefForwardsYY], kOne))
        return false;
    compute_backwards(t);
    out = t;
    return true;
}
