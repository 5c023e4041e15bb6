// Colour quantisation: the histogram, the median cut's boxes and palette, the inverse table and
// the error diffusion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "editing/resample/Quantize.h"
#include "platform/core/MacMemory.h"

namespace {

UInt32 entry(const ColorTable& t, int i) {
    const RGBColor& c = t.ctTable[i].rgb;
    return UInt32(c.red >> 8) << 16 | UInt32(c.green >> 8) << 8 | UInt32(c.blue >> 8);
}

std::vector<short> written() {
    std::vector<short> e(256);
    e.resize(size_t(median_cut_entries(e.data(), 256)));
    return e;
}

struct Histogram {
    explicit Histogram(short bits = 5) { EXPECT_TRUE(init_quantize(bits)); }
    ~Histogram() { term_quantize(); }
};

TEST(Quantize, TheHistogramCountsToAFullCellAndOnlyItsOwnBits) {
    EXPECT_FALSE(init_quantize(0));
    EXPECT_FALSE(init_quantize(9));
    Histogram h;
    std::vector<UInt32> same(70000, 0xFF0810F8);  // the top byte ignored: cell (1, 2, 31)
    add_popularity(same.data(), long(same.size()), 5);
    add_popularity(same.data(), 10, 6);  // another lattice is not counted
    const long cell = 1 * 1024 + 2 * 32 + 31;
    EXPECT_EQ(popularity_of(cell), 65535);
    EXPECT_EQ(total_popularity(), 65535u) << "pixels that met a full cell are not counted";
    const UInt32 one = 0x00070707;  // below the lattice's first step: cell 0
    add_popularity(&one, 1, 5);
    EXPECT_EQ(popularity_of(0), 1);
    EXPECT_EQ(total_popularity(), 65536u);
}

TEST(Quantize, OneColourWritesOneEntryAndLeavesTheRest) {
    Histogram h;
    std::vector<UInt32> row(50, 0x00183050);  // cell (3, 6, 10)
    add_popularity(row.data(), long(row.size()), 5);
    ColorTable table;
    table.ctTable[1].rgb = {1, 2, 3};
    table.ctTable[0].value = 77;
    ColorTable* t = &table;
    ASSERT_TRUE(do_median_cut(&t, 0, 256, 5));
    EXPECT_EQ(written(), std::vector<short>{0});
    // One cell holds it all: the cell's centre, index * 8 + 4.
    EXPECT_EQ(entry(table, 0), 0x1C3454u);
    EXPECT_EQ(table.ctTable[0].rgb.red, 0x1C00) << "the 8-bit value shifted left by 8";
    EXPECT_EQ(table.ctTable[0].value, 77) << "the value field is never written";
    EXPECT_EQ(table.ctTable[1].rgb.red, 1);
    EXPECT_FALSE(do_median_cut(&t, 0, 256, 6)) << "a cut of other bits than the histogram's";
    EXPECT_FALSE(do_median_cut(&t, 200, 57, 5)) << "entries past the table";
}

TEST(Quantize, CornerBoxesArePureBlackAndWhiteAndADominantCellGivesItsCentre) {
    Histogram h;
    // Two boxes: a dark pair with (0,0,0) in it, a light pair reaching (31,31,31), and a box of
    // two cells of which one holds more than 40 %.
    std::vector<UInt32> px;
    auto add = [&px](UInt32 c, int n) { px.insert(px.end(), size_t(n), c); };
    add(0x000000, 10);
    add(0x080808, 10);  // cell (1,1,1)
    add(0xF0F0F0, 10);  // cell (30,30,30)
    add(0xF8F8F8, 10);
    add_popularity(px.data(), long(px.size()), 5);
    ColorTable table;
    ColorTable* t = &table;
    ASSERT_TRUE(do_median_cut(&t, 0, 2, 5));
    std::vector<UInt32> got{entry(table, 0), entry(table, 1)};
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<UInt32>{0x000000, 0xFFFFFF}));

    term_quantize();
    ASSERT_TRUE(init_quantize(5));
    px.clear();
    add(0x181818, 5);  // cell (3,3,3), 5 of 11: more than 40 %
    add(0x202020, 3);  // cell (4,4,4)
    add(0x282828, 3);  // cell (5,5,5)
    add_popularity(px.data(), long(px.size()), 5);
    ASSERT_TRUE(do_median_cut(&t, 0, 1, 5));
    EXPECT_EQ(entry(table, 0), 0x1C1C1Cu) << "index 3 at 5 bits: 3 * 8 + 4 = 28";

    term_quantize();
    ASSERT_TRUE(init_quantize(5));
    px.clear();
    add(0x181818, 3);  // no cell above 40 %: the weighted mean, 4 of 31 steps
    add(0x202020, 3);
    add(0x282828, 3);
    add_popularity(px.data(), long(px.size()), 5);
    ASSERT_TRUE(do_median_cut(&t, 0, 1, 5));
    EXPECT_EQ(entry(table, 0), 0x212121u) << "trunc(4 * 255 / 31 + 0.5) = 33";
}

