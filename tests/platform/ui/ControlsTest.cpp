#include <cstring>
#include <string>
#include <vector>

#include "platform/events/EventTestSupport.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/WindowsInternal.h"

namespace {

// A window whose content starts at (100, 100) global, so local (h, v) is global (h+100, v+100).
class Controls : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        w = Window(kDocumentWindowClass, Rect{100, 100, 300, 400}, kWindowStandardDocumentAttributes);
        EventRecord e;
        while (GetNextEvent(updateMask | activMask, &e))
            if (e.what == updateEvt) {
                BeginUpdate(reinterpret_cast<WindowRef>(e.message));
                EndUpdate(reinterpret_cast<WindowRef>(e.message));
            }
        SetPortWindowPort(w);
        Rect all{0, 0, 200, 300};
        EraseRect(&all);
    }
    void TearDown() override {
        KillControls(w);
        DisposeWindow(w);
        EventsFixture::TearDown();
    }
    static Point G(short h, short v) { return Point{short(v + 100), short(h + 100)}; }
    // The program's side of a click: the press from the queue, then the control tracks it.
    ControlPartCode Track(ControlRef* hit, ControlActionUPP action = nullptr) {
        EventRecord e = Next(mDownMask);
        EXPECT_EQ(e.what, mouseDown);
        Point local = e.where;
        SetPortWindowPort(w);
        GlobalToLocal(&local);
        ControlRef c = nullptr;
        if (FindControl(local, w, &c) == kControlNoPart || !c) return -1;
        if (hit) *hit = c;
        return TrackControl(c, local, action);
    }
    bool Inked(const Rect& r) const {
        const PixMap* pm = *GetPortPixMap(GetWindowPort(w));
        for (short v = r.top; v < r.bottom; ++v)
            for (short h = r.left; h < r.right; ++h)
                if ((GetPixel32(pm, h, v) & 0xFFFFFF) != 0xFFFFFF) return true;
        return false;
    }
    WindowRef w = nullptr;
};

std::vector<ControlPartCode> gActions;
void Record(ControlRef, ControlPartCode part) { gActions.push_back(part); }

TEST_F(Controls, ButtonsCountOnlyAReleaseInside) {
    const Rect r{10, 10, 30, 90};
    ControlRef b = NewControl(w, &r, reinterpret_cast<ConstStr255Param>("\x02OK"), true, 0, 0, 1, pushButProc, 7);
    ASSERT_NE(b, nullptr);
    Draw1Control(b);
    EXPECT_TRUE(Inked(r));
    EXPECT_FALSE(Inked(Rect{31, 0, 200, 300}));
    Click(G(20, 20), {G(200, 150), G(25, 22)});
    ControlRef hit = nullptr;
    EXPECT_EQ(Track(&hit), kControlButtonPart);
    EXPECT_EQ(hit, b);
    Click(G(20, 20), {G(200, 150)});
    EXPECT_EQ(Track(&hit), kControlNoPart);
    // An inactive button is found but not pressed.
    HiliteControl(b, kControlInactivePart);
    EXPECT_EQ(GetControlHilite(b), kControlInactivePart);
    EXPECT_EQ(FindControl(Point{20, 20}, w, &hit), kControlNoPart);
    EXPECT_EQ(hit, b);
    EXPECT_EQ(GetControlReference(b), 7);
    Str255 title;
    GetControlTitle(b, title);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "OK");
}

