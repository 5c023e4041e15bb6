#include <gtest/gtest.h>

#include <vector>

#include "platform/frameworks/ZoziruvaLighting.h"

using namespace Zoziruva;

namespace {

UInt32 depth(SInt32 h, UInt32 cover = 0xFF) { return (cover << 24) | UInt32(kFlatHeight + h); }

TEST(ZoziruvaLighting, FlatPaintKeepsItsColourAndSlopesShadeDeterministically) {
    CEmap map;
    std::vector<UInt32> flat(5, depth(0)), above(5, depth(0));
    std::vector<UInt32> row(4, 0x12336699);
    apply_impasto(&map, row.data(), flat.data() + 1, above.data(), 4);
    for (UInt32 p : row) EXPECT_EQ(p, 0x12336699u);

    // A ridge rising to the right faces away from a light on the right: darker; the slope
    // falling to the right faces it: lighter. Top bytes are kept.
    std::vector<UInt32> rising{depth(0), depth(1024), depth(2048)},
        falling{depth(2048), depth(1024), depth(0)};
    UInt32 a = 0x00808080, b = 0x00808080;
    apply_impasto(&map, &a, rising.data() + 1, rising.data() + 1, 1);
    apply_impasto(&map, &b, falling.data() + 1, falling.data() + 1, 1);
    EXPECT_LT(a & 0xFF, 0x80u);
    EXPECT_GT(b & 0xFF, 0x80u);
    UInt32 again = 0x00808080;
    apply_impasto(&map, &again, rising.data() + 1, rising.data() + 1, 1);
    EXPECT_EQ(again, a);
}

TEST(ZoziruvaLighting, CoverageWeightsTheShadeAndLayersLightOnlyWhatTheyCover) {
    CEmap map;
    std::vector<UInt32> d{depth(8192, 0), depth(4096, 0), depth(0, 0)};
    UInt32 p = 0x00808080;
    apply_impasto(&map, &p, d.data() + 1, d.data() + 1, 1);
    EXPECT_EQ(p, 0x00808080u);  // coverage 0 keeps the composite
    std::vector<UInt32> full{depth(2048), depth(1024), depth(0)};
    UInt32 clear = 0xFF808080;
    apply_impasto_alpha(&map, &clear, full.data() + 1, full.data() + 1, 1, false);
    EXPECT_EQ(clear, 0xFF808080u);
    apply_impasto_alpha(&map, &clear, full.data() + 1, full.data() + 1, 1, true);
    EXPECT_NE(clear, 0xFF808080u);
}

TEST(ZoziruvaLighting, DepthMethodsAddReplaceAndWeightByCoverage) {
    struct Case {
        short method;
        UInt32 colour;
        SInt32 expected;
    } cases[] = {
        {kDepthNone, 0, 100},
        {kDepthAdd, 0, 150},
        {kDepthReplace, 0, 100},
        {kDepthCovered, 0, 150},
        {kDepthCovered, 0xFF000000, 100},
        {99, 0, 100},
    };
    for (const Case& c : cases) {
        UInt32 dest = depth(100, 0x40), src = depth(50), col = c.colour;
        depth_combine_setup(c.method);
        call_depth_combine_proc(&dest, &src, &col, 0x78000, 1);
        EXPECT_EQ(SInt32(dest & 0xFFFFFF) - SInt32(kFlatHeight), c.expected) << c.method;
        EXPECT_EQ(dest >> 24, 0x40u);
    }
    UInt32 dest = depth(100), src = depth(400);
    depth_combine_setup(kDepthReplace);
    call_depth_combine_proc(&dest, &src, nullptr, 0x78000, 1);
    EXPECT_EQ(dest, depth(400));
    // Heights clamp instead of wrapping.
    UInt32 low = depth(-0x80000 + 10), neg = depth(-100);
    depth_composite_add(&low, &neg, nullptr, 0, 1);
    EXPECT_EQ(low & 0xFFFFFF, 0u);
    UInt32 none = kNoDepth, add = depth(7);
    depth_composite_add(&none, &add, nullptr, 0, 1);
    EXPECT_EQ(none, depth(7));
}

TEST(CEmapShading, NormalsAndShadesWorkedOutByHand) {
    CEmap map;  // amount 100, scale 1/4096: one slope unit per 4096 of height
    auto d = [](SInt32 h) { return depth(h); };
    struct Case {
        UInt32 p, left, above;
        short nx, ny;
    } cases[] = {
        {d(0), d(0), d(0), 0, 0},
        // slope 1 to the right: 127 / sqrt(2) = 89.8, truncated, in steps of 16
        {d(0), d(4096), d(0), 1424, 0},
        {d(0), d(-4096), d(0), -1424, 0},
        // slopes -1/2 and 1/2: 63.5 / sqrt(1.5) = 51.8
        {d(2048), d(0), d(0), -816, 816},
    };
    for (const Case& c : cases) {
        short n[2];
        map.compute_normals(c.p, c.left, c.above, n);
        EXPECT_EQ(n[0], c.nx);
        EXPECT_EQ(n[1], c.ny);
    }
    const short flat[2] = {0, 0};
    EXPECT_EQ(map.render_shaded(flat, 0x7F8040C8), 0x7F8040C8u);
    // Facing away from the light (0.32, 0.49, 0.81): diffuse 0.357 / 0.811 = 0.440, so the
    // shade is 1 + 0.4 × (0.440 − 1) = 0.776, no highlight: 128 → 99, 200 → 155.
    const short away[2] = {-1424, 0};
    EXPECT_EQ(map.render_shaded(away, 0x7F8080C8), 0x7F63639Bu);
    // Mixing by coverage rounds as the picture's colour mixes: half of 255 is 128.
    EXPECT_EQ(mix_by_coverage(0x11000010, 0x22FFFF90, 128), 0x11808050u);
    EXPECT_EQ(mix_by_coverage(0x11000010, 0x22FFFF90, 255), 0x11FFFF90u);
    EXPECT_EQ(mix_by_coverage(0x11000010, 0x22FFFF90, 0), 0x11000010u);
}

}  // namespace
