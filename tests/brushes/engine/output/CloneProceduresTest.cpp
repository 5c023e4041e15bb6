/*
 * Fills a small brush message by hand, runs one pixel procedure on it and compares the written
 * pixels or heights with arithmetic worked out in the test, or with the result of a related
 * procedure. The message holds bare pointers into the fixture's vectors, so results are read back
 * from those vectors after the call. Engine state lives in the host's BSR and bdef, which the
 * tests change between calls. A case therefore sets the state, builds the message, adjusts single
 * pixels if needed, and then calls the procedure.
 */
#include <vector>

#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/MethodProcedures.h"
#include "brushes/engine/output/DepthHeights.h"
#include "brushes/engine/output/TransparencyCoding.h"
#include "tests/brushes/engine/EngineTestHost.h"

namespace {

class CloneProcedures : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The two ints merely lend distinct non-null addresses. No picture stands behind either
        // pointer, so neither may be used as one in these tests.
        host.main_drawing_picture = reinterpret_cast<picture*>(&layer);
        host.main_drawing_buffer = reinterpret_cast<picture*>(&document);
        // Levels are 16.16 fixed point: 0x10000 is full strength and 0x8000 is half.
        set_brush_state_opacity(0x10000);
        set_brush_state_grain(0x10000);
        host.BSR.write_transparency = 0;
        host.bdef.clone_flags = 0;
    }
    // Gives every pixel the same destination, source, grain and mask; coverage alone varies along
    // the run. It must be called again before each independent case, because the procedures write
    // into dest.
    void message(SInt16 mode, std::vector<UInt8> coverage, UInt32 pixel, UInt32 source,
                 UInt8 grain = 255, UInt8 mask = 255) {
        const size_t n = coverage.size();
        // The message stores raw pointers, so the data is kept in members that outlive this call.
        // The pointers are taken after the vectors are filled, since assigning may move their
        // storage.
        cov = coverage;
        dest.assign(n, pixel);
        clone.assign(n, source);
        grains.assign(n, grain);
        // The mask level sits in the top byte of its 32-bit pixel: 170 is stored as 0xAA000000.
        masks.assign(n, UInt32(mask) << 24);
        // Starting from an empty message also drops a depth pointer left by an earlier case.
        msg = VectorBrushMessage{};
        msg.flags = UInt16(mode) | kVectorGrainPresent | kVectorClonePresent;
        msg.count = SInt16(n);
        msg.dest = dest.data();
        msg.coverage = cov.data();
        msg.grain = grains.data();
        msg.mask = masks.data();
        msg.clone = clone.data();
    }
    // Moves c toward t by w / 32768. Adding 16384, half the divisor, rounds to nearest: toward(0,
    // 255, 16384) is 4194304 >> 15 = 128, where the plain product would give 127.
    static SInt32 toward(SInt32 c, SInt32 t, SInt32 w) { return c + ((w * (t - c) + 16384) >> 15); }
    int layer = 0, document = 0;
    std::vector<UInt32> dest, clone, masks;
    std::vector<UInt8> cov, grains;
    VectorBrushMessage msg{};
};

TEST_F(CloneProcedures, GrainTwinsPaintTheSourceAsTheirOpacityTwinsPaintTheColour) {
    struct Twin {
        BrushVectorProc clone, colour;
    } twins[] = {{grain_clone_opacity, grain_pen_opacity},
                 {grain_clone_bandpass_opacity, grain_bandpass_opacity}};
    set_brush_state_opacity(0xB000);
    set_brush_state_grain(0x9000);
    for (const Twin& t : twins)
        for (SInt16 mode : {1, 2, 3})
            for (UInt8 g : {UInt8(0), UInt8(90), UInt8(250)}) {
                SCOPED_TRACE(::testing::Message() << "mode " << mode << " grain " << int(g));
                message(mode, {0, 40, 128, 255}, 0x40102030, 0x00C0A080, g, 170);
                t.clone(&msg, &host.BSR);
                // Copied out because the next message() refills dest for the colour twin.
                const std::vector<UInt32> cloned = dest;
                // The source is 0 this time, so the colour twin can match only through the current
                // colour, which is set to the value the clone twin had as its source.
                message(mode, {0, 40, 128, 255}, 0x40102030, 0, g, 170);
                set_brush_state_cur_color(0x00C0A080);
                t.colour(&msg, &host.BSR);
                EXPECT_EQ(cloned, dest);
            }
}

