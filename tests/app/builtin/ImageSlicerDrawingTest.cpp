// The slicer layer's pixels: the grid as two-pixel dashed lines over a transparent layer, group
// interiors hiding the lines through them, and exclusive-or feedback that a second draw takes
// away.
#include <gtest/gtest.h>

#include <vector>

#include "plugins/builtin/ImageSlicer/GridDrawing.h"
#include "tests/app/builtin/SlicerTestHost.h"

using namespace ImageSlicer;
using slicer_test_host::SlicerTest;

namespace {

// Checks the pixels that FillFloater, the dashed and exclusive-or runs and DrawRectangle leave in
// a fake layer held in memory. Each test makes a grid over a layer of 30 rows and 300 columns,
// draws, and compares single pixels or the whole buffer with what the grid should show. The gap
// helper restates the dash pattern, which repeats every five pixels: 0 is dash, 1 and 2 are gap, 3
// to 5 are dash, 6 and 7 are gap.
class ImageSlicerDrawing : public SlicerTest {
protected:
    static bool gap(int v) { return v % 5 == 1 || v % 5 == 2; }
    const Rect all{0, 0, 30, 300};
};

}  // namespace

TEST_F(ImageSlicerDrawing, AFreshLayerIsClearedAndShowsNoLine) {
    InstanceData d;
    Make(d, 30, 300);
    // Filled with a value no drawing uses, so a pixel that FillFloater skipped would show.
    layer.pixels.assign(layer.pixels.size(), 0x12345678u);
    ASSERT_EQ(FillFloater(d, &layer, all), kNoErr);
    for (uint32_t p : layer.pixels) ASSERT_EQ(p, kClearPixel);
}

TEST_F(ImageSlicerDrawing, LinesAreWhiteDashesOnTheirCoordinateAndBlackOnesBeforeIt) {
    InstanceData d;
    Make(d, 30, 300, {100, 200}, {10});
    ASSERT_EQ(FillFloater(d, &layer, all), kNoErr);
    for (int v = 0; v < 30; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(layer.at(v, 100), gap(v) ? kDashGap : kWhiteDash);
        EXPECT_EQ(layer.at(v, 99), gap(v) ? kDashGap : kBlackDash);
        EXPECT_EQ(layer.at(v, 200), gap(v) ? kDashGap : kWhiteDash);
        EXPECT_EQ(layer.at(v, 199), gap(v) ? kDashGap : kBlackDash);
        // Column 150 is a multiple of five and so falls on a dash, which is why row 9 needs no gap
        // case.
        EXPECT_EQ(layer.at(v, 150), v == 10  ? (gap(150) ? kDashGap : kWhiteDash)
                                    : v == 9 ? kBlackDash
                                             : kClearPixel);
    }
    for (int h = 0; h < 300; ++h) {
        if (h == 99 || h == 100 || h == 199 || h == 200) continue;  // the columns are drawn last
        ASSERT_EQ(layer.at(10, h), gap(h) ? kDashGap : kWhiteDash) << h;
        ASSERT_EQ(layer.at(9, h), gap(h) ? kDashGap : kBlackDash) << h;
    }
    // The pattern follows the layer's coordinate, wherever a run starts.
    const struct {
        // The run from 0 shows columns 1 and 2 as a gap; the run from 1 is white through column 5
        // and has its first gap at 6 and 7.
        int16_t start;
        std::vector<uint32_t> shown;  // columns start to 12
    } kRuns[] = {
        {0, {1, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0}},
        {1, {1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0}},
        {4, {1, 1, 0, 0, 1, 1, 1, 0, 0}},
    };
    std::vector<uint32_t> buffer(300);
    for (const auto& k : kRuns) {
        // The length is 13 less the start, so every run ends at column 12.
        PutRowDashed(d, 20, k.start, int16_t(13 - k.start), buffer.data(), kWhiteDash);
        for (size_t i = 0; i < k.shown.size(); ++i)
            EXPECT_EQ(layer.at(20, k.start + int(i)), k.shown[i] ? kWhiteDash : kDashGap)
                << k.start << "+" << i;
    }
}

