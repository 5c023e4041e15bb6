// Strokes kept by name: which stored layouts are read and what they give, and the pen values a
// stroke takes from the saved stroke while the stroke-data switch is on.
#include "tools/stroke/StoredStrokes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tools/stroke/StrokeTokens.h"

namespace {

using namespace Vexlo::Lumivar::Tools;

// Lays out a stroke as stored: a two-byte count, then the points as four-byte values, eight in a
// 32-byte point and seven in a 28-byte one. The count is written as given, independently of the
// points that follow, so the two can be made to disagree.
std::vector<UInt8> stored(SInt16 count, size_t point_size, size_t points, size_t extra = 0) {
    std::vector<UInt8> bytes(2 + point_size * points + extra, 0);
    std::memcpy(bytes.data(), &count, 2);
    for (size_t p = 0; p < points; ++p)
        for (size_t v = 0; v < point_size / 4; ++v) {
            // Each value names its place: point index 4 starts at 501, its seventh value is 507
            // and its eighth 508.
            const SInt32 value = SInt32(100 * (p + 1) + v + 1);
            std::memcpy(bytes.data() + 2 + point_size * p + 4 * v, &value, 4);
        }
    return bytes;
}

TEST(StoredStrokes, OnlyAStrokeOfExactlyItsCountsSizeIsTaken) {
    struct Case {
        const char* what;
        SInt16 count;
        size_t point_size, points, extra;
        bool taken;
    };
    // A stroke is taken when its size is exactly 2 + 32n or 2 + 28n for its count n. Five full
    // points take 162 bytes; a count of 6 would need 194 or 170, and a count of 4 would need 130
    // or 114, so both are refused.
    const Case cases[] = {
        {"five full points", 5, 32, 5, 0, true},
        {"five old points", 5, 28, 5, 0, true},
        {"no points", 0, 32, 0, 0, true},
        {"the capacity", kSavedStrokeCapacity, 32, kSavedStrokeCapacity, 0, true},
        {"a count larger than its points", 6, 32, 5, 0, false},
        {"a count smaller than its points", 4, 32, 5, 0, false},
        {"a byte more", 5, 32, 5, 1, false},
        {"a byte more of old points", 5, 28, 5, 1, false},
        {"a negative count", -5, 32, 0, 0, false},
        {"more than the capacity", kSavedStrokeCapacity + 1, 28, kSavedStrokeCapacity + 1, 0, false},
    };
    for (const Case& c : cases) {
        const std::vector<UInt8> bytes = stored(c.count, c.point_size, c.points, c.extra);
        // The 7s and the count of 99 are markers: a refused stroke must leave both outputs
        // untouched, and a taken one must write no point beyond its count.
        std::vector<BrushSavePnt> points(kSavedStrokeCapacity, BrushSavePnt{7, 7, 7, 7, 7, 7, 7, 7});
        short count = 99;
        EXPECT_EQ(read_stored_stroke(bytes.data(), bytes.size(), &count, points.data()), c.taken) << c.what;
        if (!c.taken) {
            EXPECT_EQ(count, 99) << c.what;
            EXPECT_EQ(points[0].h, 7) << c.what;
            continue;
        }
        EXPECT_EQ(count, c.count) << c.what;
        if (c.points == 0) continue;
        EXPECT_EQ(points[4].h, 501) << c.what;
        EXPECT_EQ(points[4].wheel, 507) << c.what;
        // The shorter layout has no eighth value, so rotation must be set to 0 rather than keep
        // the marker 7.
        EXPECT_EQ(points[4].rotation, c.point_size == 32 ? 508 : 0) << c.what;
        if (c.points < points.size()) {
            EXPECT_EQ(points[c.points].h, 7) << c.what;  // none past the count
        }
    }
}

TEST(StoredStrokes, AHandleRoundTripsAndNullArgumentsDoNothing) {
    std::vector<BrushSavePnt> points(3);
    for (int i = 0; i < 3; ++i) points[size_t(i)] = {i << 16, 2, 3, 4, 5, 6, 7, 8 + i};
    Handle h = stored_stroke_handle(points.data(), 3);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetHandleSize(h), 2 + 3 * 32);
    std::vector<BrushSavePnt> back(kSavedStrokeCapacity);
    short count = 0;
    // Reading leaves the handle alive: it is passed in again below and disposed of by the test
    // itself.
    EXPECT_TRUE(set_stroke_array(h, &count, back.data()));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(back[2].h, 2 << 16);
    EXPECT_EQ(back[2].rotation, 10);
    EXPECT_FALSE(set_stroke_array(h, nullptr, back.data()));
    EXPECT_FALSE(set_stroke_array(h, &count, nullptr));
    EXPECT_FALSE(set_stroke_array(nullptr, &count, back.data()));
    DisposeHandle(h);
    // Zero points give no handle at all, although a stored count of 0 is accepted when read.
    EXPECT_EQ(stored_stroke_handle(points.data(), 0), nullptr);
}

TEST(StoredStrokes, AStrokeTakesItsPenValuesFromTheSavedStrokeWhileTheSwitchIsOn) {
    // The saved stroke and its switch are globals, so the count and the switch are put back to 0
    // at the end for the tests that follow.
    nstroke = 2;
    stroke_array[0] = {0, 0, 0, 0x4000, 11, 12, 13, 14};
    stroke_array[1] = {0, 0, 0, 0x8000, 21, 22, 23, 24};
    const BrushSavePnt pen{5 << 16, 6 << 16, 77, 0x10000, 1, 1, 1, 1};
    BrushSavePnt p = pen;
    // The first flag marks a stroke's first point and restarts at saved point 0; later calls step
    // on by one. The second flag marks a replay.
    take_saved_stroke_values(p, true, false);
    EXPECT_EQ(p.pressure, 0x10000);  // the switch is off
    use_stroke_data = 1;
    take_saved_stroke_values(p, true, false);
    EXPECT_EQ(p.h, pen.h);
    EXPECT_EQ(p.time, 77);
    EXPECT_EQ(p.pressure, 0x4000);
    EXPECT_EQ(p.rotation, 14);
    p = pen;
    take_saved_stroke_values(p, false, false);
    EXPECT_EQ(p.pressure, 0x8000);
    EXPECT_EQ(p.tilt, 21);
    p = pen;
    take_saved_stroke_values(p, false, false);  // past the saved points
    // Two points are saved and this is the third call: pressure falls to 0 while the other pen
    // values stay those of the last saved point, here bearing 22.
    EXPECT_EQ(p.pressure, 0);
    EXPECT_EQ(p.bearing, 22);
    p = pen;
    take_saved_stroke_values(p, true, true);  // a replay keeps its own values
    EXPECT_EQ(p.pressure, 0x10000);
    take_saved_stroke_values(p, true, false);  // a new stroke starts over
    EXPECT_EQ(p.pressure, 0x4000);
    use_stroke_data = 0;
    nstroke = 0;
}

}  // namespace
