#include <gtest/gtest.h>

#include "app/dialogs/DialogPlacement.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/TextEdit.h"
#include "platform/ui/WindowsInternal.h"
#include "window/display/Monitors.h"

namespace {
class DialogPlacement : public ::testing::Test {
protected:
    void SetUp() override {
        WMResetForTests();
        SetScreenSize(1024, 768, 20);
    }
    void TearDown() override { WMResetForTests(); }
    static Rect Content(WindowRef w) {
        Rect r;
        GetWindowBounds(w, kWindowContentRgn, &r);
        return r;
    }
};
}  // namespace

TEST_F(DialogPlacement, WindowsGoOnTheActiveMonitor) {
    const Rect monitor{0, 0, 1000, 800};
    const Point p = position_on_monitor(monitor, 300, 200, 25);
    EXPECT_EQ(p.v, 200);
    EXPECT_EQ(p.h, 250);
    const Point odd = position_on_monitor({10, 10, 111, 111}, 20, 20, 50);
    EXPECT_EQ(odd.h, 10 + 81 / 2);
    EXPECT_EQ(odd.v, 10 + 50 * 81 / 100);

    const Rect active = Monitors::instance().getActive();
    EXPECT_EQ(active.right, 1024);
    EXPECT_EQ(active.bottom, 768);
    EXPECT_EQ(active.top, 20);  // the desktop, below the menu bar
    WindowRef w = nullptr;
    const Rect start{100, 100, 300, 500};
    ASSERT_EQ(CreateNewWindow(kMovableModalWindowClass, 0, &start, &w), noErr);
    CenterWindow(w);
    EXPECT_EQ(Content(w).left, (1024 - 400) / 2);
    EXPECT_EQ(Content(w).top, 20 + (748 - 200) / 2);

    SetWindowPositionClamped(w, -50, 5);
    EXPECT_EQ(Content(w).left, 0);
    EXPECT_EQ(Content(w).top, 20);  // just below the menu bar
    SetWindowPositionClamped(w, 2000, 2000);
    EXPECT_EQ(Content(w).right, 1024);
    EXPECT_EQ(Content(w).bottom, 768);
    DisposeWindow(w);

    Rect off{700, 900, 800, 1100};
    EXPECT_TRUE(Monitors::instance().ensureVisible(off, true));
    EXPECT_EQ(off.right, 1024);
    EXPECT_EQ(off.bottom, 768);
    EXPECT_EQ(off.right - off.left, 200);
    EXPECT_FALSE(Monitors::instance().ensureVisible(off, true));
}

TEST_F(DialogPlacement, MissingSizeListGivesTheDefault) {
    short w = 0, h = 0;
    get_window_size(31999, 0, &w, &h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 100);
}

#include <cstring>

#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/TempFolder.h"
#include "app/resources/ResourceFlippers.h"

TEST_F(DialogPlacement, SizeListsAreReadWithinTheirLength) {
    InstallFlippers();
    TestTempFolder folder;
    FSSpec spec{};
    std::strcpy(spec.parentPath, folder.path().c_str());
    std::memcpy(spec.name, "\x06s.rsrc", 7);
    ASSERT_EQ(FSpCreateResFile(&spec, 'LMVR', 'rsrc', 0), noErr);
    const short file = FSpOpenResFile(&spec, fsRdWrPerm);
    ASSERT_NE(file, kResFileNotOpened);
    // The count claims five rectangles; only one follows.
    const short data[] = {5, 10, 20, 70, 220};
    Handle h = NewHandle(sizeof data);
    std::memcpy(*h, data, sizeof data);
    AddResource(h, 'nrct', 700, reinterpret_cast<const unsigned char*>("\0"));
    ASSERT_EQ(ResError(), noErr);
    // Written big-endian and read back in memory order.
    WriteResource(h);
    ReleaseResource(h);
    short w = 0, ht = 0;
    get_window_size(700, 0, &w, &ht);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(ht, 60);
    get_window_size(700, 3, &w, &ht);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(ht, 100);
    CloseResFile(file);
}

#include "SourceTree.h"
#include "app/resources/ToolboxUtilities.h"
#include "tests/support/platform/ProgramResources.h"