TEST_F(CloneProcedures, WeightsByHandAndASourceEqualToTheDestinationChangesNothing) {
    set_brush_state_opacity(0x8000);
    message(1, {200}, 0x00000000, 0x00FF8040);
    clone_pen_opacity(&msg, &host.BSR);
    // Coverage times opacity gives a weight in 32768ths; 64 is half of the 128 that the shift
    // divides by, so the weight is rounded.
    const SInt32 w = (200 * host.BSR.opacity_16447 + 64) >> 7;
    EXPECT_EQ(dest[0], UInt32(toward(0, 255, w) << 16 | toward(0, 128, w) << 8 | toward(0, 64, w)));
    message(2, {200}, 0x00000000, 0x00FF8040, 255, 100);
    clone_flat_overwrite(&msg, &host.BSR);
    // The factor is the mask byte, 100, and not the coverage of 200: in mode 2 the flat overwrite
    // is expected to take its weight from the mask.
    const SInt32 wf = (100 * host.BSR.opacity_16447 + 64) >> 7;
    EXPECT_EQ((dest[0] >> 16) & 0xFF, UInt32(toward(0, 255, wf)));
    for (BrushVectorProc p :
         {clone_flat_overwrite, clone_pen_opacity, grain_clone_opacity, grain_clone_bandpass_opacity}) {
        // Source and destination agree in red, green and blue but not in the top byte, so this
        // also checks that 0x22 survives when clone_flags is 0.
        message(1, {255, 3}, 0x22446688, 0x00446688);
        p(&msg, &host.BSR);
        EXPECT_EQ(dest, std::vector<UInt32>(2, 0x22446688u));
    }
    // The bandpass paints nothing where the grain is eight times the coverage level.
    message(1, {16}, 0x00000000, 0x00FFFFFF, 128);
    grain_clone_bandpass_opacity(&msg, &host.BSR);
    EXPECT_EQ(dest[0], 0u);
}

TEST_F(CloneProcedures, TheSourceSelectionIsObeyedOrCopied) {
    host.bdef.clone_flags = 1;  // obey
    message(1, {255, 255}, 0x00000000, 0x7FFFFFFF);
    // Writes through the storage the message already points to, so the two pixels differ in
    // nothing but the source's top byte, 0x7F against 0x80.
    clone.back() = 0x80FFFFFF;
    clone_flat_overwrite(&msg, &host.BSR);
    EXPECT_NE(dest[0], 0u);  // 127 paints
    EXPECT_EQ(dest[1], 0u);  // 128 is left alone
    message(1, {255}, 0x00000000, 0x80FF0000);
    clone_pen_opacity(&msg, &host.BSR);
    // The source's mask byte is 0x80 = 128, which leaves 255 - 128 = 127 parts of 255 of the
    // ordinary weight.
    const SInt32 w = (127 * ((255 * host.BSR.opacity_16447 + 64) >> 7)) / 255;
    // The shift leaves the top byte in the compared value, so that byte must be 0 as well.
    EXPECT_EQ(dest[0] >> 16, UInt32(toward(0, 255, w)));

    host.bdef.clone_flags = 2;  // copy
    message(1, {255, 0}, 0xC0000000, 0x00FFFFFF);
    clone_pen_opacity(&msg, &host.BSR);
    EXPECT_EQ(dest[0] >> 24, 0u);     // the smaller mask byte
    EXPECT_EQ(dest[1], 0xC0000000u);  // not painted, not changed
}

// A coding that marks what it stores, so a test sees which path a pixel took.
const TransparencyCoding kMarking{
    [](UInt32 p, short& t, short& r, short& g, short& b) {
        // Both readers drop the top byte and report t as 0, so a 0xAB mark never feeds back into
        // the colour.
        t = 0;
        r = short((p >> 16) & 0xFF);
        g = short((p >> 8) & 0xFF);
        b = short(p & 0xFF);
        return true;
    },
    [](UInt32 p, int, short& t, short& r, short& g, short& b) {
        t = 0;
        r = short((p >> 16) & 0xFF);
        g = short((p >> 8) & 0xFF);
        b = short(p & 0xFF);
        return true;
    },
    [](UInt32* p, int, int r, int g, int b) { *p = 0xAB000000u | UInt32(r << 16 | g << 8 | b); }};

TEST_F(CloneProcedures, CopyingTheSourceSelectionSkipsTheTransparencyLayerExceptForTheMaskedOverwrite) {
    // The coding is a global, so it is put back at the end; a fatal assertion in between would
    // leave kMarking installed for later tests.
    const TransparencyCoding* saved = gTransparencyCoding;
    install_transparency_coding(&kMarking);
    host.BSR.write_transparency = 1;
    for (SInt16 mode : {1, 2, 3}) {
        host.bdef.clone_flags = 2;
        message(mode, {255}, 0x00000000, 0x00FFFFFF, 255, 128);
        clone_pen_opacity(&msg, &host.BSR);
        EXPECT_NE(dest[0] >> 24, 0xABu) << mode;  // plain channels
        EXPECT_GT((dest[0] >> 16) & 0xFF, 0u) << mode;
        message(mode, {255}, 0x00000000, 0x00FFFFFF, 255, 128);
        clone_flat_overwrite(&msg, &host.BSR);
        // The mark is expected in modes 2 and 3 and must be absent in mode 1, even though
        // clone_flags is 2 throughout.
        EXPECT_EQ(dest[0] >> 24 == 0xAB, mode != 1) << mode;
        host.bdef.clone_flags = 0;  // without copying, the layer's coding is used
        message(mode, {255}, 0x00000000, 0x00FFFFFF, 255, 128);
        clone_pen_opacity(&msg, &host.BSR);
        EXPECT_EQ(dest[0] >> 24, 0xABu) << mode;
    }
    install_transparency_coding(saved);
}

