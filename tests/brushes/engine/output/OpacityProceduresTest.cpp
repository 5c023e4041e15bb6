/*
 * Checks the overwrite, opacity and grain painting procedures on short pixel runs in memory,
 * without a real picture behind them. The fixture sets full opacity, full grain values and a
 * magenta brush; message() then builds a run, a procedure paints it in place, and the test reads
 * the result from dest. Two tests compare random runs with the formulas of OpacityFormula.h,
 * including the order in which dither tokens are used up. Brush settings live in the fixture's
 * host, so a test changes them there before it calls a procedure.
 */
#include <vector>

#include "LumivarRIPLib/Source/RandomData.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/MethodProcedures.h"
#include "brushes/engine/output/TransparencyCoding.h"
#include "tests/brushes/engine/EngineTestHost.h"
#include "tests/brushes/engine/output/OpacityFormula.h"

namespace {

// The ints layer and document only lend two distinct addresses. While the drawing picture and the
// buffer differ, the mask byte is read from msg.mask and not from the painted pixel. message()
// refills the vectors and points msg into them, so a pointer kept from an earlier run must not be
// used after the next call.
class OpacityProcedures : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        host.main_drawing_picture = reinterpret_cast<picture*>(&layer);
        host.main_drawing_buffer = reinterpret_cast<picture*>(&document);
        set_brush_state_opacity(0x10000);
        host.BSR.grain = 0x10000;
        host.BSR.grain_16 = 0xFFFF;
        host.BSR.grain_257 = 257;
        host.BSR.write_transparency = 0;
        set_brush_state_cur_color(0x00FF00FF);
    }
    // One run of n pixels of the given value, coverage, grain and mask bytes.
    void message(SInt16 mode, int n, UInt32 pixel, UInt8 coverage, UInt8 grain = 255,
                 UInt8 mask = 255) {
        dest.assign(n, pixel);
        cov.assign(n, coverage);
        grains.assign(n, grain);
        // The mask byte belongs in the top byte of its word, the one the formula reads with mask
        // >> 24.
        masks.assign(n, UInt32(mask) << 24);
        msg = VectorBrushMessage{};
        msg.flags = UInt16(mode) | kVectorGrainPresent;
        msg.count = SInt16(n);
        msg.dest = dest.data();
        msg.coverage = cov.data();
        msg.grain = grains.data();
        msg.mask = masks.data();
    }
    int layer = 0, document = 0;
    std::vector<UInt32> dest, masks;
    std::vector<UInt8> cov, grains;
    VectorBrushMessage msg{};
};

typedef void (*Procedure)(VectorBrushMessage*, BrushStateRec*);
// This list drives the test of masked-out, empty and unknown-mode runs, so a procedure added here
// must leave dest alone in all of them.
const Procedure kAll[] = {flat_overwrite,         pen_opacity,
                          grain_flat_opacity,     grain_pen_opacity,
                          grain_bandpass_opacity, grain_threshold_overwrite};

// In mode 1 the overwrite weight is opacity_16 >> 1 with no coverage term, so coverage 1 and 255
// must give the same pixel. Coverage only decides whether a pixel is touched.
TEST_F(OpacityProcedures, FlatOverwriteReachesTheColourAtAnyCoverage) {
    for (UInt8 c : {UInt8(1), UInt8(255)}) {
        message(1, 3, 0xAA00FF00, c);
        flat_overwrite(&msg, &host.BSR);
        for (UInt32 p : dest) EXPECT_EQ(p, 0xAAFF00FFu) << int(c);  // mask byte kept
    }
    message(1, 2, 0x11223344, 0);  // coverage 0 is never touched
    flat_overwrite(&msg, &host.BSR);
    EXPECT_EQ(dest[0], 0x11223344u);
}

