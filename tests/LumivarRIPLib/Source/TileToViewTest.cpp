/*
 * Runs the tile-to-view procedures on tiles of known content and compares the pixels they write
 * into a 240 by 240 view. One sends a single pixel through a one-tile procedure, while Full covers
 * the whole view from up to five tiles; both leave their result in the shared view. Many expected
 * blends are computed with mix_colors, so those cases check the weights and the choice of mask
 * byte, not the blending itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/TileToView.h"
#include "LumivarRIPLib/Source/Tiles/ITile.h"
#include "LumivarRIPLib/Source/Tiles/TileGeometry.h"

namespace {

// Marks view pixels that nothing has written; a result equal to it would be missed by Written.
constexpr UInt32 kUntouched = 0xDEADBEEF;

class TileToView : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(RIP_setup_transfer_tables());
        view.assign(kTileElements, kUntouched);
    }
    // The tables are global and lie end to end, so one fill clears all four of 256 entries. Tests
    // that expect transferred colours to be black rely on this.
    void TearDown() override { std::fill(transfer_table_red, transfer_table_red + 1024, 0); }

    static void Fill(ITile& t, UInt32 v) {
        std::fill(t.RGetData(), t.RGetData() + kTileElements, v);
    }
    // One pixel through a one-tile procedure.
    UInt32 One(TileToViewProc proc, UInt32 pixel) {
        Fill(tiles[0], pixel);
        Rect r = {0, 0, 1, 1};
        proc(&tiles[0], nullptr, nullptr, nullptr, nullptr, view.data(), 240, 240, 1, &r);
        return view[0];
    }
    int Written() const {
        return int(
            std::count_if(view.begin(), view.end(), [](UInt32 v) { return v != kUntouched; }));
    }
    // srcRowStep is the distance in elements between the source rows read, so step 2 goes with 480
    // to skip every other row. Sources beyond n are passed as null.
    void Full(TileToViewProc proc, int n, short step = 1, short srcRowStep = 240) {
        ITile* t[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
        for (int i = 0; i < n; ++i) t[i] = &tiles[i];
        Rect r = {0, 0, 240, 240};
        proc(t[0], t[1], t[2], t[3], t[4], view.data(), srcRowStep, 240, step, &r);
    }

    ITile tiles[5];
    std::vector<UInt32> view;
};

TEST_F(TileToView, TransferTablesLieInOneBlock) {
    EXPECT_EQ(transfer_table_green, transfer_table_red + 256);
    EXPECT_EQ(transfer_table_blue, transfer_table_red + 512);
    EXPECT_EQ(transfer_table_alpha, transfer_table_red + 768);
}

TEST_F(TileToView, TracingPaperHalvesTheCurrentFrame) {
    Fill(tiles[0], 0xFFFFFFFF);
    Fill(tiles[1], 0x00000000);
    Full(tile_to_view_tracing, 2);
    EXPECT_EQ(Written(), kTileElements);
    // Each byte is 255 / 2 + 0 = 127, or 0x7F.
    EXPECT_TRUE(std::all_of(view.begin(), view.end(), [](UInt32 v) { return v == 0x7F7F7F7F; }));

    // Further sheets come already divided and are added whole.
    for (int i = 1; i < 5; ++i) Fill(tiles[i], 0x10101010);
    // Each further sheet adds 0x10 to every byte: three tiles give 0x7F + 0x10 + 0x10 = 0x9F.
    struct Case {
        TileToViewProc proc;
        int tiles;
        UInt32 want;
    } cases[] = {
        {tile_to_view_tracing3, 3, 0x9F9F9F9F},
        {tile_to_view_tracing4, 4, 0xAFAFAFAF},
        {tile_to_view_tracing5, 5, 0xBFBFBFBF},
    };
    for (const Case& c : cases) {
        view.assign(kTileElements, kUntouched);
        Full(c.proc, c.tiles);
        EXPECT_EQ(view[0], c.want) << c.tiles;
        EXPECT_EQ(view[kTileElements - 1], c.want) << c.tiles;
    }
}

TEST_F(TileToView, EmptyRectangleWritesNothing) {
    Fill(tiles[0], 0x12345678);
    Fill(tiles[1], 0x12345678);
    // Rect holds top, left, bottom, right: flat has no rows and thin has no columns.
    Rect flat = {10, 10, 10, 200}, thin = {10, 10, 200, 10};
    tile_to_view_tracing(&tiles[0], &tiles[1], nullptr, nullptr, nullptr, view.data(), 240, 240, 1,
                         &flat);
    tile_to_view_mask(&tiles[0], nullptr, nullptr, nullptr, nullptr, view.data(), 240, 240, 1,
                      &thin);
    EXPECT_EQ(Written(), 0);
}

TEST_F(TileToView, RectangleAndStepsPlaceThePixels) {
    UInt32* d = tiles[0].RGetData();
    for (int i = 0; i < kTileElements; ++i) d[i] = UInt32(i);
    // Part of the tile: the destination starts at the same place.
    Rect part = {10, 20, 12, 23};
    tile_to_view_mask(&tiles[0], nullptr, nullptr, nullptr, nullptr, view.data(), 240, 240, 1,
                      &part);
    Fill(tiles[0], 0);
    // Bottom and right are exclusive: rows 10 and 11 by columns 20 to 22 make 6 pixels.
    EXPECT_EQ(Written(), 6);
    EXPECT_NE(view[10 * 240 + 20], kUntouched);
    EXPECT_NE(view[11 * 240 + 22], kUntouched);
    EXPECT_EQ(view[10 * 240 + 23], kUntouched);

    // Step 2: every other column, rows by the source row step given.
    for (int i = 0; i < kTileElements; ++i) d[i] = UInt32(i) << 24;
    view.assign(kTileElements, kUntouched);
    Full(tile_to_view_mask, 1, 2, 480);
    EXPECT_EQ(Written(), 120 * 120);
    for (int y : {0, 1, 119})
        for (int x : {0, 1, 119}) {
            // The shift by 24 kept only the low 8 bits of the source index: for y = 1, x = 1 the
            // index is 482, so the grey is 0xE2.
            const UInt32 top = UInt32((2 * y) * 240 + 2 * x) & 0xFF;
            EXPECT_EQ(view[y * 240 + x], top * 0x010101u) << y << "," << x;
        }
}

TEST_F(TileToView, MaskAsGrey) {
    EXPECT_EQ(One(tile_to_view_mask, 0x80123456), 0x00808080u);
    transfer_table_alpha[0x80] = 0x33;
    EXPECT_EQ(One(tile_to_view_mask_transfer, 0x80123456), 0x00333333u);
    transfer_table_red[0x12] = 0xA0;
    transfer_table_green[0x34] = 0xB0;
    transfer_table_blue[0x56] = 0xC0;
    // The alpha entry set above for 0x80 plays no part here: the top byte comes out 0.
    EXPECT_EQ(One(tile_to_view_transfer, 0x80123456), 0x00A0B0C0u);
}

TEST_F(TileToView, RedOverlaysFollowTheMaskByte) {
    const UInt32 colour = 0x00204060;
    auto at = [&](UInt32 a) { return (a << 24) | colour; };
    // The last argument of mix_colors is the weight of red. At full strength it is 257 per mask
    // step, so byte 128 gives 257 * 127 = 32639. At half strength it is 129 per step, so byte 1
    // gives 129 * 254 = 32766, and it stops at 32768 where 129 * 255 = 32895 would pass it.
    struct Case {
        TileToViewProc proc;
        UInt32 a, want;
    } cases[] = {
        // Opaque, red growing as the byte falls.
        {tile_to_view_frisket, 255, at(255)},
        {tile_to_view_frisket, 0, 0x00FF0000},
        {tile_to_view_frisket, 128, mix_colors(at(128), 0x00FF0000, 257 * 127)},
        // Half strength: halfway to red at 0, passed through whole at 255.
        {tile_to_view_tfrisket, 0, mix_colors(colour, 0x00FF0000, 32768)},
        {tile_to_view_tfrisket, 255, at(255)},
        {tile_to_view_tfrisket, 1, mix_colors(colour, 0x00FF0000, 32766)},
        // Inverted: red grows as the byte rises.
        {tile_to_view_frisket_inverted, 0, at(0)},
        {tile_to_view_frisket_inverted, 255, 0x00FF0000},
        {tile_to_view_frisket_inverted, 100, mix_colors(colour, 0x00FF0000, 25700)},
        {tile_to_view_tfrisket_inverted, 255, mix_colors(colour, 0x00FF0000, 32768)},
        {tile_to_view_tfrisket_inverted, 100, mix_colors(colour, 0x00FF0000, 12900)},
        {tile_to_view_tfrisket_inverted, 0, at(0)},
    };
    for (const Case& c : cases) EXPECT_EQ(One(c.proc, at(c.a)), c.want) << c.a;
    // Half of 0xFF rounds down to 0x7F.
    EXPECT_EQ(One(tile_to_view_tfrisket, 0x00000000), 0x007F0000u);
}

TEST_F(TileToView, OverlaysOnTracingAndTransferredColours) {
    Fill(tiles[0], 0x00FFFFFF);  // top byte 0: full red overlay where opaque and low
    Fill(tiles[1], 0x00000000);
    Full(tile_to_view_tracing_frisket, 2);
    EXPECT_EQ(view[0], 0x00FF0000u);
    Full(tile_to_view_tracing_tfrisket, 2);
    EXPECT_EQ(view[0], mix_colors(0x007F7F7F, 0x00FF0000, 32768));
    Full(tile_to_view_tracing_frisket_inverted, 2);
    EXPECT_EQ(view[0], 0x007F7F7Fu);
    Fill(tiles[0], 0xFFFFFFFF);
    Full(tile_to_view_tracing_tfrisket_inverted, 2);
    // This is the weight for mask byte 255, although the halved picture has 0x7F on top: the mask
    // is read from the current frame before halving.
    EXPECT_EQ(view[0], mix_colors(0x7F7F7F7F, 0x00FF0000, 32768));

    // Transfer tables all zero: transferred colours are black.
    EXPECT_EQ(One(tile_to_view_transfer_frisket, 0xFF808080), 0u);
    EXPECT_EQ(One(tile_to_view_transfer_tfrisket, 0x00808080), 0x007F0000u);
    // The overlay follows the pixel's own top byte, 0xFF; its transferred value is 0 and would
    // give no red.
    EXPECT_EQ(One(tile_to_view_transfer_frisket_inverted, 0xFF808080), 0x00FF0000u);
    EXPECT_EQ(One(tile_to_view_transfer_tfrisket_inverted, 0x00808080), 0u);
    // Where the byte is 255 the picture shows, where 0 its transferred colours.
    EXPECT_EQ(One(tile_to_view_btransfer_frisket_inverted, 0xFF808080), 0xFF808080u);
    EXPECT_EQ(One(tile_to_view_btransfer_frisket_inverted, 0x00808080), 0u);
    // Byte 128 gives the picture a weight of 257 * 128 = 32896 over transferred black.
    EXPECT_EQ(One(tile_to_view_btransfer_frisket_inverted, 0x80808080),
              mix_colors(0, 0x80808080, 257 * 128));
}

}  // namespace
