#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/tablet/KVTablet.h"
#include "core/tablet/MacKVTablet.h"
#include "core/tablet/TabletDriver.h"
#include "platform/core/Ticks.h"
#include "platform/tablet/PenInput.h"
#include "platform/tablet/TabletEvents.h"

namespace {

class TabletTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPenInput();
        NoteTabletInputButton(false);
        tablet.reset(static_cast<TMAC_KVTablet*>(TKVTablet::Create(0, 0)));
        ASSERT_TRUE(tablet);
        ASSERT_TRUE(tablet->HasTablet());
    }
    void TearDown() override {
        tablet.reset();
        ResetPenInput();
    }

    static PenDevice Pen(UInt32 caps) {
        PenDevice d;
        d.systemId = 42;
        d.uniqueId = 77;
        d.pointerType = kTabletPointerPen;
        d.capabilities = caps;
        return d;
    }
    static PenSample At(PenPhase phase, double x, double y, double ms) {
        PenSample s;
        s.phase = phase;
        s.device = Pen(kPenHasPressure | kPenHasTilt | kPenHasRotation | kPenHasTangentialPressure |
                       kPenHasZ);
        s.globalX = x;
        s.globalY = y;
        s.timestampMs = ms;
        s.buttons = phase == kPenRelease ? 0 : 1;
        return s;
    }
    static void Mouse(MousePhase phase, double x, double y, double ms, bool down = true) {
        MouseSample m;
        m.phase = phase;
        m.globalX = x;
        m.globalY = y;
        m.timestampMs = ms;
        m.primaryDown = down && phase != kMouseRelease;
        DeliverMouseSample(m);
    }
    void ClearProximity() {
        EventRecord e = {};
        TKVTabletEventData d;
        while (TMAC_KVTablet::HasNewProximityEvent()) TMAC_KVTablet::ProximityChangeHook(e, d);
    }
    TKVScaledTabletPacket Tilted(int x, int y) {
        TKVScaledTabletPacket p = {};
        p.raw.kind = kKVTabletPacket;
        p.raw.tiltValid = true;
        p.raw.tiltX = x;
        p.raw.tiltY = y;
        tablet->ScalePacket(p);
        return p;
    }

    std::unique_ptr<TMAC_KVTablet> tablet;
};

TEST_F(TabletTest, TiltAndBearingComeFromTheTable) {
    struct Case {
        int x, y;
        double tilt, bearing, tolerance;
    } cases[] = {
        {0, 0, 0, 0, 0},
        {7, 0, 17 / 256.0, 0, 0},
        {0, 7, 17 / 256.0, 63 / 256.0, 0},
        {-7, 0, 17 / 256.0, 127 / 256.0, 0},
        {-64, -64, 0.8571, 159 / 256.0, 0.0005},
        // Crossing tilt y = 0 at positive tilt x keeps the bearing next to 0, not near 0.5.
        {63, -1, 153 / 256.0, 0.99665, 0.00001},
        {63, 1, 153 / 256.0, 0.00223, 0.00001},
    };
    for (const Case& c : cases) {
        TKVScaledTabletPacket p = Tilted(c.x, c.y);
        EXPECT_NEAR(p.bearing, c.bearing, c.tolerance) << c.x << "," << c.y;
        EXPECT_NEAR(p.tilt, c.tilt, c.tolerance) << c.x << "," << c.y;
        EXPECT_GE(p.bearing, 0.0);
        EXPECT_LT(p.bearing, 1.0);
    }
    // Beyond the tables' ends the values stay in range.
    TKVScaledTabletPacket far = Tilted(127, -128);
    EXPECT_LE(far.tilt, 1.0);
    EXPECT_GE(far.bearing, 0.0);
}

