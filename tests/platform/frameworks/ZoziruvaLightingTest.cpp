#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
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
    std::vector<UInt32> rising{depth(0), depth(16384), depth(32768)},
        falling{depth(32768), depth(16384), depth(0)};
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
    CEmap map;  // amount 100, scale 1/65536: one slope unit per 65536 of stored height
    auto d = [](SInt32 h) { return depth(h); };
    struct Case {
        UInt32 p, left, above;
        short nx, ny;
    } cases[] = {
        {d(0), d(0), d(0), 0, 0},
        // slope 1 to the right: 4096 / sqrt(2) = 2896.3
        {d(0), d(65536), d(0), 2896, 0},
        {d(0), d(-65536), d(0), -2896, 0},
        // slopes -1/2 and 1/2: 2048 / sqrt(1.5) = 1672.2
        {d(32768), d(0), d(0), -1672, 1672},
    };
    for (const Case& c : cases) {
        short n[2];
        map.compute_normals(c.p, c.left, c.above, n);
        EXPECT_EQ(n[0], c.nx);
        EXPECT_EQ(n[1], c.ny);
    }
    const short flat[2] = {0, 0};
    EXPECT_EQ(map.render_shaded(flat, 0x7F8040C8), 0x7F8040C8u);
    // Normal (-0.5, 0) lies on an entry. The light towards (0.32, 0.49, 0.81) lights it by
    // 0.540 against 0.811 flat: 1 + 0.4 × (0.666 − 1) = 0.866, so 128 → 111 and 200 → 173;
    // its highlight is weaker than the flat surface's, so none is added.
    const short away[2] = {-2048, 0};
    EXPECT_EQ(map.render_shaded(away, 0x7F8080C8), 0x7F6F6FADu);
    // Mixing by coverage rounds as the picture's colour mixes: half of 255 is 128.
    EXPECT_EQ(mix_by_coverage(0x11000010, 0x22FFFF90, 128), 0x11808050u);
    EXPECT_EQ(mix_by_coverage(0x11000010, 0x22FFFF90, 255), 0x11FFFF90u);
    EXPECT_EQ(mix_by_coverage(0x11000010, 0x22FFFF90, 0), 0x11000010u);
}

TEST(CEmapMap, LightsColourTheMapAndExposureScalesIt) {
    CEmap map;
    ASSERT_EQ(map.map_size, CEmap::kMapSize);
    ASSERT_EQ(map.map.size(), size_t(CEmap::kMapSize) * CEmap::kMapSize);
    // A red light alone: slopes facing away lose red only, green and blue have no light.
    map.lights[0].color[1] = map.lights[0].color[2] = 0.0f;
    ASSERT_TRUE(map.compute_map());
    const short away[2] = {-2048, 0};
    short e[4];
    map.get_emap(map.map.data(), away, e);
    EXPECT_LT(e[1], 4096);
    EXPECT_EQ(e[2], 4096);  // no light of that colour: lit as flat
    map.exposure = 2.0f;
    map.init_lightvec();
    map.exposure = 2.0f;
    ASSERT_TRUE(map.compute_map());
    const short flat[2] = {0, 0};
    map.get_emap(map.map.data(), flat, e);
    EXPECT_EQ(e[1], 8192);
    EXPECT_EQ(e[0], 0);
    EXPECT_EQ(map.render_shaded(flat, 0x00406080), 0x0080C0FFu);  // clipped at white
    // Twenty lights from every side light a flat surface as one.
    map.init_lightvec();
    map.light_count = CEmap::kMaxLights;
    for (int i = 0; i < CEmap::kMaxLights; ++i)
        map.lights[i] = illuminant{0, 3, 0.5f, {float(i % 5) / 5 - 0.4f, float(i / 5) / 4 - 0.4f, 0}, {1, 1, 1}};
    ASSERT_TRUE(map.compute_map());
    map.get_emap(map.map.data(), flat, e);
    EXPECT_EQ(e[1], 4096);
    // Without a map a point is lit as flat.
    map.get_emap(nullptr, away, e);
    EXPECT_EQ(e[1], 4096);
}

TEST(CEmapMap, DefaultExposureComesFromTheBrightestEntry) {
    auto entries = [](std::vector<emap_entry> v) { return v; };
    struct Case {
        std::vector<emap_entry> map;
        SInt16 expected;
    } cases[] = {
        {entries({{{0, 4096, 0, 0}}}), 4096},
        {entries({{{0, 1024, 0, 0}}, {{0, 0, 0, 0}}, {{0, 0, 0, 0}}, {{0, 0, 0, 0}}}), 16384},
        {entries({{{1024, 1024, 2048, 0}}}), 5461},   // 2²⁴ / 3072
        {entries({{{0, 0, 0, 0}}}), 256},             // nothing lit
        {entries({{{-100, -5, -1, -9}}}), 256},
        {entries({{{32767, 32767, 0, 0}}}), 256},     // at least 256
    };
    for (const Case& c : cases) {
        const UInt16 n = c.map.size() == 4 ? 2 : 1;
        EXPECT_EQ(compute_emap_maximum(c.map.data(), n), c.expected);
    }
    EXPECT_EQ(compute_emap_maximum(nullptr, 65), 0);
    // Slopes facing the default light are brighter than flat paint.
    CEmap lit;
    const SInt16 shown = compute_emap_maximum(lit.map.data(), lit.map_size);
    EXPECT_GT(shown, 256);
    EXPECT_LT(shown, 4096);
}

