// The shortcut page's command trees, the key texts and the HTML summary.
#include "commands/shortcuts/ShortcutTree.h"

#include <gtest/gtest.h>

#include "commands/labels/CommandLabels.h"
#include "commands/shortcuts/InterfaceFiles.h"
#include "commands/shortcuts/SettingsFileFixture.h"

namespace {

// Builds a small menu bar, toolbox and key table whose entries each stand for one case: a
// read-only item, an indented one, a separator, an empty submenu, a missing item and menus nested
// three deep.
class Tree : public ::testing::Test {
protected:
    void SetUp() override {
        // The three texts are the items, the bars and the keys. An item's flyoutBarRef names the
        // bar that opens below it, so MenuFile|File leads to FileMenu, on to RecentMenu and then
        // DeepMenu.
        files.WriteAll(
            R"(<itemData guid="MenuFile|File" flyoutBarRef="FileMenu"/><itemData guid="MenuFile|Save"/>
               <itemData guid="MenuFile|Open"/><itemData guid="MenuFile|Recent" flyoutBarRef="RecentMenu"/>
               <itemData guid="MenuFile|Empty" flyoutBarRef="EmptyMenu"/><itemData guid="MenuFile|Deep" flyoutBarRef="DeepMenu"/>
               <itemData guid="MenuFile|Deepest"/><itemData guid="MenuFile|(-"/><itemData guid="MenuTool|Brush"/>)",
            R"(<commandBarData guid="MainLumivarMenuBar"><item guidRef="MenuFile|File"/><item guidRef="MenuFile|Nothing"/></commandBarData>
               <commandBarData guid="FileMenu">
                 <item guidRef="MenuFile|Save" readonly="true"/><item guidRef="MenuFile|(-"/>
                 <item guidRef="MenuFile|Open" indent="true"/><item guidRef="MenuFile|Hidden" customizable="false"/>
                 <item guidRef="MenuFile|Recent"/><item guidRef="MenuFile|Empty"/>
               </commandBarData>
               <commandBarData guid="RecentMenu"><item guidRef="MenuFile|Deep"/></commandBarData>
               <commandBarData guid="DeepMenu"><item guidRef="MenuFile|Deepest"/></commandBarData>
               <commandBarData guid="EmptyMenu"></commandBarData>
               <commandBarData guid="Toolbox"><item guidRef="MenuTool|Brush"/><item guidRef="MenuFile|Open"/></commandBarData>)",
            R"(<table tableID="MainShortcutKeyTable">
                 <keySequence itemRef="MenuFile|Open"><key cmd="true" shift="true">z</key></keySequence>
                 <keySequence itemRef="MenuFile|Deep"><key>VK_F6</key></keySequence>
                 <keySequence itemRef="MenuTool|Brush"><key>b</key></keySequence>
               </table>)");
        ASSERT_TRUE(CSCKManager::ReadSCKTable()) << CSCKManager::LastError();
        SetUIItemString("MenuFile|File", L"File");
        SetUIItemString("MenuFile|Save", L"Save <all> & \"more\"");
        SetUIItemString("MenuFile|Open", L"Open");
        SetUIItemString("MenuFile|Recent", L"Recent");
        SetUIItemString("MenuFile|Deep", L"Deep");
        SetUIItemString("MenuFile|Deepest", L"Deepest");
        SetUIItemString("MenuTool|Brush", L"Brush");
        // The maps are made from the table read above, so a test that changes the XML has to read
        // the table and call this again.
        init_shortcut_maps();
    }
    // The labels are kept outside the fixture and would otherwise still be set for the next test.
    void TearDown() override { ClearUIItemStrings(); }
    TestSettingsFile settings;
    InterfaceFiles files;
};

