/*
 * Builds mouse events from records and from bare points, then checks that the window, global and
 * picture positions they carry agree. The record's global position decides which window is hit,
 * and the picture position follows from that window's view. Where no document lies under the
 * point, the event still exists but is not valid.
 */
#include "window/document/DocEvent.h"
#include "window/document/ViewFixture.h"

namespace {

using DocumentEvent = ViewTest;

// Horizontal comes first here, while Point is filled vertical first, hence the swap.
EventRecord Record(short h, short v, UInt16 mods = 0) {
    EventRecord r{};
    r.what = mouseDown;
    r.where = Point{v, h};
    r.when = 777;
    r.modifiers = mods;
    return r;
}

TEST_F(DocumentEvent, ARecordOverADocumentCarriesItsPointsInEverySpace) {
    Shown& s = Show(300, 200, 100, 50);
    // Global (260, 160) less the content origin (100, 50) is window (160, 110); the centred
    // picture's corner sits at (150, 100) in the view, which leaves (10, 10).
    DocEvent e(Record(100 + 160, 50 + 110, 0x0900), false, false);
    ASSERT_TRUE(e.IsValid());
    EXPECT_EQ(e.GetCanvas(), s.doc);
    EXPECT_EQ(e.GetArea(), s.area);
    EXPECT_EQ(e.GetWindow(), s.window);
    EXPECT_EQ(e.winPoint, WinPoint(160, 110));
    EXPECT_EQ(e.globalPoint, WinPoint(260, 160));
    EXPECT_EQ(e.docPoint, DocPoint(10, 10));
    EXPECT_EQ(e.modifiers, 0x0900u);
    EXPECT_EQ(e.when, 777u);
    EXPECT_FALSE(e.fromPlayback);
    // The same pointer given as a window point and as a global point.
    DocEvent a(s.window, WinPoint(160, 110), true, 0), b(s.window, WinPoint(260, 160), false, 0);
    EXPECT_EQ(a.winPoint, b.winPoint);
    EXPECT_EQ(a.globalPoint, b.globalPoint);
    EXPECT_EQ(a.docPoint, b.docPoint);
    EXPECT_EQ(a.docPoint, e.docPoint);
    EventRecord out;
    // True exports the window point, whose h is 160; false exports the global one, whose v is also
    // 160.
    e.Export(out, true);
    EXPECT_EQ(out.what, 0);
    EXPECT_EQ(out.where.h, 160);
    e.Export(out, false);
    EXPECT_EQ(out.where.v, 160);
}

TEST_F(DocumentEvent, OtherWindowsAndNoDocumentGiveNoDocumentEvent) {
    Show(300, 200, 100, 50);
    Rect r{700, 900, 800, 1000};
    WindowRef palette = nullptr;
    ASSERT_EQ(CreateNewWindow(kFloatingWindowClass, kWindowNoAttributes, &r, &palette), noErr);
    ShowWindow(palette);
    DocEvent e(Record(950, 750), false, false);
    EXPECT_FALSE(e.IsValid());
    EXPECT_EQ(e.GetWindow(), palette);
    EXPECT_EQ(e.GetArea(), nullptr);
    EXPECT_EQ(e.docPoint, DocPoint());
    EXPECT_EQ(e.winPoint, WinPoint(950, 750));
    DisposeWindow(palette);

    canvas::main_buffer = nullptr;
    DocEvent m(Record(260, 160), false, true);
    EXPECT_EQ(m.GetWindow(), nullptr);
    EXPECT_FALSE(m.IsValid());
}

TEST_F(DocumentEvent, PointsConvert) {
    long f[2];
    DocPoint(3, -2).convert2fixed(f);
    EXPECT_EQ(f[0], 196608);
    EXPECT_EQ(f[1], -131072);
    // Narrowing to Point keeps the low 16 bits, so 0x12345 becomes 0x2345.
    const Point p = WinPoint(0x12345, -3);
    EXPECT_EQ(p.h, 0x2345);
    EXPECT_EQ(p.v, -3);
    EXPECT_EQ(WinPoint(Point{-7, 9}), WinPoint(9, -7));
}

}  // namespace
