#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "brushes/BrushDefinition.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/PenTable.h"
#include "brushes/engine/pen/DabShapes.h"
#include "core/CRandom.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/MacMemory.h"
#include "tests/brushes/engine/EngineTestHost.h"

namespace {

// One rendered dab, copied out of the renderer's block.
struct Dab {
    SInt16 rows = 0, cols = 0, left = 0, top = 0;
    std::vector<UInt8> bytes;
    bool made = false;

    UInt8 at(int row, int col) const { return bytes[size_t(row) * cols + col]; }
    // The pixel d whole pixels right of the hot spot, on its row.
    UInt8 right_of_centre(int d) const { return at(-top, -left + d); }
};

Dab take(Ptr p, SInt16 rows, SInt16 cols, SInt16 left, SInt16 top) {
    Dab d;
    if (!p) return d;
    d.made = true;
    d.rows = rows;
    d.cols = cols;
    d.left = left;
    d.top = top;
    const UInt8* b = reinterpret_cast<const UInt8*>(p);
    d.bytes.assign(b, b + size_t(rows) * cols);
    DisposePtr(p);
    return d;
}

BrushDefinition tip(SInt32 profile) {
    BrushDefinition def;
    def.radius = 20.0f;
    def.thinness = 1.0f;
    def.dab_type = kDabCircular;
    def.pen_type = 2;
    def.profile = profile;
    return def;
}

void set_identity() {
    pdef_forwards[0] = pdef_forwards[3] = 0x10000;
    pdef_forwards[1] = pdef_forwards[2] = 0;
}

// A renderer's call with its four outputs written as ROWS_COLS.
#define ROWS_COLS rows, cols, left, top
#define DAB(call) make([&](SInt16* rows, SInt16* cols, SInt16* left, SInt16* top) { return call; })

template <class Render>
Dab make(Render render) {
    SInt16 rows = 0, cols = 0, left = 0, top = 0;
    Ptr p = render(&rows, &cols, &left, &top);
    return take(p, rows, cols, left, top);
}

Dab circular(const BrushDefinition& def, double radius, const UInt8* water = nullptr,
             SInt32 angle = 0) {
    return DAB(compute_circular_pen_dab(def, nullptr, SInt32(radius * 65536), angle, 0x10000,
                                        0x10000, 0, 0, water, 0, ROWS_COLS, false));
}

std::vector<UInt8> water_table(double w) {
    std::vector<UInt8> t(kWaterTableSize);
    for (int i = 0; i < kWaterTableSize; ++i) t[size_t(i)] = water_profile(i * 0.0625, w);
    return t;
}

class DabShapes : public ::testing::Test {
protected:
    void SetUp() override { set_identity(); }
};

TEST_F(DabShapes, DistanceGridCountsOneRadiusAs16384) {
    EXPECT_EQ(standard_dab_lookup(0, 0), 0);
    EXPECT_EQ(standard_dab_lookup(0x8000, 0), 8192);
    EXPECT_EQ(standard_dab_lookup(0, -0x8000), 8192);
    EXPECT_EQ(standard_dab_lookup(0x10000, 0), 16384);
    EXPECT_EQ(standard_dab_lookup(0, 0x10000), 16384);
    // The grid is one quadrant: signs do not matter.
    EXPECT_EQ(standard_dab_lookup(0x4000, 0x3000), standard_dab_lookup(-0x4000, -0x3000));
    // (0.6, 0.8) lies on the unit circle, within the grid's interpolation.
    EXPECT_NEAR(standard_dab_lookup(0x9999, 0xCCCC), 16384, 40);
}

TEST_F(DabShapes, StandardProfilesHalfWayOut) {
    // At b = 0.5: Cusp (1 - b)^2 = 0.25, Cubic 1 - 3b^2 + 2b^3 = 0.5, Linear 0.5,
    // Rounded 0.75, times 255 and rounded half away from zero.
    build_standard_dab();
    ASSERT_NE(standard_dab, nullptr);
    const UInt8* curves = reinterpret_cast<const UInt8*>(*standard_dab) + 129 * 129 * 2;
    struct Case {
        SInt32 profile;
        UInt8 half;
    } cases[] = {
        {kProfileCusp, 64}, {kProfileCubic, 128}, {kProfileLinear, 128}, {kProfileRounded, 191}};
    for (const Case& c : cases) {
        const UInt8* curve = curves + (c.profile - 1) * 4097;
        SCOPED_TRACE(c.profile);
        EXPECT_EQ(GetDabValueAtPosition(0x8000, 0, 20 << 16, 0, nullptr, curve, c.profile, 0, 0),
                  c.half);
        EXPECT_EQ(GetDabValueAtPosition(0, 0, 20 << 16, 0, nullptr, curve, c.profile, 0, 0), 255);
        EXPECT_EQ(GetDabValueAtPosition(0x10000, 0, 20 << 16, 0, nullptr, curve, c.profile, 0, 0),
                  0);
    }
}

TEST_F(DabShapes, DabSizeFollowsTheRadius) {
    const BrushDefinition def = tip(kProfileLinear);
    const Dab small = circular(def, 0.5);
    ASSERT_TRUE(small.made);
    EXPECT_EQ(small.rows, 4);
    EXPECT_EQ(small.cols, 4);
    EXPECT_EQ(small.left, -2);
    EXPECT_EQ(small.top, -2);
    const Dab ten = circular(def, 10.0);
    EXPECT_EQ(ten.rows, 24);
    EXPECT_EQ(ten.cols, 24);
    EXPECT_EQ(ten.left, -12);
}

TEST_F(DabShapes, CircularDabCoverageByHand) {
    // Radius 10, Linear: full at the hot spot, about half five pixels out, nothing at the rim.
    const Dab d = circular(tip(kProfileLinear), 10.0);
    EXPECT_EQ(d.right_of_centre(0), 255);
    EXPECT_EQ(d.right_of_centre(5), 128);
    EXPECT_EQ(d.right_of_centre(10), 0);
    EXPECT_EQ(d.at(0, 0), 0);
    // Rounded at 5 px: 1 - 0.25 = 0.75.
    EXPECT_EQ(circular(tip(kProfileRounded), 10.0).right_of_centre(5), 191);
    for (SInt32 p : {kProfileCusp, kProfileCubic, kProfileLinear, kProfileRounded, kProfilePencil,
                     kProfileTrapezoid}) {
        SCOPED_TRACE(p);
        const Dab any = circular(tip(p), 10.0);
        EXPECT_EQ(any.right_of_centre(10), 0);
        EXPECT_EQ(any.right_of_centre(-10), 0);
    }
}

TEST_F(DabShapes, TipsWithoutARoundCurveDrawAsTheRoundedTip) {
    // The bristle heads' tips (soft round to wedge) and an unknown one never give an empty dab.
    const Dab rounded = circular(tip(kProfileRounded), 6.0);
    for (SInt32 p : {0, 8, 9, 10, 11, 12, 13, 14}) {
        const Dab d = circular(tip(p), 6.0);
        ASSERT_TRUE(d.made) << p;
        EXPECT_EQ(d.bytes, rounded.bytes) << p;
    }
}

TEST_F(DabShapes, TrapezoidIsFlatToOnePixelInsideTheRim) {
    const Dab d = circular(tip(kProfileTrapezoid), 10.0);
    for (int x = 0; x <= 8; ++x) EXPECT_EQ(d.right_of_centre(x), 255) << x;
    // Over the last pixel the ramp falls from full to nothing.
    EXPECT_EQ(d.right_of_centre(10), 0);
    // The ramp is linear: (1 - (0.95 - 0.9) x 10) x 255 half a pixel into it.
    const UInt8 half = GetDabValueAtPosition(SInt32(0.95 * 65536), 0, 10 << 16, 65536 - 6553,
                                             nullptr, nullptr, kProfileTrapezoid, 0, 0);
    EXPECT_NEAR(half, 128, 1);
}

TEST_F(DabShapes, WaterColorRimByHand) {
    EXPECT_EQ(water_profile(0.0, 6.0), 0);
    EXPECT_EQ(water_profile(1.3, 6.0), 254);  // top of the rim band: even
    EXPECT_EQ(water_profile(1.5, 6.0), 255);  // interior values are odd
    // At 3 px: t = 0.5^0.6, c = (1 + sin(t pi + pi/2)) x 0.375 + 0.25 = 0.4444 -> 113.
    EXPECT_EQ(water_profile(3.0, 6.0), 113);
    EXPECT_EQ(water_profile(4.0, 6.0), 65);
    EXPECT_EQ(water_profile(50.0, 6.0), 65);
    EXPECT_EQ(water_profile(-0.5, 6.0), 65);

    const std::vector<UInt8> table = water_table(6.0);
    const Dab d = circular(tip(kProfileWaterColor), 20.0, table.data());
    EXPECT_EQ(d.right_of_centre(20), 0);
    EXPECT_EQ(d.right_of_centre(18) % 2, 1);  // 2 px inside: interior
    EXPECT_EQ(d.right_of_centre(19) % 2, 0);  // 1 px inside: the rim band
    EXPECT_LT(d.right_of_centre(19), 255);
    EXPECT_EQ(d.right_of_centre(16), 65);
    EXPECT_EQ(d.right_of_centre(0), 65);
}

TEST_F(DabShapes, ThinnessOneIsNeverRotated) {
    BrushDefinition def = tip(kProfileLinear);
    const Dab straight = circular(def, 8.0);
    // A quarter turn in the matrix: ignored while the pen is round.
    pdef_forwards[0] = pdef_forwards[3] = 0;
    pdef_forwards[1] = -0x10000;
    pdef_forwards[2] = 0x10000;
    EXPECT_EQ(circular(def, 8.0, nullptr, 102944).bytes, straight.bytes);

    // An elongated pen turned a quarter turn lies the other way round.
    def.thinness = 0.5f;
    set_identity();
    pdef_forwards[3] = 0x20000;
    const Dab flat = circular(def, 8.0);
    pdef_forwards[0] = pdef_forwards[3] = 0;
    pdef_forwards[1] = -0x10000;
    pdef_forwards[2] = 0x20000;
    const Dab turned = circular(def, 8.0, nullptr, 102944);
    EXPECT_EQ(flat.right_of_centre(6) > 0, true);
    EXPECT_EQ(flat.at(-flat.top + 6, -flat.left), 0);
    EXPECT_EQ(turned.right_of_centre(6), 0);
    EXPECT_GT(turned.at(-turned.top + 6, -turned.left), 0);

    // With thinness 0.999 the angle applies.
    def.thinness = 0.999f;
    set_identity();
    const Dab unturned = circular(def, 8.0);
    pdef_forwards[0] = pdef_forwards[3] = 46341;  // an eighth turn
    pdef_forwards[1] = -46341;
    pdef_forwards[2] = 46341;
    EXPECT_NE(circular(def, 8.0, nullptr, 51472).bytes, unturned.bytes);
}

TEST_F(DabShapes, SqueezedPenIsSampledThroughItsMatrix) {
    // Radius 10 squeezed to half in both directions: a dab for 5 pixels, 2 x 5 + 4 square,
    // whose rim lies 5 pixels out.
    const BrushDefinition def = tip(kProfileLinear);
    pdef_forwards[0] = pdef_forwards[3] = 0x20000;
    const Dab d = DAB(compute_circular_pen_dab(def, nullptr, 10 << 16, 0, 0x8000, 0x8000, 0, 0,
                                               nullptr, 0, ROWS_COLS, true));
    ASSERT_EQ(d.rows, 14);
    EXPECT_EQ(d.right_of_centre(0), 255);
    EXPECT_NEAR(d.right_of_centre(2), 153, 1);  // 0.4 of the squeezed radius: 0.6 x 255
    EXPECT_EQ(d.right_of_centre(5), 0);
    // Squeezed in x only: half as wide as high.
    pdef_forwards[3] = 0x10000;
    const Dab x = DAB(compute_circular_pen_dab(def, nullptr, 10 << 16, 0, 0x8000, 0x10000, 0, 0,
                                               nullptr, 0, ROWS_COLS, true));
    EXPECT_EQ(x.right_of_centre(6), 0);
    EXPECT_GT(x.at(-x.top + 6, -x.left), 0);
}

TEST_F(DabShapes, PencilTipByHand) {
    auto pencil = [](double u, double v, double E = 0.555556) {
        return GetPencilDabValueAtPosition(SInt32(u * 65536), SInt32(v * 65536), 0, 0, nullptr,
                                           nullptr, kProfilePencil, 0, 0, -0.8, -0.8, E, -5.0);
    };
    EXPECT_EQ(pencil(-0.80001, 0), 255);
    EXPECT_EQ(pencil(-0.9, 0), 128);              // k = 0.5: 127.5 to the even 128
    EXPECT_EQ(pencil(0.0, 0), 85);                // k = sqrt(0.8 x 0.555556) = 2/3
    EXPECT_EQ(pencil(-0.80001, 0.29), 255);       // within half the chord's half-height (0.3)
    EXPECT_NEAR(pencil(-0.80001, 0.45), 128, 1);  // half-way from there to the rim
    EXPECT_EQ(pencil(1.0, 0), 0);
    // A value below zero is an untouched pixel, not one wrapped round to full.
    EXPECT_EQ(pencil(0.9, 0, 4.0), 0);
}

TEST_F(DabShapes, MapBetweenIntervals) {
    EXPECT_DOUBLE_EQ(map_between_intervals(0.75, 0.5, 1.0, 0.0, -0.8), -0.4);
    EXPECT_DOUBLE_EQ(map_between_intervals(0.5, 0.5, 1.0, 0.0, -0.8), 0.0);
}

TEST_F(DabShapes, SinglePixelAndBarDabs) {
    BrushDefinition def = tip(kProfileLinear);
    const Dab one = DAB(compute_single_pixel_pen_dab(def, 0, 0, 0, 0, nullptr, 0, ROWS_COLS));
    EXPECT_EQ(one.bytes, std::vector<UInt8>{255});
    EXPECT_EQ(one.left, 0);
    EXPECT_EQ(one.top, 0);

    // Diameter 5: a 7 x 7 block whose row 4 holds 0, five 255s and 0.
    def.profile = 0;
    const Dab bar = DAB(compute_rectangular_pen_dab(def, 5 << 16, 0x10000, ROWS_COLS));
    ASSERT_EQ(bar.rows, 7);
    EXPECT_EQ(bar.left, -3);
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c)
            EXPECT_EQ(bar.at(r, c), r == 4 && c >= 1 && c <= 5 ? 255 : 0) << r << "," << c;
    def.profile = kProfileCusp;  // int(5 x 0.63) = 3
    const Dab cusp = DAB(compute_rectangular_pen_dab(def, 5 << 16, 0x10000, ROWS_COLS));
    EXPECT_EQ(cusp.rows, 5);
    EXPECT_EQ(std::vector<UInt8>(cusp.bytes.begin() + 15, cusp.bytes.begin() + 20),
              (std::vector<UInt8>{0, 255, 255, 255, 0}));
    EXPECT_FALSE(DAB(compute_rectangular_pen_dab(def, 0, 0x10000, ROWS_COLS)).made);
}

