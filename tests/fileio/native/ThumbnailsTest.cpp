/*
 * Checks how a document is reduced to a small picture: a scale gives a tile factor f, a 240 by 240
 * tile is sampled at one pixel in f both ways, and the result lands in a handle or a PixMap. The
 * first tests pin the arithmetic alone. The fixture's tests make a document in doc, lay layers
 * over it and look at the reduced pixels, so doc must be set before a layer is added.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "document/compositing/TestLayers.h"
#include "fileio/native/Thumbnails.h"
#include "platform/core/FixMath.h"
#include "platform/core/MacMemory.h"

namespace {

TEST(Thumbnails, SizeFollowsTheTileFactorOfTheScale) {
    struct Case {
        short height, width, factor, rows, columns;
    } cases[] = {
        {120, 120, 1, 120, 120},   {121, 121, 2, 61, 61},         {1000, 800, 10, 100, 80},
        {200, 50, 2, 100, 25},     {50, 200, 2, 25, 100},         {30, 20, 1, 30, 20},
        {1, 1, 1, 1, 1},           {240, 480, 4, 60, 120},        {28800, 10, 240, 120, 1},
        {30000, 500, 240, 125, 3}, {32767, 32767, 240, 137, 137},
    };
    // The factor is the longer side over 120, raised to a divisor of 240, and the sizes round up:
    // 1000 / 120 is 8.33, so 10, giving 100 by 80. A height of 30000 would need 250, past the
    // largest divisor, so 240 stays and the rows reach 125.
    for (const Case& c : cases) {
        short rows = 0, columns = 0;
        long scale = 0;
        thumbnail_size(c.height, c.width, rows, columns, scale);
        EXPECT_EQ(getTileFactor(scale), c.factor) << c.height << " x " << c.width;
        EXPECT_EQ(rows, c.rows) << c.height << " x " << c.width;
        EXPECT_EQ(columns, c.columns) << c.height << " x " << c.width;
    }
    // The factor is the least divisor of 240 at least 1 / scale.
    EXPECT_EQ(getTileFactor(fixed1), 1);
    EXPECT_EQ(getTileFactor(FixRatio(1, 7)), 8);
    EXPECT_EQ(getTileFactor(FixRatio(1, 8)), 8);
    // 121 is just past the divisor 120, so the next one, 240, is taken.
    EXPECT_EQ(getTileFactor(FixRatio(1, 121)), 240);
    EXPECT_EQ(getTileFactor(1), 240);
}

TEST(Thumbnails, ATileIsSampledEveryFthRowAndPixel) {
    std::vector<UInt32> tile(240 * 240);
    // Each pixel holds its own index, so a sample names its source: out[48] opens the second row
    // and must come from row 5, index 1200.
    for (size_t i = 0; i < tile.size(); ++i) tile[i] = UInt32(i);
    std::vector<UInt32> out(48 * 48);
    sample_tile(tile.data(), out.data(), 5);
    EXPECT_EQ(out[0], 0u);
    EXPECT_EQ(out[1], 5u);
    EXPECT_EQ(out[48], 5u * 240);
    EXPECT_EQ(out[47 * 48 + 47], 235u * 240 + 235);
}

class Thumbnail : public CompositeDocumentTest {
protected:
    // The pixels follow the 8-byte rectangle, packed row by row: with 60 columns, row 1, column 2
    // is at byte 8 + 4 * 62 = 256.
    static UInt32 Pixel(Handle pic, short columns, int row, int column) {
        UInt32 v;
        std::memcpy(&v, *pic + 8 + 4 * (long(row) * columns + column), 4);
        return v;
    }
    static void Rectangle(Handle pic, SInt16 out[4]) { std::memcpy(out, *pic, 8); }
    void AddLayerOver(Rect r) { add_test_layer(doc, 0x00AABBCC, 0, 0xFFFF, r); }
};

// Every thumbnail pixel is the composited document pixel f rows and columns apart, across tile
// seams, with a layer over part of it, and its mask byte is clear.
TEST_F(Thumbnail, IsSampledFromTheCompositeTileByTile) {
    doc = make_picture(500, 300, "/tmp/thumb.lmv", 0x00000000, false);
    UInt32 seed = 7;
    scatter(doc->pd, Rect{0, 0, 500, 300}, seed);
    AddLayerOver(Rect{100, 40, 260, 290});
    Handle pic = createThumbnail(doc);
    ASSERT_NE(pic, nullptr);
    SInt16 r[4];
    Rectangle(pic, r);
    // 500 × 300: scale 0.24, factor 5, 100 × 60.
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(r[1], 0);
    EXPECT_EQ(r[2], 100);
    EXPECT_EQ(r[3], 60);
    EXPECT_EQ(GetHandleSize(pic), 8 + 4 * 100 * 60);
    // Thumbnail row 48 is document row 240, the first of the second tile, so steps of 3 land on a
    // seam.
    for (int i = 0; i < 100; i += 3)
        for (int j = 0; j < 60; j += 7) {
            UInt32 expected;
            pb_get_composited(doc, short(5 * i), short(5 * j), 1, &expected, false, false, false);
            ASSERT_EQ(Pixel(pic, 60, i, j), expected & 0x00FFFFFFu) << i << ", " << j;
        }
    DisposeHandle(pic);
}

TEST_F(Thumbnail, AHiddenDocumentShowsACheckerboardWhereNoLayerCovers) {
    doc = make_picture(120, 120, "/tmp/thumb.lmv", 0x00123456, false);
    doc->flags |= kCruiserHidden;
    AddLayerOver(Rect{0, 0, 120, 16});
    Handle pic = createThumbnail(doc);
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(Pixel(pic, 120, 0, 0), 0x00AABBCCu);
    // The squares are 8 pixels wide and start grey: column 16 opens square 2, grey, and column 24
    // square 3, white. Eight rows down the colours swap.
    EXPECT_EQ(Pixel(pic, 120, 0, 16), 0x00CCCCCCu);
    EXPECT_EQ(Pixel(pic, 120, 0, 24), 0x00FFFFFFu);
    EXPECT_EQ(Pixel(pic, 120, 8, 24), 0x00CCCCCCu);
    EXPECT_EQ(Pixel(pic, 120, 119, 119), 0x00CCCCCCu);
    DisposeHandle(pic);
}

TEST_F(Thumbnail, AReducedDocumentIsCentredInAWiderTarget) {
    doc = make_picture(200, 50, "/tmp/thumb.lmv", 0x00102030, false);
    // The top bytes start at 0xFF and must end at 0 in the margins too, where the colour itself
    // stays.
    std::vector<UInt32> pixels(100 * 100, 0xFF777777u);
    PixMap pm;
    pm.baseAddr = reinterpret_cast<Ptr>(pixels.data());
    pm.rowBytes = 400;
    pm.bounds = Rect{0, 0, 100, 100};
    PixMap* p = &pm;
    const Rect target{0, 0, 100, 100};
    draw_thumbnail(doc, &target, &p, FixRatio(1, 2));
    // 25 columns wide, centred: columns 37 to 61.
    EXPECT_EQ(pixels[36], 0x00777777u);
    EXPECT_EQ(pixels[37], 0x00102030u);
    EXPECT_EQ(pixels[99 * 100 + 61], 0x00102030u);
    EXPECT_EQ(pixels[62], 0x00777777u);
}

TEST(Thumbnails, NoJPEGPreviewIsMadeWithoutAJPEGWriter) {
    mystringbuf out;
    EXPECT_FALSE(createJPEGPreview(nullptr, out));
    EXPECT_EQ(out.size(), 0);
}

}  // namespace