TEST_F(TabletTest, ScalingOfMouseAndTabletPackets) {
    TKVScaledTabletPacket m = {};
    m.raw.kind = kKVMousePacket;
    m.raw.h = 12;
    m.raw.v = -4;
    m.raw.tiltX = 30;
    tablet->ScalePacket(m);
    EXPECT_EQ(m.x, 12);
    EXPECT_EQ(m.y, -4);
    EXPECT_EQ(m.pressure, 1.0);
    EXPECT_EQ(m.tilt + m.bearing + m.wheel + m.rotation + m.z, 0.0);

    TKVScaledTabletPacket t = {};
    t.raw.kind = kKVTabletPacket;
    t.raw.h = 3;
    t.raw.subPixelX = 3.5f;
    t.raw.pressure = 4095;
    t.raw.tangentialPressure = -4096;
    t.raw.rotation = 11520;
    tablet->ScalePacket(t);
    EXPECT_EQ(t.x, 3);           // sub-pixel location not valid
    EXPECT_EQ(t.pressure, 1.0);  // pressure not measured
    EXPECT_EQ(t.wheel, 1.0);     // nor the wheel
    EXPECT_EQ(t.rotation, 0.0);
    t.raw.subPixelValid = t.raw.pressureValid = t.raw.tangentialPressureValid = true;
    t.raw.rotationValid = true;
    t.raw.pressure = 2048;
    tablet->ScalePacket(t);
    EXPECT_EQ(t.x, 3.5);
    EXPECT_DOUBLE_EQ(t.pressure, 2048 / 4095.0);
    EXPECT_DOUBLE_EQ(t.wheel, -4096 / 4095.0);
    EXPECT_DOUBLE_EQ(t.rotation, 0.5);
}

TEST_F(TabletTest, PenStrokesAreCapturedInTabletUnits) {
    PenSample s = At(kPenPress, 100.25, 200.5, 2000);
    s.pressure = 0.5;
    s.xTilt = 7;
    s.yTilt = 0;
    s.rotation = -90;
    s.tangentialPressure = 0.25;
    s.z = 9;
    DeliverPenSample(s);
    s.phase = kPenMove;
    s.globalX = 101;
    s.pressure = 1.0;
    DeliverPenSample(s);
    s.phase = kPenRelease;
    s.buttons = 0;
    DeliverPenSample(s);

    ASSERT_TRUE(TMAC_KVTablet::HasNewProximityEvent());
    EventRecord e = {};
    TKVTabletEventData data;
    ASSERT_TRUE(TMAC_KVTablet::ProximityChangeHook(e, data));
    EXPECT_EQ(data.proximity, TKVTabletEventData::kEnteringProximity);
    EXPECT_EQ(data.cursorType, 1);            // a pen
    EXPECT_EQ(data.pointerSerialNumber, 0u);  // only a Wacom driver's serial numbers are taken
    EXPECT_FALSE(TMAC_KVTablet::HasNewProximityEvent());

    EXPECT_TRUE(tablet->SyncOSMouseDown(EventTimeToTicks(2.0), 100, 200));
    EXPECT_FALSE(IsMouseCoalescingEnabled());
    TKVScaledTabletPacket p;
    ASSERT_TRUE(tablet->ReadScaledPacket(p));
    EXPECT_EQ(p.raw.kind, kKVTabletPacket);
    EXPECT_TRUE(p.raw.buttonDown);
    EXPECT_FALSE(p.raw.eraser);
    EXPECT_EQ(p.raw.eventTime, 120);
    EXPECT_EQ(p.raw.h, 100);
    EXPECT_EQ(p.raw.v, 200);
    EXPECT_DOUBLE_EQ(p.x, 100.25);
    EXPECT_DOUBLE_EQ(p.y, 200.5);
    EXPECT_EQ(p.raw.pressure, 2048);  // 32768 >> 4
    EXPECT_DOUBLE_EQ(p.pressure, 2048 / 4095.0);
    EXPECT_EQ(p.raw.tiltX, 7);
    EXPECT_DOUBLE_EQ(p.tilt, 17 / 256.0);
    EXPECT_EQ(p.bearing, 0.0);
    EXPECT_EQ(p.raw.rotation, 270 * 64);
    EXPECT_DOUBLE_EQ(p.rotation, 0.75);
    EXPECT_EQ(p.raw.tangentialPressure, 1024);  // 8192 >> 3
    EXPECT_DOUBLE_EQ(p.wheel, 1024 / 4095.0);
    EXPECT_EQ(p.z, 9.0);
    EXPECT_EQ(p.raw.penIdentifier, 77u);

    ASSERT_TRUE(tablet->ReadScaledPacket(p));
    EXPECT_EQ(p.raw.pressure, 4095);
    EXPECT_EQ(p.pressure, 1.0);
    ASSERT_TRUE(tablet->ReadScaledPacket(p));
    EXPECT_FALSE(p.raw.buttonDown);  // the release ends the stroke
    EXPECT_TRUE(IsMouseCoalescingEnabled());
}

