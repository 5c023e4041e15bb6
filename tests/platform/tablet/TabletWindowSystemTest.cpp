/*
 * Injects pen and mouse events into a running test application and checks what comes out at an
 * installed tablet handler. The fixture starts the application, clears the pen state and installs
 * a handler that copies each event into a vector. The tests read that vector straight after
 * injecting, so they rely on delivery being finished when the injection call returns.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/system/PlatformApp.h"
#include "platform/tablet/PenInput.h"
#include "tests/support/platform/TabletInjection.h"
#include "tests/support/platform/TestApplication.h"
#include "tests/support/platform/TickClock.h"

namespace {

// The window system's own events, through the application-wide filter.
class TabletWindowSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartTestApplication());
        ResetPenInput();
        static const EventTypeSpec types[] = {
            {kEventClassMouse, kEventMouseDown},        {kEventClassMouse, kEventMouseUp},
            {kEventClassMouse, kEventMouseMoved},       {kEventClassMouse, kEventMouseDragged},
            {kEventClassTablet, kEventTabletProximity},
        };
        ASSERT_EQ(InstallTabletInputHandler(
                      [](const TabletInputEvent& e, void* u) -> OSStatus {
                          static_cast<std::vector<TabletInputEvent>*>(u)->push_back(e);
                          return eventNotHandledErr;
                      },
                      types, 5, &seen, &ref),
                  noErr);
    }
    // The real clock comes back first because a test may have fixed the tick count, which would
    // otherwise carry over into later tests.
    void TearDown() override {
        TestUseRealClock();
        RemoveTabletInputHandler(ref);
        EndTabletInjection();
        PlatformEndApplication();
    }

    std::vector<TabletInputEvent> seen;
    TabletInputHandlerRef ref = nullptr;
};

TEST_F(TabletWindowSystemTest, PenEventsArriveInToolboxUnits) {
    PenSample s;
    s.phase = kPenPress;
    s.device.systemId = 4711;
    s.device.uniqueId = 0xABCDEF;
    s.device.capabilities =
        kPenHasPressure | kPenHasTilt | kPenHasRotation | kPenHasTangentialPressure;
    s.globalX = 40.5;
    s.globalY = 30.25;
    // Were this time used, the event would be stamped 987.654 seconds.
    s.timestampMs = 987654;  // the window system's time is not ours
    TestSetTickCount(151);
    s.pressure = 0.5;
    s.xTilt = -20;
    s.yTilt = 35;
    s.rotation = -90;
    s.tangentialPressure = -0.5;
    s.buttons = 1;
    ASSERT_TRUE(InjectPenProximity(s.device, true));
    ASSERT_TRUE(InjectPenEvent(s));
    // The pen was brought in explicitly, so its press adds no second proximity event: one for
    // entering and one for the point.
    ASSERT_EQ(seen.size(), 2u);
    // This reference and the one to the point event below stay valid only while nothing more is
    // appended to the vector.
    const TabletProximityRec& p = seen[0].proximity;
    EXPECT_EQ(seen[0].tabletEventType, kEventTabletProximity);
    EXPECT_EQ(p.enterProximity, 1);
    EXPECT_EQ(p.pointerType, kTabletPointerPen);
    EXPECT_EQ(p.uniqueID, 0xABCDEFu);
    EXPECT_EQ(p.capabilityMask & kTabletCapabilityPressure, UInt32(kTabletCapabilityPressure));
    EXPECT_EQ(p.capabilityMask & kTabletCapabilityOrientation,
              UInt32(kTabletCapabilityOrientation));

    const TabletInputEvent& e = seen[1];
    EXPECT_EQ(e.eventKind, kEventMouseDown);
    EXPECT_EQ(e.tabletEventType, kEventTabletPoint);
    EXPECT_EQ(e.where.h, 40);
    EXPECT_EQ(e.where.v, 30);
    EXPECT_FLOAT_EQ(e.hiResX, 40.5f);
    EXPECT_DOUBLE_EQ(e.time, 2.5);  // stamped as it came, from the tick clock
    EXPECT_DOUBLE_EQ(seen[0].time, 2.5);
    EXPECT_EQ(e.point.pressure, 32768);
    EXPECT_EQ(e.point.tiltX, -20 * 512);
    EXPECT_EQ(e.point.tiltY, 35 * 512);
    EXPECT_EQ(e.point.rotation, 270 * 64);
    // Half of 32767 is 16383.5, which rounds away from zero on the negative side as well.
    EXPECT_EQ(e.point.tangentialPressure, -16384);
    EXPECT_EQ(e.point.buttons, 1);
    // The shared device id is what ties a point to the proximity event that describes its pen.
    EXPECT_EQ(e.point.deviceID, p.deviceID);
}

TEST_F(TabletWindowSystemTest, MouseEventsMadeFromThePenAreDropped) {
    MouseSample m;
    m.phase = kMousePress;
    m.globalX = 5;
    m.globalY = 6;
    m.primaryDown = true;
    // The flag marks the mouse event as made from the pen. Injection still succeeds; the event is
    // just not passed on to the handler.
    ASSERT_TRUE(InjectMouseEvent(m, true));
    EXPECT_TRUE(seen.empty());
    // The same sample without the flag arrives, which shows that the flag alone caused the drop.
    ASSERT_TRUE(InjectMouseEvent(m, false));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].eventKind, kEventMouseDown);
    EXPECT_FALSE(seen[0].hasTabletEventType);
    EXPECT_EQ(seen[0].where.h, 5);
}

}  // namespace
