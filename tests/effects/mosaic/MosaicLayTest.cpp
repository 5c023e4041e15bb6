// Tiles laid along paths: sizes within their tolerances and grout kept between them, a second
// row cut against the first, point start, respect edge, the selection stroked and filled, one
// undo step a path, and the zero-size guard.
#include "effects/mosaic/MosaicLay.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/CRandom.h"
#include "document/undo/UndoPerform.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionRecords.h"
#include "effects/mosaic/MosaicFixture.h"
#include "effects/mosaic/MosaicPaint.h"
#include "effects/mosaic/TileRender.h"
#include "platform/system/Sound.h"

namespace {

class MosaicLay : public MosaicTest {
protected:
    void SetUp() override {
        MosaicTest::SetUp();
        dispose_picture(doc);
        doc = make_picture(80, 240, "/tmp/mosaic.lmv", 0x00FFFFFF, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
        doc->paper_color = 0x00404040;
        saved = {base_tile_width, base_tile_height, grout_width, point_start};
        MosaicServices m = mosaic_services();
        m.current_colour = [] { return UInt32(0x00C03020); };
        install_mosaic_services(&m);
        set_rnd_seed(12345);
        ASSERT_TRUE(init_mosaic(doc));
    }
    void TearDown() override {
        forget_edge_tiles();
        respect_edge = false;
        base_tile_width = std::get<0>(saved);
        base_tile_height = std::get<1>(saved);
        grout_width = std::get<2>(saved);
        point_start = std::get<3>(saved);
        rtb_terminate();
        free_frisket_queue(&doc->friskets);
        MosaicTest::TearDown();
    }
    void Stroke(SInt32 x0, SInt32 y0, SInt32 x1, SInt32 y1) {
        mosaic_first_point(x0 << 16, y0 << 16, 0x10000);
        mosaic_next_point(doc, x1 << 16, y1 << 16, 0x10000);
        mosaic_stroke_end(doc);
    }
    // The smallest gap between any two of the tiles given.
    static double LeastGap(const std::vector<mosaic_tile*>& a, const std::vector<mosaic_tile*>& b) {
        double least = 1e9;
        for (mosaic_tile* s : a)
            for (mosaic_tile* t : b)
                if (s != t) least = std::min(least, outline_distance(s->outline, t->outline));
        return least;
    }
    std::tuple<SInt32, SInt32, SInt32, bool> saved;
};

TEST_F(MosaicLay, AStrokeLaysARowOfTilesWithinTheirTolerancesAndGroutBetween) {
    Stroke(10, 40, 210, 40);
    const std::vector<mosaic_tile*> row = Tiles(doc);
    // 200 pixels of tiles 8 long with about 2 of grout each.
    ASSERT_GE(row.size(), 17u);
    ASSERT_LE(row.size(), 22u);
    for (mosaic_tile* t : row) {
        const double w = px(t->outline->bottom - t->outline->top), l = px(t->outline->right - t->outline->left);
        // Width 10 with 1/32 either way, turned by at most 1/8 radian; length 8 likewise, its
        // ends leaning by up to w/2 · sin(1/8) each, less what the cut took.
        EXPECT_GE(w, 9.4);
        EXPECT_LE(w, 10.5);
        EXPECT_GE(l, 5.0);
        EXPECT_LE(l, 9.6);
        EXPECT_EQ(t->colour, 0x00C03020u);
        EXPECT_EQ(Get(doc->pd, 40, (t->outline->left + t->outline->right) / 2 >> 16) & 0xFFFFFFu, 0xC03020u);
    }
    // Every tile keeps about a grout width (2) from every other one.
    EXPECT_GE(LeastGap(row, row), 1.9);
    // One undo step, undone and redone.
    ASSERT_FALSE(emptyqueue(&doc->undo_queue));
    EXPECT_EQ(newest_entry(&doc->undo_queue)->kind, kUndoMosaicLaid);
    undo(false);
    EXPECT_EQ(get_tile_count(doc), 0);
    redo();
    EXPECT_EQ(get_tile_count(doc), long(row.size()));
}

// A stroke holds the event loop, so the window is drawn at once in batches of more than seven
// tiles and again at the end; each tile lies within one drawn rectangle. An area painted again
// without progress is drawn at once too, with progress it is left to the window's update.
std::vector<Rect> g_drawn;
TEST_F(MosaicLay, TheWindowIsDrawnAtOnceInBatchesWhileTilesAreLaid) {
    g_drawn.clear();
    MosaicServices m = mosaic_services();
    m.draw_now = [](canvas*, const Rect& r) { g_drawn.push_back(r); };
    install_mosaic_services(&m);
    Stroke(10, 40, 210, 40);
    const std::vector<mosaic_tile*> row = Tiles(doc);
    ASSERT_GE(row.size(), 17u);
    EXPECT_GE(g_drawn.size(), 3u);
    EXPECT_LE(g_drawn.size(), row.size());
    for (mosaic_tile* t : row) {
        // The outline's bounds less the fraction of a pixel its edges hardly cover.
        const tile_boundary* o = t->outline;
        const bool drawn = std::any_of(g_drawn.begin(), g_drawn.end(), [&](const Rect& r) {
            return r.left <= (o->left >> 16) + 1 && r.top <= (o->top >> 16) + 1 &&
                   r.right >= (o->right >> 16) && r.bottom >= (o->bottom >> 16);
        });
        EXPECT_TRUE(drawn) << (o->left >> 16) << "," << (o->top >> 16);
    }
    const struct {
        bool progress;
        size_t drawn;
    } cases[] = {{false, 1}, {true, 0}};
    for (const auto& c : cases) {
        g_drawn.clear();
        rerender_mosaic_rect(doc, 20 << 16, 30 << 16, 60 << 16, 50 << 16, c.progress);
        ASSERT_EQ(g_drawn.size(), c.drawn) << c.progress;
        if (c.drawn) {
            EXPECT_EQ(g_drawn[0].left, 20);
            EXPECT_EQ(g_drawn[0].top, 30);
            EXPECT_EQ(g_drawn[0].right, 60);
            EXPECT_EQ(g_drawn[0].bottom, 50);
        }
    }
}

TEST_F(MosaicLay, ASecondRowIsCutAgainstTheFirst) {
    Stroke(10, 40, 210, 40);
    const std::vector<mosaic_tile*> first = Tiles(doc);
    // Six pixels below: the new tiles would overlap the first row by four.
    Stroke(10, 46, 210, 46);
    std::vector<mosaic_tile*> second;
    for (mosaic_tile* t : Tiles(doc))
        if (std::find(first.begin(), first.end(), t) == first.end()) second.push_back(t);
    ASSERT_GE(second.size(), 10u);
    EXPECT_GE(LeastGap(first, second), 1.9);
    // Most were cut back from the first row's outsets (the ends may pass beyond the first row).
    size_t cut = 0;
    for (mosaic_tile* t : second) {
        if (px(t->outline->top) >= 45.0 - 0.8) ++cut;
        EXPECT_GE(tile_boundary_area(t->outline), 0x40000);
    }
    EXPECT_GE(cut, second.size() / 2);
    // Two strokes, two steps.
    undo(false);
    EXPECT_EQ(get_tile_count(doc), long(first.size()));
}

TEST_F(MosaicLay, PointStartMakesTheFirstTileATriangleAndShortPathsLayNothing) {
    for (bool on : {true, false}) {
        point_start = on;
        mosaic_first_tile = true;
        Stroke(10, 20 + (on ? 0 : 30), 60, 20 + (on ? 0 : 30));
        const std::vector<mosaic_tile*> tiles = mosaic_saved_tiles().empty() ? Tiles(doc) : mosaic_saved_tiles();
        ASSERT_FALSE(tiles.empty());
    }
    const std::vector<mosaic_tile*> all = Tiles(doc);
    EXPECT_EQ(all.front()->outline->count, 3);
    // The first tile of the second stroke: after all tiles of the first.
    size_t k = 1;
    while (k < all.size() && all[k]->outline->top < (40 << 16)) ++k;
    ASSERT_LT(k, all.size());
    EXPECT_EQ(all[k]->outline->count, 4);

    const long before = get_tile_count(doc);
    const size_t steps = [&] {
        size_t n = 0;
        for (queue* q = doc->undo_queue.next; q != &doc->undo_queue; q = q->next) ++n;
        return n;
    }();
    Stroke(100, 70, 106, 70);  // shorter than a grout gap and a tile
    EXPECT_EQ(get_tile_count(doc), before);
    size_t after = 0;
    for (queue* q = doc->undo_queue.next; q != &doc->undo_queue; q = q->next) ++after;
    EXPECT_EQ(after, steps);
}

TEST_F(MosaicLay, RespectEdgeKeepsTilesAGroutWidthOffTheBorder) {
    turn_on_respect_edge();
    ASSERT_EQ(get_tile_count(doc), 4);
    for (mosaic_tile* t : Tiles(doc)) EXPECT_TRUE(is_edge_tile(t));
    // A stroke along the top and left border: the tiles stop a grout width inside.
    Stroke(0, 2, 230, 2);
    Stroke(2, 0, 2, 78);
    ASSERT_GT(get_tile_count(doc), 8);
    for (mosaic_tile* t : Tiles(doc)) {
        if (is_edge_tile(t)) continue;
        EXPECT_GE(px(t->outline->top), 1.9);
        EXPECT_GE(px(t->outline->left), 1.9);
    }
    turn_off_respect_edge();
    for (mosaic_tile* t : Tiles(doc)) EXPECT_FALSE(is_edge_tile(t));
    // Edge tiles of another document are forgotten, never freed through this one.
    turn_off_respect_edge();
    canvas* other = make_picture(20, 20, "/tmp/other.lmv", 0x00FFFFFF, false);
    ASSERT_NE(other, nullptr);
    canvas::main_buffer = other;
    turn_on_respect_edge();
    EXPECT_EQ(get_tile_count(other), 4);
    canvas::main_buffer = doc;
    turn_off_respect_edge();
    EXPECT_EQ(get_tile_count(other), 4);
    for (mosaic_tile* t : Tiles(other)) EXPECT_FALSE(is_edge_tile(t));
    while (!emptyqueue(&other->mosaic_tiles)) {
        queue* q = other->mosaic_tiles.next;
        remqueue(q);
        free_mosaic_record(q);
    }
    dispose_picture(other);
    // With tiles in the document it beeps and lays nothing.
    const long beeps = SysBeepCount(), count = get_tile_count(doc);
    turn_on_respect_edge();
    EXPECT_EQ(SysBeepCount(), beeps + 1);
    EXPECT_EQ(get_tile_count(doc), count);
}

TEST_F(MosaicLay, ARectangleSelectionIsStrokedAroundAndNotFilled) {
    const Rect r = {10, 20, 70, 200};
    ASSERT_TRUE(make_rect_selection(doc, r, 0, false));
    mosaic_fill_all_selections(doc);
    EXPECT_EQ(get_tile_count(doc), 0);
    mosaic_stroke_all_selections(doc);
    const std::vector<mosaic_tile*> tiles = Tiles(doc);
    // About (180 + 60) · 2 / 10 tiles around the rectangle.
    EXPECT_GE(tiles.size(), 40u);
    for (mosaic_tile* t : tiles) {
        const double cx = px(t->outline->left + t->outline->right) / 2, cy = px(t->outline->top + t->outline->bottom) / 2;
        const bool on_edge = std::abs(cx - 20) < 7 || std::abs(cx - 199) < 7 || std::abs(cy - 10) < 7 || std::abs(cy - 69) < 7;
        EXPECT_TRUE(on_edge) << cx << "," << cy;
    }
    EXPECT_GE(LeastGap(tiles, tiles), 1.9);
    undo(false);
    EXPECT_EQ(get_tile_count(doc), 0);
}

TEST_F(MosaicLay, AnOvalSelectionIsStrokedAndFilledInStaggeredRings) {
    const Rect r = {5, 60, 75, 180};
    make_new_oval_selection(doc, r);
    bool rect = true;
    ASSERT_TRUE(is_selection(doc, &rect));
    mosaic_stroke_all_selections(doc);
    const long stroked = get_tile_count(doc);
    EXPECT_GE(stroked, 25);
    for (mosaic_tile* t : Tiles(doc)) {
        const double cx = px(t->outline->left + t->outline->right) / 2 - 120, cy = px(t->outline->top + t->outline->bottom) / 2 - 40;
        const double d = std::hypot(cx / 60, cy / 35);
        EXPECT_NEAR(d, 1.0, 0.2);
    }
    undo(false);
    mosaic_fill_all_selections(doc);
    const std::vector<mosaic_tile*> filled = Tiles(doc);
    // Several rings, each inside the last, all inside the oval.
    EXPECT_GT(long(filled.size()), stroked + 20);
    for (mosaic_tile* t : filled) {
        const double cx = px(t->outline->left + t->outline->right) / 2 - 120, cy = px(t->outline->top + t->outline->bottom) / 2 - 40;
        EXPECT_LT(std::hypot(cx / 60, cy / 35), 1.0);
    }
    EXPECT_GE(LeastGap(filled, filled), 1.9);
    // Each ring is its own step.
    undo(false);
    EXPECT_LT(get_tile_count(doc), long(filled.size()));
    EXPECT_GT(get_tile_count(doc), 0);
}

TEST_F(MosaicLay, ZeroTileSizesMakeStrokeAndFillDoNothing) {
    make_new_oval_selection(doc, Rect{5, 60, 75, 180});
    for (auto [w, h] : {std::pair{0, 8}, std::pair{10, 0}, std::pair{0, 0}}) {
        base_tile_width = w << 16;
        base_tile_height = h << 16;
        mosaic_stroke_all_selections(doc);
        mosaic_fill_all_selections(doc);
        EXPECT_EQ(get_tile_count(doc), 0) << w << "x" << h;
    }
    ASSERT_TRUE(make_rect_selection(doc, Rect{10, 20, 70, 200}, 0, false));
    base_tile_height = 0;
    mosaic_stroke_all_selections(doc);
    EXPECT_EQ(get_tile_count(doc), 0);
}

TEST_F(MosaicLay, ANewTileInsideAnOutsetVanishesAndOneEnclosingAnOutsetKeepsItsOutline) {
    // A small existing tile; a big quadrilateral over it keeps its whole outline (the larger
    // of the two pieces), while a small one laid within the outset is cut away.
    const mosaic_edge ss{100 << 16, 42 << 16, 0, 0x10000, 4 << 16}, se{104 << 16, 42 << 16, 0, 0x10000, 4 << 16};
    ASSERT_TRUE(lay_tile(doc, ss, se, false));
    const mosaic_edge s{90 << 16, 42 << 16, 0, 0x10000, 30 << 16}, e{120 << 16, 42 << 16, 0, 0x10000, 30 << 16};
    EXPECT_TRUE(lay_tile(doc, s, e, false));
    EXPECT_EQ(Tiles(doc).back()->outline->count, 4);
    const mosaic_edge a{100 << 16, 42 << 16, 0, 0x10000, 2 << 16}, b{101 << 16, 42 << 16, 0, 0x10000, 2 << 16};
    EXPECT_FALSE(lay_tile(doc, a, b, false));
    EXPECT_EQ(get_tile_count(doc), 2);
}

TEST_F(MosaicLay, CloningColourTakesTheSourceAtTheCentreAndWithoutASourceLaysNothing) {
    static int asked_x = 0, asked_y = 0, answer = 0;
    MosaicServices m = mosaic_services();
    m.clone_colour = [](SInt16 x, SInt16 y, UInt32* colour) {
        asked_x = x, asked_y = y;
        *colour = 0x00123456;
        return answer;
    };
    install_mosaic_services(&m);
    const mosaic_edge s{100 << 16, 40 << 16, 0, 0x10000, 10 << 16}, e{(110 << 16) + 0x8000, 40 << 16, 0, 0x10000, 10 << 16};
    answer = -1;
    EXPECT_FALSE(lay_tile(doc, s, e, false));
    EXPECT_EQ(get_tile_count(doc), 0);
    answer = 1;
    ASSERT_TRUE(lay_tile(doc, s, e, false));
    EXPECT_EQ(Tiles(doc).back()->colour, 0x00123456u);
    EXPECT_EQ(asked_x, 105);  // 105.25 rounded
    EXPECT_EQ(asked_y, 40);
    answer = 0;
    ASSERT_TRUE(lay_tile(doc, {130 << 16, 40 << 16, 0, 0x10000, 10 << 16}, {140 << 16, 40 << 16, 0, 0x10000, 10 << 16}, false));
    EXPECT_EQ(Tiles(doc).back()->colour, 0x00C03020u);
}

}  // namespace
