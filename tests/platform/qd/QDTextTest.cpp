#include <gtest/gtest.h>

#include <vector>

#include "SetUpFault.h"
#include "platform/core/PascalStrings.h"
#include "platform/fonts/PlatformFonts.h"
#include "platform/qd/QDText.h"
#include "tests/platform/qd/QDTestPort.h"

namespace {

bool HaveFonts() { return !PlatformFontFaces().empty(); }

const unsigned char kHello[] = "\x05Hello";

// The box of every pixel that is not white; empty (left > right) when there is none.
Rect InkBox(const QDTestPort& port) {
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
    EXPECT_EQ(TextWidth(kHello + 1, 0, 5), w);
    EXPECT_LT(CharWidth('i'), CharWidth('W'));
    MoveTo(5, 20);
    DrawString(kHello);
    Point pen;
    GetPen(&pen);
    EXPECT_EQ(pen.h, 5 + w);
    EXPECT_EQ(pen.v, 20);
    const Rect ink = InkBox(port);
    EXPECT_GE(ink.left, 5 - 1);
    EXPECT_LE(ink.right, 5 + w + 1);
    EXPECT_GE(ink.top, 20 - fi.ascent);
    EXPECT_LE(ink.bottom, 20 + 1);  // no descender in "Hello"
    EXPECT_GT(ink.bottom - ink.top, 7);
    // The H's first stem is dark.
    bool dark = false;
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
    MoveTo(2, 14);
    DrawString(kHello);
    EXPECT_EQ(port.pixels(), before);
    // srcCopy fills the text's box with the background colour first.
    const RGBColor red{0xFFFF, 0, 0};
    RGBBackColor(&red);
    TextMode(srcCopy);
    MoveTo(2, 14);
    DrawText("xxHello", 2, 5);
    EXPECT_EQ(port.at(6, 10), 0xFF0000u) << "inside the box, between the H's stems";
    EXPECT_EQ(port.at(1, 13), 0xFFFFFFu);
    EXPECT_EQ(port.at(2 + StringWidth(kHello) + 1, 13), 0xFFFFFFu);
    // A family without faces draws in the system font.
    TextFont(4);
    EXPECT_EQ(StringWidth(kHello), QDTextWidthFor(0, 12, normal, kHello + 1, 5));
}

}  // namespace
