// A current document shown at 100 % (window points are picture pixels) on fresh undo records,
// and drags through given picture points, for the shape editing tools' tests.
#pragma once

#include <cmath>
#include <utility>
#include <vector>

#include "document/DocumentServices.h"
#include "document/undo/UndoFixture.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/shapes/ShapeMaker.h"
#include "tests/support/platform/TickClock.h"
#include "tools/shapes/ShapeDrag.h"

// Replays a fixed list of 16.16 picture points as a drag, handing out one per Next call in list
// order and giving each sample its matching window point.
class PointsDrag : public ShapeDragSource {
public:
    explicit PointsDrag(std::vector<BPoint> points) : points_(std::move(points)) {}
    bool Next(DragSample& s) override {
        // An empty list ends the drag at once, which is how the tests make a plain click; s is
        // left untouched then.
        if (next_ >= points_.size()) return false;
        s.picture = points_[next_++];
        // Point takes y before x, and the shift drops the 16.16 fraction: picture (30.5, 40)
        // becomes Point{40, 30}.
        s.window = Point{SInt16(s.picture.y >> 16), SInt16(s.picture.x >> 16)};
        return true;
    }

private:
    std::vector<BPoint> points_;
    size_t next_ = 0;
};

inline bool Same(const BPoint& a, const BPoint& b) { return a.x == b.x && a.y == b.y; }
inline bool Near(const BPoint& a, const BPoint& b, SInt32 units = 16) {
    // Widening to 64 bits keeps the difference of far-apart coordinates from overflowing; the
    // default 16 units are 1/4096 pixel.
    return std::abs(SInt64(a.x) - b.x) <= units && std::abs(SInt64(a.y) - b.y) <= units;
}
inline Point WindowOf(const BPoint& p) { return Point{SInt16(p.y >> 16), SInt16(p.x >> 16)}; }

class ShapeToolTest : public UndoTest {
protected:
    void SetUp() override {
        UndoTest::SetUp();
        DocumentServices services{};
        install_selection_document_services(services);
        install_document_services(&services);
        doc = Doc(200, 200, 0x00FFFFFF);
        const CFixedPoint2 zero{0, 0};
        const Fixed unit[4] = {0x10000, 0, 0, 0x10000};
        // WindowOf and PointsDrag convert by shifting alone, so they match the view only at this
        // unit scale and zero offset.
        doc->transforms.Init(&zero, &zero, 0x10000, unit);
        doc->view_scale = 0x10000;
        TestSetTickCount(1000);
    }
    // Returns its argument so a maker call can be wrapped; a test that takes the shape out again
    // must unlink it before disposing of it.
    shape* Add(shape* s) {
        s->flags |= kShapeStroked;
        s->stroke_width = 0x10000;
        shape_bounds(s);
        doc->AppendChild(s);
        return s;
    }
    canvas* doc = nullptr;
};
