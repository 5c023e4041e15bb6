// The Shortcut Keys page over the program's resources and a settings file of its own: what OK,
// Cancel, the factory keys and the set pop-up do to the active table and the stored sets.
#include <gtest/gtest.h>

#include <fstream>

#include "SourceTree.h"
#include "app/contents/ContentsManager.h"
#include "app/dialogs/PrefsDialogs.h"
#include "app/dialogs/ShortcutKeysPage.h"
#include "app/hosts/ShortcutsHost.h"
#include "app/resources/ResourceFlippers.h"
#include "commands/shortcuts/InterfaceFiles.h"
#include "commands/shortcuts/SCKManager.h"
#include "commands/shortcuts/ShortcutSets.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/WindowsInternal.h"

namespace {

// Item numbers in the page's dialog.
constexpr short kOK = 1, kCancel = 2, kFactory = 5, kSetPopup = 14;
constexpr uint32_t kCmdS = 0x01000073, kCmdO = 0x0100006F, kF6 = 0x6110;

// Gives the page a small command set: a File menu with Save and Open, and a factory table binding
// Command-S and Command-O to them. The tests edit the active table directly through CSCKManager,
// then run the page and look at both the table and the stored sets.
class ShortcutPage : public ::testing::Test {
protected:
    void SetUp() override {
        WMResetForTests();
        SetScreenSize(1024, 768, 22);
        InstallFlippers();
        ContentsManager::GetInstance().SetUserFolder(user_ / "Lumivar");
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        install_shortcuts_host();
        files_.WriteAll(R"(<itemData guid="MenuFile|File" flyoutBarRef="FileMenu"/><itemData guid="MenuFile|Save"/>
                           <itemData guid="MenuFile|Open"/>)",
                        R"(<commandBarData guid="MainLumivarMenuBar"><item guidRef="MenuFile|File"/></commandBarData>
                           <commandBarData guid="FileMenu"><item guidRef="MenuFile|Save"/><item guidRef="MenuFile|Open"/></commandBarData>)",
                        R"(<table tableID="MainShortcutKeyTable">
                             <keySequence itemRef="MenuFile|Save"><key cmd="true">s</key></keySequence>
                             <keySequence itemRef="MenuFile|Open"><key cmd="true">o</key></keySequence>
                           </table>)");
        // Has to follow WriteAll, since it reads the files just written; the tests rely on the two
        // factory shortcuts being active from here on.
        ASSERT_TRUE(CSCKManager::ReadSCKTable()) << CSCKManager::LastError();
    }
    void TearDown() override {
        install_command_settings_services(nullptr);
        CloseAllResFiles();
        ContentsManager::GetInstance().SetUserFolder("");
        WMResetForTests();
    }
    // The answers must be queued beforehand, as do_sck_dialog returns only when the page is
    // closed. An answer still pending means that a dialog or alert the test counted on never
    // appeared.
    static void Run(DialogAnswerer& answers, short expected) {
        EXPECT_EQ(do_sck_dialog(), expected);
        EXPECT_TRUE(answers.failures().empty()) << (answers.failures().empty() ? "" : answers.failures()[0]);
        EXPECT_EQ(answers.pending(), 0u);
    }
    // Returns a copy, so later edits to the active table do not alter it.
    static CSCKManager::Table Active() { return *CSCKManager::ActiveTable(); }
    TestTempFolder user_;
    InterfaceFiles files_;
};

TEST_F(ShortcutPage, FactoryDefaultsAfterTheirCautionAreStoredByOKAsTheCurrentSet) {
    // The table is moved away from the factory one in both directions, a factory key removed and a
    // foreign one added. Restoring it must therefore bring Command-O back and also drop F6.
    CSCKManager::DeleteKey(kCmdO);
    CSCKManager::UpdateSCK(kF6, "MenuFile|Open");
    DialogAnswerer answers;
    answers.Then(TypedAnswer({}, kOK, {kFactory})).PressButton(AskKind::Alert, 1);
    Run(answers, kPrefsApply);
    std::string caution;
    for (const Asked& a : answers.asked())
        if (a.kind == AskKind::Alert)
            for (const std::string& line : a.lines) caution += line + "|";
    EXPECT_NE(caution.find("Replace every shortcut of this set with the program's own shortcuts?"), std::string::npos)
        << caution;
    EXPECT_NE(caution.find("Replace"), std::string::npos);
    // The whole table is compared, which is what shows that F6 is gone.
    EXPECT_EQ(Active(), (CSCKManager::Table{{kCmdS, "MenuFile|Save"}, {kCmdO, "MenuFile|Open"}}));
    EXPECT_EQ(current_set_id(), 1);
    // Deleting the key in memory and reading the settings again shows that OK stored the set and
    // did not just change the active table.
    CSCKManager::DeleteKey(kCmdO);
    CSCKManager::ReadFromSettings();
    EXPECT_EQ(CSCKManager::GetSCKGuid(kCmdO), "MenuFile|Open");
}

TEST_F(ShortcutPage, CancelLoadsTheCurrentSetAgainAndAnsweringTheCautionOtherwiseChangesNothing) {
    CSCKManager::UpdateSCK(kF6, "MenuFile|Open");
    // This first run with OK puts the F6 shortcut into the stored set, so that the Cancel below
    // has something to bring back.
    DialogAnswerer ok;
    ok.Then(TypedAnswer({}, kOK, {}));
    Run(ok, kPrefsApply);
    // Removed from the active table only; the stored set still has it.
    CSCKManager::DeleteKey(kF6);
    DialogAnswerer cancel;
    // Button 2 declines the caution, after which the page itself is cancelled.
    cancel.Then(TypedAnswer({}, kCancel, {kFactory})).PressButton(AskKind::Alert, 2);
    Run(cancel, kPrefsCancel);
    EXPECT_EQ(CSCKManager::GetSCKGuid(kF6), "MenuFile|Open");  // as the set holds it
}

TEST_F(ShortcutPage, ChoosingAnotherSetStoresTheTableInTheSetLeftAndLoadsTheChosenOne) {
    const std::string path = user_ / "Other.zky";
    // A set file holds an item and its key code in decimal, ended by a carriage return. 24848 is
    // 0x6110, the value of kF6.
    std::ofstream(path, std::ios::binary) << "MenuFile|Save,24848\r";
    const short other = CSCKManager::OpenSet(path, "Other");
    ASSERT_GT(other, 1);
    // Set 1 is made active explicitly, so that the edit on the next line belongs to it and not to
    // the set just opened.
    CSCKManager::ReadFromSettings(1);
    CSCKManager::UpdateSCK(kF6, "MenuFile|Open");
    DialogAnswerer answers;
    answers.Then(TypedAnswer({}, kOK, {kSetPopup})).PickPopUpItem({"Other"});
    Run(answers, kPrefsApply);
    // F6 means Save in the chosen set and Open in the one left, so this one key tells which set is
    // loaded.
    EXPECT_EQ(Active(), (CSCKManager::Table{{kF6, "MenuFile|Save"}}));
    EXPECT_EQ(current_set_id(), other);
    CSCKManager::ReadFromSettings(1);
    EXPECT_EQ(CSCKManager::GetSCKGuid(kF6), "MenuFile|Open");  // the edit went to the set left
}

}  // namespace
