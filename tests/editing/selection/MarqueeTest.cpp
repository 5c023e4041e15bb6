/*
 * Traces the outline of a picture's selected pixels and checks it against a plain count of pixel
 * sides. Pixels are painted from rows of text, the tracer fills the document's edge queue, and the
 * helpers read that queue back as fixed-point line segments. Edge records come from chunks that
 * the document owns, which go once no record is in use. The stripe patterns for drawing the
 * outline are checked separately at the end.
 */
#include "editing/selection/Marquee.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "document/DocumentFixture.h"

namespace {

constexpr Fixed kOne = 0x10000, kHalf = 0x8000;

struct Edge {
    Fixed sx, sy, ex, ey;
};

class Marquee : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        doc = Current(12, 12, 0xFF000000);
    }
    void TearDown() override {
        dispose_picture(doc);
        DocumentTest::TearDown();
    }
    // Pixels given as rows of text: '#' selected, '+' partly covered (200), '.' not selected.
    void Paint(const std::vector<std::string>& rows) {
        for (int y = 0; y < int(rows.size()); ++y)
            for (int x = 0; x < int(rows[size_t(y)].size()); ++x) {
                const char k = rows[size_t(y)][size_t(x)];
                // The selection lives in the top byte: 0 is selected, 0xFF is not, and 0xC8 is the
                // partly covered 200. Cells not given keep what an earlier call painted, which is
                // why the tables below pad their rows.
                Put(doc->pd, y, x, k == '#' ? 0x00000000 : k == '+' ? 0xC8000000 : 0xFF000000);
            }
    }
    Rect Trace(const Rect& r) {
        // The old outline is dropped first, so its edges do not mix with the new ones. The result
        // is the bounding rectangle that the tracer returns.
        invalidate_marquee(nullptr, &doc->marquee_edges);
        return trace_marquee(doc->pd, r, &doc->marquee_edges);
    }
    std::vector<Edge> Edges() {
        std::vector<Edge> v;
        for (queue* q = doc->marquee_edges.next; q != &doc->marquee_edges; q = q->next) {
            // The cast relies on the queue link being the first member of an edge record.
            const edge* e = reinterpret_cast<const edge*>(q);
            v.push_back({e->start_x, e->start_y, e->end_x, e->end_y});
        }
        return v;
    }
    // The outline's length in pixels, and the boundary sides of the selected pixels inside r
    // (outside r nothing counts as selected).
    double Length() {
        double n = 0;
        // Adding both distances gives the true length just for horizontal and vertical edges; the
        // first table test checks that each edge is one of these.
        for (const Edge& e : Edges()) n += double(std::abs(e.ex - e.sx) + std::abs(e.ey - e.sy)) / kOne;
        return n;
    }
    int Sides(const std::vector<std::string>& rows) {
        auto in = [&](int x, int y) {
            return y >= 0 && y < int(rows.size()) && x >= 0 && x < int(rows[size_t(y)].size()) &&
                   rows[size_t(y)][size_t(x)] == '#';
        };
        int n = 0;
        for (int y = 0; y < int(rows.size()); ++y)
            for (int x = 0; x < int(rows[size_t(y)].size()); ++x)
                if (in(x, y)) n += !in(x - 1, y) + !in(x + 1, y) + !in(x, y - 1) + !in(x, y + 1);
        return n;
    }
    canvas* doc = nullptr;
};

