/*
 * Checks the conversion of picture headers and thumbnails between big-endian bytes and host
 * values. The header test writes a struct to bytes, compares them with a buffer built offset by
 * offset, then reads them back and writes them again. The thumbnail test converts one buffer in
 * place.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/core/ByteOrder.h"
#include "platform/frameworks/KestrioHeaders.h"

namespace {

TEST(KestrioHeaders, EveryFieldSitsAtItsOffsetBigEndianAndComesBack) {
    RIFF_Header h;
    h.version = 0x22000;
    h.rows = 300;
    h.width = -2;
    h.flags = 0x8102;
    h.format = 7;
    h.levels = 256;
    h.chunk[0] = 0x01020304;
    h.chunk[1] = 5;
    h.chunk[2] = -6;
    h.extended_table = 0x0A0B0C0D;
    h.resolution_int = 72;
    h.resolution_frac = SInt16(0x8000);
    h.dictionary_entries = 255;
    h.top = -10;
    h.left = 20;
    h.mask_settings = 1.8f;
    h.wet_rect[0] = 1;
    h.wet_rect[3] = 4;
    h.resources = 0x7FFFFFFE;
    h.length = 1234;
    h.feather = -1;
    UInt8 b[kRiffHeaderSize];
    // The filler is not zero, so a byte the conversion fails to write differs from the expected
    // buffer, whose unset bytes are 0.
    std::memset(b, 0xEE, sizeof b);
    riffByteSwapHeader(h, b);

    std::vector<UInt8> want(kRiffHeaderSize, 0);
    const auto w16 = [&](size_t at, UInt16 v) { WriteBigEndian16(&want[at], v); };
    const auto w32 = [&](size_t at, UInt32 v) { WriteBigEndian32(&want[at], v); };
    w32(0, 0x22000), w16(4, 300), w16(6, 0xFFFE), w16(8, 0x8102), w16(10, 7), w16(12, 256);
    w32(14, 0x01020304), w32(18, 5), w32(22, 0xFFFFFFFA), w32(26, 0x0A0B0C0D);
    w16(30, 72), w16(32, 0x8000), w16(34, 255), w16(36, 0xFFF6), w16(38, 20);
    w32(40, 0x3FE66666);  // 1.8f
    w16(44, 1), w16(50, 4), w32(52, 0x7FFFFFFE), w32(56, 1234), w32(60, 0xFFFFFFFF);
    EXPECT_EQ(std::vector<UInt8>(b, b + kRiffHeaderSize), want);

    RIFF_Header back;
    riffByteSwapHeader(b, back);
    UInt8 again[kRiffHeaderSize];
    riffByteSwapHeader(back, again);
    EXPECT_EQ(std::memcmp(again, b, sizeof b), 0);
    EXPECT_EQ(back.width, -2);
    EXPECT_EQ(back.mask_settings, 1.8f);
    // The fraction counts 65536ths: 72 + 0x8000 / 0x10000 = 72.5, so the SInt16 field has to be
    // taken as unsigned.
    EXPECT_DOUBLE_EQ(getPictureResolution(back), 72.5);
}

TEST(KestrioHeaders, AThumbnailTurnsToHostOrderAndAShortTailIsLeftAlone) {
    // A rectangle of four 16-bit values, one 32-bit pixel, and three bytes that are too few for
    // another pixel.
    UInt8 data[8 + 4 + 3] = {0, 1, 0, 2, 0, 3, 0, 4, 0x11, 0x22, 0x33, 0x44, 9, 9, 9};
    riffByteSwapPixMap(data, sizeof data);
    SInt16 rect[4];
    std::memcpy(rect, data, 8);
    EXPECT_EQ(rect[0], 1);
    EXPECT_EQ(rect[3], 4);
    UInt32 px;
    std::memcpy(&px, data + 8, 4);
    EXPECT_EQ(px, 0x11223344u);
    EXPECT_EQ(data[14], 9);
}

}  // namespace
