// The framework menu on this platform: a toolbox menu that dims its title when all its items
// are disabled, items inserted with Unicode texts, and shortcut keys shown with their
// modifiers and, for special keys, their glyphs.
#pragma once

#include "framework/controls/Menu.h"

namespace Vexlo::Lumivar::Framework::Mac {

class Menu : public Framework::Menu {
public:
    Menu(short id, const std::wstring& title);
    // Wraps a menu made elsewhere.
    Menu(short id, const std::wstring& title, MenuRef existing) : Framework::Menu(id, title) {
        mHandle = existing;
    }

    void getKeyStringID(unsigned long, std::wstring&) const override {}
    void insert(const std::wstring& text, int after) override;
    void updateShortcutKey(int item, unsigned long key) override;

    // What updateShortcutKey shows, on any toolbox menu's item: key 0 takes the key away and
    // leaves the modifiers.
    static void showShortcutKey(MenuRef menu, short item, unsigned long key);
};

}  // namespace Vexlo::Lumivar::Framework::Mac

// Shows a packed key value on a menu item: a plain character as the command character, a
// special key as its glyph; 0 shows none.
void SetMenuCmdGlyph(MenuRef menu, short item, long key);