TEST_F(TabletTest, MouseStrokesAndHover) {
    TKVTabletPacket k;
    EXPECT_FALSE(tablet->ReadHoverPacket(k));
    Mouse(kMouseMove, 5, 6, 100, false);
    ASSERT_TRUE(tablet->ReadHoverPacket(k));
    EXPECT_EQ(k.kind, kKVMousePacket);
    EXPECT_EQ(k.h, 5);
    EXPECT_TRUE(tablet->ReadHoverPacket(k));  // reading leaves the hover point

    Mouse(kMousePress, 10, 11, 1000);
    Mouse(kMouseMove, 12, 13, 1010);
    TKVScaledTabletPacket p;
    ASSERT_TRUE(tablet->ReadScaledPacket(p));
    EXPECT_EQ(p.raw.kind, kKVMousePacket);
    EXPECT_TRUE(p.raw.buttonDown);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.pressure, 1.0);
    ASSERT_TRUE(tablet->ReadScaledPacket(p));
    EXPECT_EQ(p.x, 12);
    // Nothing left: the last packet again, with the live button.
    ASSERT_TRUE(tablet->ReadScaledPacket(p));
    EXPECT_EQ(p.x, 12);
    EXPECT_TRUE(p.raw.buttonDown);
    NoteTabletInputButton(false);
    ASSERT_TRUE(tablet->ReadScaledPacket(p));
    EXPECT_EQ(p.x, 12);
    EXPECT_FALSE(p.raw.buttonDown);
}

TEST_F(TabletTest, SyncFindsTheMouseDownOnlyInUnreadPoints) {
    Mouse(kMousePress, 1, 2, 500);
    Mouse(kMouseRelease, 1, 2, 600);
    TKVTabletPacket k;
    tablet->ReadPacket(k);
    tablet->ReadPacket(k);
    // The old mouse-down still lies in its slot, but the buffer is empty.
    EXPECT_FALSE(tablet->SyncOSMouseDown(EventTimeToTicks(0.5), 1, 2));
    Mouse(kMousePress, 3, 4, 700);
    Mouse(kMouseMove, 5, 6, 710);
    EXPECT_FALSE(tablet->SyncOSMouseDown(EventTimeToTicks(0.7), 9, 4));
    EXPECT_TRUE(tablet->SyncOSMouseDown(EventTimeToTicks(0.7), 3, 4));
    // It also goes back to an earlier mouse-down of the same time and place.
    tablet->ReadPacket(k);
    tablet->ReadPacket(k);
    Mouse(kMouseMove, 7, 8, 720);
    EXPECT_TRUE(tablet->SyncOSMouseDown(EventTimeToTicks(0.7), 3, 4));
    tablet->ReadPacket(k);
    EXPECT_EQ(k.h, 3);
}

