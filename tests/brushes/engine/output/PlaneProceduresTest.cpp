// The build-up, density, watercolour, digital-wet, marker, mask, colorize and eraser vector
// procedures against pixels worked by hand from their formulas, one run at a time.
#include <cstring>
#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/ColorRamp.h"
#include "brushes/engine/MethodProcedures.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/output/DepthHeights.h"
#include "platform/frameworks/ZoziruvaPigments.h"
#include "tests/brushes/engine/EngineTestHost.h"

namespace {

UInt32 channels_of(int r, int g, int b) { return UInt32(r) << 16 | UInt32(g) << 8 | UInt32(b); }

class PlaneProcedures : public EngineTest {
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
        host.BSR.diffuse_marker = 2;
        set_brush_state_cur_color(kColour);
        ASSERT_TRUE(load_colormix_tables());  // as the program's start-up loads them
        A = Zoziruva::getAbsorptionTable();
        D = Zoziruva::getDensityTable();
        ASSERT_EQ(host.BSR.absorption_table, A);
        ASSERT_EQ(host.BSR.density_table, D);
    }
    // One run of n words of the given value, coverage, grain and mask bytes.
    void run(SInt16 mode, int n, UInt32 word, UInt8 coverage, UInt8 grain = 255, UInt8 mask = 255,
             UInt32 second = 0) {
        dest.assign(n, word);
        wet.assign(n, second);
        cov.assign(n, coverage);
        grains.assign(n, grain);
        masks.assign(n, UInt32(mask) << 24);
        msg = VectorBrushMessage{};
        msg.flags = UInt16(mode) | kVectorGrainPresent;
        msg.count = SInt16(n);
        msg.dest = dest.data();
        msg.coverage = cov.data();
        msg.grain = grains.data();
        msg.mask = masks.data();
        msg.wet = wet.data();
    }
    // A run over mask bytes, pixel_step apart.
    void bytes(SInt16 mode, const std::vector<UInt8>& values, UInt8 coverage, UInt8 grain = 255,
               UInt8 mask = 255, UInt16 step = 1) {
        raw.assign(values.size() * step, 0x5A);
        for (size_t i = 0; i < values.size(); ++i) raw[i * step] = values[i];
        host.BSR.pixel_step = step;
        run(mode, int(values.size()), 0, coverage, grain, mask);
        msg.dest = reinterpret_cast<UInt32*>(raw.data());
    }
    UInt8 byte(int i) const { return raw[i * host.BSR.pixel_step]; }
    int ch(UInt32 p, int k) const { return int((p >> (16 - 8 * k)) & 0xFF); }
    int colour_ch(int k) const { return ch(kColour, k); }

    static constexpr UInt32 kColour = 0x00C08040;
    const short* A = nullptr;
    const unsigned char* D = nullptr;
    int layer = 0, document = 0;
    std::vector<UInt32> dest, wet, masks;
    std::vector<UInt8> cov, grains, raw;
    VectorBrushMessage msg{};
};

// ---- build-up and density

TEST_F(PlaneProcedures, SubtractiveAddsTheColoursAbsorptionByTheAmount) {
    // Full opacity and coverage: a = (65535 x 257 x 255) >> 16 = 65534; the mask byte is kept.
    run(1, 2, 0x7F808080, 255);
    pen_subtractive(&msg, &host.BSR);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(ch(dest[0], k), D[A[0x80] + (A[colour_ch(k)] * 65534u) / 65536]) << k;
    EXPECT_EQ(dest[0] >> 24, 0x7Fu);
    // Mode 2 over a mask byte of 128 at half opacity: a = (coverage x O258 x m) >> 8.
    set_brush_state_opacity(0x8000);
    run(2, 1, 0x00FFFFFF, 200, 255, 128);
    host.main_drawing_picture = host.main_drawing_buffer;  // the mask byte is the pixel's own
    dest[0] = 0x80FFFFFF;
    pen_subtractive(&msg, &host.BSR);
    const UInt32 a = (200u * host.BSR.opacity_258 * 128) >> 8;
    EXPECT_EQ(ch(dest[0], 1), D[A[255] + (A[colour_ch(1)] * a) / 65536]);
    // A white brush adds nothing: every painted channel makes the round trip of the tables.
    set_brush_state_cur_color(0x00FFFFFF);
    run(1, 1, 0x00123456, 255);
    pen_subtractive(&msg, &host.BSR);
    EXPECT_EQ(dest[0], channels_of(D[A[0x12]], D[A[0x34]], D[A[0x56]]));
}

