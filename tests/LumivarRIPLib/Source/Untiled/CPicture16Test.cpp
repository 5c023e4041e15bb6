/*
 * Checks 16-bit pictures, whose pixels hold one alpha bit and three colours from 0 to 31, through
 * slicing, filling, mask exchange, compositing, sampling and blurs. An alpha bit of 1 means
 * covered, the reverse of the 32-bit pictures, where a top byte of 0 is opaque. Pixels are built
 * with P and compared as whole words, so a wrong alpha bit fails a test just as a wrong colour
 * does.
 */
#include <gtest/gtest.h>

#include <vector>

#include "LumivarRIPLib/Source/Untiled/CPicture16.h"
#include "tests/support/platform/MemoryTesting.h"

namespace {

constexpr long kPixel = 65536;

Pixel16 P(unsigned a, unsigned r, unsigned g, unsigned b) {
    Pixel16 p;
    p.Init(UInt16(a), UInt16(r), UInt16(g), UInt16(b));
    return p;
}

std::vector<UInt16> Values(const CPicture16& p) {
    std::vector<UInt16> v;
    for (long y = 0; y < p.Height(); ++y)
        for (long x = 0; x < p.Width(); ++x)
            v.push_back(p.GetPixelDirect(short(x), short(y)).Get());
    return v;
}

TEST(CPicture16, RowsAndSubSlices) {
    CRect r(0, 0, 4, 10);
    CPicture16 p(&r);
    ASSERT_TRUE(p.IsValid());
    EXPECT_EQ(p.RowBytes(), 20);
    // The increment counts pixels, not bytes: 20 bytes at 2 bytes a pixel.
    EXPECT_EQ(p.RowIncrement(), 10);
    CRect sub(1, 3, 3, 7);
    CPicture16 view;
    p.SubSlice(&r, &sub, &view);
    // BaseAddress counts in bytes: one row of 20, plus 3 columns × 2.
    EXPECT_EQ(view.BaseAddress(), p.BaseAddress() + 20 + 6);
    EXPECT_EQ(view.Width(), 4);
    EXPECT_EQ(view.Height(), 2);
    EXPECT_FALSE(view.OwnsPixels());

    // The limit makes just the next picture fail to get memory. It is then used as the target and
    // as the source of a composite, and neither may touch pixels.
    TestSetMemoryLimit(TestAllocatedBytes());
    CPicture16 starved(&r);
    TestSetMemoryLimit(-1);
    EXPECT_FALSE(starved.IsValid());
    starved.Fill(P(1, 1, 1, 1));
    starved.Defocus(3 * kPixel);
    starved.Composite16(&p, 0, kPixel);
    p.Composite16(&starved, 0, kPixel);
    EXPECT_EQ(starved.RowPointer(0), nullptr);
}

TEST(CPicture16, FillMixAndCollapse) {
    // Weight 0 returns the first colour, but the alpha bit comes back 0 although both inputs have
    // it set; a caller that needs coverage has to set it again.
    EXPECT_EQ(mix_colors16(P(1, 31, 0, 7), P(1, 0, 31, 7), 0).Get(), P(0, 31, 0, 7).Get());
    // Half of 31 is 15.5, which rounds up to 16.
    EXPECT_EQ(mix_colors16(P(1, 0, 0, 0), P(1, 31, 31, 31), 32768).Get(), P(0, 16, 16, 16).Get());

    CRect r(0, 0, 1, 4);
    CPicture16 p(&r);
    p.Fill(P(0, 0, 0, 0));
    // Just bit 0 of the argument reaches the alpha bit; the colours are kept.
    p.FillMask(3);
    EXPECT_EQ(Values(p), std::vector<UInt16>(4, P(1, 0, 0, 0).Get()));
    p.FillMask(2);  // bit 0 of 2 is clear
    EXPECT_EQ(Values(p), std::vector<UInt16>(4, 0));

    CMask8 m(&r);
    const UInt8 coverage[4] = {100, 200, 100, 0};
    for (int x = 0; x < 4; ++x) m.RowPointer(0)[x] = coverage[x];
    // The one covered pixel. It shares coverage 100 with pixel 0, so the two results show that a
    // transparent pixel takes the colour whole while a covered one is mixed.
    p.RowPointer(0)[2] = P(1, 0, 0, 0);
    p.CollapseShadow(&m, kPixel, P(0, 31, 31, 31));
    // Transparent pixels take the colour, covered when e > 127; a covered pixel moves by
    // ⌊(100 × 257 × 31 + 32768) / 65536⌋ = 12.
    EXPECT_EQ(Values(p), (std::vector<UInt16>{P(0, 31, 31, 31).Get(), P(1, 31, 31, 31).Get(),
                                              P(1, 12, 12, 12).Get(), 0}));

    CMask8 out(&r);
    // One alpha bit can give just the two ends of the mask's range, 0 and 255.
    p.ExtractMask(&out);
    EXPECT_EQ(out.GetMPixelDirect(0, 0), 0);
    EXPECT_EQ(out.GetMPixelDirect(1, 0), 255);
}

TEST(CPicture16, GradationKeepsAlpha) {
    CRect r(0, 0, 4, 1);
    CPicture16 p(&r);
    p.Fill(P(1, 0, 0, 0));
    // The weights are the squares of 1, 3/4, 1/2 and 1/4 in 4096ths, and products round down: 31 ×
    // 2304 / 4096 = 17.4 becomes 17.
    p.OverlayGradation(P(0, 31, 31, 31), 0, 0.0, 1.0, 0);  // 31 × 4096, 2304, 1024, 256 / 4096
    EXPECT_EQ(Values(p), (std::vector<UInt16>{P(1, 31, 31, 31).Get(), P(1, 17, 17, 17).Get(),
                                              P(1, 7, 7, 7).Get(), P(1, 1, 1, 1).Get()}));
}

TEST(CPicture16, CompositesCoveredPixels) {
    CRect r(0, 0, 1, 2);
    CPicture16 src(&r), dst(&r);
    src.RowPointer(0)[0] = P(1, 31, 0, 0);
    src.RowPointer(0)[1] = P(0, 0, 31, 0);
    dst.Fill(P(1, 0, 0, 31));
    src.Composite16(&dst, 0, kPixel);
    EXPECT_EQ(Values(dst), (std::vector<UInt16>{P(1, 31, 0, 0).Get(), P(1, 0, 0, 31).Get()}));
}

TEST(CPicture16, SamplesWrapAtTheLastColumn) {
    CRect r(0, 0, 1, 2);
    CPicture16 p(&r);
    p.RowPointer(0)[0] = P(1, 0, 0, 0);
    p.RowPointer(0)[1] = P(1, 31, 31, 31);
    // Half a pixel past the last column mixes white with the black of column 0: 15.5 rounds to 16.
    EXPECT_EQ(p.GetPixelInterpolated(1.5f, 0.0f).Get(), P(1, 16, 16, 16).Get());
    EXPECT_EQ(p.GetPixelInterpolated(1.0f, 0.0f).Get(), P(1, 31, 31, 31).Get());
}

// One full [1 2 1] pass: colours count a tap beyond the edge as 0, and a pixel stays covered
// only when its three taps are.
TEST(CPicture16Blur, DefocusOfOnePoint) {
    CRect r(0, 0, 3, 3);
    CPicture16 p(&r);
    // Everything starts covered, so an alpha of 0 afterwards comes from a tap beyond the edge. The
    // colours are 31 / 16, 62 / 16 and 124 / 16, rounded down to 1, 3 and 7.
    p.Fill(P(1, 0, 0, 0));
    p.RowPointer(1)[1] = P(1, 31, 31, 31);
    p.Defocus(2 * kPixel);
    const UInt16 corner = P(0, 1, 1, 1).Get(), side = P(0, 3, 3, 3).Get();
    EXPECT_EQ(Values(p), (std::vector<UInt16>{corner, side, corner, side, P(1, 7, 7, 7).Get(), side,
                                              corner, side, corner}));
}

TEST(CPicture16Blur, MotionBlurOfAViewLeavesItsMemory) {
    CRect r(0, 0, 3, 5), frame(0, 0, 3, 5), sub(0, 1, 3, 5);
    CPicture16 owner(&r);
    owner.Fill(P(1, 0, 0, 0));
    // Column 3 of the owner is column 2 of the view, which begins at column 1.
    owner.RowPointer(1)[3] = P(1, 31, 31, 31);
    CPicture16 view;
    owner.SubSlice(&frame, &sub, &view);
    unsigned char* const base = owner.BaseAddress();
    view.MotionBlur(2 * kPixel, 0);
    EXPECT_EQ(owner.BaseAddress(), base);
    EXPECT_EQ(owner.GetPixelDirect(0, 1).Get(), P(1, 0, 0, 0).Get());  // outside the view
    // Inside the view the white pixel is column 2: (p + average) >> 1 gives 15 beside it.
    EXPECT_EQ(view.GetPixelDirect(2, 1).Red(), 15);
    // Beside the white pixel p is 0 and the average of its neighbours is 31 >> 1 = 15, so (0 + 15)
    // >> 1 = 7.
    EXPECT_EQ(view.GetPixelDirect(1, 1).Red(), 7);
    EXPECT_EQ(view.GetPixelDirect(3, 1).Red(), 7);
}

}  // namespace
