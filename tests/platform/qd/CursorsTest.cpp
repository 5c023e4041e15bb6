/*
 * These tests hand-build 'CURS' and 'crsr' resources byte by byte and compare the cursor images
 * made from them, pixel by pixel. The fixture serves the bytes from a shared map through a source
 * callback, which it installs before each of its tests and clears afterwards. Damaged data goes
 * straight to the parsing functions instead. The last test stands outside the fixture and loads a
 * cursor from an opened resource file.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/qd/Cursors.h"

namespace {

// Stores the high byte first, as resource data is big-endian: 0x8001 becomes 0x80, 0x01. There is
// no bounds check, so at + 1 must lie inside d.
void Put16(std::vector<UInt8>& d, size_t at, UInt16 v) {
    d[at] = UInt8(v >> 8);
    d[at + 1] = UInt8(v);
}
void Put32(std::vector<UInt8>& d, size_t at, UInt32 v) {
    Put16(d, at, UInt16(v >> 16));
    Put16(d, at + 2, UInt16(v));
}

// A 'CURS': the top row black, the second white, the rest clear; hot spot (v 2, h 3).
std::vector<UInt8> Curs() {
    // 32 bytes of image, 32 of mask and 4 of hot spot make 68. Row 1 is set in the mask but not in
    // the image, which makes it white rather than clear.
    std::vector<UInt8> d(68, 0);
    Put16(d, 0, 0xFFFF);
    Put16(d, 32, 0xFFFF);
    Put16(d, 34, 0xFFFF);
    Put16(d, 64, 2);
    Put16(d, 66, 3);
    return d;
}

// A 'crsr' of 16 x 16 pixels at 8 bits: index 1 red, index 2 blue; the mask covers the left
// half, so the right half is clear.
std::vector<UInt8> Crsr() {
    // The parts follow each other: pixel map at 96, pixels at 146, colour table at 402, end at
    // 434.
    const size_t map = 96, pixels = map + 50, table = pixels + 16 * 16;
    std::vector<UInt8> d(table + 8 + 3 * 8, 0);
    Put16(d, 0, 0x8001);
    Put32(d, 2, map);
    Put32(d, 6, pixels);
    for (int i = 0; i < 16; ++i) Put16(d, 52 + 2 * i, 0xFF00);
    Put16(d, 84, 8);
    Put16(d, 86, 1);
    Put32(d, 92, 4711);
    Put16(d, map + 4, 0x8000 | 16);  // row bytes, with the pixel map flag
    Put16(d, map + 10, 16);
    Put16(d, map + 12, 16);
    Put16(d, map + 32, 8);
    Put32(d, map + 42, table);
    for (int v = 0; v < 16; ++v)
        for (int h = 0; h < 16; ++h) d[pixels + 16 * v + h] = v < 8 ? 1 : 2;
    // The table stores its entry count less one, so 2 announces three colours.
    Put16(d, table + 6, 2);
    const UInt16 colours[3][4] = {{0, 0xFFFF, 0xFFFF, 0xFFFF}, {1, 0xFFFF, 0, 0}, {2, 0, 0, 0xFFFF}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k) Put16(d, table + 8 + 8 * i + 2 * k, colours[i][k]);
    return d;
}

std::map<std::pair<ResType, short>, std::vector<UInt8>> gResources;

// Returns false for an unknown resource and then leaves *out untouched.
bool Source(ResType type, short id, std::vector<UInt8>* out) {
    auto it = gResources.find({type, id});
    if (it == gResources.end()) return false;
    *out = it->second;
    return true;
}

class Cursors : public ::testing::Test {
protected:
    void SetUp() override {
        gResources = {{{FOUR_CHAR_CODE("CURS"), 128}, Curs()}, {{FOUR_CHAR_CODE("crsr"), 130}, Crsr()}};
        SetCursorResourceSource(Source);
        InitCursor();
    }
    void TearDown() override {
        SetCursorResourceSource(nullptr);
        InitCursor();
    }
};

TEST_F(Cursors, BlackAndWhiteCursorsFromTheirResource) {
    CursHandle c = GetCursor(128);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(GetCursor(128), c);  // kept for the program
    EXPECT_EQ((*c)->hotSpot.v, 2);
    EXPECT_EQ((*c)->hotSpot.h, 3);
    const UInt32 serial = CurrentCursorImage().serial;
    SetCursor(*c);
    const CursorImage& img = CurrentCursorImage();
    EXPECT_NE(img.serial, serial);
    EXPECT_EQ(img.standard, -1);
    ASSERT_EQ(img.argb.size(), 256u);
    // The index is 16 * row + column, so these three look at column 5 of rows 0, 1 and 2.
    EXPECT_EQ(img.argb[5], 0xFF000000u);
    EXPECT_EQ(img.argb[16 + 5], 0xFFFFFFFFu);
    EXPECT_EQ(img.argb[32 + 5], 0u);
    EXPECT_EQ(GetCursor(999), nullptr);
    SetCursor(*GetCursor(watchCursor));
    EXPECT_EQ(CurrentCursorImage().standard, watchCursor);
}

TEST_F(Cursors, ColourCursorsFromTheirResource) {
    CCrsrHandle c = GetCCursor(130);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ((*c)->crsrID, 4711);
    SetCCursor(c);
    const CursorImage& img = CurrentCursorImage();
    ASSERT_EQ(img.width, 16);
    EXPECT_EQ(img.argb[0], 0xFFFF0000u);
    // Index 240 is the first pixel of the last row, where the data holds colour 2.
    EXPECT_EQ(img.argb[15 * 16], 0xFF0000FFu);
    EXPECT_EQ(img.argb[12], 0u);  // outside the mask
    EXPECT_EQ(img.hotSpot.v, 8);
    DisposeCCursor(c);
    EXPECT_EQ(GetCCursor(131), nullptr);
}

TEST_F(Cursors, DamagedResourcesAreRefused) {
    const std::vector<UInt8> good = Crsr();
    // The colour table ends on the last byte, so even a cut of one byte loses part of a colour.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_EQ(NewCCursorFromData(good.data(), n), nullptr) << n;
    // Offsets and sizes that point outside the data.
    const struct {
        size_t at;
        UInt32 value;
        bool wide;
    } breaks[] = {{2, 0xFFFFFFF0u, true}, {6, 0x7FFFFFFFu, true}, {96 + 4, 0x8002, false},
                  {96 + 32, 3, false},    {96 + 42, 0xFFFFFF00u, true}, {96 + 12, 0x7FFF, false}};
    // Each case damages a fresh copy, so a refusal can come from that one field alone.
    for (const auto& b : breaks) {
        std::vector<UInt8> bad = good;
        if (b.wide)
            Put32(bad, b.at, b.value);
        else
            Put16(bad, b.at, UInt16(b.value));
        EXPECT_EQ(NewCCursorFromData(bad.data(), bad.size()), nullptr) << b.at;
    }
    const std::vector<UInt8> curs = Curs();
    EXPECT_EQ(NewCursorFromData(curs.data(), 67), nullptr);
}

TEST_F(Cursors, HidingCountsAndObscuringLastsUntilTheMouseMoves) {
    HideCursor();
    HideCursor();
    ShowCursor();
    EXPECT_TRUE(CurrentCursorImage().hidden);
    ShowCursor();
    // If this extra call were counted, the single HideCursor below would not hide the cursor.
    ShowCursor();  // no further than shown
    EXPECT_FALSE(CurrentCursorImage().hidden);
    HideCursor();
    EXPECT_TRUE(CurrentCursorImage().hidden);
    InitCursor();
    EXPECT_FALSE(CurrentCursorImage().hidden);
    ObscureCursor();
    EXPECT_TRUE(CurrentCursorImage().hidden);
    CursorNoteMouseMoved();
    EXPECT_FALSE(CurrentCursorImage().hidden);
}

}  // namespace

#include "tests/support/platform/ProgramResources.h"
#include "tests/SourceTree.h"

TEST(CursorsFromTheResourceFiles, WithoutASourceTheOpenResourceFilesAreRead) {
    SetCursorResourceSource(nullptr);
    // This failure must not be remembered, since the same ID has to load once the file is open.
    EXPECT_EQ(GetCursor(128), nullptr);  // no file is open
    const ResFileRefNum program = OpenProgramResourcesForTest(ProgramResourcesPath());
    ASSERT_NE(program, kResFileNotOpened);
    CursHandle c = GetCursor(128);  // the program's crosshair
    ASSERT_NE(c, nullptr);
    EXPECT_EQ((*c)->hotSpot.v, 7);
    EXPECT_EQ((*c)->hotSpot.h, 7);
    // Bit 15 is column 0, so 0x0100 is column 7: the pixel under the hot spot.
    EXPECT_EQ((*c)->data[7] & 0x0100, 0x0100);
    SetCursorResourceSource(nullptr);  // the loaded cursors go with the source
    CloseResFile(program);
}
