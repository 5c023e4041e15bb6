// The point spooler: its pressure table, how packets become stroke values, and the stroke's
// reading protocol, over a tablet of the test's own.
#include <gtest/gtest.h>

#include <deque>

#include "brushes/library/BrushControlValues.h"
#include "brushes/library/CurrentBrush.h"
#include "platform/core/FixMath.h"
#include "tools/stroke/BrushTracking.h"
#include "tools/stroke/PointSpooler.h"

namespace {

class QueuedTablet : public TKVTablet {
public:
    explicit QueuedTablet(UInt16 levels) {
        mHasTablet = true;
        mPressureLevels = levels;
    }
    bool SyncOSMouseDown(long, long, long) override { return synced; }
    bool ReadPacket(TKVTabletPacket& packet) override {
        ++reads;
        if (packets.empty()) return false;
        packet = packets.front();
        packets.pop_front();
        return true;
    }
    bool ReadHoverPacket(TKVTabletPacket&) override { return false; }
    void SetLevels(UInt16 levels) { mPressureLevels = levels; }

    bool synced = true;
    int reads = 0;
    std::deque<TKVTabletPacket> packets;
};

TKVTabletPacket pen(SInt16 pressure, bool down = true) {
    TKVTabletPacket p{};
    p.kind = kKVTabletPacket;
    p.buttonDown = down;
    p.pressureValid = true;
    p.pressure = pressure;
    p.h = 100;
    p.v = 50;
    p.eventTime = 77;
    return p;
}

class Spooler : public ::testing::Test {
protected:
    void SetUp() override {
        saved = {pscale, ppower};
        tablet = &device;
        wacom_available = true;
    }
    void TearDown() override {
        pscale = saved.first;
        ppower = saved.second;
        CSpooler::dispose();
        tablet = nullptr;
        wacom_available = false;
        bdef = BrushDefinition();
    }
    CSpooler& spooler() { return *CSpooler::getInstance(); }

