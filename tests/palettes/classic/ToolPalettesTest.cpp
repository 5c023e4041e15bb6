#include "palettes/classic/ClassicPalettes.h"

#include <gtest/gtest.h>

#include "tools/selector/ToolSelection.h"
#include "tools/selector/ToolSelector.h"

using Vexlo::Lumivar::Tools::CToolSelector;

namespace {

class ToolPalettes : public ::testing::Test {
protected:
    void SetUp() override {
        init_tool_palettes();
        ToolSelectionServices s;
        fill_palette_tool_selection_services(s);
        install_tool_selection_services(&s);
        CToolSelector::Instance().SetNewTool(1);
    }
    void TearDown() override {
        CToolSelector::Instance().SetNewTool(1);
        install_tool_selection_services(nullptr);
        CPaletteMgr::DisposeAll();
    }
    static short ToolboxButton() { return CPaletteMgr::GetAt(1)->states[0].groups[0].selected; }
};

TEST_F(ToolPalettes, TheToolboxAndTheToolOptionsPageFollowTheTool) {
    palette* options = CPaletteMgr::GetAt(3);
    ASSERT_NE(options, nullptr);
    set_tool(14);
    EXPECT_EQ(CToolSelector::CurrentTool(), 14);
    EXPECT_EQ(options->state, 9);
    EXPECT_EQ(options->current().groups[0].selected, 2);
    EXPECT_EQ(ToolboxButton(), 13);
    // The toolbox button of a tool pressed.
    set_tool_toolbox(30);
    EXPECT_EQ(CToolSelector::CurrentTool(), 31);
    EXPECT_EQ(options->state, 1);
    EXPECT_EQ(ToolboxButton(), 30);
    // Shape selection in object mode shares the shape selection's button.
    set_tool(34);
    EXPECT_EQ(options->state, 14);
    EXPECT_EQ(options->current().groups[0].selected, 4);
    EXPECT_EQ(ToolboxButton(), 15);
    EXPECT_EQ(last_update_value(147), 15);
}

TEST_F(ToolPalettes, WithoutTheToolOptionsPaletteNoToolChanges) {
    CPaletteMgr::DisposeAll();
    set_tool(5);
    EXPECT_EQ(CToolSelector::CurrentTool(), 1);
    EXPECT_EQ(CPaletteMgr::GetCount(), 0u);
}

}  // namespace