TEST_F(Controls, AutomaticCheckBoxesAndRadiosChangeTheirValue) {
    const Rect r{10, 10, 30, 120};
    CFStringRef title = CFStringCreateWithCString(nullptr, "Snap", kCFStringEncodingUTF8);
    ControlRef box = nullptr;
    ASSERT_EQ(CreateCheckBoxControl(w, &r, title, 0, true, &box), noErr);
    CFRelease(title);
    Click(G(15, 20));
    EXPECT_EQ(Track(nullptr), kControlCheckBoxPart);
    EXPECT_EQ(GetControlValue(box), 1);
    Click(G(15, 20));
    Track(nullptr);
    EXPECT_EQ(GetControlValue(box), 0);
    // The old kind leaves the value to the program.
    const Rect r2{40, 10, 60, 120};
    ControlRef old = NewControl(w, &r2, reinterpret_cast<ConstStr255Param>("\x03Old"), true, 0, 0, 1, checkBoxProc, 0);
    Click(G(15, 50));
    EXPECT_EQ(Track(nullptr), kControlCheckBoxPart);
    EXPECT_EQ(GetControlValue(old), 0);
    SetControlValue(old, 5);  // kept within the range
    EXPECT_EQ(GetControlValue(old), 1);
    ControlRef radio = nullptr;
    const Rect r3{70, 10, 90, 120};
    ASSERT_EQ(CreateRadioButtonControl(w, &r3, nullptr, 0, true, &radio), noErr);
    Click(G(15, 80));
    Track(nullptr);
    Click(G(15, 80));
    Track(nullptr);
    EXPECT_EQ(GetControlValue(radio), 1);
}

TEST_F(Controls, SlidersFollowTheThumbAndCallTheActionLive) {
    // 100 wide, a 10-pixel thumb: 90 pixels of travel for 0..100.
    const Rect r{50, 10, 66, 110};
    ControlRef s = nullptr;
    ASSERT_EQ(CreateSliderControl(w, &r, 0, 0, 100, kControlSliderPointsDownOrRight, 0, true,
                                  Record, &s),
              noErr);
    gActions.clear();
    Click(G(15, 58), {G(40, 58), G(60, 58)});  // grabbed 5 pixels into the thumb
    EXPECT_EQ(Track(nullptr, reinterpret_cast<ControlActionUPP>(-1)), kControlIndicatorPart);
    EXPECT_EQ(GetControl32BitValue(s), 50);  // thumb at 55: 45 of 90
    ASSERT_FALSE(gActions.empty());
    EXPECT_EQ(gActions.back(), kControlIndicatorPart);
    // A press beside the thumb brings the thumb's middle there.
    Click(G(105, 58));
    Track(nullptr);
    EXPECT_EQ(GetControl32BitValue(s), 100);
}

TEST_F(Controls, ScrollBarsTellTheirPartsAndTrackTheThumbOnRelease) {
    // Vertical, 16 wide: arrows of 16 at both ends, a 168-pixel track.
    const Rect r{0, 280, 200, 296};
    ControlRef bar = nullptr;
    ASSERT_EQ(CreateScrollBarControl(w, &r, 50, 0, 100, 100, false, Record, &bar), noErr);
    EXPECT_EQ(TestControl(bar, Point{5, 288}), kControlUpButtonPart);
    EXPECT_EQ(TestControl(bar, Point{195, 288}), kControlDownButtonPart);
    // view 100 of 200 units: an 84-pixel thumb from 16 + 42 = 58 to 142.
    EXPECT_EQ(TestControl(bar, Point{30, 288}), kControlPageUpPart);
    EXPECT_EQ(TestControl(bar, Point{100, 288}), kControlIndicatorPart);
    EXPECT_EQ(TestControl(bar, Point{150, 288}), kControlPageDownPart);
    gActions.clear();
    Click(Point{105, 388}, {Point{110, 388}, Point{300, 388}, Point{110, 388}});
    EXPECT_EQ(Track(nullptr, reinterpret_cast<ControlActionUPP>(-1)), kControlUpButtonPart);
    // Called on the press and again while the press lasts in the arrow.
    EXPECT_GE(gActions.size(), 2u);
    for (ControlPartCode p : gActions) EXPECT_EQ(p, kControlUpButtonPart);
    gActions.clear();
    Click(Point{200, 388}, {Point{284, 388}});  // the thumb 84 down: to the end
    EXPECT_EQ(Track(nullptr, reinterpret_cast<ControlActionUPP>(-1)), kControlIndicatorPart);
    EXPECT_EQ(GetControl32BitValue(bar), 100);
    EXPECT_TRUE(gActions.empty());  // not live
    SetControl32BitMaximum(bar, 0);  // nothing to scroll: inactive
    EXPECT_EQ(TestControl(bar, Point{100, 288}), kControlInactivePart);
}