TEST_F(PlaneProcedures, GrainAndBandpassSubtractiveFollowTheGrain) {
    // Bandpass at full grain: coverage 1 gives X = 65535, not above 0xFFFF, so it is skipped;
    // coverage 2 paints with a = min(8, 255) x 257.
    run(1, 2, 0x00FFFFFF, 1);
    cov[1] = 2;
    bandpass_subtractive(&msg, &host.BSR);
    EXPECT_EQ(dest[0], 0x00FFFFFFu);
    EXPECT_EQ(ch(dest[1], 0), D[A[255] + (A[colour_ch(0)] * (8u * 257)) / 65536]);
    // Grain bandpass: the level is (coverage x G16 >> 16) - g / 8; at or below 0 nothing.
    run(1, 2, 0x00FFFFFF, 100, 255);  // 99 - 31 = 68: the band is full, a = 255 x 257
    cov[1] = 8;                       // 7 - 31 < 0
    grain_bandpass_subtractive(&msg, &host.BSR);
    EXPECT_EQ(ch(dest[0], 0), D[A[255] + (A[colour_ch(0)] * 65535u) / 65536]);
    EXPECT_EQ(dest[1], 0x00FFFFFFu);
    // Grain pen at half grain amount: e = 255 - ((255 - g) x Ga >> 16).
    set_brush_state_opacity(0x10000);
    host.BSR.grain = 0x8000;
    run(1, 1, 0x00FFFFFF, 255, 55);
    grain_pen_subtractive(&msg, &host.BSR);
    const UInt32 e = 255 - ((200 * 0x8000) >> 16), a = (255 * host.BSR.opacity_258 * e) >> 8;
    EXPECT_EQ(ch(dest[0], 2), D[A[255] + (A[colour_ch(2)] * a) / 65536]);
}

TEST_F(PlaneProcedures, ThresholdSubtractivePaintsWhereTheGrainIsBelowTheThreshold) {
    // T = (coverage x G16) >> 13 = 31 for coverage 4: grain 31 paints, 32 does not.
    run(1, 2, 0x00FFFFFF, 4, 31);
    grains[1] = 32;
    host.BSR.write_transparency = 0;
    grain_threshold_subtractive(&msg, &host.BSR);
    EXPECT_EQ(ch(dest[0], 0), D[A[255] + ((0xFFFFu * A[colour_ch(0)]) >> 16)]);
    EXPECT_EQ(dest[1], 0x00FFFFFFu);
    // At opacity 0 a painted pixel keeps the round trip of the tables.
    set_brush_state_opacity(0);
    run(1, 1, 0x00336699, 255, 0);
    grain_threshold_subtractive(&msg, &host.BSR);
    EXPECT_EQ(dest[0], channels_of(D[A[0x33]], D[A[0x66]], D[A[0x99]]));
    // Mode 2 never paints where the mask term is 0.
    set_brush_state_opacity(0x10000);
    run(2, 1, 0x00FFFFFF, 255, 0, 0);
    grain_threshold_subtractive(&msg, &host.BSR);
    EXPECT_EQ(dest[0], 0x00FFFFFFu);
}

