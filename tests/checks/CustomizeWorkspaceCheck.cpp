#include "tests/checks/CustomizeWorkspaceCheck.h"

#include <filesystem>
#include <string>
#include <vector>

#include "app/workspace/WorkspaceCommands.h"
#include "app/workspace/WorkspaceDialogs.h"
#include "app/workspace/WorkspaceTree.h"
#include "brushes/library/AddressVariant.h"
#include "brushes/library/BrushPaths.h"
#include "brushes/library/BrushSelectors.h"
#include "brushes/library/CurrentBrushSelection.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/KeyCodes.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "app/workspace/WorkspaceSelection.h"
#include "platform/core/Ticks.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/checks/CheckSupport.h"

namespace {

constexpr const char* kName = "customize workspace";
constexpr const char* kAdded = "Check Space";
// The Customize dialog's items: Done, the workspace pop-up, Add and Delete.
constexpr short kDone = 1, kPopup = 11, kAdd = 12, kDelete = 13, kNewName = 3, kElementName = 8, kPreview = 7;
constexpr const char* kRenamed = "Zz";
// The steps the dialog is driven through.
constexpr int kDriveSteps = 10;

struct Check {
    CheckProgress progress;
    int stage = 0;
    std::string original;
    int dialog = 0, fires = 0;
    EventLoopTimerRef timer = nullptr;
    std::string category, hidden, renamed, shown_name;
    bool listed = false;
    bool closed_at_first = false, library_listed = false, opened = false;
    int display_before = -1, display_after = -1;  // the renamed variant's preview display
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

std::string text_of(ConstStringPtr p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : std::string(); }

Point global_of(DialogRef d, const Rect& local, short dh) {
    Rect content{0, 0, 0, 0};
    GetWindowBounds(GetDialogWindow(d), kWindowContentRgn, &content);
    return Point{short(content.top + (local.top + local.bottom) / 2), short(content.left + local.left + dh)};
}

// The preview display of the category's variant of that key in the current tree; -1 when none.
int preview_display(const std::string& category, const std::string& key) {
    CWSMElement* c = CWorkspaceManager::GetInstance().getRootElement().FindInTree("brushcategory", category);
    const CWSMElement* v = c ? c->findChild("variant", key) : nullptr;
    return v ? v->getPreviewDisplay() : -1;
}

void stop_timer() {
    if (gCheck->timer) RemoveEventLoopTimer(gCheck->timer);
    gCheck->timer = nullptr;
}

// The dialog as a user works it: the category's row in the tree, a variant's box, another
// variant's name, the name typed over and Tab, then Done.
void drive(EventLoopTimerRef, void*) {
    Check& c = *gCheck;
    DialogRef d = CustomizeDialogShown();
    if (!d) return;
    if (++c.fires > 900) {
        fail("the Customize dialog's stages did not finish");
        stop_timer();
        const Rect b = check_dialog_item_box(d, kDone);
        check_click({short((b.top + b.bottom) / 2), short((b.left + b.right) / 2)});
        return;
    }
    if (c.fires < 6) return;
    c.fires = 0;
    Rect row{0, 0, 0, 0};
    const std::string library = text_of(brush_library_name);
    switch (c.dialog) {
        case 0:
            // The tree opens by its triangles: the category shows once the brushes and then its
            // library are opened.
            c.closed_at_first = !CustomizeTreeRowListed("brushlibrary", library) &&
                                !CustomizeTreeRowListed("brushcategory", c.category);
            if (!CustomizeTreeRow("brushes", "Brushes", &row)) return;
            check_click(global_of(d, row, 7));
            break;
        case 1:
            if (!CustomizeTreeRowListed("brushlibrary", library)) return;
            c.library_listed = !CustomizeTreeRowListed("brushcategory", c.category);
            if (!CustomizeTreeRow("brushlibrary", library, &row)) return;
            check_click(global_of(d, row, 14 + 7));
            break;
        case 2:
            if (!CustomizeTreeRowListed("brushcategory", c.category)) return;
            c.opened = true;
            if (!CustomizeTreeRow("brushcategory", c.category, &row)) return;
            check_click(global_of(d, row, 50));
            break;
        case 3: {
            const std::vector<std::string> keys = CustomizeListKeys();
            if (keys.size() < 2) return;
            c.listed = true;
            c.hidden = keys[0];
            c.renamed = keys[1];
            if (!CustomizeListRow(c.hidden, &row)) return;
            check_click(global_of(d, row, 4 + 5));  // the box
            break;
        }
        case 4:
            if (!CustomizeListRow(c.renamed, &row)) return;
            check_click(global_of(d, row, 60));  // the name
            break;
        case 5: {
            // A press on the preview steps how it shows the element shown.
            c.display_before = preview_display(c.category, c.renamed);
            const Rect b = check_dialog_item_box(d, kPreview);
            check_click({short((b.top + b.bottom) / 2), short((b.left + b.right) / 2)});
            break;
        }
        case 6: {
            c.display_after = preview_display(c.category, c.renamed);
            GrabScreenToPNG(c.progress.folder + "/customize-rows.png");
            c.shown_name = GetDialogItemString(d, kElementName);
            const Rect b = check_dialog_item_box(d, kElementName);
            check_click({short((b.top + b.bottom) / 2), short(b.right - 3)});
            break;
        }
        case 7:
            for (size_t i = 0; i < c.shown_name.size() + 2; ++i) check_key(kVK_Delete, 8);
            check_key(kVK_ANSI_Z, 'Z');
            check_key(kVK_ANSI_Z, 'z');
            break;
        case 8: check_key(kVK_Tab, '\t'); break;
        case 9: {
            GrabScreenToPNG(c.progress.folder + "/customize-renamed.png");
            const Rect b = check_dialog_item_box(d, kDone);
            check_click({short((b.top + b.bottom) / 2), short((b.left + b.right) / 2)});
            stop_timer();
            break;
        }
        default: return;
    }
    ++c.dialog;
}

void at_wait(const EventRecord&) {
    Check& c = *gCheck;
    switch (c.stage) {
        case 0: {
            c.original = WorkspaceSelection::GetInstance().GetCurrentWSFolderName();
            say("at start the library is \"" + text_of(brush_library_name) + "\", the variant selector shows " +
                std::to_string(CVariantSelector::getInstance()->GetCount()) + " variants");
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
            // Again, worked by injected input: the current category's variants.
            // A shipped category of several variants, chosen as the brush selector chooses it.
            if (!check_choose_shipped_variant("Watercolour", "Wash Round")) fail("no shipped variant could be chosen");
            c.category = text_of(CurrentBrushSelection::getCategoryKey());
            say("the current category is \"" + c.category + "\" of \"" + text_of(brush_library_name) + "\", " +
                std::to_string(CVariantSelector::getInstance()->GetCount()) + " variants shown");
            check_pick_menu_by_input(c.progress.answers, "Window", std::vector<std::string>{"Workspace", "Customize Workspace"});
            c.progress.answers->AnswerByInput();
            c.dialog = c.fires = 0;
            InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive), nullptr, &c.timer);
            c.progress.since = TickCount();
            c.stage = 2;
            return;
        }
        case 2: {
            if ((c.dialog < kDriveSteps || CustomizeDialogShown()) && TickCount() - c.progress.since < 3600) return;
            stop_timer();
            GrabScreenToPNG(c.progress.folder + "/customize-closed.png");
            if (CustomizeDialogShown() || c.dialog < kDriveSteps) fail("the Customize dialog worked by input did not end");
            say(std::string("the tree showed its top level closed: ") + (c.closed_at_first ? "yes" : "no") +
                "; the brushes' triangle listed the library: " + (c.library_listed ? "yes" : "no") +
                "; the library's triangle listed the category: " + (c.opened ? "yes" : "no"));
            if (!c.closed_at_first || !c.library_listed || !c.opened)
                fail("the tree did not open container by container through its triangles");
            if (!c.listed) fail("the category's row did not list its variants");
            say("a press on the preview stepped its display from " + std::to_string(c.display_before) + " to " +
                std::to_string(c.display_after));
            if (c.display_before < 0 || c.display_after != (c.display_before + 1) % 3)
                fail("a press on the preview did not step its display");
            // What the variant selector shows after the dialog closed.
            CVariantSelector* selector = CVariantSelector::getInstance();
            bool hidden_shown = false;
            std::string renamed_as, names;
            for (short i = 0; selector && i < selector->GetCount(); ++i) {
                Str255 key, name;
                if (!selector->GetKey(i, key)) continue;
                const std::string k = text_of(key), n = selector->GetDisplayName(i, name) ? text_of(name) : k;
                names += (names.empty() ? "" : ", ") + n;
                hidden_shown |= k == c.hidden;
                if (k == c.renamed) renamed_as = n;
            }
            say("the box hid \"" + c.hidden + "\" and \"" + c.renamed + "\" (shown as \"" + c.shown_name +
                "\") was renamed; the variant selector now shows " + names);
            if (hidden_shown) fail("the variant whose box was clicked is still in the variant selector");
            if (renamed_as != kRenamed) fail("the renamed variant shows as \"" + renamed_as + "\", not \"" + kRenamed + "\"");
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
