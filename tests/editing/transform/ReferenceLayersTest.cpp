// Reference layers: the transform's point mapping and inverse, the bounds of a transformed
// source, and the layer's pixels rendered from its source in both qualities.
#include <gtest/gtest.h>

#include <cmath>

#include "document/DocumentFixture.h"
#include "editing/resample/DocumentPictureAccess.h"
#include "editing/transform/ReferenceLayers.h"

namespace {

constexpr long kOne = 65536;

ref_trans Transform(SInt32 sx, SInt32 sy, SInt32 xx, SInt32 xy, SInt32 yx, SInt32 yy, SInt32 dx,
                    SInt32 dy) {
    ref_trans t{};
    t.v[kRefSourceX] = sx;
    t.v[kRefSourceY] = sy;
    t.v[kRefForwardsXX] = xx;
    t.v[kRefForwardsXY] = xy;
    t.v[kRefForwardsYX] = yx;
    t.v[kRefForwardsYY] = yy;
    t.v[kRefDestX] = dx;
    t.v[kRefDestY] = dy;
    compute_backwards(t);
    return t;
}

TEST(ReferenceTransform, PointsMapForwardTruncatingEachProductAndBackAgain) {
    struct Case {
        const char* what;
        ref_trans t;
        long x, y, X, Y;
    } cases[] = {
        {"identity between origins", Transform(10 * kOne, 20 * kOne, kOne, 0, 0, kOne, 110 * kOne, 5 * kOne),
         12 * kOne + kOne / 2, 21 * kOne, 112 * kOne + kOne / 2, 6 * kOne},
        {"scaled 200 % by 50 %", Transform(0, 0, 2 * kOne, 0, 0, kOne / 2, 100 * kOne, 200 * kOne),
         3 * kOne, 8 * kOne, 106 * kOne, 204 * kOne},
        {"sheared", Transform(0, 0, kOne, kOne / 2, -kOne / 4, kOne, 0, 0), 4 * kOne, 8 * kOne,
         8 * kOne, 7 * kOne},
        // 1.5 times one unit is 1, and times minus one unit is −1: toward zero, not down.
        {"truncated toward zero", Transform(0, 0, 3 * kOne / 2, 0, 0, 3 * kOne / 2, 0, 0), 1, -1, 1, -1},
        // Beyond what 16.16 holds, for the bounds to refuse.
        {"far out", Transform(0, 0, 10 * kOne, 0, 0, 10 * kOne, 0, 0), 4000 * kOne, 0, 40000 * kOne, 0},
    };
    for (const Case& c : cases) {
        long p[2] = {c.x, c.y};
        reference_to_instance(c.t, p);
        EXPECT_EQ(p[0], c.X) << c.what;
        EXPECT_EQ(p[1], c.Y) << c.what;
        // The backward matrix is truncated too: back within a few 1/65536 of a pixel, and a
        // 1/4096 part of the distance.
        instance_to_reference(c.t, p);
        EXPECT_NEAR(double(p[0]), double(c.x), 8.0 + std::abs(double(c.x)) / 4096) << c.what;
        EXPECT_NEAR(double(p[1]), double(c.y), 8.0 + std::abs(double(c.y)) / 4096) << c.what;
    }
}

TEST(ReferenceTransform, TheInverseIsKeptForASingularMatrixAndBoundsRoundOutwards) {
    ref_trans t = Transform(0, 0, 2 * kOne, 0, 0, kOne / 2, 0, 0);
    EXPECT_EQ(t.v[kRefBackwardsXX], kOne / 2);
    EXPECT_EQ(t.v[kRefBackwardsYY], 2 * kOne);
    t.v[kRefForwardsXX] = 0;
    compute_backwards(t);
    EXPECT_EQ(t.v[kRefBackwardsXX], kOne / 2);
    EXPECT_EQ(t.v[kRefBackwardsYY], 2 * kOne);
    // So is it for an inverse that 16.16 cannot hold (1 / (1/65536) of 30,000 pixels).
    t.v[kRefForwardsXX] = 1;
    t.v[kRefForwardsYY] = 30000 * kOne;
    compute_backwards(t);
    EXPECT_EQ(t.v[kRefBackwardsXX], kOne / 2);
    EXPECT_EQ(t.v[kRefBackwardsYY], 2 * kOne);

    // 3 × 3 pixels at 150 % landing at (0.25, −0.5): x 0.25 to 4.75, y −0.5 to 4.
    const ref_trans s = Transform(0, 0, 3 * kOne / 2, 0, 0, 3 * kOne / 2, kOne / 4, -kOne / 2);
    long e[4];
    ref_extents(Rect{0, 0, 3, 3}, s, e);
    EXPECT_EQ(e[0], kOne / 4);
    EXPECT_EQ(e[1], -kOne / 2);
    EXPECT_EQ(e[2], 4 * kOne + 3 * kOne / 4);
    EXPECT_EQ(e[3], 4 * kOne);
    const Rect b = bounds_from_extents(e);
    EXPECT_EQ(b.top, -1);
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.bottom, 4);
    EXPECT_EQ(b.right, 5);
}

