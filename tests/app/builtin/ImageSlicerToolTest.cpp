// The slicer's edit tool over a fake layer: which gesture a press starts, the hit distance and
// the bounds of a moved line, removing the nearest line, the cross tool, grouping and
// ungrouping, the cursors, and the rubber-band feedback that the end of a gesture wipes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/builtin/ImageSlicer/EditTool.h"
#include "plugins/builtin/ImageSlicer/GridDrawing.h"
#include "tests/app/builtin/SlicerTestHost.h"

using namespace ImageSlicer;
using slicer_test_host::SlicerTest;

namespace {

// The dialog's side: what the tool reported.
struct Display : SliceDisplay {
    std::vector<std::string> calls;
    int16_t current = 1;
    void SetCurrentSlice(int16_t cell) override {
        current = cell;
        calls.push_back("current " + std::to_string(cell));
    }
    void UpdateSliceInfo() override { calls.push_back("info"); }
    void UpdateCoords(int16_t, int16_t) override {}
    void DrawZoomBox(int16_t, int16_t) override {}
    void UpdatePopup(bool) override { calls.push_back("popup"); }
};

class ImageSlicerTool : public SlicerTest {
protected:
    void Open(int rows, int columns, std::initializer_list<int16_t> xs = {}, std::initializer_list<int16_t> ys = {}) {
        Make(d, rows, columns, xs, ys);
        gInstanceData = &d;
        gDialogImageSlicer = &display;
        gPutRow = gPutCol = true;
    }
    void TearDown() override {
        gInstanceData = nullptr;
        gDialogImageSlicer = nullptr;
        SlicerTest::TearDown();
    }
    // One gesture of a tool from (x, y) through the points to the last, as the dialog runs it.
    void Gesture(int16_t tool, bool command, bool shift, Point from, std::initializer_list<Point> through = {}) {
        if (tool == kToolRows) gPutRow = true, gPutCol = false;
        if (tool == kToolColumns) gPutRow = false, gPutCol = true;
        if (tool == kToolCross) gPutRow = gPutCol = true;
        int16_t x = 0, y = 0;
        SetWithinFloater(from, &x, &y);
        const int16_t drag = ChooseDrag(tool, command, shift, x, y);
        StartDrag(drag, from);
        for (Point p : through) ContinueDrag(drag, p);
        EndDrag(drag);
    }
    static Point At(int16_t x, int16_t y) { return Point{y, x}; }
    std::vector<int16_t> Rows() const {
        std::vector<int16_t> v;
        for (int n = 1; n < d.NbRows(); ++n) v.push_back(d.GetHorizontalPoint(n));
        return v;
    }
    std::vector<int16_t> Columns() const {
        std::vector<int16_t> v;
        for (int n = 1; n < d.NbCols(); ++n) v.push_back(d.GetVerticalPoint(n));
        return v;
    }
    InstanceData d;
    Display display;
};

}  // namespace

TEST_F(ImageSlicerTool, APressNearALineMovesItAndFartherAwayAddsOne) {
    const struct {
        int16_t y;
        bool command, shift;
        int16_t drag;
    } kCases[] = {
        {53, false, false, kDragMove},  {47, false, false, kDragMove},  {54, false, false, kDragAdd},
        {90, false, true, kDragMove},   {90, true, true, kDragRemove},  {90, true, false, kDragRemove},
    };
    Open(100, 200, {}, {50});
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.y);
        gPutRow = true;
        gPutCol = false;
        EXPECT_EQ(ChooseDrag(kToolRows, c.command, c.shift, 10, c.y), c.drag);
    }
    Gesture(kToolRows, false, false, At(10, 53), {At(10, 70)});
    EXPECT_EQ(Rows(), (std::vector<int16_t>{70}));
    Gesture(kToolRows, false, false, At(10, 20));
    EXPECT_EQ(Rows(), (std::vector<int16_t>{20, 70}));
}

TEST_F(ImageSlicerTool, AMovedLineKeepsTwoPixelsFromItsNeighbours) {
    Open(100, 200, {}, {50, 60});
    Gesture(kToolRows, false, true, At(10, 60), {At(10, 55), At(10, 30)});
    EXPECT_EQ(Rows(), (std::vector<int16_t>{50, 52}));
    // Between neighbours at 50 and 53 the bounds cross: the lower one wins.
    InstanceData crossing;
    Make(crossing, 100, 200, {}, {50, 51, 53});
    gInstanceData = &crossing;
    Gesture(kToolRows, false, true, At(10, 51), {At(10, 10)});
    EXPECT_EQ(crossing.GetHorizontalPoint(2), 52);
    gInstanceData = &d;
    // Towards the layer's edge the same.
    Gesture(kToolColumns, false, false, At(10, 10));
    Gesture(kToolColumns, false, true, At(10, 10), {At(-40, 10)});
    EXPECT_EQ(Columns(), (std::vector<int16_t>{2}));
}

TEST_F(ImageSlicerTool, CommandRemovesTheNearestLineHoweverFar) {
    Open(100, 200, {40, 150}, {50});
    Gesture(kToolColumns, true, false, At(190, 5));
    EXPECT_EQ(Columns(), (std::vector<int16_t>{40}));
    EXPECT_EQ(Rows(), (std::vector<int16_t>{50}));
    Gesture(kToolColumns, true, false, At(0, 99));
    EXPECT_TRUE(Columns().empty());
    // With no vertical line left the grid stays as it is.
    Gesture(kToolColumns, true, false, At(100, 20));
    EXPECT_TRUE(Columns().empty());
    EXPECT_EQ(Rows(), (std::vector<int16_t>{50}));
    EXPECT_EQ(d.NbSlices(), 2);
}

