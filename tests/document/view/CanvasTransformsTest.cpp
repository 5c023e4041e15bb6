/*
 * Checks how a canvas converts points, lengths and rectangles between picture, window and raster
 * space as zoom and rotation change. A test typically calls View, which stores scale, matrix and
 * window anchor in the canvas and rebuilds its transforms, then compares conversions with worked
 * values. Fixed numbers carry 16 fraction bits, so 65536 is one pixel. Point lists v before h and
 * Rect runs top, left, bottom, right, while CFixedPoint2 takes x first.
 */
#include <cmath>

#include "document/DocumentFixture.h"
#include "document/view/CanvasTransforms.h"

namespace {

// The picture is 400 high and 600 wide, which puts its anchor at (300, 200). It is created after
// the base fixture is up and disposed of before the base is torn down.
class Coordinates : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        c = make_picture(400, 600, "", 0, false);
    }
    void TearDown() override {
        dispose_picture(c);
        DocumentTest::TearDown();
    }
    // Zoom and rotation about the picture anchor, shown at the window anchor.
    void View(double zoom, double degrees, CFixedPoint2 window_anchor = {200 << 16, 200 << 16}) {
        const double a = degrees * M_PI / 180.0;
        // Rounding to the nearest unit keeps right angles exact: the cosine of 90 degrees comes
        // out near 6e-17 and is stored as 0. At 45 degrees the coefficients are 46341.
        c->view_scale = Fixed(std::lround(zoom * 65536));
        c->view_matrix[0] = Fixed(std::lround(std::cos(a) * 65536));
        c->view_matrix[1] = Fixed(std::lround(std::sin(a) * 65536));
        c->view_matrix[2] = -c->view_matrix[1];
        c->view_matrix[3] = c->view_matrix[0];
        c->window_anchor = window_anchor;
        // The point and rectangle conversions work from the built transforms, so this must follow
        // the assignments above.
        c->BuildTransforms();
    }
    canvas* c = nullptr;
};

TEST_F(Coordinates, IdentityViewChangesNothing) {
    // With both anchors equal, nothing shifts. The default window anchor (200, 200) would move the
    // picture 100 pixels left at this zoom.
    View(1.0, 0, c->picture_anchor);
    for (Point p : {Point{0, 0}, Point{-7, 13}, Point{399, 599}}) {
        Point q;
        c->_window_point_to_picture_point(&p, &q);
        EXPECT_EQ(q.h, p.h);
        EXPECT_EQ(q.v, p.v);
        c->_picture_point_to_window_point(&p, &q);
        EXPECT_EQ(q.h, p.h);
    }
    const CFixedPoint2 f(12345, -67890);
    CFixedPoint2 g;
    c->_window_fixed_to_picture_fixed(&f, &g);
    EXPECT_EQ(g, f);
    c->_picture_fixed_to_window_fixed(&f, &g);
    EXPECT_EQ(g, f);
    const CFixedVector2 v(0x30000, -0x8000);
    CFixedVector2 w;
    c->_window_fixed_to_picture_fixed_vector(&v, &w);
    EXPECT_EQ(w, v);
    const Rect r{0, 0, 10, 10};
    Rect out;
    c->_picture_rect_to_window_rect(&r, &out);
    EXPECT_EQ(out.top, 0);
    EXPECT_EQ(out.left, 0);
    EXPECT_EQ(out.bottom, 11);  // the pixel at the far corner is included
    EXPECT_EQ(out.right, 11);
}

TEST_F(Coordinates, FixedRoundsUpFromFifteenUnitsBelowAPixel) {
    View(1.0, 0, c->picture_anchor);
    // The x lies 15 units below pixel 5 and still counts as 5, while the y, one unit lower, falls
    // to 4.
    const CFixedPoint2 near(5 * 65536 - 15, 5 * 65536 - 16);
    Point p;
    c->_window_fixed_to_picture_point(&near, &p);
    EXPECT_EQ(p.h, 5);
    EXPECT_EQ(p.v, 4);
}

TEST_F(Coordinates, LengthsAtTheZoom) {
    View(0.5, 0);
    // At half zoom a window pixel spans two picture pixels, hence 0x20000. At zoom 2 it spans half
    // of one, and the at-least variant stops at 0x10000.
    EXPECT_EQ(c->_at_least_one_pixel(), 0x20000);
    EXPECT_EQ(c->_one_pixel(), 0x20000);
    short a = 3, b = -3;
    c->_picture_to_window_pair(&a, &b);
    EXPECT_EQ(a, 2);  // 1.5 rounds up
    // Halves round towards positive infinity, not away from zero: -1.5 becomes -1.
    EXPECT_EQ(b, -1);
    EXPECT_EQ(c->_picture_scale(10), 20);
    EXPECT_EQ(c->_window_scale(10 * 65536), 5 * 65536);
    View(2.0, 0);
    EXPECT_EQ(c->_one_pixel(), 0x8000);
    EXPECT_EQ(c->_at_least_one_pixel(), 0x10000);
    View(1.0, 0);
    EXPECT_EQ(c->_at_least_one_pixel(), 0x10000);
}