class ReferenceRender : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        InstallMipServices();
        doc = Current(40, 40, 0x00FFFFFF);
        ASSERT_NE(doc, nullptr);
        source = make_picture_scrap(3, 4, 0xFF000000);
        ASSERT_NE(source, nullptr);
        source->bounds = Rect{0, 0, 3, 4};
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) Put(source->pd, y, x, Source(x, y));
    }
    void TearDown() override {
        dispose_cruiser(l);
        dispose_picture(doc);
        RIP_SetPictureAccess(nullptr);
        DocumentTest::TearDown();
    }
    static UInt32 Source(int x, int y) { return UInt32(0x00101010 * (y * 4 + x + 1)); }
    // The layer's pixel at a document position.
    UInt32 At(int x, int y) { return Get(l->pd, y - l->origin_v, x - l->origin_h); }

    canvas* doc = nullptr;
    layer* source = nullptr;
    layer* l = nullptr;
};

TEST_F(ReferenceRender, TheIdentityReproducesTheSourceInBothQualities) {
    l = create_reference(source, nullptr, Transform(0, 0, kOne, 0, 0, kOne, 5 * kOne, 6 * kOne),
                         false, false);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->ref_kind, kRefPicture);
    EXPECT_EQ(l->ref_picture, source);
    EXPECT_TRUE(l->is_floating);
    EXPECT_EQ(l->layer_flags[kLayerOwnMaskUsed], 1);
    EXPECT_EQ(l->bounds.top, 6);
    EXPECT_EQ(l->bounds.left, 5);
    EXPECT_EQ(l->bounds.bottom, 9);
    EXPECT_EQ(l->bounds.right, 9);
    for (short quality : {kRenderNearest, kRenderInterpolated}) {
        ref_render_quality(*l) = quality;
        ASSERT_TRUE(render_reference(l));
        // Interpolated, the last column and row blend toward the one before by 1/65536 of a
        // pixel, which the sampler's fractions round down by a unit per direction.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                const bool edge = quality == kRenderInterpolated && (x == 3 || y == 2);
                const UInt32 want = Source(x, y) - (edge ? 0x010101u * ((x == 3) + (y == 2)) : 0);
                EXPECT_EQ(At(5 + x, 6 + y), want) << quality << " " << x << "," << y;
            }
        // Beside the source the layer stays clear.
        EXPECT_EQ(At(4, 6), 0xFF000000u);
        EXPECT_EQ(At(9, 8), 0xFF000000u);
    }
    ref_render_quality(*l) = 7;
    EXPECT_FALSE(render_reference(l));
}

TEST_F(ReferenceRender, NearestRoundsToTheNearestSourcePixelAndPastTheEdgeIsClear) {
    // At 200 % the position of column c is c / 2, rounded: 0, 1, 1, 2, 2, 3, 3 and then 4,
    // which lies outside: less than half a pixel inside the edge rounds past it.
    l = create_reference(source, nullptr, Transform(0, 0, 2 * kOne, 0, 0, 2 * kOne, 0, 0), false,
                         false);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->bounds.right, 8);
    EXPECT_EQ(l->bounds.bottom, 6);
    const int columns[] = {0, 1, 1, 2, 2, 3, 3};
    for (int c = 0; c < 7; ++c) EXPECT_EQ(At(c, 0), Source(columns[c], 0)) << c;
    EXPECT_EQ(At(7, 0), 0xFF000000u);

    // Interpolated, the start moves half a source pixel: even columns sample whole source
    // pixels, and the last column's position is exactly the source's width, outside.
    ref_render_quality(*l) = kRenderInterpolated;
    ASSERT_TRUE(render_reference(l));
    for (int c = 0; c < 6; c += 2) EXPECT_EQ(At(c, 0), Source(c / 2, 0)) << c;
    EXPECT_EQ(At(6, 0), Source(3, 0) - 0x010101u);  // the last column, blended by 1/65536
    EXPECT_EQ(At(7, 0), 0xFF000000u);
    EXPECT_EQ(At(0, 5), 0xFF000000u);
}

TEST_F(ReferenceRender, ANewTransformGivesNewBoundsAndPixels) {
    l = create_reference(source, nullptr, Transform(0, 0, kOne, 0, 0, kOne, 0, 0), false, false);
    ASSERT_NE(l, nullptr);
    l->ref_transform = Transform(0, 0, kOne, 0, 0, kOne, 20 * kOne, 30 * kOne);
    redo_reference(l);
    EXPECT_EQ(l->bounds.top, 30);
    EXPECT_EQ(l->bounds.left, 20);
    EXPECT_EQ(l->bounds.bottom, 33);
    EXPECT_EQ(l->bounds.right, 24);
    EXPECT_EQ(At(23, 32), Source(3, 2));
    EXPECT_EQ(At(0, 0), 0xFF000000u);
    // A layer that is no reference layer renders nothing.
    layer* plain = make_picture_scrap(2, 2, 0);
    EXPECT_FALSE(render_reference(plain));
    dispose_picture_scrap(plain);
}

}  // namespace
