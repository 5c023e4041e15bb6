#include "editing/selection/PathsToShapes.h"

#include <gtest/gtest.h>

#include <vector>

#include "document/undo/UndoPerform.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/shapes/ShapePoints.h"
#include "tests/editing/selection/SelectionDocument.h"

namespace {

constexpr SInt32 kPx = 65536;
constexpr short kLayerAdjuster = 2;  // the tool number


class PathsToShapes : public SelectionDocument {
protected:
    void SetUp() override { MakeDocument(60, 80); }
    long Layers() const { return doc->children.next ? countqueue(&doc->children) : 0; }
    shape* Layer(int i) const {
        queue* q = doc->children.next;
        while (i-- > 0) q = q->next;
        return dynamic_cast<shape*>(cruiser::FromLink(q));
    }
    void AddPath(frisket* f, UInt16 flags) {
        ASSERT_NE(f, nullptr);
        f->flags |= flags;
        if (!doc->friskets.next) initqueue(&doc->friskets);
        insqueue(doc->friskets.previous, &f->link);
    }
};

// A selected ring becomes one shape of its curve with the hole as a member running the other
// way; the path stays, and undo takes the shape away.
TEST_F(PathsToShapes, ARingBecomesOneShapeWithItsHoleAsAMember) {
    frisket* ring = rectangle_path(10, 10, 50, 40);
    ASSERT_NE(ring, nullptr);
    add_frisket_hole(ring, rectangle_path(20, 20, 30, 30));
    orient_frisket(ring, 0);
    AddPath(ring, kFrisketSelected | kFrisketRendered);
    ASSERT_TRUE(convert_friskets_to_shapes(doc));
    ASSERT_EQ(Layers(), 1);
    shape* s = Layer(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->shape_kind, kShapeDrawn);
    ASSERT_EQ(countqueue(&s->members), 1);
    shape* hole = member_shape(s->members.next);
    EXPECT_NE(shape_orientation(s), shape_orientation(hole));
    EXPECT_NEAR(s->fixed_bounds.min_x / double(kPx), 10, 2);
    EXPECT_EQ(Paths(), 1);
    undo(false);
    EXPECT_EQ(Layers(), 0);
}

// With no path, a pixel selection is traced into a shape and the trace is taken away again;
// with nothing selected at all nothing is made.
TEST_F(PathsToShapes, APixelSelectionIsTracedAndNothingSelectedMakesNothing) {
    EXPECT_FALSE(convert_friskets_to_shapes(doc));
    EXPECT_EQ(Layers(), 0);
    ASSERT_TRUE(make_rect_selection(doc, Rect{10, 20, 30, 50}, 0, false));
    free_frisket_queue(&doc->friskets);
    doc->selection_flags[kSelMaskWithoutPaths] = 1;
    ASSERT_TRUE(convert_friskets_to_shapes(doc));
    ASSERT_EQ(Layers(), 1);
    EXPECT_EQ(Paths(), 0) << "the traced outline is not left behind";
    EXPECT_EQ(doc->selection_flags[kSelMaskWithoutPaths], 1);
    const shape* s = Layer(0);
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(s->fixed_bounds.min_x / double(kPx), 20, 2);
    EXPECT_NEAR(s->fixed_bounds.max_y / double(kPx), 30, 2);
}

// A conversion hands over to the layer adjuster whether or not a path gave a shape; a
// conversion of nothing at all leaves the tool alone.
TEST_F(PathsToShapes, TheLayerAdjusterFollowsEveryConversion) {
    static std::vector<short> tools;
    tools.clear();
    SelectionServices s{};
    s.set_tool = [](short tool) { tools.push_back(tool); };
    install_selection_services(&s);
    const struct {
        const char* name;
        bool path;
        bool curve;
        size_t shapes;
    } cases[] = {
        {"nothing selected", false, false, 0},
        {"a path with no curve", true, false, 0},
        {"a rectangle", true, true, 1},
    };
    for (const auto& c : cases) {
        tools.clear();
        free_frisket_queue(&doc->friskets);
        if (c.path) AddPath(c.curve ? rectangle_path(10, 10, 40, 30) : new_frisket(), kFrisketSelected);
        const long before = Layers();
        convert_friskets_to_shapes(doc);
        EXPECT_EQ(size_t(Layers() - before), c.shapes) << c.name;
        EXPECT_EQ(tools, c.path ? std::vector<short>{kLayerAdjuster} : std::vector<short>{}) << c.name;
    }
    install_selection_services(nullptr);
}

// Paths a reader found: closed groups are converted member by member, open groups passed
// over; the shapes are outlines only and the converted paths leave the list.
TEST_F(PathsToShapes, ReadPathsBecomeOutlinesAndOpenGroupsStay) {
    queue paths;
    initqueue(&paths);
    frisket* closed = new_frisket_group();
    frisket* open = new_frisket_group();
    ASSERT_TRUE(closed && open);
    open->open = 1;
    add_frisket_hole(closed, rectangle_path(2, 2, 12, 12));
    add_frisket_hole(open, rectangle_path(20, 2, 30, 12));
    insqueue(paths.previous, &closed->link);
    insqueue(paths.previous, &open->link);
    frisket* lone = rectangle_path(40, 2, 50, 12);
    ASSERT_NE(lone, nullptr);
    insqueue(paths.previous, &lone->link);
    convert_frisket_q_to_shapes(&paths, doc);
    ASSERT_EQ(Layers(), 2);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Layer(i)->flags & (kShapeFilled | kShapeStroked), 0u);
    EXPECT_EQ(countqueue(&paths), 2) << "the two groups stay";
    EXPECT_TRUE(emptyqueue(&closed->holes));
    EXPECT_EQ(countqueue(&open->holes), 1);
    free_frisket_queue(&paths);
}

}  // namespace
