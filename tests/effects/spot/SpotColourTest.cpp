#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

#include "SpotFixture.h"
#include "core/Queue.h"
#include "document/undo/UndoOpen.h"
#include "effects/filters/FloatKernels.h"
#include "effects/filters/PictureOps.h"
#include "effects/spot/ColourAffinity.h"
#include "effects/spot/SpotColour.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/MemoryTesting.h"

namespace {

LABcolor lab(UInt32 rgb) {
    LABcolor c;
    RGBtoLAB(rgb, c);
    return c;
}

TEST(ColourAffinity, ColoursConvertToLabWithTheProgramsWhiteAndNoGamma) {
    struct Case {
        UInt32 rgb;
        float L, a, b, hue, tolerance;
    } cases[] = {
        // The reference white is not the matrix's own: white keeps a faint tint.
        {0xFFFFFF, 100.0f, 0.050f, -0.078f, 0.840f, 0.01f},
        {0x000000, 0.0f, 0.0f, 0.0f, 0.0f, 1e-6f},
        // The primaries at full strength need no gamma to agree with the usual figures.
        {0xFF0000, 53.24f, 80.09f, 67.20f, 0.1107f, 0.3f},
        {0x0000FF, 32.30f, 79.19f, -107.86f, 0.8508f, 0.3f},
        // No gamma: mid grey's lightness follows 128/255 straight.
        {0x808080, 116.0f * std::cbrt(128.0f / 255.0f) - 16.0f, 0.040f, -0.062f, 0.840f, 0.01f},
    };
    for (const Case& c : cases) {
        const LABcolor v = lab(c.rgb);
        EXPECT_NEAR(v.L, c.L, c.tolerance) << std::hex << c.rgb;
        EXPECT_NEAR(v.a, c.a, c.tolerance) << std::hex << c.rgb;
        EXPECT_NEAR(v.b, c.b, c.tolerance) << std::hex << c.rgb;
        EXPECT_NEAR(LABhue(v), c.hue, 0.002f) << std::hex << c.rgb;
    }
    // Dark colours take the linear branch; the two branches meet at its limit.
    const float limit = 0.008856f;
    EXPECT_NEAR(116.0f * std::cbrt(limit) - 16.0f, 903.3f * limit, 0.01f);
    const LABcolor dark = lab(0x020202);
    XYZcolor x;
    RGBtoXYZ(0x020202, x);
    ASSERT_LE(x.Y, limit);
    EXPECT_NEAR(dark.L, 903.3f * x.Y, 1e-4f);
    EXPECT_NEAR(cie_f(limit * 0.5f), 7.787f * limit * 0.5f + 0.13793f, 1e-6f);
}

TEST(ColourAffinity, DistancesWrapHuesAndThePotentialSkipsZeroWeights) {
    // Hues 0.95 and 0.05 turn apart by 0.1, never more than half a turn.
    const float turn = 6.2831855f;
    const LABcolor at005{50.0f, 10.0f * std::cos(0.05f * turn), 10.0f * std::sin(0.05f * turn)};
    EXPECT_NEAR(LABhuedist(at005, 0.95f), 0.1f, 1e-5f);
    EXPECT_NEAR(LABhuedist(at005, 0.55f), 0.5f, 1e-5f);
    EXPECT_NEAR(LABsatdist(at005, 4.0f), 6.0f, 1e-5f);
    EXPECT_NEAR(LABlumdist(at005, LABcolor{80.0f, 0, 0}), 30.0f, 1e-5f);

    const AffinitySettings saved = affinity;
    struct Weights {
        float d, h, s, l;
    } weights[] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0.3f, 0.2f, 0.5f, 1}, {0, 0, 0, 0}};
    const UInt32 centre = 0x3366CC, other = 0xCC8833;
    InitLABdist(centre, affinity.lab_center, affinity.lab_hue, affinity.lab_sat);
    const LABcolor o = lab(other), c = lab(centre);
    for (const Weights& w : weights) {
        affinity.dist_weighting = w.d, affinity.hue_weighting = w.h;
        affinity.sat_weighting = w.s, affinity.lum_weighting = w.l;
        EXPECT_EQ(potential_function(centre), 0.0f) << "the centre itself";
        const float expected = 0.01f * w.d * LABdist(o, c) + w.h * LABhuedist(o, LABhue(c)) +
                               0.01f * w.s * LABsatdist(o, std::sqrt(c.a * c.a + c.b * c.b)) +
                               0.01f * w.l * LABlumdist(o, c);
        EXPECT_NEAR(potential_function(other), expected, 1e-5f) << w.d << " " << w.h << " " << w.s << " " << w.l;
    }
    EXPECT_EQ(potential_function(other), 0.0f) << "all weights 0";
    affinity = saved;
}

