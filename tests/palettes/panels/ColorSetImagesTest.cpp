// The colour set and pictures: the set made of a colour table, the nearest colour and its cache
// when posterizing to the set, and replacing colours that match entries.
#include <gtest/gtest.h>

#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/pictures/PictureMaker.h"
#include "palettes/panels/ColorSetEditing.h"
#include "palettes/panels/ColorSetImages.h"
#include "palettes/panels/ColorSets.h"
#include "LumivarRIPLib/Source/TileStoreFixture.h"

namespace {

void make_set(const std::vector<std::pair<UInt32, UInt32>>& colours_and_replacements) {
    ParsedColorSet set;
    for (const auto& [colour, replacement] : colours_and_replacements) {
        ParsedColorSet::Entry e;
        e.color = colour;
        e.alt_color = replacement;
        set.entries.push_back(e);
    }
    ASSERT_TRUE(replace_color_set(set));
}

TEST(ColorSetImages, ATableGivesASetOfItsDistinctColoursInRowsOf32) {
    struct Case {
        long distinct;
        SInt16 rows, cols;
    };
    for (const Case c : {Case{20, 1, 20}, Case{32, 1, 32}, Case{100, 4, 32}, Case{256, 8, 32}}) {
        clear_color_set();
        // The table repeats its colours to the full 256 entries, top bytes set.
        UInt32 table[kColorSetTableSize];
        for (int i = 0; i < kColorSetTableSize; ++i) table[i] = 0xFF000000u | UInt32(i % c.distinct) * 0x010203u;
        ASSERT_TRUE(make_color_set_from_table(table, kColorSetTableSize)) << c.distinct;
        EXPECT_EQ(colors_in_current_set(), c.distinct);
        const ColorSetLayout& l = color_set_layout();
        EXPECT_EQ(l.rows, c.rows) << c.distinct;
        EXPECT_EQ(l.cols, c.cols) << c.distinct;
        EXPECT_EQ(l.width, 8);
        EXPECT_EQ(l.height, 8);
        EXPECT_TRUE(color_set_changed());
        EXPECT_EQ(color_set_color(1), 0x010203u) << "the top byte is dropped";
        EXPECT_EQ(color_set_entry(1).alt_color, 0xFFFFFFFFu);
        EXPECT_EQ(color_set_selected_entry(), c.distinct - 1) << "the last entry is selected";
    }
    // Nothing to make a set of keeps the set as it was.
    const SInt16 before = colors_in_current_set();
    EXPECT_FALSE(make_color_set_from_table(nullptr, 10));
    UInt32 one = 0x123456;
    EXPECT_FALSE(make_color_set_from_table(&one, 0));
    EXPECT_EQ(colors_in_current_set(), before);
}

TEST(ColorSetImages, TheNearestColourIsTheFirstOfTheClosest) {
    const UInt32 red_yellow[] = {0xFF0000, 0xFFFF00};
    // Orange (255, 128, 0): 128² = 16384 from red, 127² = 16129 from yellow.
    EXPECT_EQ(nearest_set_color(red_yellow, 2, 0xAAFF8000), 0xFFFF00u);
    // Equally far: the first entry.
    const UInt32 tie[] = {0x000010, 0x000030};
    EXPECT_EQ(nearest_set_color(tie, 2, 0x000020), 0x000010u);
    EXPECT_EQ(nearest_set_color(tie, 1, 0xFFFFFF), 0x000010u);
}

TEST(ColorSetImages, PosterizingKeepsTopBytesAndItsCacheGivesThePlainSearchesResults) {
    std::vector<UInt32> colours;
    for (UInt32 i = 0; i < 37; ++i) colours.push_back((i * 0x2F1D0B) & 0xFFFFFF);
    std::vector<UInt32> row(3000);
    UInt32 seed = 7;
    // Runs of few colours and fresh ones, so that the cache both hits and replaces records.
    for (size_t i = 0; i < row.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        row[i] = i % 7 < 4 ? (0x40000000u | UInt32(i % 5) * 0x111111u) : seed;
    }
    const std::vector<UInt32> before = row;
    PosterizeCache cache;
    // Two rows share the cache.
    posterize_row_to_set(colours.data(), long(colours.size()), cache, row.data(), 1500);
    posterize_row_to_set(colours.data(), long(colours.size()), cache, row.data() + 1500, 1500);
    EXPECT_EQ(cache.filled, 4);
    for (size_t i = 0; i < row.size(); ++i) {
        const UInt32 want = (before[i] & 0xFF000000u) | nearest_set_color(colours.data(), long(colours.size()), before[i]);
        ASSERT_EQ(row[i], want) << i;
    }
    // No colours: the row stays.
    std::vector<UInt32> kept = before;
    posterize_row_to_set(colours.data(), 0, cache, kept.data(), long(kept.size()));
    EXPECT_EQ(kept, before);
}

TEST(ColorSetImages, TheGriddedSearchFindsWhatThePlainSearchFinds) {
    UInt32 seed = 11;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (long count : {65L, 256L, 3000L, 16000L}) {
        SCOPED_TRACE(count);
        std::vector<UInt32> colours;
        for (long i = 0; i < count; ++i) colours.push_back(next() >> 8);
        // Repeated colours and colours clustered in one corner: ties and empty cubes.
        for (long i = 0; i < count / 8; ++i) colours[size_t(next() % UInt32(count))] = colours[size_t(i)];
        for (long i = 0; i < count / 8; ++i) colours[size_t(next() % UInt32(count))] = next() >> 8 & 0x0F0F0F;
        NearestColorGrid grid;
        grid.build(colours.data(), count);
        for (int k = 0; k < 3000; ++k) {
            const UInt32 pixel = k < count ? colours[size_t(k)] | 0xFF000000u : next();
            ASSERT_EQ(grid.nearest(pixel), nearest_set_color(colours.data(), count, pixel)) << std::hex << pixel;
        }
    }
    // Equally far entries in different cubes: the first one.
    const UInt32 tie[] = {0x800000, 0x7E0000, 0x820000};
    std::vector<UInt32> many(100, 0xFFFFFF);
    many[40] = tie[2], many[70] = tie[1];
    NearestColorGrid grid;
    grid.build(many.data(), long(many.size()));
    EXPECT_EQ(grid.nearest(0x800000), nearest_set_color(many.data(), long(many.size()), 0x800000));
}

class ColorSetPictures : public TileStoreTest {
protected:
    void SetUp() override { UsePool(20); }
    void TearDown() override {
        for (layer* l : made) dispose_picture_scrap(l);
        TileStoreTest::TearDown();
    }
    layer* MakeScrap(short w, short h) {
        layer* l = make_picture_scrap(h, w, 0);
        EXPECT_NE(l, nullptr);
        if (l) made.push_back(l);
        return l;
    }
    std::vector<layer*> made;
};

TEST_F(ColorSetPictures, ReplacementChangesExactMatchesInsideTheRectangleOnly) {
    make_set({{0x102030, 0x00ABCDEF}, {0x405060, 0xFFFFFFFF}, {0x102030, 0x00111111}});
    layer* p = MakeScrap(4, 2);
    ASSERT_NE(p, nullptr);
    std::vector<UInt32> row0 = {0x80102030, 0x80405060, 0x80102031, 0x80102030};
    std::vector<UInt32> row1 = {0x7F405060, 0x7F405060, 0x7F000000, 0x7F102030};
    RIP_pb_put(p->pd, 0, 0, 4, row0.data());
    RIP_pb_put(p->pd, 1, 0, 4, row1.data());
    // The last column and anything past the picture are outside.
    swap_rgb_colors(p, Rect{-5, -5, 9, 3});
    RIP_pb_get(p->pd, 0, 0, 4, row0.data());
    RIP_pb_get(p->pd, 1, 0, 4, row1.data());
    // The first matching entry gives the replacement; one step away is no match; a replacement
    // of 0xFFFFFFFF takes the top byte too.
    EXPECT_EQ(row0, (std::vector<UInt32>{0x80ABCDEF, 0xFFFFFFFF, 0x80102031, 0x80102030}));
    EXPECT_EQ(row1, (std::vector<UInt32>{0xFFFFFFFF, 0xFFFFFFFF, 0x7F000000, 0x7F102030}));
    swap_rgb_colors(nullptr, Rect{0, 0, 2, 4});
}

}  // namespace