TEST_F(TabletTest, APressIsFoundOnlyByItsOwnTimeAndPlaceNotByANeighbour) {
    Mouse(kMousePress, 50, 60, 500);
    Mouse(kMouseRelease, 50, 60, 520);
    Mouse(kMousePress, 51, 61, 900);
    Mouse(kMouseMove, 70, 61, 910);
    // Neither another time nor the other press's time finds a press here.
    EXPECT_FALSE(tablet->SyncOSMouseDown(12345, 50, 60));
    EXPECT_FALSE(tablet->SyncOSMouseDown(EventTimeToTicks(0.9), 50, 60));
    // The older press, though a newer one lies within a pixel of it.
    ASSERT_TRUE(tablet->SyncOSMouseDown(EventTimeToTicks(0.5), 50, 60));
    TKVTabletPacket k;
    tablet->ReadPacket(k);
    EXPECT_EQ(k.h, 50);
    tablet->ReadPacket(k);
    EXPECT_FALSE(k.buttonDown);
}

// A stroke reading faster than the pen moves: the first read that finds no point returns the
// last packet at once (its reader draws what it held back), the next ones sleep for input, and a
// point that comes during the sleep is the one read.
struct InputWaits {
    static std::vector<double> asked;
    static void Wait(double seconds) {
        asked.push_back(seconds);
        MouseSample m;
        m.phase = kMouseMove;
        m.globalX = 30 + double(asked.size());
        m.globalY = 2;
        m.timestampMs = 600 + double(asked.size());
        m.primaryDown = true;
        DeliverMouseSample(m);
    }
};
std::vector<double> InputWaits::asked;

TEST_F(TabletTest, AReadThatFoundNoPointSleepsForTheNextOne) {
    InputWaits::asked.clear();
    SetTabletInputWait(InputWaits::Wait);
    Mouse(kMousePress, 10, 2, 500);
    TKVTabletPacket k;
    ASSERT_TRUE(tablet->ReadPacket(k));
    EXPECT_EQ(k.h, 10);
    ASSERT_TRUE(tablet->ReadPacket(k));  // nothing new: the press again, without a sleep
    EXPECT_EQ(k.h, 10);
    EXPECT_TRUE(InputWaits::asked.empty());
    ASSERT_TRUE(tablet->ReadPacket(k));  // still nothing: it sleeps, and the move comes
    EXPECT_EQ(k.h, 31);
    ASSERT_EQ(InputWaits::asked.size(), 1u);
    EXPECT_GT(InputWaits::asked[0], 0);
    EXPECT_LE(InputWaits::asked[0], 0.005);  // within a pen's packet interval
    Mouse(kMouseMove, 50, 2, 700);  // a point waiting is read without a sleep
    ASSERT_TRUE(tablet->ReadPacket(k));
    EXPECT_EQ(k.h, 50);
    EXPECT_EQ(InputWaits::asked.size(), 1u);
    SetTabletInputWait(nullptr);
}

TEST_F(TabletTest, AFullRingBufferDropsOnlyTheOldestPoint) {
    TMAC_KVTablet::CRingBuffer ring(4);
    TSpoolerPoint p;
    for (int i = 1; i <= 5; ++i) {
        p.h = i;
        ASSERT_TRUE(ring.Push(&p));
    }
    // Four slots hold three unread points; the two oldest gave way.
    for (int want : {3, 4, 5}) {
        TSpoolerPoint* q = ring.GetNextPoint();
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->h, want);
    }
    EXPECT_EQ(ring.GetNextPoint(), nullptr);

    // The tablet's own buffer behaves alike over a long unread stroke.
    for (int i = 0; i < 10005; ++i) {
        p.h = i;
        tablet->Push(p);
    }
    TKVTabletPacket k;
    ASSERT_TRUE(tablet->ReadPacket(k));
    EXPECT_EQ(k.h, 10005 - 9999);
    int count = 1;
    while (true) {
        SInt32 before = k.h;
        tablet->ReadPacket(k);
        if (k.h == before) break;
        EXPECT_EQ(k.h, before + 1);
        ++count;
    }
    EXPECT_EQ(count, 9999);

    TMAC_KVTablet::CRingBuffer none(0);
    EXPECT_FALSE(none.Push(&p));
    EXPECT_EQ(none.GetNextPoint(), nullptr);
    EXPECT_FALSE(none.SetReadPtr(0, 0, 0));
}