class DepthProcedures : public CloneProcedures {
protected:
    // Calls message() first because that clears the whole message; setting msg.depth earlier would
    // lose it. The source is white, which the lightness and saturation cases rely on.
    void depth(SInt16 mode, std::vector<UInt8> coverage, SInt32 height, UInt8 mask = 255) {
        message(mode, coverage, 0, 0x00FFFFFF, 255, mask);
        heights.assign(coverage.size(), with_depth_height(0, height));
        msg.depth = heights.data();
    }
    SInt32 h(size_t i) const { return depth_height(heights[i]); }
    std::vector<UInt32> heights;
};

TEST_F(DepthProcedures, PenBuildsAndDigsWithinTheRange) {
    host.BSR.depth_8_8 = 0x100;
    host.BSR.smoothing = 0;
    host.BSR.z_drawing_mask = 2;
    depth(1, {255, 0}, 0);
    vp_pen(&msg, &host.BSR);
    EXPECT_EQ(h(0), 511);  // (256 x 65535) >> 15
    EXPECT_EQ(h(1), 0);
    // 0xFFF0 is 65520, and adding 511 would pass 65535, so the height stops at the top of its
    // range.
    depth(1, {255}, 0xFFF0);
    vp_pen(&msg, &host.BSR);
    EXPECT_EQ(h(0), 0xFFFF);
    host.BSR.z_drawing_mask = 2 | 8;  // dig
    // Digging 511 out of 100 would go below zero, so the height stops at 0.
    depth(1, {255}, 100);
    vp_pen(&msg, &host.BSR);
    EXPECT_EQ(h(0), 0);
    // Mode 3 with a mask byte of 255 adds nothing.
    host.BSR.z_drawing_mask = 2;
    depth(3, {255}, 1000, 255);
    vp_pen(&msg, &host.BSR);
    EXPECT_EQ(h(0), 1000);
}

TEST_F(DepthProcedures, SmoothingPullsTowardTheAverageAndLimitNeverCrossesTheMiddle) {
    host.BSR.depth_8_8 = 0;
    host.BSR.smoothing = 0x8000;
    host.BSR.smoothing_8_8 = 0x80;
    z_average = 0x9000;
    depth(1, {255}, 0x1000);
    vp_pen(&msg, &host.BSR);
    // The gap is 32768; scaled by 65535 / 65536 it truncates to 32767, and half of that to 16383,
    // so the result is 4096 + 16383 = 20479, one short of the exact midpoint.
    EXPECT_EQ(h(0), 0x1000 + ((0x80 * ((SInt64(0x9000 - 0x1000) * 65535) >> 16)) >> 8));
    host.BSR.smoothing = 0;
    host.BSR.depth_8_8 = 0x7FFF;
    depth(1, {255, 255}, 0x9000);
    // One height starts above the middle and one below. The depth is large enough to overshoot
    // from either side, so both must stop at 0x8000.
    heights[1] = with_depth_height(0, 0x7000);
    vp_pen_limit(&msg, &host.BSR);
    EXPECT_EQ(h(0), 0x8000);
    EXPECT_EQ(h(1), 0x8000);
}

TEST_F(DepthProcedures, GrainLightnessSaturationAndWellSteps) {
    host.BSR.depth_8_8 = 0x100;
    host.BSR.smoothing = 0;
    host.BSR.z_drawing_mask = 2;
    depth(1, {255}, 0);
    grains[0] = 128;
    vp_pen_grain(&msg, &host.BSR);
    // Works out to (128 x 65535) >> 15 = 255, about half of the 511 that the pen without grain
    // adds.
    EXPECT_EQ(h(0), (128 * ((256 * 65535) >> 8)) >> 15);
    // A white source with "Invert" adds nothing; its lightness does without.
    host.BSR.z_drawing_mask = 2 | 4;
    depth(1, {255}, 0);
    vp_clone(&msg, &host.BSR);
    EXPECT_EQ(h(0), 0);
    host.BSR.z_drawing_mask = 2;
    // The height is still 0 from the inverted run, so no new message is needed.
    vp_clone(&msg, &host.BSR);
    // 65535 >> 4 is 4095, and 4095 x 65535 >> 19 gives 511, the same step as a full pen.
    EXPECT_EQ(h(0), ((65535 >> 4) * ((256 * 65535) >> 8)) >> 19);
    // Saturation: pure red is fully saturated, white not at all.
    depth(1, {255}, 0);
    clone[0] = 0x00FF0000;
    vp_weaving(&msg, &host.BSR);
    EXPECT_GT(h(0), 0);
    depth(1, {255}, 0);
    vp_weaving(&msg, &host.BSR);
    EXPECT_EQ(h(0), 0);
    // The well: its height less one at full amount.
    depth(1, {255}, 0x100);
    // For this procedure the clone pixel carries a height rather than a colour.
    clone[0] = with_depth_height(0, 0x4000);
    vp_vector(&msg, &host.BSR);
    // The old height of 0x100 has weight 0 and drops out; 65535 x 16384 >> 16 truncates to 16383.
    EXPECT_EQ(h(0), (65535 * 0x4000 + 0 * 0x100) >> 16);
}

}  // namespace
