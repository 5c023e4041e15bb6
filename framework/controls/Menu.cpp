/*
 * Works on the items and texts of a toolbox menu through the Menu Manager. The members that edit
 * items act on mHandle and do nothing while it is null, so the platform half has to set the handle
 * first. The static functions take a MenuRef instead, convert between CFString and wide strings
 * through TKVStringUTF8, and give an empty string or an OSStatus on failure. Shortcut values are
 * turned into display names by a fixed key table and the "FunctionKeys" strings.
 */
#include "framework/controls/Menu.h"

#include <algorithm>
#include <cwctype>

#include "core/KVStringUTF8.h"
#include "framework/strings/StringTable.h"
#include "platform/core/MacErrors.h"

namespace Vexlo::Lumivar::Framework {

namespace {

// The virtual key code is in the high byte and the character code in the low byte. The function
// keys here share the character code 0x10, so just the high byte tells 0x7A10 (F1) from 0x7810
// (F2).
struct SpecialKey {
    unsigned short key;
    const char* name;
};

constexpr SpecialKey kSpecialKeys[] = {
    {0x3009, "Tab"},    {0x3120, "Space"},     {0x471B, "NumLock"}, {0x6010, "F5"},
    {0x6110, "F6"},     {0x6210, "F7"},        {0x6310, "F3"},      {0x6410, "F8"},
    {0x6510, "F9"},     {0x6710, "F11"},       {0x6910, "F13"},     {0x6D10, "F10"},
    {0x6F10, "F12"},    {0x7301, "Home"},      {0x740B, "Page_Up"}, {0x7610, "F4"},
    {0x7704, "End"},    {0x7810, "F2"},        {0x790C, "Page_Down"}, {0x7A10, "F1"},
    {0x7B1C, "Left"},   {0x7C1D, "Right"},     {0x7D1F, "Down"},    {0x7E1E, "Up"},
};

}  // namespace

Menu::Menu(short id, const std::wstring& title) : mID(id), mTitle(title) {}

void Menu::insertSeparator(int after) {
    // A Pascal string: the length byte 2, then "(-", which the Menu Manager reads as a disabled
    // dividing line.
    if (mHandle) InsertMenuItem(mHandle, reinterpret_cast<ConstStr255Param>("\x02(-"), MenuItemIndex(after));
}

void Menu::setItemProperty(int item, ItemData** record) {
    if (!mHandle || !record) return;
    // The size is that of a pointer, so the item holds the address of the ItemData and not its
    // contents.
    SetMenuItemProperty(mHandle, MenuItemIndex(item), FOUR_CHAR_CODE("DED1"), FOUR_CHAR_CODE("GUID"),
                        sizeof *record, record);
}

void Menu::setItemCmd(int item, short command) {
    if (mHandle) SetItemCmd(mHandle, MenuItemIndex(item), CharParameter(command));
}

void Menu::setItemMark(int item, short mark) {
    if (mHandle) SetItemMark(mHandle, MenuItemIndex(item), CharParameter(mark));
}

const char* Menu::specialKeyName(unsigned long key) {
    // The mask drops the modifier bits: 0x01007A10, F1 with Command, becomes 0x7A10 and matches.
    const auto code = static_cast<unsigned short>(key & 0xFFFF);
    for (const SpecialKey& k : kSpecialKeys)
        if (k.key == code) return k.name;
    return "";
}

std::wstring Menu::expandKeyString(unsigned long key) const {
    // A non-zero second byte is a virtual key code and marks a special key. A plain character has
    // none there: 0x01000073 is Command with "s" and gives "S".
    if ((key & 0xFF00) != 0) {
        const char* name = specialKeyName(key);
        std::wstring wide(name, name + std::char_traits<char>::length(name));
        getKeyStringID(key, wide);
        return String::Table::instance().getString(L"FunctionKeys", wide);
    }
    return std::wstring(1, wchar_t(std::towupper(wint_t(key & 0xFF))));
}

void Menu::addToMenuList(Menu* menu, bool onMenuBar) {
    // A before ID of 0 puts the menu after the others in the bar, while hierMenu puts it in the
    // submenu part of the menu list.
    if (menu && menu->getHandle()) InsertMenu(menu->getHandle(), onMenuBar ? 0 : hierMenu);
}

void Menu::GetMenuItemTextUnicode(MenuRef menu, short item, std::wstring& text) {
    text.clear();
    CFStringRef copied = nullptr;
    if (CopyMenuItemTextAsCFString(menu, MenuItemIndex(item), &copied) != noErr || !copied) return;
    TKVStringUTF8 s;
    s.FromCFStringRef(copied);
    // The Copy call hands over a reference, which is released once the text has been converted.
    CFRelease(copied);
    text = std::wstring(s);
}

std::wstring Menu::GetMenuTitleUnicode(MenuRef menu) {
    CFStringRef copied = nullptr;
    if (CopyMenuTitleAsCFString(menu, &copied) != noErr || !copied) return std::wstring();
    TKVStringUTF8 s;
    s.FromCFStringRef(copied);
    CFRelease(copied);
    return std::wstring(s);
}

OSStatus Menu::SetMenuItemTextUnicode(MenuRef menu, short item, const std::wstring& text) {
    TKVStringUTF8 s(text);
    return SetMenuItemTextWithCFString(menu, MenuItemIndex(item), s.GetCFStringRef());
}

// The new item takes the place asked for, so that no item's text is written over.
OSStatus Menu::InsertMenuItemTextUnicode(MenuRef menu, const std::wstring& text, short item) {
    if (!menu || item < 1) return paramErr;
    // The item number is 1-based and is cut to the end of the menu. With three items, item 2 goes
    // in after 1, and item 9 goes in after 3 and becomes item 4.
    const MenuItemIndex after = MenuItemIndex(std::min<int>(item - 1, CountMenuItems(menu)));
    const OSStatus inserted = InsertMenuItemTextWithCFString(
        menu, TKVStringUTF8(std::wstring(L" ")).GetCFStringRef(), after, 0, 0);
    if (inserted != noErr) return inserted;
    return SetMenuItemTextUnicode(menu, short(after + 1), text);
}

}  // namespace Vexlo::Lumivar::Framework