TEST_F(ImageSlicerTool, TheCrossAddsBothLinesOrOnlyTheMissingOne) {
    Open(100, 200);
    Gesture(kToolCross, false, false, At(80, 30));
    EXPECT_EQ(Columns(), (std::vector<int16_t>{80}));
    EXPECT_EQ(Rows(), (std::vector<int16_t>{30}));
    Gesture(kToolCross, true, false, At(80, 60));
    EXPECT_EQ(Columns(), (std::vector<int16_t>{80}));
    EXPECT_EQ(Rows(), (std::vector<int16_t>{30, 60}));
    ExpectConsistent(d);
}

TEST_F(ImageSlicerTool, SelectingGroupsAndShiftClickUngroups) {
    Open(100, 200, {100}, {50});
    // A drag up and to the left from the last cell groups only from where it began.
    Gesture(kToolSelect, false, false, At(150, 80), {At(20, 20)});
    EXPECT_EQ(Masters(d), (std::vector<int16_t>{0, 0, 0, 0}));
    Gesture(kToolSelect, false, false, At(20, 20), {At(60, 30), At(150, 80)});
    EXPECT_EQ(Masters(d), (std::vector<int16_t>{1, 1, 1, 1}));
    EXPECT_EQ(display.current, 1);
    // A click inside the group makes its master current.
    Gesture(kToolSelect, false, false, At(150, 80));
    EXPECT_EQ(display.current, 1);
    // Shift-click on a cell of the group dissolves it; on a cell of none changes only the list.
    Gesture(kToolSelect, false, true, At(150, 80));
    EXPECT_EQ(Masters(d), (std::vector<int16_t>{0, 0, 0, 0}));
    display.calls.clear();
    const std::vector<uint32_t> before = layer.pixels;
    Gesture(kToolSelect, false, true, At(150, 80));
    EXPECT_EQ(Masters(d), (std::vector<int16_t>{0, 0, 0, 0}));
    EXPECT_EQ(display.calls, (std::vector<std::string>{"popup"}));
    EXPECT_EQ(layer.pixels, before);
}

TEST_F(ImageSlicerTool, RubberLinesAreExclusiveOrAndTheEndOfAGestureWipesThem) {
    Open(40, 60, {20});
    const Rect all{0, 0, 40, 60};
    ASSERT_EQ(FillFloater(d, nullptr, all), kNoErr);
    const std::vector<uint32_t> grid = layer.pixels;
    gPutRow = gPutCol = true;
    gLastX = gLastY = -1;
    gCurrentX = 30;
    gCurrentY = 10;
    ASSERT_EQ(UpdateFloater(nullptr, d.sizeRect), kNoErr);
    EXPECT_EQ(layer.at(10, 5), grid[10 * 60 + 5] ^ kFeedbackMask);
    EXPECT_EQ(layer.at(9, 5), grid[9 * 60 + 5] ^ kFeedbackMask);
    EXPECT_EQ(layer.at(25, 30), grid[25 * 60 + 30] ^ kFeedbackMask);
    // Moving from there to nowhere takes the lines away again.
    gLastX = gCurrentX;
    gLastY = gCurrentY;
    gCurrentX = gCurrentY = 0;
    ASSERT_EQ(UpdateFloater(nullptr, d.sizeRect), kNoErr);
    EXPECT_EQ(layer.pixels, grid);
    // An add gesture leaves the grid drawn afresh with its new line and no mark.
    Gesture(kToolColumns, false, false, At(45, 5), {At(47, 8), At(48, 9)});
    EXPECT_EQ(Columns(), (std::vector<int16_t>{20, 48}));
    const std::vector<uint32_t> drawn = layer.pixels;
    InstanceData fresh;
    Make(fresh, 40, 60, {20, 48});
    ASSERT_EQ(FillFloater(fresh, nullptr, all), kNoErr);
    EXPECT_EQ(drawn, layer.pixels);
}

TEST_F(ImageSlicerTool, EachToolShowsItsCursor) {
    Open(100, 200, {100}, {50});
    const struct {
        int16_t tool;
        bool command, shift;
        int16_t x, y, cursor;
    } kCases[] = {
        {kToolRows, true, false, 10, 10, 15404},     {kToolRows, false, true, 10, 10, 15405},
        {kToolRows, false, false, 10, 52, 15405},    {kToolRows, false, false, 10, 10, 15403},
        {kToolColumns, true, true, 10, 10, 15407},   {kToolColumns, false, true, 10, 10, 15408},
        {kToolColumns, false, false, 98, 10, 15408}, {kToolColumns, false, false, 10, 10, 15406},
        {kToolCross, true, true, 10, 10, 15402},     {kToolSelect, true, true, 10, 10, 15409},
        {kToolSelect, false, true, 10, 10, 15410},   {kToolSelect, false, false, 10, 10, 15409},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.cursor);
        gPutRow = c.tool != kToolColumns;
        gPutCol = c.tool != kToolRows;
        EXPECT_EQ(ToolCursor(c.tool, c.command, c.shift, c.x, c.y), c.cursor);
    }
}
