/*
 * Checks which cursor number shows for a tool and its modifier keys. The fixture routes the tool
 * services' cursor hook to the host's own function, so one test calls that function directly and
 * the other reaches it through the current tool's tracking. Cursor state is forgotten around each
 * case, so no result leans on the one before.
 */
#include "app/hosts/FloaterCursor.h"

#include <gtest/gtest.h>

#include "tools/cursor/CCursor.h"
#include "tools/selector/ToolSelector.h"
#include "tools/shapes/PointTools.h"
#include "tools/shapes/ShapeTool.h"
#include "tools/shapes/VertexEditing.h"
#include "tools/text/TextTool.h"

namespace {

using namespace Vexlo::Lumivar::Tools;
using Vexlo::Lumivar::CCursor;

class FloaterCursor : public ::testing::Test {
protected:
    void SetUp() override {
        register_shape_tools();
        register_point_tools();
        register_vertex_editing();
        register_text_tool();
        forget_floater_cursor_state();
        saved_ = tool_services();
        ToolServices t = saved_;
        // Only this hook is replaced; the other services stay as they were, and TearDown puts the
        // whole saved set back.
        t.set_floater_cursor_and_palettes = set_floater_cursor_and_palettes;
        install_tool_services(&t);
    }
    void TearDown() override {
        CToolSelector::Instance().SetNewTool(1);
        forget_floater_cursor_state();
        install_tool_services(&saved_);
    }
    ToolServices saved_;
    static short HoverWith(short tool, UInt32 mods) {
        // Going through tool 1 first makes the next call a real change of tool even when the same
        // one is asked for twice.
        CToolSelector::Instance().SetNewTool(1);
        EXPECT_EQ(CToolSelector::Instance().SetNewTool(tool), tool);
        // Starting from the arrow keeps a cursor left by an earlier hover from passing as this
        // one's result.
        CCursor::set_cursor(CCursor::kArrow);
        DocEvent e(nullptr);
        e.modifiers = mods;
        set_floater_cursor_and_palettes(e);
        return CCursor::current();
    }
};

// Each shape, text and path tool shows its cursor; with the command key every one shows the
// shape selection's, which a command-press picks with; letting the key go gives the tool's back.
TEST_F(FloaterCursor, EachToolHasItsCursorAndCommandShowsTheShapeSelections) {
    const struct {
        short tool;
        short cursor;
    } cases[] = {{13, 2}, {14, 2}, {18, 2}, {15, 2}, {17, 145}, {20, 154}};
    for (const auto& c : cases) {
        forget_floater_cursor_state();
        EXPECT_EQ(HoverWith(c.tool, 0), c.cursor) << c.tool;
        EXPECT_EQ(HoverWith(c.tool, cmdKey), 144) << c.tool;
        DocEvent e(nullptr);
        // Nothing is reset before this call, so the function itself must leave 144 and return to,
        // say, 145 for tool 17.
        set_floater_cursor_and_palettes(e);  // the key let go
        EXPECT_EQ(CCursor::current(), c.cursor) << c.tool;
    }
}

TEST_F(FloaterCursor, ToolsHoverThroughItWithOptionForTheDropper) {
    const struct {
        short tool;
        UInt32 mods;
        short cursor;
    } cases[] = {{13, 0, 2}, {13, optionKey, 204}, {13, cmdKey, 144}, {17, 0, 145}, {18, 0, 161},
                 {19, 0, 162}, {18, cmdKey, 144}, {18, optionKey, 204}, {15, optionKey, 204}, {20, 0, 154}};
    for (const auto& c : cases) {
        forget_floater_cursor_state();
        CToolSelector::Instance().SetNewTool(1);
        ASSERT_EQ(CToolSelector::Instance().SetNewTool(c.tool), c.tool);
        CCursor::set_cursor(CCursor::kArrow);
        DocEvent e(nullptr);
        e.modifiers = c.mods;
        // Tool 18 ends at 161 here but at 2 when the function is called directly, so the tool's
        // own tracking matters too.
        CToolSelector::GetCurrentTool()->OnTrackCursor(e);
        EXPECT_EQ(CCursor::current(), c.cursor) << c.tool << " " << c.mods;
    }
}

}  // namespace
