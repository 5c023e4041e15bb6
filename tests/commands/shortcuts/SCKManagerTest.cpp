/*
 * Writes small XML files for items, bars and keys into a temporary folder, has CSCKManager read
 * them, and checks what its lookups then answer. Each InterfaceFiles object must exist before the
 * read, because its constructor installs the file lookup and resets the manager's shared state.
 * The tests cover filtering by system and user default, key codes, tables that replace one
 * another, rebuilding, and files that are broken or absent.
 */
#include "commands/shortcuts/SCKManager.h"

#include <gtest/gtest.h>

#include "commands/handlers/CommandHandlers.h"
#include "commands/shortcuts/InterfaceFiles.h"
#include "tests/support/platform/MemoryTesting.h"

namespace {

bool g_defaults_on = false;
// Stands for the user's settings: with the switch on it knows one key, with the switch off none.
bool user_default(const std::string& name) { return g_defaults_on && name == "ShowExtras"; }

TEST(SCKManager, ReadsItemsBarsAndKeys) {
    InterfaceFiles files;
    files.WriteAll(
        R"(<itemData guid="MenuFile|Save"/><itemData guid="MenuFile|File" flyoutBarRef="FileMenu"/>
           <itemData flyoutBarRef="Nameless"/>)",
        R"(<commandBarData guid="FileMenu">
             <item guidRef="MenuFile|Save"/><item guidRef="MenuFile|(-"/>
             <item guidRef="MenuFile|Save" customizable="false" readonly="true" indent="true"/>
             <item guidRef="MenuFile|Mac" os="mac"/><item guidRef="MenuFile|Other" os="win"/>
             <item guidRef="MenuFile|Leopard" os="mac-leopard"/>
             <item guidRef="MenuFile|Extra" enable-key="ShowExtras"/>
             <item guidRef="MenuFile|Too_Long_A_Name_For_Any_Command_Row_X"/>
           </commandBarData>)",
        R"(<keySequence itemRef="MenuFile|Orphan"><key cmd="true">o</key></keySequence>
           <table tableID="MainShortcutKeyTable">
             <keySequence itemRef="MenuEdit|Redo"><key cmd="true" shift="true">z</key></keySequence>
             <keySequence itemRef="MenuFile|Save"><key ctrl="true">VK_F5</key></keySequence>
             <keySequence itemRef="MenuFile|Save"><key>N</key></keySequence>
             <keySequence itemRef="MenuFile|Close"><key>N</key></keySequence>
             <keySequence itemRef="MenuFile|Odd"><key alt="true">VK_NOSUCHKEY</key></keySequence>
             <keySequence itemRef="MenuFile|Last"><key cmd="true">a</key><key shift="true">b</key></keySequence>
             <keySequence itemRef="MenuFile|Empty"><key cmd="true"></key></keySequence>
           </table>)");
    TestSetSystemVersion(0x104B);
    // The result is kept and the version override ended before the ASSERT, since a failed ASSERT
    // leaves the test at once and would carry the override into the next one.
    const bool read = CSCKManager::ReadSCKTable();
    TestSetSystemVersion(-1);
    ASSERT_TRUE(read) << CSCKManager::LastError();

    ItemData* save = CSCKManager::GetItem("MenuFile|Save");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->flyout_bar, "");
    EXPECT_EQ(CSCKManager::GetItem("MenuFile|File")->flyout_bar, "FileMenu");
    EXPECT_EQ(CSCKManager::GetItem("MenuFile|Unknown"), nullptr);
    EXPECT_NE(CSCKManager::GetItem(""), nullptr);  // an item without guid has an empty name

    const BarData* bar = CSCKManager::GetBar("FileMenu");
    ASSERT_NE(bar, nullptr);
    // On 10.4 the Leopard-only entry drops; an unknown default drops too.
    EXPECT_EQ(bar->items, (std::vector<std::string>{"MenuFile|Save", "MenuFile|(-", "MenuFile|Save",
                                                    "MenuFile|Mac"}));
    // The flags are kept by name, not by position, so the second Save entry marks the name for
    // both.
    EXPECT_EQ(bar->not_customizable, std::set<std::string>{"MenuFile|Save"});
    EXPECT_EQ(bar->read_only, std::set<std::string>{"MenuFile|Save"});
    EXPECT_EQ(bar->indented, std::set<std::string>{"MenuFile|Save"});

    // Command is 0x01000000, Shift 0x02000000 and 'z' 0x7A, together 0x0300007A.
    EXPECT_EQ(CSCKManager::GetSCKGuid(0x0300007A), "MenuEdit|Redo");
    EXPECT_EQ(CSCKManager::GetSCKGuid(0x10006010), "MenuFile|Save");
    // The letter keeps the case it has in the file: "N" is 0x4E.
    EXPECT_EQ(CSCKManager::GetSCKGuid(0x4E), "MenuFile|Save");  // the first binding of N stays
    EXPECT_EQ(CSCKManager::GetSCKGuid(0x08000000), "MenuFile|Odd");  // unknown names give 0
    EXPECT_EQ(CSCKManager::GetSCKGuid(0x02000062), "MenuFile|Last");  // the last key counts
    EXPECT_EQ(CSCKManager::GetSCKGuid(0x01000000), "MenuFile|Empty");
    EXPECT_EQ(CSCKManager::GetSCKGuid(0x6F | kSCKCommand), "");  // no table yet: dropped
    EXPECT_EQ(CSCKManager::GetSCKGuid(0x12345), "");
    // A command with two keys shows the lower one.
    EXPECT_EQ(CSCKManager::GetSCKey("MenuFile|Save"), 0x4Eu);
    // Close lost N to the earlier binding and has no other key, which reads as 0.
    EXPECT_EQ(CSCKManager::GetSCKey("MenuFile|Close"), 0u);
    EXPECT_EQ(CSCKManager::GetHandler(0x0300007A), CMDRedo);
    // The key is bound, but its name belongs to no command, so there is no handler.
    EXPECT_EQ(CSCKManager::GetHandler(0x08000000), nullptr);
    EXPECT_EQ(CSCKManager::GetCommandID("MenuEdit|Redo"), 269u);
    // What was read became the factory set.
    EXPECT_EQ(CSCKManager::FactoryDefault().size(), 6u);
}

