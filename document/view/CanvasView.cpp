// The document's own forms of the view conversions, and the raster space of its scroll bars.
#include <algorithm>
#include <cmath>

#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/DisplayBuffers.h"

namespace {

// A null r stands for the whole canvas. The result then refers to the caller's whole, which must
// outlive its use; otherwise it refers to the caller's own rectangle and whole is left unset.
const Rect& whole_or(const canvas* c, const Rect* r, Rect& whole) {
    if (r) return *r;
    whole = {0, 0, c->height, c->width};
    return whole;
}

}  // namespace

// Has to run after a change to either anchor, the scale or the matrix. The point and rectangle
// conversions read only the stored maps, while the length conversions below read view_scale
// directly, so the two disagree until this is called.
void canvas::BuildTransforms() {
    transforms.Init(&picture_anchor, &window_anchor, view_scale, view_matrix);
}

void canvas::_window_point_to_picture_fixed(const Point* in, CFixedPoint2* out) const {
    transforms.window_point_to_picture_fixed(in, out);
}
void canvas::_window_point_to_picture_point(const Point* in, Point* out) const {
    transforms.window_point_to_picture_point(in, out);
}
void canvas::_window_fixed_to_picture_point(const CFixedPoint2* in, Point* out) const {
    transforms.window_fixed_to_picture_point(in, out);
}
void canvas::_window_fixed_to_picture_fixed(const CFixedPoint2* in, CFixedPoint2* out) const {
    transforms.window_fixed_to_picture_fixed(in, out);
}
void canvas::_window_fixed_to_picture_fixed_vector(const CFixedVector2* in,
                                                   CFixedVector2* out) const {
    transforms.window_fixed_to_picture_fixed_vector(in, out);
}
void canvas::_window_rect_to_picture_rect4(const Rect* in, Fixed out[8]) const {
    transforms.window_rect_to_picture_rect4(in, out);
}
void canvas::_window_rect_to_picture_rect(const Rect* in, Rect* out) const {
    transforms.window_rect_to_picture_rect(in, out);
}
void canvas::_picture_point_to_window_point(const Point* in, Point* out) const {
    transforms.picture_point_to_window_point(in, out);
}
void canvas::_picture_point_to_window_fixed(const Point* in, CFixedPoint2* out) const {
    transforms.picture_point_to_window_fixed(in, out);
}
void canvas::_picture_fixed_to_window_point(const CFixedPoint2* in, Point* out) const {
    transforms.picture_fixed_to_window_point(in, out);
}
void canvas::_picture_fixed_to_window_fixed(const CFixedPoint2* in, CFixedPoint2* out) const {
    transforms.picture_fixed_to_window_fixed(in, out);
}
void canvas::_picture_rect_to_window_rect4(const Rect* in, Fixed out[8]) const {
    transforms.picture_rect_to_window_rect4(in, out);
}
void canvas::_picture_rect_to_window_rect(const Rect* in, Rect* out) const {
    transforms.picture_rect_to_window_rect(in, out);
}

// Turns a window length into a picture length, dropping the fraction towards zero: 10 at scale
// 32768 (one half) gives 20, and -5 at 131072 (double) gives -2. Needs a nonzero view_scale.
long canvas::_picture_scale(long length) const {
    return long(std::trunc(double(length) / double(view_scale) * 65536.0));
}
// The opposite of _picture_scale, also cut towards zero, so a round trip can lose length: at one
// half, 5 gives 2, which goes back to 4.
long canvas::_window_scale(long length) const {
    return long(std::trunc(double(view_scale) * double(length) / 65536.0));
}
// The picture length, in 16.16, that one window pixel spans: 131072 (2.0) at half size, 32768
// (0.5) at double size.
Fixed canvas::_one_pixel() const {
    return Fixed(std::trunc(65536.0 / double(view_scale) * 65536.0));
}
Fixed canvas::_at_least_one_pixel() const {
    return view_scale < 0x10000 ? _one_pixel() : Fixed(0x10000);
}
void canvas::_picture_to_window_pair(short* a, short* b) const {
    // A length longer than a window coordinate can be is the longest there is.
    auto scale = [this](short v) {
        // Rounds to the nearest pixel with halves going up, unlike _window_scale, which truncates.
        // At one half, 5 gives 3 and -5 gives -2.
        const double w = std::floor((double(v) * double(view_scale) + 32768.0) / 65536.0);
        return short(std::clamp(w, -32768.0, 32767.0));
    };
    *a = scale(*a);
    *b = scale(*b);
}

// The result is not limited to the view and can lie partly or wholly outside it. A null
// picture_rect means the whole canvas.
void canvas::_screen_bounding_rect_noclip(const Rect* picture_rect, Rect* out) const {
    Rect whole;
    transforms.picture_rect_to_window_rect(&whole_or(this, picture_rect, whole), out);
}