TEST_F(PlaneProcedures, DensityRemovalAndIncreaseScaleTheAbsorption) {
    // Full strength: R = 65535 - 65534 = 1, so every painted channel becomes D[0].
    run(1, 1, 0x44102030, 255);
    pen_remove_density(&msg, &host.BSR);
    EXPECT_EQ(dest[0], 0x44000000u | channels_of(D[0], D[0], D[0]));
    // F = 32768 + 32767 = 65535 almost doubles each absorption.
    run(1, 1, 0x00808080, 255);
    pen_increase_density(&msg, &host.BSR);
    EXPECT_EQ(ch(dest[0], 0), D[(65535 * A[0x80]) >> 15]);
    // A mask term of 0: the removal skips the pixel, the increase rewrites it with F = 32768.
    run(2, 1, 0x00808080, 255, 255, 0);
    host.main_drawing_picture = reinterpret_cast<picture*>(&layer);
    pen_remove_density(&msg, &host.BSR);
    EXPECT_EQ(dest[0], 0x00808080u);
    pen_increase_density(&msg, &host.BSR);
    EXPECT_EQ(ch(dest[0], 0), D[A[0x80]]);
}

TEST_F(PlaneProcedures, EveryTableIndexTheProceduresFormLiesInsideTheTables) {
    int largest = 0;
    auto in = [&](SInt64 index) {
        if (index > largest) largest = int(index);
        return index >= 0 && index < Zoziruva::kDensityTableLength;
    };
    const SInt64 full16 = 65535, grain_max = 383;  // the largest 16-bit amount and grain factor
    for (int c = 0; c < 256; ++c)
        for (int k = 0; k < 256; ++k) {
            // Subtractive blends and their mask forms, the threshold's fixed amount.
            ASSERT_TRUE(in(A[c] + (A[k] * full16) / 65536)) << c << " " << k;
            // The density increase, at most twice the absorption.
            ASSERT_TRUE(in((full16 * A[c]) >> 15));
            // Digital wet: the moved absorption by the largest grain factor, and the diffuse
            // deposit on top of the old absorption.
            ASSERT_TRUE(in((std::max(A[c], A[k]) * grain_max) >> 8));
            ASSERT_TRUE(in(A[c] + ((A[k] * ((full16 * grain_max) / 65536)) >> 8)));
            ASSERT_TRUE(in(A[c] + ((A[k] * ((255 * 257 * grain_max) / 65536)) >> 8)));
        }
    EXPECT_GT(largest, Zoziruva::kMaxAbsorption);  // the sums reach past one absorption
}

// ---- watercolour

UInt32 dye_of(int c, int m, int y) { return UInt32(c) << 20 | UInt32(m) << 10 | UInt32(y); }
int cyan(UInt32 d) { return int((d >> 20) & 0x3FF); }
int magenta(UInt32 d) { return int((d >> 10) & 0x3FF); }
int yellow(UInt32 d) { return int(d & 0x3FF); }
float water(UInt32 w) {
    float f;
    std::memcpy(&f, &w, sizeof f);
    return f;
}

TEST_F(PlaneProcedures, WetDepositAddsDyeAndWaterAndSaturates) {
    host.bdef.wetness = 0.5f;
    host.bdef.opacity = 1.0f;
    // Grain byte 128 gives the factor 256 whatever the grain amount: w = 257 x 255 x 256 / 65536.
    host.BSR.grain_257 = 100;
    run(1, 1, 0, 255, 128);
    wet_subtractive(&msg, &host.BSR);
    EXPECT_EQ(cyan(dest[0]), (A[0xC0] * 255) >> 8);
    EXPECT_EQ(magenta(dest[0]), (A[0x80] * 255) >> 8);
    EXPECT_EQ(yellow(dest[0]), (A[0x40] * 255) >> 8);
    EXPECT_NEAR(water(wet[0]), 0.5f * 0.003921569f * 255, 1e-5);
    // Pigment only accumulates, up to 1023.
    run(1, 1, dye_of(1000, 3, 1023), 255, 128);
    wet_subtractive(&msg, &host.BSR);
    EXPECT_EQ(cyan(dest[0]), 1023);
    EXPECT_EQ(magenta(dest[0]), 3 + ((A[0x80] * 255) >> 8));
    EXPECT_EQ(yellow(dest[0]), 1023);
    // Modes 2 and 3 weight the water by the mask term too, and skip a term of 0.
    run(3, 2, 0, 100, 128, 55);
    masks[1] = 0xFF000000u;
    wet_subtractive(&msg, &host.BSR);
    EXPECT_NEAR(water(wet[0]), 0.5f * 1.5379e-5f * 100 * 200, 1e-5);
    EXPECT_EQ(dest[1], 0u);
    EXPECT_EQ(wet[1], 0u);
}

