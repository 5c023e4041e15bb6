// A File and an Edit menu with command keys, put in the menu list for tests of picking.
#pragma once

#include <cstring>

#include "platform/ui/Menus.h"

inline MenuRef InsertSampleMenu(short id, const char* title, const char* items) {
    Str255 t, i;
    t[0] = static_cast<unsigned char>(std::strlen(title));
    std::memcpy(t + 1, title, t[0]);
    i[0] = static_cast<unsigned char>(std::strlen(items));
    std::memcpy(i + 1, items, i[0]);
    MenuRef menu = NewMenu(id, t);
    AppendMenu(menu, i);
    InsertMenu(menu, 0);
    DisposeMenu(menu);  // the menu list keeps its own reference
    return menu;
}

// File (128: New ⌘N, Quit ⌘Q) and Edit (129: Undo ⌘Z, Cut ⌘X) under the given title.
struct SampleMenus {
    MenuRef file, edit;
};
inline SampleMenus InsertFileAndEditMenus(const char* editTitle = "Edit") {
    MenuRef file = InsertSampleMenu(128, "File", "New/N;Quit/Q");
    return {file, InsertSampleMenu(129, editTitle, "Undo/Z;Cut/X")};
}