TEST_F(DialogPlacement, DialogsArePlacedOnTheMonitorAndAnswerTheirKeys) {
    ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
    DialogRef d = GetPositionDialogNoShow(300, nullptr, nullptr, 25);
    ASSERT_NE(d, nullptr);
    const Rect c = Content(GetDialogWindow(d));
    const short w = c.right - c.left, h = c.bottom - c.top;
    EXPECT_EQ(c.left, (1024 - w) / 2);
    EXPECT_EQ(c.top, 20 + 25 * (748 - h) / 100);  // on the desktop below the menu bar
    EXPECT_EQ(GetDialogDefaultItem(d), 1);
    SetDialogPosition(d, -40, 3);
    short ph, pv;
    GetDialogPosition(d, &ph, &pv);
    EXPECT_EQ(ph, 0);
    EXPECT_EQ(pv, 20);

    struct Case {
        UInt64 message;
        UInt16 modifiers;
        bool taken;
        short item;
    } cases[] = {{0x0D, 0, true, 1},         {0x03, 0, true, 1}, {0x03, controlKey, false, 0},
                 {0x351B, 0, true, 2},       {0x1B, 0, false, 0}, {'a', 0, false, 0}};
    for (const Case& k : cases) {
        EventRecord e{keyDown, k.message, 0, {0, 0}, k.modifiers};
        short item = 0;
        EXPECT_EQ(bool(modal_event_filter(&e, d, &item)), k.taken) << std::hex << k.message;
        EXPECT_EQ(item, k.item);
    }
    // Escape does nothing while item 2 is an inactive button.
    DialogItemType type;
    Handle button;
    GetDialogItem(d, 2, &type, &button, nullptr);
    HiliteControl(reinterpret_cast<ControlRef>(button), kControlInactivePart);
    EventRecord esc{keyDown, 0x351B, 0, {0, 0}, 0};
    short item = 0;
    EXPECT_FALSE(modal_event_filter(&esc, d, &item));

    decimal_point = ',';
    PutFloatIText(d, 4, 2.5f, 2);
    EXPECT_EQ(GetDialogItemString(d, 4), "2,50");
    PutLongIText(d, 4, -7);
    EXPECT_EQ(GetDialogItemString(d, 4), "-7");
    decimal_point = 0;
    DisposeDialog(d);
    EXPECT_EQ(GetCenterDialog(31000, nullptr, nullptr), nullptr);
    CloseAllResFiles();
}

namespace {

// Items: 1 a button, 2 and 3 edit texts, 4 an edit text moved away, 5 a disabled text lying
// over 6, an edit text.
DialogRef ProgramWindowDialog() {
    const Rect bounds{100, 100, 260, 400};
    return NewDialogWithItems(&bounds, "Settings", documentProc,
                              {{{120, 200, 140, 280}, kButtonDialogItem, "OK", 0},
                               {{10, 10, 26, 100}, editText, "one", 0},
                               {{40, 10, 56, 100}, editText, "two", 0},
                               {{70, 8200, 86, 8300}, editText, "away", 0},
                               {{90, 10, 106, 100}, short(statText | itemDisable), "", 0},
                               {{90, 10, 106, 100}, editText, "under", 0}},
                              true);
}

EventRecord Event(EventKind what, UInt32 message = 0, Point where = {0, 0}) {
    EventRecord e{};
    e.what = what;
    e.message = message;
    e.where = where;
    return e;
}

}  // namespace

