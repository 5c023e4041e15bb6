/*
 * Builds menus from interface files and checks the result through the menu calls and g_menuMap.
 * Items, command bars and shortcuts are written as XML, read by CSCKManager::ReadSCKTable, and
 * turned into menus by InsertContainer, which follows each item's flyoutBarRef to the next bar.
 * Menu IDs are handed out from a shared counter as the walk proceeds, so the expected numbers
 * depend on the order of the items in the bars. The last test uses generated files to check that
 * neither shared nor very deep bars make the build grow without limit.
 */
#include "commands/menus/MenuBars.h"

#include <gtest/gtest.h>

#include "commands/labels/CommandLabels.h"
#include "commands/shortcuts/InterfaceFiles.h"

namespace {

// Str255 is a Pascal string: the first byte holds the length and the characters follow without a
// terminating zero, so the length is passed on explicitly.
std::string Title(MenuRef menu) {
    Str255 t;
    GetMenuTitle(menu, t);
    return std::string(reinterpret_cast<const char*>(t + 1), t[0]);
}

std::string Text(MenuRef menu, MenuItemIndex item) {
    Str255 t;
    GetMenuItemText(menu, item, t);
    return std::string(reinterpret_cast<const char*>(t + 1), t[0]);
}

// Writes a small interface with the awkward cases built in: an item with no itemData (NoItem), a
// flyout to a bar that does not exist (Missing), an empty bar (AcquireMenu) and a bar that
// contains the item opening it (LoopMenu).
class MenuBars : public ::testing::Test {
protected:
    void SetUp() override {
        // File and Save are the labels registered here. Other items show their own name between
        // tildes, as Export does below.
        SetUIItemString("MenuFile|File", L"File");
        SetUIItemString("MenuFile|Save", L"Save");
        // The three arguments are the items, the bars and the shortcuts. An item with a
        // flyoutBarRef opens the bar of that guid as a menu; one without it is a plain command.
        files.WriteAll(
            R"(<itemData guid="MenuFile|Lumivar_Menu" flyoutBarRef="App"/>
               <itemData guid="MenuFile|File" flyoutBarRef="FileMenu"/>
               <itemData guid="MenuFile|Export" flyoutBarRef="ExportMenu"/>
               <itemData guid="MenuFile|Acquire" flyoutBarRef="AcquireMenu"/>
               <itemData guid="MenuEdit|Edit" flyoutBarRef="EditMenu"/>
               <itemData guid="MenuEdit|Loop" flyoutBarRef="LoopMenu"/>
               <itemData guid="MenuEdit|Missing" flyoutBarRef="NoSuchBar"/>
               <itemData guid="MenuFile|Save"/><itemData guid="MenuEdit|Redo"/>
               <itemData guid="MenuFile|Quit"/>)",
            R"(<commandBarData guid="Main">
                 <item guidRef="MenuFile|Lumivar_Menu"/><item guidRef="MenuFile|File"/>
                 <item guidRef="MenuFile|NoItem"/><item guidRef="MenuEdit|Edit"/>
               </commandBarData>
               <commandBarData guid="App"><item guidRef="MenuFile|Quit"/></commandBarData>
               <commandBarData guid="FileMenu">
                 <item guidRef="MenuFile|Save"/><item guidRef="MenuFile|(-"/>
                 <item guidRef="MenuFile|Export"/><item guidRef="MenuFile|Acquire"/>
               </commandBarData>
               <commandBarData guid="ExportMenu"><item guidRef="MenuFile|Save"/></commandBarData>
               <commandBarData guid="AcquireMenu"/>
               <commandBarData guid="EditMenu">
                 <item guidRef="MenuEdit|Redo"/><item guidRef="MenuEdit|Loop"/><item guidRef="MenuEdit|Missing"/>
               </commandBarData>
               <commandBarData guid="LoopMenu"><item guidRef="MenuEdit|Loop"/><item guidRef="MenuEdit|Redo"/></commandBarData>)",
            R"(<table tableID="MainShortcutKeyTable">
                 <keySequence itemRef="MenuEdit|Redo"><key cmd="true" shift="true">z</key></keySequence>
                 <keySequence itemRef="MenuFile|Save"><key ctrl="true">VK_F5</key></keySequence>
                 <keySequence itemRef="MenuFile|Export"><key cmd="true">e</key></keySequence>
               </table>)");
        // Reads what WriteAll has just written, so it must come after it. A failed read stops the
        // setup and prints the reader's message.
        ASSERT_TRUE(CSCKManager::ReadSCKTable()) << CSCKManager::LastError();
    }
    void TearDown() override { ClearUIItemStrings(); }
    InterfaceFiles files;
};