TEST_F(DabShapes, RadiusTooLargeForSixteenBitRowsMakesNoDab) {
    BrushDefinition def = tip(kProfileLinear);
    // 2 x 16382 + 4 rows would not fit.
    EXPECT_FALSE(DAB(compute_circular_pen_dab(def, nullptr, 16382 << 16, 0, 0x10000, 0x10000, 0, 0,
                                              nullptr, 0, ROWS_COLS, false))
                     .made);
    SInt16 rows = 0, cols = 0, left = 0, top = 0;
    EXPECT_FALSE(bristle_array_bounds(16390.0, 0, 0, &rows, &cols, &left, &top));
    EXPECT_TRUE(bristle_array_bounds(16000.0, 0.5, 0.5, &rows, &cols, &left, &top));
    EXPECT_EQ(cols, 32003);  // floor(-16000.5) - 1 to ceil(15999.5) + 1
}

// A speckle set of the given points with a nearest-neighbour distance of d each.
std::vector<UInt8> speckle_resource(const std::vector<std::pair<double, double>>& pts, double d) {
    std::vector<UInt8> out(2 + 12 * pts.size());
    WriteBigEndian16(out.data(), UInt16(pts.size()));
    for (size_t i = 0; i < pts.size(); ++i) {
        WriteBigEndian32(&out[2 + 12 * i], UInt32(pts[i].first * 4294967296.0));
        WriteBigEndian32(&out[6 + 12 * i], UInt32(pts[i].second * 4294967296.0));
        WriteBigEndian32(&out[10 + 12 * i], UInt32(d * d * 4294967296.0));
    }
    return out;
}

