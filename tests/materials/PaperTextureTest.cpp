/*
 * Builds paper records in memory, loads them and checks the resulting texture through the global
 * paper state (grain_body, grain_ncols, grain_nrows, grain_x_ncols and the gGrain statistics). The
 * settings for contrast, brightness, scale and old style act while a record loads, so a test sets
 * them before calling load; inversion also rewrites a texture already loaded. Because that state
 * is global, the fixture resets it before and after each test. The later tests read the loaded
 * texture back in wrapped runs, and the last one tiles a separate pixel map over a graphics world.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "brushes/library/CurrentBrush.h"
#include "document/layers/Cruiser.h"
#include "fileio/formats/FrameGrain.h"
#include "materials/PaperTexture.h"
#include "palettes/classic/ClassicPalettes.h"
#include "platform/core/MacMemory.h"

namespace {

// Stands at namespace scope because the alert service in SetUp is a lambda without captures, which
// can reach only globals and statics.
std::vector<short> gAlerts;

// A record in memory order: the 22-byte header, then the texels (or 32-bit pixels).
Handle make_record(SInt16 w, SInt16 h, const std::vector<UInt8>& texels, SInt32 offset = 22,
                   size_t extra = 0) {
    // The block holds at least a whole header even when the offset given is smaller, so a record
    // with a bad offset is wrong in that field alone.
    Handle r = NewHandleClear(Size(size_t(offset > 22 ? offset : 22) + texels.size() + extra));
    auto put16 = [&](Size at, SInt16 v) { std::memcpy(*r + at, &v, 2); };
    auto put32 = [&](Size at, SInt32 v) { std::memcpy(*r + at, &v, 4); };
    put16(0, 2);
    put16(2, w);
    put16(4, h);
    put16(8, 1);
    put32(10, 0x00480000);
    put32(18, offset);
    // With an offset below 22 the texels are left out, as copying them there would overwrite the
    // header fields just written.
    if (offset >= 22 && !texels.empty()) std::memcpy(*r + offset, texels.data(), texels.size());
    return r;
}

// Texel (r, c) of a w-wide pattern.
std::vector<UInt8> pattern(int w, int h) {
    // Neighbours differ by 7 across and 31 down, modulo 256, so reading one column or row off
    // shows up as a wrong value.
    std::vector<UInt8> t(size_t(w) * size_t(h));
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) t[size_t(r * w + c)] = UInt8((r * 31 + c * 7) & 0xFF);
    return t;
}

// Rows lie grain_x_ncols bytes apart, not grain_ncols. The pointer goes through the handle afresh
// on each call; don't keep one across a load.
const UInt8* body_row(int r) { return reinterpret_cast<const UInt8*>(*grain_body) + size_t(r) * size_t(grain_x_ncols); }

// Takes over the record and disposes of it whether or not it was accepted, so a record serves for
// one call, and what the tests read afterwards can't depend on it.
bool load(Handle record) {
    const bool ok = load_paper_from_handle(record);
    DisposeHandle(record);
    return ok;
}

class Paper : public ::testing::Test {
protected:
    void SetUp() override {
        reset_paper_texture();
        gAlerts.clear();
        // Static, so the services outlive SetUp and the installed pointer stays good for the whole
        // test.
        static const PaperServices services{[](short n) {
            gAlerts.push_back(n);
            return short(1);
        }};
        install_paper_services(&services);
        changed_mask = 0;
    }
    void TearDown() override {
        install_paper_services(nullptr);
        reset_paper_texture();
        // A test may leave this pointing at a layer it owned, which is gone by the time TearDown
        // runs.
        main_drawing_picture = nullptr;
        grain_frame_row_org = grain_frame_col_org = 0;
        changed_mask = 0;
    }
};

// The expected strides fit the larger of 300 and width + 240: width 10 gives 300, 250 gives 490,
// and 61 is the first width past the minimum, giving 301. Beyond the width, byte j repeats texel j
// % w.
TEST_F(Paper, ALoadedBodyRepeatsEachRowPastTheWidth) {
    struct Case {
        SInt16 w, h, stride;
    } cases[] = {{10, 3, 300}, {250, 2, 490}, {61, 5, 301}};
    for (const Case& k : cases) {
        const std::vector<UInt8> t = pattern(k.w, k.h);
        ASSERT_TRUE(load(make_record(k.w, k.h, t))) << k.w;
        EXPECT_EQ(grain_ncols, k.w);
        EXPECT_EQ(grain_nrows, k.h);
        EXPECT_EQ(grain_x_ncols, k.stride);
        EXPECT_EQ(last_update_value(kPaperRowsCategory), k.h);
        EXPECT_EQ(last_update_value(kPaperColumnsCategory), k.w);
        for (int r = 0; r < k.h; ++r)
            for (int j = 0; j < k.stride; ++j)
                ASSERT_EQ(body_row(r)[j], t[size_t(r * k.w + j % k.w)]) << k.w << " " << r << " " << j;
    }
    EXPECT_TRUE(changed_mask & kPaperChanged);
    EXPECT_TRUE(gAlerts.empty());
}

TEST_F(Paper, ContrastAndBrightnessApplyAtLoad) {
    // The wanted values follow (g - 128) * contrast + brightness * 256, held to 0..255, with both
    // settings in 16.16 fixed point. Contrast 2.0 takes 100 to -28 * 2 + 128 = 72, and would take
    // 255 to 382, which is held at 255. Brightness 0x4000 is 64, so 100 becomes 36.
    struct Case {
        Fixed contrast, brightness;
        UInt8 g, want;
    } cases[] = {
        {0x10000, 0x8000, 0, 0},     {0x10000, 0x8000, 77, 77},  {0x10000, 0x8000, 255, 255},
        {0, 0x8000, 3, 128},         {0, 0x8000, 250, 128},      {0x20000, 0x8000, 0, 0},
        {0x20000, 0x8000, 255, 255}, {0x20000, 0x8000, 100, 72}, {0x10000, 0x4000, 100, 36},
        {0x8000, 0x8000, 200, 164},
    };
    for (const Case& k : cases) {
        set_paper_contrast(k.contrast);
        set_paper_brightness(k.brightness);
        ASSERT_TRUE(load(make_record(1, 1, {k.g})));
        EXPECT_EQ(body_row(0)[0], k.want) << k.contrast << " " << k.brightness << " " << int(k.g);
    }
    EXPECT_EQ(last_update_value(kPaperContrastCategory), 0x8000);
    EXPECT_EQ(GetPaperBrightness(), 0x8000);
}

TEST_F(Paper, ARecordThatCannotBeUsedIsRefusedAndTheOldPaperStays) {
    ASSERT_TRUE(load(make_record(4, 2, pattern(4, 2))));
    // A copy, tail included, to show that a refusal leaves the old body untouched byte for byte.
    const std::vector<UInt8> before(body_row(0), body_row(0) + 2 * grain_x_ncols);
    struct Case {
        const char* what;
        Handle record;
    } cases[] = {
        {"width 0", make_record(0, 4, {})},
        {"height 0", make_record(4, 0, {})},
        {"negative width", make_record(-3, 4, pattern(3, 4))},
        {"negative height", make_record(3, -4, pattern(3, 4))},
        {"data offset below the header", make_record(2, 2, pattern(2, 2), 10, 8)},
        {"texels past the block", make_record(8, 8, pattern(8, 7))},
        {"a side too long for the stride", make_record(kMaxPaperSide + 1, 1, pattern(kMaxPaperSide + 1, 1))},
        {"shorter than its header", NewHandleClear(20)},
    };
    // Each refusal must raise exactly one alert, so the list is emptied per case. The 8 x 8 record
    // has 56 of its 64 texels, and the last block is two bytes short of a header.
    for (const Case& k : cases) {
        gAlerts.clear();
        EXPECT_FALSE(load(k.record)) << k.what;
        EXPECT_EQ(gAlerts, std::vector<short>{kAlertBadPaper}) << k.what;
        EXPECT_EQ(grain_ncols, 4);
        EXPECT_EQ(grain_nrows, 2);
        EXPECT_EQ(std::vector<UInt8>(body_row(0), body_row(0) + 2 * grain_x_ncols), before) << k.what;
    }
    EXPECT_FALSE(load_paper_from_handle(nullptr));
    // The widest texture that fits and a data offset past the header are fine.
    EXPECT_TRUE(load(make_record(kMaxPaperSide, 1, pattern(kMaxPaperSide, 1))));
    // The top of a signed 16-bit number, which is why one more column is refused above.
    EXPECT_EQ(grain_x_ncols, 32767);
    EXPECT_TRUE(load(make_record(2, 1, {9, 8}, 40)));
    EXPECT_EQ(body_row(0)[1], 8);
}

TEST_F(Paper, StatisticsCoverTheTextureNotItsTail) {
    // The median is the sorted texel at index n / 2: of 10, 20, 30, 40 it is the upper middle, 30,
    // and of 0, 3, 255, 255, 255 it is 255.
    struct Case {
        std::vector<UInt8> texels;
        UInt8 min, max, median;
    } cases[] = {
        {{10, 20, 30, 40}, 10, 40, 30},
        {{10, 20, 30}, 10, 30, 20},
        {{200}, 200, 200, 200},
        {{0, 255, 255, 255, 3}, 0, 255, 255},
    };
    grain_modified = false;
    for (const Case& k : cases) {
        ASSERT_TRUE(load(make_record(SInt16(k.texels.size()), 1, k.texels)));
        EXPECT_EQ(gGrainMin, k.min);
        EXPECT_EQ(gGrainMax, k.max);
        EXPECT_EQ(gGrainMedian, k.median);
    }
    // Loading papers leaves their library as it was.
    EXPECT_FALSE(grain_modified);
    // Without a texture the statistics say a flat middle paper.
    reset_paper_texture();
    UInt8 mn = 1, mx = 1, md = 1;
    get_grain_stats(mn, mx, md);
    EXPECT_EQ(mn, 0);
    EXPECT_EQ(mx, 255);
    EXPECT_EQ(md, 128);
}

TEST_F(Paper, InversionSwapsLightAndDarkWithinTheRange) {
    ASSERT_TRUE(load(make_record(3, 1, {40, 100, 200})));
    set_grain_inverted(0x10000);  // only the low 16 bits count: still off
    EXPECT_FALSE(GetGrainInverted());
    EXPECT_EQ(changed_mask & kPaperChanged, kPaperChanged);  // from the load
    // Cleared so that the check after switching sees only what the inversion itself marks.
    changed_mask = 0;
    set_grain_inverted(1);
    EXPECT_TRUE(GetGrainInverted());
    EXPECT_EQ(changed_mask, kPaperChanged);
    EXPECT_EQ(last_update_value(kPaperInvertCategory), 1);
    // Each texel becomes min + max - g, here 240 - g, so 100 turns into 140. The minimum and
    // maximum trade places and the range stays 40 to 200, while the median moves.
    const UInt8 want[] = {200, 140, 40};
    for (int j = 0; j < grain_x_ncols; ++j) ASSERT_EQ(body_row(0)[j], want[j % 3]) << j;
    EXPECT_EQ(gGrainMin, 40);
    EXPECT_EQ(gGrainMax, 200);
    EXPECT_EQ(gGrainMedian, 140);
    // An inverted paper loads inverted; switching back restores the stored texels.
    ASSERT_TRUE(load(make_record(2, 1, {10, 30})));
    EXPECT_EQ(body_row(0)[0], 30);
    set_grain_inverted(0);
    EXPECT_EQ(body_row(0)[0], 10);
    // The last byte of the 300-byte row: 299 is odd, so it repeats the second texel. Switching
    // back has to restore the tail too.
    EXPECT_EQ(body_row(0)[299], 30);
}

TEST_F(Paper, OldStyleRecordsTakeTheMeanOfTheirColours) {
    grain_old_style = true;
    // Big-endian pixels: top byte, red, green, blue.
    const std::vector<UInt8> pixels = {0xFF, 10, 20, 31, 0, 255, 255, 254, 7, 0, 0, 1};
    set_paper_scale(0x20000);  // never scaled
    ASSERT_TRUE(load(make_record(3, 1, pixels)));
    // The mean is rounded to nearest and leaves out the top byte: 61 / 3 gives 20, 764 / 3 gives
    // 255 and 1 / 3 gives 0.
    EXPECT_EQ(body_row(0)[0], 20);
    EXPECT_EQ(body_row(0)[1], 255);
    EXPECT_EQ(body_row(0)[2], 0);
    // Four bytes a texel must fit in the block.
    EXPECT_FALSE(load(make_record(4, 1, pixels)));
}

TEST_F(Paper, AScaleOtherThanOneLoadsTheTextureResampledToTheRoundedSize) {
    set_paper_scale(0x18000);
    EXPECT_EQ(last_update_value(kPaperScaleCategory), 0x18000);
    ASSERT_TRUE(load(make_record(5, 4, pattern(5, 4))));
    EXPECT_EQ(grain_ncols, 8);  // 7.5 rounds up
    EXPECT_EQ(grain_nrows, 6);
}

TEST_F(Paper, RunsWrapAtTheTextureAndFollowTheDrawingPicture) {
    const SInt16 w = 7, h = 3;
    const std::vector<UInt8> t = pattern(w, h);
    // Set before the load, since the load is what carries the frame's origin into grain_row_org
    // and grain_col_org.
    grain_frame_row_org = 1;
    grain_frame_col_org = 2;
    ASSERT_TRUE(load(make_record(w, h, t)));
    EXPECT_EQ(grain_row_org, 1);
    EXPECT_EQ(grain_col_org, 2);
    // The % operator keeps the sign of a negative number, so h or w is added and the remainder
    // taken again: row -1 of 3 becomes 2.
    auto texel = [&](int r, int c) { return t[size_t(((r % h + h) % h) * w + ((c % w + w) % w))]; };
    auto layer = std::make_unique<picture>();
    struct Case {
        picture* drawing;
        SInt16 row, column, count;
    } cases[] = {
        {nullptr, 0, 0, 5},   {nullptr, 1, 2, 3 * w}, {nullptr, -1, 1, 20},    {nullptr, -40, -9, 700},
        {nullptr, 32000, 32000, 30}, {layer.get(), 0, 0, 40}, {layer.get(), -5, -300, 9},
    };
    layer->origin_h = 23;
    layer->origin_v = -11;
    for (const Case& k : cases) {
        main_drawing_picture = k.drawing;
        const int dh = k.drawing ? k.drawing->origin_h : 0, dv = k.drawing ? k.drawing->origin_v : 0;
        // One byte more than asked for, holding 0xEE, reveals a run that writes past its count.
        std::vector<UInt8> out(size_t(k.count) + 1, 0xEE);
        // The picture's origin is added and the paper's subtracted. For the layer at row -5,
        // column -300, that is row -5 - 11 - 1 = -17, wrapping to 1, and column -300 + 23 - 2 =
        // -279, also wrapping to 1.
        grain_get(k.row, k.column, k.count, out.data());
        for (int i = 0; i < k.count; ++i)
            ASSERT_EQ(out[size_t(i)], texel(k.row + dv - 1, k.column + i + dh - 2))
                << k.row << " " << k.column << " " << i;
        EXPECT_EQ(out[size_t(k.count)], 0xEE);
        // The expanded run ignores the drawing picture.
        std::vector<UInt32> wide(size_t(k.count));
        // Each texel fills all four bytes of its pixel, so 0x26 comes out as 0x26262626.
        grain_get_expanded(k.row, k.column, k.count, wide.data());
        for (int i = 0; i < k.count; ++i)
            ASSERT_EQ(wide[size_t(i)], texel(k.row - 1, k.column + i - 2) * 0x01010101u);
    }
    // With no texture nothing is written.
    reset_paper_texture();
    UInt8 b[4] = {1, 2, 3, 4};
    grain_get(0, 0, 4, b);
    EXPECT_EQ(b[3], 4);
}

TEST_F(Paper, SettingsAndFlagsAreKeptAndShown) {
    set_directional_grain(true);
    EXPECT_TRUE(GetDirectionalGrain());
    EXPECT_EQ(last_update_value(kPaperDirectionalCategory), 1);
    set_paper_contrast(0x3000);
    EXPECT_EQ(GetPaperContrast(), 0x3000);
    EXPECT_EQ(GetPaperScale(), 0x10000);
    // Settings alone reload nothing.
    ASSERT_TRUE(load(make_record(1, 1, {128})));
    // 128 is the level that contrast leaves alone, so the load gave 128 despite the contrast of
    // 0x3000. A reload at brightness 0 would darken it.
    set_paper_brightness(0);
    EXPECT_EQ(body_row(0)[0], 128);
}

TEST_F(Paper, ATileIsRepeatedOverARectangleAndCutAtItsEdges) {
    // A 3 x 2 grey tile, each texel its own level.
    std::vector<UInt8> texels = {0, 40, 80, 120, 160, 200};
    PixMap tile;
    tile.baseAddr = reinterpret_cast<Ptr>(texels.data());
    tile.rowBytes = 3;
    tile.bounds = {0, 0, 2, 3};
    tile.pixelSize = 8;
    // The tile is passed as a pointer to a pointer, like a pixel map handle, but it lives on the
    // stack and its pixels stay owned by texels.
    PixMapPtr tile_ptr = &tile;
    GWorldPtr world = nullptr;
    const Rect all{0, 0, 10, 10};
    ASSERT_EQ(NewGWorld(&world, 32, &all), noErr);
    const PixMap& out = **GetGWorldPixMap(world);
    auto at = [&](int x, int y) {
        return reinterpret_cast<const UInt32*>(out.baseAddr + y * (out.rowBytes & kPixMapRowBytesMask))[x] & 0xFF;
    };
    const UInt32 before = at(9, 9);
    const Rect r{1, 2, 6, 9};  // 5 rows, 7 columns: tiles cut at the bottom and right
    // Tiling starts at the rectangle's corner, not the world's: pixel (2, 1) gets texel 0, and
    // pixel (7, 4) gets row 3 % 2 = 1, column 5 % 3 = 2, level 200.
    image_grain(&tile_ptr, &r, world);
    for (int y = 1; y < 6; ++y)
        for (int x = 2; x < 9; ++x) EXPECT_EQ(at(x, y), texels[size_t(((y - 1) % 2) * 3 + (x - 2) % 3)]) << x << " " << y;
    EXPECT_EQ(at(9, 9), before);
    EXPECT_EQ(at(1, 1), before);
    const Rect empty{3, 3, 3, 8};
    image_grain(&tile_ptr, &empty, world);
    DisposeGWorld(world);
}

}  // namespace
