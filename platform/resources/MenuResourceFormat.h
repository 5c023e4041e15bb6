// The 'MENU' resource as its writer (the resource compiler) and its reader (the Menu Manager)
// both take it: after a 14-byte header and the title, each item is its text, then its icon,
// key, mark and style bytes; a 0 byte where the next text's length would be ends the list. So an
// item's text is 1 to 255 bytes, and a menu holds a bounded number of items, so that every item's
// index and the count fit an item index with room to spare.
#pragma once

#include <cstddef>

constexpr size_t kMenuResourceHeaderSize = 14;
constexpr size_t kMostMenuItems = 32767;

inline bool MenuItemTextFits(size_t bytes) { return bytes >= 1 && bytes <= 255; }
