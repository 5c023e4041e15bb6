/*
 * Turns hand-made pen and mouse samples into toolbox tablet events and follows them to the
 * installed handlers. The conversion tests compare the returned records with worked values, while
 * the delivery tests look at which handlers ran and in what order. Device ids, proximity and the
 * handler list live in the platform layer and outlast a single test, so the fixture resets the pen
 * state on both sides of each test and removes the handlers that were recorded through it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/MacErrors.h"
#include "platform/tablet/PenInput.h"

namespace {

// The unique id is wider than 32 bits on purpose, so a test can tell the whole id from the low
// half kept as the serial number.
PenDevice Pen(SInt64 id, UInt32 caps = kPenHasPressure | kPenHasTilt) {
    PenDevice d;
    d.systemId = id;
    d.uniqueId = 0x123456789ull;
    d.pointerType = kTabletPointerPen;
    d.capabilities = caps;
    return d;
}

// Phase, position, buttons and time keep the defaults of PenSample; a test that depends on them
// sets them itself.
PenSample Sample(double pressure, double xTilt, double yTilt, double rotation, double wheel) {
    PenSample s;
    s.device = Pen(7);
    s.pressure = pressure;
    s.xTilt = xTilt;
    s.yTilt = yTilt;
    s.rotation = rotation;
    s.tangentialPressure = wheel;
    return s;
}

class PenInputTest : public ::testing::Test {
protected:
    void SetUp() override { ResetPenInput(); }
    // The vectors given to Record are locals of the test body and are already gone here, so the
    // handlers pointing at them must be removed before another event is dispatched.
    void TearDown() override {
        for (TabletInputHandlerRef r : refs) RemoveTabletInputHandler(r);
        ResetPenInput();
    }
    // The vector travels as the handler's user data, because a lambda that becomes a plain
    // function pointer cannot capture it. It must outlive the dispatching done in the test.
    void Record(std::vector<TabletInputEvent>* into) {
        static const EventTypeSpec types[] = {
            {kEventClassMouse, kEventMouseDown},        {kEventClassMouse, kEventMouseUp},
            {kEventClassMouse, kEventMouseMoved},       {kEventClassMouse, kEventMouseDragged},
            {kEventClassTablet, kEventTabletProximity},
        };
        TabletInputHandlerRef ref = nullptr;
        ASSERT_EQ(InstallTabletInputHandler(
                      [](const TabletInputEvent& e, void* u) -> OSStatus {
                          static_cast<std::vector<TabletInputEvent>*>(u)->push_back(e);
                          // Declining the event lets older handlers see it too, so recording does
                          // not change the delivery.
                          return eventNotHandledErr;
                      },
                      types, 5, into, &ref),
                  noErr);
        refs.push_back(ref);
    }
    std::vector<TabletInputHandlerRef> refs;
};

TEST_F(PenInputTest, PointRecordsUseTheToolboxUnits) {
    // Tilt counts 512 to a degree, so 12.25 gives 6272. Rotation counts 64 to a degree after
    // wrapping into one turn, so -90 becomes 270 * 64. Pressure scales to 65535 and the wheel to
    // 32767, both rounded: 0.25 * 65535 = 16383.75 gives 16384. A rotation of 359.9999 rounds up
    // to a full turn and so wraps to 0.
    struct Case {
        double pressure, xTilt, yTilt, rotation, wheel;
        UInt16 wantPressure;
        SInt16 wantTiltX, wantTiltY;
        UInt16 wantRotation;
        SInt16 wantWheel;
    } cases[] = {
        {0.0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {1.0, 30, -60, 90, 1.0, 65535, 30 * 512, -60 * 512, 90 * 64, 32767},
        {0.5, -7.5, 12.25, -90, -1.0, 32768, -3840, 6272, 270 * 64, -32767},
        // Out of range: pressure and wheel pin, tilt pins at the 16-bit limit, a full turn is 0.
        {1.5, 70, -70, 180, 2.0, 65535, 32767, -32767, 180 * 64, 32767},
        {-0.2, 0, 0, 359.9999, -2.0, 0, 0, 0, 0, -32767},
        {0.25, 0, 0, -180, 0.5, 16384, 0, 0, 180 * 64, 16384},
    };
    for (const Case& c : cases) {
        TabletPointRec r =
            TabletPointFromPenSample(Sample(c.pressure, c.xTilt, c.yTilt, c.rotation, c.wheel));
        EXPECT_EQ(r.pressure, c.wantPressure) << c.pressure;
        EXPECT_EQ(r.tiltX, c.wantTiltX) << c.xTilt;
        EXPECT_EQ(r.tiltY, c.wantTiltY) << c.yTilt;
        EXPECT_EQ(r.rotation, c.wantRotation) << c.rotation;
        EXPECT_EQ(r.tangentialPressure, c.wantWheel) << c.wheel;
    }
    // The capture keeps the top bits: whole degrees of tilt, 12 bits of pressure.
    TabletPointRec r = TabletPointFromPenSample(Sample(1.0, -60, 45.9, 0, 0));
    EXPECT_EQ(r.tiltX >> 9, -60);
    // 45.9 degrees is stored as about 23501, and dropping the low 9 bits leaves 45.
    EXPECT_EQ(r.tiltY >> 9, 45);
    EXPECT_EQ(r.pressure >> 4, 4095);
}

TEST_F(PenInputTest, DevicesGetStableIdsAndProximityNamesTheirCapabilities) {
    // Ids are handed out from 1 in the order the system ids are first seen, so these values hold
    // only after the reset in SetUp. A repeated system id gets its earlier number back.
    EXPECT_EQ(TabletDeviceID(1000), 1);
    EXPECT_EQ(TabletDeviceID(-5), 2);
    EXPECT_EQ(TabletDeviceID(1000), 1);

    PenDevice eraser = Pen(1000, kPenHasPressure | kPenHasRotation | kPenHasZ);
    eraser.pointerType = kTabletPointerEraser;
    TabletProximityRec p = TabletProximityFromPenDevice(eraser, true);
    EXPECT_EQ(p.deviceID, 1);
    EXPECT_EQ(p.pointerID, 0);
    EXPECT_EQ(p.vendorID, 0);
    EXPECT_EQ(p.pointerType, kTabletPointerEraser);
    EXPECT_EQ(p.enterProximity, 1);
    // The serial number is the low 32 bits of the unique id, which drops the leading 1 of
    // 0x123456789.
    EXPECT_EQ(p.pointerSerialNumber, 0x23456789u);
    EXPECT_EQ(p.uniqueID, 0x123456789ull);
    // The device id and the absolute X and Y bits are reported although the pen does not list
    // them; Z and rotation add the AbsZ and Orientation bits.
    EXPECT_EQ(p.capabilityMask, UInt32(kTabletCapabilityDeviceID | kTabletCapabilityAbsX |
                                       kTabletCapabilityAbsY | kTabletCapabilityAbsZ |
                                       kTabletCapabilityPressure | kTabletCapabilityOrientation));
    // With no capabilities claimed, just the three unconditional bits remain: 1 + 2 + 4 = 7.
    EXPECT_EQ(TabletProximityFromPenDevice(Pen(1000, 0), false).capabilityMask, 7u);
    EXPECT_EQ(TabletProximityFromPenDevice(Pen(1000, 0), false).enterProximity, 0);
}

TEST_F(PenInputTest, PenSamplesBecomeMouseEventsCarryingTheirPoint) {
    PenSample s = Sample(0.5, 0, 0, 0, 0);
    s.globalX = 10.75;
    s.globalY = -3.25;
    s.timestampMs = 1500;
    s.buttons = 1;
    struct Case {
        PenPhase phase;
        UInt32 buttons, wantKind;
    } cases[] = {{kPenPress, 1, kEventMouseDown},
                 {kPenMove, 1, kEventMouseDragged},
                 {kPenMove, 0, kEventMouseMoved},
                 {kPenRelease, 0, kEventMouseUp}};
    // The phase alone does not settle the kind: a move is a drag while a button is down and a
    // plain move otherwise.
    for (const Case& c : cases) {
        s.phase = c.phase;
        s.buttons = c.buttons;
        TabletInputEvent e = TabletInputFromPenSample(s);
        EXPECT_EQ(e.eventClass, kEventClassMouse);
        EXPECT_EQ(e.eventKind, c.wantKind);
        EXPECT_TRUE(e.hasTabletEventType);
        EXPECT_EQ(e.tabletEventType, kEventTabletPoint);
        EXPECT_EQ(e.where.h, 10);
        EXPECT_EQ(e.where.v, -4);  // whole pixels round down
        EXPECT_FLOAT_EQ(e.hiResX, 10.75f);
        EXPECT_DOUBLE_EQ(e.time, 1.5);
        EXPECT_EQ(e.point.deviceID, TabletDeviceID(7));
    }
    // A plain mouse sample follows the same drag rule through primaryDown, but its event is not
    // marked as carrying tablet data.
    MouseSample m;
    m.phase = kMouseMove;
    m.primaryDown = true;
    TabletInputEvent e = TabletInputFromMouseSample(m);
    EXPECT_EQ(e.eventKind, kEventMouseDragged);
    EXPECT_FALSE(e.hasTabletEventType);
}

TEST_F(PenInputTest, APenOutOfProximityIsBroughtInBeforeItsFirstPoint) {
    std::vector<TabletInputEvent> seen;
    Record(&seen);
    PenSample s = Sample(0.5, 0, 0, 0, 0);
    // The first sample yields an entering event and a point, the second a point alone. Leaving
    // yields one event, and the last sample must enter again: 2 + 1 + 1 + 2 = 6.
    DeliverPenSample(s);
    DeliverPenSample(s);
    DeliverPenProximity(s.device, false, 0);
    DeliverPenSample(s);
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].tabletEventType, kEventTabletProximity);
    EXPECT_EQ(seen[0].proximity.enterProximity, 1);
    EXPECT_EQ(seen[1].tabletEventType, kEventTabletPoint);
    EXPECT_EQ(seen[2].tabletEventType, kEventTabletPoint);
    EXPECT_EQ(seen[3].proximity.enterProximity, 0);
    EXPECT_EQ(seen[4].proximity.enterProximity, 1);
    EXPECT_EQ(seen[5].tabletEventType, kEventTabletPoint);

    // The last proximity event can be dispatched again.
    seen.clear();
    EXPECT_TRUE(ResendLastTabletProximity());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].proximity.enterProximity, 1);
}

TEST_F(PenInputTest, HandlersRunNewestFirstUntilOneHandlesTheEvent) {
    std::vector<int> order;
    // Lambdas without captures can still reach a static, so this pointer leads them to the local
    // vector; it is set anew on each run.
    static std::vector<int>* gOrder;
    gOrder = &order;
    static const EventTypeSpec types[] = {{kEventClassMouse, kEventMouseDown}};
    TabletInputHandlerRef a = nullptr, b = nullptr;
    InstallTabletInputHandler(
        [](const TabletInputEvent&, void*) -> OSStatus {
            gOrder->push_back(1);
            return eventNotHandledErr;
        },
        types, 1, nullptr, &a);
    InstallTabletInputHandler(
        [](const TabletInputEvent&, void*) -> OSStatus {
            gOrder->push_back(2);
            return noErr;
        },
        types, 1, nullptr, &b);
    MouseSample m;
    m.phase = kMousePress;
    EXPECT_EQ(DispatchTabletInputEvent(TabletInputFromMouseSample(m)), noErr);
    EXPECT_EQ(order, std::vector<int>({2}));
    // The button state follows the dispatched press even though a handler consumed the event.
    EXPECT_TRUE(TabletInputButtonDown());
    RemoveTabletInputHandler(b);
    m.phase = kMouseMove;  // not a kind either handler wants
    EXPECT_EQ(DispatchTabletInputEvent(TabletInputFromMouseSample(m)), eventNotHandledErr);
    m.phase = kMousePress;
    DispatchTabletInputEvent(TabletInputFromMouseSample(m));
    // The move added nothing, and with b gone the second press reaches a.
    EXPECT_EQ(order, std::vector<int>({2, 1}));
    RemoveTabletInputHandler(a);
    EXPECT_EQ(RemoveTabletInputHandler(a), paramErr);
}

}  // namespace