TEST(SCKManager, LeopardEntriesAreKeptFromTenFive) {
    InterfaceFiles files;
    files.WriteAll("", R"(<commandBarData guid="B"><item guidRef="MenuFile|Leopard" os="mac-leopard"/>
                          <item guidRef="MenuFile|Mac" os="mac"/></commandBarData>)",
                   "<table tableID=\"T\"/>");
    // These stand for 10.4.9, 10.5.0 and 10.5.8, so the change has to come exactly at 0x1050. The
    // files are read anew each time, and the bar must hold only what the latest read allowed.
    for (long version : {0x1049L, 0x1050L, 0x1058L}) {
        TestSetSystemVersion(version);
        const bool read = CSCKManager::InitSCKHandlers();
        TestSetSystemVersion(-1);
        ASSERT_TRUE(read);
        const std::vector<std::string> mac{"MenuFile|Mac"}, both{"MenuFile|Leopard", "MenuFile|Mac"};
        EXPECT_EQ(CSCKManager::GetBar("B")->items, version >= 0x1050 ? both : mac) << version;
    }
}

TEST(SCKManager, UserDefaultsAndTablesNamedTwice) {
    InterfaceFiles files;
    files.WriteAll("", R"(<commandBarData guid="B"><item guidRef="MenuFile|Extra" enable-key="ShowExtras"/></commandBarData>)",
                   R"(<table tableID="T"><keySequence itemRef="MenuFile|A"><key>a</key></keySequence></table>
                      <table tableID="U"><keySequence itemRef="MenuFile|U"><key>u</key></keySequence></table>
                      <table tableID="T"><keySequence itemRef="MenuFile|B"><key>b</key></keySequence></table>)");
    g_defaults_on = true;
    // The enable key is judged while the bars are read, so the lookup must be in place by then.
    // The entry stays after the lookup is removed.
    CSCKManager::SetUserDefaultLookup(user_default);
    ASSERT_TRUE(CSCKManager::ReadSCKTable());
    CSCKManager::SetUserDefaultLookup(nullptr);
    EXPECT_EQ(CSCKManager::GetBar("B")->items, std::vector<std::string>{"MenuFile|Extra"});
    EXPECT_EQ(CSCKManager::GetSCKGuid('b'), "MenuFile|B");  // the active table is the last one
    CSCKManager::SwitchTable("T");
    // The second table named T replaced the first instead of adding to it, so the binding of 'a'
    // is gone.
    EXPECT_EQ(CSCKManager::GetSCKGuid('a'), "");
    EXPECT_EQ(CSCKManager::GetSCKGuid('b'), "MenuFile|B");
    // An unknown name does not keep the former table active: every lookup then comes back empty.
    CSCKManager::SwitchTable("NoSuchTable");
    EXPECT_EQ(CSCKManager::GetSCKGuid('b'), "");
    EXPECT_EQ(CSCKManager::GetSCKey("MenuFile|B"), 0u);
    CSCKManager::SwitchTable("U");
    // UpdateSCK replaces a binding that exists, unlike the file reader, which keeps the first one.
    CSCKManager::UpdateSCK('u', "MenuFile|V");
    EXPECT_EQ(CSCKManager::GetSCKGuid('u'), "MenuFile|V");
    CSCKManager::DeleteKey('u');
    EXPECT_EQ(CSCKManager::GetSCKGuid('u'), "");
}