class Speckles : public DabShapes {
protected:
    // Another test may have left the program's own set installed.
    void SetUp() override {
        DabShapes::SetUp();
        dispose_speckle_points();
    }
    void TearDown() override { dispose_speckle_points(); }
};

TEST_F(Speckles, SetIsReadFromItsResourceBytes) {
    const auto bytes = speckle_resource({{0.25, 0.5}, {0.75, 0.5}}, 0.5);
    ASSERT_TRUE(load_speckle_points(bytes.data(), bytes.size()));
    EXPECT_EQ(npoints, 2);
    EXPECT_DOUBLE_EQ(pointbuf[1].x, 0.75);
    EXPECT_DOUBLE_EQ(pointbuf[1].y, 0.5);
    EXPECT_NEAR(avgmindist, 0.5, 1e-6);
    EXPECT_DOUBLE_EQ(s_scale, std::sqrt(2.0));

    // A count the bytes do not hold, and counts of none or below, leave the set empty.
    EXPECT_FALSE(load_speckle_points(bytes.data(), bytes.size() - 1));
    EXPECT_EQ(npoints, 0);
    EXPECT_EQ(pointbuf, nullptr);
    std::vector<UInt8> negative = bytes;
    WriteBigEndian16(negative.data(), 0xFFFF);
    EXPECT_FALSE(load_speckle_points(negative.data(), negative.size()));
    EXPECT_FALSE(load_speckle_points(bytes.data(), 1));
}