// A ring's slots are made as points come, up to its slots (start-up makes the tablet's ring of
// thousands before any input); a press is found by its time and place before and after the
// ring has come round, and the points after it follow in order.
TEST_F(TabletTest, ARingBuffersSlotsAreMadeAsPointsCome) {
    TMAC_KVTablet::CRingBuffer ring(1000);
    EXPECT_EQ(ring.Room(), 0);
    TSpoolerPoint p;
    for (const int pushed : {100, 2500}) {
        SCOPED_TRACE(std::to_string(pushed) + " points pushed");
        ring.Flush();
        for (int i = 0; i < pushed; ++i) {
            p.h = i;
            p.v = i == pushed - 40 ? 7 : 0;
            p.eventTime = 90;
            p.buttonTransition = i == pushed - 40 ? TSpoolerPoint::kMouseDownTransition
                                                  : TSpoolerPoint::kNoTransition;
            ASSERT_TRUE(ring.Push(&p));
        }
        EXPECT_GE(ring.Room(), std::min(pushed, 1000));
        EXPECT_LE(ring.Room(), pushed < 1000 ? 2 * pushed : 1000);
        ASSERT_TRUE(ring.SetReadPtr(90, pushed - 40, 7));
        for (int want = pushed - 40; want < pushed; ++want) {
            TSpoolerPoint* q = ring.GetNextPoint();
            ASSERT_NE(q, nullptr);
            EXPECT_EQ(q->h, want);
        }
        EXPECT_EQ(ring.GetNextPoint(), nullptr);
        EXPECT_FALSE(ring.SetReadPtr(90, pushed - 41, 0));
    }
}

TEST_F(TabletTest, ProximityEventsQueueAndPointsNeedTheirProximity) {
    PenDevice pen = Pen(kPenHasPressure);
    PenDevice eraser = pen;
    eraser.systemId = 43;
    eraser.pointerType = kTabletPointerEraser;
    DeliverPenProximity(pen, true, 0);
    DeliverPenProximity(pen, false, 0);
    DeliverPenProximity(eraser, true, 0);

    EventRecord e = {};
    TKVTabletEventData d;
    ASSERT_TRUE(TMAC_KVTablet::ProximityChangeHook(e, d));
    EXPECT_EQ(d.proximity, TKVTabletEventData::kEnteringProximity);
    EXPECT_EQ(d.cursorType, 1);
    ASSERT_TRUE(TMAC_KVTablet::ProximityChangeHook(e, d));
    EXPECT_EQ(d.proximity, TKVTabletEventData::kLeavingProximity);
    EXPECT_EQ(d.cursorType, 7);
    // An operating-system event that is not a tablet one leaves the record waiting.
    EventRecord os = {};
    os.what = osEvt;
    os.message = 0x01000000;
    EXPECT_FALSE(TMAC_KVTablet::ProximityChangeHook(os, d));
    os.message = 0xFA000000;
    ASSERT_TRUE(TMAC_KVTablet::ProximityChangeHook(os, d));
    EXPECT_EQ(d.cursorType, 2);  // the eraser end
    EXPECT_FALSE(TMAC_KVTablet::ProximityChangeHook(e, d));
    EXPECT_EQ(d.proximity, TKVTabletEventData::kNoProximity);

    // The eraser is the current device: the pen's points do not match it and are not kept.
    TabletInputEvent point = TabletInputFromPenSample(At(kPenPress, 1, 1, 0));
    point.point.deviceID = TabletDeviceID(42);
    DispatchTabletInputEvent(point);
    TKVTabletPacket k;
    tablet->ReadPacket(k);
    EXPECT_EQ(k.kind, 0);  // still the zeroed last packet

    // Nor are those of a second pointer on the tablet.
    TabletInputEvent prox = TabletInputFromProximity(pen, true, 0);
    prox.proximity.pointerID = 1;
    DispatchTabletInputEvent(prox);
    EXPECT_FALSE(TMAC_KVTablet::HasNewProximityEvent());
}