TEST_F(Coordinates, WindowLengthsOfTheLargestPicturesAtTheLargestZoomsAreTheLongestThereAre) {
    struct Case {
        Fixed zoom;
        short in, out;
    } cases[] = {
        {16 * 0x10000, 2047, 32752},  // the last that fits at 1600 %
        {16 * 0x10000, 2048, 32767},
        {16 * 0x10000, 32767, 32767},
        {16 * 0x10000, -2048, -32768},
        {16 * 0x10000, -32768, -32768},
        {0x7FFFFFFF, 1, 32767},  // the largest scale a view can hold
        {0x7FFFFFFF, 32767, 32767},
        {0x7FFFFFFF, -32768, -32768},
        {0x7FFFFFFF, 0, 0},
        {1, 32767, 0},  // the smallest scale
        {1, -32768, 0},
    };
    for (const Case& k : cases) {
        // The scale is set without BuildTransforms, so the expected lengths depend on the pair
        // conversion reading view_scale itself. 2048 at 16 gives 32768, one too many for a short,
        // and is held at 32767, while -2048 gives -32768, which just fits. At scale 1, -32768 is
        // exactly -0.5 and rounds up to 0.
        c->view_scale = k.zoom;
        short a = k.in, b = k.in;
        c->_picture_to_window_pair(&a, &b);
        EXPECT_EQ(a, k.out) << k.zoom << " " << k.in;
        EXPECT_EQ(b, k.out) << k.zoom << " " << k.in;
    }
}

TEST_F(Coordinates, RoundTripsAtAnyZoomAndRotation) {
    for (double zoom : {0.01, 0.1, 0.33, 1.0, 2.5, 16.0})
        for (double deg = 0; deg < 360; deg += 22.5) {
            View(zoom, deg);
            for (CFixedPoint2 p : {CFixedPoint2(0, 0), CFixedPoint2(300 << 16, 200 << 16),
                                   CFixedPoint2(599 << 16, 17 << 16)}) {
                CFixedPoint2 w, back;
                c->_picture_fixed_to_window_fixed(&p, &w);
                c->_window_fixed_to_picture_fixed(&w, &back);
                // One window unit measured in picture units, and the rounding of the
                // matrix coefficients, which hold fewer bits at small zooms.
                const double dist = std::hypot(double(p.x) - c->picture_anchor.x,
                                               double(p.y) - c->picture_anchor.y);
                const double s = c->view_scale;
                // At zoom 1 and picture point (0, 0), dist is about 360.6 pixels, so the last term
                // is 360.6 * 8, or 2884 units. With the other 16 that allows about 2900 units,
                // 0.044 of a pixel.
                const double tol = 8.0 / zoom + 8.0 + dist * 4.0 * (1.0 / s + s / 4294967296.0);
                EXPECT_NEAR(back.x, p.x, tol) << zoom << " " << deg;
                EXPECT_NEAR(back.y, p.y, tol) << zoom << " " << deg;
                double real[2];
                c->transforms.picture_fixed_to_window_real64(&p, real);
                // The floating-point result is the unrounded position, so the fixed one may differ
                // from it by no more than one unit.
                EXPECT_NEAR(real[0], w.x, 1.0);
            }
        }
}

TEST_F(Coordinates, RotatedRectangleGivesTheBoundsOfItsCorners) {
    View(1.0, 45, c->picture_anchor);
    const Rect r{200, 300, 210, 310};  // 10 x 10, its top-left corner at the anchor (300, 200)
    Fixed corners[8];
    // The corners are x, y pairs: top-left at 0, top-right at 2, bottom-right at 6. Window y grows
    // downwards, so a positive angle turns the picture anticlockwise on screen.
    c->_picture_rect_to_window_rect4(&r, corners);
    EXPECT_EQ(corners[0], 300 << 16);                     // top-left stays
    EXPECT_NEAR(corners[2], (300 + 7.0711) * 65536, 40);  // top-right: up and right
    EXPECT_NEAR(corners[3], (200 - 7.0711) * 65536, 40);
    EXPECT_NEAR(corners[6], (300 + 14.1421) * 65536, 40);  // bottom-right: far right
    Rect out;
    c->_picture_rect_to_window_rect(&r, &out);
    EXPECT_EQ(out.left, 300);
    EXPECT_EQ(out.right, 315);  // one more than the pixel of the far corner
    // The corners reach from 192.93 to 207.07 vertically: the top rounds down to 192, and the
    // bottom is one past pixel 207.
    EXPECT_EQ(out.top, 192);
    EXPECT_EQ(out.bottom, 208);
    Rect back;
    c->_window_rect_to_picture_rect(&out, &back);
    // Converting bounds back takes the bounds of an already enlarged rectangle, so the result may
    // grow but must still cover the original.
    EXPECT_LE(back.left, r.left);
    EXPECT_GE(back.right, r.right);
    Rect whole, clipped;
    c->_screen_bounding_rect_noclip(nullptr, &whole);
    // Half the rotated width is (300 + 200) * 0.7071, about 353.6, so the left edge lies near 300
    // - 353.6 = -53.6.
    EXPECT_LT(whole.left, 0);  // a rotated 600 x 400 reaches beyond the window's corner
    c->view_rect = {0, 0, 100, 100};
    c->_screen_bounding_rect(nullptr, &clipped);
    EXPECT_EQ(clipped.left, 0);
    EXPECT_EQ(clipped.bottom, 100);
    c->view_rect = {5000, 5000, 5100, 5100};
    c->_screen_bounding_rect(nullptr, &clipped);
    EXPECT_EQ(clipped.bottom, 0);  // nothing in view: empty
}