TEST_F(OpacityProcedures, PenOpacityConvergesWithDitheredRounding) {
    message(1, 64, 0x00000000, 255);
    for (int i = 0; i < 12; ++i) pen_opacity(&msg, &host.BSR);
    for (UInt32 p : dest) {
        // One short of the target, the step is (w + token) >> 15 with w just under 32768, which is
        // 0 for a very small token, so 254 is allowed. Green starts at its target of 0, which
        // leaves token >> 15 alone; that is 0 only while tokens stay below 32768.
        EXPECT_GE((p >> 16) & 0xFF, 254u);
        EXPECT_EQ((p >> 8) & 0xFF, 0u);
        EXPECT_GE(p & 0xFF, 254u);
    }
    // Half opacity and half coverage: a quarter of the way, give or take the dither.
    set_brush_state_opacity(0x8000);
    message(1, 64, 0x00000000, 128);
    pen_opacity(&msg, &host.BSR);
    for (UInt32 p : dest) {
        // The way from 0 to 255 times 0.5 x 128 / 255 is 64, and the bounds leave room for the
        // token's rounding.
        EXPECT_GE((p >> 16) & 0xFF, 62u);
        EXPECT_LE((p >> 16) & 0xFF, 65u);
    }
}

TEST_F(OpacityProcedures, PenOpacityRunsFollowThePixelFormulaAndTheTokenOrder) {
    // Runs of every length around the eight-pixel blocks, coverage with gaps, many times over
    // the dither table's end: each covered pixel takes the next token, and the table's
    // position is handed on.
    RIP::RRandomData* table = RIP::RRandomData::instance();
    ASSERT_TRUE(table->table);
    set_brush_state_opacity(0xB000);
    const SInt32 o = host.BSR.opacity_16447;
    TestRandom random{12345};
    for (int round = 0; round < 3; ++round)
        for (int n = 1; n <= 41; ++n) {
            message(1, n, 0, 0);
            for (int i = 0; i < n; ++i) {
                // random() yields 24 bits, so the shifted second number is what fills the top
                // byte.
                dest[i] = random() ^ (random() << 16);
                cov[i] = random() % 3 == 0 ? 0 : UInt8(random());
            }
            std::vector<UInt32> want = dest;
            // Copied before the call because pen_opacity moves table->next itself. The formula
            // walks the copy, and both must end at the same token.
            SInt32* at = table->next;
            for (int i = 0; i < n; ++i) opacity_formula(want[i], cov[i], o, 0x00FF00FF, at, *table);
            pen_opacity(&msg, &host.BSR);
            EXPECT_EQ(dest, want) << n;
            EXPECT_EQ(table->next, at) << n;
        }
}

TEST_F(OpacityProcedures, RunsOfEveryMaskModeFollowTheirFormulaWhereverTheMaskComesFrom) {
    // The overwrite and opacity methods in each mask mode, the mask byte read from a mask of
    // its own, from a mask that is the run's pixels, or from the pixels when the buffer itself
    // is painted: each covered pixel changes by its method's formula, the opacity method's
    // taking the next dither token.
    RIP::RRandomData* table = RIP::RRandomData::instance();
    ASSERT_TRUE(table->table);
    set_brush_state_opacity(0x9000);
    TestRandom random{4242};
    enum Source { kOwnMask, kMaskIsRun, kBufferItself };
    for (bool opacity : {true, false})
        for (SInt16 mode : {1, 2, 3})
            for (Source source : {kOwnMask, kMaskIsRun, kBufferItself})
                for (int n = 1; n <= 41; n += 3) {
                    // Equal picture and buffer pointers are what select painting the buffer
                    // itself, so this is set again for each run.
                    host.main_drawing_buffer = source == kBufferItself
                                                   ? host.main_drawing_picture
                                                   : reinterpret_cast<picture*>(&document);
                    message(mode, n, 0, 0);
                    for (int i = 0; i < n; ++i) {
                        dest[i] = random() ^ (random() << 16);
                        cov[i] = random() % 3 == 0 ? 0 : UInt8(random());
                        // Shifted so that random bits land in the top byte; a plain 24-bit number
                        // would leave the mask at 0.
                        masks[i] = random() << 8;
                    }
                    if (source == kMaskIsRun) msg.mask = msg.dest;
                    std::vector<UInt32> want = dest;
                    SInt32* at = table->next;
                    for (int i = 0; i < n; ++i) {
                        if (cov[i] == 0) continue;
                        // When the buffer itself is painted, msg.mask still points at the
                        // unrelated random masks, so a procedure that read them instead of the
                        // pixel would fail the comparison in modes 2 and 3.
                        const UInt32 mask = source == kOwnMask ? masks[i] : want[i];
                        const SInt32 w =
                            formula_weight(opacity, mode, cov[i], UInt8(mask >> 24), host.BSR);
                        // The overwrite method rounds with a fixed 16384, half of 32768, and takes
                        // no token. Its copy of the position therefore stays put, and the last
                        // check shows that the table was not advanced.
                        blend_formula(want[i], w, opacity ? next_token(at, *table) : 16384,
                                      0x00FF00FF);
                    }
                    (opacity ? pen_opacity : flat_overwrite)(&msg, &host.BSR);
                    const auto where = ::testing::Message()
                                       << (opacity ? "opacity" : "overwrite") << " mode " << mode
                                       << ", mask " << source << ", " << n << " pixels";
                    EXPECT_EQ(dest, want) << where;
                    EXPECT_EQ(table->next, at) << where;
                }
}

