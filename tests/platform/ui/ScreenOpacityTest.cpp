// The screen composites a see-through window over what lies below it.
#include "tests/platform/ui/ScreenFixture.h"

namespace {

class ScreenOpacity : public ScreenFixture {};

TEST_F(ScreenOpacity, AScreenGrabShowsAWindowAtHalfOpacityOverADocumentWindow) {
    WindowRef doc = FilledWindow(kDocumentWindowClass, Rect{100, 100, 300, 400}, 0xD02020);
    WindowRef glass = FilledWindow(kFloatingWindowClass, Rect{150, 200, 250, 500}, 0x2040D0);
    ASSERT_EQ(SetWindowAlpha(glass, 0.5), noErr);
    CGFloat alpha = 0;
    GetWindowAlpha(glass, &alpha);
    EXPECT_EQ(alpha, 0.5);
    EventRecord e;
    while (GetNextEvent(everyEvent, &e))
        if (e.what == updateEvt) {
            BeginUpdate(reinterpret_cast<WindowRef>(e.message));
            EndUpdate(reinterpret_cast<WindowRef>(e.message));
        }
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
    EventRecord e;
    auto settle = [&] {
        while (GetNextEvent(everyEvent, &e))
            if (e.what == updateEvt) {
                BeginUpdate(reinterpret_cast<WindowRef>(e.message));
                EndUpdate(reinterpret_cast<WindowRef>(e.message));
            }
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

}  // namespace