// The cube roots of a row are cie_f's floats bit for bit over the whole range the channels
// take (the linear limit to past the white's 1.06), every 5th float of it; they are worked
// another way and taken again only near a float's rounding boundary.
TEST(ColourAffinity, ARowsCubeRootsAreTheSingleOnesBitForBit) {
    const float limit = 0.008856f;
    std::vector<float> t;
    for (float v = std::nextafter(limit, 1.0f); v <= 1.1f; v = std::nextafter(v, 2.0f)) {
        t.push_back(v);
        for (int skip = 0; skip < 4; ++skip) v = std::nextafter(v, 2.0f);
    }
    // Every t of the range whose power lies so near a float's rounding boundary that the other
    // way's double rounds to the float beside (a search of all of them found these 33).
    t.insert(t.end(),
             {0x1.8011ccp-7f, 0x1.d65c1ep-7f, 0x1.ddb258p-7f, 0x1.e14bfcp-7f, 0x1.e856cep-7f,
              0x1.fbc91ap-7f, 0x1.def9fcp-6f, 0x1.f2f32p-6f,  0x1.f91c48p-6f, 0x1.fa33ecp-6f,
              0x1.fa3e72p-6f, 0x1.fd8c6ep-6f, 0x1.9aa4e2p-5f, 0x1.c49a72p-5f, 0x1.f28526p-5f,
              0x1.f8f34ap-5f, 0x1.b8e918p-4f, 0x1.d80a88p-4f, 0x1.dbf164p-4f, 0x1.de4822p-4f,
              0x1.ea5602p-4f, 0x1.f2d6eap-4f, 0x1.fec8bcp-4f, 0x1.9f86c8p-3f, 0x1.f9148ep-3f,
              0x1.fa1eeep-3f, 0x1.8b18ep-1f,  0x1.c2dcacp-1f, 0x1.cd367ap-1f, 0x1.dc5e72p-1f,
              0x1.efbdf2p-1f, 0x1.fb9382p-1f, 0x1.fd270ep-1f});
    // Below the limit: 0, and no cube root taken.
    t.insert(t.end(), {limit, 0.0f, -0.0f, 0.004f});
    std::vector<float> roots(t.size(), -1.0f);
    cube_roots_of(t.data(), roots.data(), long(t.size()));
    long wrong = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        const float expected = t[i] > limit ? cie_f(t[i]) : 0.0f;
        if (std::memcmp(&roots[i], &expected, 4) != 0 && ++wrong <= 5)
            ADD_FAILURE() << std::hexfloat << t[i] << ": " << roots[i] << " against " << expected;
    }
    EXPECT_EQ(wrong, 0) << "of " << t.size();
}

