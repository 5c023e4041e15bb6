// The commands the user can give shortcuts to, as four trees (application menus, palette
// menus, toolbox, other commands) numbered depth first from 1, each parent before its
// children; the texts of key codes; and the printable summary of the active table.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct MyDataBrowserItem {
    std::string name;
    bool container = false;
    uint32_t parent = 0;  // 0 for a top item
    short level = 0;
    bool read_only = false;
    bool indented = false;
};
using ShortcutItemMap = std::map<uint32_t, MyDataBrowserItem>;

enum : short { kAppMenusGroup = 1, kPaletteMenusGroup = 2, kToolboxGroup = 3, kOtherGroup = 4 };

// The group's map (1 to 4; others give the first) and the bar it shows.
ShortcutItemMap& shortcut_group_map(short group);
const char* shortcut_group_bar(short group);
// Fills the map from the bar (empty when the bar is missing).
void InitData(const std::string& bar, ShortcutItemMap& map);
// Fills the four maps from their bars.
void init_shortcut_maps();

struct FoundItem {
    uint32_t id = 0;
    short group = 0;
};
// The first item of the name in groups 1, 3, 2, 4; id 0 and the fallback group when none has it.
FoundItem FindItem(const std::string& name, short fallback_group);

// The key's name: the upper-case character, or the interface text of a special key (empty
// for others).
std::wstring ExpandKeyString(uint32_t key);
// The key as the page shows it: the modifier signs and the name, joined by spaces; twenty
// spaces for no key.
std::wstring GetKeyString(uint32_t key);
// The key as the summary prints it: the modifiers' names run together, then the name; empty
// for no key.
std::string GetKeyStringText(uint32_t key);

// The summary page of the active table over the four maps, from the interface strings' pieces.
std::string shortcut_summary_html();