// Pins the numbering, the menu bar, the item texts, the item data and the shown keys after one
// build of Main. A menu takes its ID before its submenus do, which is why File is 101 and its
// Export and Acquire are 102 and 103.
TEST_F(MenuBars, MenusAreBuiltDepthFirstAndFoundByName) {
    InsertContainer("Main", true, false);
    // App 100, File 101 (Export 102, Acquire 103), NoItem uses up 104, Edit 105 (Loop 106).
    EXPECT_EQ(GetMenuInfo("MenuFile|Lumivar_Menu").id, 100);
    EXPECT_EQ(GetMenuInfo("MenuFile|File").id, 101);
    EXPECT_EQ(GetMenuInfo("MenuFile|Export").id, 102);
    EXPECT_EQ(GetMenuInfo("MenuFile|Acquire").id, 103);
    EXPECT_EQ(GetMenuInfo("MenuEdit|Edit").id, 105);
    EXPECT_EQ(GetMenuInfo("MenuEdit|Loop").id, 106);
    // After Loop's 106, the Loop item inside its own bar uses 107 and Missing uses 108, so the
    // next free ID is 109. An ID is spent even when no menu comes of it.
    EXPECT_EQ(s_startingMenuID, 109);  // the item of the missing bar used up 108
    EXPECT_EQ(GetMenuInfo("MenuEdit|Missing").menu, nullptr);

    // The application menu is recorded but kept off the menu bar.
    EXPECT_EQ(CountMenuBarMenus(), 2);
    MenuRef file = GetMenuInfo("MenuFile|File").menu;
    EXPECT_EQ(GetIndMenuBarMenu(1), file);
    EXPECT_FALSE(IsMenuInMenuBar(GetMenuInfo("MenuFile|Lumivar_Menu").menu));
    // The menu can still be found by its ID although it is not on the bar.
    EXPECT_EQ(GetMenuHandle(100), GetMenuInfo("MenuFile|Lumivar_Menu").menu);

    EXPECT_EQ(Title(file), "File");
    ASSERT_EQ(CountMenuItems(file), 4);
    EXPECT_EQ(Text(file, 1), "Save");
    EXPECT_EQ(Text(file, 3), "~Export~");
    ItemData* save = GetMenuItemData(file, 1);
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->name, "MenuFile|Save");
    EXPECT_EQ(GetMenuItemData(file, 2), nullptr);  // the separator
    // Control-F5 shows the F5 glyph, with control and no command key.
    SInt16 glyph = 0;
    UInt8 modifiers = 0;
    GetMenuItemKeyGlyph(file, 1, &glyph);
    GetMenuItemModifiers(file, 1, &modifiers);
    EXPECT_EQ(glyph, 0x73);
    EXPECT_EQ(modifiers, kMenuControlModifier | kMenuNoCommandModifier);
    // A submenu item is hierarchical and shows no key, though a key is bound to it.
    CharParameter cmd = 0, mark = 0;
    GetItemCmd(file, 3, &cmd);
    GetItemMark(file, 3, &mark);
    EXPECT_EQ(cmd, hMenuCmd);
    // For a hierarchical item the mark character holds the submenu's ID, here Export's 102, in
    // place of a check mark.
    EXPECT_EQ(mark, 102);
    MenuRef sub = nullptr;
    GetMenuItemHierarchicalMenu(file, 3, &sub);
    EXPECT_EQ(sub, GetMenuInfo("MenuFile|Export").menu);

    MenuRef edit = GetMenuInfo("MenuEdit|Edit").menu;
    GetItemCmd(edit, 1, &cmd);
    GetMenuItemModifiers(edit, 1, &modifiers);
    // The file binds a lower-case z, and the menu shows it as a capital. Command is implied by a
    // menu key, so shift is the one modifier reported.
    EXPECT_EQ(cmd, 'Z');
    EXPECT_EQ(modifiers, kMenuShiftModifier);
}

// The Loop item opens LoopMenu, which holds Loop again. The outer menu is built with both items,
// the inner one ends at an ID without a menu, and the walk goes on to Redo.
TEST_F(MenuBars, ABarThatOpensItselfIsRefused) {
    InsertContainer("Main", true, false);
    MenuRef loop = GetMenuInfo("MenuEdit|Loop").menu;
    ASSERT_NE(loop, nullptr);
    ASSERT_EQ(CountMenuItems(loop), 2);
    // The inner Loop item stays a submenu item of a menu that was never inserted.
    CharParameter mark = 0;
    GetItemMark(loop, 1, &mark);
    EXPECT_EQ(mark, 107);
    EXPECT_EQ(GetMenuHandle(107), nullptr);
    EXPECT_EQ(GetMenuItemData(loop, 2)->name, "MenuEdit|Redo");
}