// A row's potentials are potential_function's floats bit for bit, with every term weighed and
// under mask bytes (no part of the colour), for every 61st colour in rows of an odd length (so
// that blocks end short).
TEST(ColourAffinity, ARowsPotentialsAreEachColoursOwnBitForBit) {
    const AffinitySettings saved = affinity;
    affinity.dist_weighting = 1.0f, affinity.hue_weighting = 0.5f;
    affinity.sat_weighting = 0.25f, affinity.lum_weighting = 0.75f;
    InitLABdist(0x3366CC, affinity.lab_center, affinity.lab_hue, affinity.lab_sat);
    constexpr long kRow = 4093, kStep = 61;
    std::vector<UInt32> pixels(kRow);
    std::vector<float> row(kRow);
    long wrong = 0;
    for (long start = 0; start < (1L << 24); start += kRow * kStep) {
        long n = 0;
        for (long colour = start; n < kRow && colour < (1L << 24); colour += kStep, ++n)
            pixels[size_t(n)] = UInt32(colour) | UInt32(n % 256) << 24;
        potentials_of_row(pixels.data(), row.data(), n);
        for (long i = 0; i < n; ++i) {
            const float expected = potential_function(pixels[size_t(i)]);
            if (std::memcmp(&row[size_t(i)], &expected, 4) != 0 && ++wrong <= 5)
                ADD_FAILURE() << std::hex << "colour " << (pixels[size_t(i)] & 0xFFFFFFu)
                              << std::dec << ": " << row[size_t(i)] << " against " << expected;
        }
    }
    EXPECT_EQ(wrong, 0);
    affinity = saved;
}

// The spot colour script over the red and blue document.
class SpotColour : public SpotDocument {
protected:
    void SetUp() override {
        SpotDocument::SetUp();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) Put(x, y, x < W / 2 ? 0x00FF0000u : 0x000000FFu);
        saved = affinity;
        affinity = AffinitySettings{};
        affinity.center_color = 0xFF0000;
        affinity.fill_color = 0x00C000;
    }
    void TearDown() override {
        affinity = saved;
        SpotDocument::TearDown();
    }
    void InstallScripts() override { install_spot_color(); }
    AffinitySettings saved;
};

TEST_F(SpotColour, ThePotentialPassWritesFloatsAndWithoutItsRowLeavesThePlane) {
    const std::vector<UInt32> before = Pixels();
    InitLABdist(0xFF0000, affinity.lab_center, affinity.lab_hue, affinity.lab_sat);
    Rect r = Whole();
    TestSetAllocationFailure("colour affinity rows");
    convert_to_affinity_LAB(doc->pd, &r, nullptr);
    TestResetAllocationFailures();
    EXPECT_EQ(Pixels(), before);
    convert_to_affinity_LAB(doc->pd, &r, nullptr);
    float red = -1, blue = -1;
    const UInt32 a = Get(3, 3), b = Get(W - 3, 3);
    std::memcpy(&red, &a, 4);
    std::memcpy(&blue, &b, 4);
    EXPECT_EQ(red, 0.0f) << "the centre colour itself";
    EXPECT_NEAR(blue, potential_function(0x0000FF), 1e-6f);
    EXPECT_GT(blue, 1.0f);
}

// Colours looked up again give the values found the first time, bit for bit, whether they
// repeat, differ only in the mask byte or share a slot with another colour (a picture of more
// colours than there are slots).
TEST_F(SpotColour, ThePotentialPassGivesEachPixelItsColoursOwnValue) {
    affinity.hue_weighting = 0.5f, affinity.sat_weighting = 0.25f;
    InitLABdist(0xFF0000, affinity.lab_center, affinity.lab_hue, affinity.lab_sat);
    constexpr short kSide = 300;
    picture* big = make_picture(kSide, kSide, "", 0xFFFFFFFF, false);
    ASSERT_NE(big, nullptr);
    std::vector<UInt32> colours;
    for (int i = 0; i < kSide * kSide; ++i)
        // Every fourth pixel repeats an earlier colour under another mask byte; the others
        // (67,500 of them) are all different.
        colours.push_back(i % 4 == 3
                              ? (colours[size_t(i / 2)] & 0x00FFFFFFu) | UInt32(i % 251) << 24
                              : (UInt32(i) * 2654435761u) & 0x00FFFFFFu);
    for (short y = 0; y < kSide; ++y)
        RIP_pb_put(big->pd, y, 0, kSide, colours.data() + size_t(y) * kSide);
    const Rect r{0, 0, kSide, kSide};
    convert_to_affinity_LAB(big->pd, &r, nullptr);
    std::vector<UInt32> row(static_cast<size_t>(kSide));
    for (short y = 0; y < kSide; ++y) {
        RIP_pb_get(big->pd, y, 0, kSide, row.data());
        for (short x = 0; x < kSide; ++x) {
            const float expected = potential_function(colours[size_t(y) * kSide + size_t(x)]);
            UInt32 bits = 0;
            std::memcpy(&bits, &expected, 4);
            ASSERT_EQ(row[size_t(x)], bits) << x << "," << y;
        }
    }
    dispose_picture(big);
}