bool same(const Rect& a, const Rect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

TEST_F(Marquee, TheOutlineRunsAlongEveryBoundarySideOfTheSelectedPixels) {
    // Each mask traced over its own 6 x 6 rectangle from (0, 0): the outline is as long as the
    // selected pixels' sides that face unselected ones, and the bounds are those of every byte
    // that is not 255.
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        Rect bounds;
    } cases[] = {
        {"nothing", {"......", "......"}, {0, 0, 0, 0}},
        {"one pixel", {"......", "..#...", "......"}, {1, 2, 2, 3}},
        {"partly covered only", {"......", "..+..."}, {1, 2, 2, 3}},
        {"a block", {"......", ".###..", ".###..", "......"}, {1, 1, 3, 4}},
        {"touching at a corner", {"#.....", ".#...."}, {0, 0, 2, 2}},
        {"a ring", {"####..", "#..#..", "####.."}, {0, 0, 3, 4}},
        {"to the edge", {"......", "......", "......", "......", "......", "######"}, {5, 0, 6, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> rows = c.rows;
        // Padding to six full rows overwrites what the previous case left in the traced area.
        rows.resize(6, "......");
        Paint(rows);
        EXPECT_TRUE(same(Trace({0, 0, 6, 6}), c.bounds));
        // Exact comparison is fine here, as the lengths are sums of half pixels, which a double
        // holds without rounding. A partly covered pixel widens the bounds but adds no outline, so
        // that case expects length 0.
        EXPECT_EQ(Length(), Sides(rows));
        for (const Edge& e : Edges()) EXPECT_TRUE(e.sx == e.ex || e.sy == e.ey);
    }
}

TEST_F(Marquee, RowsWiderThanEightPixelsKeepEveryBoundaryAndTheirBounds) {
    // Runs longer than eight pixels inside, outside and along the selection, with boundaries
    // just before and after each eighth pixel, over the whole 12 x 12 picture.
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        Rect bounds;
    } cases[] = {
        {"a wide block",
         {"............", ".##########.", ".##########.", "............"},
         {1, 1, 3, 11}},
        {"a whole row", {"............", "############"}, {1, 0, 2, 12}},
        {"a hole after eight", {"############", "########.###", "############"}, {0, 0, 3, 12}},
        {"steps at the eighth pixel",
         {"#######.....", "########....", "#########..."},
         {0, 0, 3, 9}},
        {"partly covered at the far end", {"...........+", "..........##"}, {0, 10, 2, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> rows = c.rows;
        rows.resize(12, "............");
        Paint(rows);
        // In the last case the top row holds just a partly covered pixel: it pulls the bounds up
        // to row 0, while the outline goes around the two selected pixels below and is 6 long.
        EXPECT_TRUE(same(Trace({0, 0, 12, 12}), c.bounds));
        EXPECT_EQ(Length(), Sides(rows));
    }
}

TEST_F(Marquee, OnePixelIsEightHalfEdgesAndABlockSideJoinsIntoOneEdge) {
    Paint({"......", "..#..."});
    Trace({0, 0, 6, 6});
    const std::vector<Edge> pixel = Edges();
    ASSERT_EQ(pixel.size(), 8u);
    // Four sides of two halves each make the eight edges, each 0x8000 long.
    for (const Edge& e : pixel) EXPECT_EQ(std::abs(e.ex - e.sx) + std::abs(e.ey - e.sy), kHalf);

    Paint({"......", ".###..", ".###..", "......"});
    Trace({0, 0, 6, 6});
    const std::vector<Edge> block = Edges();
    ASSERT_GE(block.size(), 2u);
    // The top side: a half edge at the corner, then one edge from 1.5 to 4.
    EXPECT_EQ(block[0].sx, 1 * kOne);
    EXPECT_EQ(block[0].ex, 1 * kOne + kHalf);
    EXPECT_EQ(block[0].sy, 1 * kOne);
    const Edge& top = block[2];
    EXPECT_EQ(top.sy, 1 * kOne);
    EXPECT_EQ(top.ey, 1 * kOne);
    // The half edge from 1 to 1.5 and the joined one from 1.5 to 4 add up to the block's three
    // pixels.
    EXPECT_EQ(top.sx, 1 * kOne + kHalf);
    EXPECT_EQ(top.ex, 4 * kOne);
}

TEST_F(Marquee, TouchingCornersCrossAtTheSharedCorner) {
    Paint({"#.....", ".#...."});
    Trace({0, 0, 6, 6});
    bool vertical = false, horizontal = false;
    for (const Edge& e : Edges()) {
        // The pixels meet at (1, 1). The vertical line must run exactly from 0.5 to 1.5 through
        // that corner, whereas the horizontal one may be longer, since half edges in a row can
        // join.
        vertical |= e.sx == kOne && e.ex == kOne && e.sy == kHalf && e.ey == kOne + kHalf;
        horizontal |= e.sy == kOne && e.ey == kOne && e.sx <= kHalf && e.ex >= kOne + kHalf;
    }
    EXPECT_TRUE(vertical);
    EXPECT_TRUE(horizontal);
}

TEST_F(Marquee, RecordsComeFromChunksOfTheDocumentThatGoWhenNoneIsUsed) {
    // A checkerboard makes far more than one chunk of edges.
    std::vector<std::string> rows(12, std::string(12, '.'));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) rows[size_t(y)][size_t(x)] = (x + y) % 2 ? '#' : '.';
    Paint(rows);
    Trace({0, 0, 12, 12});
    // None of the 72 selected pixels shares a side with another, so the outline is 72 * 4 = 288
    // long, picture border included.
    EXPECT_EQ(Length(), Sides(rows));
    EXPECT_GE(countqueue(&doc->edges), 1);
    // Invalidating gives back the edge records, and as no record is then in use, the chunks go as
    // well.
    invalidate_marquee(nullptr, &doc->marquee_edges);
    EXPECT_TRUE(emptyqueue(&doc->marquee_edges));
    EXPECT_TRUE(emptyqueue(&doc->edges));
}

TEST_F(Marquee, TheOutlineFollowsAMovedPictureWithoutTracing) {
    Paint({"......", "..#..."});
    Trace({0, 0, 6, 6});
    const std::vector<Edge> before = Edges();
    offset_mask_outline(doc, 3, -1);
    const std::vector<Edge> after = Edges();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        // The offset is given in whole pixels and added to the fixed-point ends, so edges keep
        // their number, order and length. A moved outline no longer counts as drawn.
        EXPECT_EQ(after[i].sx, before[i].sx + 3 * kOne);
        EXPECT_EQ(after[i].ey, before[i].ey - kOne);
    }
    EXPECT_FALSE(marquee_rendered());
}

TEST(MarqueePattern, EveryStripeRowIsThePreviousTurnedLeftByOnePixel) {
    for (int i = 0; i < 8; ++i) {
        const UInt8 row = UInt8(initial_patterns[i]), next = UInt8(initial_patterns[(i + 1) % 8]);
        // Turning the byte left brings its top bit back in at the bottom, so 0x87 would be
        // followed by 0x0F. Row 7 leads back to row 0, which lets the stripes move on without a
        // jump after eight steps.
        EXPECT_EQ(UInt8(row << 1 | row >> 7), next);
        // Each pattern repeats its byte four times across 32 bits.
        EXPECT_EQ(initial_patterns[i], UInt32(row) * 0x01010101u);
    }
}

}  // namespace
