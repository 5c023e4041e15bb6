// The screen window under the offscreen platform, on a clean Window and Event Manager with the
// clock stopped; for the tests of any library that drive it with injected input.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/events/EventTestSupport.h"
#include "platform/system/PlatformApp.h"
#include "platform/tablet/PenInput.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/support/platform/TabletInjection.h"
#include "tests/support/platform/TestApplication.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/MacWindows.h"

class ScreenFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartTestApplication());
        WMResetForTests();
        TestResetEvents();
        ResetPenInput();
        InitWindows();
        TestSetTickCount(1000);
    }
    void TearDown() override {
        WMResetForTests();
        EndTabletInjection();
        PlatformEndApplication();
        TestResetEvents();
        ResetPenInput();
        TestUseRealClock();
    }
};

// A shown window without a title bar whose port is filled with one colour (0xRRGGBB).
inline WindowRef FilledWindow(WindowClass c, Rect r, UInt32 colour) {
    WindowRef w = nullptr;
    EXPECT_EQ(CreateNewWindow(c, kWindowNoTitleBarAttribute, &r, &w), noErr);
    PixMap* pm = *GetPortPixMap(GetWindowPort(w));
    for (int v = 0; v < r.bottom - r.top; ++v) {
        auto* row = reinterpret_cast<UInt32*>(pm->baseAddr + v * (pm->rowBytes & 0x3FFF));
        std::fill(row, row + (r.right - r.left), colour);
    }
    ShowWindow(w);
    return w;
}