// A spot colour layer's pixels are the bits the float databases' passes give in turn (the
// potential, the soften, the contour cut), for soften plans of levels 0 to 2 and on part of the
// picture.
TEST_F(SpotColour, ItsPixelsAreTheDatabasePassesBitsInTurn) {
    struct Case {
        float edge, threshold, hue;
        Rect r;
    } cases[] = {{1.0f, 0.28f, 0.0f, {0, 0, H, W}},
                 {2.5f, 0.5f, 0.3f, {0, 0, H, W}},
                 {6.0f, 0.1f, 0.0f, {4, 3, 26, 37}},
                 {0.0f, 0.28f, 0.0f, {10, 0, 12, W}}};
    for (const Case& c : cases) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                Put(x, y, (UInt32(x * 7 + y * 3) * 2654435761u) & 0x00FFFFFFu);
        affinity.edge = c.edge, affinity.threshold = c.threshold, affinity.hue_weighting = c.hue;
        affinity.center_color = Get(W / 2, H / 2) & 0x00FFFFFFu;
        const float T = affinity.threshold * (affinity.dist_weighting + affinity.hue_weighting +
                                              affinity.sat_weighting + affinity.lum_weighting);
        std::vector<UInt32> expected = Pixels();
        {
            picture_database P1, P2;
            for (picture_database* db : {&P1, &P2})
                picture_database::new_database(*db, doc, doc->width, doc->height, 0xFF000000u, 0,
                                               false, 0, 0);
            InitLABdist(affinity.center_color, affinity.lab_center, affinity.lab_hue,
                        affinity.lab_sat);
            copy_database(doc->pd, P1, &c.r, nullptr);
            convert_to_affinity_LAB(P1, &c.r, nullptr);
            CFloatDatabase().Soften(P1, P2, &c.r, affinity.edge, nullptr);
            convert_to_masked_pixel(P1, &c.r, T, affinity.fill_color & 0x00FFFFFFu, nullptr);
            const short n = short(c.r.right - c.r.left);
            for (short y = c.r.top; y < c.r.bottom; ++y)
                RIP_pb_get(P1, y, c.r.left, n, expected.data() + size_t(y) * W + size_t(c.r.left));
        }
        spot_color_rect(doc, doc, &c.r, false, false);
        EXPECT_EQ(Pixels(), expected)
            << "edge " << c.edge << " rows " << c.r.top << "-" << c.r.bottom;
    }
}

TEST_F(SpotColour, LayersAreNamedByTheirFillColoursFamily) {
    struct Case {
        UInt32 fill;
        short name;
    } cases[] = {{0x101010, 620}, {0xFF2010, 613}, {0x00FF00, 614}, {0x0000FF, 615}, {0xFFFF00, 616},
                 {0x00FFFF, 617}, {0xFF00FF, 618}, {0x808080, 612}, {0xF8F8F8, 619}, {0x200000, 620}};
    for (const Case& c : cases) EXPECT_EQ(spot_layer_name_index(c.fill), c.name) << std::hex << c.fill;
}

