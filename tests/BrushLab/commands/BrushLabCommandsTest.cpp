/*
 * Runs the BrushLab canvas commands through the command table, by name and by number, and checks
 * that updating the menu marks only the item whose background is shown.
 */
#include "BrushLab/commands/BrushLabCommands.h"

#include <gtest/gtest.h>

#include "commands/shortcuts/SCKManager.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "commands/table/CommandTable.h"
#include "platform/ui/Menus.h"

namespace {

using Vexlo::Lumivar::BrushLab::canvas_background;
using Vexlo::Lumivar::BrushLab::CanvasBackground;

TEST(BrushLabCommands, TheCanvasItemOfTheShownBackgroundIsChecked) {
    // The table reaches the BrushLab handlers through these hooks, so they go in before the first
    // command.
    install_command_hooks(kBrushLabCommandHooks, kBrushLabCommandHookCount);
    // The commands paint the current document.
    canvas::main_buffer = make_picture(20, 20, "", 0xFFFFFFFF, false);
    ASSERT_NE(canvas::main_buffer, nullptr);
    // The literal is split because a hex escape takes every hex digit after it: unsplit, the C and
    // a of Canvas would join the length byte.
    MenuRef menu = NewMenu(260, (ConstStr255Param) "\x06" "Canvas");
    InsertMenu(menu, hierMenu);
    const char* names[] = {"MenuFile|None", "MenuFile|Color", "MenuFile|Checkerboard", "MenuFile|Pattern"};
    ItemData items[4];
    for (int i = 0; i < 4; ++i) {
        AppendMenuItemText(menu, (ConstStr255Param) "\x01x");
        items[i].name = names[i];
    }
    execute_command("MenuFile|Checkerboard", CMDParams());
    EXPECT_EQ(canvas_background(), CanvasBackground::kCheckerboard);
    for (int i = 0; i < 4; ++i) {
        CMDUpdateParams p;
        p.apply = true;
        p.menu = 260;
        p.item = MenuItemIndex(i + 1);
        p.item_data = &items[i];
        update_command(p);
        CharParameter mark = 0;
        GetItemMark(menu, MenuItemIndex(i + 1), &mark);
        // Index 2 is the checkerboard row, so only the third menu item may carry a mark.
        EXPECT_EQ(mark != noMark, i == 2) << names[i];
        EXPECT_TRUE(IsMenuItemEnabled(menu, MenuItemIndex(i + 1)));
    }
    execute_command(40, CMDParams());  // the number of the checkerboard row
    execute_command(42, CMDParams());  // none
    EXPECT_EQ(canvas_background(), CanvasBackground::kNone);
    remove_command_hooks();
    dispose_picture(canvas::main_buffer);
    // The pointer outlives the test, so it must not be left on the disposed picture.
    canvas::main_buffer = nullptr;
    DeleteMenu(260);
    DisposeMenu(menu);
}

}  // namespace
