/*
 * Checks how a pen dab is placed and walked span by span, how paper grain is looked up, and how
 * clone offsets are worked out. The dab tests run for_all_pen_spans over a hand-made dab, with
 * callbacks that log what they are given into a Walk passed as the data pointer. The fixture tests
 * set the engine's state through host, largely by index into its shorts array, and read the
 * results back from there. Last_clone_jitter_time and clone_following_amount lie outside host and
 * outlive a test, so the tests that change them set them back to zero.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/StrokeEntries.h"
#include "brushes/engine/pen/DabServices.h"
#include "core/CRandom.h"
#include "platform/core/MacMemory.h"
#include "tests/brushes/engine/EngineTestHost.h"

namespace {

// A 10 x 10 dab with its hot spot at (5, 5); coverage byte = row x 10 + column.
struct TenByTen {
    // Eight header bytes, then the 100 coverage bytes. The pointer from pen() leads into this
    // block, so it is good only while the TenByTen lives.
    std::vector<UInt8> block = std::vector<UInt8>(8 + 100);
    TenByTen() {
        pen_header* p = pen();
        p->nrows = p->ncols = 10;
        p->org_v = p->org_h = 5;
        for (int i = 0; i < 100; ++i) pen_coverage(p)[i] = UInt8(i);
    }
    pen_header* pen() { return reinterpret_cast<pen_header*>(block.data()); }
};

// The log of one walk. The callbacks are plain functions without captures, so they reach it
// through their data argument.
struct Walk {
    std::vector<SInt16> rows;
    struct Span {
        UInt8 first;
        SInt16 count, column, row;
    };
    std::vector<Span> spans;
    int rects = 0;
};

void on_rect(Rect*, Rect*, Point, SInt16, SInt16, void* data) { ++static_cast<Walk*>(data)->rects; }
void on_row(SInt16 row, void* data) { static_cast<Walk*>(data)->rows.push_back(row); }
void on_span(UInt8* coverage, SInt16 count, SInt16 column, SInt16 row, void* data) {
    // The coverage byte is read only when the count is positive: a span clipped away sideways
    // still arrives here, with no pixel behind its pointer.
    static_cast<Walk*>(data)->spans.push_back(
        {count > 0 ? *coverage : UInt8(0), count, column, row});
}

Walk walk(pen_header* pen, Rect clip) {
    Walk w;
    for_all_pen_spans(pen, Point{100, 200}, &clip, &w, on_rect, on_row, on_span);
    return w;
}

TEST(DabServices, PenRectangleAboutTheHotSpot) {
    TenByTen d;
    Rect r;
    EXPECT_EQ(get_pen_rect(d.pen(), Point{100, 200}, &r), 0);
    // Point holds v before h, so the top is 100 - 5 = 95 and the left 200 - 5 = 195. Bottom and
    // right lie one past the last pixel: 95 + 10 = 105.
    EXPECT_EQ(r.top, 95);
    EXPECT_EQ(r.left, 195);
    EXPECT_EQ(r.bottom, 105);
    EXPECT_EQ(r.right, 205);
}

TEST(DabServices, RowsClippedToARectangle) {
    TenByTen d;
    // Only the last row: once, the full row.
    Walk last = walk(d.pen(), Rect{104, 0, 200, 400});
    ASSERT_EQ(last.spans.size(), 1u);
    // The dab starts at picture row 95, so clip row 104 is pen row 104 - 95 = 9, whose first byte
    // is 9 x 10 + 0 = 90.
    EXPECT_EQ(last.rows, std::vector<SInt16>{9});
    EXPECT_EQ(last.spans[0].count, 10);
    EXPECT_EQ(last.spans[0].first, 90);
    // A window in the middle: rows 2 and 3, columns 4 to 6.
    Walk mid = walk(d.pen(), Rect{97, 199, 99, 202});
    // Less the dab's corner (95, 195), the clip runs from row 2 up to but not including 4, and
    // from column 4 up to 7. The first byte of row 3 is then 3 x 10 + 4 = 34.
    ASSERT_EQ(mid.spans.size(), 2u);
    EXPECT_EQ(mid.spans[1].row, 3);
    EXPECT_EQ(mid.spans[1].column, 4);
    EXPECT_EQ(mid.spans[1].count, 3);
    EXPECT_EQ(mid.spans[1].first, 34);
    // Above or below: nothing but the rectangle procedure.
    for (Rect miss : {Rect{0, 0, 95, 400}, Rect{105, 0, 300, 400}}) {
        // Both rectangles touch the dab's edge at 95 or 105 without sharing a row, so a bound
        // wrong by one would show up as a span.
        Walk w = walk(d.pen(), miss);
        EXPECT_EQ(w.rects, 1);
        EXPECT_TRUE(w.rows.empty());
        EXPECT_TRUE(w.spans.empty());
    }
    // Only left of it: every row still gets a span of no pixels.
    Walk left = walk(d.pen(), Rect{0, 0, 300, 190});
    // Rows are dropped by vertical clipping alone. The clip ends at column 190, short of the dab's
    // left edge at 195, so a span procedure must accept counts of zero or less.
    ASSERT_EQ(left.spans.size(), 10u);
    for (const Walk::Span& s : left.spans) EXPECT_LE(s.count, 0);
}

TEST(DabServices, RectProcedureMayShrinkTheWalk) {
    TenByTen d;
    Walk w;
    Rect clip{0, 0, 300, 400};
    auto shrink = [](Rect*, Rect* pr, Point corner, SInt16 org_h, SInt16 org_v, void* data) {
        EXPECT_EQ(corner.v, 95);
        EXPECT_EQ(corner.h, 195);
        EXPECT_EQ(org_h, 5);
        EXPECT_EQ(org_v, 5);
        // The second rectangle is in pen rows and is read again after this call: a top of 8 leaves
        // rows 8 and 9, hence two spans.
        pr->top = 8;
        ++static_cast<Walk*>(data)->rects;
    };
    // The row procedure may be null; spans are still reported.
    for_all_pen_spans(d.pen(), Point{100, 200}, &clip, &w, shrink, nullptr, on_span);
    EXPECT_EQ(w.spans.size(), 2u);
}

class Grain : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        host.grain_ncols() = 10;
        host.grain_nrows() = 4;
        // Stored rows are 149 bytes longer than the paper is wide, so a run of 149 from the last
        // column, 9, ends at 158 and stays inside its row of 159.
        host.grain_x_ncols() = 10 + 149;
        plane = NewHandle(4 * 159);
        for (int i = 0; i < 4 * 159; ++i) (*plane)[i] = char(i & 0xFF);
        host.grain_body = plane;
        host.clone_buf_width() = 200;
        host.clone_buf_height() = 1;
        // Blocks of no bytes would be lost to the leak check: every buffer gets some.
        host.wellbuf_rect = Rect{0, 0, 1, 1};
        allocate_brush_buffers();
    }
    void TearDown() override {
        // The fixture owns the plane. The host's pointer is cleared first, so the base teardown
        // never meets a disposed handle.
        host.grain_body = nullptr;
        DisposeHandle(plane);
        EngineTest::TearDown();
    }
    SInt16& x_offset() { return host.shorts[18]; }
    SInt16& y_offset() { return host.shorts[19]; }
    Handle plane = nullptr;
};

TEST_F(Grain, OffsetsFollowTheOriginUnlessRandom) {
    host.shorts[24] = 3;  // grain_col_org
    host.shorts[23] = 1;  // grain_row_org
    update_grain_offsets();
    EXPECT_EQ(x_offset(), 3);
    EXPECT_EQ(y_offset(), 1);
    // A second call must assign the origin again, not add it: 3, not 6.
    update_grain_offsets();
    EXPECT_EQ(x_offset(), 3);
    // This flag switches the offsets from the origin to random draws within the paper's size.
    host.bdef.behavior_flags = 0x4;
    set_rnd_seed(1);
    std::vector<SInt16> seen;
    for (int i = 0; i < 50; ++i) {
        update_grain_offsets();
        EXPECT_GE(x_offset(), 0);
        EXPECT_LT(x_offset(), 10);
        EXPECT_GE(y_offset(), 0);
        EXPECT_LT(y_offset(), 4);
        seen.push_back(x_offset());
    }
    EXPECT_GT(std::set<SInt16>(seen.begin(), seen.end()).size(), 3u);
}

TEST_F(Grain, RunsWrapAndLongOnesGoThroughTheHost) {
    host.org_h = 1;
    host.org_v = 0;
    // Column -3 + 0 + 1 = -2 wraps to 8, row -1 to 3.
    const UInt8* g = brush_get_grain(-3, -1, 149);
    // The row stride is the stored width of 159, not the paper's 10.
    EXPECT_EQ(g, reinterpret_cast<UInt8*>(*plane) + 3 * 159 + 8);
    EXPECT_TRUE(host.grain_fetches.empty());
    // One pixel more than can be read in place, so the host is asked to fill grain_buf instead.
    const UInt8* far = brush_get_grain(-3, -1, 150);
    ASSERT_EQ(host.grain_fetches.size(), 1u);
    EXPECT_EQ(host.grain_fetches[0].row, 3);
    EXPECT_EQ(host.grain_fetches[0].column, 7);  // back in picture terms: 8 - 1
    EXPECT_EQ(host.grain_fetches[0].count, 150);
    EXPECT_EQ(far, reinterpret_cast<const UInt8*>(grain_buf));
}

TEST_F(Grain, EmptyPaperIsFlatGrain) {
    // No position can be wrapped by a size of zero, so empty paper has to be answered before any
    // wrapping or drawing.
    for (auto empty : {std::pair<SInt16, SInt16>{0, 4}, {10, 0}, {0, 0}}) {
        host.grain_ncols() = empty.first;
        host.grain_nrows() = empty.second;
        host.bdef.behavior_flags = 0x4;
        update_grain_offsets();
        for (SInt16 count : {SInt16(1), SInt16(149), SInt16(5000)}) {
            const UInt8* g = brush_get_grain(-7, 12, count);
            ASSERT_NE(g, nullptr);
            for (SInt16 i = 0; i < count; ++i) ASSERT_EQ(g[i], 255);
        }
    }
    EXPECT_TRUE(host.grain_fetches.empty());
}

using CloneOffsets = EngineTest;

TEST_F(CloneOffsets, AwaitedSourceWithoutOffsetClearsTheDeltas) {
    host.shorts[6] = 1;   // clone_awaiting
    host.shorts[7] = 12;  // clone_delta_h
    host.shorts[8] = -4;  // clone_delta_v
    host.shorts[13] = 9;  // master deltas
    host.shorts[14] = 9;
    host.shorts[15] = 2;  // clone_cnt
    host.bdef.clone_type = 0;
    update_clone_offsets(Point{10, 20}, false);
    for (int i : {6, 7, 8, 13, 14, 15}) EXPECT_EQ(host.shorts[i], 0) << i;

    // With an offset type and the first point set, the destination point is recorded.
    host.shorts[6] = 1;
    // The first call cleared the count along with the awaiting flag, so both are set again.
    host.shorts[15] = 1;
    host.shorts[16] = 1;
    host.bdef.clone_type = 1;
    host.org_h = 100;
    host.org_v = 50;
    update_clone_offsets(Point{10, 20}, false);
    ASSERT_EQ(host.clone_dest_points.size(), 1u);
    // The recorded point is the dab's corner plus the hot spot: 10 + 50 = 60 down, 20 + 100 = 120
    // across.
    EXPECT_EQ(host.clone_dest_points[0].v, 60);
    EXPECT_EQ(host.clone_dest_points[0].h, 120);
}

TEST_F(CloneOffsets, JitterLiesInItsRangeAndWaitsForTheThreshold) {
    host.bdef.clone_jitter_amount = 10;
    host.bdef.clone_jitter_time_threshold = 30000;
    host.shorts[16] = 2;  // clone_max: the jitter is the delta itself
    // A time of zero makes a jitter due at once; the draw then stores the current time, which
    // holds off the next one.
    last_clone_jitter_time = 0;
    set_rnd_seed(7);
    update_clone_offsets(Point{0, 0}, true);
    const SInt16 h = host.shorts[7], v = host.shorts[8];
    // An amount of 10 gives ten values, 0 - 5 to 9 - 5, so +5 is never reached.
    EXPECT_GE(h, -5);
    EXPECT_LE(h, 4);
    EXPECT_GE(v, -5);
    EXPECT_LE(v, 4);
    EXPECT_NE(last_clone_jitter_time, 0u);
    // Within the threshold a second moving dab leaves the deltas as they were.
    host.shorts[7] = 77;
    update_clone_offsets(Point{0, 0}, true);
    // 77 lies outside the jitter's range, so a new draw could not leave it there by chance.
    EXPECT_EQ(host.shorts[7], 77);
    // Many draws stay in -5 .. 4.
    for (int i = 0; i < 200; ++i) {
        // Without this reset the later passes would only look at the first draw again.
        last_clone_jitter_time = 0;
        update_clone_offsets(Point{0, 0}, true);
        EXPECT_GE(host.shorts[7], -5);
        EXPECT_LE(host.shorts[7], 4);
    }
    last_clone_jitter_time = 0;
}

TEST_F(CloneOffsets, FollowingSourceTrailsTheStroke) {
    host.clone_following = 1;
    // The distance is 16.16 fixed point: 10 << 16 is 10.0 pixels.
    clone_following_amount = 10 << 16;
    host.stroke_direc = 0;  // moving right: the source lies 10 pixels left
    update_clone_offsets(Point{0, 0}, true);
    EXPECT_EQ(host.shorts[7], -10);
    EXPECT_EQ(host.shorts[8], 0);
    host.clone_following = 0;
    clone_following_amount = 0;
}

TEST_F(CloneOffsets, Getters) {
    host.shorts[7] = 3;
    host.shorts[8] = -2;
    // Source and wraps start at values the getter must overwrite, so a getter that left them alone
    // would fail.
    void* source = this;
    SInt16 dh = 0, dv = 0;
    bool wraps = true;
    get_clone_info(&source, &dh, &dv, &wraps);
    EXPECT_EQ(source, nullptr);
    EXPECT_EQ(dh, 3);
    EXPECT_EQ(dv, -2);
    EXPECT_FALSE(wraps);
    host.stroke_direc = 1234;
    host.cur_radius = 5 << 16;
    EXPECT_EQ(get_stroke_direction(), 1234);
    EXPECT_EQ(get_brush_radius(), 5 << 16);
    // Height and width differ so that swapped outputs would be noticed.
    host.clone_buf_height() = 7;
    host.clone_buf_width() = 9;
    UInt32 *clone = nullptr, *composite = nullptr;
    SInt16 height = 0, width = 0, cwidth = 0;
    get_brush_buffers(&clone, &height, &width, &composite, &cwidth);
    EXPECT_EQ(height, 7);
    EXPECT_EQ(width, 9);
    EXPECT_EQ(cwidth, 9);
    EXPECT_EQ(set_wet_undo_context(nullptr), 0);
}

}  // namespace