TEST_F(SpotColour, ALayerCoversThePickedColoursNamedWithItsSettingsAndOneUndoTakesThemBack) {
    const std::vector<cruiser*> before = Layers();
    ASSERT_TRUE(init_operations_undo(kSpotColorToken, doc));
    layer* first = create_spot_layer(doc, Whole(), false, true);
    affinity.center_color = 0x0000FF;
    affinity.fill_color = 0x0000C0;
    layer* second = create_spot_layer(doc, Whole(), false, true);
    done_with_undo();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Layers().size(), before.size() + 2);
    EXPECT_EQ(Name(first), "Green Spot 1");
    EXPECT_EQ(Name(second), "Blue Spot 1");
    EXPECT_EQ(std::string(first->note.StrGet()).rfind("spot_color edge  1.00000 threshold  0.28000", 0), 0u)
        << first->note.StrGet();
    // Well inside the red half fully covered in the fill colour, well inside the blue not at all,
    // the border between; the document itself is untouched.
    EXPECT_EQ(LayerAt(first, 5, 10), 0x0000C000u);
    EXPECT_EQ(LayerAt(first, W - 5, 10) >> 24, 255u);
    EXPECT_EQ(LayerAt(second, 5, 10) >> 24, 255u);
    EXPECT_EQ(LayerAt(second, W - 5, 10), 0x000000C0u);
    const UInt32 border = LayerAt(first, W / 2 - 1, 10) >> 24;
    EXPECT_GT(border, 0u);
    EXPECT_LT(border, 255u);
    EXPECT_EQ(Get(5, 10), 0x00FF0000u);
    undo(false);
    EXPECT_EQ(Layers(), before) << "one undo takes both layers back";
}

TEST_F(SpotColour, WithAllWeightsZeroTheWholeRectangleIsCovered) {
    affinity.dist_weighting = 0;
    const std::vector<cruiser*> before = Layers();
    layer* l = create_spot_layer(doc, Whole(), false, true);
    ASSERT_NE(l, nullptr);
    for (int x : {0, W / 2, W - 1}) EXPECT_EQ(LayerAt(l, x, 7) >> 24, 0u) << x;
    remqueue(&l->link);
    dispose_picture(l);
    EXPECT_EQ(Layers(), before);
}

TEST_F(SpotColour, AStopRemovesTheLayerBeingMadeAndRecordsNothing) {
    ASSERT_TRUE(init_operations_undo(kSpotColorToken, doc));
    layer* first = create_spot_layer(doc, Whole(), false, true);
    ASSERT_NE(first, nullptr);
    const std::vector<cruiser*> kept = Layers();
    stop_at() = reports() + 5;
    std::vector<short> tokens = RecordedTokens([&] { EXPECT_EQ(create_spot_layer(doc, Whole(), false, true), nullptr); });
    EXPECT_TRUE(tokens.empty());
    EXPECT_FALSE(aborted);
    EXPECT_EQ(Layers(), kept) << "the earlier layer stays, the stopped one goes";
    done_with_undo();
    undo(false);
    EXPECT_EQ(Layers().size(), kept.size() - 1);
}

// The potential's rows report as they are made, ahead of the rows cut: the display still never
// steps back, and it reaches the last row.
TEST_F(SpotColour, ItsProgressNeverStepsBack) {
    ASSERT_TRUE(init_operations_undo(kSpotColorToken, doc));
    ExpectProgressReachesTheEndWithoutSteppingBack(
        [&] { EXPECT_NE(create_spot_layer(doc, Whole(), false, true), nullptr); });
    done_with_undo();
}

// Through a selection that is not a plain rectangle the layer covers the close colours inside
// the selection only, fading with it.
TEST_F(SpotColour, ThroughAShapedSelectionTheCoverageStaysInsideIt) {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) Put(x, y, 0x00FF0000u);
    ShapedSelection(10, 20);
    layer* l = create_spot_layer(doc, Whole(), true, false);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(LayerAt(l, 3, 10), 0x0000C000u) << "selected: covered";
    EXPECT_EQ(LayerAt(l, 30, 10) >> 24, 255u) << "left out: clear";
    const UInt32 half = LayerAt(l, 15, 10) >> 24;
    EXPECT_GT(half, 64u);
    EXPECT_LT(half, 192u);
    EXPECT_EQ(LayerAt(l, 15, 10) & 0x00FFFFFFu, 0x00C000u);
    remqueue(&l->link);
    dispose_picture(l);
}

