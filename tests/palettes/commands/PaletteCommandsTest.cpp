#include "palettes/commands/PaletteCommands.h"

#include <gtest/gtest.h>

#include "commands/shortcuts/SCKManager.h"
#include "commands/table/CommandTable.h"
#include "palettes/panels/ThumbListSettings.h"
#include "platform/ui/Menus.h"

namespace {

namespace P = Vexlo::Lumivar::Palettes;

bool Checked(MenuRef menu, const char* name) {
    ItemData item;
    item.name = name;
    CMDUpdateParams p;
    p.apply = true;
    p.menu = GetMenuID(menu);
    p.item = 1;
    p.item_data = &item;
    update_command(p);
    CharParameter mark = 0;
    GetItemMark(menu, 1, &mark);
    return mark != noMark;
}

TEST(PaletteCommands, ShowHideAndThumbnailItemsFollowThePaletteState) {
    install_command_hooks(kPaletteCommandHooks, kPaletteCommandHookCount);
    MenuRef menu = NewMenu(261, (ConstStr255Param) "\x01P");
    InsertMenu(menu, hierMenu);
    AppendMenuItemText(menu, (ConstStr255Param) "\x01x");
    EXPECT_TRUE(Checked(menu, "MenuColorsPal|Show_Hide_Color_Wheel"));
    execute_command("MenuColorsPal|Show_Hide_Color_Wheel", CMDParams());
    EXPECT_FALSE(P::color_palette_shows().wheel);
    EXPECT_FALSE(Checked(menu, "MenuColorsPal|Show_Hide_Color_Wheel"));
    execute_command(832, CMDParams());
    EXPECT_TRUE(Checked(menu, "MenuColorsPal|Show_Hide_Color_Wheel"));

    // The thumbnail commands change their own list's mode and check only its items.
    install_thumb_list_operations();
    execute_command("MenuLayers|Large_Thumbnail_Layer", CMDParams());
    EXPECT_EQ(GetFloaterMenuMode(), 3);
    EXPECT_TRUE(Checked(menu, "MenuLayers|Large_Thumbnail_Layer"));
    EXPECT_FALSE(Checked(menu, "MenuLayers|Small_Thumbnail_Layer"));
    EXPECT_TRUE(Checked(menu, "MenuLayers|Small_Thumbnail_Mask"));
    execute_command("MenuLayers|No_Thumbnail_Mask", CMDParams());
    EXPECT_TRUE(Checked(menu, "MenuLayers|No_Thumbnail_Mask"));
    EXPECT_TRUE(Checked(menu, "MenuLayers|Large_Thumbnail_Layer"));
    FloatersThumbnailModeChange(1);
    MasksThumbnailModeChange(1);
    remove_command_hooks();
    DeleteMenu(261);
    DisposeMenu(menu);
}

}  // namespace
