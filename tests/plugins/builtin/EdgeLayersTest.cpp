// The edge layers' record, outline walk, rough bands, bevel and lighting preview, rendered over
// plain pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/CRandom.h"
#include "plugins/builtin/BurnAndTear/EdgeEffect.h"
#include "plugins/builtin/BurnAndTear/LightingPreview.h"
#include "tests/plugins/builtin/EdgePictureIO.h"

namespace {

using namespace edge_layers;
using edge_test::kClear;
using edge_test::picture_io;

// An opaque disc of the given colour on a clear square.
std::vector<uint32_t> disc(int side, double radius, uint32_t colour) {
    std::vector<uint32_t> px(size_t(side * side), kClear);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (std::hypot(x + 0.5 - side / 2.0, y + 0.5 - side / 2.0) < radius) px[size_t(y * side + x)] = colour;
    return px;
}

edge_record record_of(int kind, int rows, int cols) {
    edge_record r;
    r.put<int32_t>(kKind, kind);
    r.put<int16_t>(kRows, int16_t(rows));
    r.put<int16_t>(kCols, int16_t(cols));
    r.put<int16_t>(kSize, int16_t(std::max(rows, cols)));
    EXPECT_TRUE(set_builtin_defaults(r));
    return r;
}

TEST(EdgeRecord, StoredBytesKeepKindLowByteFirstAndEveryOtherFieldBigEndian) {
    struct row {
        int kind;
        size_t at;
        std::vector<uint8_t> stored;
    };
    const row rows[] = {
        {kBurn, kKind, {1, 0, 0, 0}},          {kTear, kKind, {2, 0, 0, 0}},
        {kBevel, kKind, {3, 0, 0, 0}},         {kBurn, kMargin, {0, 0, 0x33, 0x33}},
        {kBurn, kBurnMargin, {0, 0, 0x0C, 0xCC}}, {kBurn, kColor, {0xC0, 0xC0, 0x90, 0x90, 0x40, 0x40}},
        {kTear, kColor, {0xD2, 0xD2, 0xCD, 0xCD, 0xC2, 0xC2}}, {kBevel, kDirection, {0, 0x78, 0, 0}},
        {kBevel, kLightColor, {0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0xF0}}, {kBevel, kDialogLeft, {0xFF, 0xFF}},
        {kBevel, kRows, {0x01, 0x2C}},         {kTear, kUsePaperGrain, {1}},
        {kTear, kDirection, {0, 0, 0, 0}},     {kTear, kWindStrength, {0, 0, 0, 0}},
        {kBevel, kMargin, {0, 0, 0x40, 0}},    {kBevel, kSmoothing, {0, 0, 0, 0}},
    };
    for (const row& c : rows) {
        edge_record r = record_of(c.kind, 300, 200);
        swap_bytes_floater_data(r);
        const std::vector<uint8_t> got(r.b + c.at, r.b + c.at + c.stored.size());
        EXPECT_EQ(got, c.stored) << "kind " << c.kind << " at " << c.at;
        swap_bytes_floater_data(r);
        EXPECT_EQ(r.fixed(kKind), c.kind);
        EXPECT_EQ(r.s16(kRows), 300);  // one routine turns it both ways
    }
    edge_record other;
    other.put<int32_t>(kKind, 4);
    EXPECT_FALSE(set_builtin_defaults(other));
}

TEST(EdgeRecord, SavedDefaultsReplaceTheViewAndParametersOnly) {
    edge_record r = record_of(kBevel, 50, 60);
    r.b[kEffectDone] = 1;
    std::vector<uint8_t> saved(kRecordSize, 0x77);
    ASSERT_FALSE(apply_saved_defaults(r, saved.data(), kRecordSize - 1));
    EXPECT_EQ(r.fixed(kMargin), 16384);
    ASSERT_TRUE(apply_saved_defaults(r, saved.data(), saved.size()));
    EXPECT_EQ(r.kind(), kBevel);
    EXPECT_EQ(r.b[kEffectDone], 1);
    EXPECT_EQ(r.s16(kRows), 50);
    EXPECT_EQ(r.s16(kCols), 60);
    for (size_t i = kPreview; i < 18; ++i) EXPECT_EQ(r.b[i], 0x77) << i;
    for (size_t i = kInteriorEdges; i < kRecordSize; ++i) EXPECT_EQ(r.b[i], 0x77) << i;
}

// Outlines of small shapes, '#' inside, against lengths counted by hand.
TEST(EdgeOutline, WalksSmallShapesAsCountedByHand) {
    struct shape {
        const char* name;
        std::vector<std::string> rows;
        bool every;
        std::vector<long> lengths;
    };
    const shape shapes[] = {
        {"one pixel", {"#"}, true, {4}},
        {"two side by side", {"##"}, true, {6}},
        {"square", {"##", "##"}, true, {8}},
        {"diagonal pair (a saddle corner walked twice)", {"#.", ".#"}, true, {8}},
        {"other diagonal: the saddle turns right as well", {".#", "#."}, true, {8}},
        {"L", {"#.", "##"}, true, {8}},
        {"apart", {"#.#"}, true, {4, 4}},
        {"ring with a hole", {"###", "#.#", "###"}, true, {12, 4}},
        {"ring, outer outline only", {"###", "#.#", "###"}, false, {12}},
        {"nothing inside", {"...", "..."}, true, {}},
        {"all inside: the border", {"###", "###"}, true, {10}},
    };
    for (const shape& s : shapes) {
        const int rows = int(s.rows.size()), cols = int(s.rows[0].size());
        std::vector<uint8_t> inside(size_t(rows * cols));
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < cols; ++x) inside[size_t(y * cols + x)] = s.rows[size_t(y)][size_t(x)] == '#';
        EXPECT_EQ(contour_lengths(inside, rows, cols, s.every), s.lengths) << s.name;
    }
}