TEST_F(Coordinates, RasterSpaceCentresThePicture) {
    View(2.0, 0);
    // The frame is 2000 high and 3000 wide, so the picture's centre belongs at (1500, 1000)
    // whatever the window anchor is.
    c->raster_frame = {0, 0, 2000, 3000};
    const CFixedPoint2 centre(300 << 16, 200 << 16);
    long_point r;
    c->_picture_fixed_to_raster_long(&centre, &r);
    EXPECT_EQ(r.h, 1500);
    EXPECT_EQ(r.v, 1000);
    const CFixedPoint2 corner(0, 0);
    c->_picture_fixed_to_raster_long(&corner, &r);
    // Zoom 2 doubles the 300 by 200 pixels between centre and corner to 600 by 400.
    EXPECT_EQ(r.h, 1500 - 600);
    EXPECT_EQ(r.v, 1000 - 400);
    CFixedPoint2 back;
    c->_raster_long_to_picture_fixed(&r, &back);
    EXPECT_EQ(back, corner);
    SInt32 f24[2];
    c->_picture_fixed_to_raster_fixed24(&corner, f24);
    // These coordinates carry 8 fraction bits, so raster pixel 900 is stored as 900 * 256.
    EXPECT_EQ(f24[0], 900 * 256);
    c->_raster_fixed24_to_picture_fixed(f24, &back);
    EXPECT_EQ(back, corner);
    long_rect whole;
    c->_raster_bounding_longrect(nullptr, &whole);
    EXPECT_EQ(whole.left, 900);
    // Raster bounds end exactly at 1500 + 600, without the extra pixel that window rectangles get.
    EXPECT_EQ(whole.right, 2100);
    EXPECT_EQ(whole.top, 600);
    EXPECT_EQ(whole.bottom, 1400);
}

TEST_F(Coordinates, SnapsThroughTheGridWhenOneIsInstalled) {
    View(1.0, 0, c->picture_anchor);
    Point p{10, 21};
    CFixedPoint2 snapped, copy;
    c->SnapToGrid(&p, &snapped, &copy);
    // No snapping function is installed yet, so the point passes through, its h of 21 becoming x.
    EXPECT_EQ(snapped.x, 21 << 16);
    DocumentServices s{};
    // The callback edits the coordinates in place and touches just the first, x. That is why h
    // changes to 20 below while v stays 10.
    s.snap_point_to_grid = [](long* f) { f[0] = 20L << 16; };
    install_document_services(&s);
    c->SnapToGrid(&p, &snapped, &copy);
    EXPECT_EQ(copy.x, 20 << 16);
    // The snapped position is also written back into the caller's point.
    EXPECT_EQ(p.h, 20);
    EXPECT_EQ(p.v, 10);
}

TEST_F(Coordinates, CoefficientsKeepOnlyASingleFloatsPrecision) {
    CanvasTransforms t;
    const CFixedPoint2 zero(0, 0);
    const Fixed identity[4] = {0x10000, 0, 0, 0x10000};
    t.Init(&zero, &zero, 0xFF, identity);
    // The inverse of 255/65536 is about 16,843,009 in fixed units. Above 2^24 = 16,777,216 a float
    // holds only even integers, so the odd value cannot survive; the forward coefficient 0xFF is
    // small enough to stay exact.
    EXPECT_EQ(t.window_to_picture.m00, 16843008);  // 16,843,009 is not a float
    EXPECT_EQ(t.picture_to_window.m00, 0xFF);
    t.Init(&zero, &zero, 0, identity);  // no scale: saturated, not undefined
    EXPECT_EQ(t.window_to_picture.m00, 0x7FFFFFFF);
    // Zero times an infinite reciprocal would be NaN, so the zero matrix entries must still come
    // out as 0 when the scale is 0.
    EXPECT_EQ(t.window_to_picture.m10, 0);
}

}  // namespace
