/*
 * Checks text drawing against its own measurements and against glyphs rendered directly by the
 * font face. The first two tests draw into a QDTestPort and look at ink, pen and background; the
 * last compares coverage from the interface with what FreshCoverage builds for the same
 * characters. Font, size, face and mode belong to the current port, so the port is made before
 * they are set. Without installed fonts the tests leave through the macro at their top.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "SetUpFault.h"
#include "platform/core/PascalStrings.h"
#include "platform/fonts/PlatformFonts.h"
#include "platform/qd/QDText.h"
#include "tests/platform/qd/QDTestPort.h"

namespace {

bool HaveFonts() { return !PlatformFontFaces().empty(); }

// A Pascal string: the first byte is the length, so kHello + 1 with a count of 5 is the bare text.
const unsigned char kHello[] = "\x05Hello";

// The box of every pixel that is not white; empty (left > right) when there is none.
Rect InkBox(const QDTestPort& port) {
    // Starts inside out so that the first inked pixel sets all four sides. Bottom and right are
    // one past the ink, hence the + 1 below.
    Rect box{32767, 32767, -32767, -32767};
    const Rect& b = port.map()->bounds;
    for (short v = b.top; v < b.bottom; ++v)
        for (short h = b.left; h < b.right; ++h)
            if (port.at(h, v) != 0xFFFFFF) {
                box.top = std::min(box.top, v);
                box.left = std::min(box.left, h);
                box.bottom = std::max<short>(box.bottom, short(v + 1));
                box.right = std::max<short>(box.right, short(h + 1));
            }
    return box;
}

TEST(QDText, DrawsOnTheBaselineWithinTheMeasuredWidthAndMovesThePen) {
    if (!HaveFonts()) SKIP_OR_FAIL_UNDER_CI("no fonts installed");
    QDTestPort port(80, 30);
    TextSize(14);
    FontInfo fi;
    GetFontInfo(&fi);
    EXPECT_GT(fi.ascent, 8);
    EXPECT_GT(fi.descent, 1);
    EXPECT_LT(fi.ascent + fi.descent, 24);
    const short w = StringWidth(kHello);
    EXPECT_GT(w, 25);
    EXPECT_LT(w, 60);
    // The same five bytes measured without the length byte must give the same width.
    EXPECT_EQ(TextWidth(kHello + 1, 0, 5), w);
    EXPECT_LT(CharWidth('i'), CharWidth('W'));
    MoveTo(5, 20);
    DrawString(kHello);
    Point pen;
    GetPen(&pen);
    EXPECT_EQ(pen.h, 5 + w);
    EXPECT_EQ(pen.v, 20);
    const Rect ink = InkBox(port);
    // One pixel of slack on each side allows for soft glyph edges that spill past the measured
    // width.
    EXPECT_GE(ink.left, 5 - 1);
    EXPECT_LE(ink.right, 5 + w + 1);
    EXPECT_GE(ink.top, 20 - fi.ascent);
    EXPECT_LE(ink.bottom, 20 + 1);  // no descender in "Hello"
    EXPECT_GT(ink.bottom - ink.top, 7);
    // The H's first stem is dark.
    bool dark = false;
    // Row 15 is five rows above the baseline, at mid-letter for the H. One dark pixel among the
    // first three ink columns is enough, since the leftmost may be only a faint edge.
    for (short h = ink.left; h < ink.left + 3; ++h) dark |= (port.at(h, 15) & 0xFF) < 0x40;
    EXPECT_TRUE(dark);
    // Bold text is wider.
    TextFace(bold);
    EXPECT_GE(StringWidth(kHello), w);
}

TEST(QDText, ModesOfText) {
    if (!HaveFonts()) SKIP_OR_FAIL_UNDER_CI("no fonts installed");
    QDTestPort port(60, 20);
    TextSize(12);
    const std::vector<UInt32> before = port.pixels();
    TextMode(srcXor);
    MoveTo(2, 14);
    DrawString(kHello);
    EXPECT_NE(port.pixels(), before);
    // DrawString moved the pen, so it goes back to the same place; the second exclusive-or then
    // cancels the first.
    MoveTo(2, 14);
    DrawString(kHello);
    EXPECT_EQ(port.pixels(), before);
    // srcCopy fills the text's box with the background colour first.
    const RGBColor red{0xFFFF, 0, 0};
    RGBBackColor(&red);
    TextMode(srcCopy);
    MoveTo(2, 14);
    // Offset 2 skips the two x characters and count 5 takes "Hello". The box starts at column 2,
    // so column 1 must stay white, as must the one just past the measured width.
    DrawText("xxHello", 2, 5);
    EXPECT_EQ(port.at(6, 10), 0xFF0000u) << "inside the box, between the H's stems";
    EXPECT_EQ(port.at(1, 13), 0xFFFFFFu);
    EXPECT_EQ(port.at(2 + StringWidth(kHello) + 1, 13), 0xFFFFFFu);
    // A family without faces draws in the system font.
    TextFont(4);
    EXPECT_EQ(StringWidth(kHello), QDTextWidthFor(0, 12, normal, kHello + 1, 5));
}

// A run's coverage built the plain way, each glyph rendered afresh by the face.
QDTextCoverage FreshCoverage(const PlatformFont& font, short size,
                             const std::vector<UInt32>& chars) {
    QDTextCoverage out;
    for (UInt32 c : chars) out.advance += font.Advance(c, size);
    const PlatformFontInfo m = font.Metrics(size);
    // Leaves a margin of one text size on each side for glyphs that reach beyond their advance;
    // out.left is the column where the pen starts. The height likewise has a spare row above and
    // below.
    out.width = int(std::ceil(out.advance)) + 2 * size;
    out.height = m.ascent + m.descent + 2;
    out.left = size;
    out.ascent = m.ascent + 1;
    out.cover.assign(size_t(out.width) * size_t(out.height), 0);
    float pen = 0;
    for (UInt32 c : chars) {
        PlatformGlyphBitmap g;
        if (font.Render(c, size, g))
            for (int y = 0; y < g.rows; ++y)
                for (int x = 0; x < g.width; ++x) {
                    // The pen stays fractional and is rounded only for placing a glyph, so
                    // rounding errors do not add up. At size 11, a first glyph with g.left of 1
                    // starts in column 0 + 1 + 11 = 12.
                    const int cx = int(std::lround(pen)) + g.left + out.left + x;
                    const int cy = out.ascent - g.top + y;
                    if (cx < 0 || cx >= out.width || cy < 0 || cy >= out.height) continue;
                    UInt8& to = out.cover[size_t(cy) * size_t(out.width) + size_t(cx)];
                    // Where neighbouring glyphs overlap, the stronger coverage wins; adding them
                    // could overflow the byte.
                    to = std::max(to, g.coverage[size_t(y) * size_t(g.width) + size_t(x)]);
                }
        // The pen advances even when nothing was rendered, so a character without a bitmap still
        // takes its space.
        pen += font.Advance(c, size);
    }
    return out;
}

// The interface keeps what a face gave for each character: what it keeps must be the glyph of
// that character at that size and style, whatever was drawn before.
TEST(QDText, TextDrawnAgainAtOtherSizesAndStylesIsWhatTheFaceDrawsThere) {
    if (!HaveFonts()) SKIP_OR_FAIL_UNDER_CI("no fonts installed");
    const std::string text = "Wag fly";
    const auto* bytes = reinterpret_cast<const UInt8*>(text.data());
    const std::vector<UInt32> chars(text.begin(), text.end());
    struct Case {
        short size;
        Style face;
    };
    // Sizes and styles alternate, and 11 normal returns after others have been drawn, so a kept
    // glyph mixed up between sizes or styles would show. The second round asks again for
    // everything the first one drew.
    const Case cases[] = {{11, normal}, {13, normal}, {11, bold},   {24, italic},
                          {11, normal}, {13, bold},   {24, normal}, {9, normal}};
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "size " << c.size << " style " << int(c.face) << " round " << round);
            const PlatformFontFace* face = PlatformFaceForStyle(0, c.face);
            ASSERT_NE(face, nullptr);
            // The font is opened anew for each case, so the expected glyphs come from the face and
            // not from what the interface keeps.
            const auto font = PlatformFont::Open(face->path, face->faceIndex);
            ASSERT_NE(font, nullptr);
            const QDTextCoverage want = FreshCoverage(*font, c.size, chars);
            QDTextCoverage got;
            ASSERT_TRUE(QDTextCoverageFor(0, c.size, c.face, bytes, long(text.size()), &got));
            EXPECT_EQ(got.advance, want.advance);
            EXPECT_EQ(got.width, want.width);
            EXPECT_EQ(got.height, want.height);
            EXPECT_EQ(got.ascent, want.ascent);
            EXPECT_TRUE(got.cover == want.cover);
            EXPECT_EQ(QDTextWidthFor(0, c.size, c.face, bytes, long(text.size())),
                      short(std::lround(want.advance)));
        }
}

}  // namespace