TEST_F(Speckles, SpeckleBelowOnePixelIsOnePixelAtLowerCoverage) {
    // One point at the centre of a 10-pixel cell; its disc of 0.05 cells is half a pixel, drawn
    // one pixel wide at half coverage: int(0.5 x 255) on the hot spot's pixel only.
    const auto bytes = speckle_resource({{0.5, 0.5}}, 0.05);
    ASSERT_TRUE(load_speckle_points(bytes.data(), bytes.size()));
    const Dab d = DAB(render_bristle_array(2.0, 0, 0, 10.0, 1.0, 0.0, 0.05, ROWS_COLS));
    ASSERT_EQ(d.rows, 6);
    EXPECT_EQ(d.left, -3);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c) EXPECT_EQ(d.at(r, c), r == 3 && c == 3 ? 127 : 0);
}

TEST_F(Speckles, WithoutASetTheDabIsEmpty) {
    const Dab d = DAB(render_bristle_array(5.0, 0.25, 0.0, 3.0, 1.0, 0.5, 0.3, ROWS_COLS));
    ASSERT_TRUE(d.made);
    EXPECT_EQ(d.cols, 13);  // floor(-5.25) - 1 = -7 to ceil(4.75) + 1 = 6
    EXPECT_EQ(d.rows, 12);  // floor(-5) - 1 = -6 to ceil(5) + 1 = 6
    EXPECT_EQ(std::set<UInt8>(d.bytes.begin(), d.bytes.end()), std::set<UInt8>{0});
}

