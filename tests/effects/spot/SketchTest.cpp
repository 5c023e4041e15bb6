/*
 * Checks the sketch effect from its stored settings up to its progress display, running it on a
 * small document whose pixels the fixture fills afresh. The fixture saves the global
 * sketch_settings and puts them back, because sketch_rect and do_sketch take their settings from
 * there. Tests either call sketch_rect directly on a rectangle or go through the script entry,
 * which adds recording, undo and stopping. The strictest test rebuilds the result from the
 * separate float kernels (luminance, soften, edges, grain, threshold) and demands equal bits, so a
 * change to the order or rounding of a stage shows up there.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "SpotFixture.h"
#include "core/Queue.h"
#include "document/undo/UndoOpen.h"
#include "editing/selection/NewLayer.h"
#include "effects/colour/VariationSources.h"
#include "effects/filters/FloatKernels.h"
#include "effects/filters/PictureOps.h"
#include "effects/spot/Sketch.h"
#include "tests/support/platform/MemoryTesting.h"

namespace {

TEST(SketchPresets, StoredPresetsReadBackHeldToTheirRangesAndShortOnesAreRefused) {
    SketchSettings s{2.5f, 3.0f, 0.75f, 0.5f, 0.25f};
    UInt8 bytes[kSketchPresetSize];
    // 2.5 is 0x40200000 as an IEEE float, so in big-endian order the first two bytes are 0x40 and
    // 0x20.
    sketch_preset_to_bytes(s, bytes);
    EXPECT_EQ(bytes[0], 0x40) << "big-endian 2.5";
    EXPECT_EQ(bytes[1], 0x20);
    SketchSettings back;
    ASSERT_TRUE(sketch_preset_from_bytes(bytes, sizeof bytes, &back));
    EXPECT_EQ(std::memcmp(&back, &s, sizeof s), 0);
    EXPECT_FALSE(sketch_preset_from_bytes(bytes, sizeof bytes - 1, &back)) << "shorter than its five floats";
    EXPECT_FALSE(sketch_preset_from_bytes(nullptr, sizeof bytes, &back));
    // Each field lies outside its range in its own way. Sensitivity 99 comes back as 4 and
    // threshold_high 7 as 1, while the negative values rise to 0. The NaN matters most: it
    // compares false with everything, so a limit written as plain comparisons can let it through,
    // yet smoothing must come back as its minimum, 1.
    SketchSettings wild{99.0f, NAN, -3.0f, 7.0f, -1.0f};
    sketch_preset_to_bytes(wild, bytes);
    ASSERT_TRUE(sketch_preset_from_bytes(bytes, sizeof bytes, &back));
    EXPECT_EQ(back.sensitivity, 4.0f);
    EXPECT_EQ(back.smoothing, 1.0f);
    EXPECT_EQ(back.grain, 0.0f);
    EXPECT_EQ(back.threshold_high, 1.0f);
    EXPECT_EQ(back.threshold_low, 0.0f);
}

// The sketch script over a white document holding a dark square.
class Sketch : public SpotDocument {
protected:
    // The base SetUp goes first because Put needs its document. The settings are then reset to
    // their defaults, so a test sees only the values it sets itself.
    void SetUp() override {
        SpotDocument::SetUp();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) Put(x, y, x >= 10 && x < 25 && y >= 8 && y < 20 ? 0x00202020u : 0x00F0F0F0u);
        saved = sketch_settings;
        sketch_settings = SketchSettings{};
    }
    void TearDown() override {
        sketch_settings = saved;
        // Some tests leave their grain callback installed, and the services structure is a local
        // that is gone by now, so it is withdrawn here for the tests that follow.
        install_variation_services(nullptr);
        SpotDocument::TearDown();
    }
    void InstallScripts() override { install_sketch(); }
    // Compares red and green with blue and ignores the top byte, so it also holds for layer pixels
    // that carry transparency.
    static bool Grey(UInt32 v) { return (v >> 16 & 0xFF) == (v & 0xFF) && (v >> 8 & 0xFF) == (v & 0xFF); }
    SketchSettings saved;
};

TEST_F(Sketch, FlatAreasComeOutWhiteAndEdgesDarkInGrey) {
    Rect r = Whole();
    sketch_rect(doc, &r, false, false);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) ASSERT_TRUE(Grey(Get(x, y))) << x << "," << y;
    EXPECT_EQ(Get(2, 2), 0x00FFFFFFu) << "flat paper";
    EXPECT_EQ(Get(17, 14), 0x00FFFFFFu) << "inside the square";
    int dark = 0;
    // Row 8 is the square's first dark row and row 7 the last light one. A column counts if either
    // is dark, so the stroke may fall on either side of the border. The square is 15 columns wide,
    // and more than 10 must be drawn.
    for (int x = 5; x < 30; ++x) dark += (Get(x, 8) & 0xFF) < 200 || (Get(x, 7) & 0xFF) < 200;
    EXPECT_GT(dark, 10) << "the square's top edge is drawn";
    // A uniform picture is white everywhere.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) Put(x, y, 0x00336699u);
    sketch_rect(doc, &r, false, false);
    EXPECT_EQ(Get(0, 0), 0x00FFFFFFu);
    EXPECT_EQ(Get(W - 1, H - 1), 0x00FFFFFFu);
}

// Without the rows of any one of its stages (luminance, the one soften level of the default
// smoothing, edges) the sketch leaves the picture as it was; with all three it draws.
TEST_F(Sketch, WithoutAStagesRowsThePictureStaysAsItWas) {
    const std::vector<UInt32> before = Pixels();
    Rect r = Whole();
    // The number is how many row allocations succeed before one is refused: 0, 1 and 2 each starve
    // one of the three stages, and 3 lets all of them through. The succeeding run must come last,
    // since it alters the picture that the others are compared with.
    for (int after : {0, 1, 2, 3}) {
        TestSetAllocationFailure("row stage", after);
        sketch_rect(doc, &r, false, false);
        TestResetAllocationFailures();
        if (after < 3)
            EXPECT_EQ(Pixels(), before) << "refused after " << after;
        else
            EXPECT_NE(Pixels(), before);
    }
}

TEST_F(Sketch, CleaningFollowsBothThresholdsAndGrainRoughensOnlyTheStrokes) {
    struct Case {
        float high, low;
        bool cleans;
    } cases[] = {{0.0f, 0.0f, false}, {1.0f, 1.0f, true}};
    std::vector<UInt32> results[2];
    for (int i = 0; i < 2; ++i) {
        // A faint square: its edge stays above black, so no neighbourhood reaches 0.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) Put(x, y, x >= 10 && x < 25 && y >= 8 && y < 20 ? 0x00C8C8C8u : 0x00F0F0F0u);
        // The thresholds reach the cleaning step as 1 minus the setting, so settings of 1 give
        // limits of 0 and settings of 0 give limits of 1.
        sketch_settings.threshold_high = cases[i].high, sketch_settings.threshold_low = cases[i].low;
        Rect r = Whole();
        sketch_rect(doc, &r, false, false);
        results[i] = Pixels();
    }
    // With threshold_high 0 nothing is cleaned, so the edge stays drawn; with both thresholds 1
    // every pixel whose neighbourhood lies above 0 becomes white.
    int drawn = 0;
    for (size_t i = 0; i < results[0].size(); ++i) {
        EXPECT_EQ(results[1][i], 0x00FFFFFFu) << i;
        drawn += (results[0][i] & 0xFF) < 255;
    }
    EXPECT_GT(drawn, 10);

    // Grain 0 skips the paper; grain above 0 changes the strokes only (values below 0.9).
    VariationServices v;
    // Paper alternates between 0 and 250 by absolute column. The grain step adds grain / 255 *
    // (paper - 100), so at grain 2 a stroke value moves by about -0.78 or +1.18 before being
    // clamped to 0..1. Neighbouring stroke pixels are thus pushed in opposite directions.
    v.grain = [](SInt16, SInt16 column, SInt16 count, UInt8* out) {
        for (SInt16 i = 0; i < count; ++i) out[i] = UInt8((column + i) % 2 ? 250 : 0);
    };
    install_variation_services(&v);
    sketch_settings = SketchSettings{};
    // The sketch overwrites the document, so each run paints the square again; otherwise the
    // second run would sketch the first one's output.
    auto run = [&](float grain) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) Put(x, y, x >= 10 && x < 25 && y >= 8 && y < 20 ? 0x00202020u : 0x00F0F0F0u);
        sketch_settings.grain = grain;
        Rect r = Whole();
        sketch_rect(doc, &r, false, false);
        return Pixels();
    };
    const std::vector<UInt32> plain = run(0.0f), grained = run(2.0f);
    install_variation_services(nullptr);
    // Running with the services withdrawn and getting the same pixels shows that grain 0 does not
    // depend on a grain callback.
    EXPECT_EQ(run(0.0f), plain) << "grain 0 reads no paper";
    int rough = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
        // 0.9 * 255 + 1 is 230.5, so greys of 231 and up must be untouched. The extra 1 keeps
        // values that were rounded to a byte near the 0.9 limit out of the check.
        if ((plain[i] & 0xFF) >= 0.9 * 255 + 1) {
            EXPECT_EQ(grained[i], plain[i]) << i;
        }
        rough += grained[i] != plain[i];
    }
    EXPECT_GT(rough, 0);
}

// The sketch's flat planes give the same bits as the float databases' kernels run one after
// another over the rectangle, for every level plan, with grain and on part of the picture.
TEST_F(Sketch, GivesTheSameBitsAsTheDatabaseKernelsInTurn) {
    VariationServices v;
    // The pattern depends on absolute row and column, so a sketch that counted from the
    // rectangle's corner would differ on the partial cases. Row 3, column 5 gives (111 + 55) % 251
    // = 166.
    v.grain = [](SInt16 row, SInt16 column, SInt16 count, UInt8* out) {
        for (SInt16 i = 0; i < count; ++i) out[i] = UInt8((row * 37 + (column + i) * 11) % 251);
    };
    struct Case {
        float sensitivity, smoothing, grain, high, low;
        // Rect is ordered top, left, bottom, right, with the last two exclusive: {3, 5, 27, 33}
        // covers rows 3 to 26 and columns 5 to 32.
        Rect r;
    } cases[] = {
        {1.0f, 1.2f, 0.0f, 0.4f, 0.1f, {0, 0, H, W}},
        {4.0f, 6.0f, 0.0f, 0.9f, 0.3f, {0, 0, H, W}},
        {2.0f, 2.0f, 2.0f, 0.4f, 0.1f, {0, 0, H, W}},
        {1.5f, 3.3f, 1.0f, 0.2f, 0.05f, {3, 5, 27, 33}},
        {3.0f, 1.0f, 0.5f, 1.0f, 1.0f, {10, 2, 12, 38}},
    };
    for (const Case& c : cases) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                Put(x, y, UInt32(x * x * 2654435761u + y * 40503u) & 0x00FFFFFFu);
        install_variation_services(&v);
        SketchSettings s;
        s.sensitivity = c.sensitivity, s.smoothing = c.smoothing, s.grain = c.grain;
        s.threshold_high = c.high, s.threshold_low = c.low;
        // The plain form: the database kernels in turn.
        std::vector<UInt32> expected = Pixels();
        {
            // P1 carries the picture through every stage, its 32-bit pixels holding floats from
            // the luminance step until the conversion back. P2 is only the second plane that
            // Soften asks for.
            picture_database P1, P2;
            for (picture_database* db : {&P1, &P2})
                picture_database::new_database(*db, doc, doc->width, doc->height, 0xFF000000u, 0,
                                               false, 0, 0);
            const short n = short(c.r.right - c.r.left);
            copy_database(doc->pd, P1, &c.r, nullptr);
            convert_to_luminance(P1, &c.r, nullptr);
            CFloatDatabase().Soften(P1, P2, &c.r, s.smoothing, nullptr);
            CFloatDatabase().EdgeDetect(P1, &c.r, s.sensitivity, nullptr);
            std::vector<UInt32> row(static_cast<size_t>(n));
            std::vector<UInt8> paper(static_cast<size_t>(n));
            for (short y = c.r.top; s.grain != 0.0f && y < c.r.bottom; ++y) {
                RIP_pb_get(P1, y, c.r.left, n, row.data());
                v.grain(y, c.r.left, n, paper.data());
                for (short x = 0; x < n; ++x) {
                    float f = 0;
                    // The pixel word holds a float's bits, so they are copied across; a numeric
                    // conversion would change the value.
                    std::memcpy(&f, &row[size_t(x)], 4);
                    // Values of 0.9 and above count as bare paper and stay as they are. With grain
                    // 1 and paper 166, a stroke of 0.5 becomes 0.5 + 66 / 255, about 0.76. The
                    // arithmetic has to stay in float and in this order, or the last bits may
                    // differ from the sketch's.
                    if (f < 0.9f)
                        f = std::clamp(f + s.grain / 255.0f * (float(paper[size_t(x)]) - 100.0f),
                                       0.0f, 1.0f);
                    std::memcpy(&row[size_t(x)], &f, 4);
                }
                RIP_pb_put(P1, y, c.r.left, n, row.data());
            }
            // Settings count darkness while the plane counts lightness, hence the inversion: high
            // 0.4 and low 0.1 become limits of 0.6 and 0.9.
            CFloatDatabase().HysteresisThreshold(P1, &c.r, 1.0f - s.threshold_high,
                                                 1.0f - s.threshold_low, nullptr);
            convert_to_pixel_classic(P1, &c.r, nullptr);
            // Only the rectangle is overwritten in the expected pixels. Outside it they keep the
            // original picture, so the comparison also catches a sketch that writes beyond its
            // rectangle.
            for (short y = c.r.top; y < c.r.bottom; ++y)
                RIP_pb_get(P1, y, c.r.left, n, expected.data() + size_t(y) * W + size_t(c.r.left));
        }
        sketch_settings = s;
        // Comes after the expected pixels are worked out, because it changes the document that
        // they were copied from.
        sketch_rect(doc, &c.r, false, false);
        EXPECT_EQ(Pixels(), expected) << "smoothing " << c.smoothing << " grain " << c.grain
                                      << " rows " << c.r.top << "-" << c.r.bottom;
    }
}

TEST_F(Sketch, ALayerKeepsItsTransparencyExactly) {
    layer* l = create_floater(doc, 0, 0, W, H, false, false, 0xFF000000u, true, false, false);
    ASSERT_NE(l, nullptr);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const UInt32 colour = x >= 10 && x < 25 ? 0x202020u : 0xF0F0F0u;
            // The top byte is the transparency, varied from pixel to pixel so that a shifted or
            // flattened copy shows: at column 17, row 14 it is 119 + 42 = 161.
            const UInt32 v = colour | UInt32((x * 7 + y * 3) & 0xFF) << 24;
            RIP_pb_put(l->pd, short(y), short(x), 1, &v);
        }
    Rect r{0, 0, H, W};
    sketch_rect(l, &r, false, false);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            UInt32 v = 0;
            RIP_pb_get(l->pd, short(y), short(x), 1, &v);
            ASSERT_EQ(v >> 24, UInt32((x * 7 + y * 3) & 0xFF)) << x << "," << y;
            ASSERT_TRUE(Grey(v));
        }
    // The layer has to leave its queue before it is disposed of, or the queue would still link to
    // freed memory.
    remqueue(&l->link);
    dispose_picture(l);
}

TEST_F(Sketch, PlayingChangesThePictureOnceUndoablyAndAStopPutsItBackUnrecorded) {
    const std::vector<UInt32> before = Pixels();
    const std::vector<UInt8> t = ToToken(
        "sketch sensitivity 2 smoothing 1.5 grain 0 threshold_high 0.4 threshold_low 0.1");
    ASSERT_EQ(t.size(), 28u);
    std::vector<short> tokens = RecordedTokens([&] { EXPECT_TRUE(Run(t, kScriptPlay)); });
    EXPECT_EQ(tokens, std::vector<short>{kSketchToken});
    EXPECT_EQ(sketch_settings.sensitivity, 2.0f);
    EXPECT_NE(Pixels(), before);
    EXPECT_EQ(newest_entry(&doc->undo_queue)->name_token, kSketchToken);
    undo(false);
    EXPECT_EQ(Pixels(), before);

    // Clears the first run's history, so that the empty undo queue checked below speaks for the
    // stopped run alone.
    dispose_undo_queue(&doc->undo_queue);
    dispose_undo_queue(&doc->redo_queue);
    // The stop is set relative to the reports already counted, so it falls 40 reports into this
    // run whatever ran before.
    stop_at() = reports() + 40;
    tokens = RecordedTokens([&] { do_sketch(1); });
    EXPECT_TRUE(tokens.empty()) << "a stopped sketch records nothing";
    EXPECT_FALSE(aborted);
    EXPECT_EQ(Pixels(), before) << "every row put back";
    EXPECT_TRUE(emptyqueue(&doc->undo_queue));

    // The first line has values outside their ranges, which are pulled to the nearest limit, while
    // grain 1.5 is kept. The second lacks three of the five settings and is refused whole, with no
    // defaults filled in.
    struct Case {
        const char* line;
        const char* text;
    } cases[] = {
        {"sketch sensitivity 9 smoothing 0 grain 1.5 threshold_high 2 threshold_low -1",
         "sketch sensitivity  4.00000 smoothing  1.00000 grain  1.50000 threshold_high  1.00000 threshold_low  0.00000\n"},
        {"sketch sensitivity 2 smoothing 1.5", "(refused)"},
    };
    for (const Case& c : cases) EXPECT_EQ(round_trip_script_line(proc_sketch, kSketchToken, c.line), c.text);
    std::vector<UInt8> short_token = t;
    // Byte 7 carries the token's length. It is changed together with the real size, so the token
    // agrees with itself and is refused only for being one float short of 28 bytes.
    short_token[7] = 24;
    short_token.resize(24);
    EXPECT_FALSE(Run(short_token, kScriptPlay));
    EXPECT_EQ(Pixels(), before);
}

}  // namespace

namespace {
// The service callbacks below capture nothing, so they leave what they saw in these globals, which
// the test empties before its run.
std::vector<std::pair<short, short>> gTitlesAsked;
std::vector<std::string> gTitlesShown;
}  // namespace

// The run's progress display is titled by its own string, Drawing the sketch (string 159 of the
// document names).
// The stages report as they make their rows, ahead of the rows put: the display still never
// steps back, and it reaches the last row.
TEST_F(Sketch, ItsProgressNeverStepsBack) {
    ExpectProgressReachesTheEndWithoutSteppingBack([] { do_sketch(1); });
    undo(false);
}

TEST_F(Sketch, ItsProgressIsTitledDrawingTheSketch) {
    // Starts from a copy of the services in place, so that only the two hooks set here change.
    DocumentServices s = document_services();
    s.get_index_string = [](unsigned char* out, short list, short index) {
        gTitlesAsked.emplace_back(list, index);
        // Still fetches the real string after noting the request, since the title shown is checked
        // as well.
        GetIndString(out, list, index);
    };
    s.wk_start = [](const unsigned char* title) {
        // The title is a Pascal string: its first byte is the length and the text starts at the
        // second.
        gTitlesShown.emplace_back(reinterpret_cast<const char*>(title + 1), title[0]);
    };
    install_document_services(&s);
    gTitlesAsked.clear();
    gTitlesShown.clear();
    do_sketch(1);
    // Comparing the whole list also proves that the run asks for one string only and shows its
    // title once.
    EXPECT_EQ(gTitlesAsked, (std::vector<std::pair<short, short>>{{400, 159}}));
    EXPECT_EQ(gTitlesShown, std::vector<std::string>{"Drawing the sketch"});
    undo(false);
}
