#include <gtest/gtest.h>

#include <cmath>

#include "tools/stroke/BrushTracking.h"

namespace {

constexpr SInt32 kPx = 65536;

TEST(BrushTrackingStroke, TheHardestPressBecomesFullAndTheAverageHalf) {
    BrushTrackingStroke s;
    // Speeds 2, 4 and 6 pixels a tick; pressures 0.2, 0.4, 0.6 of full.
    s.add(0, 0, 0x3333, 0);
    EXPECT_EQ(s.add(2 * kPx, 0, 0x3333, 1), 2 * kPx);
    EXPECT_EQ(s.add(6 * kPx, 0, 0x6666, 2), 4 * kPx);
    EXPECT_EQ(s.add(12 * kPx, 0, 0x9999, 3), 6 * kPx);
    BTST_resource r{1, 2, 3, 4};
    ASSERT_TRUE(s.derive(r));
    EXPECT_EQ(r.vscale, 6 * kPx);
    EXPECT_EQ(r.vpower, SInt32(std::trunc(0.5 + 65536 * std::log(0.5) / std::log(4.0 / 6.0))));
    EXPECT_EQ(r.pscale, 0x9999);
    EXPECT_EQ(r.ppower, SInt32(std::trunc(0.5 + 65536 * std::log(0.5) / std::log(0x6666 / double(0x9999)))));
}

TEST(BrushTrackingStroke, StrokesThatTellNothingChangeNothing) {
    const BTST_resource before{kDefaultVScale, kDefaultVPower, kDefaultPScale, kDefaultPPower};
    {
        // Points of one tick count no speed.
        BrushTrackingStroke s;
        for (int i = 0; i < 5; ++i) EXPECT_EQ(s.add(i * kPx, 0, 0x1000 * i, 7), -1);
        BTST_resource r = before;
        EXPECT_FALSE(s.derive(r));
        EXPECT_EQ(r.pscale, before.pscale);
    }
    {
        // A constant press and a constant speed: mean equals maximum for both pairs.
        BrushTrackingStroke s;
        for (int i = 0; i < 5; ++i) s.add(3 * i * kPx, 0, 0x8000, i);
        BTST_resource r = before;
        EXPECT_FALSE(s.derive(r));
        EXPECT_EQ(r.vscale, before.vscale);
        EXPECT_EQ(r.ppower, before.ppower);
    }
    {
        // A point from before the previous one restarts the measure and is not counted.
        BrushTrackingStroke s;
        s.add(0, 0, 0x8000, 10);
        EXPECT_EQ(s.add(kPx, 0, 0x8000, 5), -1);
        EXPECT_EQ(s.count(), 0);
    }
}

TEST(BrushTrackingStroke, DerivedValuesAreHeldToThePagesRanges) {
    BrushTrackingStroke s;
    // A huge speed next to a crawl, and a press of almost nothing beside none.
    s.add(0, 0, 1, 0);
    s.add(5000 * kPx, 0, 1, 1);
    s.add(5000 * kPx + 1, 0, 0, 2);
    BTST_resource r{};
    ASSERT_TRUE(s.derive(r));
    EXPECT_EQ(r.vscale, kMostVScale);
    EXPECT_GE(r.vpower, -kMostPower);
    EXPECT_LE(r.vpower, kMostPower);
    EXPECT_EQ(r.pscale, kLeastPScale);
    EXPECT_TRUE(brushtracking_record_usable(&r, sizeof r));
}

}  // namespace
