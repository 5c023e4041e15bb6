/*
 * Checks the dissolve blend, which keeps or replaces whole pixels according to a value hashed from
 * their position. SetDissolvePosition sets the seeds, each value read moves DissolveSeedX on by
 * one, and the procedures compare that value with a weight made from the opacity and the masks.
 * Seeds and opacity are shared state, so they have to be set before a run.
 */
#include "LumivarRIPLib/Source/Blend/Dissolve.h"
#include "tests/LumivarRIPLib/Source/Blend/BlendTestSupport.h"

namespace {

TEST(Dissolve, HashValues) {
    EXPECT_EQ(hash(0, 0), 0);
    EXPECT_EQ(hash(1, 1), 30118);
    EXPECT_EQ(hash(100, 200), 6443);
}

// The value is the hash of the current seeds, taken before the column moves: position (1, 1)
// yields hash(1, 1) and leaves the column at 2.
TEST(Dissolve, ValueAdvancesTheColumn) {
    SetDissolvePosition(1, 1);
    EXPECT_EQ(GetDissolveValue(), 30118);
    EXPECT_EQ(DissolveSeedX, 2);
    SetDissolvePosition(100, 200);
    EXPECT_EQ(GetDissolveValue(), 6443);
}

// A pixel is replaced when its value lies below the weight: hash(1, 1) = 30118 is the threshold.
TEST(Dissolve, Corners) {
    // In the top byte 0 is opaque and 0xFF transparent. A replaced pixel takes the source's colour
    // but keeps the 0x40 of dst.
    const UInt32 dst = 0x40C83C00, src = 0x0064FF1E, replaced = 0x4064FF1E;
    struct Row {
        const char* what;
        FloatCombineProc proc;
        unsigned short op;
        UInt32 src, expect;
    };
    const Row rows[] = {
        {"transparent: weight 0", RIP_fc_dissolve_mask_flat, 65535, 0xFF64FF1E, dst},
        {"opaque", RIP_fc_dissolve_mask_flat, 65535, src, replaced},
        {"weight at the value", RIP_fc_dissolve_unmask_flat, 30118, src, dst},
        {"weight above the value", RIP_fc_dissolve_unmask_flat, 30119, src, replaced},
        // D = 64: W = 16447, below the value.
        {"norm by the destination", RIP_fc_dissolve_unmask_norm, 65535, src, dst},
    };
    for (const Row& r : rows) {
        SetDissolvePosition(1, 1);
        EXPECT_EQ(Hex(BlendOne(r.proc, r.op, dst, r.src)), Hex(r.expect)) << r.what;
        // The column moves on even when the pixel is left alone; otherwise a skipped pixel would
        // shift the pattern for the rest of the row.
        EXPECT_EQ(DissolveSeedX, 2) << r.what;
    }
}

TEST(Dissolve, PatternIsFixedToThePosition) {
    UInt32 src[64], once[64], split[64], again[64];
    for (int i = 0; i < 64; ++i) {
        src[i] = 0x00FFFFFF;
        once[i] = split[i] = again[i] = 0x11000000 + UInt32(i);
    }
    CombineSelection::SetOpacity(32768);
    SetDissolvePosition(-20, 7);
    RIP_fc_dissolve_unmask_flat(once, src, 64);
    EXPECT_EQ(DissolveSeedX, 44);
    SetDissolvePosition(-20, 7);
    RIP_fc_dissolve_unmask_flat(again, src, 64);
    SetDissolvePosition(-20, 7);
    RIP_fc_dissolve_unmask_flat(split, src, 25);
    // 25 pixels from column -20 end at column 5, so this run starts where the first one stopped
    // and must continue the same pattern.
    SetDissolvePosition(5, 7);
    RIP_fc_dissolve_unmask_flat(split + 25, src + 25, 39);
    int changed = 0;
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(once[i], again[i]);
        EXPECT_EQ(once[i], split[i]);
        if (once[i] != 0x11000000 + UInt32(i)) {
            ++changed;
            EXPECT_EQ(once[i], 0x11FFFFFFu) << "keeps the destination's mask byte";
        }
    }
    EXPECT_GT(changed, 0);
    EXPECT_LT(changed, 64);
}

TEST(Dissolve, AlphaVariantCompositesAtValueZeroEvenWithWeightZero) {
    // hash(0, 0) = 0 <= W = 0: the fully transparent source is composited, so a transparent
    // destination comes back as transparent black.
    SetDissolvePosition(0, 0);
    EXPECT_EQ(BlendOne(RIP_fc_dissolve_mask_flat_alpha, 65535, 0xFF123456, 0xFF654321),
              0xFF000000u);
    // hash(1, 1) = 30118 > W = 0: untouched.
    SetDissolvePosition(1, 1);
    EXPECT_EQ(BlendOne(RIP_fc_dissolve_mask_flat_alpha, 65535, 0xFF123456, 0xFF654321),
              0xFF123456u);
}

}  // namespace
