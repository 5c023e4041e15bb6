// The New Workspace dialog over the program's resources and a workspaces folder of its own: what
// its OK takes, the alert for a name that cannot name a folder, and the workspace it copies.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "SourceTree.h"
#include "app/workspace/WorkspaceCommands.h"
#include "app/workspace/WorkspaceDialogs.h"
#include "app/workspace/WorkspaceSelection.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/WindowsInternal.h"

namespace {

constexpr short kName = 3, kBase = 4;

TEST(NewWorkspaceName, OKTakesANewFolderNameOnly) {
    const std::vector<std::string> names{"Default", "Studio"};
    struct Case {
        const char* name;
        bool ok;
    };
    for (const Case& c : {Case{"Sketching", true}, Case{"Studio", false}, Case{"", false},
                          Case{".hidden", false}, Case{"a/b", false}, Case{"None", false},
                          Case{"..", false}, Case{"Caf\xC3\xA9 2", true}})
        EXPECT_EQ(IsNewWorkspaceNameAcceptable(c.name, "None", names), c.ok) << c.name;
}

class NewWorkspace : public ::testing::Test {
protected:
    void SetUp() override {
        WMResetForTests();
        SetScreenSize(1024, 768, 22);
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        for (const char* n : {"Default", "Studio"}) std::filesystem::create_directories(tmp_.path() + "/ws/" + n);
        WorkspaceSelection::GetInstance().SetWorkspacesFolder(tmp_.path() + "/ws", tmp_.path() + "/prefs");
    }
    void TearDown() override {
        CloseAllResFiles();
        WMResetForTests();
    }
    static void ExpectAnswered(const DialogAnswerer& answers) {
        EXPECT_TRUE(answers.failures().empty()) << (answers.failures().empty() ? "" : answers.failures()[0]);
        EXPECT_EQ(answers.pending(), 0u);
    }
    TestTempFolder tmp_;
};

TEST_F(NewWorkspace, ATakenNameIsNoAnswerAndABadOneIsToldBeforeAnythingIsMade) {
    DialogAnswerer answers;
    answers.Then(TypedAnswer({{kName, "Studio"}}, 1))
        .Then(TypedAnswer({{kName, ".hidden"}}, 1))
        .PressButton(AskKind::Alert, 1)
        .PressButton(AskKind::Dialog, 2);
    CAddWorkspaceDlg dialog("Default");
    EXPECT_EQ(dialog.DoDialog(false), -128);
    ExpectAnswered(answers);
    std::string alert;
    for (const Asked& q : answers.asked())
        if (q.kind == AskKind::Alert)
            for (const std::string& line : q.lines) alert += line + "\n";
    EXPECT_NE(alert.find("\".hidden\" cannot name a workspace"), std::string::npos) << alert;
    EXPECT_FALSE(std::filesystem::exists(tmp_.path() + "/ws/.hidden"));
}

TEST_F(NewWorkspace, TheBaseIsTheGivenWorkspaceOrNone) {
    {
        DialogAnswerer answers;
        answers.Then(TypedAnswer({{kName, "Copy"}}, 1));
        CAddWorkspaceDlg dialog("Studio");
        EXPECT_EQ(dialog.DoDialog(false), 0);
        ExpectAnswered(answers);
        EXPECT_EQ(dialog.GetNewWorkspaceName(), "Copy");
        EXPECT_EQ(dialog.GetBaseWorkspace(), "Studio");
    }
    DialogAnswerer answers;
    answers.Then(TypedAnswer({{kName, "Empty"}}, 1, {kBase})).PickPopUpItem({"None (empty workspace)"});
    CAddWorkspaceDlg dialog("Default");
    EXPECT_EQ(dialog.DoDialog(false), 0);
    ExpectAnswered(answers);
    EXPECT_EQ(dialog.GetNewWorkspaceName(), "Empty");
    EXPECT_EQ(dialog.GetBaseWorkspace(), "");
    std::vector<std::string> offered;
    for (const Asked& q : answers.asked())
        if (q.kind == AskKind::PopUpMenu) offered = q.lines;
    // The base given is the one checked.
    EXPECT_EQ(offered, (std::vector<std::string>{"  None (empty workspace)", "x Default", "  Studio"}));
}

// Customize Workspace: delete asks first and Cancel keeps the workspace; Done saves the
// workspace's tree file.
TEST_F(NewWorkspace, CustomizeAsksBeforeDeletingAndDoneSavesTheTree) {
    const std::string current = WorkspaceSelection::GetInstance().GetCurrentWSFolderName();
    std::filesystem::create_directories(tmp_.path() + "/ws/" + current);
    DialogAnswerer answers;
    answers.Then(TypedAnswer({}, 1, {13})).PressButton(AskKind::Alert, 2);
    CustomizeDlg::CMDCustomizeWorkspace(CMDParams());
    ExpectAnswered(answers);
    std::string alert, dialog;
    for (const Asked& q : answers.asked()) {
        std::string& to = q.kind == AskKind::Alert ? alert : dialog;
        for (const std::string& line : q.lines) to += line + "\n";
    }
    EXPECT_NE(alert.find("Delete the workspace \"" + current + "\"?"), std::string::npos) << alert;
    EXPECT_NE(dialog.find("Done"), std::string::npos) << dialog;
    EXPECT_TRUE(std::filesystem::is_directory(tmp_.path() + "/ws/" + current));
    EXPECT_TRUE(std::filesystem::exists(CWorkspaceManager::GetInstance().GetCurrentWorkspaceSettingsFileName()));
}

}  // namespace
