// Menus made from item texts, and an item's text read back, for the menu tests.
#pragma once

#include <cstring>
#include <initializer_list>
#include <string>

#include "platform/ui/Menus.h"

inline std::string Text(MenuRef menu, MenuItemIndex item) {
    Str255 t;
    GetMenuItemText(menu, item, t);
    return std::string(reinterpret_cast<const char*>(t + 1), t[0]);
}

inline MenuRef Menu(short id, std::initializer_list<const char*> items) {
    MenuRef m = NewMenu(id, reinterpret_cast<ConstStr255Param>("\x01M"));
    for (const char* text : items) {
        Str255 p;
        p[0] = static_cast<unsigned char>(std::strlen(text));
        std::memcpy(p + 1, text, p[0]);
        AppendMenuItemText(m, p);
    }
    return m;
}
