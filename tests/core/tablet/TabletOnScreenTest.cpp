// The tablet's captured points against the Event Manager's press records, with input taken from
// the screen window as the window system delivers it: a press record must find its own points.
#include <memory>
#include <vector>

#include "core/tablet/KVTablet.h"
#include "core/tablet/MacKVTablet.h"
#include "tests/platform/ui/ScreenFixture.h"

namespace {

class TabletOnScreen : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        tablet.reset(static_cast<TMAC_KVTablet*>(TKVTablet::Create(0, 0)));
        ASSERT_TRUE(tablet && tablet->HasTablet());
    }
    void TearDown() override {
        tablet.reset();
        ScreenFixture::TearDown();
    }

    static PenSample Pen(PenPhase phase, double x, double y, double pressure, double qtMs) {
        PenSample s;
        s.device.systemId = 5;
        s.device.capabilities = kPenHasPressure;
        s.phase = phase;
        s.globalX = x;
        s.globalY = y;
        s.pressure = pressure;
        s.buttons = phase == kPenRelease ? 0 : 1;
        // The window system's own time, which counts from somewhere else than ours.
        s.timestampMs = qtMs;
        return s;
    }
    static EventRecord NextPress() {
        EventRecord e;
        while (WaitNextEvent(mDownMask | mUpMask, &e, 0, nullptr))
            if (e.what == mouseDown) return e;
        ADD_FAILURE() << "no press";
        return e;
    }
    // The press the program handles, as the brush tool finds its points; then its first packet.
    TKVTabletPacket Synced(const EventRecord& press) {
        TKVTabletPacket k{};
        EXPECT_TRUE(tablet->SyncOSMouseDown(long(press.when), press.where.h, press.where.v));
        EXPECT_TRUE(tablet->ReadPacket(k));
        return k;
    }

    std::unique_ptr<TMAC_KVTablet> tablet;
};

TEST_F(TabletOnScreen, EachMousePressFindsItsOwnPointsThoughAnotherPressLiesWithinTwoPixels) {
    // Two clicks a pixel apart, the second dragged on, all before the program looks.
    ASSERT_TRUE(InjectMouse(kEventMouseDown, 300, 300));
    ASSERT_TRUE(InjectMouse(kEventMouseUp, 300, 300));
    TestAdvanceTicks(10);
    ASSERT_TRUE(InjectMouse(kEventMouseDown, 301, 301));
    ASSERT_TRUE(InjectMouse(kEventMouseDragged, 340, 301));
    ASSERT_TRUE(InjectMouse(kEventMouseUp, 340, 301));

    const EventRecord first = NextPress();
    TKVTabletPacket k = Synced(first);
    EXPECT_EQ(k.h, 300);
    EXPECT_EQ(k.eventTime, SInt32(first.when));
    EXPECT_EQ(k.kind, kKVMousePacket);
    EXPECT_TRUE(k.buttonDown);
    tablet->ReadPacket(k);
    EXPECT_FALSE(k.buttonDown);  // its own release, not the second press

    const EventRecord second = NextPress();
    EXPECT_EQ(second.when, first.when + 10);
    k = Synced(second);
    EXPECT_EQ(k.h, 301);
    EXPECT_EQ(k.eventTime, SInt32(second.when));
    tablet->ReadPacket(k);
    EXPECT_EQ(k.h, 340);
}

TEST_F(TabletOnScreen, PenPressesFindTheirOwnPacketsWithAndWithoutMoving) {
    const PenSample first = Pen(kPenPress, 500.5, 400.25, 0.25, 7777777);
    ASSERT_TRUE(InjectPenProximity(first.device, true));
    // A press far from where the pen hovered, released where it went down.
    ASSERT_TRUE(InjectPenEvent(Pen(kPenMove, 100, 100, 0, 7777000)));
    ASSERT_TRUE(InjectPenEvent(first));
    ASSERT_TRUE(InjectPenEvent(Pen(kPenRelease, 500.5, 400.25, 0, 7777790)));
    TestAdvanceTicks(3);
    // A second press a pixel away, stamped a little earlier by the window system's clock.
    ASSERT_TRUE(InjectPenEvent(Pen(kPenPress, 501.5, 401.25, 0.75, 7777700)));
    ASSERT_TRUE(InjectPenEvent(Pen(kPenMove, 530, 401.25, 1.0, 7777710)));
    ASSERT_TRUE(InjectPenEvent(Pen(kPenRelease, 530, 401.25, 0, 7777720)));

    const EventRecord press = NextPress();
    EXPECT_EQ(press.where.h, 500);
    TKVTabletPacket k = Synced(press);
    EXPECT_EQ(k.kind, kKVTabletPacket);
    EXPECT_EQ(k.h, 500);
    EXPECT_EQ(k.eventTime, SInt32(press.when));
    EXPECT_EQ(k.pressure, 16384 >> 4);  // a quarter, in the packets' units
    tablet->ReadPacket(k);
    EXPECT_FALSE(k.buttonDown);
    EXPECT_EQ(k.h, 500);

    const EventRecord again = NextPress();
    k = Synced(again);
    EXPECT_EQ(k.h, 501);
    EXPECT_EQ(k.eventTime, SInt32(again.when));
    EXPECT_EQ(k.pressure, 49151 >> 4);
}

TEST_F(TabletOnScreen, KeysWheelAndProximityTakeTheClockOfTheirMoment) {
    // Every kind of input is stamped as it is taken, whatever time the window system gave it.
    static std::vector<double> times;
    times.clear();
    const EventTypeSpec types[] = {{kEventClassKeyboard, kEventRawKeyDown},
                                   {kEventClassMouse, kEventMouseWheelMoved}};
    InstallEventHandler(
        GetApplicationEventTarget(),
        [](EventHandlerCallRef, EventRef e, void*) -> OSStatus {
            times.push_back(GetEventTime(e));
            return eventNotHandledErr;
        },
        2, types, nullptr, nullptr);
    double proximityTime = -1;
    const EventTypeSpec proximity[] = {{kEventClassTablet, kEventTabletProximity}};
    TabletInputHandlerRef ref = nullptr;
    InstallTabletInputHandler(
        [](const TabletInputEvent& e, void* u) -> OSStatus {
            *static_cast<double*>(u) = e.time;
            return eventNotHandledErr;
        },
        proximity, 1, &proximityTime, &ref);

    TestSetTickCount(601);
    ASSERT_TRUE(InjectKey(0, 'a', 0, true));
    TestAdvanceTicks(60);
    ASSERT_TRUE(InjectWheel(200, 200, 1));
    TestAdvanceTicks(60);
    PenDevice pen;
    pen.systemId = 9;
    ASSERT_TRUE(InjectPenProximity(pen, true));
    EventRecord e;
    while (WaitNextEvent(everyEvent, &e, 0, nullptr)) {
    }
    ASSERT_EQ(times.size(), 2u);
    EXPECT_DOUBLE_EQ(times[0], 10.0);
    EXPECT_DOUBLE_EQ(times[1], 11.0);
    EXPECT_DOUBLE_EQ(proximityTime, 12.0);
    RemoveTabletInputHandler(ref);
}

}  // namespace
