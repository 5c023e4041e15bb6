/*
 * Exercises recolouring, tinting and varying of mosaic tiles, the hue tables behind colour
 * matching, and the seed search that selects connected tiles. The fixture installs capture-free
 * callbacks that read and write its static members, so a test steers the current colour and the
 * variation by assigning to them. Tests that check rendering compare the stored tile colour with a
 * pixel read back from the canvas, and undo tests check that the old colours return. The colour
 * set lives in shared tables: colours are collected first, then the range is computed and the
 * search tables are built, before any matching.
 */
#include "effects/mosaic/MosaicColour.h"

#include <cstring>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "document/undo/UndoPerform.h"
#include "effects/mosaic/MosaicFixture.h"
#include "effects/mosaic/MosaicPaint.h"
#include "effects/mosaic/TileRender.h"

namespace {

class MosaicColour : public MosaicTest {
protected:
    void SetUp() override {
        MosaicTest::SetUp();
        MosaicServices m;
        // A null rectangle means the whole canvas. Otherwise the integer pixel edges are shifted
        // into 16.16 fixed point, so an edge at 3 is passed as 196608.
        m.rerender = [](canvas* c, const Rect* r) {
            if (!r) return rerender_mosaic(c);
            rerender_mosaic_rect(c, SInt32(r->left) << 16, SInt32(r->top) << 16, SInt32(r->right) << 16, SInt32(r->bottom) << 16, false);
        };
        m.current_colour = [] { return current; };
        // The brush varies colours when asked to: it turns the hue by 16.
        m.vary_colour = [](SInt32 message, UInt32* hsv) {
            // Message 2 only asks whether variation is on and leaves the colour alone; any other
            // message turns the hue, held in the top byte, where a carry past 255 drops out and
            // wraps round the circle.
            if (message == 2) return varies;
            *hsv += 16u << 24;
            return true;
        };
        m.record = [](canvas*, const char* token) { tokens.push_back(token); };
        install_mosaic_services(&m);
        current = 0x00336699;
        varies = false;
        tokens.clear();
        doc->paper_color = 0x00FFFFFF;
        ASSERT_TRUE(init_mosaic(doc));
        // Cleared again after init_mosaic, so that the token lists hold only what the test itself
        // triggers.
        tokens.clear();
    }
    void TearDown() override {
        rtb_terminate();
        MosaicTest::TearDown();
    }
    // A square of whole pixels, its outset one pixel wider all round.
    mosaic_tile* Square(int l, int t, int size, UInt32 colour) {
        mosaic_tile* tile = AddTile(doc, {{l, t}, {l + size, t}, {l + size, t + size}, {l, t + size}}, colour);
        // The outset that came with the tile is released before its pointer is overwritten by the
        // wider one.
        free_tile_boundary(tile->outset);
        tile->outset = widen_tile_boundary(tile->outline, 1 << 16);
        tile_boundary_bounds(tile->outset);
        return tile;
    }
    // Samples one pixel in from the top left corner, row first: a tile at column 12, row 2 is read
    // at row 3, column 13. The mask drops the top byte, leaving plain RGB.
    UInt32 PixelOf(const mosaic_tile* t) {
        return Get(doc->pd, (t->outline->top >> 16) + 1, (t->outline->left >> 16) + 1) & 0x00FFFFFFu;
    }
    long UndoSteps() { return doc->undo_queue.next ? countqueue(&doc->undo_queue) : 0; }
    static inline UInt32 current = 0;
    static inline bool varies = false;
    static inline std::vector<std::string> tokens;
};

TEST_F(MosaicColour, ColourAndVaryWithoutVariabilityAndTheirUndo) {
    mosaic_tile* a = Square(2, 2, 6, 0x00C03020);
    mosaic_tile* b = Square(12, 2, 6, 0x0020C030);
    mosaic_tile* c = Square(22, 2, 6, 0x003020C0);
    rerender_mosaic(doc);
    // Bit 1 of flags marks a tile as selected. Tile b stays unselected as the control that must
    // keep its colour.
    a->flags = c->flags = 1;
    const long steps = UndoSteps();
    color_all_tiles(doc);
    EXPECT_EQ(a->colour, 0x336699u);
    EXPECT_EQ(c->colour, 0x336699u);
    EXPECT_EQ(b->colour, 0x20C030u);
    EXPECT_EQ(PixelOf(a), 0x336699u);
    EXPECT_EQ(PixelOf(b), 0x20C030u);
    // Two tiles changed, but one command adds one undo step.
    EXPECT_EQ(UndoSteps(), steps + 1);
    EXPECT_EQ(newest_entry(&doc->undo_queue)->kind, kUndoMosaicRecoloured);
    EXPECT_EQ(tokens, std::vector<std::string>({"color_tiles"}));
    EXPECT_TRUE(doc->changed);
    undo(false);
    EXPECT_EQ(a->colour, 0xC03020u);
    EXPECT_EQ(c->colour, 0x3020C0u);
    EXPECT_EQ(PixelOf(a), 0xC03020u);
    redo();
    EXPECT_EQ(a->colour, 0x336699u);
    EXPECT_EQ(PixelOf(c), 0x336699u);
    // Varying without variability changes nothing, yet is one step.
    vary_all_tiles(doc);
    EXPECT_EQ(a->colour, 0x336699u);
    // Nothing selected: no step at all.
    deselect_all_tiles(doc);
    const long before = UndoSteps();
    color_all_tiles(doc);
    EXPECT_EQ(UndoSteps(), before);
}

TEST_F(MosaicColour, VariabilityTurnsColoursThroughHsvAndUndoes) {
    mosaic_tile* a = Square(2, 2, 6, 0x00C03020);
    select_all_tiles(doc);
    varies = true;
    const UInt32 turned = hsv2rgb(rgb2hsv(0xC03020) + (16u << 24));
    EXPECT_EQ(compute_variable_clone_pixel(0xC03020), turned);
    vary_all_tiles(doc);
    EXPECT_EQ(a->colour & 0xFFFFFFu, turned & 0xFFFFFFu);
    EXPECT_EQ(PixelOf(a), turned & 0xFFFFFFu);
    color_all_tiles(doc);
    EXPECT_EQ(a->colour, hsv2rgb(rgb2hsv(0x336699) + (16u << 24)));
    // The first undo takes back the colouring, the second the variation before it.
    undo(false);
    undo(false);
    EXPECT_EQ(a->colour, 0xC03020u);
    EXPECT_EQ(PixelOf(a), 0xC03020u);
}

TEST_F(MosaicColour, TintingTenTimesComesCloseButNeverAllTheWayAndUndoesStepByStep) {
    mosaic_tile* a = Square(2, 2, 6, 0x00000000);
    a->flags = 1;
    current = 0x00FFFFFF;
    // Room for all ten steps.
    const short levels = max_undo_vector;
    max_undo_vector = 10;
    // Holds the starting colour and then the colour after each step, so seen[k] is what undoing
    // step k + 1 must bring back.
    std::vector<UInt32> seen{a->colour};
    for (int k = 0; k < 10; ++k) {
        tint_all_tiles(doc);
        EXPECT_NE(a->colour, seen.back());
        seen.push_back(a->colour);
    }
    // Each channel moves a tenth of what is left: 255 * (1 - 0.9^10) is about 166.
    const int red = int(a->colour >> 16 & 0xFF);
    EXPECT_GT(red, 150);
    EXPECT_LT(red, 255);
    EXPECT_EQ(tile_colour_operation(kTileDarken, 0x00646464), mix_colors(0x646464, 0, 6553));
    EXPECT_EQ(tile_colour_operation(kTileLighten, 0x00646464), mix_colors(0x646464, 0xFFFFFF, 6553));
    for (int k = 9; k >= 0; --k) {
        undo(false);

        EXPECT_EQ(a->colour, seen[size_t(k)]);
    }
    // The undo depth is a global, so it is put back for the tests that follow.
    max_undo_vector = levels;
}

// The accepted hues from the collected ones, read back from the tables.
std::string accepted(const std::vector<int>& hues) {
    // The first 256 bytes mark the collected hues; the accepted ones are read from the 256 bytes
    // after them.
    std::memset(color_set_ptr, 0, 256);
    for (int h : hues) color_set_ptr[h] = 1;
    compute_color_range();
    setup_color_search_tables();
    std::string out;
    int run = -1;
    // Runs one past the last hue so that a run reaching 255 is still closed and written out.
    for (int h = 0; h <= 256; ++h) {
        const bool on = h < 256 && color_set_ptr[256 + h];
        if (on && run < 0) run = h;
        if (!on && run >= 0) {
            out += (out.empty() ? "" : " ") + std::to_string(run) + "-" + std::to_string(h - 1);
            run = -1;
        }
    }
    return out;
}

TEST_F(MosaicColour, TheHueRangeIsTheCircleWithoutItsLongestGap) {
    ASSERT_TRUE(color_set_init());
    struct Case {
        std::vector<int> hues;
        const char* want;
    };
    // For 10 and 200 the gaps are 11 to 199 (189 hues) and 201 round to 9 (65 hues). The longer
    // one is left out, which gives two runs in the table, 0-10 and 200-255.
    const Case cases[] = {
        {{250, 5}, "0-5 250-255"},
        {{10, 200}, "0-10 200-255"},
        {{100}, "100-100"},
        {{0, 40}, "0-40"},
        {{30, 255}, "0-30 255-255"},  // the short way round through 0
        {{}, "0-0"},
    };
    for (const Case& c : cases) EXPECT_EQ(accepted(c.hues), c.want);
    std::vector<int> all;
    for (int h = 0; h < 256; ++h) all.push_back(h);
    EXPECT_EQ(accepted(all), "0-255");
}

TEST_F(MosaicColour, GreysMatchByValueAndSaturationAlone) {
    start_color_set(0x00808080);
    add_color_to_set(0x00404040);
    add_color_to_set(0x00C03020);  // a hue, so that greys are not the only thing collected
    compute_color_range();
    setup_color_search_tables();
    EXPECT_TRUE(color_in_set(0x00606060));
    EXPECT_TRUE(color_in_set(0x00C03020));
    EXPECT_FALSE(color_in_set(0x002030C0));  // a hue never collected
    EXPECT_FALSE(color_in_set(0x00202020));  // darker than any collected
    start_color_set(0x00000000);
    add_color_to_set(0x00FFFFFF);
    compute_color_range();
    setup_color_search_tables();
    EXPECT_TRUE(color_in_set(0x00000000));
    EXPECT_TRUE(color_in_set(0x00FFFFFF));
}

TEST_F(MosaicColour, SeedSearchesOverAGridSelectTheConnectedTilesOfTheSet) {
    const UInt32 red = 0x00C02020, blue = 0x002020C0;
    const char* rows[] = {"RRBBR", "BRBBR", "BRRBR", "BBBBR", "RBBBR"};
    mosaic_tile* grid[5][5];
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) grid[y][x] = Square(10 * x, 10 * y, 8, rows[y][x] == 'R' ? red : blue);
    auto selected = [&] {
        std::string out;
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 5; ++x) out += (grid[y][x]->flags & 1) ? '#' : '.';
            out += y < 4 ? "/" : "";
        }
        return out;
    };
    auto at = [](int x, int y) { return std::pair<SInt32, SInt32>{(10 * x + 4) << 16, (10 * y + 4) << 16}; };
    struct Case {
        const char* name;
        std::vector<UInt32> set;
        int x, y;
        const char* want;
    };
    // In the second case the blue seed is selected although its colour is not in the set, and the
    // search runs on down the red column beside it, while its blue neighbours stay out.
    const Case cases[] = {
        {"red from a red corner", {red}, 0, 0, "##.../.#.../.##../...../....."},
        {"a blue seed takes the reds it touches", {red}, 3, 0, "...##/....#/....#/....#/....#"},
        {"both colours take everything", {red, blue}, 0, 0, "#####/#####/#####/#####/#####"},
        {"a lone red", {red}, 0, 4, "...../...../...../...../#...."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_color_set(c.set[0]);
        for (size_t k = 1; k < c.set.size(); ++k) add_color_to_set(c.set[k]);
        calls.cursors.clear();
        const auto p = at(c.x, c.y);
        EXPECT_TRUE(tile_seed_search_at(doc, p.first, p.second));
        // Nothing is deselected between cases, so each search must replace the previous selection:
        // the lone red follows a case that selected the whole grid.
        EXPECT_EQ(selected(), c.want);
        EXPECT_EQ(calls.cursors, (std::vector<int>{4, -1}));
        // Bit 2 of flags must not be left set on any tile once a search is over.
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) EXPECT_EQ(grid[y][x]->flags & 2, 0);
    }
    // In the grout between tiles: no seed, and the selection is cleared.
    EXPECT_FALSE(tile_seed_search_at(doc, 9 << 16, 9 << 16));
    EXPECT_EQ(selected(), "...../...../...../...../.....");
}

}  // namespace
