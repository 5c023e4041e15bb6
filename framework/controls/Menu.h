// The framework's wrapper of a toolbox menu: its ID, its title and the menu, with the item
// operations the menu-building code uses (items, separators, an item's record, shortcut keys,
// submenus), and the menu and item texts read and written as wide strings. The platform half
// makes the menu and shows the shortcuts.
#pragma once

#include <string>

#include "platform/ui/Menus.h"

struct ItemData;

// A menu and its ID, as the program's menu directory keeps them.
struct MENU_INFO {
    MenuRef menu = nullptr;
    MenuID id = 0;
    MENU_INFO() = default;
    MENU_INFO(MenuRef m, MenuID i) : menu(m), id(i) {}
};

namespace Vexlo::Lumivar::Framework {

// The bits of a shortcut key value above its key (the low 16 bits: a character, or a
// special key's virtual key code over its character code).
inline constexpr unsigned long kShortcutCommand = 1ul << 24;
inline constexpr unsigned long kShortcutShift = 1ul << 25;
inline constexpr unsigned long kShortcutOption = 1ul << 27;
inline constexpr unsigned long kShortcutControl = 1ul << 28;

class Menu {
public:
    Menu(short id, const std::wstring& title);
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;
    // The toolbox menu stays: the menu list and the menu directory hold it.
    virtual ~Menu() = default;

    // Lets the platform change the name a special key is looked up by.
    virtual void getKeyStringID(unsigned long key, std::wstring& name) const = 0;
    virtual void insertSeparator(int after);
    virtual void insert(const std::wstring& text, int after) = 0;
    // Keeps the record's address on the item, where the command dispatch finds it.
    virtual void setItemProperty(int item, ItemData** record);
    virtual void updateShortcutKey(int item, unsigned long key) = 0;
    virtual void setItemCmd(int item, short command);
    virtual void setItemMark(int item, short mark);
    virtual MenuRef getHandle() const { return mHandle; }
    virtual MENU_INFO getMenuInfo() const { return MENU_INFO(mHandle, mID); }

    void setHandle(MenuRef menu) { mHandle = menu; }
    short getID() const { return mID; }
    const std::wstring& getTitle() const { return mTitle; }
    // The name shown for a shortcut key: a special key's text of the "FunctionKeys" strings,
    // a character in upper case.
    std::wstring expandKeyString(unsigned long key) const;

    // A new menu of this platform; its handle stays null when the toolbox makes none.
    static Menu* create(short id, const std::wstring& title);
    // Into the menu bar (at its end), else among the submenus.
    static void addToMenuList(Menu* menu, bool onMenuBar);

    static void GetMenuItemTextUnicode(MenuRef menu, short item, std::wstring& text);
    static std::wstring GetMenuTitleUnicode(MenuRef menu);
    static OSStatus SetMenuItemTextUnicode(MenuRef menu, short item, const std::wstring& text);
    // A new item after item - 1 carrying the text: one past the last appends.
    static OSStatus InsertMenuItemTextUnicode(MenuRef menu, const std::wstring& text, short item);

    // The string-table name of a special key (the low 16 bits of the value); empty when the
    // key has none.
    static const char* specialKeyName(unsigned long key);

protected:
    MenuRef mHandle = nullptr;
    short mID;
    std::wstring mTitle;
};

}  // namespace Vexlo::Lumivar::Framework