TEST_F(PlaneProcedures, GrainWetMovesDyeTowardTheColoursAbsorption) {
    // Grain 129: factor 257, w = 257 x 255 x 257 / 65536 = 256: one dab reaches the absorption.
    run(1, 1, dye_of(500, 500, 500), 255, 129);
    grain_wet_subtractive(&msg, &host.BSR);
    EXPECT_EQ(dest[0], dye_of(A[0xC0], A[0x80], A[0x40]));
    // A move past the absorption from far above it would go below 0: it is stored as 0.
    run(1, 1, dye_of(1023, 1023, 1023), 255, 255);
    grain_wet_subtractive(&msg, &host.BSR);
    const int w = (257 * 255 * 383) / 65536;  // the factor at full grain is 383
    EXPECT_EQ(cyan(dest[0]), 0);
    EXPECT_EQ(magenta(dest[0]), 0);
    EXPECT_EQ(yellow(dest[0]), 1023 + ((w * (A[0x40] - 1023)) >> 8));
}

TEST_F(PlaneProcedures, WetDyeRemovalScalesBothPigmentPlanes) {
    // Mode 2 over a mask byte of 0: f = 65535, so each dye amount loses 1.
    run(2, 2, dye_of(10, 1, 1023), 255, 255, 0, dye_of(0, 2, 7));
    dest[1] = 0;
    wet[1] = 0;
    wet_remove_density(&msg, &host.BSR);
    EXPECT_EQ(dest[0], dye_of(9, 0, 1022));
    EXPECT_EQ(wet[0], dye_of(0, 1, 6));
    EXPECT_EQ(dest[1], 0u);
    // Full strength in mode 1: f = 1.
    run(1, 1, dye_of(1023, 512, 3), 255, 255, 255, dye_of(100, 0, 0));
    wet_remove_density(&msg, &host.BSR);
    EXPECT_EQ(dest[0], 0u);
    EXPECT_EQ(wet[0], 0u);
}

// ---- digital watercolour and markers

TEST_F(PlaneProcedures, DigitalWetStartsFromWhiteAndKeepsTheStateByte) {
    // An unpainted word: from white, the state byte the coverage with bit 1 the marker's.
    run(1, 1, 0, 0x55);
    grain_digital_wet_subtractive(&msg, &host.BSR);
    EXPECT_EQ(dest[0] >> 24, 0x57u);
    // Full opacity, no grain effect: X = 256 x 127 + 65536 >> 8 = 383; the absorption moves
    // to the colour's by the opacity.
    for (int k = 0; k < 3; ++k) {
        const int a = A[colour_ch(k)];
        const SInt16 moved = SInt16((a * (0xFFFF >> 1) + 16384) >> 15);
        EXPECT_EQ(ch(dest[0], k), D[(moved * 383) >> 8]) << k;
    }
    // An even coverage over an odd state byte keeps it, apart from bit 1.
    host.BSR.diffuse_marker = 0;
    run(1, 1, 0x57FFFFFF, 0x40);
    grain_digital_wet_subtractive(&msg, &host.BSR);
    EXPECT_EQ(dest[0] >> 24, 0x55u);
    // An odd coverage over an even state byte replaces it; an even one takes the larger.
    run(1, 2, 0x20FFFFFF, 0x11);
    cov[1] = 0x30;
    digital_wet_diffuse_subtractive(&msg, &host.BSR);
    EXPECT_EQ(dest[0] >> 24, 0x11u);
    EXPECT_EQ(dest[1] >> 24, 0x30u);
    const int o = (0xFFFF * 383) / 65536;
    EXPECT_EQ(ch(dest[0], 1), D[A[255] + ((A[0x80] * o) >> 8)]);
}