void canvas::_screen_bounding_rect(const Rect* picture_rect, Rect* out) const {
    Rect r;
    _screen_bounding_rect_noclip(picture_rect, &r);
    const Rect v = view_rect;
    Rect s{std::max(r.top, v.top), std::max(r.left, v.left), std::min(r.bottom, v.bottom),
           std::min(r.right, v.right)};
    // Rectangles that miss each other, or only share an edge, would leave an inverted or
    // zero-width result, so every empty overlap is returned as the same all-zero rectangle.
    if (s.top >= s.bottom || s.left >= s.right) s = {0, 0, 0, 0};
    *out = s;
}

// Raster space: the centre of raster_frame shows the centre of the picture, and zoom and
// rotation act about those centres, in 24.8 fixed point.
void canvas::_picture_fixed_to_raster_fixed24(const CFixedPoint2* in, SInt32 out[2]) const {
    // Shifting 16.16 down by 8 gives 24.8, which trades fraction bits for a range of about 8
    // million pixels, where 16.16 ends at 32767. With a width of 100, x = 60.0 becomes 15360 -
    // 12800 = 2560, or 10 pixels right of centre.
    CFixedVector2 d((in->x >> 8) - (width / 2) * 256, (in->y >> 8) - (height / 2) * 256);
    transforms.picture_to_window.VecTransform(d);
    // The centre is taken as half of right and bottom, which relies on raster_frame starting at 0,
    // 0. The halves are whole pixels, so an odd size of 101 has its centre at 50.
    out[0] = d.x + (raster_frame.right / 2) * 256;
    out[1] = d.y + (raster_frame.bottom / 2) * 256;
}

void canvas::_picture_fixed_to_raster_long(const CFixedPoint2* in, long_point* out) const {
    SInt32 r[2];
    _picture_fixed_to_raster_fixed24(in, r);
    // Adding 128, half a pixel in 24.8, rounds to the nearest pixel with halves going up: 640
    // (2.5) gives 3 and -640 gives -2.
    out->h = (r[0] + 128) >> 8;
    out->v = (r[1] + 128) >> 8;
}

void canvas::_raster_fixed24_to_picture_fixed(const SInt32 in[2], CFixedPoint2* out) const {
    // Runs the steps of _picture_fixed_to_raster_fixed24 backwards. Both must use the same
    // whole-pixel centres, or the centre of the frame would no longer come back as the centre of
    // the picture.
    CFixedVector2 d(in[0] - (raster_frame.right / 2) * 256,
                    in[1] - (raster_frame.bottom / 2) * 256);
    transforms.window_to_picture.VecTransform(d);
    // The shift from 24.8 to 16.16 is done unsigned because a left shift of a negative value is
    // undefined before C++20. The top 8 bits drop out, so only positions within the 16.16 range
    // survive: 10240 (40.0) becomes 2621440.
    out->x = Fixed(UInt32(d.x + (width / 2) * 256) << 8);
    out->y = Fixed(UInt32(d.y + (height / 2) * 256) << 8);
}

void canvas::_raster_long_to_picture_fixed(const long_point* in, CFixedPoint2* out) const {
    // x comes first in the array although long_point declares v first. Multiplying by 256 gives
    // 24.8 and, unlike a shift, is defined for negative positions.
    const SInt32 r[2] = {in->h * 256, in->v * 256};
    _raster_fixed24_to_picture_fixed(r, out);
}

void canvas::_picture_rect_to_raster_longrect4(const Rect* in, SInt32 out[8]) const {
    const Point corners[4] = {
        {in->top, in->left}, {in->top, in->right}, {in->bottom, in->left}, {in->bottom, in->right}};
    // Each corner is rounded to a whole raster pixel by itself and stored as x, y, in the same
    // corner order as the window and picture forms.
    for (int i = 0; i < 4; ++i) {
        const CFixedPoint2 p(long(corners[i].h) * 65536, long(corners[i].v) * 65536);
        long_point r;
        _picture_fixed_to_raster_long(&p, &r);
        out[2 * i] = r.h;
        out[2 * i + 1] = r.v;
    }
}

// Uses 32-bit corners and bounds because a zoomed picture can pass the range of a short in raster
// space. A null picture_rect means the whole canvas.
void canvas::_raster_bounding_longrect(const Rect* picture_rect, long_rect* out) const {
    Rect whole;
    SInt32 corners[8];
    _picture_rect_to_raster_longrect4(&whole_or(this, picture_rect, whole), corners);
    longrect4Bounds(corners, out);
}

void canvas::SnapToGrid(Point* window_point, CFixedPoint2* picture_out,
                        CFixedPoint2* copy_out) const {
    // window_point is both input and output, and picture_out is required because the steps below
    // work in it; only copy_out may be null.
    _window_point_to_picture_fixed(window_point, picture_out);
    if (document_services().snap_point_to_grid) {
        // The service changes a pair of longs in place, so the point is copied out to an array and
        // rebuilt from it. With no service set, the point goes on unsnapped.
        long p[2] = {picture_out->x, picture_out->y};
        document_services().snap_point_to_grid(p);
        *picture_out = CFixedPoint2(p[0], p[1]);
    }
    if (copy_out) *copy_out = *picture_out;
    // Comes last so that the window point is worked out from the snapped position and both
    // describe the same place, to within a window pixel.
    _picture_fixed_to_window_point(picture_out, window_point);
}
