// Brush tracking settings as the settings file stores them: used only when whole and in range.
#include <gtest/gtest.h>

#include "tools/stroke/BrushTracking.h"

namespace {

TEST(BrushTracking, AStoredRecordIsUsedOnlyWhenWholeAndInRange) {
    struct Case {
        BTST_resource record;
        long size;
        bool used;
    };
    const BTST_resource good{0x20000, 0x8000, 0x4000, 0x18000};
    const Case cases[] = {
        {good, 16, true},
        {good, 12, false},                                    // cut short
        {good, 20, false},                                    // longer than the record
        {{0x20000, 0x8000, 0, 0x18000}, 16, false},           // a pressure scale of 0
        {{0x20000, 0x8000, -0x4000, 0x18000}, 16, false},     // negative scale
        {{0x20000, 0x8000, 0x20000, 0x18000}, 16, false},     // pressure scale above 1.0
        {{0x20000, 0x8000, 0x4000, 5 * 0x10000}, 16, false},  // power beyond 4.0
        {{0, 0x8000, 0x4000, 0x18000}, 16, false},            // velocity scale 0
        {{6554, -4 * 0x10000, 655, 4 * 0x10000}, 16, true},   // the ends of the ranges
    };
    for (const Case& c : cases) {
        vscale = vpower = pscale = ppower = 1;
        EXPECT_EQ(use_brushtracking_record(&c.record, c.size), c.used);
        if (c.used) {
            EXPECT_EQ(pscale, c.record.pscale);
            EXPECT_EQ(ppower, c.record.ppower);
            EXPECT_EQ(vscale, c.record.vscale);
        } else {
            EXPECT_EQ(vscale, kDefaultVScale);
            EXPECT_EQ(vpower, kDefaultVPower);
            EXPECT_EQ(pscale, kDefaultPScale);
            EXPECT_EQ(ppower, kDefaultPPower);
        }
    }
    // No record at all: the defaults.
    EXPECT_FALSE(use_brushtracking_record(nullptr, 0));
    EXPECT_EQ(pscale, kDefaultPScale);
    BTST_resource back{};
    read_brushtracking_settings(&back);
    EXPECT_EQ(back.ppower, kDefaultPPower);
}

}  // namespace
