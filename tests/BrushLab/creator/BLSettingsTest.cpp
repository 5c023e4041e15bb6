/*
 * Checks the stored BrushLab settings record, from its raw bytes to the palette order it keeps.
 * Reading takes a record only at its exact size and a known version, and a refused one leaves the
 * caller's tab alone. Sanitizing pulls the tab, the window and other numbers into range. Two
 * further functions store the order of the palette tabs and restore it.
 */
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
    // One byte more than the record, so the oversized length still lies inside the buffer.
    std::vector<unsigned char> bytes(sizeof s + 1);
    std::memcpy(bytes.data(), &s, sizeof s);
    BLSettings out = Stored();
    // Differs from the stored tab 1, so a refused read that wrote the tab would show.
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
    // A window that fits the monitor keeps its size: 600 by 800 off the top left moves to 22, 0,
    // 622, 800. The too small and the inside-out ones become 557 high and 737 wide, so the
    // bottom-right case starts at 1024 - 557 = 467 and 1280 - 737 = 543.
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
        // The third argument is the tab used in place of one outside 0 to 2.
        sanitize_bl_settings(s, monitor, 2);
        EXPECT_EQ(s.currentTab, 2) << tab;
    }
    BLSettings s = Stored();
    // NaN compares false with both ends of a range, so a clamp by comparisons alone could let it
    // through.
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

TEST(BLSettingsRecord, APaletteStateOrderReordersTheTabsAndNoMore) {
    const std::vector<SInt32> tabs = {12, 13, 24, 1, 14};
    struct Case {
        const char* what;
        std::vector<SInt32> stored;
        SInt32 count, current;
        std::vector<SInt32> order;
        SInt32 madeCurrent;
    } cases[] = {
        {"another order", {24, 1, 12, 13, 14}, 5, 1, {24, 1, 12, 13, 14}, 1},
        {"an id of no tab is skipped", {9999, 14}, 2, 9999, {12, 14, 24, 1, 13}, -1},
        {"a count past the record and the tabs", {14, 13}, 0x7FFF, 13, {14, 13, 24, 1, 12}, 13},
        {"a negative count", {14}, -4, 14, {12, 13, 24, 1, 14}, -1},
    };
    for (const Case& c : cases) {
        BLSettings s;
        std::memset(&s, 0, sizeof s);
        // The slots past the stored ids name no tab.
        for (SInt32& id : s.paletteIDs) id = 777;
        std::copy(c.stored.begin(), c.stored.end(), s.paletteIDs);
        s.paletteCount = c.count;
        s.currentPalette = c.current;
        std::vector<SInt32> order = tabs;
        SInt32 current = -1;
        // A stored id that names a tab is swapped into its position. With 9999 and 14 stored,
        // position 0 keeps 12, then 14 changes places with 13, giving 12, 14, 24, 1, 13.
        restore_palette_state_order(s, order, current);
        EXPECT_EQ(order, c.order) << c.what;
        EXPECT_EQ(current, c.madeCurrent) << c.what;
    }
    // At most 20 positions are stored.
    std::vector<SInt32> many(25);
    for (size_t i = 0; i < many.size(); ++i) many[i] = SInt32(i + 1);
    BLSettings s;
    std::memset(&s, 0, sizeof s);
    store_palette_state_order(many, 7, s);
    EXPECT_EQ(s.paletteCount, 20);
    EXPECT_EQ(s.paletteIDs[19], 20);
    EXPECT_EQ(s.currentPalette, 7);
}
