/*
 * Follows a weave from its draft to its pixels: derive_weaving turns the pattern texts into
 * arrays, weave combines them with the tie-up into a bitmap of lifted threads, and rendering
 * paints warp or weft by those bits. A test that edits a text therefore calls derive_weaving
 * before it weaves or renders. The fixture's tests work on a weave of their own, while the last
 * test drives the fill calls through the global current weave and has to clear that state itself.
 */
#include <gtest/gtest.h>

#include <vector>

#include "materials/CurrentWeave.h"
#include "materials/Weaving.h"

namespace {

// Pascal string: a length byte of 4, then the text.
const unsigned char kName[] = "\x04Test";

struct WeaveFixture : ::testing::Test {
    weaving* w = new_weaving(kName);
    void TearDown() override { dispose_weaving(w); }
    // Reads one lifted bit. Rows are whole 32-bit longs and thread 0 is the high bit of the first
    // byte: thread 10 is in byte 1 under mask 0x20.
    bool bit(int thread, int pick) const {
        const auto* row = reinterpret_cast<const UInt8*>(w->drawdown.data() + size_t(pick) * size_t(w->row_longs));
        return row[thread / 8] & (0x80 >> (thread % 8));
    }
    std::vector<UInt32> render(const Rect& area) {
        const int width = area.right - area.left, height = area.bottom - area.top;
        // The fill value marks pixels the renderer leaves untouched, which the test of a failed
        // draft relies on.
        std::vector<UInt32> px(size_t(width) * size_t(height), 0xDEADBEEF);
        const Rect buffer{0, 0, SInt16(height), SInt16(width)};
        renderweaving(w, area, px.data(), SInt16(height), SInt16(width), buffer);
        return px;
    }
};

TEST_F(WeaveFixture, NewWeaveHasTheDefaultDraft) {
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->threading.size(), 400u);
    ASSERT_EQ(w->treadling.size(), 400u);
    for (size_t i = 0; i < 400; ++i) {
        EXPECT_EQ(w->threading[i], i % 8);
        EXPECT_EQ(w->treadling[i], i % 8);
    }
    EXPECT_EQ(w->warp_count, 400);
    ASSERT_EQ(w->warp_colours.size(), 400u);
    EXPECT_EQ(w->warp_colours[17], 0x000000u);
    EXPECT_EQ(w->weft_colours[399], 0xFFFFFFu);
    EXPECT_TRUE(w->modified);
    // Row 0 lifts shafts 0, 1 and 3; each next treadle moves on by one, round eight shafts.
    for (int t = 0; t < 8; ++t)
        for (int s = 0; s < 8; ++s) {
            // d is how far shaft s lies past treadle t, round eight: treadle 6 lifts shafts 6, 7
            // and 1.
            const int d = (s - t + 8) % 8;
            EXPECT_EQ(w->tieup[t][s], d == 0 || d == 1 || d == 3) << t << "," << s;
        }
}

TEST_F(WeaveFixture, DrawdownFollowsTieUpThreadingAndTreadling) {
    w->threading_text = "1-4";
    w->treadling_text = "4-1";
    derive_weaving(w);
    // The counts are set after deriving, to sizes larger than the four-entry patterns, so both
    // must repeat. 70 threads need three longs, 96 bits a row.
    w->warp_count = 70;
    w->weft_count = 9;
    weave(w);
    ASSERT_EQ(w->drawdown_threads, 70);
    ASSERT_EQ(w->row_longs, 3);
    for (int p = 0; p < 9; ++p)
        for (int j = 0; j < 70; ++j) {
            // The texts count from 1 and the arrays from 0, so 4-1 starts at treadle 3; pick 5
            // uses treadle 2 and thread 6 uses shaft 2.
            const int treadle = 3 - p % 4, shaft = j % 4;
            EXPECT_EQ(bit(j, p), w->tieup[treadle][shaft] == 1) << j << "," << p;
        }
    // Shafts and treadles past the 32 x 32 grid lift nothing.
    w->threading_text = "Z";  // shaft 35
    derive_weaving(w);
    weave(w);
    for (int j = 0; j < w->drawdown_threads; ++j) EXPECT_FALSE(bit(j, 0));
}

TEST_F(WeaveFixture, TextThatFailsLeavesEmptyArraysAndNoDrawdown) {
    w->threading_text = "(1";
    EXPECT_FALSE(derive_weaving(w));
    EXPECT_TRUE(w->threading.empty());
    EXPECT_EQ(w->warp_count, 0);
    // Weaving with empty arrays must leave no bitmap, and rendering then writes no pixel.
    weave(w);
    EXPECT_TRUE(w->drawdown.empty());
    std::vector<UInt32> px = render({0, 0, 6, 6});
    for (UInt32 p : px) EXPECT_EQ(p, 0xDEADBEEFu);
}

