#include <gtest/gtest.h>

#include <vector>

#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/pen/DabPreviews.h"
#include "brushes/engine/pen/DabShapes.h"
#include "tests/brushes/engine/EngineTestHost.h"

namespace {

constexpr UInt32 kUntouched = 0xAB123456;
constexpr SInt32 kOne = 0x10000;

class DabPreviews : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        BrushDefinition& b = host.bdef;
        b.radius = 10.0f;
        b.min_radius_fraction = 1.0f;
        b.base_angle = 0.0f;
        b.profile = kProfileLinear;
        b.min_x_squeeze = b.min_y_squeeze = b.max_x_squeeze = b.max_y_squeeze = 1.0f;
        b.mouse_tilt = 0.0f;
        for (int i = 0; i < 4; ++i) pdef_forwards[i] = i == 0 || i == 3 ? kOne : 0;
        px.assign(size_t(kSide) * kSide, kUntouched);
    }
    // The pixel at offset (x, y) from the centre.
    UInt32 at(int x, int y) const { return px[size_t(kSide / 2 + y) * kSide + size_t(kSide / 2 + x)]; }
    int count(UInt32 value) const {
        int n = 0;
        for (UInt32 p : px) n += p == value;
        return n;
    }
    void dab(SInt32 R) { display_brush_dab(nullptr, R, 0, px.data(), kSide, kSide, 4 * kSide); }
    void squeeze() { display_brush_squeeze(px.data(), kSide, kSide, 4 * kSide, kOne); }
    void size() { brush_fpu(px.data(), kSide, kSide, 4 * kSide, kOne); }

    static constexpr SInt16 kSide = 64;
    std::vector<UInt32> px;
};

TEST_F(DabPreviews, TheDabIsTheEngineDabBlackOnWhiteInAllFourBytes) {
    dab(10 * kOne);
    EXPECT_EQ(at(0, 0), 0u);                    // full coverage at the hot spot
    EXPECT_EQ(at(11, 0), 0xFFFFFFFFu);          // inside the dab's block, outside the disc
    EXPECT_EQ(at(12, 0), kUntouched);
    EXPECT_EQ(at(-30, -30), kUntouched);        // beyond the block
    const UInt32 ramp = at(5, 0);               // linear profile: half way
    EXPECT_EQ(ramp, (ramp & 0xFF) * 0x01010101u);
    EXPECT_NEAR(double(ramp & 0xFF), 127.5, 3.0);
    EXPECT_NEAR(double(at(5, 0) & 0xFF), double(at(-5, 0) & 0xFF), 1.0);
}

TEST_F(DabPreviews, ADabLargerThanThePreviewIsClippedSymmetrically) {
    host.bdef.radius = 40.0f;
    dab(40 * kOne);
    EXPECT_EQ(count(kUntouched), 0);
    EXPECT_EQ(at(0, 0), 0u);
    // The same coverage either side of the centre, but for the sampling's last bit.
    for (int k = 1; k < kSide / 2; ++k) {
        EXPECT_NEAR(double(at(-k, 0) & 0xFF), double(at(k, 0) & 0xFF), 1.0) << k;
        EXPECT_NEAR(double(at(0, -k) & 0xFF), double(at(0, k) & 0xFF), 1.0) << k;
    }
    EXPECT_GT(at(-31, 0) & 0xFF, 0u);
    EXPECT_LT(at(-31, 0) & 0xFF, 255u);
}

TEST_F(DabPreviews, TypesThatDrawNothingOrADifferentShape) {
    host.bdef.thinness = 0.0f;
    dab(10 * kOne);
    EXPECT_EQ(count(kUntouched), kSide * kSide);
    host.bdef.thinness = 1.0f;
    host.bdef.dab_type = 28;
    dab(10 * kOne);
    EXPECT_EQ(count(kUntouched), kSide * kSide);
    // A rendered dab previews as a bar one pixel high, below the hot spot's row.
    host.bdef.dab_type = 13;
    host.bdef.profile = 0;
    dab(10 * kOne);
    int dark_rows = 0;
    for (int y = 0; y < kSide; ++y) {
        bool dark = false;
        for (int x = 0; x < kSide; ++x) dark = dark || px[size_t(y) * kSide + size_t(x)] == 0;
        dark_rows += dark;
    }
    EXPECT_EQ(dark_rows, 1);
    EXPECT_EQ(at(0, 1), 0u);
    EXPECT_EQ(at(-9, 1), 0u);
    EXPECT_EQ(at(0, 0), 0xFFFFFFFFu);
}