TEST_F(DialogPlacement, DialogsInTheProgramsWindowsTakeClicksAndKeys) {
    DialogRef d = ProgramWindowDialog();
    ASSERT_NE(d, nullptr);
    short item = 0;
    // A click in the second edit item gives it the focus and counts as a hit.
    EventRecord click = Event(mouseDown, 0, Point{48, 20});
    EXPECT_TRUE(myDialogSelect(&click, d, &item));
    EXPECT_EQ(item, 3);
    EXPECT_EQ(GetDialogKeyboardFocusItem(d), 3);
    // Tab from the last edit item that can take it wraps to the first, skipping the one moved
    // away and the one under the disabled text; its whole text is selected.
    EventRecord tab = Event(keyDown, '\t');
    SelectDialogItemText(d, 6, 0, 0);
    EXPECT_TRUE(myDialogSelect(&tab, d, &item));
    EXPECT_EQ(GetDialogKeyboardFocusItem(d), 2);
    TEHandle te = GetDialogTextEditHandle(d);
    EXPECT_EQ((*te)->selStart, 0);
    EXPECT_EQ((*te)->selEnd, 3);
    // A typed key goes to the focused item.
    EventRecord x = Event(keyDown, 'x');
    EXPECT_TRUE(myDialogSelect(&x, d, &item));
    EXPECT_EQ(GetDialogItemString(d, 2), "x");
    // A click on the disabled text ends the search: the edit item under it is not tried.
    EventRecord onDisabled = Event(mouseDown, 0, Point{98, 20});
    item = 0;
    EXPECT_FALSE(myDialogSelect(&onDisabled, d, &item));
    EXPECT_EQ(item, 0);
    EXPECT_EQ(GetDialogKeyboardFocusItem(d), 2);
    // Nothing hit; a null event only blinks the caret.
    EventRecord nowhere = Event(mouseDown, 0, Point{150, 20});
    EXPECT_FALSE(myDialogSelect(&nowhere, d, &item));
    EventRecord idle = Event(nullEvent);
    EXPECT_FALSE(myDialogSelect(&idle, d, &item));
    DisposeDialog(d);

    // The only edit item: Tab selects its whole text again.
    const Rect bounds{100, 100, 200, 300};
    DialogRef one = NewDialogWithItems(&bounds, "One", documentProc,
                                       {{{10, 10, 26, 100}, editText, "only", 0}}, true);
    SelectDialogItemText(one, 1, 2, 2);
    EXPECT_TRUE(myDialogSelect(&tab, one, &item));
    te = GetDialogTextEditHandle(one);
    EXPECT_EQ((*te)->selStart, 0);
    EXPECT_EQ((*te)->selEnd, 4);
    // Without a focus keys are not taken.
    DialogRef none = NewDialogWithItems(&bounds, "None", documentProc,
                                        {{{10, 10, 30, 80}, kButtonDialogItem, "OK", 0}}, true);
    EXPECT_FALSE(myDialogSelect(&x, none, &item));
    DisposeDialog(one);
    DisposeDialog(none);
}

TEST_F(DialogPlacement, ATitledBoxIsALineWithItsTitleOnIt) {
    const Rect bounds{100, 100, 200, 400};
    DialogRef d = NewDialogWithItems(&bounds, "Box", documentProc,
                                     {{{30, 10, 31, 280}, userItem, "", 0},
                                      {{0, 0, 0, 0}, short(statText | itemDisable), "Size", 0}},
                                     true);
    frame_the_titled_box(d, Rect{40, 10, 41, 280}, 1, true);
    const PixMap* pm = *GetPortPixMap(GetDialogPort(d));
    auto black = [pm](short h, short v) { return (GetPixel32(pm, h, v) & 0xFFFFFF) == 0; };
    EXPECT_TRUE(black(200, 40));  // the line beyond the title
    EXPECT_FALSE(black(200, 35));
    bool inked = false;  // the title's letters stand on the line
    for (short v = 30; v < 40; ++v)
        for (short h = 10; h < 30; ++h) inked = inked || black(h, v);
    EXPECT_TRUE(inked);
    frame_the_titled_box(d, Rect{60, 10, 61, 280}, 1, false);
    EXPECT_TRUE(black(12, 60));
    DisposeDialog(d);
}

// A taller box groups items drawn before it (the New Image dialog's size and paper boxes): they
// stay, and the title stands over the top edge.
TEST_F(DialogPlacement, ATitledGroupBoxLeavesWhatItFramesAndTitlesItsTopEdge) {
    const Rect bounds{100, 100, 200, 400};
    DialogRef d = NewDialogWithItems(&bounds, "Box", documentProc,
                                     {{{20, 10, 90, 280}, userItem, "", 0},
                                      {{0, 0, 0, 0}, short(statText | itemDisable), "Size", 0}},
                                     true);
    SetPortDialogPort(d);
    const Rect inside{40, 30, 60, 120};
    PaintRect(&inside);
    frame_the_titled_box(d, Rect{20, 10, 90, 280}, 1, true);
    const PixMap* pm = *GetPortPixMap(GetDialogPort(d));
    auto black = [pm](short h, short v) { return (GetPixel32(pm, h, v) & 0xFFFFFF) == 0; };
    EXPECT_TRUE(black(60, 50));   // what the box frames
    EXPECT_TRUE(black(200, 20));  // its top edge beyond the title
    EXPECT_TRUE(black(200, 89));  // and its bottom edge
    EXPECT_FALSE(black(20, 85));  // no title along the bottom
    bool inked = false;
    for (short v = 8; v < 20; ++v)
        for (short h = 10; h < 30; ++h) inked = inked || black(h, v);
    EXPECT_TRUE(inked);
    DisposeDialog(d);
}
