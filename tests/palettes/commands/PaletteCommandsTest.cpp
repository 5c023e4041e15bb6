/*
 * Runs palette commands by key and by number through the installed command hooks, then reads their
 * effect from the panels' state and from a one-item menu that the update call relabels, enables or
 * checks. The helpers only update and read, so the test must install the hooks and build the menu
 * before using them. The palette modes outlive each call, so every step starts from the mode the
 * step before it left.
 */
#include "palettes/commands/PaletteCommands.h"

#include <gtest/gtest.h>

#include <string>

#include "commands/shortcuts/SCKManager.h"
#include "commands/table/CommandTable.h"
#include "palettes/panels/ColorWheelPanel.h"
#include "palettes/panels/ThumbListSettings.h"
#include "platform/ui/Menus.h"

namespace {

namespace P = Vexlo::Lumivar::Palettes;

// The menu is passed by its ID, not its reference, so it has to be in the menu list before this is
// called.
void Update(MenuRef menu, const char* name) {
    ItemData item;
    item.name = name;
    CMDUpdateParams p;
    p.apply = true;
    p.menu = GetMenuID(menu);
    p.item = 1;
    p.item_data = &item;
    update_command(p);
}

// The item's label and whether it is enabled, as the update leaves them.
std::string Label(MenuRef menu, const char* name, bool* enabled = nullptr) {
    // Enabled first, so a disabled result comes from this update and not from an earlier one on
    // the same item.
    EnableMenuItem(menu, 1);
    Update(menu, name);
    Str255 t;
    GetMenuItemText(menu, 1, t);
    if (enabled) *enabled = IsMenuItemEnabled(menu, 1);
    // A Pascal string holds its length in byte 0 and its text from byte 1: 01 'x' gives "x".
    return std::string(reinterpret_cast<const char*>(t + 1), t[0]);
}

// The mark is not cleared beforehand, so a false result after a checked item also shows that the
// update takes the old mark away.
bool Checked(MenuRef menu, const char* name) {
    Update(menu, name);
    CharParameter mark = 0;
    GetItemMark(menu, 1, &mark);
    return mark != noMark;
}

TEST(PaletteCommands, ShowHideAndThumbnailItemsFollowThePaletteState) {
    install_command_hooks(kPaletteCommandHooks, kPaletteCommandHookCount);
    MenuRef menu = NewMenu(261, (ConstStr255Param) "\x01P");
    InsertMenu(menu, hierMenu);
    AppendMenuItemText(menu, (ConstStr255Param) "\x01x");
    // Outside the program's string table the labels are the keys; the program's table gives the
    // texts. The wheel commands swap the mode and their labels say what they would do next.
    bool enabled = false;
    EXPECT_NE(Label(menu, "MenuColorsPal|Show_Hide_Color_Wheel", &enabled).find("Hide"), std::string::npos);
    EXPECT_TRUE(enabled);
    execute_command("MenuColorsPal|Show_Hide_Color_Wheel", CMDParams());
    EXPECT_EQ(color_wheel_mode(), kInfoOnly);
    EXPECT_NE(Label(menu, "MenuColorsPal|Show_Hide_Color_Wheel").find("Show"), std::string::npos);
    Label(menu, "MenuColorsPal|Show_Hide_Color_Info", &enabled);
    EXPECT_FALSE(enabled) << "with the wheel hidden the information cannot be hidden too";
    // The same wheel command run by its number: the mode goes back from information only to both.
    execute_command(832, CMDParams());
    EXPECT_EQ(color_wheel_mode(), kWheelAndInfo);
    execute_command("MenuColorsPal|Show_Hide_Color_Info", CMDParams());
    EXPECT_EQ(color_wheel_mode(), kWheelOnly);
    Label(menu, "MenuColorsPal|Show_Hide_Color_Wheel", &enabled);
    EXPECT_FALSE(enabled);
    execute_command("MenuColorsPal|Show_Hide_Color_Info", CMDParams());
    EXPECT_EQ(color_wheel_mode(), kWheelAndInfo);
    const std::string shown = Label(menu, "MenuColorsPal|Show_Hide_Color_TTip");
    execute_command("MenuColorsPal|Show_Hide_Color_TTip", CMDParams());
    EXPECT_FALSE(color_tooltip_shown());
    EXPECT_NE(Label(menu, "MenuColorsPal|Show_Hide_Color_TTip"), shown);
    // Run a second time to switch the tooltip back on.
    execute_command("MenuColorsPal|Show_Hide_Color_TTip", CMDParams());

    // The thumbnail commands change their own list's mode and check only its items.
    install_thumb_list_operations();
    execute_command("MenuLayers|Large_Thumbnail_Layer", CMDParams());
    EXPECT_EQ(GetFloaterMenuMode(), 3);
    EXPECT_TRUE(Checked(menu, "MenuLayers|Large_Thumbnail_Layer"));
    EXPECT_FALSE(Checked(menu, "MenuLayers|Small_Thumbnail_Layer"));
    // The mask list keeps its own small size while the layer list is large.
    EXPECT_TRUE(Checked(menu, "MenuLayers|Small_Thumbnail_Mask"));
    execute_command("MenuLayers|No_Thumbnail_Mask", CMDParams());
    EXPECT_TRUE(Checked(menu, "MenuLayers|No_Thumbnail_Mask"));
    EXPECT_TRUE(Checked(menu, "MenuLayers|Large_Thumbnail_Layer"));
    FloatersThumbnailModeChange(1);
    MasksThumbnailModeChange(1);
    remove_command_hooks();
    // Taken out of the menu list by ID before the reference is disposed of.
    DeleteMenu(261);
    DisposeMenu(menu);
}

}  // namespace
