// The integer families against values worked out by hand. Unless a case says otherwise the
// destination is (200, 60, 0) with mask byte 0x40 and the source (100, 255, 30); "transparent"
// is mask_flat with S = 255, "opaque" mask_flat with S = 0 at full opacity (W = 65534 or op),
// "half" unmask_flat at op = 32768.

#include <algorithm>

#include "LumivarRIPLib/Source/Blend/BlendChannels.h"
#include "LumivarRIPLib/Source/Blend/Dissolve.h"
#include "LumivarRIPLib/Source/ColorConversions.h"
#include "tests/LumivarRIPLib/Source/Blend/BlendTestSupport.h"

namespace {

// The mask byte 0x40 differs from those of all three sources, so a procedure that wrote the
// source's mask byte into the destination would fail.
constexpr UInt32 kDst = 0x40C83C00;
constexpr UInt32 kSrcOpaque = 0x0064FF1E;
constexpr UInt32 kSrcClear = 0xFF64FF1E;
// Used with unmask_flat, which must ignore this 0x80: were it read as coverage, the mix would no
// longer be halfway.
constexpr UInt32 kSrcHalf = 0x8064FF1E;

// Expands to three table rows; the last two arguments are the expected words. The transparent row
// expects the destination unchanged in every family. The half row lies midway between the
// destination and the family's full result: for opacity, red (200 + 100) / 2 = 150 = 0x96 and
// green 157.5 cut to 157 = 0x9D.
#define CORNERS(family, opaque, half)                                               \
    {"transparent", RIP_fc_##family##_mask_flat, 65535, kDst, kSrcClear, kDst},     \
        {"opaque", RIP_fc_##family##_mask_flat, 65535, kDst, kSrcOpaque, opaque}, { \
        "half", RIP_fc_##family##_unmask_flat, 32768, kDst, kSrcHalf, half          \
    }

TEST(BlendFamilies, Opacity) {
    const BlendCase cases[] = {
        CORNERS(opacity, 0x4064FF1E, 0x40969D0F),
        // An opaque pixel mixes at exactly op (32770 moves 255 by 128), not op - 1.
        {"opaque at op", RIP_fc_opacity_mask_flat, 32770, 0x00000000, 0x000000FF, 0x00000080},
        {"spec example", RIP_fc_opacity_unmask_flat, 65535, 0x7F0000FF, 0x00FF0000, 0x7FFF0000},
        {"mask_norm", RIP_fc_opacity_mask_norm, 65535, 0xFF000000, 0x000000FF, 0xFF0000FD},
    };
    ExpectTable(cases);
}

// The opacity is 0 in each row, yet the source still arrives: this family takes its weight from
// the mask bytes alone. In the half row S = 127 leaves a coverage of 128 of 255, which moves blue
// from 0 to 128.
TEST(BlendFamilies, Max) {
    const BlendCase cases[] = {
        {"transparent", RIP_fc_max_mask_flat, 0, kDst, kSrcClear, kDst},
        {"opaque copies", RIP_fc_max_mask_flat, 0, kDst, kSrcOpaque, 0x4064FF1E},
        {"unmask copies whatever S", RIP_fc_max_unmask_flat, 0, kDst, kSrcClear, 0x4064FF1E},
        {"half", RIP_fc_max_mask_flat, 0, 0x00000000, 0x7F0000FF, 0x00000080},
        {"mask_norm", RIP_fc_max_mask_norm, 0, 0xFF000000, 0x000000FF, 0xFF0000FD},
    };
    ExpectTable(cases);
}

// Each variant's weight: S = 64, D = 192, a blue channel moved from 0 toward 255.
TEST(BlendFamilies, VariantWeights) {
    // unmask ignores S, invmask weighs by S = 64 and mask by 255 - S = 191; norm then scales by D
    // / 255 and inv by (255 - D) / 255. So mask_norm is 191 * 192 / 255 = 143.8, listed as 143,
    // and invmask_inv is 64 * 63 / 255 = 15.8, listed as 16.
    const UInt32 dst = 0xC0000000, src = 0x400000FF;
    struct Row {
        const char* what;
        FloatCombineProc opacity, max;
        UInt32 blue;
    };
    const Row rows[] = {
        {"unmask_flat", RIP_fc_opacity_unmask_flat, RIP_fc_max_unmask_flat, 255},
        {"unmask_norm", RIP_fc_opacity_unmask_norm, RIP_fc_max_unmask_norm, 192},
        {"unmask_inv", RIP_fc_opacity_unmask_inv, RIP_fc_max_unmask_inv, 63},
        {"invmask_flat", RIP_fc_opacity_invmask_flat, RIP_fc_max_invmask_flat, 64},
        {"invmask_norm", RIP_fc_opacity_invmask_norm, RIP_fc_max_invmask_norm, 48},
        {"invmask_inv", RIP_fc_opacity_invmask_inv, RIP_fc_max_invmask_inv, 16},
        {"mask_flat", RIP_fc_opacity_mask_flat, RIP_fc_max_mask_flat, 191},
        {"mask_norm", RIP_fc_opacity_mask_norm, RIP_fc_max_mask_norm, 143},
        {"mask_inv", RIP_fc_opacity_mask_inv, RIP_fc_max_mask_inv, 47},
    };
    // At full opacity both families must give the same blue, since only the mask weight is left to
    // differ. D's byte 0xC0 has to survive in every variant.
    for (const Row& r : rows) {
        EXPECT_EQ(BlendOne(r.opacity, 65535, dst, src), 0xC0000000 | r.blue) << r.what;
        EXPECT_EQ(BlendOne(r.max, 65535, dst, src), 0xC0000000 | r.blue) << r.what;
    }
}

// The values fit a product divided by 256 and floored, not by 255: 200 * 100 gives 78, 60 * 255
// gives 59, and white over white gives 254.
TEST(BlendFamilies, Multiply) {
    const BlendCase cases[] = {
        CORNERS(mul, 0x404E3B00, 0x408B3B00),
        {"white over white", RIP_fc_mul_unmask_flat, 65535, 0x00FFFFFF, 0x00FFFFFF, 0x00FEFEFE},
    };
    ExpectTable(cases);
}

// Red is 200 + 100 - 200 * 100 / 255 = 222 = 0xDE. Black leaves the other colour as it is, so blue
// 0 under 30 gives 30.
TEST(BlendFamilies, Screen) {
    const BlendCase cases[] = {
        CORNERS(screen, 0x40DEFF1E, 0x40D39D0F),
        {"black over black", RIP_fc_screen_unmask_flat, 65535, 0x00000000, 0x00000000, 0},
        {"white over colour", RIP_fc_screen_unmask_flat, 65535, 0x00123456, 0x00FFFFFF, 0x00FFFFFF},
    };
    ExpectTable(cases);
}

// The destination channel chooses the branch. Green 60 is below 128 and doubles the product: 2 *
// 60 * 255 / 255 = 120. Red 200 is above and doubles the inverse product: 255 - 2 * 55 * 155 / 255
// = 188.
TEST(BlendFamilies, Overlay) {
    const BlendCase cases[] = {
        CORNERS(overlay, 0x40BC7800, 0x40C25A00),
        {"d = 128 gives s", RIP_fc_overlay_unmask_flat, 65535, 0x00808080, 0x00102030, 0x00102030},
        {"d = 255 over s = 0", RIP_fc_overlay_unmask_flat, 65535, 0x000000FF, 0x00000000,
         0x000000FE},
    };
    ExpectTable(cases);
}

// Overlay with the roles exchanged: the source channel chooses the branch. Red 100 is below 128,
// so 2 * 100 * 200 / 255 = 156 = 0x9C, where overlay gives 188 for the same pair.
TEST(BlendFamilies, HardLight) {
    const BlendCase cases[] = {
        CORNERS(hard_light, 0x409CFF00, 0x40B29D00),
        {"s = 128 keeps d", RIP_fc_hard_light_unmask_flat, 65535, 0x00102030, 0x00808080,
         0x00102030},
        {"s = 255 over d = 0", RIP_fc_hard_light_unmask_flat, 65535, 0x00000000, 0x000000FF,
         0x000000FE},
    };
    ExpectTable(cases);
}

// A source of 255 moves the destination a quarter of the way to white and a source of 0 a quarter
// of the way to black: 0 becomes 63, 255 becomes 191, and green 60 becomes 60 + 195 / 4 = 108.
TEST(BlendFamilies, SoftLight) {
    const BlendCase cases[] = {
        CORNERS(soft_light, 0x40BE6C00, 0x40C35400),
        {"s = 128 keeps d", RIP_fc_soft_light_unmask_flat, 65535, 0x00102030, 0x00808080,
         0x00102030},
        {"s = 255 over d = 0", RIP_fc_soft_light_unmask_flat, 65535, 0x00000000, 0x000000FF,
         0x0000003F},
        {"s = 0 over d = 255", RIP_fc_soft_light_unmask_flat, 65535, 0x000000FF, 0x00000000,
         0x000000BF},
    };
    ExpectTable(cases);
}

TEST(BlendFamilies, Darken) {
    const BlendCase cases[] = {CORNERS(darken, 0x40643C00, 0x40963C00)};
    ExpectTable(cases);
}

TEST(BlendFamilies, Lighten) {
    const BlendCase cases[] = {CORNERS(lighten, 0x40C8FF1E, 0x40C89D0F)};
    ExpectTable(cases);
}

// The source is weighted before the subtraction, not the result after it. At half, green 255
// becomes 127 and 127 - 60 = 67 = 0x43; mixing 60 with the full difference 195 would give 127. At
// full opacity the source loses one first, so red is 200 - 99 = 101.
TEST(BlendFamilies, Difference) {
    const BlendCase cases[] = {
        CORNERS(difference, 0x4065C21D, 0x4096430F),
        {"op 32768, s = 200 over d = 0", RIP_fc_difference_unmask_flat, 32768, 0x00000000,
         0x000000C8, 0x00000064},
        {"white over black at 65535", RIP_fc_difference_unmask_flat, 65535, 0x00000000, 0x000000FF,
         0x000000FE},
    };
    ExpectTable(cases);
}

// Inverts the destination: 200, 60, 0 become 55, 195, 255. Halfway between a value and its inverse
// is 127.5, so all three channels come out as 127.
TEST(BlendFamilies, Rev) {
    const BlendCase cases[] = {
        CORNERS(rev, 0x4037C3FF, 0x407F7F7F),
        {"source colour unused", RIP_fc_rev_unmask_flat, 65535, 0x0000FF00, 0x00123456, 0x00FF00FF},
    };
    ExpectTable(cases);
}

// Chooses whole pixels by luminance rather than channel by channel. Red 59 and green 30 tie under
// weights of 0.30 and 0.59, and on a tie the destination stays.
TEST(BlendFamilies, LighterSource) {
    const BlendCase cases[] = {
        CORNERS(zb, 0x4064FF1E, 0x40969D0F),
        {"darker source", RIP_fc_zb_unmask_flat, 65535, 0x0064FF1E, 0x00C83C00, 0x0064FF1E},
        {"equal luminance", RIP_fc_zb_unmask_flat, 65535, 0x003B0000, 0x00001E00, 0x003B0000},
    };
    ExpectTable(cases);
}

// The opaque white source would change this word if even one pixel were processed.
TEST(BlendProcedures, CountZeroOrNegativeTouchesNothing) {
    UInt32 dst = 0x12345678;
    UInt32 src = 0x00FFFFFF;
    CombineSelection::SetOpacity(65535);
    RIP_fc_opacity_unmask_flat(&dst, &src, 0);
    RIP_fc_max_unmask_flat(&dst, &src, -5);
    RIP_fc_screen_mask_flat_alpha(&dst, &src, -1);
    EXPECT_EQ(dst, 0x12345678u);
}

TEST(BlendProcedures, MaskViews) {
    // The grey comes from the source's mask byte 0x80, not from its white colour, and the
    // destination keeps its own mask byte.
    EXPECT_EQ(BlendOne(RIP_fc_max_viewmask_flat, 1, 0x40123456, 0x80FFFFFF), 0x40808080u);
    // Mixed halfway toward the grey of S = 0xFE: 0 + 127, 0xFE + 0.
    EXPECT_EQ(BlendOne(RIP_fc_viewmask_flat, 32768, 0x0100FE00, 0xFE000000), 0x017FFE7Fu);
    EXPECT_EQ(BlendOne(RIP_fc_zero_opacity, 65535, 0x01020304, 0x00FFFFFF), 0x01020304u);
}

// The multiply-shift divisions must floor exactly over every product the formulas form.
TEST(BlendChannels, DivisionsAreExactFloors) {
    for (UInt32 x = 0; x <= 255u * 511u; ++x) {
        ASSERT_EQ(rip_blend::Div255(x), x / 255u) << x;
        ASSERT_EQ(rip_blend::Div510(x), x / 510u) << x;
    }
}

}  // namespace

namespace {

// The inlined mixing step must be the colour mixer's arithmetic exactly.
TEST(BlendChannels, MixingStepMatchesTheColourMixer) {
    for (UInt32 w : {0u, 1u, 2u, 255u, 16448u, 32767u, 32768u, 49087u, 65024u, 65534u, 65535u}) {
        for (UInt32 a = 0; a < 256; ++a) {
            for (UInt32 b = 0; b < 256; ++b) {
                // Red carries a against b and blue carries b against a, so a carry between
                // channels would show. The high bit in aw checks that the mask byte is treated
                // alike too.
                const UInt32 aw = 0x80000000u | (a << 16) | b, bw = (b << 16) | a;
                ASSERT_EQ(rip_blend::MixRGB(aw, bw, w), mix_colors(aw, bw, (unsigned short)w))
                    << a << " " << b << " " << w;
            }
        }
    }
}

}  // namespace

namespace {

// Long runs are split where the destination reaches a cache-line boundary: whatever the start,
// every pixel is blended once, exactly as it is on its own.
TEST(BlendProcedures, LongRunsMatchPixelByPixel) {
    // A 64-byte line holds 16 of these words, so starts 0 to 16 cover every offset within a line
    // and the next boundary itself.
    alignas(64) UInt32 row[160], src[160];
    UInt32 state = 7;
    for (int i = 0; i < 160; ++i) {
        state = state * 1664525u + 1013904223u;
        src[i] = state;
        state = state * 1664525u + 1013904223u;
        row[i] = state;
    }
    for (FloatCombineProc proc : {RIP_fc_screen_mask_flat, RIP_fc_max_mask_norm,
                                  RIP_fc_hue_invmask_inv, RIP_fc_dissolve_mask_flat}) {
        for (int start = 0; start < 17; ++start) {
            alignas(64) UInt32 run[160], one[160];
            std::copy(row, row + 160, run);
            std::copy(row, row + 160, one);
            CombineSelection::SetOpacity(40000);
            SetDissolvePosition(start, 3);
            proc(run + start, src + start, short(160 - start));
            for (int i = start; i < 160; ++i) {
                // The dissolve procedure depends on the pixel's position, so each single-pixel
                // call must be given the one that pixel has within the long run.
                SetDissolvePosition(i, 3);
                proc(one + i, src + i, 1);
            }
            // Starts at 0, not at start, so that a write ahead of the run is caught as well.
            for (int i = 0; i < 160; ++i) ASSERT_EQ(run[i], one[i]) << start << " " << i;
        }
    }
}

}  // namespace
