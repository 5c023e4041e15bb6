/*
 * Checks where windows and dialogs land on the monitor, how a window size is read from a resource
 * list, and how a modal dialog answers keys and shows numbers. The fixture gives each test a
 * freshly reset window manager and a 1024 × 768 screen with a menu bar of 20, so positions are
 * worked out on a desktop 748 high that starts at 20. The later tests also open resource files,
 * which they close again themselves.
 */
#include <gtest/gtest.h>

#include "app/shell/DialogPlacement.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MacWindows.h"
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
    // A Rect lists top, left, bottom, right, so this monitor is 800 wide and 1000 high. The window
    // is centred across, (800 - 300) / 2 = 250, and gets 25 percent of the spare height above it,
    // 25 * (1000 - 200) / 100 = 200.
    const Point p = position_on_monitor(monitor, 300, 200, 25);
    EXPECT_EQ(p.v, 200);
    EXPECT_EQ(p.h, 250);
    // An odd remainder rounds down: 101 - 20 leaves 81, which gives 40 both ways, and the
    // monitor's own origin of 10 is added to make 50.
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
    // The window keeps its size of 400 × 200 when it is pushed back, so its far corner stops at
    // the screen's far corner.
    SetWindowPositionClamped(w, 2000, 2000);
    EXPECT_EQ(Content(w).right, 1024);
    EXPECT_EQ(Content(w).bottom, 768);
    DisposeWindow(w);

    // This rectangle is 200 wide and reaches 76 past the right edge and 32 past the bottom. It is
    // moved, not cut, and the second call returns false because nothing is left to move.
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
#include "platform/testing/TempFolder.h"
#include "app/shell/ResourceFlippers.h"

TEST_F(DialogPlacement, SizeListsAreReadWithinTheirLength) {
    InstallFlippers();
    TestTempFolder folder;
    FSSpec spec{};
    std::strcpy(spec.parentPath, folder.path().c_str());
    // The name is a Pascal string: a length byte of 6 and six characters, 7 bytes in all.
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
    // The copy in memory is let go, so the lookup below has to load the list from the file again.
    ReleaseResource(h);
    short w = 0, ht = 0;
    get_window_size(700, 0, &w, &ht);
    // The one rectangle is top 10, left 20, bottom 70, right 220, so the width is 220 - 20 = 200
    // and the height 70 - 10 = 60.
    EXPECT_EQ(w, 200);
    EXPECT_EQ(ht, 60);
    // Index 3 is within the claimed count but past the end of the data, so the length has to
    // decide and the default size comes back.
    get_window_size(700, 3, &w, &ht);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(ht, 100);
    CloseResFile(file);
}

#include "SourceTree.h"
#include "app/shell/ToolboxUtilities.h"
#include "platform/testing/ProgramResources.h"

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

    // The low byte of a key message is the character and the byte above it the key code. Return
    // and Enter press item 1, but 0x03 with Control held is Control-C and is left alone. 0x1B
    // counts as Escape when key code 0x35 comes with it.
    struct Case {
        UInt64 message;
        UInt16 modifiers;
        bool taken;
        short item;
    } cases[] = {{0x0D, 0, true, 1},         {0x03, 0, true, 1}, {0x03, controlKey, false, 0},
                 {0x351B, 0, true, 2},       {0x1B, 0, false, 0}, {'a', 0, false, 0}};
    for (const Case& k : cases) {
        EventRecord e{keyDown, k.message, 0, {0, 0}, k.modifiers};
        // Cleared for each case, so that 0 afterwards shows the filter chose no item.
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

    // The separator is a global that the number fields use, so it is set back to 0 below before
    // other tests run.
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