TEST_F(WeaveFixture, FlatAndShadedCellsWithTheDefaults) {
    w->warp_colour_text = "R";
    w->weft_colour_text = "B";
    derive_weaving(w);
    const UInt32 R = 0xFF0000, B = 0x0000FF, G = kWeaveDefaultBackground;
    for (short type : {kWeaveFlat, kWeaveShaded}) {
        w->fibre_type = type;
        // Thread 0 of pick 0 is lifted (treadle 0 lifts shaft 0), thread 2 is not.
        std::vector<UInt32> px = render({0, 0, 3, 9});
        auto at = [&](int x, int y) { return px[size_t(y) * 9 + size_t(x)]; };
        // Cells are 3 x 3 here, 2 of thread and 1 of gap, so x 6 is the first column of thread 2.
        // The flat type shows no gap: column 2 still takes the colour on top.
        if (type == kWeaveFlat) {
            for (int y = 0; y < 3; ++y) {
                EXPECT_EQ(at(0, y), R);
                EXPECT_EQ(at(2, y), R);
                EXPECT_EQ(at(6, y), B);
            }
            continue;
        }
        // Warp on top: warp in columns 0 and 1, weft then background in column 2.
        EXPECT_EQ(at(0, 2), R);
        EXPECT_EQ(at(2, 0), B);
        EXPECT_EQ(at(2, 2), G);
        // Weft on top: weft in rows 0 and 1, warp and background in row 2.
        EXPECT_EQ(at(6, 0), B);
        EXPECT_EQ(at(7, 1), B);
        EXPECT_EQ(at(6, 2), R);
        EXPECT_EQ(at(8, 2), G);
    }
}

TEST_F(WeaveFixture, ShadedGapsShowShadowStrips) {
    w->warp_colour_text = "R";
    w->weft_colour_text = "B";
    w->warp_gap = w->weft_gap = 3;  // hp = vp = 5: P 3, Q 4, O 3, N 4
    w->fibre_type = kWeaveShaded;
    derive_weaving(w);
    std::vector<UInt32> px = render({0, 0, 5, 15});
    auto at = [&](int x, int y) { return px[size_t(y) * 15 + size_t(x)]; };
    const UInt32 bg = kWeaveDefaultBackground, bgs = shadowpix(bg);
    // Thread 0 up: weft shadow right of the warp, then the gap's shadow and background.
    EXPECT_EQ(at(2, 0), shadowpix(0x0000FF));
    EXPECT_EQ(at(3, 0), 0x0000FFu);
    EXPECT_EQ(at(2, 2), bgs);
    EXPECT_EQ(at(4, 4), bg);
    // Thread 2 (x 10) down: the warp's shadow under the weft.
    EXPECT_EQ(at(10, 2), shadowpix(0xFF0000));
    EXPECT_EQ(at(10, 3), 0xFF0000u);
    EXPECT_EQ(at(13, 4), bgs);
    EXPECT_EQ(at(14, 4), bg);
    // Each channel falls to two thirds: 255 to 170, 150 to 100, 3 to 2.
    EXPECT_EQ(shadowpix(0x00FF9603), (170u << 16) | (100u << 8) | 2u);
}

TEST_F(WeaveFixture, NoGapsGiveWholeCellsAndFarAreasGrowTheDrawdown) {
    w->warp_gap = w->weft_gap = 0;
    w->fibre_type = kWeaveShaded;
    w->warp_colour_text = "R";
    w->weft_colour_text = "B";
    derive_weaving(w);
    std::vector<UInt32> px = render({0, 0, 2, 16});
    // With no gap a cell is 2 x 2, and in a 16-wide image index x + 17 is the pixel one right and
    // one down: opposite corners of a cell must match.
    for (int x = 0; x < 16; x += 2) EXPECT_EQ(px[size_t(x)], px[size_t(x) + 17]);
    // Past the 400 threads the drawdown is made wider before drawing.
    render({0, 2000, 1, 2010});
    EXPECT_GE(w->drawdown_threads, 670);
}

TEST(WeaveFill, StartsOnlyWithACurrentWeaveAndRowsStayInTheRectangle) {
    install_weaving_fill_source();
    set_global_weaving(nullptr);
    EXPECT_FALSE(weave_start({10, 10, 20, 40}));
    weaving* w = new_weaving(kName);
    w->warp_colour_text = "R";
    w->weft_colour_text = "B";
    derive_weaving(w);
    set_global_weaving(w);
    ASSERT_TRUE(weave_start({10, 10, 20, 40}));
    std::vector<UInt32> row(30, 7);
    weave_get(10, 10, 30, row.data());
    EXPECT_EQ(row[0], 0xFF0000u);  // the pattern starts at the rectangle's corner
    std::vector<UInt32> below(30, 7);
    // Row 20 is the rectangle's bottom edge, which is excluded, so the 7s must survive.
    weave_get(20, 10, 30, below.data());
    for (UInt32 p : below) EXPECT_EQ(p, 7u);
    weave_end();
    EXPECT_TRUE(global_weaving->drawdown.empty());
    std::vector<UInt32> preview(16);
    render_current_weave(preview.data(), 4, 4);
    EXPECT_EQ(preview[0], 0xFF0000u);
    set_global_weaving(nullptr);
    render_current_weave(preview.data(), 4, 4);
    for (UInt32 p : preview) EXPECT_EQ(p, 0xFFFFFFFFu);
    set_weave_renderer({});
}

}  // namespace