int gDraws = 0, gClicks = 0;
EventTime gClickTime = 0;
OSStatus CustomHandler(EventHandlerCallRef, EventRef e, void*) {
    ControlRef c = nullptr;
    GetEventParameter(e, kEventParamDirectObject, typeControlRef, nullptr, sizeof c, nullptr, &c);
    if (!c) return eventNotHandledErr;
    if (GetEventKind(e) == kEventControlDraw) ++gDraws;
    if (GetEventKind(e) == kEventControlClick) {
        Point where;
        GetEventParameter(e, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof where, nullptr,
                          &where);
        gClicks += where.h;
        gClickTime = GetEventTime(e);
    }
    return noErr;
}

int gTracks = 0;

TEST_F(Controls, CustomControlsHearTheirDrawAndClickEventsAndAreTrackedToTheRelease) {
    const EventTypeSpec types[] = {{kEventClassControl, kEventControlDraw},
                                   {kEventClassControl, kEventControlClick}};
    HIObjectClassRef cls = nullptr;
    ASSERT_EQ(HIObjectRegisterSubclass("com.vexlo.lumivar.test.custom", nullptr, 0, CustomHandler,
                                       2, types, nullptr, &cls),
              noErr);
    // A window with the standard handler, its content at (500, 100) global.
    WindowRef sw = Window(kDocumentWindowClass, Rect{100, 500, 300, 800},
                          kWindowStandardDocumentAttributes | kWindowStandardHandlerAttribute);
    ControlDefSpec def;
    def.classRef = cls;
    ControlRef c = nullptr;
    const Rect r{100, 100, 120, 140};
    ASSERT_EQ(CreateCustomControl(sw, &r, &def, nullptr, &c), noErr);
    gDraws = gClicks = 0;
    // Its update is drawn by the standard handler: the controls draw themselves.
    EventRecord e;
    while (GetNextEvent(everyEvent, &e)) {
    }
    EXPECT_EQ(gDraws, 1);
    // A press on the control is its click: no press is left for the program.
    FeedMouse(kEventMouseDown, 610, 210);
    FeedMouse(kEventMouseUp, 610, 210);
    const EventTime pressed = ClockSeconds();
    TestAdvanceTicks(30);
    EXPECT_EQ(Next(mDownMask).what, nullEvent);
    EXPECT_EQ(gClicks, 610);  // the click's location is global
    EXPECT_DOUBLE_EQ(gClickTime, pressed);  // and its time the press's, not when it was taken
    // A press beside it is the program's.
    FeedMouse(kEventMouseDown, 520, 120);
    FeedMouse(kEventMouseUp, 520, 120);
    EXPECT_EQ(Next(mDownMask).what, mouseDown);
    // Tracking calls the action at the press and at every move until the release.
    FlushEvents(everyEvent, 0);
    gTracks = 0;
    FeedMouse(kEventMouseDragged, 612, 211);
    FeedMouse(kEventMouseDragged, 614, 212);
    FeedMouse(kEventMouseUp, 614, 212);
    EXPECT_EQ(HandleControlClick(c, Point{110, 110}, 0,
                                 [](ControlRef, ControlPartCode) { ++gTracks; }),
              kControlButtonPart);
    EXPECT_EQ(gTracks, 2);  // the two moves, not yet seen, arrive as one
    EXPECT_EQ(HandleControlClick(c, Point{10, 10}, 0, nullptr), kControlNoPart);
    EXPECT_EQ(CountControls(sw), 1);
    DisposeControl(c);
    EXPECT_EQ(CountControls(sw), 0);
    DisposeWindow(sw);
}

}  // namespace