TEST_F(SpotColour, ScriptTextIsHeldToItsRangesAndPlayingMakesOneLayer) {
    struct Case {
        const char* line;
        const char* text;
    } cases[] = {
        {"spot_color edge 2.5 threshold 0.3 dist_weighting 1 hue_weighting 0.5 sat_weighting 0 lum_weighting 0.25 "
         "red1 255 green1 0 blue1 0 red2 0 green2 192 blue2 0",
         "spot_color edge  2.50000 threshold  0.30000 dist_weighting  1.00000 hue_weighting  0.50000 sat_weighting  "
         "0.00000 lum_weighting  0.25000 red1 255 green1 0 blue1 0 red2 0 green2 192 blue2 0\n"},
        {"spot_color edge 500 threshold 9 dist_weighting 2 hue_weighting -1 sat_weighting 0 lum_weighting 0 red1 999 "
         "green1 0 blue1 0 red2 0 green2 0 blue2 -4",
         "spot_color edge 100.00000 threshold  3.00000 dist_weighting  1.00000 hue_weighting  0.00000 sat_weighting  "
         "0.00000 lum_weighting  0.00000 red1 255 green1 0 blue1 0 red2 0 green2 0 blue2 0\n"},
        {"spot_color edge 2.5 threshold 0.3", "(refused)"},
    };
    for (const Case& c : cases) EXPECT_EQ(round_trip_script_line(proc_spot_color, kSpotColorToken, c.line), c.text);
    const std::vector<UInt8> t = ToToken(
        "spot_color edge 1 threshold 0.28 dist_weighting 1 hue_weighting 0 sat_weighting 0 lum_weighting 0 red1 0 "
        "green1 0 blue1 255 red2 255 green2 255 blue2 0");
    ASSERT_EQ(t.size(), 40u);
    const size_t layers = Layers().size();
    std::vector<short> tokens = RecordedTokens([&] { EXPECT_TRUE(Run(t, kScriptPlay)); });
    EXPECT_EQ(tokens, std::vector<short>{kSpotColorToken});
    ASSERT_EQ(Layers().size(), layers + 1);
    cruiser* l = Layers().back();
    EXPECT_EQ(Name(l), "Yellow Spot 1");
    EXPECT_EQ(LayerAt(static_cast<picture*>(l), W - 3, 3), 0x00FFFF00u);
    EXPECT_EQ(newest_entry(&doc->undo_queue)->name_token, kSpotColorToken);
    undo(false);
    EXPECT_EQ(Layers().size(), layers);
    // Another length is refused unplayed.
    std::vector<UInt8> short_token = t;
    short_token[7] = 36;
    short_token.resize(36);
    EXPECT_FALSE(Run(short_token, kScriptPlay));
    EXPECT_EQ(Layers().size(), layers);
}

// The dialog run headless: Make Layer presses, the two alerts' answers, OK and Cancel.
class SpotColourDialog : public SpotColour {
protected:
    void SetUp() override {
        SpotColour::SetUp();
        EffectServices e;
        e.centered_dialog = [](short id) { return GetNewDialog(id, nullptr, reinterpret_cast<WindowRef>(-1)); };
        // A slider stand-in: a press on it counts as a move, to 2.0 while moved_threshold.
        e.slider_make = [](DialogRef, short, short, short, const short*, int, long, long, SInt32* value, long, bool,
                           void (*)()) {
            copies().push_back(value);
            return static_cast<void*>(&copies().back());
        };
        e.slider_click = [](void* slider, Point) {
            SInt32* value = *static_cast<SInt32**>(slider);
            if (moved_threshold()) *value = 0x20000;
            return true;
        };
        install_effect_services(&e);
        DocumentServices s = document_services();
        s.caution_alert = [](short number) -> short {
            asked().push_back(number);
            return answer();
        };
        install_document_services(&s);
        asked().clear();
    }
    static std::vector<short>& asked() {
        static std::vector<short> a;
        return a;
    }
    static short& answer() {
        static short a = 1;
        return a;
    }
    static std::deque<SInt32*>& copies() {
        static std::deque<SInt32*> c;
        return c;
    }
    static bool& moved_threshold() {
        static bool m = false;
        return m;
    }
};