TEST_F(PlaneProcedures, DigitalWetSkipsTransparentLayerAreaAndUnpaintedRemovals) {
    // Preserve transparency on a layer: a fully transparent pixel without wet paint stays.
    host.BSR.write_transparency = 0;
    run(1, 1, 0, 255, 255, 255, 0xFF000000u);
    grain_digital_wet_subtractive(&msg, &host.BSR);
    EXPECT_EQ(dest[0], 0u);
    grain_marker_opacity(&msg, &host.BSR);
    EXPECT_EQ(dest[0], 0u);
    host.BSR.write_transparency = 1;
    grain_digital_wet_subtractive(&msg, &host.BSR);
    EXPECT_NE(dest[0], 0u);
    // The removal skips unpainted words and keeps the state byte but for bit 1.
    run(1, 2, 0x55808080, 255);
    dest[1] = 0;
    digital_wet_remove_density(&msg, &host.BSR);
    EXPECT_EQ(dest[0], 0x57000000u | channels_of(D[0], D[0], D[0]));
    EXPECT_EQ(dest[1], 0u);
}

TEST_F(PlaneProcedures, LighterMarkerNeverCoversADarkerOne) {
    run(1, 2, 0, 255);
    dest[1] = 0x0A000000;  // a darker marker is there already
    grain_marker_opacity(&msg, &host.BSR);
    // t1 = 255, t2 = 254, t3 = 257 x 254, t4 = 255 x t3 >> 8.
    const SInt64 full = (255 * (257 * 254)) >> 8;
    const int r = D[(A[0xC0] * full) >> 16], g = D[(A[0x80] * full) >> 16],
              b = D[(A[0x40] * full) >> 16];
    EXPECT_EQ(dest[0], UInt32((r + g + b) / 3) << 24 | channels_of(r, g, b));
    EXPECT_EQ(dest[1], 0x0A000000u);
    // Half opacity enters twice: about a quarter of the full deposit.
    set_brush_state_opacity(0x8000);
    run(1, 1, 0, 255);
    grain_marker_opacity(&msg, &host.BSR);
    const SInt64 quarter = (255 * UInt16(host.BSR.opacity_257 * ((0x8000 * 255) >> 16))) >> 8;
    EXPECT_NEAR(double(quarter) / double(full), 0.25, 0.01);
    EXPECT_EQ(ch(dest[0], 2), D[(A[0x40] * quarter) >> 16]);
}

// ---- masks and channels

TEST_F(PlaneProcedures, MaskProceduresWorkTheirTable) {
    set_brush_state_cur_color(0x000000FF);  // T = 255
    struct Case {
        const char* name;
        void (*proc)(VectorBrushMessage*, BrushStateRec*);
        SInt16 mode;
        UInt8 before, coverage, grain, mask, after;
    } cases[] = {
        {"pen_mask full", pen_mask, 1, 0, 255, 255, 255, 255},
        {"pen_mask mode 3 over 255", pen_mask, 3, 40, 255, 255, 255, 40},
        {"flat overwrite at coverage 1", flat_mask_overwrite, 1, 0, 1, 255, 255, 255},
        {"threshold mode 2 without mask", grain_threshold_overwrite_mask, 2, 9, 255, 0, 0, 9},
        {"threshold sets", grain_threshold_overwrite_mask, 1, 9, 4, 31, 255, 255},
        {"threshold above", grain_threshold_overwrite_mask, 1, 9, 4, 32, 255, 9},
        {"zbuf keeps the larger", pen_zbuf_mask, 1, 200, 100, 255, 255, 200},
        {"zbuf raises", pen_zbuf_mask, 1, 50, 100, 255, 255, 100},
        {"bandpass below the grain", grain_bandpass_opacity_mask, 1, 7, 8, 255, 255, 7},
        {"grain pen at grain 0", grain_pen_opacity_mask, 1, 0, 255, 0, 255, 0},
    };
    for (const Case& c : cases) {
        bytes(c.mode, {c.before, c.before}, c.coverage, c.grain, c.mask);
        cov[1] = 0;
        c.proc(&msg, &host.BSR);
        EXPECT_EQ(byte(0), c.after) << c.name;
        EXPECT_EQ(byte(1), c.before) << c.name << ": coverage 0 is never touched";
    }
}

