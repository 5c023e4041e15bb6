// What the user sees of a command: its label from "MenuStrings.xml" and the shortcut shown
// beside its menu item.
#pragma once

#include <cstdint>
#include <string>

#include "framework/mac/MacMenu.h"  // SetMenuCmdGlyph
#include "framework/strings/StringTable.h"
#include "platform/ui/Menus.h"

// The command labels, loaded on first use from the localised "MenuStrings.xml".
class UIItemResourceMap {
public:
    static UIItemResourceMap* instance();
    UIItemResourceMap& strings() { return *this; }
    Vexlo::Lumivar::Framework::String::Table& table() { return table_; }
    // The labels read again from the label file the resource lookup finds now.
    void load();

private:
    UIItemResourceMap();
    Vexlo::Lumivar::Framework::String::Table table_;
};

// The label of a command name; a name whose entry is missing gives its item between tildes, a
// name without a bar the name itself. False only for an empty name.
bool GetUIItemString(const std::string& name, std::wstring& label);
bool GetUIItemString_NoMnemonic(const std::string& name, std::wstring& label);
// Sets or forgets labels, as the label file would (tests and built-in names).
void SetUIItemString(const std::string& name, const std::wstring& label);
void ClearUIItemStrings();
// The labels read again, from the label file the resource lookup finds now: the first use reads
// them from wherever the lookup pointed then.
void ReloadUIItemStrings();

// Shows the shortcut assigned to the command name on a menu item.
void update_menu_sck(MenuRef menu, short item, const std::string& name);
// Shows a key code on a menu item: its modifiers and its key, or nothing for code 0.
void update_menu_key(MenuRef menu, short item, uint32_t key);