TEST_F(TabletTest, AWacomDriverIsAskedToResendWhenTheDeviceChanges) {
    PenDevice pen = Pen(kPenHasPressure);
    TabletInputEvent prox = TabletInputFromProximity(pen, true, 0);
    prox.proximity.vendorID = TMAC_KVTablet::kWacomVendorID;
    prox.proximity.vendorPointerType = 0x0802;
    prox.proximity.pointerSerialNumber = 99;
    DispatchTabletInputEvent(prox);
    EXPECT_TRUE(TMAC_KVTablet::IsWacom());
    EventRecord e = {};
    TKVTabletEventData d;
    ASSERT_TRUE(TMAC_KVTablet::ProximityChangeHook(e, d));
    EXPECT_EQ(d.cursorType, 1);
    EXPECT_EQ(d.pointerSerialNumber, 99u);
    EXPECT_EQ(d.vendorPointerType, 0x0802u);

    // Another device's proximity, then the first device's point: the resend replays the last
    // proximity record, which does not name the point's device, so the point is dropped.
    PenDevice other = pen;
    other.systemId = 50;
    TabletInputEvent prox2 = TabletInputFromProximity(other, true, 0);
    prox2.proximity.vendorID = TMAC_KVTablet::kWacomVendorID;
    DispatchTabletInputEvent(prox2);
    ClearProximity();
    TabletInputEvent point = TabletInputFromPenSample(At(kPenPress, 1, 1, 0));
    point.point.deviceID = TabletDeviceID(42);
    DispatchTabletInputEvent(point);
    EXPECT_TRUE(TMAC_KVTablet::HasNewProximityEvent());  // the replayed record
    TKVTabletPacket k;
    tablet->ReadPacket(k);
    EXPECT_EQ(k.kind, 0);
}

TEST(TabletCursorTypes, FollowPointerAndVendorTypes) {
    EXPECT_EQ(TMAC_KVTablet::GetWacomCursorType(kTabletPointerPen, 0), 1);
    EXPECT_EQ(TMAC_KVTablet::GetWacomCursorType(kTabletPointerEraser, 0), 2);
    EXPECT_EQ(TMAC_KVTablet::GetWacomCursorType(kTabletPointerCursor, 0), 3);
    EXPECT_EQ(TMAC_KVTablet::GetWacomCursorType(9, 0), 7);
}

TEST(TabletDriver, OnlyTheProximityResendIsAnswered) {
    unsigned long n = 5;
    char buf[4];
    TAEObject tablet = {FOUR_CHAR_CODE("Tblt"), 1, 0, 0, 0};
    EXPECT_EQ(GetNumberOfTabletsAttached(n), procNotFound);
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(CountTabletObjects(&tablet, nullptr), -1);
    EXPECT_EQ(GetData_ofSize_ofType_ofContext_ForAttribute(nullptr, 4, 0, 1, 0), -1);
    EXPECT_EQ(GetData_ofSize_ofType_ofContext_ForAttribute(buf, 4, 0, 1, 0), procNotFound);
    EXPECT_EQ(SetData_ofSize_ofType_ofContext_ForAttribute(nullptr, 4, 0, 1, 0), -1);
    EXPECT_EQ(GetData_ofSize_ofType_ofTabletObject_ForAttribute(buf, 4, 0, &tablet, 0),
              procNotFound);
    EXPECT_EQ(CreateWacomContextForTablet(1, &n), procNotFound);
    EXPECT_EQ(DestoryWacomContext(1), procNotFound);
    EXPECT_EQ(ResendLastTabletEventofType(FOUR_CHAR_CODE("WeTp")), errAEEventNotHandled);

    AEDesc target;
    ASSERT_EQ(GetTabletDriverTarget(&target), noErr);
    EXPECT_EQ(target.descriptorType, typeApplSignature);
    ASSERT_NE(target.dataHandle, nullptr);
    EXPECT_EQ(std::string(*target.dataHandle, 4), "WaCM");
    AEDisposeDesc(&target);
}

}  // namespace