TEST_F(PlaneProcedures, MaskEraserAndSubtractiveMasksOnEveryByteLayout) {
    set_brush_state_cur_color(0);
    // The eraser drives the mask byte of each 32-bit pixel toward 255 whatever the colour.
    bytes(1, {0, 128}, 255, 255, 255, 4);
    mask_eraser(&msg, &host.BSR);
    EXPECT_EQ(byte(0), 255);
    EXPECT_EQ(byte(1), 255);
    EXPECT_EQ(raw[1], 0x5A);  // the colour bytes between stay
    // Subtractive into a channel, T = 0x80: D[A[d] + (a x A[T] >> 16)].
    set_brush_state_cur_color(0x80);
    bytes(1, {255}, 255);
    pen_subtractive_mask(&msg, &host.BSR);
    EXPECT_EQ(byte(0), D[A[255] + ((65534u * A[0x80]) >> 16)]);
    // Mode 3 over a mask byte of 255: the round trip of the tables; bandpass leaves it.
    bytes(3, {0x33}, 255, 255, 255);
    pen_subtractive_mask(&msg, &host.BSR);
    EXPECT_EQ(byte(0), D[A[0x33]]);
    bytes(3, {0x33}, 255, 255, 255);
    bandpass_subtractive_mask(&msg, &host.BSR);
    EXPECT_EQ(byte(0), 0x33);
    // The threshold's absorption is added once for the run.
    bytes(1, {200}, 255, 0);
    grain_threshold_subtractive_mask(&msg, &host.BSR);
    EXPECT_EQ(byte(0), D[A[200] + ((0xFFFF * A[0x80]) >> 16)]);
}

// ---- colorize and eraser

TEST_F(PlaneProcedures, ColorizeTakesItsColourFromTheRamp) {
    host.BSR.bkg_color = 0x00102030;
    build_mask_table();
    ASSERT_NE(host.BSR.color_ramp, nullptr);
    EXPECT_EQ(host.BSR.color_ramp[0], 0x00102030u);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(ch(host.BSR.color_ramp[255], k), colour_ch(k), 1);
    // The pixel's own mask byte picks the colour: 0 the background, 255 the current colour.
    run(1, 2, 0x00FFFFFF, 255);
    dest[1] = 0xFFFFFFFF;
    mask_colorize(&msg, &host.BSR);
    EXPECT_EQ(dest[0] & 0x00FFFFFF, 0x00102030u);
    EXPECT_EQ(dest[1], 0xFF000000u | host.BSR.color_ramp[255]);
    // Mode 2 over a mask byte of 0 has weight 0.
    run(2, 1, 0x00FFFFFF, 255);
    mask_colorize(&msg, &host.BSR);
    EXPECT_EQ(dest[0], 0x00FFFFFFu);
    // Grain bytes of 255 pick the current colour: an opacity brush of it.
    run(1, 1, 0x00FFFFFF, 255, 255);
    grain_colorize(&msg, &host.BSR);
    EXPECT_EQ(dest[0], host.BSR.color_ramp[255]);
    // Without a ramp nothing is painted.
    UInt32* ramp = host.BSR.color_ramp;
    host.BSR.color_ramp = nullptr;
    run(1, 1, 0x00FFFFFF, 255, 0);
    grain_colorize(&msg, &host.BSR);
    EXPECT_EQ(dest[0], 0x00FFFFFFu);
    host.BSR.color_ramp = ramp;
}

