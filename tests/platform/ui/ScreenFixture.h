// The screen window under the offscreen platform, on a clean Window and Event Manager with the
// clock stopped; for the tests of any library that drive it with injected input.
#pragma once

#include <gtest/gtest.h>

#include "platform/events/EventTestSupport.h"
#include "platform/system/PlatformApp.h"
#include "platform/tablet/PenInput.h"
#include "platform/testing/ScreenTesting.h"
#include "platform/testing/TabletInjection.h"
#include "platform/testing/TestApplication.h"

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
