// Capture Pattern's reduced preview copy, its endless tiling by the three wrap-around types and
// the period search.
#include "materials/PatternCapture.h"

#include <gtest/gtest.h>

#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentFixture.h"
#include "document/pictures/PictureMaker.h"
#include "materials/CurrentPattern.h"

namespace {

TEST(PatternCapture, ThePreviewCopyKeepsTheRectanglesShapeAndTheShiftFollowsTheType) {
    struct Case {
        short w, h, copy_w, copy_h;
    };
    // The longer side becomes 48 and the other shrinks in proportion but never below 1: 300 x 2
    // would give a height of 0.32 and gets 1.
    for (const Case& c : {Case{100, 50, 48, 24}, Case{50, 100, 24, 48}, Case{48, 48, 48, 48}, Case{300, 2, 48, 1},
                          Case{1, 500, 1, 48}}) {
        short w = 0, h = 0;
        preview_copy_size(c.w, c.h, &w, &h);
        EXPECT_EQ(w, c.copy_w) << c.w << " x " << c.h;
        EXPECT_EQ(h, c.copy_h) << c.w << " x " << c.h;
    }
    // The offset is a fraction of 0x10000, here one half, taken of the width for a horizontal
    // shift and of the height for a vertical one.
    EXPECT_EQ(preview_shift(kPatternHorizontalShift, 0x8000, 48, 24), 24);
    EXPECT_EQ(preview_shift(kPatternVerticalShift, 0x8000, 48, 24), 12);
    EXPECT_EQ(preview_shift(kPatternRectangular, 0x8000, 48, 24), 0);
}

// Remainder and quotient rounded towards minus infinity, for a positive b. For -9 and 5 they give
// 1 and -2, where plain % and / give -4 and -1, which would break the tiling left of and above the
// tile.
long fmod_floor(long a, long b) { return ((a % b) + b) % b; }
long fdiv(long a, long b) { return (a - fmod_floor(a, b)) / b; }

// Each pixel of the tiling by itself, panned above and left of the tile as well.
TEST(PatternCapture, TheTilingIsSeamlessEverywhereForEachType) {
    const short w = 5, h = 3;
    std::vector<UInt32> small(static_cast<size_t>(w * h));
    // Pixels are numbered from 1, so each is unique and none equals the 0 the output starts with.
    for (size_t i = 0; i < small.size(); ++i) small[i] = UInt32(i + 1);
    for (short type : {kPatternRectangular, kPatternHorizontalShift, kPatternVerticalShift}) {
        const PatternTiling t{small.data(), w, h, 2, type};
        for (long row = -7; row < 8; ++row) {
            std::vector<UInt32> got(23, 0);
            preview_pattern_get(t, row, -9, 23, got.data());
            for (long i = 0; i < 23; ++i) {
                const long col = -9 + i;
                long x = fmod_floor(col, w), y = fmod_floor(row, h);
                // Each band of tiles moves 2 pixels further than the one above. Row 3, column 0
                // lies in band 1, so x = -2 wraps to 3 and y is 0: pixel 4.
                if (type == kPatternHorizontalShift) x = fmod_floor(col - 2 * fdiv(row, h), w);
                if (type == kPatternVerticalShift) y = fmod_floor(row - 2 * fdiv(col, w), h);
                ASSERT_EQ(got[size_t(i)], small[size_t(y * w + x)]) << "type " << type << " row " << row << " col " << col;
            }
        }
    }
    std::vector<UInt32> untouched(4, 7);
    // Type 9 is none of the three types, so nothing may be written.
    preview_pattern_get(PatternTiling{small.data(), w, h, 0, 9}, 0, 0, 4, untouched.data());
    EXPECT_EQ(untouched, std::vector<UInt32>(4, 7));
}

class PeriodSearch : public DocumentTest {};

// Each step of the offset slider rebuilds the preview's tiling under the watch and gives the
// arrow back before it is drawn.
TEST_F(PeriodSearch, TheOffsetSliderRebuildsThePreviewUnderTheWatch) {
    InstallRecorder();
    capture_preview_update();
    // Comparing the whole list also fixes the order and allows no further cursor change.
    EXPECT_EQ(calls.cursors, (std::vector<int>{4, -1}));
}

TEST_F(PeriodSearch, TheBottomRowMovedFivePixelsIsFoundAsAHorizontalShiftOfFive) {
    const short w = 20, h = 8;
    layer* l = make_picture_scrap(h, w, 0xFF000000);
    std::vector<UInt32> top(static_cast<size_t>(w)), bottom(static_cast<size_t>(w));
    for (short x = 0; x < w; ++x) top[size_t(x)] = UInt32(x * 12) << 16 | UInt32(255 - x * 9);
    // Pixel 0 of the top row lands at 5 in the bottom row, and pixel 15 wraps round to 0. The
    // colours in the row all differ, so only one offset lines the two rows up exactly.
    for (short x = 0; x < w; ++x) bottom[size_t((x + 5) % w)] = top[size_t(x)];
    RIP_pb_put(l->pd, 0, 0, w, top.data());
    RIP_pb_put(l->pd, h - 1, 0, w, bottom.data());
    // Equal left and right columns between the two rows.
    for (short y = 1; y < h - 1; ++y) {
        // One value per row at both ends makes the left and right edges agree without any offset,
        // leaving the shift between top and bottom as the one to find.
        const UInt32 v = UInt32(y * 20);
        RIP_pb_put(l->pd, y, 0, 1, &v);
        RIP_pb_put(l->pd, y, w - 1, 1, &v);
    }
    // Both start at values the search must not return, so it has to write each of them.
    bool vertical = true;
    short offset = -1;
    ASSERT_TRUE(correllate_rectangle(l, Rect{0, 0, h, w}, &vertical, &offset));
    EXPECT_FALSE(vertical);
    EXPECT_EQ(offset, 5);
    dispose_cruiser(l);
}

}  // namespace
