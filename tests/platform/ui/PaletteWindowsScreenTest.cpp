// Palette windows on the screen: a windoid with a side title bar drawn with the theme, dragged by
// injected input while its handler snaps it to the desktop's edge, a help tag above it, and a
// pop-up menu opened at a point answered by injected input.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDRects.h"
#include "tests/support/platform/TempFolder.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/HelpTags.h"
#include "platform/ui/Menus.h"
#include "tests/platform/ui/ScreenFixture.h"

namespace {

// Puts real windows and menus on the offscreen screen and reads the result back as pixels. Both
// tests call into loops that do not return until the user acts (DragWindow, PopUpMenuSelect), so
// the input that ends each loop is arranged beforehand and injected from a timer or a window
// system callback. What those callbacks see or need is kept in static or file-level data or behind
// a pointer, since they capture nothing. The checks use positions read back from the windows, tag
// and menu, and the grabs are also written as PNG files.
class PaletteWindowsScreen : public ScreenFixture {
protected:
    // Takes update and activate events alone, so injected mouse or key input stays queued. Each
    // BeginUpdate empties the window's update region; without it the same update event would come
    // back and the loop would not end.
    static void Settle() {
        EventRecord e;
        while (GetNextEvent(updateMask | activMask, &e))
            if (e.what == updateEvt) {
                BeginUpdate(reinterpret_cast<WindowRef>(e.message));
                EndUpdate(reinterpret_cast<WindowRef>(e.message));
            }
    }
    // Where a person can look at the grab: the folder asked for, else the test's own.
    std::string PNG(const std::string& name) {
        const char* dir = std::getenv("LUMIVAR_SCREEN_PNG_DIR");
        return (dir ? std::string(dir) : folder.path()) + "/" + name;
    }
    TestTempFolder folder;
};

// The caller owns the string and must CFRelease it.
CFStringRef Text(const char* s) { return CFStringCreateWithCString(nullptr, s, kCFStringEncodingUTF8); }

// The palette's controls drawn with the theme into its port.
void DrawPalette(WindowRef w) {
    // The current port is shared state: it is saved here and put back at the end, so the caller's
    // drawing is not redirected into the palette.
    GrafPtr saved;
    GetPort(&saved);
    SetPortWindowPort(w);
    Rect all;
    GetPortBounds(GetWindowPort(w), &all);
    RGBColor back;
    // The theme brush is resolved to a plain colour for a 32-bit colour port. It covers the whole
    // port first, so the controls are drawn over it.
    GetThemeBrushAsColor(kThemeBrushUtilityWindowBackgroundActive, 32, true, &back);
    RGBForeColor(&back);
    PaintRect(&all);
    struct Button {
        // Rects run top, left, bottom, right in the port's coordinates; the checks below rely on
        // these places. The first button's corner, for one, is at (10, 10).
        ThemeButtonKind kind;
        ThemeButtonDrawInfo info;
        Rect r;
    } buttons[] = {
        {kThemeSmallBevelButton, {kThemeStateActive, 0, 0}, {10, 10, 30, 70}},
        {kThemeSmallBevelButton, {kThemeStatePressed, 0, 0}, {10, 80, 30, 140}},
        {kThemeSmallCheckBox, {kThemeStateActive, kThemeButtonOn, 0}, {40, 10, 56, 30}},
        {kThemeSmallCheckBox, {kThemeStateActive, kThemeButtonMixed, 0}, {40, 40, 56, 60}},
        {kThemeSmallRadioButton, {kThemeStateActive, kThemeButtonOn, 0}, {40, 70, 56, 90}},
        {kThemeCheckBox, {kThemeStateInactive, kThemeButtonOff, 0}, {40, 100, 56, 120}},
        {kThemePopupButton, {kThemeStateActive, 0, 0}, {64, 10, 84, 140}},
        {kThemeDisclosureButton, {kThemeStateActive, kThemeDisclosureDown, 0}, {92, 10, 104, 22}},
        {kThemePushButton, {kThemeStateActive, 0, kThemeAdornmentDefault | kThemeAdornmentFocus},
         {92, 40, 112, 140}},
    };
    for (const Button& b : buttons) DrawThemeButton(&b.r, b.kind, &b.info);
    const Rect field{124, 12, 140, 138};
    RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    RGBForeColor(&white);
    PaintRect(&field);
    DrawThemeEditTextFrame(&field, kThemeStateActive);
    DrawThemeFocusRect(&field, true);
    CFStringRef label = Text("Opacity of the brush stroke");
    // Two pixels in from the sides of the first bevel button {10, 10, 30, 70}, so the label falls
    // on that button; wrapping is off.
    const Rect text{14, 12, 26, 68};
    DrawThemeTextBox(label, kThemeSmallEmphasizedSystemFont, kThemeStateActive, false, &text,
                     teCenter, nullptr);
    CFRelease(label);
    DrawThemeStandaloneGrowBox(Point{short(all.bottom - 15), short(all.right - 15)},
                               kThemeGrowRight | kThemeGrowDown, false, kThemeStateActive);
    // Drawing changes the port's pixels alone; the flush hands the whole port to the screen.
    QDFlushPortBuffer(GetWindowPort(w), nullptr);
    SetPort(saved);
}

// Counts the calls of the bounds-changing handler, which reaches it through its user data pointer.
struct Snapped {
    int asked = 0;
};

TEST_F(PaletteWindowsScreen, ASideTitledWindoidSnapsWhileDraggedAndAHelpTagShowsAboveIt) {
    WindowRef doc = nullptr, palette = nullptr;
    const Rect docRect{80, 40, 500, 560};
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes, &docRect, &doc),
              noErr);
    ShowWindow(doc);
    const Rect palRect{120, 600, 280, 750};
    ASSERT_EQ(CreateNewWindow(kFloatingWindowClass,
                              kWindowStandardFloatingAttributes | kWindowSideTitlebarAttribute |
                                  kWindowResizableAttribute,
                              &palRect, &palette),
              noErr);
    ShowWindow(palette);
    // The updates caused by showing both windows are used up before the palette is painted.
    Settle();
    DrawPalette(palette);

    // Within 20 pixels of the desktop's left edge the frame goes onto it.
    Snapped snapped;
    const EventTypeSpec changing{kEventClassWindow, kEventWindowBoundsChanging};
    InstallEventHandler(
        GetWindowEventTarget(palette),
        [](EventHandlerCallRef, EventRef e, void* u) -> OSStatus {
            ++static_cast<Snapped*>(u)->asked;
            Rect r;
            GetEventParameter(e, kEventParamCurrentBounds, typeQDRectangle, nullptr, sizeof r,
                              nullptr, &r);
            // The rect is the content's, and the side title bar takes 16 pixels to its left, so
            // r.left - 16 is the frame's edge. A proposed left of 28 puts the frame at 12, under
            // 20, and the content is moved to 16, the frame to 0. The size stays as it was.
            if (r.left - 16 < 20) OffsetRect(&r, short(16 - r.left), 0);
            // The drag sees the changed rect only if it is written back into the event.
            SetEventParameter(e, kEventParamCurrentBounds, typeQDRectangle, sizeof r, &r);
            return noErr;
        },
        1, &changing, &snapped, nullptr);

    Rect bar;
    GetWindowBounds(palette, kWindowTitleBarRgn, &bar);
    // Point is {v, h} while InjectMouse takes h first, hence the swapped order in the next call.
    const Point grab{200, short(bar.left + 8)};
    ASSERT_TRUE(InjectMouse(kEventMouseDown, grab.h, grab.v));
    EventRecord down{};
    ASSERT_TRUE(WaitNextEvent(mDownMask, &down, 0, nullptr));
    WindowRef hit = nullptr;
    ASSERT_EQ(FindWindow(down.where, &hit), inDrag);
    ASSERT_EQ(hit, palette);
    // Each step of the drag on its own, so none merges with the next.
    static std::vector<Point> steps;
    // The last entry becomes the release, so it repeats the place of the last drag. With a bar
    // from 584 the grab is at 592: the first step proposes a left of 600 + 300 - 592 = 308, which
    // is left alone, and the second 600 + 20 - 592 = 28, which snaps.
    steps = {Point{210, 300}, Point{220, 20}, Point{220, 20}};
    EventLoopTimerRef timer = nullptr;
    // DragWindow keeps control until the button goes up, so the moves have to come from a timer
    // that fires inside it. Once the steps are used up, further firings do nothing.
    InstallEventLoopTimer(
        GetMainEventLoop(), 0.02, 0.02,
        [](EventLoopTimerRef, void*) {
            if (steps.empty()) return;
            const Point p = steps.front();
            steps.erase(steps.begin());
            InjectMouse(steps.empty() ? kEventMouseUp : kEventMouseDragged, p.h, p.v);
        },
        nullptr, &timer);
    DragWindow(palette, down.where, nullptr);
    RemoveEventLoopTimer(timer);
    Rect at;
    GetWindowBounds(palette, kWindowContentRgn, &at);
    EXPECT_GE(snapped.asked, 2);
    EXPECT_EQ(at.left, 16);  // its frame on the edge, where the handler put it
    // The grab went from v 200 to 220, and the handler touches only the horizontal place.
    EXPECT_EQ(at.top, palRect.top + 20);
    EXPECT_EQ(ActiveNonFloatingWindow(), doc);  // the document keeps the activation

    HMHelpContentRec help;
    // The hot rect is in screen coordinates: the push button {92, 40, 112, 140} moved by the
    // content's corner. With the content at top 140, left 16 it is {232, 56, 252, 156}.
    help.absHotRect = Rect{short(at.top + 92), short(at.left + 40), short(at.top + 112), short(at.left + 140)};
    help.content[0].contentType = kHMCFStringContent;
    help.content[0].tagCFString = Text("Brush opacity");
    ASSERT_EQ(HMDisplayTag(&help), noErr);
    CFRelease(help.content[0].tagCFString);
    Rect tag;
    ASSERT_TRUE(HMShownTag(nullptr, &tag));
    PumpWindowSystem();
    ScreenPixels p;
    ASSERT_TRUE(GrabScreen(&p));
    EXPECT_TRUE(WritePixelsPNG(p, PNG("palette-windows.png")));
    // The tag over the palette, the palette's theme drawing around it.
    EXPECT_EQ(p.at(tag.left + 2, tag.top + 2), 0xFFFFE0u) << std::hex << p.at(tag.left + 2, tag.top + 2);
    // Two pixels in from the left and 40 down lies left of the first check box, which starts at
    // 10, so this is bare background. The next check hits the corner of the first bevel button.
    EXPECT_EQ(p.at(at.left + 2, at.top + 40), 0xE8E8E8u) << std::hex << p.at(at.left + 2, at.top + 40);
    EXPECT_EQ(p.at(at.left + 10, at.top + 10), 0x505050u) << std::hex << p.at(at.left + 10, at.top + 10);
    // The side title bar's boxes are drawn down the left edge.
    Rect close;
    GetWindowBounds(palette, kWindowCloseBoxRgn, &close);
    EXPECT_EQ(p.at(close.left, close.top + 3), 0x505050u) << std::hex << p.at(close.left, close.top + 3);
    HMHideTag();
    DisposeWindow(palette);
    DisposeWindow(doc);
}