TEST(SCKManager, ARebuildKeepsTheOldItemRecords) {
    InterfaceFiles files;
    files.WriteAll(R"(<itemData guid="MenuFile|Save"/>)", "", R"(<table tableID="MainShortcutKeyTable"/>)");
    ASSERT_TRUE(CSCKManager::InitSCKHandlers());
    ItemData* first = CSCKManager::GetItem("MenuFile|Save");
    ASSERT_TRUE(CSCKManager::InitSCKHandlers());
    ItemData* second = CSCKManager::GetItem("MenuFile|Save");
    // The rebuild makes a new record while the old one still takes up its memory, so the two
    // addresses must differ.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->name, "MenuFile|Save");  // still allocated, as menus point at it
}

TEST(SCKManager, BrokenOrMissingFilesAreRefusedWithTheReason) {
    // A null items text means that no file is written, while an empty text writes an empty file;
    // the two give different reasons.
    struct Case {
        const char* items;
        const char* expect;
    };
    const Case cases[] = {
        {"<items><itemData guid=\"MenuFile|Save\"/>\n<itemData guid='x'></items>", "\"ItemData.xml\", line 2"},
        {"", "\"ItemData.xml\", line 1"},
        {nullptr, "\"ItemData.xml\" was not found"},
    };
    for (const Case& c : cases) {
        // A new object for each case resets the manager, so nothing read in the case before can
        // satisfy the checks.
        InterfaceFiles files;
        files.Write("CommandBars.xml", "<bars/>");
        files.Write("ShortcutKeyTable.xml", "<keys><table tableID='T'/></keys>");
        if (c.items) files.Write("ItemData.xml", c.items);
        EXPECT_FALSE(CSCKManager::ReadSCKTable());
        // Only the part with the file and line is compared, so the rest of the message may be
        // worded freely.
        EXPECT_NE(CSCKManager::LastError().find(c.expect), std::string::npos) << CSCKManager::LastError();
        // The other files were still read, and nothing became the factory set.
        EXPECT_TRUE(CSCKManager::HasTable("T"));
        EXPECT_TRUE(CSCKManager::FactoryDefault().empty());
    }
    InterfaceFiles files;
    // Here the items are well formed and the bars are broken, so the read fails after the items
    // are in.
    files.WriteAll(R"(<itemData guid="MenuFile|Save"/><itemData guid="MenuFile|Close"/>)",
                   "<bars><commandBarData guid='B'></bars>", "");
    EXPECT_FALSE(CSCKManager::ReadSCKTable());
    // What came before the error stays in use.
    EXPECT_NE(CSCKManager::GetItem("MenuFile|Close"), nullptr);
    EXPECT_NE(CSCKManager::LastError().find("CommandBars.xml"), std::string::npos);
}

}  // namespace