TEST_F(SpotColourDialog, MakeLayerPressesShareOneUndoOkKeepsThemAndCancelTakesThemBack) {
    const size_t layers = Layers().size();
    struct Case {
        const char* what;
        std::vector<short> presses;
        short answer;
        size_t made;
        std::vector<short> alerts;
    } cases[] = {
        {"OK with nothing picked", {1}, 1, 0, {}},
        {"one layer, then OK", {12, 1}, 1, 1, {}},
        // The same colour again: alert 531, answer 1 makes nothing.
        {"the same colour twice", {12, 12, 1}, 1, 1, {531}},
        {"the same colour twice, made anyway", {12, 12, 1}, 2, 2, {531}},
        {"two layers, then Cancel", {12, 12, 2}, 2, 0, {531}},
    };
    for (const Case& c : cases) {
        asked().clear();
        answer() = c.answer;
        affinity.edge = 1.0f;
        {
            DialogAnswerer answers;
            for (short item : c.presses) answers.PressButton(AskKind::Dialog, item);
            const std::vector<short> tokens = RecordedTokens([] { do_spot_color(0); });
            EXPECT_EQ(tokens, std::vector<short>(c.presses.back() == 2 ? 0 : c.made, kSpotColorToken)) << c.what;
            for (const std::string& f : answers.failures()) ADD_FAILURE() << c.what << ": " << f;
        }
        EXPECT_EQ(asked(), c.alerts) << c.what;
        EXPECT_EQ(Layers().size(), layers + c.made) << c.what;
        if (c.made > 0) {
            EXPECT_EQ(newest_entry(&doc->undo_queue)->name_token, kSpotColorToken) << c.what;
            undo(false);
            EXPECT_EQ(Layers().size(), layers) << c.what << ": one undo takes every layer of the run";
        }
        dispose_undo_queue(&doc->redo_queue);
    }
}

// OK after a change not yet made into a layer asks: 2 returns to the dialog as it was, 1 makes
// the layer, 3 closes without one. Cancel puts back the six settings.
TEST_F(SpotColourDialog, OkAfterAChangeAsksWhetherToMakeTheLayerAndCancelPutsTheSettingsBack) {
    const size_t layers = Layers().size();
    struct Case {
        std::vector<short> presses;
        std::vector<short> answers;
        size_t made;
    } cases[] = {
        {{4, 1, 1}, {2, 1}, 1},  // a slider moved; OK, back to the dialog; OK again, made
        {{4, 1}, {3}, 0},        // closed without the layer
    };
    for (const Case& c : cases) {
        asked().clear();
        static std::vector<short> replies;
        replies = c.answers;
        DocumentServices s = document_services();
        s.caution_alert = [](short number) -> short {
            asked().push_back(number);
            const short r = replies.empty() ? 1 : replies.front();
            if (!replies.empty()) replies.erase(replies.begin());
            return r;
        };
        install_document_services(&s);
        {
            DialogAnswerer answers;
            for (short item : c.presses) answers.PressButton(AskKind::Dialog, item);
            do_spot_color(0);
            for (const std::string& f : answers.failures()) ADD_FAILURE() << f;
        }
        EXPECT_EQ(asked(), std::vector<short>(c.answers.size(), 537));
        EXPECT_EQ(Layers().size(), layers + c.made);
        if (c.made) undo(false);
    }
    // Cancel after a change: the settings as they were.
    affinity.threshold = 0.5f;
    {
        DialogAnswerer answers;
        answers.PressButton(AskKind::Dialog, 5).PressButton(AskKind::Dialog, 2);
        moved_threshold() = true;
        do_spot_color(0);
        moved_threshold() = false;
    }
    EXPECT_EQ(affinity.threshold, 0.5f) << "the threshold as the dialog found it";
    EXPECT_EQ(Layers().size(), layers);
}

}  // namespace
