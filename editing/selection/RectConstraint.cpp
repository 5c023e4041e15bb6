/*
 * Fits dragged points and rectangles to the picture and converts the view scale to a pixel size.
 * The functions keep no state, and the rectangle is worked out as unsigned extents first, with
 * direction applied at the end.
 */
#include "editing/selection/RectConstraint.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/SelectionState.h"

void constrain_rect(Point anchor, Point point, Rect* out, const Rect& limits, short margin,
                    double ratio, bool centred) {
    if (!out) return;
    // Written as a negation so that NaN falls back to 1 along with zero and negative ratios.
    if (!(ratio > 0)) ratio = 1.0;
    const int dx = point.h - anchor.h, dy = point.v - anchor.v;
    const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    // Room from the anchor to the limits in the drag's direction (both ways when centred).
    auto room = [&](int from, int low, int high, int sign) {
        const int lo = low - margin, hi = high + margin;
        const int forward = sign > 0 ? hi - from : from - lo;
        return centred ? std::min(hi - from, from - lo) : forward;
    };
    // An anchor outside the limits can give negative room, which counts as zero.
    const int ax = std::min(std::abs(dx), std::max(0, room(anchor.h, limits.left, limits.right, sx)));
    const int ay = std::min(std::abs(dy), std::max(0, room(anchor.v, limits.top, limits.bottom, sy)));
    // The shorter side, measured in the ratio, decides: the rectangle never passes the pointer.
    int width = ax, height = ay;
    // With ratio 2, extents 100 by 30 give 60 by 30, and 40 by 30 give 40 by 20. Testing ay first
    // avoids dividing by zero. When centred, these are half sizes.
    if (ay == 0 || double(ax) / double(ay) > ratio)
        width = int(std::floor(double(ay) * ratio));
    else
        height = int(std::floor(double(ax) / ratio));
    int left, top, right, bottom;
    if (centred) {
        left = anchor.h - width, right = anchor.h + width;
        top = anchor.v - height, bottom = anchor.v + height;
    } else {
        left = sx > 0 ? anchor.h : anchor.h - width;
        right = left + width;
        top = sy > 0 ? anchor.v : anchor.v - height;
        bottom = top + height;
    }
    *out = {SInt16(top), SInt16(left), SInt16(bottom), SInt16(right)};
}

// std::clamp needs its low bound no higher than its high one, which limits how negative margin may
// be.
void scissor(const canvas* c, Point* p, short margin) {
    if (!c || !p) return;
    p->h = SInt16(std::clamp<int>(p->h, -margin, c->width + margin));
    p->v = SInt16(std::clamp<int>(p->v, -margin, c->height + margin));
}

short screen_pixel_picture_width(const canvas* c) {
    const Fixed scale = c && c->view_scale > 0 ? c->view_scale : 0x10000;
    if (scale >= 0x10000) return 1;
    // A 16.16 reciprocal, rounded: scale 0x6000 (0.375) gives about 2.67, so 3. The product 65536
    // * 65536 needs 64 bits.
    return short((SInt64(65536) * 65536 / scale + 0x8000) >> 16);
}