TEST(EdgeOutline, MapMarksCornersByTheirFourPixels) {
    // A single pixel: its four corners turn left; the bottom left one is a start marker.
    const std::vector<uint8_t> map = outline_map({1}, 1, 1);
    EXPECT_EQ(map, (std::vector<uint8_t>{250, 250, 250, 254}));
    // The walk from the start marker comes back to it in four steps.
    int d = 0, x = 1, y = 1;
    follow_contour(map, 2, 4, &d, &x, &y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
}

struct rendered {
    edge_err err;
    std::vector<uint32_t> pixels;
};

rendered render(const edge_record& r, int side, const std::vector<uint32_t>& base) {
    picture_io io(side, side, base);
    const edge_err e = do_edge_effect(r, io);
    return {e, io.result};
}

TEST(EdgeBurnTear, TheRecordsSeedDrawsTheSameBandAtEveryRenderAndAfterStoring) {
    const int side = 48;
    const std::vector<uint32_t> base = disc(side, 18, 0x00C08040);
    for (int kind : {kBurn, kTear}) {
        edge_record r = record_of(kind, side, side);
        r.put<int32_t>(kSeed, 1234);
        // The program's own generator, wherever it stands, has no say in the edge.
        set_rnd_seed(1);
        const rendered a = render(r, side, base);
        set_rnd_seed(99);
        const rendered b = render(r, side, base);
        // Stored and read back as the layer keeps it, the seed draws the same edge again.
        edge_record stored = r;
        swap_bytes_floater_data(stored);
        EXPECT_EQ(std::vector<uint8_t>(stored.b + kSeed, stored.b + kStoredSize),
                  (std::vector<uint8_t>{0, 0, 0x04, 0xD2}));
        edge_record back;
        std::memcpy(back.b, stored.b, kStoredSize);
        swap_bytes_floater_data(back);
        const rendered again = render(back, side, base);
        edge_record other = r;
        other.put<int32_t>(kSeed, 99);
        const rendered c = render(other, side, base);
        ASSERT_EQ(a.err, kEdgeNoErr);
        EXPECT_EQ(a.pixels, b.pixels) << kind;
        EXPECT_EQ(a.pixels, again.pixels) << kind;
        EXPECT_NE(a.pixels, c.pixels) << kind;
        size_t cut = 0, graded = 0;
        for (size_t i = 0; i < base.size(); ++i) {
            if (base[i] == kClear) {
                EXPECT_EQ(a.pixels[i], kClear) << "outside stays clear, kind " << kind;
            } else if ((a.pixels[i] >> 24) == 255) {
                ++cut;
            } else if (a.pixels[i] != base[i]) {
                ++graded;
            }
        }
        EXPECT_GT(cut, 20u) << kind;
        EXPECT_GT(graded, 20u) << kind;
        // The middle is far from the band.
        const size_t middle = size_t(side / 2 * side + side / 2);
        EXPECT_EQ(a.pixels[middle], base[middle]) << kind;
    }
}

TEST(EdgeBurnTear, BurnWithoutACoreBlackensInsteadOfCutting) {
    const int side = 40;
    const std::vector<uint32_t> base = disc(side, 15, 0x00808080);
    edge_record r = record_of(kBurn, side, side);
    r.put<int32_t>(kBurnMargin, 0);
    r.put<int32_t>(kSeed, 7);
    const rendered out = render(r, side, base);
    size_t black = 0;
    for (size_t i = 0; i < base.size(); ++i) {
        if (base[i] != kClear) {
            EXPECT_NE(out.pixels[i] >> 24, 255u) << "no pixel is cut away";
        }
        black += out.pixels[i] == 0;
    }
    EXPECT_GT(black, 10u);
}

TEST(EdgeBurnTear, NoGradedDepthCutsWhatTheCoreReachesAndNothingElse) {
    // A margin of 0 leaves the core alone: the largest depth is 0.
    const int side = 30;
    const std::vector<uint32_t> base = disc(side, 12, 0x00406080);
    for (int kind : {kBurn, kTear}) {
        edge_record r = record_of(kind, side, side);
        r.put<int32_t>(kMargin, 0);
        r.put<int32_t>(kSeed, 5);
        const rendered out = render(r, side, base);
        size_t cut = 0;
        for (size_t i = 0; i < base.size(); ++i) {
            if (out.pixels[i] == base[i]) continue;
            // A burnt-through pixel: clear with its colour, never a colour from a NaN.
            EXPECT_EQ(out.pixels[i], base[i] | kClear) << "kind " << kind << " pixel " << i;
            ++cut;
        }
        EXPECT_GT(cut, 0u) << kind;
    }
}

// Burn and Tear give the pixels they gave before their presses were batched: the depth a press
// leaves is the largest (a cut beating any), whatever the order, so batching changes no bit. A
// disc, one reaching past the picture's sides (presses cut short at the edges), a ring with its
// inner outline shaped too, a rough edge and a wider ring; a weak strength (presses far smaller
// than the stamp, which is then read sparsely), the strongest with the wind, the roughest edge,
// no margin (a stamp of cuts only) and the stamp shown alone; hashes of the renders taken before
// the change.
TEST(EdgeBurnTear, BatchedPressesGiveTheSamePixels) {
    struct Setting {
        size_t at;
        int32_t value;  // 16.16 for the reals
    };
    struct Case {
        int kind, side;
        double radius, hole;
        bool interior, present;
        std::vector<Setting> settings;
        uint64_t hash;
    } cases[] = {
        // clang-format off
        {kBurn, 96, 36, 0, false, false, {}, 5014967560740760875ull},
        {kTear, 96, 36, 0, false, false, {}, 10252952024058128044ull},
        {kBurn, 80, 52, 0, false, false, {}, 14653451468356151041ull},
        {kBurn, 120, 50, 22, true, false, {}, 9433374892027225160ull},
        {kTear, 120, 50, 22, true, false, {}, 14878272361860024850ull},
        {kBurn, 100, 40, 0, false, false, {{kJaggedness, 0xE000}}, 4925083222155730043ull},
        {kBurn, 300, 125, 40, true, false, {}, 4831197190666845472ull},
        {kBurn, 200, 80, 0, false, false, {{kStrength, 0x4000}}, 5075394123086113046ull},
        {kTear, 200, 80, 30, true, false, {{kStrength, 0x3000}, {kJaggedness, 0x10000}}, 3655289333487097738ull},
        {kBurn, 160, 70, 0, false, false,
         {{kStrength, 0x20000}, {kWindStrength, 0x10000}, {kDirection, 45 << 16}}, 1424672070287481818ull},
        {kBurn, 150, 60, 0, false, false, {{kJaggedness, 0x10000}, {kMargin, 0x6000}}, 1047774266977040438ull},
        {kTear, 120, 50, 0, false, false, {{kMargin, 0}}, 13910044277878330693ull},
        {kBurn, 120, 50, 0, false, true, {}, 3081254668055303501ull},
        {kTear, 120, 50, 0, false, true, {{kJaggedness, 0x8000}}, 6430896136662542461ull},
        // clang-format on
    };
    for (const Case& k : cases) {
        std::vector<uint32_t> base = disc(k.side, k.radius, 0x00C08040);
        const std::vector<uint32_t> hole = disc(k.side, k.hole, 0x00C08040);
        for (size_t i = 0; i < base.size(); ++i)
            if (hole[i] != kClear) base[i] = kClear;
        edge_record r = record_of(k.kind, k.side, k.side);
        r.put<int32_t>(kSeed, 4321);
        r.b[kInteriorEdges] = k.interior ? 1 : 0;
        r.b[kPresentEdger] = k.present ? 1 : 0;
        for (const Setting& s : k.settings) r.put<int32_t>(s.at, s.value);
        const rendered out = render(r, k.side, base);
        ASSERT_EQ(out.err, kEdgeNoErr);
        uint64_t hash = 14695981039346656037ull;
        for (uint32_t px : out.pixels)
            for (int b = 0; b < 4; ++b) hash = (hash ^ ((px >> (8 * b)) & 0xFF)) * 1099511628211ull;
        EXPECT_EQ(hash, k.hash) << "case " << (&k - cases) << ": kind " << k.kind << " side "
                                << k.side << " hole " << k.hole;
    }
}

TEST(EdgeBevel, RendersTheSameBitsEveryTimeAndLightsTheRim) {
    const int side = 40;
    const std::vector<uint32_t> base = disc(side, 16, 0x00808080);
    edge_record r = record_of(kBevel, side, side);
    r.put<int32_t>(kSmoothing, 16384);
    r.put<int32_t>(kReflection, 16384);
    set_rnd_seed(1);
    const rendered a = render(r, side, base);
    set_rnd_seed(2);
    const rendered b = render(r, side, base);
    ASSERT_EQ(a.err, kEdgeNoErr);
    EXPECT_EQ(a.pixels, b.pixels);
    // Lit from 120 degrees (up and left): the upper left rim is brighter than the lower right.
    const auto lum = [&](int x, int y) { return int((a.pixels[size_t(y * side + x)] >> 8) & 0xFF); };
    EXPECT_GT(lum(10, 10), lum(29, 29));
    for (size_t i = 0; i < base.size(); ++i) {
        if (base[i] == kClear) {
            EXPECT_EQ(a.pixels[i] >> 24, 255u);
        }
    }
}

TEST(EdgeBevel, OutsidePortionGrowsTheLayerOnceAndColoursTheRing) {
    const std::vector<uint32_t> base(size_t(100 * 200), 0x00FFFFFF);
    picture_io io(100, 200, base);
    edge_record r = record_of(kBevel, 100, 200);
    r.put<int32_t>(kOutsidePortion, 32768);
    ASSERT_EQ(do_edge_effect(r, io), kEdgeNoErr);
    EXPECT_EQ(io.layer_rows, 150);
    EXPECT_EQ(io.layer_cols, 250);
    const std::vector<uint32_t> first = io.result;
    ASSERT_EQ(do_edge_effect(r, io), kEdgeNoErr);
    EXPECT_EQ(io.layer_rows, 150);
    EXPECT_EQ(io.layer_cols, 250);
    EXPECT_EQ(io.result, first);
    // A pixel 10 outside the original edge is opaque now: the bevel reaches out there, and its
    // outermost pixel, half a pixel past the bevel's edge, is half transparent.
    EXPECT_EQ(first[size_t(75 * 250 + 15)] >> 24, 0u);
    EXPECT_EQ(first[size_t(75 * 250 + 0)] >> 24, 127u);
}

TEST(EdgeBevel, BucketedDistancesEqualLoweringEveryWindow) {
    // Points near their corners (as outline points are), a cone smaller and larger than a
    // bucket, and corners no window reaches.
    struct row {
        int rows, cols, cone, count;
    };
    const row rows[] = {{50, 70, 5, 40}, {90, 60, 40, 200}, {130, 140, 70, 300}, {20, 20, 100, 3}};
    uint32_t seed = 12345;
    const auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (const row& c : rows) {
        std::vector<outline_point> pts;
        for (int i = 0; i < c.count; ++i) {
            const int ox = int(next() % uint32_t(c.cols)), oy = int(next() % uint32_t(c.rows));
            pts.push_back({float(ox) + float(int(next() % 300) - 150) / 100.0f, float(oy) + float(int(next() % 300) - 150) / 100.0f, ox, oy});
        }
        const float start = float((c.cone + 2) * (c.cone + 2));
        std::vector<float> fast(size_t(c.rows * c.cols), start), slow = fast;
        lower_distances(pts, c.cone, c.rows, c.cols, fast);
        for (const outline_point& q : pts)
            for (int vy = std::max(0, q.oy - c.cone); vy <= std::min(q.oy + c.cone, c.rows - 1); ++vy)
                for (int vx = std::max(0, q.ox - c.cone); vx <= std::min(q.ox + c.cone, c.cols - 1); ++vx) {
                    const float dy2 = (float(vy) - q.qy) * (float(vy) - q.qy), dx = float(vx) - q.qx;
                    slow[size_t(vy * c.cols + vx)] = std::min(slow[size_t(vy * c.cols + vx)], dx * dx + dy2);
                }
        EXPECT_EQ(fast, slow) << c.rows << " x " << c.cols << " cone " << c.cone;
    }
}

TEST(EdgeRender, TooSmallALayerShowsItsBaseAndFails) {
    const std::vector<uint32_t> base{0x00112233, 0x00445566, 0x00778899};
    picture_io io(1, 3, base);
    std::fill(io.result.begin(), io.result.end(), 0u);
    const edge_record r = record_of(kBurn, 1, 3);
    EXPECT_EQ(do_edge_effect(r, io), edge_code("CANT"));
    EXPECT_EQ(io.result, base);
    EXPECT_EQ(io.redraws, 0);
}

TEST(EdgeRender, ARecordBiggerThanItsPictureIsHeldToThePicture) {
    const std::vector<uint32_t> base = disc(16, 6, 0x00FF0000);
    picture_io io(16, 16, base);
    edge_record r = record_of(kBevel, 16, 16);
    r.put<int16_t>(kRows, 32000);
    r.put<int16_t>(kCols, 32000);
    r.put<int16_t>(kSize, 32000);
    r.put<int32_t>(kMargin, 40 * 65536);
    EXPECT_EQ(do_edge_effect(r, io), kEdgeNoErr);
    EXPECT_EQ(io.layer_rows, 16);
}

TEST(EdgeProfile, CliffAndRimMeetTheirEnds) {
    struct row {
        int32_t portion, height;
        float r, want;
    };
    const row rows[] = {
        {0, 32768, 0.001f, 0.5f},      // no cliff: straight up to the cliff height
        {0, 32768, 1.0f, 0.5f},        // and the plateau at it (rim slope 0)
        {65536, 32768, 1.0f, 0.5f},    // the cliff takes the whole width
        {32768, 32768, 0.5f, 0.5f},    // the cliff's top
        {32768, 32768, 0.0f, 0.0f},    // the bevel's outer edge
    };
    for (const row& c : rows) {
        edge_record rec = record_of(kBevel, 20, 20);
        rec.put<int32_t>(kCliffPortion, c.portion);
        rec.put<int32_t>(kCliffHeight, c.height);
        const edge_params p = prepare_params(rec, 20, 20, 2, 2);
        EXPECT_NEAR(bevel_height_of_r(p, c.r), c.want, 1e-3) << c.portion << " at " << c.r;
    }
}

TEST(EdgeSmoothing, TentFilterWeightsAndEnds) {
    std::vector<float> scratch;
    std::vector<float> impulse{0, 0, 4, 0, 0};
    smooth_convolve(impulse.data(), 5, 1, scratch);
    EXPECT_EQ(impulse, (std::vector<float>{0, 1, 2, 1, 0}));
    std::vector<float> end{4, 0, 0};
    smooth_convolve(end.data(), 3, 1, scratch);
    EXPECT_FLOAT_EQ(end[0], 3.0f);
    EXPECT_FLOAT_EQ(end[1], 1.0f);
    std::vector<float> flat(9, 2.5f);
    smooth_array(flat.data(), 9, 5, scratch);
    for (float v : flat) EXPECT_NEAR(v, 2.5f, 1e-5);
}

TEST(EdgeAngles, WholeDegreesFromTheTables) {
    EXPECT_EQ(arcTanD(0), 0);
    EXPECT_EQ(arcTanD(1), 45);
    EXPECT_EQ(arcTanD(-1), 135);
    EXPECT_EQ(arcTanD(1e12), 90);
    struct row {
        double x, y;
        int want;
    };
    const row rows[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 45}, {0, 1, 90}, {-1, 0, 180}, {0, -1, 270}, {1, -1, 315}, {-2, 2, 135}};
    for (const row& c : rows) EXPECT_EQ(AngleOfXY(c.x, c.y), c.want) << c.x << ", " << c.y;
    EXPECT_EQ(trig_tables::angle(-450), 270);
}