TEST(Quantize, ManyColoursAreCutIntoTheEntriesAskedAndTheSecondHalfRunsDownward) {
    Histogram h;
    std::vector<UInt32> row;
    for (UInt32 r = 0; r < 256; r += 8)
        for (UInt32 g = 0; g < 256; g += 8) row.push_back(r << 16 | g << 8 | 0x40);
    add_popularity(row.data(), long(row.size()), 5);
    ColorTable table;
    ColorTable* t = &table;
    ASSERT_TRUE(do_median_cut(&t, 4, 16, 5));  // 1024 colours into 16, from entry 4
    std::vector<short> order;
    for (short i = 4; i < 20; ++i) order.push_back(i);
    EXPECT_EQ(written(), order);
    EXPECT_EQ(table.ctTable[3].rgb.red, 0) << "untouched";
    std::vector<UInt32> got;
    for (int i = 4; i < 20; ++i) {
        EXPECT_EQ(entry(table, i) & 0xFF, 0x42u) << i;  // blue stays: trunc(8 * 255 / 31 + 0.5)
        got.push_back(entry(table, i));
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(std::unique(got.begin(), got.end()), got.end());

    // With first 0 and 256 colours the first 128 leaves fill 0 .. 127, the rest 255 downward.
    ASSERT_TRUE(do_median_cut(&t, 0, 256, 5));
    const std::vector<short> e = written();
    ASSERT_EQ(e.size(), 256u);
    for (short i = 0; i < 128; ++i) EXPECT_EQ(e[size_t(i)], i);
    for (short i = 128; i < 256; ++i) EXPECT_EQ(e[size_t(i)], 383 - i);
    UInt32 leaves[256];
    EXPECT_EQ(median_cut_colours(256, 5, leaves), 256);
}

TEST(Quantize, TheCutFollowsThePerceptualLengthOfTheBox) {
    // Two greens far apart in green and two blues close in blue, as many of each: the first cut
    // goes between the greens and blues whichever way, the UVW length ranks green above blue.
    float U, V, W;
    RGB_to_UVW(0, 0, 0, &U, &V, &W);
    EXPECT_FLOAT_EQ(U, 0);
    EXPECT_FLOAT_EQ(W, 0);
    RGB_to_UVW(1, 1, 1, &U, &V, &W);
    EXPECT_NEAR(W, 2.0, 1e-3);  // Y of white is exactly 1
    float Ug, Vg, Wg, Ub, Vb, Wb;
    RGB_to_UVW(0, 1, 0, &Ug, &Vg, &Wg);
    RGB_to_UVW(0, 0, 1, &Ub, &Vb, &Wb);
    EXPECT_GT(UVW_distance(0, 0, 0, Ug, Vg, Wg), UVW_distance(0, 0, 0, Ub, Vb, Wb));
    EXPECT_FLOAT_EQ(UVW_distance(1, 2, 3, 1, 2, 3), 0);
}

// The palette's own cells, one per colour, at resolution r.
long own_cell(const ColorTable& t, int i, int r) {
    const RGBColor& c = t.ctTable[i].rgb;
    const int s = 16 - r;
    return (long(c.red >> s) << (2 * r)) | (long(c.green >> s) << r) | long(c.blue >> s);
}

int steps(long a, long b, int r) {
    const long m = (1L << r) - 1;
    return int(std::labs((a >> (2 * r)) - (b >> (2 * r))) + std::labs(((a >> r) & m) - ((b >> r) & m)) +
               std::labs((a & m) - (b & m)));
}

struct ITabHandle {
    Handle h = NewHandle(0);
    ~ITabHandle() { DisposeHandle(h); }
    const ITab& operator*() const { return *reinterpret_cast<const ITab*>(*h); }
};

TEST(Quantize, EveryInverseCellTakesTheNearestColourUpToResolutionSix) {
    std::mt19937 random(7);
    for (short r : {3, 5, 6}) {
        ColorTable table;
        table.ctSeed = 1234;
        table.ctSize = 255;
        for (auto& e : table.ctTable)
            e.rgb = {UInt16(random() & 0xFFFF), UInt16(random() & 0xFFFF), UInt16(random() & 0xFFFF)};
        ColorTable* t = &table;
        ITabHandle itab;
        ASSERT_TRUE(compute_itable(&t, itab.h, r));
        ASSERT_EQ(GetHandleSize(itab.h), (1L << (3 * r)) + 268);
        EXPECT_EQ((*itab).iTabSeed, 1234);
        EXPECT_EQ((*itab).iTabRes, r);
        std::vector<long> cells;
        for (int i = 0; i < 256; ++i) cells.push_back(own_cell(table, i, r));
        const long n = 1L << (3 * r);
        long wrong = 0;
        for (long cell = 0; cell < n; cell += (r == 6 ? 7 : 1)) {
            int best = 1 << 20;
            for (long c : cells) best = std::min(best, steps(c, cell, r));
            if (steps(cells[(*itab).iTTable[cell]], cell, r) != best) ++wrong;
        }
        EXPECT_EQ(wrong, 0) << "resolution " << r;
    }
}

TEST(Quantize, TwoColoursInOneCellLinkEachOther) {
    ColorTable table;
    table.ctSize = 2;
    table.ctTable[0].rgb = {0x1000, 0x1000, 0x1000};
    table.ctTable[1].rgb = {0xF000, 0x0000, 0x0000};
    table.ctTable[2].rgb = {0x1100, 0x10FF, 0x1000};  // the same cell as colour 0 at resolution 4
    ColorTable* t = &table;
    ITabHandle itab;
    EXPECT_FALSE(compute_itable(&t, itab.h, 2));
    EXPECT_FALSE(compute_itable(&t, itab.h, 7));
    ASSERT_TRUE(compute_itable(&t, itab.h, 4));
    const UInt8* block = (*itab).iTTable + 4096;
    EXPECT_EQ(block[0], 1) << "one colour fell into a taken cell";
    EXPECT_EQ(block[1], 0);
    EXPECT_EQ(block[2], 0);
    EXPECT_EQ(block[3 + 0], 2);
    EXPECT_EQ(block[3 + 2], 0);
    EXPECT_EQ(block[3 + 1], 1) << "a colour with a cell of its own links itself";
    EXPECT_EQ((*itab).iTTable[own_cell(table, 0, 4)], 0) << "the first keeps the cell";
    EXPECT_EQ((*itab).iTTable[own_cell(table, 1, 4)], 1);
}

// A grey ramp of palette colours, its inverse table at resolution 5 and the diffusion set up.
struct Diffusing {
    ColorTable table;
    ITabHandle itab;
    Diffusing(std::vector<UInt8> greys, short width) {
        table.ctSize = short(greys.size() - 1);
        for (size_t i = 0; i < greys.size(); ++i)
            table.ctTable[i].rgb = {UInt16(greys[i] << 8), UInt16(greys[i] << 8), UInt16(greys[i] << 8)};
        ColorTable* t = &table;
        EXPECT_TRUE(compute_itable(&t, itab.h, 5));
        EXPECT_TRUE(diffusion_setup(width, &t, itab.h));
    }
    ~Diffusing() { diffusion_term(); }
};

TEST(Quantize, DiffusionKeepsPaletteColoursAndTheMeanOfOthers) {
    {
        Diffusing d({0, 255}, 64);
        // A palette colour carries no error: every pixel keeps its index.
        std::vector<UInt32> white(64, 0xFFFFFF);
        std::vector<UInt8> out(64, 9);
        for (int y = 0; y < 4; ++y) {
            diffusion_calc(white.data(), out.data(), 64);
            EXPECT_EQ(std::count(out.begin(), out.end(), 1), 64) << y;
        }
    }
    {
        std::vector<UInt8> ramp;
        for (int g = 0; g < 256; g += 16) ramp.push_back(UInt8(g));
        ramp.push_back(255);
        Diffusing d(ramp, 64);
        // A grey halfway between two palette greys comes out as a mix of both with its mean.
        std::vector<UInt32> grey(64, 0x484848);
        std::vector<UInt8> out(64);
        double sum = 0;
        std::vector<int> used(ramp.size(), 0);
        for (int y = 0; y < 64; ++y) {
            diffusion_calc(grey.data(), out.data(), 64);
            for (UInt8 i : out) {
                sum += ramp[i];
                ++used[i];
            }
        }
        // The spread passes on 31/32 of each error, rounded down, so the mean sits a little low.
        EXPECT_NEAR(sum / (64 * 64), 72.0, 1.5);
        EXPECT_LT(sum / (64 * 64), 72.0);
        EXPECT_GT(used[4], 1000);
        EXPECT_GT(used[5], 1000);
    }
    {
        Diffusing d({0, 64, 128, 192, 255}, 8);
        // A row wider than the width set up is converted only up to it.
        std::vector<UInt32> row(12, 0x404040);
        std::vector<UInt8> out(12, 99);
        diffusion_calc(row.data(), out.data(), 12);
        EXPECT_EQ(std::count(out.begin(), out.begin() + 8, 1), 8);
        EXPECT_EQ(std::count(out.begin() + 8, out.end(), 99), 4);
    }
    // An inverse table shorter than 1,000 bytes is refused.
    ColorTable table;
    table.ctSize = 0;
    ColorTable* t = &table;
    ITabHandle small;
    ASSERT_TRUE(compute_itable(&t, small.h, 3));  // 512 + 268 bytes
    EXPECT_FALSE(diffusion_setup(8, &t, small.h));
    std::vector<UInt8> out(4, 5);
    const UInt32 px[4] = {0, 0, 0, 0};
    diffusion_calc(px, out.data(), 4);
    EXPECT_EQ(out, std::vector<UInt8>(4, 5)) << "nothing set up, nothing written";
}

}  // namespace
