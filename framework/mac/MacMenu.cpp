/*
 * Builds toolbox menus for the framework and shows shortcut keys on their items. A packed key has
 * the character in its low byte, the virtual key in the next, and modifier flags that
 * showShortcutKey tests by mask. showShortcutKey translates the modifiers and leaves the key
 * itself to SetMenuCmdGlyph, which shows either a command character or a glyph from the table.
 */
#include "framework/mac/MacMenu.h"

#include "core/KVStringUTF8.h"

namespace {

// The whole code has to match, virtual key and character alike, for an entry to be found.
struct KeyGlyph {
    uint16_t key;  // virtual key << 8 | character
    short glyph;
};

constexpr KeyGlyph kKeyGlyphs[] = {
    {0x7A10, 0x6F}, {0x7810, 0x70}, {0x6310, 0x71}, {0x7610, 0x72}, {0x6010, 0x73},
    {0x6110, 0x74}, {0x6210, 0x75}, {0x6410, 0x76}, {0x6510, 0x77}, {0x6D10, 0x78},
    {0x6710, 0x79}, {0x6F10, 0x7A}, {0x6910, 0x87},  // F1 to F13
    {0x3009, 0x02},  // tab
    {0x3308, 0x17},  // delete (backspace)
    {0x7205, 0x67},  // help
    {0x757F, 0x0A},  // forward delete
    {0x7301, 0x18},  // home: dashed left arrow
    {0x7704, 0x1A},  // end: dashed right arrow
    {0x740B, 0x62},  // page up
    {0x790C, 0x6B},  // page down
    {0x7E1E, 0x68}, {0x7D1F, 0x6A}, {0x7B1C, 0x64}, {0x7C1D, 0x65},  // arrows
    {0x471B, 0x1C},  // clear (keypad)
    {0x3120, 0x61},  // space
};

}  // namespace

void SetMenuCmdGlyph(MenuRef menu, short item, long key) {
    const auto character = static_cast<unsigned char>(key & 0xFF);
    const auto virtual_key = static_cast<unsigned char>((key >> 8) & 0xFF);
    if (virtual_key == 0) {
        int c = character;
        // Lower-case ASCII letters are shown as capitals: 'a' (97) becomes 'A' (65). Other
        // characters stay as they are.
        if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
        SetItemCmd(menu, item, static_cast<CharParameter>(c));
        // Clears a glyph left by an earlier special key, which would otherwise be shown in place
        // of the character.
        SetMenuItemKeyGlyph(menu, item, 0);
        return;
    }
    // Drops all bits above the low 16 so that the lookup compares only key and character: 0x3009
    // finds the tab entry and sets glyph 0x02. A code without an entry leaves the item unchanged.
    const auto code = static_cast<uint16_t>(key & 0xFFFF);
    for (const KeyGlyph& g : kKeyGlyphs)
        if (g.key == code) {
            SetMenuItemKeyGlyph(menu, item, g.glyph);
            return;
        }
}

namespace Vexlo::Lumivar::Framework {

Menu* Menu::create(short id, const std::wstring& title) { return new Mac::Menu(id, title); }

namespace Mac {

Menu::Menu(short id, const std::wstring& title) : Framework::Menu(id, title) {
    MenuRef menu = nullptr;
    // After a failure the handle is null, and insert and updateShortcutKey do nothing.
    if (CreateNewMenu(MenuID(id), kMenuAttrAutoDisable, &menu) != noErr) menu = nullptr;
    if (menu) {
        TKVStringUTF8 text(title);
        SetMenuTitleWithCFString(menu, text.GetCFStringRef());
    }
    mHandle = menu;
}

void Menu::insert(const std::wstring& text, int after) {
    if (!mHandle) return;
    TKVStringUTF8 utf8(text);
    // The new item follows the item numbered by after, counted from 1; 0 puts it at the top.
    InsertMenuItemTextWithCFString(mHandle, utf8.GetCFStringRef(), MenuItemIndex(after), 0, 0);
}

void Menu::updateShortcutKey(int item, unsigned long key) {
    if (mHandle) showShortcutKey(mHandle, short(item), key);
}

void Menu::showShortcutKey(MenuRef menu, short item, unsigned long key) {
    if (!key) {
        SetMenuCmdGlyph(menu, item, 0);
        return;
    }
    UInt8 modifiers = 0;
    if (key & kShortcutShift) modifiers |= kMenuShiftModifier;
    if (key & kShortcutOption) modifiers |= kMenuOptionModifier;
    if (key & kShortcutControl) modifiers |= kMenuControlModifier;
    // The toolbox implies Command unless told otherwise, so this flag is set when Command is
    // absent. Shift and Option alone give the shift, option and no-command flags together.
    if (!(key & kShortcutCommand)) modifiers |= kMenuNoCommandModifier;
    SetMenuItemModifiers(menu, item, modifiers);
    SetMenuCmdGlyph(menu, item, long(key));
}

}  // namespace Mac
}  // namespace Vexlo::Lumivar::Framework
