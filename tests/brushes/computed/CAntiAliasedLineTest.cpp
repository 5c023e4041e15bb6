// Anti-aliased segments drawn into the planes of a document layer, against coverage worked out
// by hand: rows, end columns, joints, tile edges, wrap-around copies, undo and sampling.
#include <cstring>

#include "brushes/computed/CAntiAliasedLine.h"
#include "brushes/computed/CBrush.h"
#include "brushes/engine/output/StrokeCap.h"
#include "brushes/wet/ColorConverter.h"
#include "brushes/wet/DyePixel.h"
#include "tests/brushes/computed/ComputedFixture.h"

namespace {

constexpr UInt32 kBlack = 0;

class AntiAliasedLine : public ComputedDocument {
protected:
    void SetUp() override {
        ComputedDocument::SetUp();
        CRect all(0, 0, kHeight, kWidth);
        line.SetContext(lay, doc, nullptr, all);
    }
    void TearDown() override {
        override_depth = 0;
        ComputedDocument::TearDown();
    }
    CRect draw(float x0, float y0, float x1, float y1, float opacity = 1, UInt32 color = kBlack) {
        CRect changed;
        EXPECT_TRUE(line.PictureLineTo(x0, y0, opacity, CPixel{color}, x1, y1, opacity,
                                       CPixel{color}, changed, false));
        return changed;
    }
    static UInt32 grey(UInt32 v) { return v * 0x010101; }
    CAntiAliasedLine line;
};

TEST_F(AntiAliasedLine, AHorizontalSegmentOnAWholeRowCoversItAndOnlyIt) {
    const CRect changed = draw(10, 20, 20, 20);
    EXPECT_EQ(changed.left, 10);
    EXPECT_EQ(changed.right, 20);
    EXPECT_EQ(changed.top, 20);
    EXPECT_EQ(changed.bottom, 21);
    // Full coverage paints exactly the colour: weight 256 is held to full opacity, so no
    // channel runs past black.
    for (short c = 10; c < 20; ++c) EXPECT_EQ(rgb(20, c), kBlack) << c;
    for (auto [r, c] : {std::pair{20, 9}, {20, 20}, {19, 15}, {21, 15}})
        EXPECT_EQ(rgb(short(r), short(c)), kWhite) << r << "," << c;
    // Half opacity halves the weight: 128 × 257 of the way from white.
    draw(10, 40, 20, 40, 0.5f);
    EXPECT_EQ(rgb(40, 15), grey(127));
    // Opacity above full does not raise coverage beyond it.
    draw(10, 60, 20, 60, 3.0f);
    EXPECT_EQ(rgb(60, 15), kBlack);
    EXPECT_EQ(rgb(61, 15), kWhite);
}

TEST_F(AntiAliasedLine, AFractionalRowSplitsItsWeightBetweenTwoRows) {
    draw(10, 20.25f, 20, 20.25f);
    // Weights 192 and 64 of 256.
    EXPECT_EQ(rgb(20, 15), grey(63));
    EXPECT_EQ(rgb(21, 15), grey(191));
    EXPECT_EQ(rgb(22, 15), kWhite);
    EXPECT_EQ(rgb(19, 15), kWhite);
}

TEST_F(AntiAliasedLine, ADiagonalCoversThreeColumnsPerRowWithAFullMiddle) {
    draw(10, 10, 30, 30);
    for (short r = 12; r < 28; ++r) {
        // Centre r + 0.5, half-thickness √2 / 2: edge fractions of 26 / 128 each side.
        EXPECT_EQ(rgb(r, r - 1), grey(229)) << r;
        EXPECT_EQ(rgb(r, r), kBlack) << r;
        EXPECT_EQ(rgb(r, r + 1), grey(229)) << r;
        EXPECT_EQ(rgb(r, r - 2), kWhite) << r;
        EXPECT_EQ(rgb(r, r + 2), kWhite) << r;
    }
}

TEST_F(AntiAliasedLine, TwoSegmentsOfAPolylineMeetAtTheirOwnOpacity) {
    CLineState state{0, 0, 0, 0};
    line.SetLineState(&state);
    draw(10.5f, 20, 15.5f, 20, 0.5f);
    state = {10.5f, 20, 15.5f, 20};
    draw(15.5f, 20, 20.5f, 20, 0.5f);
    // The shared column takes half of the first segment's share and the compensated share of
    // the second: together the same as a column inside a segment.
    EXPECT_EQ(rgb(20, 13), grey(127));
    EXPECT_EQ(rgb(20, 15), grey(127));
    EXPECT_EQ(rgb(20, 18), grey(127));
    // The caller's first end is compensated, the last keeps its plain half.
    EXPECT_EQ(rgb(20, 10), grey(170));
    EXPECT_EQ(rgb(20, 20), grey(191));
}

TEST_F(AntiAliasedLine, ASegmentAcrossATileEdgeIsTheSameOnBothSidesAndIsSavedForUndo) {
    draw(230.3f, 50, 250.7f, 50);
    for (short c = 231; c < 250; ++c) EXPECT_EQ(rgb(50, c), kBlack) << c;
    bool saved[2] = {};
    for (const auto& t : host.touches) {
        EXPECT_TRUE(t.save);
        EXPECT_EQ(t.row, 0);
        ASSERT_LT(t.col, 2);
        saved[t.col] = true;
    }
    EXPECT_TRUE(saved[0] && saved[1]);
    // The undo copy holds the tiles as they were; putting them back restores the layer.
    EXPECT_EQ(pixel(copies.planes[0], 50, 240) & 0x00FFFFFF, kWhite);
    std::vector<UInt32> row(480);
    for (short r = 0; r < 240; ++r) {
        RIP_pb_get(copies.planes[0], r, 0, 480, row.data());
        RIP_pb_put(lay->pd, r, 0, 480, row.data());
    }
    EXPECT_EQ(rgb(50, 239), kWhite);
    EXPECT_EQ(rgb(50, 240), kWhite);
}

TEST_F(AntiAliasedLine, ASeamlessCanvasGetsTheSegmentAgainAtEachWrapAroundCopy) {
    doc->pattern_flag = 1;
    doc->pattern_type = 1;
    draw(495, 100, 505, 100);
    EXPECT_EQ(rgb(100, 497), kBlack);
    EXPECT_EQ(rgb(100, 2), kBlack);  // the copy over the left edge
    EXPECT_EQ(rgb(100, 250), kWhite);
    doc->pattern_flag = 0;
    draw(495, 200, 505, 200);
    EXPECT_EQ(rgb(200, 2), kWhite);
}

TEST_F(AntiAliasedLine, DepthIsRaisedOrLoweredByTheDepthLevel) {
    ASSERT_TRUE(picture_database::new_database(lay->dd, lay, kWidth, kHeight, 0x8000, 0, false,
                                               0, 0));
    override_depth = 1;
    pBSR->depth = 0x10000;
    pBSR->depth_8_8 = 0x100;
    draw(10, 20, 20, 20, 1, 0);
    EXPECT_EQ(pixel(lay->dd, 20, 15), 0x8000u + 512);
    EXPECT_EQ(pixel(lay->dd, 21, 15), 0x8000u);
    EXPECT_EQ(rgb(20, 15), kWhite);  // colour untouched
    EXPECT_EQ(pixel(copies.planes[2], 20, 15), 0x8000u);  // saved into the depth copy
    host.bdef.z_drawing_mask = 8 | 1;
    draw(10, 30, 20, 30, 1, 0);
    EXPECT_EQ(pixel(lay->dd, 30, 15), 0x8000u - 512);
}

TEST_F(AntiAliasedLine, AChannelMaskTakesTheColoursLowByte) {
    IPictureDatabase* mask = RIP_instance()->CreatePictureDatabase(125, kHeight, 0, 0, 0, 0);
    static IPictureDatabase* gMask;
    gMask = mask;
    glbFunc.get_mask_database = [](mask_entry*) { return gMask; };
    int entry = 0;
    host.main_drawing_mask = reinterpret_cast<mask_entry*>(&entry);
    host.mask_kind = 2;
    host.main_drawing_undo = nullptr;
    draw(10, 20, 20, 20, 1, 0xFF);
    const auto byte = [&](short r, short c) { return UInt8(pixel(mask, r, c / 4) >> (8 * (c % 4))); };
    EXPECT_EQ(byte(20, 15), 255);
    EXPECT_EQ(byte(20, 9), 0);
    EXPECT_EQ(byte(21, 15), 0);
    EXPECT_EQ(rgb(20, 15), kWhite);  // the layer itself is not painted
    host.main_drawing_mask = nullptr;
    glbFunc.get_mask_database = nullptr;
    mask->dispose_database();
}

// A stroke at a fifth of full opacity takes no pixel more than a fifth of the way, however often
// its marks pass: in the layer's colour, in a channel's bytes and in a mask kept in the top byte
// of the pixels alike.
TEST_F(AntiAliasedLine, AStrokesMarksAreHeldByItsOpacityInTheColourAndInAMask) {
    IPictureDatabase* channel = RIP_instance()->CreatePictureDatabase(125, kHeight, 0, 0, 0, 0);
    static IPictureDatabase* gMask;
    glbFunc.get_mask_database = [](mask_entry*) { return gMask; };
    int entry = 0;
    constexpr short kCamelHair = 5, kCoverMethod = 2;
    host.bdef.dab_type = kCamelHair;
    host.bdef.pen_type = kCoverMethod;
    host.bdef.opacity = 0.2f;
    host.main_drawing_undo = nullptr;
    enum Plane { kColour, kChannel, kTopByte };
    for (Plane plane : {kColour, kChannel, kTopByte}) {
        SCOPED_TRACE(plane == kColour ? "the colour" : plane == kChannel ? "a channel" : "the top byte");
        gMask = plane == kChannel ? channel : lay->pd;
        host.main_drawing_mask = plane == kColour ? nullptr : reinterpret_cast<mask_entry*>(&entry);
        host.mask_kind = plane == kColour ? 0 : plane == kChannel ? 2 : 1;
        // Black paint (and a full mask byte) lies 255 from the white layer and the empty masks.
        const UInt32 paint = plane == kColour ? kBlack : 0xFFu;
        host.fore_rgb_color = paint;
        begin_stroke_cap();
        ASSERT_TRUE(computed_marks_capped());
        for (int pass = 0; pass < 4; ++pass) draw(10, 20, 40, 20, 1, paint);
        end_stroke_cap();
        const int way = plane == kChannel ? int(UInt8(pixel(channel, 20, 25 / 4) >> (8 * (25 % 4))))
                        : plane == kTopByte ? int(pixel(lay->pd, 20, 25) >> 24)
                                            : int(255 - (rgb(20, 25) & 0xFF));
        EXPECT_LE(way, 52) << "past a fifth of the way";
        EXPECT_GE(way, 49);
    }
    host.main_drawing_mask = nullptr;
    glbFunc.get_mask_database = nullptr;
    channel->dispose_database();
}

TEST_F(AntiAliasedLine, AWatercolourLayerTakesDyeAndWater) {
    lay->kind = kCruiserWatercolor;
    short density[256];
    for (int i = 0; i < 256; ++i) density[i] = short(255 - i);
    short* const absorption = pBSR->absorption_table;
    // The dye comes from a table of its own, else from the absorptions the program loads.
    ASSERT_TRUE(picture_database::new_database(lay->wd, lay, kWidth, kHeight, 0, 3, false, 0, 0));
    ASSERT_TRUE(picture_database::new_database(lay->fd, lay, kWidth, kHeight, 0, 5, false, 0, 0));
    for (const bool own : {true, false}) {
        SCOPED_TRACE(own ? "a dye table" : "the absorption table");
        const short row = own ? 20 : 30;
        pBSR->dye_density_table = own ? density : nullptr;
        pBSR->absorption_table = own ? nullptr : density;
        host.bdef.wetness = 2.0f;
        draw(10, row, 20, row, 1, 0x00FF0000);  // red: no cyan, full magenta and yellow
        dyePixel d;
        d.Put(pixel(lay->fd, row, 15));
        EXPECT_EQ(d.GetCyan(), 0u);
        EXPECT_EQ(d.GetMagenta(), 255u);
        EXPECT_EQ(d.GetYellow(), 255u);
        const UInt32 w = pixel(lay->wd, row, 15);
        float water;
        std::memcpy(&water, &w, sizeof water);
        EXPECT_FLOAT_EQ(water, 2.0f);
        EXPECT_EQ(rgb(row, 15), kWhite);
    }
    pBSR->dye_density_table = nullptr;
    pBSR->absorption_table = absorption;
    lay->kind = kCruiserPicture;
}

TEST_F(AntiAliasedLine, AComputedWatercolourDabShowsBackItsOwnColour) {
    // The binding gives every computed watercolour dab the watercolour layer's density units,
    // so that the layer's rendering of one full-coverage dab is the colour painted.
    ASSERT_EQ(pBSR->dye_density_table, ColorConverter::GetRGB2CMYTable());
    const UInt8* dtab = ColorConverter::GetCMY2RGBTable();
    ASSERT_NE(dtab, nullptr);
    lay->kind = kCruiserWatercolor;
    ASSERT_TRUE(picture_database::new_database(lay->wd, lay, kWidth, kHeight, 0, 3, false, 0, 0));
    ASSERT_TRUE(picture_database::new_database(lay->fd, lay, kWidth, kHeight, 0, 5, false, 0, 0));
    host.bdef.wetness = 1.0f;
    const struct {
        short row;
        UInt32 colour;
    } cases[] = {{20, 0x00C08040}, {30, 0x00808080}, {40, 0x00FF2000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        draw(10, c.row, 20, c.row, 1, c.colour);
        dyePixel d;
        d.Put(pixel(lay->fd, c.row, 15));
        EXPECT_NEAR(dtab[d.GetCyan()], int(c.colour >> 16 & 0xFF), 1);
        EXPECT_NEAR(dtab[d.GetMagenta()], int(c.colour >> 8 & 0xFF), 1);
        EXPECT_NEAR(dtab[d.GetYellow()], int(c.colour & 0xFF), 1);
    }
    lay->kind = kCruiserPicture;
}

TEST_F(AntiAliasedLine, SamplingAveragesTheColourUnderTheSegment) {
    std::vector<UInt32> row(100, 0x00408020);
    for (short r = 40; r < 60; ++r) RIP_pb_put(lay->pd, r, 0, 100, row.data());
    CPixel out{0x12345678};
    line.SetColor(&out);
    CRect changed;
    EXPECT_TRUE(line.PictureLineTo(10, 50.3f, 1, CPixel{0}, 60, 47.1f, 1, CPixel{0}, changed,
                                   true));
    EXPECT_EQ(out.Get() & 0x00FFFFFF, 0x00408020u);
    EXPECT_EQ(rgb(50, 30), 0x00408020u);  // nothing painted
    // Nothing under a segment outside the picture: false, and the colour stays.
    out.Put(0x12345678);
    EXPECT_FALSE(line.PictureLineTo(10, -50, 1, CPixel{0}, 60, -50, 1, CPixel{0}, changed, true));
    EXPECT_EQ(out.Get(), 0x12345678u);
}

TEST_F(AntiAliasedLine, ColumnsWithoutOpacityAreSkippedAndColourRunsFromEndToEnd) {
    draw(0, 0, 0, 0);  // a zero-length segment paints nothing
    EXPECT_EQ(rgb(0, 0), kWhite);
    CRect changed;
    line.PictureLineTo(10, 20, -1.0f, CPixel{0}, 30, 20, 1.0f, CPixel{0}, changed, false);
    EXPECT_EQ(rgb(20, 12), kWhite);  // opacity still below zero
    EXPECT_NE(rgb(20, 28), kWhite);
    line.PictureLineTo(10, 40, 1, CPixel{0x00FF0000}, 30, 40, 1, CPixel{0x000000FF}, changed,
                       false);
    EXPECT_EQ(rgb(40, 10), 0x00FF0000u);
    const UInt32 mid = rgb(40, 20);
    EXPECT_NEAR(double(mid >> 16), 127, 8);
    EXPECT_NEAR(double(mid & 0xFF), 127, 8);
    EXPECT_GT(rgb(40, 29) & 0xFF, 0xF0u);
    keep_png(lay->pd, "antialiased-lines");
}

TEST(AntiAliasedLinePixels, CoverageRulesAndJointCompensation) {
    SInt32 w[3];
    calc_fractions_3_pixel_case(26, 26, 0x16A09, w);
    EXPECT_EQ(w[0], 26);
    EXPECT_EQ(w[1], 255);
    EXPECT_EQ(w[2], 26);
    calc_fractions_2_pixel_case(96, 32, w);
    EXPECT_EQ(w[0] + w[1], 256);
    // At a joint the ending segment covers a of the column and the starting one the rest:
    // the plain share of the one and the compensated share of the other composite to w.
    for (SInt32 a : {32, 64, 128, 200, 240}) {
        const SInt32 before = (128 * a) >> 8, after = JointCompensation(256 - a, 128);
        const double total = 1 - (1 - before / 256.0) * (1 - after / 256.0);
        EXPECT_NEAR(total, 0.5, 0.02) << a;
    }
    EXPECT_EQ(JointCompensation(256, 200), 200);
    // A whole step lands on the other colour exactly, without running past it.
    EXPECT_EQ(LocalMix(0x00FF0000, 0x000000FF, 256), 0x00FF0000u);
    EXPECT_EQ(LocalMix(0x00FF0000, 0x000000FF, 0), 0x000000FFu);
}

}  // namespace
