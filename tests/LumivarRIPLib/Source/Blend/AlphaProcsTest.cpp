// The premultiplied mask_flat_alpha procedures at their corners. Single-precision truncation may
// leave a channel one below the exact value, so channels are compared with that allowance.
#include "LumivarRIPLib/Source/Blend/AlphaBlend.h"
#include "LumivarRIPLib/Source/Blend/Dissolve.h"
#include "tests/LumivarRIPLib/Source/Blend/BlendTestSupport.h"

namespace {

// Mask byte exact; each channel equal to the expected one or one below it.
::testing::AssertionResult NearWord(UInt32 got, UInt32 expect) {
    bool ok = (got >> 24) == (expect >> 24);
    for (int shift = 0; shift < 24; shift += 8) {
        const int g = int((got >> shift) & 0xFF), e = int((expect >> shift) & 0xFF);
        ok = ok && (g == e || g == e - 1);
    }
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Hex(got) << " is not near " << Hex(expect);
}

struct AlphaFamily {
    const char* name;
    FloatCombineProc proc;
    UInt32 half;  // opaque (100, 255, 30) at op 32768 over opaque (200, 60, 0); 0 if not listed
};

#define ALPHA(family, half) \
    { #family, RIP_fc_##family##_mask_flat_alpha, half }
const AlphaFamily kFamilies[] = {
    ALPHA(opacity, 0x00969D0F),
    ALPHA(mul, 0x008B3C00),
    ALPHA(screen, 0x00D29D0F),
    ALPHA(overlay, 0x00C25A00),
    ALPHA(darken, 0x00963C00),
    ALPHA(lighten, 0x00C89D0F),
    ALPHA(difference, 0x00967F0F),
    ALPHA(rev, 0x007F7F7F),
    ALPHA(soft_light, 0),
    ALPHA(hard_light, 0),
    ALPHA(zb, 0),
    ALPHA(hue, 0),
    ALPHA(saturation, 0),
    ALPHA(color, 0),
    ALPHA(luminosity, 0),
    ALPHA(colorize, 0),
    ALPHA(psc, 0),
    ALPHA(dissolve, 0),
};
#undef ALPHA

UInt32 RunFamily(const AlphaFamily& f, unsigned short op, UInt32 dst, UInt32 src) {
    SetDissolvePosition(0, 0);  // hash 0: the dissolve variant composites the pixel
    return BlendOne(f.proc, op, dst, src);
}

TEST(AlphaBlend, Corners) {
    for (const AlphaFamily& f : kFamilies) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(Hex(RunFamily(f, 65535, 0xFF000000, 0xFF000000)), Hex(0xFF000000))
            << "both transparent";
        EXPECT_EQ(Hex(RunFamily(f, 65535, 0xFF123456, 0xFF654321)), Hex(0xFF000000))
            << "both transparent, colours dropped";
        EXPECT_TRUE(NearWord(RunFamily(f, 65535, 0x40FFFFFF, 0xFF64FF1E), 0x40FFFFFF))
            << "transparent source keeps the destination";
        EXPECT_TRUE(NearWord(RunFamily(f, 65535, 0xFF000000, 0x0064FF1E), 0x0064FF1E))
            << "opaque source over a transparent destination";
        if (f.half) {
            EXPECT_TRUE(NearWord(RunFamily(f, 32768, 0x00C83C00, 0x0064FF1E), f.half)) << "half";
        }
    }
}

TEST(AlphaBlend, WhiteUnderTransparentSourceMayLoseOne) {
    CombineSelection::SetOpacity(65535);
    EXPECT_TRUE(NearWord(BlendOne(RIP_fc_opacity_mask_flat_alpha, 65535, 0x40FFFFFF, 0xFF000000),
                         0x40FFFFFF));
}

TEST(AlphaBlend, HalfTransparentSourceOverTransparentDestinationGivesItsAlpha) {
    // Alpha 1 - 128/255 comes back as mask byte 128; soft light counts m as 0 there.
    EXPECT_TRUE(NearWord(BlendOne(RIP_fc_opacity_mask_flat_alpha, 65535, 0xFF000000, 0x80FF8000),
                         0x80FF8000));
    EXPECT_TRUE(NearWord(BlendOne(RIP_fc_soft_light_mask_flat_alpha, 65535, 0xFF000000, 0x80FF8000),
                         0x80FF8000));
}

// Over a wholly clear destination the normal procedure gives the source's own colour, never a
// level below it, at every coverage and opacity: a picture laid over a clear canvas and read
// back, again and again, keeps its colours. At full opacity its mask byte is kept too.
TEST(AlphaBlend, ASourceOverAClearDestinationKeepsItsColourExactly) {
    for (const unsigned short op : {65535, 32768}) {
        for (const UInt32 clear : {0xFF000000u, 0xFF123456u}) {
            for (UInt32 m = 0; m < 255; ++m) {
                for (UInt32 v = 0; v < 256; ++v) {
                    const UInt32 src = m << 24 | v << 16 | (255 - v) << 8 | ((v * 7 + m) & 255);
                    const UInt32 got = BlendOne(RIP_fc_opacity_mask_flat_alpha, op, clear, src);
                    ASSERT_EQ(Hex(got & 0x00FFFFFFu), Hex(src & 0x00FFFFFFu)) << "op " << op;
                    if (op == 65535) ASSERT_EQ(got >> 24, m) << Hex(src);
                }
            }
        }
    }
}

TEST(AlphaBlend, LighterSourceWithEqualLuminancePutsTheDestinationOnTop) {
    // Equal luminance: the destination (mask byte 64) takes the opacity and lies over a
    // transparent source; at op 32768 its alpha 191/255 halves, mask byte 255 - 95.5.
    const UInt32 got = BlendOne(RIP_fc_zb_mask_flat_alpha, 32768, 0x403B0000, 0xFF001E00);
    EXPECT_EQ(got >> 24, 159u) << Hex(got);
    EXPECT_TRUE(NearWord(got, 0x9F3B0000));
}

TEST(AlphaBlend, Conversions) {
    float a, r, g, b;
    RIP_premultiply_alpha(0xFF102030, &a, &r, &g, &b);
    EXPECT_EQ(a, 0.0f);
    RIP_premultiply_alpha(0x00FF0000, &a, &r, &g, &b);
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(RIP_unpremultiply_alpha(0.0f, 0.5f, 0.5f, 0.5f), 0xFF000000u);
    // Channels above the alpha cannot spill into the neighbouring byte.
    EXPECT_EQ(RIP_unpremultiply_alpha(0.5f, 0.6f, 0.0f, -1.0f) & 0x00FFFFFF, 0x00FF0000u);
    EXPECT_EQ(ClampChannel(-0.5f), 0.0f);
    EXPECT_EQ(ClampChannel(2.0f), 1.0f);
    short m, cr, cg, cb;
    RIP_getARGB(0x80FF0102, &m, &cr, &cg, &cb);
    EXPECT_EQ(m, 128);
    EXPECT_EQ(cr, 255);
    EXPECT_EQ(cg, 1);
    EXPECT_EQ(cb, 2);
}

}  // namespace
