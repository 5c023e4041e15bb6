/*
 * Checks the text found for a command's label and the shortcut a menu item shows. Labels come from
 * a table that keeps its entries until ClearUIItemStrings. The shortcut cases bind a key in the
 * current map, call update_menu_sck and read the item back through Cmd, Glyph and Modifiers. One
 * menu item serves a whole test, so what an update leaves untouched carries into the next check.
 */
#include "commands/labels/CommandLabels.h"

#include <gtest/gtest.h>

#include "commands/shortcuts/SCKManager.h"
#include "platform/ui/Menus.h"

namespace {

TEST(CommandLabels, LabelsFallBackToTheItemOrTheName) {
    SetUIItemString("MenuLayers|Delete_Layer", L"Delete Layer");
    std::wstring label;
    EXPECT_TRUE(GetUIItemString("MenuLayers|Delete_Layer", label));
    EXPECT_EQ(label, L"Delete Layer");
    // An item without a label still succeeds: the part after the bar comes back between tildes.
    // Only the empty name fails, and it also empties the label.
    EXPECT_TRUE(GetUIItemString("MenuLayers|No_Such_Item", label));
    EXPECT_EQ(label, L"~No_Such_Item~");
    EXPECT_TRUE(GetUIItemString_NoMnemonic("NoBar", label));
    EXPECT_EQ(label, L"NoBar");
    EXPECT_FALSE(GetUIItemString("", label));
    EXPECT_EQ(label, L"");
    ClearUIItemStrings();
    EXPECT_TRUE(GetUIItemString("MenuLayers|Delete_Layer", label));
    EXPECT_EQ(label, L"~Delete_Layer~");
}

class MenuKeys : public ::testing::Test {
protected:
    void SetUp() override {
        menu = NewMenu(250, (ConstStr255Param) "\x01K");
        AppendMenuItemText(menu, (ConstStr255Param) "\x01x");
        CSCKManager::NewMap("MainShortcutKeyTable");
    }
    void TearDown() override {
        DisposeMenu(menu);
        // The shortcut manager is shared, so its bindings are dropped before the next test.
        CSCKManager::ResetInstance();
    }
    CharParameter Cmd() {
        CharParameter c = 0;
        GetItemCmd(menu, 1, &c);
        return c;
    }
    SInt16 Glyph() {
        SInt16 g = 0;
        GetMenuItemKeyGlyph(menu, 1, &g);
        return g;
    }
    UInt8 Modifiers() {
        UInt8 m = 0;
        GetMenuItemModifiers(menu, 1, &m);
        return m;
    }
    MenuRef menu = nullptr;
};

TEST_F(MenuKeys, ShortcutsShowAsCharacterOrGlyphWithTheirModifiers) {
    struct Case {
        uint32_t key;
        CharParameter cmd;
        SInt16 glyph;
        UInt8 modifiers;
    };
    // The order of the rows matters, since a glyph key leaves the character alone: the 'Z'
    // expected beside 0x73 was set by the second row. A character key clears the glyph, so '1'
    // turns the 0x1A before it into 0. Modifiers are rewritten for each row, and a key without
    // kSCKCommand gains kMenuNoCommandModifier.
    const Case cases[] = {
        {kSCKCommand | kSCKShift | 's', 'S', 0, kMenuShiftModifier},
        {kSCKCommand | 'z', 'Z', 0, 0},
        {0x6010, 'Z', 0x73, kMenuNoCommandModifier},  // F5 keeps the character shown before
        {kSCKControl | 0x6010, 'Z', 0x73, kMenuControlModifier | kMenuNoCommandModifier},
        {kSCKCommand | kSCKOption | 0x6910, 'Z', 0x87, kMenuOptionModifier},  // F13
        {kSCKCommand | 0x7301, 'Z', 0x18, 0},  // home: the dashed arrow
        {kSCKCommand | 0x7704, 'Z', 0x1A, 0},
        {kSCKCommand | '1', '1', 0, 0},
        // Escape and Return are not in the glyph table: the key stays as it was shown.
        {kSCKCommand | kSCKShift | 0x351B, '1', 0, kMenuShiftModifier},
        {kSCKCommand | 0x240D, '1', 0, 0},
    };
    for (const Case& c : cases) {
        // A fresh map leaves only this row's key bound to the command; otherwise a lower key from
        // an earlier row would be the one shown.
        CSCKManager::NewMap("MainShortcutKeyTable");
        CSCKManager::AddHandler(c.key, "MenuFile|Save");
        update_menu_sck(menu, 1, "MenuFile|Save");
        EXPECT_EQ(Cmd(), c.cmd) << std::hex << c.key;
        EXPECT_EQ(Glyph(), c.glyph) << std::hex << c.key;
        EXPECT_EQ(Modifiers(), c.modifiers) << std::hex << c.key;
    }
    // No shortcut: no character and no glyph, but the modifiers stay.
    CSCKManager::NewMap("MainShortcutKeyTable");
    update_menu_sck(menu, 1, "MenuFile|Save");
    EXPECT_EQ(Cmd(), 0);
    EXPECT_EQ(Glyph(), 0);
    EXPECT_EQ(Modifiers(), 0);  // the last case had none
    // Starting from a nonzero modifier tells keeping apart from clearing, which the zero above
    // cannot.
    SetMenuItemModifiers(menu, 1, kMenuShiftModifier);
    update_menu_sck(menu, 1, "MenuFile|Save");
    EXPECT_EQ(Modifiers(), kMenuShiftModifier);
}

TEST_F(MenuKeys, TheLowestKeyOfACommandIsShown) {
    // Both keys carry kSCKCommand, so the rest decides: 'x' is 0x78, below 0x7508, and shows as
    // 'X'.
    CSCKManager::AddHandler(kSCKCommand | 'x', "MenuEdit|Cut");
    CSCKManager::AddHandler(0x7508 | kSCKCommand, "MenuEdit|Cut");
    update_menu_sck(menu, 1, "MenuEdit|Cut");
    EXPECT_EQ(Cmd(), 'X');
    SetMenuCmdGlyph(menu, 1, 'q');
    EXPECT_EQ(Cmd(), 'Q');
    SetMenuCmdGlyph(menu, 1, 0);
    EXPECT_EQ(Cmd(), 0);
}

}  // namespace
