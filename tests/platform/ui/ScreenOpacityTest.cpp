// The screen composites a see-through window over what lies below it.
#include "tests/platform/ui/ScreenFixture.h"

namespace {

class ScreenOpacity : public ScreenFixture {
protected:
    static void Settle() { SettleUpdates(); }
};

TEST_F(ScreenOpacity, AScreenGrabShowsAWindowAtHalfOpacityOverADocumentWindow) {
    WindowRef doc = FilledWindow(kDocumentWindowClass, Rect{100, 100, 300, 400}, 0xD02020);
    WindowRef glass = FilledWindow(kFloatingWindowClass, Rect{150, 200, 250, 500}, 0x2040D0);
    ASSERT_EQ(SetWindowAlpha(glass, 0.5), noErr);
    CGFloat alpha = 0;
    GetWindowAlpha(glass, &alpha);
    EXPECT_EQ(alpha, 0.5);
    Settle();
    ScreenPixels p;
    ASSERT_TRUE(GrabScreen(&p));
    auto near = [](UInt32 got, UInt32 want) {
        for (int shift = 0; shift <= 16; shift += 8)
            if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 2)
                return false;
        return true;
    };
    EXPECT_EQ(p.at(150, 120), 0xD02020u);  // the document alone
    // Over the document: half of each.
    EXPECT_TRUE(near(p.at(300, 200), 0x783078)) << std::hex << p.at(300, 200);
    // Over the desktop: half of it shows through.
    const UInt32 desk = p.at(5, 700);
    const UInt32 mixed = ((((desk >> 16) & 0xFF) + 0x20 + 1) / 2) << 16 |
                         ((((desk >> 8) & 0xFF) + 0x40 + 1) / 2) << 8 |
                         (((desk & 0xFF) + 0xD0 + 1) / 2);
    EXPECT_TRUE(near(p.at(450, 200), mixed)) << std::hex << p.at(450, 200);
    SetWindowAlpha(glass, 1);
    ASSERT_TRUE(GrabScreen(&p));
    EXPECT_EQ(p.at(300, 200), 0x2040D0u);
    DisposeWindow(glass);
    DisposeWindow(doc);
}

// An overlay shows what it drew, in blocks on a row and past them, and lets the rest through;
// drawn and flushed again, the screen follows it.
TEST_F(ScreenOpacity, AnOverlayShowsWhatItDrewAndTheDesktopWhereItDrewNothing) {
    WindowRef doc = FilledWindow(kDocumentWindowClass, Rect{100, 100, 300, 400}, 0xD02020);
    WindowRef overlay = nullptr;
    const Rect r{60, 0, 660, 1000};
    ASSERT_EQ(CreateNewWindow(kOverlayWindowClass, kWindowNoTitleBarAttribute, &r, &overlay), noErr);
    PixMap* pm = *GetPortPixMap(GetWindowPort(overlay));
    auto put = [&](int h, int v, UInt32 argb) {
        reinterpret_cast<UInt32*>(pm->baseAddr + v * (pm->rowBytes & 0x3FFF))[h] = argb;
    };
    struct Spot {
        int h, v;
        UInt32 drawn;
    };
    const Spot spots[] = {{0, 0, 0xFF00FF00u}, {255, 10, 0xFF0000FFu}, {256, 10, 0xFFFFFF00u},
                          {999, 599, 0xFF00FFFFu}, {200, 100, 0xFF102030u}};
    for (const Spot& s : spots) put(s.h, s.v, s.drawn);
    ShowWindow(overlay);
    auto settle = [&] {
        Settle();
        QDFlushPortBuffer(GetWindowPort(overlay), nullptr);
    };
    settle();
    ScreenPixels p;
    ASSERT_TRUE(GrabScreen(&p));
    for (const Spot& s : spots) EXPECT_EQ(p.at(s.h, 60 + s.v), s.drawn & 0xFFFFFF) << s.h;
    EXPECT_EQ(p.at(150, 120), 0xD02020u);  // the document through the clear overlay
    const UInt32 desk = p.at(5, 700);
    EXPECT_EQ(p.at(700, 300), desk);
    put(200, 100, 0);
    put(700, 240, 0xFF445566u);
    InvalWindowRect(overlay, &(*GetPortPixMap(GetWindowPort(overlay)))->bounds);
    settle();
    ASSERT_TRUE(GrabScreen(&p));
    EXPECT_EQ(p.at(200, 160), 0xD02020u);
    EXPECT_EQ(p.at(700, 300), 0x445566u);
    DisposeWindow(overlay);
    DisposeWindow(doc);
}

// An overlay opaque all over hides what lies beneath it; a part of it made clear and flushed
// alone shows what lies beneath there again, and opaque all over again it hides it again.
TEST_F(ScreenOpacity, AnOverlayOpaqueAllOverHidesWhatLiesBeneathUntilAPartOfItIsClear) {
    WindowRef doc = FilledWindow(kDocumentWindowClass, Rect{100, 100, 300, 400}, 0xD02020);
    const Rect r{40, 0, 900, 640};
    WindowRef overlay = FilledWindow(kOverlayWindowClass, r, 0xFF3060A0u);
    CGrafPtr port = GetWindowPort(overlay);
    PixMap* pm = *GetPortPixMap(port);
    ScreenPixels p;
    auto paint = [&](const Rect& part, UInt32 argb) {  // in the overlay's own coordinates
        for (int v = part.top; v < part.bottom; ++v) {
            auto* row = reinterpret_cast<UInt32*>(pm->baseAddr + v * (pm->rowBytes & 0x3FFF));
            std::fill(row + part.left, row + part.right, argb);
        }
        RgnHandle only = NewRgn();
        RectRgn(only, &part);
        QDFlushPortBuffer(port, only);
        DisposeRgn(only);
        Settle();
        return GrabScreen(&p);
    };
    Settle();
    ASSERT_TRUE(GrabScreen(&p));
    const UInt32 desk = p.at(700, 700);
    EXPECT_EQ(p.at(150, 120), 0x3060A0u);  // over the document
    EXPECT_EQ(p.at(500, 700), 0x3060A0u);  // over the desktop
    const struct {
        Rect part;  // top, left, bottom, right
        UInt32 argb;
        UInt32 document, desktop;  // the screen at (150, 120) and (500, 700)
    } steps[] = {
        {{0, 0, 860, 640}, 0xFF3060A0u, 0x3060A0u, 0x3060A0u},
        {{60, 80, 700, 560}, 0, 0xD02020u, desk},             // clear over both
        {{60, 80, 700, 560}, 0xFF102030u, 0x102030u, 0x102030u},  // opaque again, in part
        {{0, 0, 860, 640}, 0x80000000u, 0x681010u, 0},        // half-black all over
        {{0, 0, 860, 640}, 0xFF3060A0u, 0x3060A0u, 0x3060A0u},
    };
    for (const auto& s : steps) {
        ASSERT_TRUE(paint(s.part, s.argb));
        EXPECT_EQ(p.at(150, 120), s.document) << std::hex << s.argb;
        if (s.desktop) {
            EXPECT_EQ(p.at(500, 700), s.desktop) << std::hex << s.argb;
        }
    }
    DisposeWindow(overlay);
    DisposeWindow(doc);
}

}  // namespace