    QueuedTablet device{4096};
    std::pair<SInt32, SInt32> saved;
};

TEST_F(Spooler, ThePressureTableFollowsScaleAndPower) {
    // Identity with both at 1.0: entry i is the ratio i / n.
    pscale = ppower = 0x10000;
    device.SetLevels(1024);
    spooler().tableCalc(true);
    const auto& table = spooler().pressureTable();
    ASSERT_EQ(table.size(), 1024u);
    for (int i : {0, 1, 511, 1000, 1023})
        EXPECT_EQ(table[size_t(i)], FixRatio(short(i), 1023)) << i;

    // The start-up defaults: every level from 28 % of the range up is full pressure, and the
    // lightest levels, whose base is 20/65536 or less, are exactly 0.
    pscale = kDefaultPScale;
    ppower = kDefaultPPower;
    spooler().tableCalc(true);
    for (int i : {290, 500, 1023}) EXPECT_EQ(table[size_t(i)], 0x10000) << i;
    EXPECT_LT(table[200], 0x10000);
    EXPECT_EQ(table[0], 0);
    EXPECT_GT(table[200], table[100]);

    // One or two levels give a two-entry table of 1.0.
    for (UInt16 levels : {UInt16(1), UInt16(2)}) {
        device.SetLevels(levels);
        spooler().tableCalc(false);
        ASSERT_EQ(spooler().pressureTable().size(), 2u);
        EXPECT_EQ(spooler().pressureTable()[0], 0x10000);
        EXPECT_EQ(spooler().pressureTable()[1], 0x10000);
    }
}

TEST_F(Spooler, TheTableIsRebuiltOnlyWhenAskedOrTheLevelsChange) {
    pscale = ppower = 0x10000;
    spooler().tableCalc(false);
    const SInt32 before = spooler().pressureTable()[2048];
    ppower = 0x20000;
    spooler().tableCalc(false);  // same tablet: untouched
    EXPECT_EQ(spooler().pressureTable()[2048], before);
    spooler().tableCalc(true);  // refilled in place
    EXPECT_NEAR(spooler().pressureTable()[2048], before * double(before) / 65536.0, 2.0);
}

TEST_F(Spooler, RawLevelsOutsideTheTableAreClampedAndNoTableMapsLinearly) {
    pscale = ppower = 0x10000;
    spooler().tableCalc(true);
    const auto& table = spooler().pressureTable();
    EXPECT_EQ(spooler().pressureOfLevel(-5), table.front());
    EXPECT_EQ(spooler().pressureOfLevel(32000), table.back());
    EXPECT_EQ(spooler().pressureOfLevel(4095), 0x10000);
    // Without a tablet no table is built: the level is a plain share of the 4096 levels.
    CSpooler::dispose();
    wacom_available = false;
    spooler().tableCalc(true);
    EXPECT_TRUE(spooler().pressureTable().empty());
    EXPECT_EQ(spooler().pressureOfLevel(4095), 0x10000);
    EXPECT_EQ(spooler().pressureOfLevel(0), 0);
    EXPECT_EQ(spooler().pressureOfLevel(9999), 0x10000);
    EXPECT_NEAR(spooler().pressureOfLevel(2047), 0x8000, 20);
}

TEST_F(Spooler, APacketWithoutPenValuesTakesTheMouseValues) {
    bdef.mouse_tilt = 0.25f;
    bdef.mouse_bearing = 0.5f;
    const Fixed pressure = global_mouse_pressure, wheel = global_mouse_wheel;
    global_mouse_pressure = 0x6000;
    global_mouse_wheel = 0x3000;
    TKVScaledTabletPacket p{};
    p.raw.kind = kKVMousePacket;
    p.raw.eventTime = 1234;
    p.x = 10.5;
    p.y = 20.25;
    SInt32 v[8] = {};
    spooler().convertPacket(p, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
    EXPECT_EQ(v[0], SInt32(10.5 * 65536));
    EXPECT_EQ(v[1], SInt32(20.25 * 65536));
    EXPECT_EQ(v[2], 0x6000);
    EXPECT_EQ(v[3], 1234);
    EXPECT_EQ(v[4], 0x4000);
    EXPECT_EQ(v[5], 0x8000);
    EXPECT_EQ(v[6], 0x3000);
    EXPECT_EQ(v[7], 0);
    // A pen's own tilt, bearing, wheel and rotation.
    p.raw.tiltValid = p.raw.tangentialPressureValid = p.raw.rotationValid = true;
    p.tilt = 0.5;
    p.bearing = 0.75;
    p.wheel = 1.0;
    p.rotation = 0.125;
    spooler().convertPacket(p, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
    EXPECT_EQ(v[4], 0x8000);
    EXPECT_EQ(v[5], 0xC000);
    EXPECT_EQ(v[6], 0x10000);
    EXPECT_EQ(v[7], 0x2000);
    global_mouse_pressure = pressure;
    global_mouse_wheel = wheel;
}

TEST_F(Spooler, AStrokeReadsUntilTheReleaseAndNothingAfterIt) {
    pscale = ppower = 0x10000;
    device.packets = {pen(4095), pen(2048), pen(100, false), pen(4095)};
    ASSERT_TRUE(spooler().mouseDown(Point{0, 0}, 77));
    SInt32 v[8] = {};
    auto read = [&] {
        return spooler().dragEvent(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], nullptr);
    };
    EXPECT_TRUE(read());
    EXPECT_EQ(v[2], 0x10000);
    EXPECT_TRUE(read());
    EXPECT_TRUE(spooler().notDoneStroke());
    // The release packet is converted, but the call answers false and the stroke is done.
    EXPECT_FALSE(read());
    EXPECT_EQ(v[2], spooler().pressureOfLevel(100));
    EXPECT_FALSE(spooler().notDoneStroke());
    const int reads = device.reads;
    EXPECT_FALSE(read());
    EXPECT_EQ(device.reads, reads);
    // A press the tablet cannot find reads no packet at all.
    device.synced = false;
    EXPECT_FALSE(spooler().mouseDown(Point{0, 0}, 78));
    EXPECT_FALSE(read());
    EXPECT_EQ(device.reads, reads);
}

}  // namespace
