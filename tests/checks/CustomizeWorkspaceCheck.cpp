#include "tests/checks/CustomizeWorkspaceCheck.h"

#include <filesystem>
#include <string>
#include <vector>

#include "app/workspace/WorkspaceCommands.h"
#include "app/workspace/WorkspaceSelection.h"
#include "platform/core/Ticks.h"
#include "platform/testing/Answerer.h"
#include "platform/testing/ScreenTesting.h"
#include "tests/checks/CheckSupport.h"

namespace {

constexpr const char* kName = "customize workspace";
constexpr const char* kAdded = "Check Space";
// The Customize dialog's items: Done, the workspace pop-up, Add and Delete.
constexpr short kDone = 1, kPopup = 11, kAdd = 12, kDelete = 13, kNewName = 3;

struct Check {
    CheckProgress progress;
    int stage = 0;
    std::string original;
};
Check* gCheck = nullptr;

void fail(const std::string& why) { check_fail(gCheck->progress, kName, why); }
void say(const std::string& what) { check_say(std::string(kName) + " check: " + what); }

std::string texts(const Asked& a) {
    std::string out = "\"" + a.title + "\":";
    for (const std::string& l : a.lines) out += " [" + l + "]";
    return out;
}

std::string workspace_folder(const std::string& name) {
    return WorkspaceSelection::GetInstance().GetWorkspacesFolder() + "/" + name;
}

void at_wait(const EventRecord&) {
    Check& c = *gCheck;
    switch (c.stage) {
        case 0: {
            c.original = WorkspaceSelection::GetInstance().GetCurrentWSFolderName();
            // The dialog's own items in the order a user works them; the dialogs they open next.
            if (!check_pick_menu(c.progress.answers, "Window", std::vector<std::string>{"Workspace", "Customize Workspace"})) {
                fail("no Window > Workspace menu");
                c.stage = 9;
                check_finish(c.progress, kName);
                return;
            }
            c.progress.answers->Then(TypedAnswer({}, kDone, {kAdd, kPopup, kPopup, kDelete}))
                .Then(TypedAnswer({{kNewName, kAdded}}, 1))
                .PickPopUpItem({c.original})
                .PickPopUpItem({kAdded})
                .PressButton(AskKind::Alert, 1);
            c.progress.since = TickCount();
            c.stage = 1;
            return;
        }
        case 1: {
            if (c.progress.answers->pending() != 0 && TickCount() - c.progress.since < 3600) return;
            GrabScreenToPNG(c.progress.folder + "/customize-workspace.png");
            for (const std::string& f : c.progress.answers->failures()) fail(f);
            std::vector<std::string> popups;
            bool customize = false, added = false, asked_delete = false;
            for (const Asked& a : c.progress.answers->asked()) {
                if (a.kind == AskKind::Dialog) {
                    say("a dialog showed " + texts(a));
                    if (a.title == "Customize Workspace") customize = true;
                    if (a.title == "New Workspace") added = true;
                } else if (a.kind == AskKind::PopUpMenu) {
                    say("the workspace pop-up offered " + texts(a));
                    popups.push_back(texts(a));
                } else if (a.kind == AskKind::Alert) {
                    say("an alert showed " + texts(a));
                    for (const std::string& l : a.lines)
                        asked_delete |= l.find("Delete the workspace \"" + std::string(kAdded) + "\"?") != std::string::npos;
                }
            }
            if (!customize) fail("the Customize Workspace dialog was not seen");
            if (!added) fail("Add did not open the New Workspace dialog");
            // The pop-up offered the new workspace beside the first, checked while current.
            if (popups.size() != 2 || popups[0].find("x " + std::string(kAdded)) == std::string::npos ||
                popups[1].find("x " + c.original) == std::string::npos)
                fail("the pop-up did not show the added workspace current, then the one switched to");
            if (!asked_delete) fail("Delete did not ask about the added workspace");
            const std::string now = WorkspaceSelection::GetInstance().GetCurrentWSFolderName();
            const bool gone = !std::filesystem::exists(workspace_folder(kAdded));
            say(std::string("after Done the current workspace is \"") + now + "\"; \"" + kAdded + "\" " +
                (gone ? "is deleted" : "is still there"));
            if (!gone) fail("the added workspace was not deleted");
            if (now != c.original) fail("the first workspace is not current again");
            if (!std::filesystem::exists(CWorkspaceManager::GetInstance().GetCurrentWorkspaceSettingsFileName()))
                fail("Done did not save the workspace's settings");
            c.stage = 9;
            check_finish(c.progress, kName);
            return;
        }
        default: return;
    }
}

}  // namespace

void start_customize_workspace_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check.progress, folder, at_wait);
}

bool customize_workspace_check_passed() { return gCheck && gCheck->progress.passed && gCheck->stage == 9; }
