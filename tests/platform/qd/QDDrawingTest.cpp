/*
 * These tests draw with QuickDraw calls into small ports and compare the result with a text
 * picture, in which '#' is a painted pixel, or with single pixel values. The calls name no port:
 * they draw into the current one, which is the QDTestPort made last until SetPort chooses another.
 * Pen, colours and clip carry over from call to call, so the order of the calls matters. A Rect
 * lists top, left, bottom, right, while MoveTo and LineTo take h before v.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDRects.h"
#include "tests/platform/qd/QDTestPort.h"

namespace {

const RGBColor kRed{0xFFFF, 0, 0};

// Fills the port with one colour and puts the caller's foreground colour and pen back. The pen is
// saved before PenNormal resets it, because PaintRect would otherwise use the caller's pattern and
// mode.
void PaintAll(const RGBColor& c) {
    Rect all{-100, -100, 100, 100};
    RGBColor saved;
    GetForeColor(&saved);
    PenState pen;
    GetPenState(&pen);
    RGBForeColor(&c);
    PenNormal();
    PaintRect(&all);
    RGBForeColor(&saved);
    SetPenState(&pen);
}

TEST(QDDrawing, RectanglesFrameWithThePenPaintAndErase) {
    QDTestPort port;
    Rect r{1, 1, 6, 7};
    // The pen is 2 wide and 1 high, so the upright sides come out two pixels thick and the top and
    // bottom one.
    PenSize(2, 1);
    FrameRect(&r);
    EXPECT_EQ(port.picture(),
              "........\n"
              ".######.\n"
              ".##..##.\n"
              ".##..##.\n"
              ".##..##.\n"
              ".######.\n"
              "........\n"
              "........\n");
    // Rows 2 to 4 and columns 3 to 4 are exactly the inside of the frame, so painting them makes
    // the block solid.
    Rect hole{2, 3, 5, 5};
    PaintRect(&hole);
    Rect part{1, 1, 3, 4};
    EraseRect(&part);
    EXPECT_EQ(port.picture(),
              "........\n"
              "....###.\n"
              "....###.\n"
              ".######.\n"
              ".######.\n"
              ".######.\n"
              "........\n"
              "........\n");
}

TEST(QDDrawing, OvalsRoundRectanglesAndTheirFrames) {
    QDTestPort port(8, 6);
    Rect small{0, 0, 4, 4};
    PaintOval(&small);
    EXPECT_EQ(port.picture(),
              ".##.....\n"
              "####....\n"
              "####....\n"
              ".##.....\n"
              "........\n"
              "........\n");
    Rect all{0, 0, 6, 8};
    EraseRect(&all);
    PaintRoundRect(&all, 4, 4);
    EXPECT_EQ(port.picture(),
              ".######.\n"
              "########\n"
              "########\n"
              "########\n"
              "########\n"
              ".######.\n");
    // A frame is the shape less the same shape on the rectangle inset by the pen.
    QDTestPort framed(12, 12), expected(12, 12);
    // The inset of 2 has to match the pen size set for FrameOval below.
    Rect r{1, 1, 11, 11}, in = r;
    InsetRect(&in, 2, 2);
    SetPort(expected.world);
    PaintOval(&r);
    EraseOval(&in);
    SetPort(framed.world);
    PenSize(2, 2);
    FrameOval(&r);
    EXPECT_EQ(framed.picture(), expected.picture());
    // Two blank ports would also compare equal, so this makes sure that something was drawn.
    EXPECT_NE(framed.picture().find('#'), std::string::npos);
}

TEST(QDDrawing, LinesDragThePenAndMoveIt) {
    QDTestPort port(4, 2);
    MoveTo(0, 0);
    LineTo(3, 1);
    EXPECT_EQ(port.picture(),
              "##..\n"
              "..##\n");
    Point pen;
    GetPen(&pen);
    EXPECT_EQ(pen.h, 3);
    EXPECT_EQ(pen.v, 1);
    QDTestPort thick(4, 5);
    PenSize(2, 2);
    MoveTo(1, 1);
    // The pen hangs below and to the right of its point. Moving from (1, 1) to (1, 3) with a 2 by
    // 2 pen therefore covers columns 1 to 2 and rows 1 to 4.
    Line(0, 2);
    EXPECT_EQ(thick.picture(),
              "....\n"
              ".##.\n"
              ".##.\n"
              ".##.\n"
              ".##.\n");
    // A hidden pen draws nothing but still moves.
    Rect all{0, 0, 5, 4};
    EraseRect(&all);
    HidePen();
    LineTo(3, 4);
    ShowPen();
    GetPen(&pen);
    EXPECT_EQ(thick.picture().find('#'), std::string::npos);
    EXPECT_EQ(pen.h, 3);
}

TEST(QDDrawing, PatternsLineUpWithThePortAndUseBothColours) {
    QDTestPort port(4, 2);
    Pattern gray;
    Rect all{0, 0, 2, 4};
    FillRect(&all, GetQDGlobalsGray(&gray));
    EXPECT_EQ(port.picture(),
              "#.#.\n"
              ".#.#\n");
    RGBBackColor(&kRed);
    Pattern black;
    // The pen gets a solid pattern so that the gray found after erasing can come only from the
    // background pattern.
    PenPat(GetQDGlobalsBlack(&black));
    BackPat(&gray);
    EraseRect(&all);  // the background pattern, its 0 bits in the background colour
    EXPECT_EQ(port.at(0, 0), 0u);
    EXPECT_EQ(port.at(1, 0), 0xFF0000u);
}

// Every pen mode over red with the black pattern, and its effect where the pattern is 0.
TEST(QDDrawing, PenModesOnColourPixels) {
    struct Case {
        short mode;
        UInt32 under_one, under_zero;
    };
    // The notPat modes flip the pattern first, so their two results are those of the plain mode
    // swapped. For example, patXor inverts red to 0x00FFFF under a 1 and keeps it under a 0, and
    // notPatXor does the reverse.
    const Case cases[] = {
        {patCopy, 0x000000, 0xFFFFFF}, {patOr, 0x000000, 0xFF0000},
        {patXor, 0x00FFFF, 0xFF0000},  {patBic, 0xFFFFFF, 0xFF0000},
        {notPatCopy, 0xFFFFFF, 0x000000}, {notPatOr, 0xFF0000, 0x000000},
        {notPatXor, 0xFF0000, 0x00FFFF},  {notPatBic, 0xFF0000, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        QDTestPort port(2, 1);
        PaintAll(kRed);
        Pattern gray;  // row 0: 1 at column 0, 0 at column 1
        PenPat(GetQDGlobalsGray(&gray));
        PenMode(c.mode);
        Rect all{0, 0, 1, 2};
        PaintRect(&all);
        EXPECT_EQ(port.at(0, 0), c.under_one) << "mode " << c.mode;
        EXPECT_EQ(port.at(1, 0), c.under_zero) << "mode " << c.mode;
    }
}

TEST(QDDrawing, ArcsAreWedgesMeasuredOnTheRectangle) {
    QDTestPort port;
    Rect r{0, 0, 8, 8};
    // Angles start at the top and run clockwise, so 0 to 90 is the upper right quarter.
    PaintArc(&r, 0, 90);
    EXPECT_EQ(port.picture(),
              "....##..\n"
              "....###.\n"
              "....####\n"
              "....####\n"
              "........\n"
              "........\n"
              "........\n"
              "........\n");
    // The four quarters, each drawn once in exclusive-or, make the whole oval; so does one
    // wedge turning anticlockwise with the other three quarters.
    QDTestPort quarters, oval;
    // This goes into oval, the port made last; quarters has to be selected before its wedges are
    // drawn.
    PaintOval(&r);
    SetPort(quarters.world);
    // In exclusive-or a pixel shared by two wedges would turn white again, so the comparison
    // catches overlaps as well as gaps.
    PenMode(patXor);
    for (short start : {0, 90, 180, 270}) PaintArc(&r, start, 90);
    EXPECT_EQ(quarters.picture(), oval.picture());
    EraseRect(&r);
    // Turning back 90 degrees from 360 covers 270 to 360, the quarter that the next loop leaves
    // out.
    PaintArc(&r, 360, -90);
    for (short start : {0, 90, 180}) PaintArc(&r, start, 90);
    EXPECT_EQ(quarters.picture(), oval.picture());
}

TEST(QDDrawing, PolygonsFillEvenOddAndFrameTheirEdges) {
    QDTestPort port(4, 4);
    PolyHandle tri = OpenPoly();
    MoveTo(0, 0);
    LineTo(4, 0);
    LineTo(0, 4);
    LineTo(0, 0);
    ClosePoly();
    EXPECT_EQ(port.picture().find('#'), std::string::npos);  // recording draws nothing
    EXPECT_EQ((*tri)->polyPoints.size(), 4u);
    EXPECT_EQ((*tri)->polyBBox.right, 4);
    // 2 bytes of size, 8 of bounding box and four points of 4 bytes each: 2 + 8 + 16 = 26.
    EXPECT_EQ((*tri)->polySize, 26);
    // Pixels whose centre lies on the slanted edge stay white: in row 0 the centre of column 3 is
    // (3.5, 0.5), right on the line h + v = 4.
    PaintPoly(tri);
    EXPECT_EQ(port.picture(),
              "###.\n"
              "##..\n"
              "#...\n"
              "....\n");
    QDTestPort framed(6, 6);
    OffsetPoly(tri, 1, 1);
    // The polygon now spans 1 to 5, and the pen hangs past its points, so the frame reaches column
    // 5 and row 5 where a filled shape would stop at 4.
    FramePoly(tri);
    EXPECT_EQ(framed.picture(),
              "......\n"
              ".#####\n"
              ".#..#.\n"
              ".#.#..\n"
              ".##...\n"
              ".#....\n");
    KillPoly(tri);
    KillPoly(nullptr);
}

TEST(QDDrawing, RegionsFrameInsetAndExclusiveOr) {
    RgnHandle l = NewRgn(), part = NewRgn();
    SetRectRgn(l, 0, 0, 6, 2);
    SetRectRgn(part, 0, 0, 2, 6);
    UnionRgn(l, part, l);  // an L: the top two rows and the left two columns
    QDTestPort port(6, 6);
    // Both arms are two pixels thick, so a one-pixel frame along each edge leaves no inside and
    // the whole L is black.
    FrameRgn(l);
    EXPECT_EQ(port.picture(),
              "######\n"
              "######\n"
              "##....\n"
              "##....\n"
              "##....\n"
              "##....\n");
    RgnHandle big = NewRgn();
    SetRectRgn(big, 0, 0, 6, 6);
    InsetRgn(big, 1, 2);
    Rect b;
    GetRegionBounds(big, &b);
    EXPECT_EQ(b.left, 1);
    EXPECT_EQ(b.top, 2);
    EXPECT_EQ(b.right, 5);
    EXPECT_EQ(b.bottom, 4);
    // Negative insets grow the rectangle back to 6 by 6, an area of 36.
    InsetRgn(big, -1, -2);
    EXPECT_EQ(RegionArea(big), 36);
    // The L lies wholly inside the square, so exclusive-or leaves the square less the L: 36 - 20 =
    // 16.
    XorRgn(big, l, part);
    EXPECT_EQ(RegionArea(part), 36 - RegionArea(l));
    DisposeRgn(l);
    DisposeRgn(part);
    DisposeRgn(big);
}

// Exclusive-or drawing of every shape twice restores the port, pixel for pixel.
TEST(QDDrawing, ExclusiveOrDrawnTwiceRestoresThePort) {
    const Rect r{2, 3, 27, 30};
    RgnHandle rgn = NewRgn();
    OvalRgn(rgn, &r);
    QDTestPort recording;  // polygons are recorded in a port
    PolyHandle poly = OpenPoly();
    MoveTo(2, 2);
    LineTo(30, 9);
    LineTo(12, 28);
    LineTo(20, 5);
    LineTo(2, 2);
    ClosePoly();
    // The shapes capture by reference, so rgn and poly may be released only after the loop. The
    // line starts with its own MoveTo because LineTo leaves the pen at the far end, and the second
    // drawing must follow the same path.
    const std::vector<std::function<void()>> shapes = {
        [&] { FrameRect(&r); },           [&] { PaintRect(&r); },
        [&] { FrameOval(&r); },           [&] { PaintOval(&r); },
        [&] { FrameRoundRect(&r, 9, 7); }, [&] { PaintRoundRect(&r, 9, 7); },
        [&] { FrameArc(&r, 30, 200); },   [&] { PaintArc(&r, -45, -100); },
        [&] { FramePoly(poly); },         [&] { PaintPoly(poly); },
        [&] { FrameRgn(rgn); },           [&] { PaintRgn(rgn); },
        [&] { MoveTo(1, 30); LineTo(31, 0); },
    };
    for (size_t i = 0; i < shapes.size(); ++i) {
        QDTestPort port(32, 32);
        // A background of several colours shows the inversion everywhere.
        for (short v = 0; v < 32; ++v)
            for (short h = 0; h < 32; ++h) {
                // The largest value, 31 * 2000 = 62000, still fits in 16 bits.
                RGBColor c{UInt16(h * 2000), UInt16(v * 2000), 0x4000};
                SetCPixel(h, v, &c);
            }
        const std::vector<UInt32> before = port.pixels();
        PenSize(3, 2);
        PenMode(patXor);
        shapes[i]();
        // Without this check a shape that draws nothing would pass the restore test below.
        EXPECT_NE(port.pixels(), before) << "shape " << i;
        shapes[i]();
        EXPECT_EQ(port.pixels(), before) << "shape " << i;
        // InvertRect is the same for every pen.
        InvertRect(&r);
        InvertRect(&r);
        EXPECT_EQ(port.pixels(), before);
    }
    KillPoly(poly);
    DisposeRgn(rgn);
}

TEST(QDDrawing, ClipAndVisibleRegionsLimitEveryShape) {
    QDTestPort port(6, 4);
    // Rows 1 to 2 and columns 1 to 3 are all that drawing can reach.
    Rect clip{1, 1, 3, 4};
    ClipRect(&clip);
    Rect all{-5, -5, 20, 20};
    PaintOval(&all);
    FillRect(&all, nullptr);
    EXPECT_EQ(port.picture(),
              "......\n"
              ".###..\n"
              ".###..\n"
              "......\n");
    RgnHandle vis = NewRgn();
    SetRectRgn(vis, 0, 0, 2, 4);
    SetPortVisibleRegion(port.world, vis);
    Rect everything{-100, -100, 100, 100};
    // The clip is opened wide so that the visible region, columns 0 and 1, is the only limit left.
    // The inversion then turns column 0 black and column 1 of the old block white, and leaves
    // columns 2 and 3 as they were.
    ClipRect(&everything);
    InvertRect(&all);
    EXPECT_EQ(port.picture(),
              "##....\n"
              "#.##..\n"
              "#.##..\n"
              "##....\n");
    DisposeRgn(vis);
}

TEST(QDDrawing, ScrollRectMovesPixelsAndErasesWhatTheyLeft) {
    QDTestPort port(4, 3);
    Rect dot{0, 0, 1, 1};
    PaintRect(&dot);
    Rect all{0, 0, 3, 4};
    RgnHandle update = NewRgn();
    ScrollRect(&all, 2, 1, update);
    EXPECT_EQ(port.picture(),
              "....\n"
              "..#.\n"
              "....\n");
    // After a move of 2 across and 1 down, (4 - 2) * (3 - 1) = 4 of the 12 pixels hold moved
    // content; the other 8 need redrawing.
    EXPECT_EQ(RegionArea(update), 12 - 4);
    DisposeRgn(update);
}

TEST(QDDrawing, ColoursByCodeAndPixels) {
    QDTestPort port(2, 1);
    ForeColor(redColor);
    RGBColor c;
    GetForeColor(&c);
    // The checks allow a range, since the red behind the colour code need not be a pure 0xFFFF, 0,
    // 0.
    EXPECT_GT(c.red, 0xD000);
    EXPECT_LT(c.green, 0x1000);
    Rect one{0, 0, 1, 1};
    PaintRect(&one);
    GetCPixel(0, 0, &c);
    EXPECT_GT(c.red, 0xD000);
    ForeColor(blackColor);
    // Column 1 was not painted, so it still shows the white background, whatever the foreground
    // colour is now.
    GetCPixel(1, 0, &c);
    EXPECT_EQ(c.blue, 0xFFFF);
}

}  // namespace
