#include <gtest/gtest.h>

#include "app/shell/DialogPlacement.h"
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
    const Point p = position_on_monitor(monitor, 300, 200, 25);
    EXPECT_EQ(p.v, 200);
    EXPECT_EQ(p.h, 250);
    const Point odd = position_on_monitor({10, 10, 111, 111}, 20, 20, 50);
    EXPECT_EQ(odd.h, 10 + 81 / 2);
    EXPECT_EQ(odd.v, 10 + 50 * 81 / 100);

    const Rect active = Monitors::instance().getActive();
    EXPECT_EQ(active.right, 1024);
    EXPECT_EQ(active.bottom, 768);
    WindowRef w = nullptr;
    const Rect start{100, 100, 300, 500};
    ASSERT_EQ(CreateNewWindow(kMovableModalWindowClass, 0, &start, &w), noErr);
    CenterWindow(w);
    EXPECT_EQ(Content(w).left, (1024 - 400) / 2);
    EXPECT_EQ(Content(w).top, (768 - 200) / 2);

    SetWindowPositionClamped(w, -50, 5);
    EXPECT_EQ(Content(w).left, 0);
    EXPECT_EQ(Content(w).top, 20);  // just below the menu bar
    SetWindowPositionClamped(w, 2000, 2000);
    EXPECT_EQ(Content(w).right, 1024);
    EXPECT_EQ(Content(w).bottom, 768);
    DisposeWindow(w);

    Rect off{700, 900, 800, 1100};
    EXPECT_TRUE(Monitors::instance().ensureVisible(off, false));
    EXPECT_EQ(off.right, 1024);
    EXPECT_EQ(off.bottom, 768);
    EXPECT_EQ(off.right - off.left, 200);
    EXPECT_FALSE(Monitors::instance().ensureVisible(off, false));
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