class ProgramSpeckles : public ::testing::Test {
protected:
    void SetUp() override {
        host.bind();
        host.use_application_resources();
        ASSERT_TRUE(install_speckle_fpu());
    }
    void TearDown() override { dispose_speckle_points(); }
    EngineTestHost host;
};

TEST_F(ProgramSpeckles, TheProgramsSetIsInstalled) {
    EXPECT_EQ(npoints, 128);
    EXPECT_DOUBLE_EQ(s_scale, std::sqrt(128.0));
    // Blue noise of 128 points at least 0.06 apart.
    EXPECT_GE(avgmindist, 0.06);
    EXPECT_LT(avgmindist, 0.12);
    for (SInt16 i = 0; i < npoints; ++i) {
        EXPECT_GE(pointbuf[i].x, 0.0);
        EXPECT_LT(pointbuf[i].x, 1.0);
    }
}

TEST_F(ProgramSpeckles, MissingSetIsReported) {
    host.application_rsrcid() = -1;
    EXPECT_FALSE(install_speckle_fpu());
    EXPECT_EQ(npoints, 0);
}

TEST_F(ProgramSpeckles, BristleDabIsTheSameEveryTime) {
    BrushDefinition def = tip(kProfileLinear);
    def.dab_type = kDabStaticBristle;
    def.speckle_scale = 0.3f;
    def.scale_size = 0.5f;
    def.factor = 1.0f;
    def.rand_rad = 0.5f;
    auto render = [&] {
        return DAB(
            compute_bristle_pen_dab(def, 12 << 16, 0, 0x4000, 0x8000, nullptr, 0x10000, ROWS_COLS));
    };
    const Dab first = render();
    const SInt32 after_first = rnd();
    const Dab second = render();
    EXPECT_EQ(rnd(), after_first);
    EXPECT_EQ(first.bytes, second.bytes);
    const std::set<UInt8> values(first.bytes.begin(), first.bytes.end());
    EXPECT_GT(values.size(), 2u);  // anti-aliased speckles, not a solid disc
    EXPECT_EQ(first.at(0, 0), 0);

    def.pen_type = 37;  // digital watercolour: the speckles become its flat 65
    const Dab wet = render();
    EXPECT_EQ(std::set<UInt8>(wet.bytes.begin(), wet.bytes.end()), (std::set<UInt8>{0, 65}));
}

}  // namespace
