/*
 * Checks 32-bit pictures, from colour mixing and gradations through masks, sampling and pattern
 * fetches to blurs and compositing. The top byte of a word is transparency, 0 for opaque and 0xFF
 * for nothing there, and the three lower bytes are colours. Put stores a grid of words, an
 * operation runs on it, and Words reads it back so that transparency and colours are compared
 * together. Some operations round to nearest and others cut off, so the expected values differ by
 * one between similar calls.
 */
#include <gtest/gtest.h>

#include <vector>

#include "LumivarRIPLib/Source/Untiled/CPicture.h"
#include "tests/support/platform/MemoryTesting.h"

namespace {

constexpr long kPixel = 65536;

CPixel W(UInt32 v) { return CPixel{v}; }

std::vector<UInt32> Words(const CPicture& p) {
    std::vector<UInt32> v;
    for (long y = 0; y < p.Height(); ++y)
        for (long x = 0; x < p.Width(); ++x)
            v.push_back(p.GetPixelDirect(short(x), short(y)).Get());
    return v;
}

// Writes in the order Words reads. v is not checked for length and must hold Width × Height words.
void Put(CPicture& p, const std::vector<UInt32>& v) {
    size_t i = 0;
    for (long y = 0; y < p.Height(); ++y)
        for (long x = 0; x < p.Width(); ++x) p.RowPointer(short(y))[x].Put(v[i++]);
}

TEST(CPictureFailure, InvalidPicturesDoNothing) {
    CRect r(0, 0, 2, 2);
    CPicture good(&r);
    good.Fill(W(0x01020304));
    CMask8 mask(&r);
    mask.Fill(255);

    TestSetMemoryLimit(TestAllocatedBytes());
    CPicture starved(&r);
    TestSetMemoryLimit(-1);
    // 33000 columns are more than a signed 16-bit coordinate can reach (32767), so this picture is
    // refused for its size and not for lack of memory.
    CRect huge(0, 0, 1, 33000);
    CPicture cut(&huge);
    for (CPicture* bad : {&starved, &cut}) {
        EXPECT_FALSE(bad->IsValid());
        EXPECT_FALSE(bad->OwnsPixels());
        bad->Fill(W(0));
        bad->Invert();
        bad->Overlay(W(0), kPixel);
        bad->OverlayGradation(W(0), 0, 0.0, 1.0, 0);
        bad->CollapseShadow(&mask, kPixel, W(0));
        bad->MotionBlur(3 * kPixel, 0);
        bad->Defocus(3 * kPixel);
        bad->Composite32(&good, 0, kPixel);
        good.Composite32(bad, 0, kPixel);
        good.Composite8(&mask, bad, 0, kPixel);
        good.CollapseProc(bad, &mask, kPixel);
        good.Copy(bad);
        CFixedPoint2 at(0, 0);
        // An invalid picture reads as 0, which is also the word for opaque black, so validity has
        // to be asked of IsValid and not read from a pixel.
        EXPECT_EQ(bad->GetPixelInterpolated(at).Get(), 0u);
        EXPECT_EQ(bad->GetPixelDirect(0, 0).Get(), 0u);
    }
    EXPECT_EQ(Words(good), std::vector<UInt32>(4, 0x01020304));
}

TEST(CPicture, MixOverlayAndInvert) {
    // The result is opaque whatever the first colour's top byte was. Half of 255 is 127.5, rounded
    // to 0x80.
    EXPECT_EQ(mix_colors(W(0x80000000), W(0x00FFFFFF), 32768).Get(), 0x00808080u);
    EXPECT_EQ(mix_colors(W(0x7F102030), W(0x00FFFFFF), 0).Get(), 0x00102030u);

    CRect r(0, 0, 1, 2);
    CPicture p(&r);
    Put(p, {0x80123456, 0xFF000000});
    p.Overlay(W(0x00FFFFFF), 0);  // colours kept, made opaque
    EXPECT_EQ(Words(p), (std::vector<UInt32>{0x00123456, 0x00000000}));
    // At the capped weight white is still reached, since 255 × 65535 / 65536 = 254.996 rounds to
    // 255.
    p.Overlay(W(0x00FFFFFF), 0x20000);  // beyond full: weight 65535
    EXPECT_EQ(Words(p), (std::vector<UInt32>{0x00FFFFFF, 0x00FFFFFF}));

    Put(p, {0x80123456, 0x00FF00FF});
    p.Invert();
    EXPECT_EQ(Words(p), (std::vector<UInt32>{0x80EDCBA9, 0x0000FF00}));
    // The argument is cut to its low eight bits, so 0x1FF stores 0xFF in the top byte; the colours
    // are kept.
    p.FillMask(0x1FF);
    EXPECT_EQ(Words(p), (std::vector<UInt32>{0xFFEDCBA9, 0xFF00FF00}));
}

TEST(CPicture, Gradations) {
    const double half[4] = {0.5, 0.5, 0.25, 0.75};
    for (short kind = 0; kind < 4; ++kind)
        EXPECT_DOUBLE_EQ(CPicture::InterpolationFunction(kind, 0.5), half[kind]) << kind;
    // A kind beyond those four falls back to the position itself.
    EXPECT_DOUBLE_EQ(CPicture::InterpolationFunction(9, 0.3), 0.3);

    // Weights 4096, 2304, 1024 and 256 from the top: white over black gives 255 × w / 4096.
    CRect r(0, 0, 4, 1);
    CPicture p(&r);
    p.Fill(W(0x80000000));
    // The top byte 0x80 comes through unchanged, and colours round down: 255 × 2304 / 4096 = 143.4
    // is stored as 0x8F.
    p.OverlayGradation(W(0x00FFFFFF), 0, 0.0, 1.0, 0);
    EXPECT_EQ(Words(p), (std::vector<UInt32>{0x80FFFFFF, 0x808F8F8F, 0x803F3F3F, 0x800F0F0F}));

    CRect wide(0, 0, 1, 4);
    CPicture q(&wide);
    q.Fill(W(0));
    q.OverlayGradation(W(0x00FFFFFF), 3, 0.0, 1.0, 0);  // strongest at the right
    EXPECT_EQ(Words(q), (std::vector<UInt32>{0x000F0F0F, 0x003F3F3F, 0x008F8F8F, 0x00FFFFFF}));
    q.Fill(W(0));
    // Direction 4 draws nothing, so the black fill remains.
    q.OverlayGradation(W(0x00FFFFFF), 4, 0.0, 1.0, 0);
    EXPECT_EQ(Words(q), std::vector<UInt32>(4, 0));

    // The lower half of the four-row gradation over a picture of two rows.
    CRect two(0, 0, 2, 1), area(2, 0, 4, 1), span(0, 0, 4, 1), flat(0, 0, 0, 1);
    CPicture lower(&two);
    lower.Fill(W(0));
    lower.OverlayGradation(W(0x00FFFFFF), 0, 0.0, 1.0, 0, area, span);
    EXPECT_EQ(Words(lower), (std::vector<UInt32>{0x003F3F3F, 0x000F0F0F}));
    lower.OverlayGradation(W(0x00FFFFFF), 0, 0.0, 1.0, 0, area, flat);  // no extent: nothing
    EXPECT_EQ(Words(lower), (std::vector<UInt32>{0x003F3F3F, 0x000F0F0F}));
}

TEST(CPicture, CollapseLaysColourThroughAMask) {
    CRect r(0, 0, 1, 5);
    CPicture p(&r);
    CMask8 m(&r);
    Put(p, {0x00000000, 0x80000000, 0x00000000, 0xFF000000, 0x00102030});
    // Coverage is 128, 128, 255, 128, 0.
    for (int x = 0; x < 5; ++x) m.RowPointer(0)[x] = UInt8(x == 2 ? 255 : x == 4 ? 0 : 128);
    // Pixel 1 starts half transparent: 0x80 × 127 / 255 leaves 64 = 0x40. The colour's share is
    // its coverage over the new opacity, 128 / (255 − 64) = 0.67, and 0.67 × 255 gives 0xAB. Pixel
    // 3 was empty, so its share is 128 / 128 and it takes pure white, with 0x7F of transparency
    // left.
    p.CollapseShadow(&m, kPixel, W(0x00FFFFFF));
    EXPECT_EQ(Words(p),
              (std::vector<UInt32>{0x00808080, 0x40ABABAB, 0x00FFFFFF, 0x7FFFFFFF, 0x00102030}));

    CPicture source(&r), q(&r);
    Put(source, {0xFF0000FF, 0xFF00FF00, 0x00FF0000, 0x00FFFFFF, 0x00FFFFFF});
    q.Fill(W(0x00000000));
    // The source's top byte has no effect: pixels 0 and 1 are marked 0xFF there and still lay down
    // their colour at the mask's 128.
    q.CollapseProc(&source, &m, kPixel);
    EXPECT_EQ(Words(q),
              (std::vector<UInt32>{0x00000080, 0x00008000, 0x00FF0000, 0x00808080, 0x00000000}));

    CMask8 extracted(&r);
    p.ExtractMask(&extracted);
    EXPECT_EQ(extracted.GetMPixelDirect(1, 0), 255 - 0x40);
}

TEST(CPicture, Samplers) {
    CRect r(0, 0, 2, 2);
    CPicture p(&r);
    Put(p, {0x00000000, 0x00FFFFFF, 0x00000000, 0x00FFFFFF});
    // Half a pixel past the last column: the float form mixes with column 0, the fixed form
    // repeats the last pixel.
    EXPECT_EQ(p.GetPixelInterpolated(1.5f, 0.0f).Get(), 0x00808080u);
    CFixedPoint2 at(0x18000, 0);
    EXPECT_EQ(p.GetPixelInterpolated(at).Get(), 0x00FFFFFFu);
    // The middle of the four pixels averages to 127.5; this form cuts it to 0x7F, where the float
    // form above rounds to 0x80.
    CFixedPoint2 mid(0x8000, 0x8000);
    EXPECT_EQ(p.GetPixelInterpolated(mid).Get(), 0x007F7F7Fu);
    // The quick form works with six bits a channel, 255 >> 2 = 63, so its results are multiples of
    // 4.
    EXPECT_EQ(p.QuickGetPixelInterpolated(mid).Get(), 0x007C7C7Cu);  // 4 × ⌊(2 × 63) / 4⌋

    // Fractions are in 256ths, 64 across and 192 down, so the four pixels weigh 3/16, 1/16, 9/16
    // and 3/16. Each sets a different byte: the third gives 255 × 9 / 16 = 143 = 0x8F at the top.
    EXPECT_EQ(InterpolatePixels(0x00FF0000, 0x000000FF, 0xFF000000, 0x0000FF00, 64, 192),
              0x8F2F2F0Fu);
    // Even four equal pixels lose their two low bits: 63 × 4 = 252 = 0xFC.
    EXPECT_EQ(QuickInterpolatePixels(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 100, 200),
              0xFCFCFCFCu);
}

TEST(CPicture, MirroredPatternFetch) {
    CRect r(0, 0, 2, 3);
    CPicture p(&r);
    Put(p, {0, 1, 2, 10, 11, 12});
    CPixel out[9];
    const auto words = [&](int n) {
        std::vector<UInt32> v;
        for (int i = 0; i < n; ++i) v.push_back(out[i].Get());
        return v;
    };
    // The columns run forward, then backward, so the edge pixel appears twice and the pattern
    // repeats after twice the width, here 6.
    p.MirrorPatternFetch(0, 0, 9, out);
    EXPECT_EQ(words(9), (std::vector<UInt32>{0, 1, 2, 2, 1, 0, 0, 1, 2}));
    p.MirrorPatternFetch(2, -1, 5, out);  // the second repetition down is row 1 mirrored
    EXPECT_EQ(words(5), (std::vector<UInt32>{10, 10, 11, 12, 12}));
    // Row -1 mirrors to row 0, and column 4 is in the reversed half: 5 − 4 = column 1.
    p.MirrorPatternFetch(-1, 4, 4, out);
    EXPECT_EQ(words(4), (std::vector<UInt32>{1, 0, 0, 1}));
    // The plain fetch wraps without mirroring: column -2 becomes column 1 of row 1.
    p.PatternFetch(1, -2, 4, out);
    EXPECT_EQ(words(4), (std::vector<UInt32>{11, 12, 10, 11}));
}

// One full pass of each blur over an opaque black picture with a white pixel; taps beyond the
// edge count as fully transparent.
TEST(CPictureBlur, DefocusOfOnePoint) {
    CRect r(0, 0, 3, 3);
    CPicture p(&r);
    p.Fill(W(0));
    p.RowPointer(1)[1].Put(0x00FFFFFF);
    // A corner has 7 of its 16 weights outside the picture, so its transparency is 255 × 7 / 16 =
    // 111 = 0x6F; a side has 4 of 16, giving 0x3F. The centre has none and stays opaque.
    p.Defocus(2 * kPixel);
    EXPECT_EQ(Words(p), (std::vector<UInt32>{0x6F0F0F0F, 0x3F1F1F1F, 0x6F0F0F0F,  //
                                             0x3F1F1F1F, 0x003F3F3F, 0x3F1F1F1F,  //
                                             0x6F0F0F0F, 0x3F1F1F1F, 0x6F0F0F0F}));
}

TEST(CPictureBlur, MotionBlurAveragesAndMarksClampedSamples) {
    CRect r(0, 0, 3, 5);
    CPicture owner(&r);
    owner.Fill(W(0));
    owner.RowPointer(1)[2].Put(0x00FFFFFF);
    std::vector<CPixel> caller(15, W(0));
    // Index 7 is 1 × 5 + 2, the same pixel that is white in owner.
    caller[7].Put(0x00FFFFFF);

    owner.MotionBlur(2 * kPixel, 0);
    // The white pixel keeps half, 0x7F, and passes a quarter to each side, 0x3F. Columns 0 and 4
    // have one tap beyond the edge, which adds a quarter of full transparency.
    const std::vector<UInt32> row1 = {0x3F000000, 0x3F3F3F3F, 0x007F7F7F, 0x003F3F3F, 0x3F000000};
    const std::vector<UInt32> blurred = Words(owner);
    EXPECT_EQ(std::vector<UInt32>(blurred.begin() + 5, blurred.begin() + 10), row1);

    // Counted once caller and owner hold their memory, so a scratch picture that was not given
    // back would show at the end.
    const Size before = TestAllocatedBytes();
    CPicture over;
    over.Init(3, 5, caller.data());
    over.MotionBlur(2 * kPixel, 0);
    // The blurred pixels have to end up in the caller's buffer, since the picture may not swap it
    // for its own.
    EXPECT_EQ(over.BaseAddress32(), caller.data()->GetP());
    EXPECT_EQ(Words(over), Words(owner));
    owner.MotionBlur(4 * kPixel, 0);  // three passes: an odd number of exchanges
    over.MotionBlur(4 * kPixel, 0);
    EXPECT_EQ(over.BaseAddress32(), caller.data()->GetP());
    EXPECT_EQ(Words(over), Words(owner));
    EXPECT_EQ(TestAllocatedBytes(), before);
}

TEST(CPicture, CompositesRowByRow) {
    CRect r(0, 0, 2, 2);
    CPicture src(&r), dst(&r);
    Put(src, {0x00FFFFFF, 0xFF123456, 0x00102030, 0xFFFFFFFF});
    dst.Fill(W(0x00000000));
    // Opaque source pixels replace the black, and those with a top byte of 0xFF leave it alone
    // whatever colour they carry.
    src.Composite32(&dst, 0, kPixel);
    EXPECT_EQ(Words(dst), (std::vector<UInt32>{0x00FFFFFF, 0x00000000, 0x00102030, 0x00000000}));

    CPicture back(&r);
    back.Fill(W(0xFF000000));
    // Front to back the target is already in front, so the source shows where the target is still
    // transparent, here everywhere.
    src.FrontToBackComposite32(&back, 0, kPixel);
    EXPECT_EQ(back.GetPixelDirect(0, 0).Get(), 0x00FFFFFFu);
    EXPECT_EQ(back.GetPixelDirect(1, 0).Get(), 0xFF000000u);
}

}  // namespace
