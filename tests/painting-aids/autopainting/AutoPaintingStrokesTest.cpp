/*
 * Checks how strokes are made, from the random-stroke arithmetic to whole smart-stroke passes. The
 * first tests call the free functions for stroke variation, stroke count, pause, smoothing and
 * seeds, then one feeds CSmartStrokes a synthetic map to test gradients and stroke growth. The
 * last two run DoSmartStrokes with stubbed document and painting services that count what happens.
 * They change global state, namely the services, the singleton's settings and in one case bdef, so
 * they save it first and put it back at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "brushes/library/CurrentBrush.h"
#include "core/CRandom.h"
#include "document/DocumentServices.h"
#include "painting-aids/autopainting/AutoPainting.h"
#include "painting-aids/autopainting/SmartStrokes.h"

using namespace autopainting;

namespace {

// A straight horizontal stroke from 0 to 40 in steps of 10, as 16.16 coordinates, with pressure
// 0.75. It starts at the origin, so the distance of the last point from the origin is its length.
std::vector<BrushSavePnt> line_stroke() {
    std::vector<BrushSavePnt> s(5);
    for (int i = 0; i < 5; ++i) {
        s[size_t(i)].h = (i * 10) << 16;
        s[size_t(i)].v = 0;
        s[size_t(i)].pressure = 0xC000;
    }
    return s;
}

// All three variations are switched on with pressure and length factors of 1.0, so randomness
// alone decides how far a result strays from them.
AutoPaintingSettings random_settings(SInt32 randomness) {
    AutoPaintingSettings s;
    s.random_pressure = s.random_length = s.random_rotation = true;
    s.randomness = randomness;
    s.pressure = 0x10000;
    s.length = 0x10000;
    s.rotation = 0x19220;  // about π/2
    return s;
}

}  // namespace

TEST(RandomStrokes, RandomnessZeroGivesTheSameTurnedCopy) {
    const std::vector<BrushSavePnt> in = line_stroke();
    const AutoPaintingSettings s = random_settings(0);
    std::vector<BrushSavePnt> a(5), b(5);
    // Seeded once, not before each call, so the two calls would see different random numbers.
    // Equal results show that nothing random enters at randomness 0.
    set_rnd_seed(7);
    generate_stroke(s, in.data(), a.data(), 5);
    generate_stroke(s, in.data(), b.data(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(a[size_t(i)].h, b[size_t(i)].h);
        EXPECT_EQ(a[size_t(i)].v, b[size_t(i)].v);
        EXPECT_EQ(a[size_t(i)].pressure, 0xC000);
    }
    // Turned by a quarter: x goes into -y.
    EXPECT_NEAR(a[4].h / 65536.0, 0.0, 0.01);
    EXPECT_NEAR(a[4].v / 65536.0, -40.0, 0.01);
}

// At full randomness the length factor spreads between about 0 and 2, so the 40-pixel stroke may
// reach 80 but not more. Over 200 draws both ends should come up, below 15 and above 65. Doubling
// the pressure of 0.75 would give 1.5, hence the check for the cap at 65536.
TEST(RandomStrokes, FullRandomnessSpreadsFactorsAndCapsPressure) {
    const std::vector<BrushSavePnt> in = line_stroke();
    AutoPaintingSettings s = random_settings(0x10000);
    s.rotation = 0;
    std::vector<BrushSavePnt> out(5);
    set_rnd_seed(11);
    double shortest = 1e9, longest = 0;
    for (int k = 0; k < 200; ++k) {
        generate_stroke(s, in.data(), out.data(), 5);
        for (const BrushSavePnt& p : out) EXPECT_LE(p.pressure, 65536);
        const double len = std::hypot(out[4].h / 65536.0, out[4].v / 65536.0);
        shortest = std::min(shortest, len);
        longest = std::max(longest, len);
    }
    EXPECT_LT(shortest, 15.0);
    EXPECT_GT(longest, 65.0);
    EXPECT_LE(longest, 80.0);
}

// Full density gives one stroke per 20 source pixels: 2000 × 1500 / 20 = 150000, and half density
// on 1000 × 1000 gives 25000. A density of 66 / 65536 would give about 151 in proportion, yet 1500
// is expected, so a lower bound applies there.
TEST(RandomStrokes, CountFollowsDensityAndSourceSize) {
    EXPECT_FLOAT_EQ(random_stroke_count(0x10000, 2000, 1500), 150000.0f);
    EXPECT_FLOAT_EQ(random_stroke_count(66, 2000, 1500), 1500.0f);
    EXPECT_FLOAT_EQ(random_stroke_count(0x8000, 1000, 1000), 25000.0f);
}

TEST(RandomStrokes, SpeedPauseGoesFromHalfASecondToNothing) {
    EXPECT_DOUBLE_EQ(speed_pause(0), 0.5);
    // The pause is half of one minus the speed. Adding 0.5 rounds the speed to 65523, for a pause
    // of 13 / 131072, just under 0.0001; cutting it to 65522 would give about 0.000107 and miss
    // the limit.
    EXPECT_LE(speed_pause(SInt32(0.9998 * 65536 + 0.5)), 0.0001);
    EXPECT_NEAR(speed_pause(0x8000), 0.25, 1e-9);
}

// low_pass_disc returns one half-width per row, and a row covers 2h + 1 pixels. Radius 4 gives
// nine rows with 49 pixels in all; radius 0.5 shrinks to the single centre pixel.
TEST(SmartStrokeSmoothing, DiscRowsFollowTheRadius) {
    EXPECT_EQ(low_pass_disc(0.5f), std::vector<int>({0}));
    const std::vector<int> d = low_pass_disc(4.0f);
    std::vector<int> widths;
    int total = 0;
    for (int h : d) {
        widths.push_back(2 * h + 1);
        total += 2 * h + 1;
    }
    EXPECT_EQ(widths, std::vector<int>({1, 5, 7, 7, 9, 7, 7, 5, 1}));
    EXPECT_EQ(total, 49);
}

TEST(SmartStrokeSmoothing, AveragesWithinTheDiscAndKeepsFlatAreas) {
    std::vector<UInt8> map(20 * 20, 100);
    // A flat map has to stay at 100 right up to its borders, where part of the disc falls outside
    // the map and must not darken the average.
    low_pass(map, 20, 20, 3.0f, nullptr);
    for (UInt8 v : map) EXPECT_EQ(v, 100);
    std::vector<UInt8> spot(21 * 21, 0);
    spot[10 * 21 + 10] = 255;
    std::vector<UInt8> one = spot;
    // A one-pixel disc averages a pixel with itself, so the map comes back unchanged.
    low_pass(one, 21, 21, 0.5f, nullptr);
    EXPECT_EQ(one, spot);
    low_pass(spot, 21, 21, 2.0f, nullptr);
    EXPECT_GT(spot[10 * 21 + 10], 0);
    EXPECT_LT(spot[10 * 21 + 10], 255);
    // The bright pixel spreads evenly to both sides, while the corner lies beyond the radius and
    // stays 0.
    EXPECT_EQ(spot[10 * 21 + 10 - 1], spot[10 * 21 + 10 + 1]);
    EXPECT_EQ(spot[0], 0);
}

TEST(SmartStrokeSeeds, UnpackTrustsNoCountPastTheBytes) {
    const std::vector<UInt8> b = default_seed_resource();
    const std::vector<SeedPoint> all = unpack_seeds(b.data(), b.size());
    // The resource starts with a two-byte big-endian count, and the points are fractions of the
    // area from 0 up to but not including 1.
    ASSERT_EQ(all.size(), size_t(b[0] << 8 | b[1]));
    for (const SeedPoint& p : all) {
        EXPECT_GE(p.x, 0.0);
        EXPECT_LT(p.x, 1.0);
        EXPECT_GE(p.y, 0.0);
        EXPECT_LT(p.y, 1.0);
    }
    // Room for the count, three records of 12 bytes and 5 bytes of a fourth: the incomplete one is
    // dropped, whatever the count says. A single byte cannot even hold the count and gives no
    // points.
    EXPECT_EQ(unpack_seeds(b.data(), 2 + 12 * 3 + 5).size(), 3u);
    EXPECT_TRUE(unpack_seeds(b.data(), 1).empty());
}

TEST(SmartStrokeGrowth, StrokesFollowTheEdgeAndStopAtTheirRoom) {
    CSmartStrokes s;
    // A vertical edge: dark left, bright right; strokes run along it (vertically).
    std::vector<UInt8> map(100 * 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) map[size_t(y * 100 + x)] = x < 50 ? 20 : 220;
    s.set_map(map, 100, 100);
    double a = 0, b = 0;
    // At x = 49 the brightness jumps from 20 to 220. The result is the direction along the edge
    // rather than across it, so the horizontal part is 0 and the vertical part is -200. At x = 20
    // the map is flat and there is no direction to follow.
    ASSERT_TRUE(s.LoadGradient(0.49, 0.5, a, b, 3, 15));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, -200);
    EXPECT_FALSE(s.LoadGradient(0.2, 0.5, a, b, 3, 15));
    ASSERT_TRUE(s.AddPointToStroke(10, 10, 65536, 0, 0, 0, 65536));
    // Counts the starting point too. The loop ends only because AddOffsetPointToStroke returns
    // false once the stroke is full, so the total has to equal the capacity.
    int added = 1;
    while (s.AddOffsetPointToStroke(1, 0)) ++added;
    EXPECT_EQ(added, kSmartStrokePoints);
    EXPECT_EQ(s.stroke_points()[1].h - s.stroke_points()[0].h, 65536);
}

namespace {
int gDeformableOff = 0, gDeformableOn = 0, gPaintedDeformed = 0, gPainted = 0;
}

// A pass's deformable brush paints with the deformable simulation off and gets it back after.
TEST(SmartStrokePasses, ADeformableBrushPaintsWithoutItsSimulation) {
    const BrushDefinition kept = bdef;
    gDeformableOff = gDeformableOn = gPaintedDeformed = gPainted = 0;
    AutoPaintingServices ap_services;
    // The stub flips the real flag in bdef, so the paint stub can tell from is_deformable_brush()
    // whether the simulation is off at that moment.
    ap_services.deformable = [](bool on) {
        ++(on ? gDeformableOn : gDeformableOff);
        if (on)
            bdef.behavior_flags |= 0x400000;
        else
            bdef.behavior_flags &= ~0x400000u;
    };
    install_auto_painting_services(ap_services);
    SmartStrokeServices smart;
    smart.has_clone_source = [] { return true; };
    smart.drawing_buffer = [] { return true; };
    smart.document_size = [](int* w, int* h) { return *w = 40, *h = 40, true; };
    smart.paint = [](const BrushSavePnt*, int, int) {
        ++gPainted;
        if (bdef.is_deformable_brush()) ++gPaintedDeformed;
        return true;
    };
    install_smart_stroke_services(smart);
    AutoPaintingSettings& s = AutoPainting::instance().settings();
    const AutoPaintingSettings kept_settings = s;
    // Starts from an empty style and fills in a single pass, so one switch off and one switch on
    // are expected however many strokes are painted.
    s.smart_style = SmartStrokesStyle{};
    s.smart_style.pass_count = 1;
    s.smart_style.loops[0] = 0x10000;
    s.smart_style.details_threshold[0] = 0x10000;
    s.smart_style.brush_size[0] = 4 << 16;
    s.smart_style.no_color[0] = true;
    bdef.dab_type = 5;
    bdef.behavior_flags |= 0x400000;
    ASSERT_TRUE(bdef.is_deformable_brush());
    {
        CSmartStrokes strokes;
        strokes.DoSmartStrokes(true, 5);
    }
    EXPECT_GT(gPainted, 0);
    EXPECT_EQ(gPaintedDeformed, 0);
    EXPECT_EQ(gDeformableOff, 1);
    EXPECT_EQ(gDeformableOn, 1);
    EXPECT_TRUE(bdef.is_deformable_brush());
    s = kept_settings;
    install_smart_stroke_services(SmartStrokeServices{});
    install_auto_painting_services(AutoPaintingServices{});
    bdef = kept;
}

namespace {
std::vector<int> gCursors;
int gTitleList = 0, gTitleIndex = 0, gStarted = 0, gDone = 0, gFractions = 0;
}

// Smoothing the source shows its progress under the busy cursor, and a cancel there paints nothing.
TEST(SmartStrokePasses, CancellingTheSmoothingPaintsNothing) {
    gCursors.clear();
    gTitleList = gTitleIndex = gStarted = gDone = gFractions = gPainted = 0;
    DocumentServices ds{};
    ds.set_cursor = [](int id) { gCursors.push_back(id); };
    ds.get_index_string = [](unsigned char* out, short list, short index) {
        gTitleList = list, gTitleIndex = index;
        out[0] = 0;
    };
    ds.wk_start = [](const unsigned char*) { ++gStarted; };
    // Returning true asks for a cancel, which happens on the third progress report. The later
    // check for exactly 3 shows that no further report follows it.
    ds.wk_fraction = [](float) { return ++gFractions >= 3; };
    ds.wk_done = [] { ++gDone; };
    install_document_services(&ds);
    SmartStrokeServices smart;
    smart.has_clone_source = [] { return true; };
    smart.drawing_buffer = [] { return true; };
    smart.document_size = [](int* w, int* h) { return *w = 40, *h = 40, true; };
    smart.paint = [](const BrushSavePnt*, int, int) { return ++gPainted, true; };
    install_smart_stroke_services(smart);
    AutoPaintingSettings& s = AutoPainting::instance().settings();
    const AutoPaintingSettings kept_settings = s;
    s.smart_style = SmartStrokesStyle{};
    s.smart_style.pass_count = 1;
    // A smoothing radius of 4.0 is what makes the pass smooth the source, the stage in which the
    // cancel arrives.
    s.smart_style.smoothing[0] = 4 << 16;
    s.smart_style.loops[0] = 0x10000;
    {
        CSmartStrokes strokes;
        EXPECT_EQ(strokes.DoSmartStrokes(true, 5), 0);
    }
    EXPECT_EQ(gPainted, 0);
    EXPECT_EQ(gFractions, 3);
    EXPECT_EQ(gStarted, 1);
    // The progress display has to be closed once even after a cancel, and the last cursor call
    // must be -1, so the busy cursor does not stay.
    EXPECT_EQ(gDone, 1);
    EXPECT_EQ(gTitleList, 400);
    EXPECT_EQ(gTitleIndex, 236);
    ASSERT_FALSE(gCursors.empty());
    EXPECT_EQ(gCursors.front(), 4);
    EXPECT_EQ(gCursors.back(), -1);
    s = kept_settings;
    install_smart_stroke_services(SmartStrokeServices{});
    // The services were handed over by pointer to a local, so they are unhooked before it goes out
    // of scope.
    install_document_services(nullptr);
}
