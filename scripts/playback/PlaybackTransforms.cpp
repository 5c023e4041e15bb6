/*
 * Maps positions by subtracting the recorded origin, scaling and adding the current origin, all in
 * 16.16, while distances and sizes are only scaled. The exported functions read the mapping from
 * the playback state, change values in place except for xform_size, and rely on clamp32 to hold
 * results within 32 bits.
 */
#include "scripts/playback/PlaybackTransforms.h"

#include <cmath>

namespace {

// A recorded value far outside the picture stays at the end of the 32-bit range.
SInt64 clamp32(double v) {
    if (v > 2147483647.0) return 2147483647;
    if (v < -2147483648.0) return -2147483647 - 1;
    return SInt64(v);
}

// Doubles keep the product from overflowing. With v 10.0, ref 2.0, scale 0.5 and cur 100.0 the
// result is 104.0.
SInt32 map_fixed(SInt32 v, SInt32 ref, SInt32 scale, SInt32 cur) {
    return SInt32(clamp32(double(clamp32(std::trunc((double(v) - ref) * scale / 65536.0))) + cur));
}

SInt16 map_int(SInt16 v, SInt32 ref, SInt32 scale, SInt32 cur) {
    const double scaled = std::trunc((double(v) * 65536.0 - ref) * scale / 65536.0);
    // Adding 32768 before the shift rounds to the nearest pixel: 1.5 becomes 2. The 64-bit sum
    // cannot overflow.
    const SInt64 fixed = SInt64(cur) + clamp32(scaled) + 32768;
    const SInt64 whole = fixed >> 16;
    if (whole < 0) return 0;
    return SInt16(whole > 32767 ? 32767 : whole);
}

SInt16 map_delta(SInt16 d, SInt32 scale) {
    // Halves round upwards, so at scale 0.5 a distance of 3 gives 2 but -3 gives -1.
    const SInt64 fixed = clamp32(std::trunc(double(d) * 65536.0 * scale / 65536.0)) + 32768;
    const SInt64 whole = fixed >> 16;
    return SInt16(whole > 32767 ? 32767 : whole < -32768 ? -32768 : whole);
}

}  // namespace

void xform_fixed_pnt(const playback_state* s, SInt32* p) {
    p[0] = map_fixed(p[0], s->ref_origin_x, s->scale_x, s->cur_origin_x);
    p[1] = map_fixed(p[1], s->ref_origin_y, s->scale_y, s->cur_origin_y);
}

void xform_pnt(const playback_state* s, Point* p) {
    p->h = map_int(p->h, s->ref_origin_x, s->scale_x, s->cur_origin_x);
    p->v = map_int(p->v, s->ref_origin_y, s->scale_y, s->cur_origin_y);
}

void xform_Rect(const playback_state* s, Rect* r) {
    // Point takes v before h, hence top before left.
    Point tl{r->top, r->left}, br{r->bottom, r->right};
    xform_pnt(s, &tl);
    xform_pnt(s, &br);
    *r = Rect{tl.v, tl.h, br.v, br.h};
}

void xform_double_pnt(const playback_state* s, double* p) {
    const SInt32 x = SInt32(clamp32(std::trunc(p[0] * 65536.0 + 0.5)));
    const SInt32 y = SInt32(clamp32(std::trunc(p[1] * 65536.0 + 0.5)));
    p[0] = map_fixed(x, s->ref_origin_x, s->scale_x, s->cur_origin_x) / 65536.0;
    p[1] = map_fixed(y, s->ref_origin_y, s->scale_y, s->cur_origin_y) / 65536.0;
}

void xform_delta_x(const playback_state* s, SInt16* d) { *d = map_delta(*d, s->scale_x); }
void xform_delta_y(const playback_state* s, SInt16* d) { *d = map_delta(*d, s->scale_y); }

Fixed xform_size(const playback_state* s, Fixed v) {
    const double scaled = double(v) * double(s->scale_x) / 65536.0;
    if (std::isnan(scaled)) return 0;
    return Fixed(clamp32(std::trunc(scaled)));
}
