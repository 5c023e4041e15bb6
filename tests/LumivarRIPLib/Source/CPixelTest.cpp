#include <gtest/gtest.h>

#include "LumivarRIPLib/Source/CPixel.h"

namespace {

CPixel Px(UInt32 w) {
    CPixel p;
    p.Put(w);
    return p;
}

TEST(CPixel, BytesGoWhereTheWordLayoutPutsThem) {
    CPixel p;
    p.Put(0x12, 0x34, 0x56, 0x78);
    EXPECT_EQ(p.Get(), 0x12345678u);
    p.Init(0x1FF, -1, 0x100, 0x7F);  // only the low byte of each short counts
    EXPECT_EQ(p.Get(), 0xFFFF007Fu);
    *p.GetP() = 0x01020304;
    EXPECT_EQ(p.Mask(), 1);
    EXPECT_EQ(p.Blue(), 4);
}

TEST(CPixel, ColorEqualIgnoresTheMaskByte) {
    EXPECT_TRUE(Px(0x00102030).ColorEqual(Px(0xFF102030)));
    EXPECT_FALSE(Px(0x00102030).Equal(Px(0xFF102030)));
    EXPECT_FALSE(Px(0x00102030).ColorEqual(Px(0x00102031)));
    EXPECT_TRUE(Px(0xAB102030).Equal(Px(0xAB102030)));
}

TEST(CPixel, Pix16KeepsTheTopBitsOfEachByte) {
    EXPECT_EQ(Px(0x80FF8000).Pix16().Get(), 0xFE00);
    EXPECT_EQ(Px(0x7FFFFFFF).Pix16().Get(), 0x7FFF);  // mask below 128: alpha bit clear
    EXPECT_EQ(Px(0xFF070707).Pix16().Get(), 0x8000);  // low three bits dropped
    EXPECT_EQ(Px(0x00081018).Pix16().Get(), (1 << 10) | (2 << 5) | 3);
}

TEST(Pixel16, FieldsReadAndWriteTheirOwnBits) {
    Pixel16 p;
    p.Init(3, 31, 0, 17);  // bit 0 of alpha only
    EXPECT_EQ(p.Get(), 0x8000 | (31 << 10) | 17);
    EXPECT_EQ(p.Alpha(), 1);
    EXPECT_EQ(p.Red(), 31);
    EXPECT_EQ(p.Green(), 0);
    EXPECT_EQ(p.Blue(), 17);

    p.SetAlpha(2);
    EXPECT_EQ(p.Alpha(), 0);
    p.SetGreen(9);
    p.SetRed(1);
    p.SetBlue(0);
    EXPECT_EQ(p.Get(), (1 << 10) | (9 << 5));
    p.Put(0xFFFF);
    p.SetRed(0);
    EXPECT_EQ(p.Get(), 0x83FF);
}

TEST(PixelHSL, PrimariesGreysAndTheHueCircle) {
    struct Case {
        UInt32 pixel, hsl;
    } cases[] = {
        {0x00FF0000, 0x55FF8000},  // red: hue 85, full saturation, lightness 128
        {0x000000FF, 0x00FF8000},  // blue at 0
        {0x0000FF00, 0xABFF8000},  // green at 171
        {0x00FFFF00, 0x80FF8000},  // yellow 128
        {0x0000FFFF, 0xD5FF8000},  // cyan 213
        {0x00FF00FF, 0x2BFF8000},  // magenta 43
        {0x40FFFFFF, 0x0000FF40},  // white, mask byte carried in bits 0-7
        {0x00808080, 0x00008000},  // mid grey: no hue, no saturation
        {0x00000000, 0x00000000},
        {0x000020FF, 0xFBFF8000},  // blue with a little green: hue -5 wraps to 251
    };
    for (const Case& c : cases) EXPECT_EQ(RGBToHSV(Px(c.pixel)), c.hsl) << std::hex << c.pixel;
}

TEST(PixelHSL, BackToColour) {
    struct Case {
        UInt32 hsl, pixel;
    } cases[] = {
        {0x00008040, 0x40808080},  // grey keeps its lightness; bits 0-7 become the mask byte
        {0x55FF8000, 0x00FF0103},  // red, with the float rounding of the darker channels
        {0x00FF8000, 0x000101FF},  // blue
        {0xABFF8000, 0x0001FF03},  // green
        {0x0000FF00, 0x00FFFFFF}, {0x00000000, 0x00000000},
    };
    for (const Case& c : cases) EXPECT_EQ(hsv2rgb(Px(c.hsl)), c.pixel) << std::hex << c.hsl;
}

}  // namespace