TEST_F(OpacityProcedures, GrainPenOpacityWithoutGrainIsAnOpacityBrush) {
    host.BSR.grain = 0;
    set_brush_state_opacity(0x8000);
    message(1, 1, 0x00000000, 200, 0);
    grain_pen_opacity(&msg, &host.BSR);
    // Grain amount 0 turns the grain byte 0 into the full factor 255, and 16384 rounds in place of
    // a dither token. Half opacity at coverage 200 brings red to about 0.5 x 200 = 100.
    const SInt32 w = (200 * host.BSR.opacity_516 * 255 + 512) >> 10;
    EXPECT_EQ((dest[0] >> 16) & 0xFF, UInt32((w * 255 + 16384) >> 15));
}

// Paint lands where the level less an eighth of the grain byte is above 0. At grain 200 that is
// 100 - 25 = 75, and 8 x 75 is capped at 255.
TEST_F(OpacityProcedures, BandpassLeavesGrainAboveThePaintLevel) {
    host.BSR.grain_16 = 0x8000;  // level (coverage x G16) >> 16 = 100 at coverage 200
    for (UInt8 g : {UInt8(255), UInt8(200), UInt8(100)}) {
        message(1, 1, 0x00000000, 200, g);
        grain_bandpass_opacity(&msg, &host.BSR);
        const bool painted = dest[0] != 0;
        EXPECT_EQ(painted, (g >> 3) < 100) << int(g);
    }
    message(1, 1, 0x00000000, 200, 0);  // band weight 8 x 100, capped at 255: full strength
    grain_bandpass_opacity(&msg, &host.BSR);
    EXPECT_EQ(dest[0], 0x00FF00FFu);
}

TEST_F(OpacityProcedures, ThresholdFillsGrainValleysButNeverOutsideTheMask) {
    // grain_16 is 0xFFFF, so (10 x 65535) >> 13 is 79 and not 80: grain 79 is filled and grain 80
    // stays.
    message(1, 1, 0x7F000000, 10, 79);  // T = 8 x 10 - 1
    grain_threshold_overwrite(&msg, &host.BSR);
    EXPECT_EQ(dest[0], 0x7FFF00FFu);
    message(1, 1, 0x7F000000, 10, 80);
    grain_threshold_overwrite(&msg, &host.BSR);
    EXPECT_EQ(dest[0], 0x7F000000u);
    // Coverage 255 over grain 0 passes the threshold, but a mask byte of 0 in mode 2 must still
    // win.
    message(2, 1, 0x7F000000, 255, 0, 0);
    grain_threshold_overwrite(&msg, &host.BSR);
    EXPECT_EQ(dest[0], 0x7F000000u);
}