struct PopUpSeen {
    Rect item{};
    int fontSize = 0;
    bool clicked = false;
    ScreenPixels grab;
};
// Set only while PopUpMenuSelect runs; the callback captures nothing and finds the test's
// PopUpSeen here.
PopUpSeen* gSeen = nullptr;

TEST_F(PaletteWindowsScreen, APopUpMenuAtAPointIsAnsweredByInjectedInput) {
    InitMenus();
    MenuRef menu = nullptr, sub = nullptr;
    ASSERT_EQ(CreateNewMenu(210, 0, &menu), noErr);
    ASSERT_EQ(CreateNewMenu(211, 0, &sub), noErr);
    for (const char* item : {"Round", "Flat", "Pinceau \xC3\xA0 l'huile \xE2\x80\x94 \xC2\xBD", "Shapes"}) {
        CFStringRef s = Text(item);
        AppendMenuItemTextWithCFString(menu, s, 0, 0, nullptr);
        CFRelease(s);
    }
    CFStringRef s = Text("Oval");
    AppendMenuItemTextWithCFString(sub, s, 0, 0, nullptr);
    CFRelease(s);
    SetItemMark(menu, 2, checkMark);
    SetMenuItemHierarchicalMenu(menu, 4, sub);
    SetMenuFont(menu, 0, 10);

    PopUpSeen seen;
    gSeen = &seen;
    // Installed before the menu opens, because PopUpMenuSelect does not return until a choice is
    // made. Returning true asks for another call, false ends the repeats.
    RepeatFromWindowSystem([]() -> bool {
        Rect r;
        if (!ScreenPopUpMenuItemBounds(3, &r, &gSeen->fontSize)) return true;  // not shown yet
        gSeen->item = r;
        // Grabbed before the click, which closes the menu.
        GrabScreen(&gSeen->grab);
        const short h = short((r.left + r.right) / 2), v = short((r.top + r.bottom) / 2);
        InjectMouse(kEventMouseMoved, h, v);
        InjectMouse(kEventMouseDown, h, v);
        InjectMouse(kEventMouseUp, h, v);
        gSeen->clicked = true;
        return false;
    });
    // The point is given top first: v 300, h 200, with item 1 to be placed there. The result holds
    // the menu's ID in its high word and the item in its low word.
    const long pick = PopUpMenuSelect(menu, 300, 200, 1);
    gSeen = nullptr;
    EXPECT_TRUE(seen.clicked);
    EXPECT_EQ(pick, MenuPickCode(210, 3));
    EXPECT_EQ(seen.fontSize, 10);
    EXPECT_GE(seen.item.left, 200);  // opened at the point
    EXPECT_GE(seen.item.top, 300 - 40);
    EXPECT_TRUE(WritePixelsPNG(seen.grab, PNG("popup-menu.png")));
    DisposeMenu(sub);
    DisposeMenu(menu);
}

}  // namespace
