/*
 * Subtracts one outline from another with tile_subtract and checks the pieces by area, vertex
 * count, orientation and corner order, along with the flag that tells whether the outlines met.
 * The fixture builds the inputs and keeps them until TearDown, so a test can pass a new outline
 * straight into a call. The pieces come back on a queue, which a test reads through list and then
 * frees itself with free_tile_boundary_list.
 */
#include "effects/mosaic/TileSubtract.h"

#include <cmath>
#include <string>
#include <vector>

#include "effects/mosaic/MosaicFixture.h"

namespace {

using Points = std::vector<std::pair<double, double>>;

class TileSubtract : public MosaicTest {
protected:
    void TearDown() override {
        for (tile_boundary* o : outlines) free_tile_boundary(o);
        MosaicTest::TearDown();
    }
    // An outline in pixels, in orientation 1 as the mosaic passes them, bounds computed.
    tile_boundary* Outline(const Points& pts) {
        tile_boundary* o = alloc_tile_boundary(short(pts.size()));
        for (size_t k = 0; k < pts.size(); ++k)
            tb_points(o)[k] = {SInt32(std::lround(pts[k].first * 65536)), SInt32(std::lround(pts[k].second * 65536))};
        tb_points(o)[pts.size()] = tb_points(o)[0];
        orient_tile_boundary(o, 1);
        tile_boundary_bounds(o);
        outlines.push_back(o);
        return o;
    }
    tile_boundary* Box(double l, double t, double r, double b) { return Outline({{l, t}, {r, t}, {r, b}, {l, b}}); }
    std::vector<tile_boundary*> outlines;
};

// Area in square pixels by the shoelace sum, worked in doubles apart from the code under test.
double area(const tile_boundary* o) {
    const tb_point* p = tb_points(o);
    double s = 0;
    // Each step reads point k + 1, so the sum relies on the closing point at index count. The
    // products are taken in double because 10 pixels are 655360 units, whose square overflows 32
    // bits.
    for (long k = 0; k < o->count; ++k) s += double(p[k].x) * p[k + 1].y - double(p[k + 1].x) * p[k].y;
    return std::fabs(s) / 2 / 65536.0 / 65536.0;
}

std::vector<tile_boundary*> list(queue* head) {
    std::vector<tile_boundary*> out;
    // The cast takes a link's address for its boundary's, so the link has to sit at the start of
    // tile_boundary. The pointers are borrowed and end with free_tile_boundary_list.
    for (queue* q = head->next; q != head; q = q->next) out.push_back(reinterpret_cast<tile_boundary*>(q));
    return out;
}

TEST_F(TileSubtract, PiecesOfASquareCutByAnotherHaveTheAreasWorkedByHand) {
    struct Case {
        const char* name;
        Points b;
        // Touching counts as crossing: the three touching cases expect true with all 100 left,
        // while disjoint and enclosed outlines expect false.
        bool crossed;
        // A hole is listed by its own area, made positive by area(): the enclosed case gives 100
        // and 9, though 91 is what remains.
        std::vector<double> areas;  // of the pieces in any order
        int vertices;               // of the first piece, 0 to leave unchecked
    };
    // A is the square (0, 0) to (10, 10) throughout.
    const Case cases[] = {
        {"disjoint", {{20, 20}, {30, 20}, {30, 30}, {20, 30}}, false, {100}, 4},
        {"a corner overlapped: an L of six vertices", {{5, 5}, {15, 5}, {15, 15}, {5, 15}}, true, {75}, 6},
        {"a bar crossing through: two pieces", {{-5, 4}, {15, 4}, {15, 6}, {-5, 6}}, true, {40, 40}, 4},
        {"enclosed: A and B as its hole", {{3, 3}, {6, 3}, {6, 6}, {3, 6}}, false, {100, 9}, 4},
        {"A enclosed in B: nothing left", {{-1, -1}, {11, -1}, {11, 11}, {-1, 11}}, false, {}, 0},
        {"a notch cut into one side", {{4, -2}, {6, -2}, {6, 5}, {4, 5}}, true, {90}, 8},
        {"an L-shaped cut leaves a rectangle", {{-2, -2}, {4, -2}, {4, 8}, {12, 8}, {12, 12}, {-2, 12}}, true, {48}, 4},
        {"a diagonal cut through two corners leaves a triangle", {{10, 0}, {15, 0}, {15, 15}, {0, 15}, {0, 10}}, true, {50}, 3},
        {"a diagonal cut through two edges leaves a pentagon", {{10, 5}, {15, 15}, {5, 10}}, true, {100 - 12.5}, 5},
        {"touching at a corner", {{10, 10}, {20, 10}, {20, 20}, {10, 20}}, true, {100}, 0},
        // The shared edge ends where the two outlines turn apart: one crossing there, not two.
        {"touching along a whole edge", {{10, 0}, {20, 0}, {20, 10}, {10, 10}}, true, {100}, 0},
        {"touching along part of an edge", {{10, 2}, {20, 2}, {20, 8}, {10, 8}}, true, {100}, 0},
        {"sharing the top and bottom edges", {{5, 0}, {15, 0}, {15, 10}, {5, 10}}, true, {50}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tile_boundary* a = Box(0, 0, 10, 10);
        tile_boundary* b = Outline(c.b);
        // Copied from the built outline and not from c.b, because Outline rounds to fixed point
        // and orienting can reorder the points.
        const std::vector<tb_point> b_before(tb_points(b), tb_points(b) + b->count + 1);
        const std::vector<tb_point> a_before(tb_points(a), tb_points(a) + a->count + 1);
        queue results;
        // Starts as the opposite of the expected value, so a call that leaves it unset fails the
        // check.
        bool crossed = !c.crossed;
        ASSERT_EQ(tile_subtract(a, b, &results, &crossed), 1);
        EXPECT_EQ(crossed, c.crossed);
        const std::vector<tile_boundary*> pieces = list(&results);
        std::vector<double> got;
        for (tile_boundary* p : pieces) {
            got.push_back(area(p));
            EXPECT_EQ(tile_boundary_ort(p), 0);
            EXPECT_EQ(tb_points(p)[p->count].x, tb_points(p)[0].x);
            EXPECT_EQ(tb_points(p)[p->count].y, tb_points(p)[0].y);
            EXPECT_GT(p->count, 2);
        }
        std::vector<double> want = c.areas;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        ASSERT_EQ(got.size(), want.size());
        for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-6);
        if (c.vertices && !pieces.empty()) {
            // The largest piece is the one the table describes.
            tile_boundary* big = pieces[0];
            for (tile_boundary* p : pieces)
                if (area(p) > area(big)) big = p;
            EXPECT_EQ(big->count, c.vertices);
        }
        for (size_t k = 0; k < b_before.size(); ++k) {
            EXPECT_EQ(tb_points(b)[k].x, b_before[k].x);
            EXPECT_EQ(tb_points(b)[k].y, b_before[k].y);
        }
        for (size_t k = 0; k < a_before.size(); ++k) EXPECT_EQ(tb_points(a)[k].x, a_before[k].x);
        free_tile_boundary_list(&results);
    }
}

TEST_F(TileSubtract, AnLCutPieceRunsThroughTheCrossingsAndCornersOfA) {
    queue results;
    bool crossed = false;
    ASSERT_EQ(tile_subtract(Box(0, 0, 10, 10), Box(5, 5, 15, 15), &results, &crossed), 1);
    const std::vector<tile_boundary*> pieces = list(&results);
    ASSERT_EQ(pieces.size(), 1u);
    std::string corners;
    for (long k = 0; k < pieces[0]->count; ++k) {
        const tb_point q = tb_points(pieces[0])[k];
        corners += "(" + std::to_string(q.x >> 16) + "," + std::to_string(q.y >> 16) + ")";
    }
    // Six corners in clockwise order on screen, whichever one the trace began at.
    const std::string ring = "(0,0)(10,0)(10,5)(5,5)(5,10)(0,10)";
    // Doubling the ring lets a trace match from whichever corner it began: one begun at (5,5) runs
    // over the seam into (0,0). A reversed trace is not found.
    EXPECT_NE((ring + ring).find(corners), std::string::npos) << corners;
    free_tile_boundary_list(&results);
}

TEST_F(TileSubtract, CrossingsCloserThanTheStoredPrecisionKeepTheirOrder) {
    // A sliver of a triangle whose two crossings on one edge of B lie 1/90,000 of it apart.
    tile_boundary* a = Outline({{33, 32}, {41.5, 19}, {24, 45.75}});
    // 1/90,000 is finer than 1/65,536, the smallest 16.16 step, so positions along the edge
    // rounded to that step could make the two crossings look equal and lose their order.
    tile_boundary* b = Outline({{52.5, 47.75}, {53.25, 31.75}, {39.75, 23}, {18.75, 26}, {24.75, 46.25}, {38.25, 55}});
    queue results;
    bool crossed = false;
    ASSERT_EQ(tile_subtract(a, b, &results, &crossed), 1);
    EXPECT_TRUE(crossed);
    for (tile_boundary* p : list(&results))
        for (long k = 0; k <= p->count; ++k) {
            // B reaches beyond A on the left, right and bottom, so a piece that followed B the
            // wrong way from a crossing could leave these bounds. The slack of 2 is in fixed-point
            // units, 2/65536 of a pixel.
            EXPECT_GE(tb_points(p)[k].x, a->left - 2);
            EXPECT_LE(tb_points(p)[k].x, a->right + 2);
            EXPECT_GE(tb_points(p)[k].y, a->top - 2);
            EXPECT_LE(tb_points(p)[k].y, a->bottom + 2);
        }
    free_tile_boundary_list(&results);
}

TEST_F(TileSubtract, DegenerateOrTinyOutlinesGiveNoPieceAndNoFault) {
    queue results;
    bool crossed = true;
    tile_boundary* line = Outline({{0, 0}, {10, 0}});
    // Two points enclose no area, yet the call returns 1: an empty result is not a failure. The
    // flag starts true, so the false expected below has to come from the call.
    EXPECT_EQ(tile_subtract(line, Box(0, 0, 5, 5), &results, &crossed), 1);
    EXPECT_TRUE(emptyqueue(&results));
    EXPECT_FALSE(crossed);
    // The same square taken from itself leaves nothing of any size.
    ASSERT_EQ(tile_subtract(Box(0, 0, 10, 10), Box(0, 0, 10, 10), &results, &crossed), 1);
    double left = 0;
    // The total area is checked and not the number of pieces, so slivers of practically no size
    // are accepted.
    for (tile_boundary* p : list(&results)) left += area(p);
    EXPECT_NEAR(left, 0, 1e-6);
    free_tile_boundary_list(&results);
}

}  // namespace
