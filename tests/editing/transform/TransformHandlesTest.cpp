// The transform tool's outline: its starting rectangle, backup and restore, convexity, the
// node geometry, hit tests and the area to redraw.
#include <gtest/gtest.h>

#include <cmath>

#include "editing/transform/TransformHandles.h"

namespace {

using Node = CHandles::CNode;

// Init comes first because it sets up the active state and the centre; the corners are then
// overwritten, so the centre stays that of the 10 by 10 square whatever outline is passed.
CHandles Outline(Node a, Node b, Node c, Node d) {
    CHandles h;
    h.Init(Rect{0, 0, 10, 10});
    h.corners[0] = a;
    h.corners[1] = b;
    h.corners[2] = c;
    h.corners[3] = d;
    return h;
}

TEST(TransformHandles, StartBackupRestoreAndCancel) {
    CHandles h;
    h.Init(Rect{10, 20, 110, 220});
    EXPECT_TRUE(h.isActive());
    // Rect runs top, left, bottom, right but a node is x, y, so left 20 and top 10 become corner
    // (20, 10). The corners go round from top left to top right, bottom right and bottom left.
    const Node want[4] = {{20, 10}, {220, 10}, {220, 110}, {20, 110}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(h.corners[i].x, want[i].x);
        EXPECT_EQ(h.corners[i].y, want[i].y);
    }
    EXPECT_EQ(h.centre.x, 120);
    EXPECT_EQ(h.centre.y, 60);
    EXPECT_FALSE(h.centre.placed);
    EXPECT_EQ(h.GetMidNode(4).x, 120) << "any other edge is the centre";
    // Edge 1 joins corners 1 and 2, so its middle is (220, (10 + 110) / 2).
    EXPECT_EQ(h.GetMidNode(1).x, 220);
    EXPECT_EQ(h.GetMidNode(1).y, 60);

    h.BackupNodes();
    Node to(0, 0);
    to.placed = true;
    // The corners shift by the centre's own move, from (120, 60) to (0, 0): 20 - 120 = -100 and 10
    // - 60 = -50.
    h.MoveTo(to);
    EXPECT_EQ(h.corners[0].x, -100);
    EXPECT_EQ(h.corners[0].y, -50);
    h.RestoreNodes();
    EXPECT_EQ(h.corners[0].x, 20) << "corners come back from the backup";
    EXPECT_EQ(h.centre.x, 0) << "a placed centre stays where it was put";
    // Unlike RestoreNodes, cancelling also drops the placed mark and brings the centre back to the
    // middle.
    h.OnCancel();
    EXPECT_EQ(h.centre.x, 120);
    EXPECT_FALSE(h.centre.placed);
}

TEST(TransformHandles, ConvexityFollowsTheCornerAngles) {
    EXPECT_FALSE(Outline({0, 0}, {10, 0}, {10, 10}, {0, 10}).isConvoluted());
    EXPECT_TRUE(Outline({0, 0}, {0, 0}, {10, 10}, {0, 10}).isConvoluted()) << "coinciding corners";
    // The last corner lies inside the triangle of the other three.
    EXPECT_TRUE(Outline({0, 0}, {10, 5}, {0, 10}, {3, 5}).isConvoluted()) << "arrow head";
    // Edges 0-1 and 2-3 cross at (5, 5).
    EXPECT_TRUE(Outline({0, 0}, {10, 10}, {10, 0}, {0, 10}).isConvoluted()) << "bow tie";
}

TEST(TransformHandles, NodeGeometry) {
    const Node a(5, 0), b(5, 20), p(12, 7);
    Node f = a.GetPerpendicularIntersect(b, p);
    EXPECT_EQ(f.x, 5);
    EXPECT_EQ(f.y, 7);
    f = Node(0, 3).GetPerpendicularIntersect(Node(20, 3), p);
    EXPECT_EQ(f.x, 12);
    EXPECT_EQ(f.y, 3);
    f = Node(0, 0).GetPerpendicularIntersect(Node(0.5, 0.5), p);
    EXPECT_EQ(f.x, 12) << "ends under a pixel apart give the point itself";
    // The foot lies at (10 * 10 + 0 * 10) / 200 = 0.5 of the way along the line.
    f = Node(0, 0).GetPerpendicularIntersect(Node(10, 10), Node(10, 0));
    EXPECT_EQ(f.x, 5);
    EXPECT_EQ(f.y, 5);

    const Node n(100, 100);
    // The hit box reaches 4 to each side, its edge included.
    EXPECT_TRUE(n.ContainsPoint(Node(104, 96)));
    EXPECT_FALSE(n.ContainsPoint(Node(104.5, 100)));
    EXPECT_FALSE(n.ContainsPoint(Node(100, 95.5)));
    EXPECT_DOUBLE_EQ(Node(0, 0).GetAngle(Node(0, -1)), 1.5 * M_PI);
    EXPECT_DOUBLE_EQ(CHandles::Angle(Node(1, 0), Node(0, 0), Node(0, 1)), M_PI / 2);
    // The middle argument is the vertex; an arm 0.0005 long has no usable direction, so the angle
    // is 0.
    EXPECT_EQ(CHandles::Angle(Node(0, 0), Node(0, 0.0005), Node(3, 3)), 0);

    CHandles h = Outline({0, 0}, {10, 0}, {10, 10}, {0, 10});
    EXPECT_TRUE(h.ContainsPoint(Point{5, 5}));
    EXPECT_FALSE(h.ContainsPoint(Point{5, 11}));
    EXPECT_FALSE(h.ContainsPoint(Point{11, 5}));
}

TEST(TransformHandles, ScaleFactorsNeverFlingTheCorners) {
    double ratio = 0;
    // The handle starts on the pivot, which would mean dividing by zero.
    Node f = CHandles::CalculateScale(Node(5, 5), Node(5, 5), Node(9, 9), &ratio);
    EXPECT_EQ(f.x, 1);
    EXPECT_EQ(f.y, 1);
    EXPECT_EQ(ratio, 1);
    f = CHandles::CalculateScale(Node(0, 0), Node(10, 20), Node(20, 30), &ratio);
    EXPECT_NEAR(f.x, 2, 1e-12);
    EXPECT_NEAR(f.y, 1.5, 1e-12);
    // A handle a hair off the vertical through the pivot: its horizontal factor is no factor.
    f = CHandles::CalculateScale(Node(0, 0), Node(0.2, 40), Node(3, 41), nullptr);
    // Plain division would give 3 / 0.2 = 15.
    EXPECT_EQ(f.x, 1);
    Node corner(100, 100);
    // The products, 1e11 in size, are held to the signed 16-bit range.
    corner.Scale(Node(0, 0), Node(1e9, -1e9));
    EXPECT_EQ(corner.x, 32767);
    EXPECT_EQ(corner.y, -32767);
}

TEST(TransformHandles, InvalidationCoversOutlineCentreAndHandlesAtTheZoom) {
    CHandles h;
    h.Init(Rect{10, 20, 110, 220});
    Rect r = h.GetInvalidationRect(65536);
    EXPECT_EQ(r.top, 6);
    EXPECT_EQ(r.left, 16);
    EXPECT_EQ(r.bottom, 114);
    EXPECT_EQ(r.right, 224);
    r = h.GetInvalidationRect(65536 / 4);
    EXPECT_EQ(r.top, 10 - 16) << "the margin is 16 document pixels at 25 %";
    h.CapturePreviousRect(65536);
    h.corners[2] = Node(300, 200);
    // The margin stays 4 when zoomed in: the captured left of 16 becomes 12, and the moved corner
    // gives 300 + 4.
    r = h.GetInvalidationRect(2 * 65536);
    EXPECT_EQ(r.left, 12) << "the previous outline stays covered, outset again";
    EXPECT_EQ(r.right, 304);
    const Rect extra{-5, 0, 1, 1};
    // The extra rectangle is joined without a margin.
    EXPECT_EQ(h.GetInvalidationRect(65536, &extra).top, -5);
}

}  // namespace