TEST_F(ImageSlicerDrawing, AGroupHidesTheLinesInsideIt) {
    InstanceData d;
    Make(d, 30, 300, {100, 200});
    // Joins columns 0 to 99 with 100 to 199, so the line at 100 lies inside the group and the one
    // at 200 on its edge.
    d.GroupSlices(1, 2);
    ASSERT_EQ(FillFloater(d, &layer, all), kNoErr);
    for (int v = 0; v < 30; ++v) {
        EXPECT_EQ(layer.at(v, 99), kGroupInside) << v;
        EXPECT_EQ(layer.at(v, 100), kGroupInside) << v;
        EXPECT_EQ(layer.at(v, 0), kGroupInside) << v;
        EXPECT_EQ(layer.at(v, 199), gap(v) ? kDashGap : kBlackDash) << "the group's own edge shows";
    }
    // Drawing part of the layer leaves the rest as it was.
    layer.pixels.assign(layer.pixels.size(), 0x0u);
    ASSERT_EQ(FillFloater(d, &layer, Rect{5, 150, 10, 250}), kNoErr);
    EXPECT_EQ(layer.at(4, 160), 0u);
    EXPECT_EQ(layer.at(5, 160), kGroupInside);
    EXPECT_EQ(layer.at(5, 230), kClearPixel);
    EXPECT_EQ(layer.at(5, 251), 0u);
}

TEST_F(ImageSlicerDrawing, ExclusiveOrFeedbackDrawnTwiceRestoresThePixels) {
    InstanceData d;
    Make(d, 30, 300, {100}, {10});
    ASSERT_EQ(FillFloater(d, &layer, all), kNoErr);
    const std::vector<uint32_t> before = layer.pixels;
    std::vector<uint32_t> buffer(300);
    // Covers row 5 from column 3 to 152, crossing the line at column 100 and, at column 50, the
    // feedback column drawn next.
    PutRow(d, 5, 3, 150, buffer.data(), kFeedbackMask);
    PutCol(d, 0, 50, 30, buffer.data(), kFeedbackMask);
    EXPECT_EQ(layer.at(5, 3), 0x00FF0000u) << "transparent black shows opaque red";
    EXPECT_EQ(layer.at(5, 100), kWhiteDash ^ kFeedbackMask);
    EXPECT_EQ(layer.at(5, 50), kClearPixel) << "row and column crossing twice";
    // Exclusive-or does not depend on order, so the column can be taken away before the row.
    PutCol(d, 0, 50, 30, buffer.data(), kFeedbackMask);
    PutRow(d, 5, 3, 150, buffer.data(), kFeedbackMask);
    EXPECT_EQ(layer.pixels, before);

    // One rectangle across both grid lines, one a single row high and one a single column wide.
    // Edges that coincide or meet at a corner must not flip a pixel twice, or it would return to
    // its old value and the corner checks below would fail.
    const Rect kRects[] = {{2, 20, 25, 180}, {12, 40, 12, 120}, {3, 60, 20, 60}};
    for (const Rect& r : kRects) {
        layer.redrawn.clear();
        ASSERT_EQ(DrawRectangle(d, r, kFeedbackMask), kNoErr);
        EXPECT_NE(layer.pixels, before);
        EXPECT_EQ(layer.at(r.top, r.left),
                  before[size_t(r.top) * 300 + size_t(r.left)] ^ kFeedbackMask);
        EXPECT_EQ(layer.at(r.bottom, r.right),
                  before[size_t(r.bottom) * 300 + size_t(r.right)] ^ kFeedbackMask);
        EXPECT_EQ(layer.redrawn.size(), 4u) << "its four edges redrawn";
        ASSERT_EQ(DrawRectangle(d, r, kFeedbackMask), kNoErr);
        EXPECT_EQ(layer.pixels, before);
    }
    layer.redrawn.clear();
    // Bottom 4 lies above top 5. Equal edges, as in the second rectangle above, still draw, since
    // the bottom and right are inclusive.
    EXPECT_EQ(DrawRectangle(d, Rect{5, 5, 4, 9}, kFeedbackMask), kNoErr);
    EXPECT_EQ(layer.pixels, before) << "an empty rectangle draws nothing";
    EXPECT_TRUE(layer.redrawn.empty());
}