TEST_F(PlaneProcedures, PenEraserMovesTowardThePaper) {
    host.BSR.paper_color = 0x00FFFFFF;
    run(1, 1, 0x12000000, 255);
    pen_eraser(&msg, &host.BSR);  // W = 32766: 0 + (32766 x 255 + 16384) >> 15 = 255
    EXPECT_EQ(dest[0], 0x12FFFFFFu);
    set_brush_state_opacity(0x8000);
    run(3, 1, 0x00000000, 255, 255, 55);
    pen_eraser(&msg, &host.BSR);
    const SInt32 w = (200 * host.BSR.opacity_516 * 255 + 512) >> 10;
    EXPECT_EQ(ch(dest[0], 0), (w * 255 + 16384) >> 15);
}

// ---- directional grain and depth

TEST_F(PlaneProcedures, DirectionalGrainKernelFollowsItsAmount) {
    const std::vector<UInt8> flat(12 * 22, 100);
    std::vector<UInt8> out(10 * 20, 0);
    compute_grain_convolution(0.3f, 0.0f);
    EXPECT_EQ(grain_direction_kernal[4], 16384);
    grain_convolve(flat.data(), 12, 22, out.data());
    for (UInt8 v : out) ASSERT_EQ(v, 228);  // the paper plus 128
    compute_grain_convolution(0.3f, 1.0f);
    EXPECT_EQ(grain_direction_kernal[4], 0);
    grain_convolve(flat.data(), 12, 22, out.data());
    for (UInt8 v : out) ASSERT_EQ(v, 128);  // the weights sum to nothing over a flat paper
    EXPECT_EQ(installed_grain_direction, 0.3f);
    // Along the direction the grain's slope shows: a ramp rising to the right, at angle 0.
    std::vector<UInt8> ramp(5 * 5);
    for (int i = 0; i < 25; ++i) ramp[i] = UInt8(10 * (i % 5));
    compute_grain_convolution(0.0f, 1.0f);
    grain_convolve(ramp.data(), 5, 5, out.data());
    EXPECT_GT(out[4], 128);
}

TEST_F(PlaneProcedures, DepthLimitBringsHeightsTowardTheFlatLevel) {
    host.BSR.depth_8_8 = 0x100;
    host.BSR.smoothing = 0;
    const UInt32 above = 0x5A000000u | (0x8100u << 4), below = 0x00000000u | (0x7000u << 4);
    run(1, 3, above, 255);
    dest[1] = below;
    dest[2] = Zoziruva::kFlatHeight;
    msg.depth = dest.data();
    vp_pen_limit(&msg, &host.BSR);
    // e = (256 x 65535) >> 15 = 511: never past the flat level, the top byte kept.
    EXPECT_EQ(dest[0], 0x5A000000u | Zoziruva::kFlatHeight);
    EXPECT_EQ(depth_height(dest[1]), 0x7000 + 511);
    EXPECT_EQ(dest[2], Zoziruva::kFlatHeight);
}

TEST_F(PlaneProcedures, ARunOfNothingOrAnUnknownModeChangesNothing) {
    const BrushVectorProc all[] = {
        pen_subtractive, grain_pen_subtractive, bandpass_subtractive, grain_bandpass_subtractive,
        grain_threshold_subtractive, pen_remove_density, pen_increase_density, wet_subtractive,
        grain_wet_subtractive, wet_remove_density, grain_digital_wet_subtractive,
        digital_wet_remove_density, digital_wet_diffuse_subtractive, grain_marker_opacity,
        grain_colorize, mask_colorize, pen_eraser, vp_pen_limit};
    build_mask_table();
    for (SInt16 mode : {SInt16(0), SInt16(4)})
        for (BrushVectorProc p : all) {
            run(mode, 4, 0x40808080, 255, 0, 128, 0x00000123);
            msg.depth = dest.data();
            p(&msg, &host.BSR);
            for (UInt32 v : dest) ASSERT_EQ(v, 0x40808080u);
        }
    for (BrushVectorProc p : all) {
        run(1, 4, 0x40808080, 255);
        msg.count = 0;
        p(&msg, &host.BSR);
        for (UInt32 v : dest) ASSERT_EQ(v, 0x40808080u);
    }
}
}  // namespace
