// A menu's items as tests read them: each item's text, "-" for a separator.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/Menus.h"

inline std::vector<std::string> menu_item_texts(MenuRef menu) {
    std::vector<std::string> out;
    for (MenuItemIndex i = 1; menu && i <= CountMenuItems(menu); ++i) {
        MenuItemAttributes a = 0;
        GetMenuItemAttributes(menu, i, &a);
        Str255 t{0};
        GetMenuItemText(menu, i, t);
        out.push_back((a & kMenuItemAttrSeparator) ? "-" : std::string(reinterpret_cast<char*>(t + 1), t[0]));
    }
    return out;
}
