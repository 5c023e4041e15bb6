#include "palettes/classic/ClassicPalettes.h"

#include <gtest/gtest.h>

#include "SourceTree.h"
#include "palettes/classic/CompiledInterface.h"
#include "platform/testing/ProgramResources.h"

#include "platform/events/CarbonEvents.h"
#include "platform/events/EventInput.h"
#include "platform/events/Events.h"
#include "platform/tablet/TabletEvents.h"
#include "platform/testing/EventTesting.h"
#include "platform/ui/WindowsInternal.h"
#include "tools/selector/ToolSelection.h"
#include "tools/selector/ToolSelector.h"
#include "window/display/Monitors.h"

using Vexlo::Lumivar::Tools::CToolSelector;

namespace {

class ToolPalettes : public ::testing::Test {
protected:
    void SetUp() override {
        ToolSelectionServices s;
        fill_palette_tool_selection_services(s);
        install_tool_selection_services(&s);
        install_tool_palette_listeners();
        // The program's own palettes, without their windows.
        const ResFileRefNum file = OpenProgramResourcesForTest(ProgramResourcesPath());
        ASSERT_NE(file, kResFileNotOpened);
        set_application_resource_file(file);
        set_palette_windows_enabled(false);
        ASSERT_TRUE(restore_new_interface_data(file));
        CToolSelector::Instance().SetNewTool(1);
    }
    void TearDown() override {
        CToolSelector::Instance().SetNewTool(1);
        install_tool_selection_services(nullptr);
        dispose_classic_palettes();
        set_palette_windows_enabled(true);
        CloseAllResFiles();
    }
    static short ToolboxButton() { return first_shown_group(CPaletteMgr::GetAt(1))->value; }
    static short OptionsButton() { return first_shown_group(CPaletteMgr::GetAt(3))->value; }
};

TEST_F(ToolPalettes, TheToolboxAndTheToolOptionsPageFollowTheTool) {
    palette* options = CPaletteMgr::GetAt(3);
    ASSERT_NE(options, nullptr);
    set_tool(14);
    EXPECT_EQ(CToolSelector::CurrentTool(), 14);
    EXPECT_EQ(options->current_state_number, 9);
    EXPECT_EQ(OptionsButton(), 2);
    EXPECT_EQ(ToolboxButton(), 13);
    // The toolbox button of a tool pressed.
    set_tool_toolbox(30);
    EXPECT_EQ(CToolSelector::CurrentTool(), 31);
    EXPECT_EQ(options->current_state_number, 1);
    EXPECT_EQ(ToolboxButton(), 30);
    // Shape selection in object mode shares the shape selection's button.
    set_tool(34);
    EXPECT_EQ(options->current_state_number, 14);
    EXPECT_EQ(OptionsButton(), 4);
    EXPECT_EQ(ToolboxButton(), 15);
    EXPECT_EQ(last_update_value(147), 15);
}

TEST_F(ToolPalettes, WithoutTheToolOptionsPaletteNoToolChanges) {
    dispose_classic_palettes();
    set_tool(5);
    EXPECT_EQ(CToolSelector::CurrentTool(), 1);
    EXPECT_EQ(CPaletteMgr::GetCount(), 0);
}

class ToolboxPopUp : public ToolPalettes {
protected:
    void SetUp() override {
        ToolPalettes::SetUp();
        WMResetForTests();
        TestResetEvents();
        SetMouseCoalescingEnabled(false);
        SetScreenSize(1280, 1024, 20);
        Monitors::instance().recalculate();
    }
    void TearDown() override {
        TestResetEvents();
        WMResetForTests();
        ToolPalettes::TearDown();
    }
    static void Mouse(UInt32 kind, short h, short v) {
        MouseInput in;
        in.kind = kind;
        in.x = h;
        in.y = v;
        InputMouse(in);
    }
};

TEST_F(ToolboxPopUp, TheRowOfASlotChoosesOneOfItsTools) {
    // The selection slot's icon at (100, 200) on the screen heads the group of tools 4 to 6.
    rb_group group;
    group.base_id = 3;
    group.member_count = 3;
    group.value = 3;
    rect_rb_icon_object icon;
    icon.rect = Rect{200, 100, 224, 124};
    icon.slot = 3;
    icon.index = 3;  // the icon is the group's first object
    // Released without moving: the first button.
    Mouse(kEventMouseDown, 110, 210);
    EventRecord down;
    GetNextEvent(mDownMask, &down);
    Mouse(kEventMouseUp, 110, 210);
    popup_tool_change(&icon, &group);
    EXPECT_EQ(CToolSelector::CurrentTool(), 4);
    // Dragged along the row to the third button (the row starts 2 pixels before the icon and
    // neighbours share a pixel).
    Mouse(kEventMouseDown, 110, 210);
    GetNextEvent(mDownMask, &down);
    const short third = short(98 + 2 * 24 + 2 - 2 + 10);
    Mouse(kEventMouseDragged, 130, 210);
    Mouse(kEventMouseDragged, third, 210);
    Mouse(kEventMouseUp, third, 210);
    popup_tool_change(&icon, &group);
    EXPECT_EQ(CToolSelector::CurrentTool(), 6);
    EXPECT_EQ(group.value, 5);
    // Released off the row: nothing.
    Mouse(kEventMouseDown, 110, 210);
    GetNextEvent(mDownMask, &down);
    Mouse(kEventMouseDragged, 600, 600);
    Mouse(kEventMouseUp, 600, 600);
    popup_tool_change(&icon, &group);
    EXPECT_EQ(CToolSelector::CurrentTool(), 6);
}

}  // namespace