TEST(EdgeLightingPreview, DraggedHighlightGivesTheLight) {
    double l[3];
    int direction = -1, height = -1;
    light_for_highlight(0, 0, l);  // the centre: straight above
    light_angles(l[0], l[1], l[2], &direction, &height);
    EXPECT_EQ(direction, 0);
    EXPECT_EQ(height, 90);
    light_for_highlight(-0.5, 0, l);  // west of the centre: a light from the west, lower
    light_angles(l[0], l[1], l[2], &direction, &height);
    EXPECT_EQ(direction, 180);
    EXPECT_EQ(height, 30);
    light_for_highlight(0.9, 0, l);  // beyond sin 45: below the horizon
    light_angles(l[0], l[1], l[2], &direction, &height);
    EXPECT_GT(height, 180);
    // The marker of a light comes back where the highlight was put.
    preview_light light;
    light_for_highlight(0.3, 0.4, l);
    light.x = l[0], light.y = l[1], light.z = l[2];
    int h = 0, v = 0;
    marker_position(light, 101, 101, &h, &v);
    EXPECT_NEAR(h, 65, 1);
    EXPECT_NEAR(v, 30, 1);
}

TEST(EdgeLightingPreview, RedLightShadesARedSphereWithAWhiteHighlight) {
    preview_light light;
    light.red = 1, light.green = 0, light.blue = 0;
    light.count = 3;
    const std::vector<uint32_t> px = shade_sphere(compute_map(light), 65, 65);
    EXPECT_EQ(px[0], 0u);                         // outside the disc
    const uint32_t centre = px[size_t(32 * 65 + 32)];
    EXPECT_EQ(centre, 0xFFFFFFu);                 // the highlight, straight above
    const uint32_t side = px[size_t(32 * 65 + 8)];
    EXPECT_GT((side >> 16) & 0xFF, 40u);
    EXPECT_EQ(side & 0xFFFF, (side >> 8) & 0xFF ? side & 0xFFFF : 0u);
    EXPECT_LT(side & 0xFF, (side >> 16) & 0xFF);
}

}  // namespace
