/*
 * Exercises 8-bit coverage masks, and the pixel buckets they can be built from, on grids small
 * enough to work out by hand. A test usually fills a mask, runs one operation and reads the result
 * back with Values or Column to compare it with exact integers. Rectangles are given as top, left,
 * bottom, right; blur lengths and angles are 16.16 fixed point. The memory tests share one
 * allocation counter and one limit, so a limit that is set has to be lifted with -1 before later
 * code allocates.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "LumivarRIPLib/Source/Untiled/CMask8.h"
#include "LumivarRIPLib/Source/Untiled/CPicture.h"
#include "tests/support/platform/MemoryTesting.h"

namespace {

constexpr long kPixel = 65536;
constexpr long kQuarterTurn = 102944;  // π / 2 in 16.16

// Reads row by row from the top through the pixel getter, so row padding and bytes outside a view
// stay out of the result.
std::vector<int> Values(const CMask8& m) {
    std::vector<int> v;
    for (long y = 0; y < m.Height(); ++y)
        for (long x = 0; x < m.Width(); ++x) v.push_back(m.GetMPixelDirect(short(x), short(y)));
    return v;
}

// Fills the mask in the order Values reads it. v is indexed without a check, so it must hold at
// least Width × Height entries. Going through RowPointer keeps it independent of the distance
// between rows.
void Put(CMask8& m, const std::vector<int>& v) {
    size_t i = 0;
    for (long y = 0; y < m.Height(); ++y)
        for (long x = 0; x < m.Width(); ++x) m.RowPointer(short(y))[x] = UInt8(v[i++]);
}

std::vector<int> Column(const CMask8& m, short x) {
    std::vector<int> v;
    for (long y = 0; y < m.Height(); ++y) v.push_back(m.GetMPixelDirect(x, short(y)));
    return v;
}

TEST(PixelBucket, RowsOfARectangleMaskAndOfABottomUpBucket) {
    // 23 − 20 gives 3 rows and 14 − 10 gives 4 columns; where the rectangle lies does not matter
    // to the mask.
    CRect r(20, 10, 23, 14);
    CMask8 m(&r);
    ASSERT_TRUE(m.IsValid());
    EXPECT_TRUE(m.OwnsPixels());
    EXPECT_EQ(m.Width(), 4);
    EXPECT_EQ(m.Height(), 3);
    EXPECT_EQ(m.RowBytes(), 4);
    EXPECT_EQ(m.RowPointer(2), m.BaseAddress() + 8);
    EXPECT_EQ(m.RowIncrement(), 4);

    TKVPixelBucket up;
    EXPECT_FALSE(up.IsValid());
    // The false flag lays the rows out bottom up, and the height of -3 is reported as 3. Row 0 is
    // then the last row in memory, 2 × 4 = 8 bytes in, and each further row lies 4 bytes lower.
    up.BuildCore(m.BaseAddress(), 4, 4, -3, 8, 1, false, 0);
    EXPECT_EQ(up.Height(), 3);
    EXPECT_EQ(up.RowPtr(2), m.BaseAddress());
    EXPECT_EQ(up.RowPtr(0), m.BaseAddress() + 8);
    EXPECT_EQ(up.RowInc(), -4);
    // The skip leads from the end of one row to the start of the next: -4 for the row, less the 4
    // bytes just walked, is -8.
    EXPECT_EQ(up.RowSkip(), -8);

    TKVPixelBucket same;
    same.BuildCore(m.BaseAddress(), 6, 4, 3, 8, 0, 1, true, 0);  // stride 0: one row for all
    EXPECT_EQ(same.RowInc(), 0);
    EXPECT_EQ(same.RowPtr(2), m.BaseAddress());
    EXPECT_EQ(same.RowPadding(), 2);

    TKVPixelBucket copy(&up);
    EXPECT_TRUE(copy.IsValid());
    EXPECT_EQ(copy.RowPtr(0), up.RowPtr(0));
    TKVPixelBucket none(static_cast<TKVPixelBucket*>(nullptr));
    EXPECT_FALSE(none.IsValid());
}

// Memory that cannot be had, and sizes that do not fit 16 bits, leave an invalid mask on which
// every operation does nothing.
TEST(CMask8Failure, InvalidMasksDoNothing) {
    CRect small(0, 0, 4, 4);
    CMask8 good(&small);
    good.Fill(7);

    // With the limit at what is already in use, the next allocation fails. It is lifted right
    // after this one constructor; otherwise the masks below would be invalid for want of memory
    // and not because of their sizes.
    TestSetMemoryLimit(TestAllocatedBytes());
    CMask8 starved(&small);
    TestSetMemoryLimit(-1);
    // 70000 columns and 40000 rows exceed 32767, the largest signed 16-bit coordinate. The last
    // rectangle has a width of 1 − 5 = -4.
    CRect wide(0, 0, 2, 70000), tall(0, 0, 40000, 1), negative(0, 5, 2, 1);
    CMask8 tooWide(&wide), tooTall(&tall), backwards(&negative);
    CMask8 overNothing;
    overNothing.Init(2, 2, nullptr);
    std::vector<unsigned char> wideRow(40000);
    TKVPixelBucket wideBucket;
    wideBucket.BuildCore(wideRow.data(), 40000, 40000, 1, 8, 1, true, 0);
    CMask8 wideView(&wideBucket);  // a view too wide to address

    // Operations with a second mask are tried both ways round, with the invalid mask as the target
    // and as the source.
    for (CMask8* bad : {&starved, &tooWide, &tooTall, &backwards, &overNothing, &wideView}) {
        EXPECT_FALSE(bad->IsValid());
        EXPECT_FALSE(bad->OwnsPixels());
        EXPECT_EQ(bad->RowPointer(0), nullptr);
        bad->Fill(255);
        bad->Defocus(4 * kPixel);
        bad->MotionBlur(4 * kPixel, 0);
        bad->UnionProc(&good);
        good.UnionProc(bad);
        bad->Copy(&good);
        good.Copy(bad);
        EXPECT_FALSE(good.Overlap(bad));
        EXPECT_EQ(bad->GetMPixelInterpolated(0.5f, 0.5f), 0);
        // Comparisons with NaN are false, so a check of the form x < 0 || x >= width would let it
        // through; the sampler has to treat it as outside.
        EXPECT_EQ(good.GetMPixel(std::nanf(""), 0.0f), 0);
        unsigned char out[3] = {1, 2, 3};
        bad->PatternFetch(0, 0, 3, out);
        // The buffer keeps its old contents, so a caller cannot count on it being filled when the
        // mask is invalid.
        EXPECT_EQ(out[0], 1);
        CMask8 view;
        bad->SubSlice(&small, &small, &view);
        EXPECT_FALSE(view.IsValid());
    }
    EXPECT_EQ(Values(good), std::vector<int>(16, 7));
}

TEST(CMask8Ownership, ViewsNeverFreeAndSubSliceGivesUpOwnedMemory) {
    // Taken outside the inner block, so that the destructors of the masks have run before the
    // count is compared again.
    const Size before = TestAllocatedBytes();
    {
        CRect r(0, 0, 4, 6);
        CMask8 owner(&r);
        owner.Fill(9);
        const Size held = TestAllocatedBytes();
        {
            // A mask built from another mask shares its pixels, so the owner has to outlive the
            // view.
            CMask8 view(&owner);
            EXPECT_FALSE(view.OwnsPixels());
            EXPECT_EQ(view.BaseAddress(), owner.BaseAddress());
            std::vector<unsigned char> caller(6, 3);
            CMask8 over;
            over.Init(2, 3, caller.data());
            EXPECT_FALSE(over.OwnsPixels());
        }
        // The view is gone by now; had it freed the owner's pixels, the count would have dropped.
        EXPECT_EQ(TestAllocatedBytes(), held);

        // An owning mask re-pointed at a part of another gives its own memory back first.
        CMask8 other(&r);
        CRect frame(0, 0, 4, 6), sub(1, 2, 3, 5);
        // A target gives up its own memory before it is re-pointed, so slicing a mask into itself
        // would leave it pointing at freed bytes. The call leaves it unchanged instead.
        other.SubSlice(&frame, &sub, &other);  // not into its own memory while it owns it
        EXPECT_TRUE(other.OwnsPixels());
        owner.SubSlice(&frame, &sub, &other);
        EXPECT_FALSE(other.OwnsPixels());
        EXPECT_EQ(TestAllocatedBytes(), held);
        // Row 1 of 6 bytes plus column 2 is offset 8; the slice covers columns 2 to 4 of rows 1
        // and 2.
        EXPECT_EQ(other.BaseAddress(), owner.BaseAddress() + 2 + 1 * 6);
        EXPECT_EQ(other.Width(), 3);
        EXPECT_EQ(other.Height(), 2);

        // The right edge 7 lies beyond the frame's 6. The slice is not clipped: the target becomes
        // invalid.
        CRect outside(1, 2, 3, 7);
        owner.SubSlice(&frame, &outside, &other);
        EXPECT_FALSE(other.IsValid());
    }
    EXPECT_EQ(TestAllocatedBytes(), before);
}

// A motion blur over memory the mask does not own works on that memory in place: the buffer
// keeps its address and the result equals the owning mask's. Four pixels take three passes, so
// an exchange of memory with the scratch mask would not undo itself.
TEST(CMask8Ownership, MotionBlurOfViewsKeepsTheirMemory) {
    const std::vector<int> fixture = {0, 0, 0, 0,   0, 0, 0,  //
                                      0, 0, 0, 255, 0, 0, 0,  //
                                      0, 0, 0, 0,   0, 0, 0};
    CRect r(0, 0, 3, 7);
    CMask8 owner(&r);
    Put(owner, fixture);
    owner.MotionBlur(4 * kPixel, 0);

    std::vector<unsigned char> caller(fixture.begin(), fixture.end());
    const Size before = TestAllocatedBytes();
    CMask8 over;
    over.Init(3, 7, caller.data());
    over.MotionBlur(4 * kPixel, 0);
    EXPECT_EQ(over.BaseAddress(), caller.data());
    EXPECT_EQ(Values(over), Values(owner));
    EXPECT_EQ(TestAllocatedBytes(), before);

    // A view of the middle of a larger mask: only that part changes.
    CRect big(0, 0, 5, 9), frame(0, 0, 5, 9), sub(1, 1, 4, 8);
    CMask8 larger(&big);
    larger.Fill(0);
    // The part starts at row 1, column 1, so this is its row 1, column 3, where the fixture has
    // its 255.
    larger.RowPointer(2)[4] = 255;
    // A marker outside the part, which the blur must not touch.
    larger.RowPointer(0)[0] = 77;
    CMask8 part;
    larger.SubSlice(&frame, &sub, &part);
    unsigned char* const base = larger.BaseAddress();
    part.MotionBlur(4 * kPixel, 0);
    EXPECT_EQ(larger.BaseAddress(), base);
    EXPECT_EQ(Values(part), Values(owner));
    EXPECT_EQ(larger.GetMPixelDirect(0, 0), 77);
}

TEST(CMask8, Sampling) {
    CRect r(0, 0, 2, 3);
    CMask8 m(&r);
    Put(m, {0, 100, 200, 50, 150, 250});
    // Here x comes first, so this asks for row 2 of a mask with rows 0 and 1; outside reads as 0.
    EXPECT_EQ(m.GetMPixelDirect(0, 2), 0);
    EXPECT_EQ(m.GetMPixelDirect(-1, 0), 0);
    EXPECT_EQ(m.GetMPixelDirect(3, 0), 0);
    EXPECT_EQ(m.GetMPixel(0.0f, 2.0f), 0);
    EXPECT_EQ(m.GetMPixel(-0.5f, 0.0f), 0);
    // Fractions are cut off: column 1 of row 1 holds 150.
    EXPECT_EQ(m.GetMPixel(1.9f, 1.2f), 150);
    EXPECT_EQ(m.GetMPixelInterpolated(2.0f, 1.0f), 250);  // last column and row: the value
    EXPECT_EQ(m.GetMPixelInterpolated(0.5f, 0.0f), 50);
    EXPECT_EQ(m.GetMPixelInterpolated(0.5f, 0.5f), 75);    // (0 + 100 + 50 + 150) / 4
    EXPECT_EQ(m.GetMPixelInterpolated(2.25f, 0.5f), 225);  // b = a, d = c at the last column
}

TEST(CMask8, PatternFetchRepeatsTheMask) {
    CRect r(0, 0, 2, 3);
    CMask8 m(&r);
    Put(m, {1, 2, 3, 4, 5, 6});
    unsigned char out[8] = {};
    // The row comes before the column here, unlike in the pixel getters. Row -1 wraps to row 1 and
    // column -1 to column 2, so the run starts at 6 and goes on from the left edge with 4.
    m.PatternFetch(-1, -1, 5, out);
    EXPECT_EQ(std::vector<int>(out, out + 5), (std::vector<int>{6, 4, 5, 6, 4}));
    // Row 2 wraps to row 0, and the run starts at column 1, which holds 2.
    m.PatternFetch(2, 1, 8, out);
    EXPECT_EQ(std::vector<int>(out, out + 8), (std::vector<int>{2, 3, 1, 2, 3, 1, 2, 3}));
    m.PatternFetch(0, 0, 2, out);
    EXPECT_EQ(std::vector<int>(out, out + 2), (std::vector<int>{1, 2}));
}

TEST(CMask8, UnionAndInsertAlpha) {
    CRect r(0, 0, 1, 6);
    CMask8 mine(&r), other(&r);
    Put(mine, {128, 40, 0, 255, 10, 200});
    Put(other, {128, 0, 90, 30, 255, 1});
    mine.UnionProc(&other);
    // 128 + ⌊127 × 128 × 257 / 65536⌋; 1 + ⌊254 × 200 × 257 / 65536⌋
    EXPECT_EQ(Values(mine), (std::vector<int>{191, 40, 90, 255, 255, 200}));

    CPicture p(&r);
    p.Fill(CPixel{0x12345678});
    // The top byte of a picture word is transparency, the reverse of coverage, so a mask value
    // goes in as 255 less itself. It replaces the 0x12, and the colours stay.
    mine.InsertAlpha(&p);
    EXPECT_EQ(p.GetPixelDirect(0, 0).Get(), 0x40345678u);  // 255 − 191
    EXPECT_EQ(p.GetPixelDirect(3, 0).Get(), 0x00345678u);
}

TEST(CMask8, CopyBetweenOverlappingViewsMovesRowsIntact) {
    CRect r(0, 0, 3, 4), frame(0, 0, 3, 4), upper(0, 0, 2, 4), lower(1, 0, 3, 4);
    CMask8 m(&r);
    Put(m, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    CMask8 a, b;
    m.SubSlice(&frame, &upper, &a);
    m.SubSlice(&frame, &lower, &b);
    EXPECT_TRUE(a.Overlap(&b));
    // Copy writes into its argument. Row 1 is both the source's second row and the target's first,
    // so the last row has to move first; otherwise 1 2 3 4 would end up in all three rows.
    a.Copy(&b);  // the upper rows slide down one
    EXPECT_EQ(Values(m), (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8}));
    // Now the first row has to move first, or 5 6 7 8 would overwrite row 1 before it was read.
    b.Copy(&a);  // and back up
    EXPECT_EQ(Values(m), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 5, 6, 7, 8}));

    TKVPixelBucket flipped;
    flipped.BuildCore(m.BaseAddress(), 4, 4, 3, 8, 1, false, 0);
    CMask8 f(&flipped);
    EXPECT_FALSE(a.Overlap(&f));  // row increments differ
}

TEST(CMask8Blur, SmallValuesChangeNothing) {
    CRect r(0, 0, 5, 5);
    CMask8 m(&r);
    std::vector<int> v(25, 0);
    v[12] = 255;
    v[3] = 40;
    // A blur of up to and including one pixel is no blur. The fixture is put back for each length,
    // so a failure belongs to the length it prints.
    for (long value : {0L, 1L, kPixel / 2, kPixel}) {
        Put(m, v);
        m.Defocus(value);
        m.MotionBlur(value, 0);
        EXPECT_EQ(Values(m), v) << value;
    }
}

TEST(CMask8Blur, DefocusOfOnePoint) {
    CRect r(0, 0, 5, 5);
    CMask8 m(&r);
    std::vector<int> v(25, 0);
    v[12] = 255;
    Put(m, v);
    // The weights 1 2 1 in both directions add up to 16: 255 × 4 / 16 gives 63 at the point, 255 ×
    // 2 / 16 gives 31 beside it and 255 / 16 gives 15 at the corners.
    m.Defocus(2 * kPixel);  // one full pass of step 1, then step 2 at weight 0
    EXPECT_EQ(Values(m), (std::vector<int>{0, 0,  0,  0,  0,  //
                                           0, 15, 31, 15, 0,  //
                                           0, 31, 63, 31, 0,  //
                                           0, 15, 31, 15, 0,  //
                                           0, 0,  0,  0,  0}));

    // Three pixels on a single row (rows above and below are missing taps, 0): step 1 in full
    // gives 0 31 63 31 0 around the point; step 2 filters that to 3 7 11 15 11 7 3 and blends
    // it in by f = 38336 / 65536, rounding down: 1 4 19 34 19 4 1.
    CRect line(0, 0, 1, 9);
    CMask8 row(&line);
    Put(row, {0, 0, 0, 0, 255, 0, 0, 0, 0});
    // The weight matches the base-2 logarithm of the length: log2 3 = 1.58496, so one full pass
    // and a second at 0.58496 × 65536 = 38336. At the point that is 63 − 48 × 0.585 = 34.9, kept
    // as 34.
    row.Defocus(3 * kPixel);
    EXPECT_EQ(Values(row), (std::vector<int>{0, 1, 4, 19, 34, 19, 4, 1, 0}));
}

TEST(CMask8Blur, MotionBlurAlongAnAxis) {
    CRect r(0, 0, 3, 7);
    CMask8 m(&r);
    Put(m, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    m.MotionBlur(2 * kPixel, 0);  // step 1 in full: (S + 2p) >> 2
    EXPECT_EQ(Values(m), (std::vector<int>{0, 0, 0,  0,   0,  0, 0,  //
                                           0, 0, 63, 127, 63, 0, 0,  //
                                           0, 0, 0,  0,   0,  0, 0}));

    // Three pixels straight down: step 1 in full, then step 2 blended by f = 38336.
    CRect tall(0, 0, 9, 3);
    CMask8 v(&tall);
    std::vector<int> fixture(27, 0);
    fixture[4 * 3 + 1] = 255;
    Put(v, fixture);
    // Step 1 gives 63 127 63 around row 4. Step 2 takes taps two rows away: row 3 becomes (63 + 2
    // × 63) >> 2 = 47, and blending gives 63 − 16 × 0.585 = 53.6, kept as 53.
    v.MotionBlur(3 * kPixel, kQuarterTurn);
    EXPECT_EQ(Column(v, 1), (std::vector<int>{0, 8, 18, 53, 89, 53, 18, 8, 0}));
    EXPECT_EQ(Column(v, 0), std::vector<int>(9, 0));
    EXPECT_EQ(Column(v, 2), std::vector<int>(9, 0));
}

TEST(CMask8Blur, Sidebearings) {
    EXPECT_EQ(CMask8::DefocusSidebearing(0), 0);
    EXPECT_EQ(CMask8::DefocusSidebearing(0x28000), 4);
    // Both start at -1, so a result the call failed to write would show.
    short h = -1, v = -1;
    CMask8::MotionBlurSidebearing(0x40000, 0, &h, &v);
    // Four pixels along the direction ask for a margin of 6 and still for 1 across it; a length of
    // 0 asks for none at all.
    EXPECT_EQ(h, 6);
    EXPECT_EQ(v, 1);
    CMask8::MotionBlurSidebearing(0, 0, &h, &v);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(v, 0);
    CMask8::MotionBlurSidebearing(0x40000, kQuarterTurn, &h, &v);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(v, 6);
}

TEST(CMask8, CompositesAFlatColourThroughItself) {
    CRect r(0, 0, 1, 3);
    CMask8 m(&r);
    Put(m, {0, 255, 128});
    CPicture p(&r);
    p.Fill(CPixel{0x00102030});
    m.Composite(&p, CPixel{0x00FFFFFF}, 0, 0x10000);
    EXPECT_EQ(p.GetPixelDirect(0, 0).Get(), 0x00102030u);
    // The top byte is masked off, so this compares the colours alone.
    EXPECT_EQ(p.GetPixelDirect(1, 0).Get() & 0x00FFFFFF, 0x00FFFFFFu);
    EXPECT_GT(p.GetPixelDirect(2, 0).Red(), 0x10);
    EXPECT_LT(p.GetPixelDirect(2, 0).Red(), 0xFF);

    CPicture empty(&r);
    empty.Fill(CPixel{0xFF000000});  // nothing painted yet
    // Over a fully transparent picture, mask value 0 leaves the word as it was, and 255 stores the
    // colour with a top byte of 0, which is opaque.
    m.FrontToBackComposite(&empty, CPixel{0x00FFFFFF}, 0, 0x10000);
    EXPECT_EQ(empty.GetPixelDirect(0, 0).Get(), 0xFF000000u);
    EXPECT_EQ(empty.GetPixelDirect(1, 0).Get(), 0x00FFFFFFu);
}

}  // namespace