TEST_F(OpacityProcedures, OutsideAFullMaskAndEmptyRunsNothingChanges) {
    for (Procedure p : kAll) {
        // Mode 3 inverts the mask, so a byte of 255 leaves a weight of 255 - 255 = 0.
        message(3, 4, 0x00123456, 255, 0, 255);
        p(&msg, &host.BSR);
        for (UInt32 q : dest) EXPECT_EQ(q, 0x00123456u);
        message(1, 4, 0x00123456, 255, 0);
        // The buffers still hold four pixels, so painting despite a count of 0 or below would show
        // in dest.
        msg.count = 0;
        p(&msg, &host.BSR);
        msg.count = -3;
        p(&msg, &host.BSR);
        for (UInt32 q : dest) EXPECT_EQ(q, 0x00123456u);
        message(5, 4, 0x00123456, 255, 0);  // no such mask mode
        p(&msg, &host.BSR);
        for (UInt32 q : dest) EXPECT_EQ(q, 0x00123456u);
    }
}

// Pixel 0 has a mask byte of 0 and so weight 0. Pixel 1 has weight (255 x 257) >> 1 = 32767, which
// takes a channel from 0 to (32767 x 255 + 16384) >> 15 = 255.
TEST_F(OpacityProcedures, PaintingTheBufferItselfTakesTheMaskFromTheDestination) {
    host.main_drawing_picture = host.main_drawing_buffer;
    message(2, 2, 0x00000000, 255, 0, 255);  // the run's mask says paint ...
    dest[1] = 0xFF000000;                    // ... but only pixel 1's own byte does
    flat_overwrite(&msg, &host.BSR);
    EXPECT_EQ(dest[0], 0x00000000u);
    EXPECT_EQ(dest[1], 0xFFFF00FFu);
}

// A coding of the tests' own: amount becomes the new transparency, colours pass through.
bool test_decode(UInt32 p, short& t, short& r, short& g, short& b) {
    t = short(p >> 24);
    r = short((p >> 16) & 0xFF);
    g = short((p >> 8) & 0xFF);
    b = short(p & 0xFF);
    return t != 0;
}
// Returns false at amount 0 before it sets an output, so the values may be used only after true.
// The result of test_decode is not looked at, which lets a word with transparency 0 be painted, as
// the test below does.
bool test_load(UInt32 p, int amount, short& t, short& r, short& g, short& b) {
    if (amount == 0) return false;
    test_decode(p, t, r, g, b);
    t = short(amount);
    return true;
}
// Nothing is masked or clamped: each part must already lie in 0 to 255, or it spills into its
// neighbour's bits.
void test_store(UInt32* p, int t, int r, int g, int b) {
    *p = UInt32(t) << 24 | UInt32(r) << 16 | UInt32(g) << 8 | UInt32(b);
}
const TransparencyCoding kTestCoding{test_decode, test_load, test_store};

TEST_F(OpacityProcedures, TransparencyLayersPaintThroughTheirCoding) {
    // The test takes the coding out again itself at its end. Its checks are EXPECT, which carry on
    // after a failure; an ASSERT would return early and leave the coding installed.
    install_transparency_coding(&kTestCoding);
    host.BSR.write_transparency = 1;
    set_brush_state_opacity(0x8000);
    message(1, 1, 0x00000000, 255);
    flat_overwrite(&msg, &host.BSR);
    // test_load stores the amount as the transparency, so the top byte shows what the overwrite
    // passed in: the high byte of opacity_16.
    EXPECT_EQ(dest[0] >> 24, UInt32(host.BSR.opacity_16 >> 8));
    // Threshold replaces the whole word, opaque.
    message(1, 1, 0x55000000, 255, 0);
    grain_threshold_overwrite(&msg, &host.BSR);
    EXPECT_EQ(dest[0], 0x00FF00FFu);
    install_transparency_coding(nullptr);
}

}  // namespace
