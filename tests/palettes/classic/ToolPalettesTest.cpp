#include <gtest/gtest.h>

#include <algorithm>

#include "SourceTree.h"
#include "palettes/classic/ClassicPalettes.h"
#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/RadioIcons.h"
#include "platform/core/Ticks.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/EventInput.h"
#include "platform/events/Events.h"
#include "platform/resources/EndianFlippers.h"
#include "platform/tablet/TabletEvents.h"
#include "tests/support/platform/EventTesting.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/TickClock.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/WindowsInternal.h"
#include "tools/selector/ToolSelection.h"
#include "tools/selector/ToolSelector.h"
#include "window/display/Monitors.h"

using Vexlo::Lumivar::Tools::CToolSelector;

#include "PaletteObjectFixture.h"

namespace {

class ToolPalettes : public ::testing::Test {
protected:
    void SetUp() override {
        CoreEndianInstallFlipper(kCoreEndianResourceManagerDomain, FOUR_CHAR_CODE("L3PC"), flip_stored_picture, nullptr);
        ToolSelectionServices s;
        fill_palette_tool_selection_services(s);
        install_tool_selection_services(&s);
        init_update_table();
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
        CoreEndianInstallFlipper(kCoreEndianResourceManagerDomain, FOUR_CHAR_CODE("L3PC"), nullptr, nullptr);
    }
    static short ToolboxButton() { return first_shown_group(CPaletteMgr::GetAt(1))->value; }
    static rect_rb_icon_object* ToolIcon(short id) {
        TPaletteObjectIterator it;
        palette* toolbox = CPaletteMgr::GetAt(1);
        it.Init(toolbox, toolbox->current_state);
        palette_obj* o = nullptr;
        while (it.Next(o))
            if (o->id == id && o->type == kTypeRadioIcon) return static_cast<rect_rb_icon_object*>(o);
        return nullptr;
    }
};

TEST_F(ToolPalettes, TheToolboxAndTheToolOptionsPageFollowTheTool) {
    palette* options = CPaletteMgr::GetAt(3);
    ASSERT_NE(options, nullptr);
    set_tool(14);
    EXPECT_EQ(CToolSelector::CurrentTool(), 14);
    EXPECT_EQ(options->current_state_number, 9);
    EXPECT_EQ(ToolboxButton(), 13);
    EXPECT_TRUE(ToolIcon(14)->selected);
    EXPECT_TRUE(ToolIcon(14)->shown());
    // The toolbox button of a tool pressed.
    set_tool_toolbox(30);
    EXPECT_EQ(CToolSelector::CurrentTool(), 31);
    EXPECT_EQ(options->current_state_number, 1);
    EXPECT_EQ(ToolboxButton(), 30);
    // Shape selection in object mode shares the shape selection's button.
    set_tool(34);
    EXPECT_EQ(options->current_state_number, 14);
    EXPECT_EQ(ToolboxButton(), 15);
    EXPECT_EQ(last_update_value(147), 15);
    // The property bar's pages hold no members of their groups yet: their selection stays.
}

TEST_F(ToolPalettes, EveryToolHasItsIconAndPicture) {
    for (short tool = 1; tool <= 34; ++tool) {
        rect_rb_icon_object* icon = ToolIcon(tool);
        ASSERT_NE(icon, nullptr) << tool;
        EXPECT_TRUE(load_palette_pic(icon->owner, icon->picture)) << tool;
        EXPECT_EQ(pic_width(icon->picture), 24) << tool;
        EXPECT_EQ(icon->value, tool - 1);
    }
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

TEST_F(ToolboxPopUp, TheRowOfAStackChoosesOneOfItsTools) {
    // The selection tools 4 to 6 share one place of the toolbox, at (4, 62) on the screen (the
    // palette has no window here).
    rect_rb_icon_object* icon = ToolIcon(4);
    ASSERT_NE(icon, nullptr);
    rb_group* stack = icon->stack;
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->value, 4);
    // Released without moving: the first button.
    Mouse(kEventMouseDown, 14, 72);
    EventRecord down;
    GetNextEvent(mDownMask, &down);
    Mouse(kEventMouseUp, 14, 72);
    popup_tool_change(icon, stack);
    EXPECT_EQ(CToolSelector::CurrentTool(), 4);
    EXPECT_EQ(ToolboxButton(), 3);
    // Dragged along the row to the third button (the row starts 2 pixels before the icon and
    // neighbours share a pixel).
    Mouse(kEventMouseDown, 14, 72);
    GetNextEvent(mDownMask, &down);
    const short third = short(2 + 2 * 24 + 2 - 2 + 10);
    Mouse(kEventMouseDragged, 34, 72);
    Mouse(kEventMouseDragged, third, 72);
    Mouse(kEventMouseUp, third, 72);
    popup_tool_change(icon, stack);
    EXPECT_EQ(CToolSelector::CurrentTool(), 6);
    // The stack shows the lasso now, selected in the toolbox's group.
    EXPECT_EQ(stack->value, 6);
    EXPECT_TRUE(ToolIcon(6)->shown());
    EXPECT_FALSE(icon->shown());
    EXPECT_EQ(ToolboxButton(), 5);
    EXPECT_EQ(ToolIcon(6)->member_group()->selected, ToolIcon(6));
    EXPECT_TRUE(ToolIcon(6)->selected);
    EXPECT_FALSE(icon->selected);
    // Released off the row: nothing.
    Mouse(kEventMouseDown, 14, 72);
    GetNextEvent(mDownMask, &down);
    Mouse(kEventMouseDragged, 600, 600);
    Mouse(kEventMouseUp, 600, 600);
    popup_tool_change(ToolIcon(6), stack);
    EXPECT_EQ(CToolSelector::CurrentTool(), 6);
}

std::vector<std::string> gCommands;
std::vector<short> gDoubleClicks;

// The toolbox's icons through their hit, on the stopped tick clock, with the commands they run
// and the double clicks they make written down.
class ToolboxIcons : public ToolboxPopUp {
protected:
    void SetUp() override {
        ToolboxPopUp::SetUp();
        TestSetTickCount(5000);
        gCommands.clear();
        gDoubleClicks.clear();
        set_button_command_runner([](const unsigned char* name, palette_obj* object, long item, short modifiers) {
            gCommands.push_back(std::string(reinterpret_cast<const char*>(name + 1), name[0]) + " " +
                                std::to_string(object ? object->id : -1) + " " + std::to_string(item) + " " +
                                std::to_string(modifiers));
        });
        set_icon_double_click_resolver([](const rb_group*) -> icon_dblclick_proc {
            return [](short value) { gDoubleClicks.push_back(value); };
        });
        last_rb_mouse_up_time = 0;
    }
    void TearDown() override {
        set_button_command_runner(nullptr);
        set_icon_double_click_resolver(nullptr);
        TestUseRealClock();
        ToolboxPopUp::TearDown();
    }
    // A press on the icon's point (h, v from its top-left), released there at once unless held.
    bool Click(short tool, short dh = 10, short dv = 10, bool release = true, UInt16 modifiers = 0) {
        rect_rb_icon_object* icon = ToolIcon(tool);
        const short h = short(icon->rect.left + dh), v = short(icon->rect.top + dv);
        Mouse(kEventMouseDown, h, v);
        EventRecord down{};
        GetNextEvent(mDownMask, &down);
        if (release) Mouse(kEventMouseUp, h, v);
        down.where = Point{v, h};
        down.modifiers = modifiers;
        return icon->hit(&down);
    }
};

TEST_F(ToolboxIcons, AClickSelectsTheIconAndRunsTheGroupsCommand) {
    EXPECT_TRUE(Click(31, 10, 10, true, shiftKey));
    EXPECT_EQ(ToolboxButton(), 30);
    EXPECT_TRUE(ToolIcon(31)->selected);
    EXPECT_FALSE(ToolIcon(1)->selected);
    EXPECT_FALSE(ToolIcon(31)->pressed);
    EXPECT_EQ(gCommands, (std::vector<std::string>{"Set Tool 31 0 512"}));
    // A hidden member of a stack, a disabled icon and one whose group has an update category
    // take no click.
    EXPECT_FALSE(Click(5));
    ToolIcon(29)->state_byte = 1;
    EXPECT_FALSE(Click(29));
    ToolIcon(29)->state_byte = 0;
    ToolIcon(29)->member_group()->update_category = 147;
    EXPECT_FALSE(Click(29));
    ToolIcon(29)->member_group()->update_category = -1;
    EXPECT_EQ(gCommands.size(), 1u);
}

TEST_F(ToolboxIcons, ASecondPressSoonAndNearIsADoubleClick) {
    Click(30);
    TestAdvanceTicks(15);
    Click(30, 12, 12);
    EXPECT_EQ(gDoubleClicks, (std::vector<short>{29}));
    EXPECT_EQ(gCommands.size(), 1u);  // the double click leaves the selection
    // 16 ticks after the release, or 3 pixels away, the press is a click of its own.
    TestAdvanceTicks(16);
    Click(30, 12, 12);
    TestAdvanceTicks(2);
    Click(30, 15, 12);
    EXPECT_EQ(gDoubleClicks.size(), 1u);
    EXPECT_EQ(gCommands.size(), 3u);
}

TEST_F(ToolboxIcons, HoldingAStackedIconOpensItsPopUp) {
    // The lasso shown in the selection tools' stack; a hold there opens the row, released at
    // once on its first tool.
    rb_group* stack = ToolIcon(4)->stack;
    update_rb_group(ToolIcon(4)->member_group(), 5, false);
    EXPECT_EQ(stack->value, 6);
    const UInt32 start = TickCount();
    EXPECT_TRUE(Click(6, 10, 10, false));
    EXPECT_GT(TickCount() - start, GetDblTime());
    EXPECT_EQ(CToolSelector::CurrentTool(), 4);
    EXPECT_EQ(stack->value, 4);
    EXPECT_FALSE(ToolIcon(6)->pressed);
    EXPECT_TRUE(gCommands.empty());
    // An icon of no stack never opens a pop-up: held, it is a click.
    EXPECT_TRUE(Click(30, 10, 10, false));
    EXPECT_EQ(gCommands.size(), 1u);
}

}  // namespace