// A check box and a label over a window's theme background erase with that background: past the
// box's mark and the text, their rectangles show the window's colour, not a white band.
TEST_F(Controls, CheckBoxesAndLabelsShowTheWindowsThemeBackground) {
    ASSERT_EQ(SetThemeWindowBackground(w, kThemeBrushDialogBackgroundActive, false), noErr);
    UInt32 theme = 0;
    ASSERT_TRUE(ThemeBrushColour(kThemeBrushDialogBackgroundActive, &theme));
    CFStringRef title = CFStringCreateWithCString(nullptr, "Snap", kCFStringEncodingUTF8);
    const Rect boxRect{10, 10, 30, 200}, labelRect{40, 10, 60, 200};
    ControlRef box = nullptr, label = nullptr;
    ASSERT_EQ(CreateCheckBoxControl(w, &boxRect, title, 0, true, &box), noErr);
    ASSERT_EQ(CreateStaticTextControl(w, &labelRect, title, nullptr, &label), noErr);
    CFRelease(title);
    SetPortWindowPort(w);
    RGBColor back;
    EXPECT_TRUE(WMWindowBackground(w, &back));
    RGBBackColor(&back);
    Rect all{0, 0, 200, 300};
    EraseRect(&all);
    Draw1Control(box);
    Draw1Control(label);
    const PixMap* pm = *GetPortPixMap(GetWindowPort(w));
    for (const Rect& r : {boxRect, labelRect}) {
        // The right end of each rectangle lies past its text.
        EXPECT_EQ(GetPixel32(pm, short(r.right - 5), short(r.top + 2)) & 0xFFFFFF, theme) << r.top;
        EXPECT_EQ(GetPixel32(pm, short(r.right - 5), short(r.bottom - 2)) & 0xFFFFFF, theme) << r.top;
    }
    // A window without one still erases white.
    EXPECT_FALSE(WMWindowBackground(nullptr, &back));
    EXPECT_EQ(back.red, 0xFFFF);
}

namespace {

void SetTab(ControlRef tabs, SInt16 n, const char* title) {
    ControlTabInfoRec info{};
    info.name[0] = UInt8(std::strlen(title));
    std::memcpy(info.name + 1, title, info.name[0]);
    SetControlMaximum(tabs, n);
    ASSERT_EQ(SetControlData(tabs, n, kControlTabInfoTag, Size(sizeof info), &info), noErr);
}

}  // namespace

TEST_F(Controls, TabsChooseTheTabReleasedOnAndKeepTheirTitles) {
    const Rect r{10, 10, 150, 290};
    ControlRef tabs = NewControl(w, &r, nullptr, true, 0, 0, 0, kControlTabSmallProc, 0);
    ASSERT_NE(tabs, nullptr);
    SetTab(tabs, 1, "Randomizer");
    SetTab(tabs, 2, "Transposer");
    SetControlValue(tabs, 1);
    Rect content;
    ASSERT_EQ(GetTabContentRect(tabs, &content), noErr);
    EXPECT_GT(content.top, r.top);
    EXPECT_LE(content.bottom, r.bottom);
    EXPECT_GE(content.left, r.left);
    // The second tab lies right of the first along the top.
    Point second{0, 0};
    for (short h = r.left; h < r.right && second.h == 0; ++h)
        if (TabAtPoint(tabs, Point{short(r.top + 5), h}) == 2) second = Point{short(r.top + 5), h};
    ASSERT_NE(second.h, 0);
    EXPECT_EQ(TabAtPoint(tabs, Point{short(content.top + 20), second.h}), 0);
    Draw1Control(tabs);
    EXPECT_TRUE(Inked(Rect{r.top, r.left, content.top, r.right}));
    // Released on the tab pressed: chosen; dragged off before the release: nothing.
    Click(G(second.h, second.v));
    EXPECT_EQ(Track(nullptr), 2);
    EXPECT_EQ(GetControlValue(tabs), 2);
    SetControlValue(tabs, 1);
    Click(G(second.h, second.v), {G(second.h, short(content.top + 30))});
    EXPECT_EQ(Track(nullptr), kControlNoPart);
    EXPECT_EQ(GetControlValue(tabs), 1);
    ControlTabInfoRec back{};
    ASSERT_EQ(GetControlData(tabs, 2, kControlTabInfoTag, Size(sizeof back), &back, nullptr), noErr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back.name + 1), back.name[0]), "Transposer");
    EXPECT_EQ(GetControlData(tabs, 1, kControlTabInfoTag, 4, &back, nullptr), paramErr);
    // Not a tab control: no pane.
    const Rect b{160, 10, 180, 90};
    ControlRef button = NewControl(w, &b, nullptr, true, 0, 0, 0, kControlPushButtonProc, 0);
    EXPECT_EQ(GetControlKind(button), pushButProc);
    EXPECT_EQ(GetTabContentRect(button, &content), paramErr);
}