TEST(EmapRecord, PackedInFileOrderAndBack) {
    emap_impasto m;
    m.light_count = 2;
    m.lights[1] = illuminant{0, 200, -0.5f, {0.25f, -1.0f, 0.5f}, {0.1f, 0.2f, 0.3f}};
    m.exposure = 1.5f;
    m.stored_floats[2] = 7.0f;
    m.stored_after_exposure = -2.0f;
    m.amount = 150;
    m.picture = 4096;
    m.shine = 12;
    m.reflection = 300;
    packed_emap_impasto p;
    std::memset(p.bytes, 0xAB, sizeof p.bytes);
    m.pack_emap_impasto(&p);
    swap_packed_emap_impasto(&p);
    EXPECT_EQ(p.bytes[4], 0);
    EXPECT_EQ(p.bytes[5], 2);
    EXPECT_EQ(p.bytes[666], 0);
    EXPECT_EQ(p.bytes[667], 150);
    EXPECT_EQ(p.bytes[38 + 2], 0);  // light 1's concentration, big-endian
    EXPECT_EQ(p.bytes[38 + 3], 200);
    const UInt8 exposure[4] = {0x3F, 0xC0, 0, 0};  // 1.5f
    EXPECT_EQ(std::memcmp(p.bytes + 646, exposure, 4), 0);
    for (int i = 678; i < 702; ++i) EXPECT_EQ(p.bytes[i], 0) << i;
    swap_packed_emap_impasto(&p);
    CEmap back;
    back.unpack_emap_impasto(&p);
    EXPECT_EQ(back.light_count, 2);
    EXPECT_EQ(std::memcmp(back.lights, m.lights, sizeof m.lights), 0);
    EXPECT_EQ(back.exposure, 1.5f);
    EXPECT_EQ(back.stored_floats[2], 7.0f);
    EXPECT_EQ(back.stored_after_exposure, -2.0f);
    EXPECT_EQ(back.amount, 150);
    EXPECT_EQ(back.picture, 4096);
    EXPECT_EQ(back.shine, 12);
    EXPECT_EQ(back.reflection, 300);
}

}  // namespace

// Across an impasto stroke as the brushes raise it (heights of Thick Impasto's ridge, row by
// row from one edge to the other, with the dabs' ripple along it) the light changes smoothly:
// no row along the stroke's path is lit as a seam brighter or darker than both its neighbours
// by more than the rows beside it differ.
TEST(ZoziruvaLighting, AnImpastoRidgeIsLitWithoutASeamAlongItsPath) {
    const SInt32 column[] = {0,      7056,   18240,  32048,  45136,  59008,  71232,
                             81488,  91120,  98928,  104400, 107856, 108816, 107856,
                             104400, 98928,  91120,  81488,  71232,  59008,  45136,
                             32048,  18240,  7056,   0};
    // Along the stroke the dabs leave a ripple of a few hundred units, nine pixels long.
    const SInt32 ripple[] = {0, -192, 528, -144, 96, 48, -144, 528, -192};
    constexpr int kRows = int(sizeof column / sizeof column[0]), kCols = 40;
    std::vector<std::vector<UInt32>> depths(kRows, std::vector<UInt32>(kCols + 1));
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c <= kCols; ++c)
            depths[r][c] = depth(column[r] + (column[r] > 0 ? ripple[c % 9] : 0));
    CEmap map;
    std::vector<std::vector<int>> lit(kRows, std::vector<int>(kCols));
    for (int r = 1; r < kRows; ++r) {
        std::vector<UInt32> row(kCols, 0x002A2A2A);
        apply_impasto(&map, row.data(), depths[r].data() + 1, depths[r - 1].data() + 1, kCols);
        for (int c = 0; c < kCols; ++c) lit[r][c] = int(row[c] & 0xFF);
    }
    for (int r = 3; r < kRows - 3; ++r)
        for (int c = 0; c < kCols; ++c) {
            SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
            // The row against the mean of its neighbours, and the neighbours' own step.
            const int bump = std::abs(2 * lit[r][c] - lit[r - 1][c] - lit[r + 1][c]);
            const int step = std::abs(lit[r + 1][c] - lit[r - 1][c]);
            EXPECT_LE(bump, step + 8);
        }
    // Along the path the ripple of the dabs does not show as dots.
    const int crest = kRows / 2;
    int low = 255, high = 0;
    for (int c = 0; c < kCols; ++c) {
        low = std::min(low, lit[crest][c]);
        high = std::max(high, lit[crest][c]);
    }
    EXPECT_LE(high - low, 8);
}
