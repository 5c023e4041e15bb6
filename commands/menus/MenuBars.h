// The program's menus, built from the command bars: one top menu per item of a bar, filled
// from the bar its item opens, submenus depth first. Every menu so built is kept in a
// directory under the command name of the item that opens it.
#pragma once

#include <map>
#include <string>

#include "framework/controls/Menu.h"
#include "platform/ui/Menus.h"

struct BarData;

// Menu items built from command bars carry the address of their ItemData (a pointer's
// size) under this creator and tag.
constexpr PropertyCreator kItemDataCreator = FOUR_CHAR_CODE("DED1");
constexpr PropertyTag kItemDataTag = FOUR_CHAR_CODE("GUID");
constexpr MenuID kFirstBarMenuID = 100;

extern std::map<std::string, MENU_INFO>& g_menuMap;
extern int s_startingMenuID;

void InsertContainer(const std::string& bar, bool on_menu_bar, bool keep_off_list);
void InsertTopMenu(const std::string& name, bool on_menu_bar, bool keep_off_list);
void InsertSubMenu(MenuRef menu, const BarData& bar);
bool AddMenuBar(const std::string& bar);
bool RemoveMenuBar(const std::string& bar);
bool UpdateContainer(const std::string& bar, bool enable);
// The entry of the name, made empty when there is none.
MENU_INFO& GetMenuInfo(const std::string& name);
MENU_INFO& SetMenuInfo(const std::string& name, const MENU_INFO& info);
// The menu of a palette by the palette's number; none for other numbers or when not built.
MenuRef GetPaletteMenuHandle(short palette);

// The ItemData an item carries; none for items not built from a command bar.
struct ItemData;
ItemData* GetMenuItemData(MenuRef menu, MenuItemIndex item);
