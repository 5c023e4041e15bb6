#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "BrushLab/creator/BLSettings.h"

namespace {

BLSettings Stored() {
    BLSettings s;
    std::memset(&s, 0, sizeof s);
    s.version = 1;
    s.currentTab = 1;
    s.randomAmount = 0.5f;
    s.windowRect = Rect{100, 50, 700, 900};
    return s;
}

TEST(BLSettingsRecord, OnlyAWholeRecordOfAKnownVersionIsRead) {
    const BLSettings s = Stored();
    std::vector<unsigned char> bytes(sizeof s + 1);
    std::memcpy(bytes.data(), &s, sizeof s);
    BLSettings out = Stored();
    out.currentTab = 2;
    EXPECT_FALSE(read_bl_settings(bytes.data(), sizeof s - 1, out));
    EXPECT_FALSE(read_bl_settings(bytes.data(), sizeof s + 1, out));
    EXPECT_FALSE(read_bl_settings(nullptr, sizeof s, out));
    EXPECT_EQ(out.currentTab, 2);
    BLSettings old = s;
    old.version = 0;
    EXPECT_FALSE(read_bl_settings(&old, sizeof old, out));
    ASSERT_TRUE(read_bl_settings(bytes.data(), sizeof s, out));
    EXPECT_EQ(out.currentTab, 1);
}

TEST(BLSettingsRecord, ATabOutsideTheThreeAndAWindowOffTheMonitorAreMended) {
    const Rect monitor{22, 0, 1024, 1280};
    struct Case {
        Rect stored;
        Rect expected;
    } cases[] = {
        {{100, 50, 700, 900}, {100, 50, 700, 900}},        // fits: kept
        {{-500, -900, 100, -100}, {22, 0, 622, 800}},     // off the top left
        {{900, 2000, 1000, 2100}, {467, 543, 1024, 1280}}, // off the bottom right, too small
        {{0, 0, 32000, 32000}, {22, 0, 1024, 1280}},       // larger than the monitor
        {{300, 300, 200, 200}, {300, 300, 857, 1037}},      // inside out
    };
    for (const Case& c : cases) {
        BLSettings s = Stored();
        s.windowRect = c.stored;
        sanitize_bl_settings(s, monitor, 0);
        const Rect& r = s.windowRect;
        EXPECT_EQ((std::vector<short>{r.top, r.left, r.bottom, r.right}),
                  (std::vector<short>{c.expected.top, c.expected.left, c.expected.bottom, c.expected.right}))
            << c.stored.top << "," << c.stored.left;
    }
    for (SInt32 tab : {-1, 3, 1000000}) {
        BLSettings s = Stored();
        s.currentTab = tab;
        sanitize_bl_settings(s, monitor, 2);
        EXPECT_EQ(s.currentTab, 2) << tab;
    }
    BLSettings s = Stored();
    s.randomAmount = std::nanf("");
    s.paletteCount = 99;
    s.transposerCategory[0] = 200;
    sanitize_bl_settings(s, monitor, 0);
    EXPECT_EQ(s.currentTab, 1);
    EXPECT_EQ(s.randomAmount, 0.0f);
    EXPECT_EQ(s.paletteCount, 20);
    EXPECT_EQ(s.transposerCategory[0], 63);
}

}  // namespace