// Takes a bar through its whole life: built off the list, added, greyed, enabled again and
// removed. The menus themselves stay in g_menuMap when the bar is off the menu list.
TEST_F(MenuBars, BarsComeAndGoAndGreyAsAWhole) {
    InsertContainer("Main", true, true);  // built, but kept off the menu list
    EXPECT_EQ(CountMenuBarMenus(), 0);
    MenuRef file = GetMenuInfo("MenuFile|File").menu;
    ASSERT_NE(file, nullptr);
    // The result is false here even though the call puts two menus on the bar, so it must not be
    // read as a failure.
    EXPECT_FALSE(AddMenuBar("Main"));
    EXPECT_EQ(CountMenuBarMenus(), 2);
    EXPECT_FALSE(IsMenuInMenuBar(GetMenuInfo("MenuFile|Lumivar_Menu").menu));
    UpdateContainer("Main", false);
    // Item 0 stands for the menu as a whole.
    EXPECT_FALSE(IsMenuItemEnabled(file, 0));
    UpdateContainer("Main", true);
    EXPECT_TRUE(IsMenuItemEnabled(file, 0));
    RemoveMenuBar("Main");
    EXPECT_EQ(CountMenuBarMenus(), 0);
    // Unknown bars change nothing.
    InsertContainer("NoSuchBar", true, false);
    AddMenuBar("NoSuchBar");
    EXPECT_EQ(CountMenuBarMenus(), 0);
    EXPECT_EQ(g_menuMap.count("MenuFile|NoItem"), 1u);  // AddMenuBar made an empty entry
    EXPECT_EQ(GetPaletteMenuHandle(17), nullptr);
    // Enters the File menu under a palette name by hand, which turns the lookup of 17 from null
    // into that menu.
    g_menuMap["MenuPalettes|Colors"] = MENU_INFO{file, 101};
    EXPECT_EQ(GetPaletteMenuHandle(17), file);
    EXPECT_EQ(GetPaletteMenuHandle(16), nullptr);
    EXPECT_EQ(g_menuMap.count("MenuPalettes|Papers"), 0u);
    EXPECT_EQ(GetPaletteMenuHandle(18), nullptr);
    // Unlike AddMenuBar above, a palette lookup that finds nothing must not leave an empty entry
    // in the map.
    EXPECT_EQ(g_menuMap.count("MenuPalettes|Papers"), 0u);
}

// Interface files that make a build run away: bars that each fly out twice to the next one (a
// build per path would double at every level), and one long chain of flyouts.
TEST(MenuBarsBounds, EachBarIsBuiltOnceAndTheDepthIsBounded) {
    InterfaceFiles files;
    std::string items = R"(<itemData guid="Top" flyoutBarRef="L0"/>)", bars;
    for (int level = 0; level < 24; ++level) {
        // Both items of a level point at the same next bar: A3 and B3 each open L4. The last pair
        // points at L24, which has no bar.
        const std::string l = std::to_string(level), next = std::to_string(level + 1);
        items += "<itemData guid=\"A" + l + "\" flyoutBarRef=\"L" + next + "\"/>";
        items += "<itemData guid=\"B" + l + "\" flyoutBarRef=\"L" + next + "\"/>";
        bars += "<commandBarData guid=\"L" + l + "\"><item guidRef=\"A" + l + "\"/><item guidRef=\"B" + l +
                "\"/></commandBarData>";
    }
    const int chain = 20000;
    items += R"(<itemData guid="Chain" flyoutBarRef="C0"/>)";
    for (int c = 0; c < chain; ++c) {
        const std::string n = std::to_string(c), next = std::to_string(c + 1);
        // Each bar holds one item that opens the next bar, so C0 leads to C1 and so on up to
        // C20000, which has no bar.
        items += "<itemData guid=\"C" + n + "\" flyoutBarRef=\"C" + next + "\"/>";
        bars += "<commandBarData guid=\"C" + n + "\"><item guidRef=\"C" + n + "\"/></commandBarData>";
    }
    bars += R"(<commandBarData guid="Main"><item guidRef="Top"/><item guidRef="Chain"/></commandBarData>)";
    files.WriteAll(items, bars, R"(<table tableID="MainShortcutKeyTable"/>)");
    ASSERT_TRUE(CSCKManager::ReadSCKTable()) << CSCKManager::LastError();
    InsertContainer("Main", true, false);
    // One menu per bar (and the two top menus): the second item of a bar shares the first's.
    EXPECT_LT(s_startingMenuID - kFirstBarMenuID, 200);
    MenuRef l0 = GetMenuInfo("Top").menu;
    ASSERT_NE(l0, nullptr);
    CharParameter a = 0, b = 0;
    GetItemMark(l0, 1, &a);
    GetItemMark(l0, 2, &b);
    // Equal marks mean that both items carry the same submenu ID, so the second item reuses the
    // menu built for the first.
    EXPECT_EQ(a, b);
    EXPECT_EQ(GetMenuInfo("A0").menu, GetMenuInfo("B0").menu);
    // A20 lies some twenty flyouts below Main, so the depth limit has to allow at least that much.
    EXPECT_NE(GetMenuInfo("A20").menu, nullptr);
    EXPECT_NE(GetMenuInfo("C0").menu, nullptr);
    // Item C19998 opens bar C19999, which does exist. A null menu here therefore comes from the
    // depth limit and not from an undefined bar.
    EXPECT_EQ(GetMenuInfo("C" + std::to_string(chain - 2)).menu, nullptr);
}

}  // namespace