TEST_F(Tree, ItemsAreNumberedDepthFirstWithTheirBarsFlags) {
    const ShortcutItemMap& m = shortcut_group_map(kAppMenusGroup);
    std::vector<std::string> names;
    // Each item is flattened to "id name parent/level flags". "5 MenuFile|Deep 4/2 c" is item 5,
    // under item 4 (Recent), at level 2, with a submenu of its own.
    for (const auto& [id, item] : m) names.push_back(std::to_string(id) + " " + item.name + " " + std::to_string(item.parent) +
                                                    "/" + std::to_string(item.level) + (item.container ? " c" : "") +
                                                    (item.read_only ? " r" : "") + (item.indented ? " i" : ""));
    // Separators, not-customizable items, empty submenus and unknown items are left out below the top.
    EXPECT_EQ(names, (std::vector<std::string>{"1 MenuFile|File 0/0 c", "2 MenuFile|Save 1/1 r", "3 MenuFile|Open 1/1 i",
                                               "4 MenuFile|Recent 1/1 c", "5 MenuFile|Deep 4/2 c",
                                               "6 MenuFile|Deepest 5/3"}));
    // The second argument is the group handed back when no group has the name; a name that is
    // found brings its own group. Id 0 means not found, as numbering starts at 1.
    EXPECT_EQ(FindItem("MenuFile|Open", 2).id, 3u);
    EXPECT_EQ(FindItem("MenuFile|Open", 2).group, kAppMenusGroup);  // groups 1 and 3 have it: the first
    EXPECT_EQ(FindItem("MenuTool|Brush", 2).group, kToolboxGroup);
    EXPECT_EQ(FindItem("MenuFile|Nowhere", 2).id, 0u);
    EXPECT_EQ(FindItem("MenuFile|Nowhere", 2).group, 2);
    EXPECT_TRUE(shortcut_group_map(kOtherGroup).empty());  // its bar is missing
}

TEST_F(Tree, KeyTextsNameTheModifiersAndTheKey) {
    // Without a key the symbol form is 20 spaces, while the plain text form below is empty.
    EXPECT_EQ(GetKeyString(0), std::wstring(20, L' '));
    // The top byte holds the modifiers: 0x01 Command, 0x02 Shift, 0x08 Option, 0x10 Control. So
    // 0x0300007A is Shift and Command with 0x7A, 'z', shown in upper case.
    EXPECT_EQ(GetKeyString(0x0300007A), L"\u21E7 \u2318 Z");
    // A low byte of 0x10 marks a function key, and the byte above it tells which: 0x61 is F6. That
    // is why 0x9910 below, with no such key, has no text.
    EXPECT_EQ(GetKeyString(0x02006110), L"\u21E7 F6");
    EXPECT_EQ(GetKeyString(0x18000061), L"\u2325 \u2303 A");
    // The words come from the fixture's list 400. Command reads "Ctrl+" and stands before Shift,
    // the reverse of the symbol form.
    EXPECT_EQ(GetKeyStringText(0x0300007A), "Ctrl+Shift+Z");
    EXPECT_EQ(GetKeyStringText(0), "");
    EXPECT_EQ(ExpandKeyString(0x9910), L"");  // no name for it
}

TEST_F(Tree, TheSummaryFramesEachRowByItsLevelAndEscapesItsTexts) {
    // The key table gives Save no key, so the Ctrl+S expected below can come only from the active
    // table.
    CSCKManager::UpdateSCK(0x01000073, "MenuFile|Save");  // a change not stored in a set yet
    const std::string html = shortcut_summary_html();
    // Bracketed numbers are the fixture's strings of list 298. Strings 34 to 37 each head a
    // section, and those of 35 and 37 have no rows. Open is indented by three spaces in the menu
    // section but not in the toolbox, because the indent belongs to the bar's entry and not to the
    // command.
    const std::string expected =
        "[7][8][9][10][11][12][13][14][15][16]"
        "[17][34][18][19]"
        "[20]File[21]"
        "[22]Save &lt;all&gt; &amp; &quot;more&quot;[32]Ctrl+S[21]"
        "[22]&nbsp;&nbsp;&nbsp;Open[32]Ctrl+Shift+Z[21]"
        "[24]Recent[25]"
        "[28]Deep[29]F6[21]"  // three levels deep is left out
        "[17][35][18][19]"
        "[17][36][18][33]"
        "[22]Brush[32]B[21][22]Open[32]Ctrl+Shift+Z[21]"
        "[17][37][18][19]"
        "[31]";
    EXPECT_EQ(html, expected);
}

}  // namespace