TEST_F(DabPreviews, OneSqueezeFootprintRampsAcrossItsOutline) {
    squeeze();
    EXPECT_EQ(at(0, 0), 0u);
    EXPECT_EQ(at(5, 5), 0u);
    EXPECT_EQ(at(12, 0), kUntouched);
    EXPECT_EQ(at(10, 0), 0x808080u);  // on the outline: half way, in the low three bytes
    // Thinner than the least factor draws as the least factor.
    px.assign(px.size(), kUntouched);
    host.bdef.thinness = 0.005f;
    squeeze();
    const std::vector<UInt32> thinnest = px;
    EXPECT_EQ(at(5, 0), 0u);  // a line along the long axis
    EXPECT_EQ(at(0, 2), kUntouched);
    px.assign(px.size(), kUntouched);
    host.bdef.thinness = 0.0001f;
    squeeze();
    EXPECT_EQ(px, thinnest);
}

TEST_F(DabPreviews, TwoSqueezeFootprintsShowTheRangeBetweenThem) {
    BrushDefinition& b = host.bdef;
    // Equal raised factors: one footprint, no mid grey band.
    b.min_x_squeeze = b.max_x_squeeze = 0.5f;
    squeeze();
    EXPECT_EQ(at(3, 0), 0u);
    EXPECT_EQ(at(7, 0), kUntouched);
    EXPECT_EQ(at(0, 7), 0u);
    // The footprint at the maximum factors inside the one at the minimum.
    px.assign(px.size(), kUntouched);
    b.min_x_squeeze = 1.0f;
    squeeze();
    EXPECT_EQ(at(3, 0), 0u);
    EXPECT_EQ(at(7, 0), 0x808080u);
    EXPECT_EQ(at(15, 0), kUntouched);
    EXPECT_EQ(at(0, 0), 0u);
    // The other way round.
    px.assign(px.size(), kUntouched);
    b.min_x_squeeze = 0.5f;
    b.max_x_squeeze = 1.0f;
    squeeze();
    EXPECT_EQ(at(3, 0), 0x808080u);
    EXPECT_EQ(at(7, 0), 0u);
    EXPECT_EQ(at(15, 0), kUntouched);
}

TEST_F(DabPreviews, TheSizeFootprintRingsTheSmallestDab) {
    size();
    EXPECT_EQ(count(0x808080) > 0, true);  // only the outline's middle
    EXPECT_EQ(at(5, 0), 0u);
    EXPECT_EQ(at(7, 0), 0u);
    EXPECT_EQ(at(12, 0), kUntouched);
    px.assign(px.size(), kUntouched);
    host.bdef.min_radius_fraction = 0.5f;
    size();
    EXPECT_EQ(at(0, 0), 0u);
    EXPECT_EQ(at(3, 0), 0u);
    EXPECT_EQ(at(7, 0), 0x808080u);
    EXPECT_EQ(at(0, -7), 0x808080u);
    EXPECT_EQ(at(12, 0), kUntouched);
    SInt16 h = 0, w = 0;
    get_brush_fpu_size(h, w, 2 * kOne);
    EXPECT_EQ(h, 21);
    EXPECT_EQ(w, 21);
}

TEST_F(DabPreviews, TheSqueezeAtTheDefaultTiltFollowsTheMappedTilt) {
    BrushDefinition& b = host.bdef;
    b.max_x_squeeze = 1.0f;
    b.min_x_squeeze = 0.5f;
    b.mouse_tilt = 0.5f;
    double m00, m01, m10, m11, X, Y;
    GetCurrentSqueezeAffineTransform(m00, m01, m10, m11, X, Y, 10.0);
    EXPECT_DOUBLE_EQ(X, 0.75);
    EXPECT_DOUBLE_EQ(Y, 1.0);
    EXPECT_DOUBLE_EQ(m00, 1 / 0.75);
    EXPECT_DOUBLE_EQ(m11, 1.0);
    // A pen too small for its squeeze is raised to one pixel; the matrix keeps the factor.
    b.min_x_squeeze = 0.02f;
    b.mouse_tilt = 1.0f;
    GetCurrentSqueezeAffineTransform(m00, m01, m10, m11, X, Y, 10.0);
    EXPECT_NEAR(X, 0.1, 1e-4);
    EXPECT_NEAR(m00, 50.0, 1e-3);
}

}  // namespace
