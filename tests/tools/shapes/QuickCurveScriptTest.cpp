// A quick curve's recorded shape block read back from a script's text: its size line, then the
// bytes as hex_data lines, white space allowed between the bytes; and a played curve, which
// records its own token alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "document/undo/UndoPerform.h"
#include "editing/selection/FrisketRender.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionState.h"
#include "editing/shapes/ShapeWalker.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/ScriptTokenTesting.h"
#include "tools/shapes/QuickCurve.h"
#include "tools/shapes/ShapeToolFixture.h"

namespace {

using namespace Vexlo::Lumivar::Tools;

class QuickCurveScripts : public ScriptHandlersFile {
protected:
    QuickCurveScripts() : ScriptHandlersFile({proc_quick_curve_data}) {}
};

TEST_F(QuickCurveScripts, TheShapeBlockReadsBackFromItsHexLines) {
    std::string seventy;
    for (int i = 0; i < 70; ++i) {
        char b[3];
        std::snprintf(b, sizeof b, "%02X", i);
        seventy += b;
    }
    const struct {
        const char* line;
        std::string following, expected;
    } cases[] = {
        {"quick_curve_data size 4", "  hex_data  0A 0b0C0D\n", "quick_curve_data size 4\n  hex_data  0A0B0C0D\n"},
        {"quick_curve_data size 70", "  hex_data  " + seventy.substr(0, 80) + "\n  hex_data  " + seventy.substr(80) + "\n",
         "quick_curve_data size 70\n  hex_data  " + seventy.substr(0, 128) + "\n  hex_data  " + seventy.substr(128) +
             "\n"},
        {"quick_curve_data size 0", "", "quick_curve_data size 0\n"},
        {"quick_curve_data size 4", "  hex_data  0A0G0C0D\n", "(refused)"},  // no hex digit
        {"quick_curve_data size 4", "  hex_data  0A0B\n", "(refused)"},      // the block ends early
        {"quick_curve_data size 100000001", "", "(refused)"},
        {"quick_curve_data size -1", "", "(refused)"},
    };
    for (const auto& c : cases) EXPECT_EQ(round_trip_lines(proc_quick_curve_data, kQuickCurveDataToken, c.line, c.following), c.expected) << c.line << " | " << c.following;
}

// A document with a script library to record into.
class QuickCurvePlay : public ShapeToolTest {
protected:
    void SetUp() override {
        ShapeToolTest::SetUp();
        install_selection_undo_services();
        start_script_library(tmp);
    }
    void TearDown() override {
        close_script_library();
        ShapeToolTest::TearDown();
    }
    TestTempFolder tmp;
};

// Played over an active selection, the curve removes the selection as part of its own step: the
// recording holds the curve's token and no deselection after it, and undo brings the selection
// back with the curve gone.
TEST_F(QuickCurvePlay, APlayedCurveRecordsItsOwnTokenAloneAndUndoesWithTheSelection) {
    shape* drawn = shape_maker::Polygon({{10, 10}, {60, 10}, {60, 40}}, true);
    shape_bounds(drawn);
    const std::vector<UInt8> token = recorded_bytes([&] { rec_quick_curve_data(drawn); });
    dispose_cruiser(drawn);
    ASSERT_EQ(token_numbers(token), std::vector<short>{kQuickCurveDataToken});
    make_rect_selection(doc, Rect{5, 5, 20, 30}, 0, false, 2 << 16);  // a path, feathered
    ASSERT_TRUE(is_selection(doc, nullptr));
    const std::vector<UInt8> played = recorded_bytes([&] {
        session_channel r;
        open_reading_channel(r, token);
        token_header h{};
        ASSERT_EQ(session_get_bytes(&r, reinterpret_cast<char*>(&h), 8, kElementHeader), 0);
        EXPECT_TRUE(proc_quick_curve_data(kScriptPlay, &r, &h, nullptr, false));
        session_term(&r);
    });
    EXPECT_FALSE(is_selection(doc, nullptr));
    EXPECT_EQ(countqueue(&doc->children), 1);
    EXPECT_EQ(token_numbers(played), std::vector<short>{kQuickCurveDataToken});
    // Undone, the curve goes and the selection it removed comes back.
    undo(false);
    EXPECT_EQ(countqueue(&doc->children), 0);
    EXPECT_TRUE(is_selection(doc, nullptr));
}

class QuickCurvePoints : public ShapeToolTest {};

// With one point selected, Page Up, Page Down, Home and End move the selection to the point
// before, after, first or last, staying at the ends; with two selected nothing moves.
TEST_F(QuickCurvePoints, TheOneSelectedPointStepsAlongItsShape) {
    shape* s = Add(shape_maker::Polygon({{10, 10}, {60, 10}, {60, 40}, {10, 40}}, true));
    control_point* cp = shape_points(s);
    auto selected = [&] {
        std::vector<short> out;
        for (short i = 0; i < s->count; ++i)
            if (cp[i].flags & kCPSelected) out.push_back(i);
        return out;
    };
    cp[1].flags |= kCPSelected;
    const struct {
        void (*step)();
        std::vector<short> then;
    } cases[] = {
        {quick_curve_next_point, {2}}, {quick_curve_next_point, {3}}, {quick_curve_next_point, {3}},
        {quick_curve_prev_point, {2}}, {quick_curve_start_point, {0}}, {quick_curve_prev_point, {0}},
        {quick_curve_end_point, {3}},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        cases[k].step();
        EXPECT_EQ(selected(), cases[k].then) << "step " << k;
    }
    EXPECT_EQ(Count(&doc->undo_queue), 0);
    cp[0].flags |= kCPSelected;
    quick_curve_next_point();
    EXPECT_EQ(selected(), (std::vector<short>{0, 3}));
}

}  // namespace