TEST_F(Controls, OldDefinitionNumbersMakeBevelsAndSeparators) {
    const Rect r{10, 10, 40, 60};
    ControlRef bevel = NewControl(w, &r, reinterpret_cast<ConstStr255Param>("\x02Go"), true, 0, 0, 0,
                                  kControlBevelButtonNormalBevelProc, 0);
    ASSERT_NE(bevel, nullptr);
    ControlButtonContentInfo content{};
    ASSERT_EQ(GetControlData(bevel, 0, kControlBevelButtonContentTag, Size(sizeof content), &content, nullptr), noErr);
    EXPECT_EQ(content.contentType, kControlContentTextOnly);
    const Rect r2{50, 10, 80, 60};
    ControlRef icon = NewControl(w, &r2, nullptr, true, 0, kControlContentCIconRes, 803,
                                 kControlBevelButtonNormalBevelProc, 0);
    ASSERT_EQ(GetControlData(icon, 0, kControlBevelButtonContentTag, Size(sizeof content), &content, nullptr), noErr);
    EXPECT_EQ(content.contentType, kControlContentCIconRes);
    EXPECT_EQ(content.resID, 803);
    const Rect line{100, 10, 102, 200};
    ControlRef separator = NewControl(w, &line, nullptr, true, 0, 0, 0, kControlSeparatorLineProc, 0);
    ASSERT_NE(separator, nullptr);
    Draw1Control(separator);
    EXPECT_TRUE(Inked(line));
}

TEST_F(Controls, GenericWellsAreSunkenFramesAroundAWhiteCentre) {
    SetPortWindowPort(w);
    const RGBColor red{0xFFFF, 0, 0};
    RGBForeColor(&red);
    const Rect all{0, 0, 200, 300};
    PaintRect(&all);
    const Rect well{20, 20, 60, 100};
    ASSERT_EQ(DrawThemeGenericWell(&well, kThemeStateActive, true), noErr);
    const PixMap* pm = *GetPortPixMap(GetWindowPort(w));
    EXPECT_EQ(GetPixel32(pm, 50, 40) & 0xFFFFFF, 0xFFFFFFu);
    const UInt32 top = GetPixel32(pm, 50, 20) & 0xFFFFFF, bottom = GetPixel32(pm, 50, 59) & 0xFFFFFF;
    EXPECT_LT(top & 0xFF, bottom & 0xFF);  // dark above, light below
    EXPECT_EQ(GetPixel32(pm, 50, 61) & 0xFFFFFF, 0xFF0000u);
    // Unfilled: the centre stays as it was.
    const Rect second{80, 20, 120, 100};
    ASSERT_EQ(DrawThemeGenericWell(&second, kThemeStateRollover, false), noErr);
    EXPECT_EQ(GetPixel32(pm, 50, 100) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(DrawThemeGenericWell(nullptr, kThemeStateActive, true), paramErr);
}
