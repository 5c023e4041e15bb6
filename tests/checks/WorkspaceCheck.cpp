/*
 * Drives the program through its workspace features and compares what the managers report with
 * what lies on disk. Each check prints its findings and leaves a result that a small companion
 * function returns. The plain workspace check runs in one go, while the Shift reset and archive
 * checks are pairs: a "before" function lays out files, and the check function looks at them once
 * the program is up. The switch check runs a table of steps in which switch_run does or queues an
 * action and switch_unseen tests its effects. Its steps share state through gSwitch and build on
 * one another, so their order matters.
 */
#include "tests/checks/WorkspaceCheck.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "app/contents/ContentsManager.h"
#include "app/hosts/DocumentWindowServices.h"
#include "app/workspace/FileDialogLocations.h"
#include "app/workspace/WorkspaceArchive.h"
#include "app/workspace/WorkspaceCommands.h"
#include "app/workspace/WorkspaceSelection.h"
#include "brushes/library/BrushLibraries.h"
#include "brushes/library/BrushPaths.h"
#include "brushes/library/BrushSelectors.h"
#include "platform/core/PascalStrings.h"
#include "fileio/formats/ImageFiles.h"
#include "platform/events/EventInput.h"
#include "platform/events/Events.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/checks/CheckSupport.h"
#include "document/canvas/Canvas.h"

namespace {

bool gPassed = false;
bool gResetPassed = false;
// Made in shift_reset_before and deleted in shift_reset_check, so that the queued answer and the
// record of questions last through start-up. Null outside that span.
DialogAnswerer* gResetAnswers = nullptr;

// An unset HOME gives an empty string, because building a std::string from a null pointer is
// undefined.
std::string home() {
    const char* h = std::getenv("HOME");
    return h ? h : "";
}

// A path under the home folder as the check's output names it: relative to the home folder.
std::string shown(const std::string& path) {
    // The home folder itself has no slash after it, so the prefix test below would not match it.
    if (path == home()) return "the home folder";
    // The slash belongs to the prefix so that a neighbour with a longer name is not cut: with the
    // home folder /home/ann, /home/ann/Pictures becomes Pictures while /home/annex/Pictures stays
    // whole.
    const std::string h = home() + "/";
    return path.compare(0, h.size(), h) == 0 ? path.substr(h.size()) : path;
}

// A dialog's "in <folder>" with the folder shown as above.
std::string without_home(std::string text) {
    const std::string h = home();
    // An empty home folder must skip the loop: an empty string is found at position 0 every time,
    // and the loop would never end.
    for (size_t at; !h.empty() && (at = text.find(h)) != std::string::npos;) {
        // When the path goes on below the home folder its slash goes too, so "in
        // /home/ann/Pictures" becomes "in Pictures", while "in /home/ann" becomes "in the home
        // folder".
        const bool below = text.compare(at + h.size(), 1, "/") == 0;
        text.replace(at, h.size() + (below ? 1 : 0), below ? "" : "the home folder");
    }
    return text;
}

// Sorts the names because directory iteration has no set order and the output should be the same
// from run to run. The error code keeps a missing folder from throwing; like an empty one, it
// reads as "nothing".
std::string listing(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
    return text.empty() ? "nothing" : text;
}

// Reads in binary and spells each carriage return as the two characters \r, so that line endings
// show in the printed text. A file that cannot be opened reads as empty.
std::string contents_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    std::string out;
    for (const char c : text) out += c == '\r' ? std::string("\\r") : std::string(1, c);
    return out;
}

// lstat looks at the entry itself, so a link that leads to a folder does not count as a folder.
bool is_folder(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Does not follow links, so a link counts as present even when its target is gone. The reset check
// needs this to tell whether the link itself was removed.
bool is_there(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string environment_folder(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Makes the parent folders first, since an ofstream does not create them, and replaces a file
// already there. The temporary stream closes at the end of its statement, so the text has been
// handed to the file system when this returns.
void write_text(const std::string& path, const char* text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

}  // namespace

// Prints the folder layout first and runs the dialogs afterwards, because the dialog part makes
// folders of its own in the home folder and would change the listings.
void workspace_check() {
    const ContentsManager& contents = ContentsManager::GetInstance();
    const WorkspaceSelection& selection = WorkspaceSelection::GetInstance();
    const std::string name = selection.GetCurrentWSFolderName();
    const std::string workspaces = contents.GetFolder(kContentWorkspacesDomain);
    const std::string user = contents.GetUserFolder();
    const std::string preferences = contents.GetPreferencesFolder();
    std::printf("Lumivar: the current workspace is %s.\n", name.c_str());
    std::printf("Lumivar: the workspaces folder %s holds %s.\n", shown(workspaces).c_str(),
                listing(workspaces).c_str());
    std::printf("Lumivar: its content folder %s holds %s.\n", shown(user).c_str(),
                listing(user).c_str());
    std::printf("Lumivar: its preferences folder %s holds %s.\n", shown(preferences).c_str(),
                listing(preferences).c_str());
    // Both roots are derived by going one folder up: the content root from the workspaces folder,
    // the configuration root from the current workspace's preferences folder. Preferences thus sit
    // directly below their root, with no workspaces folder between.
    const std::string content_root = std::filesystem::path(workspaces).parent_path().string();
    const std::string config_root = std::filesystem::path(preferences).parent_path().string();
    std::printf("Lumivar: the content folder %s holds %s.\n", shown(content_root).c_str(),
                listing(content_root).c_str());
    std::printf("Lumivar: the configuration folder %s holds %s.\n", shown(config_root).c_str(),
                listing(config_root).c_str());
    std::printf("Lumivar: the home folder holds %s.\n", listing(home()).c_str());
    const std::string name_file = selection.GetSelectedWorkspaceNameFileName();
    // symlink_status examines the entry without following it, so a link with no target is still
    // reported as present.
    if (std::filesystem::exists(std::filesystem::symlink_status(name_file)))
        std::printf("Lumivar: Workspace.name holds \"%s\".\n", contents_of(name_file).c_str());
    else
        std::printf("Lumivar: there is no Workspace.name.\n");
    std::printf("Lumivar: the documents folder is %s.\n", shown(DocumentsFolder()).c_str());
    // The brush-library import dialog, answered: a first run confirms a file in a folder of the
    // home folder, a later one the same file again, saying where the dialog started.
    const std::string chosen = home() + "/Brush Libraries";
    std::filesystem::create_directories(chosen);
    std::ofstream(chosen + "/Old Library.brs") << "x";
    {
        // The answer is queued before the call that opens the dialog. The answerer lives in this
        // block alone, so the questions read from it belong to this one import.
        DialogAnswerer answers;
        answers.OpenFiles({chosen + "/Old Library.brs"});
        ImportBrushLibrary(nullptr, nullptr);
        for (const Asked& q : answers.asked())
            if (q.kind == AskKind::GetFile)
                std::printf("Lumivar: the brush-library open dialog \"%s\" started %s and confirmed a file in %s.\n",
                            q.title.c_str(), without_home(q.detail).c_str(), shown(chosen).c_str());
    }
    // The same for File > Open with a picture in another folder of the home folder.
    const std::string pictures = home() + "/Pictures";
    std::filesystem::create_directories(pictures);
    bool opened = false;
    // Four by four pixels need the 16 values given here. A result other than 0 skips the dialog,
    // leaves opened false and so fails the check.
    if (write_image_file(pictures + "/Open Me.png", ImageFileFormat::PNG, 4, 4,
                         std::vector<UInt32>(16, 0xFF8040)) == 0) {
        DialogAnswerer answers;
        answers.OpenFiles({pictures + "/Open Me.png"});
        open_document_asking(nullptr);
        for (const Asked& q : answers.asked())
            if (q.kind == AskKind::GetFile) {
                // Set only when a file question was really asked and the answerer had no failures,
                // so a run in which no dialog came up does not pass.
                opened = answers.failures().empty();
                std::printf("Lumivar: the File Open dialog started %s and confirmed a file in %s.\n",
                            without_home(q.detail).c_str(), shown(pictures).c_str());
            }
    }
    // The brush-library dialog is reported above but has no part in the result; File > Open does.
    // As config_root is the parent of preferences, that comparison is about the last folder name.
    gPassed = opened && IsUsableWorkspaceName(name) && user == workspaces + "/" + name &&
              preferences == config_root + "/" + name && is_folder(user) && is_folder(preferences);
    std::printf("Lumivar: workspace check %s.\n", gPassed ? "passed" : "failed");
    std::fflush(stdout);
}

bool workspace_check_passed() { return gPassed; }

// Must run before start-up looks at the Shift key. It seeds Default with files that the reset has
// to remove and Other with files that it has to leave, in both the content and the configuration
// folder, and spells the paths from the environment.
void shift_reset_before() {
    const std::string content = environment_folder("XDG_DATA_HOME") + "/Lumivar/Workspaces";
    const std::string config = environment_folder("XDG_CONFIG_HOME") + "/Lumivar";
    write_text(content + "/Default/Old Notes.txt", "mine");
    write_text(config + "/Default/Old Prefs.txt", "mine");
    write_text(content + "/Other/Other Notes.txt", "kept");
    write_text(config + "/Other/Other Prefs.txt", "kept");
    write_text(home() + "/Outside.txt", "outside");
    std::error_code ec;
    // The link leads out of the workspace: the reset has to remove the link and leave the file
    // behind it alone. The error code lets a link that already exists pass without an exception.
    std::filesystem::create_symlink(home() + "/Outside.txt", content + "/Default/Outside", ec);
    // On the heap because it has to outlive this function; shift_reset_check reads and deletes it.
    gResetAnswers = new DialogAnswerer;
    gResetAnswers->PressButton(AskKind::Alert, 1);
    InputHeldModifiers(shiftKey);
}

// Judges the reset after start-up. It passes when the alert was asked and answered without
// failures, Default's seeded entries are gone, and Other's files and the linked file remain.
void shift_reset_check() {
    // Shift is let go once the program runs.
    KeyInput up;
    up.kind = kEventRawKeyModifiersChanged;
    InputKey(up);
    bool asked = false;
    // Without shift_reset_before there is no answerer, asked stays false and the check fails.
    if (gResetAnswers) {
        for (const Asked& q : gResetAnswers->asked())
            if (q.kind == AskKind::Alert) {
                std::string text;
                for (const std::string& line : q.lines) text += (text.empty() ? "" : " | ") + line;
                std::printf("Lumivar: start-up asked \"%s\" (%s), answered by its item 1.\n",
                            q.title.c_str(), text.c_str());
                asked = true;
            }
        for (const std::string& f : gResetAnswers->failures())
            std::printf("Lumivar: %s\n", f.c_str());
        // One failure of the answerer is enough to void the answer, even when the alert did come
        // up.
        asked = asked && gResetAnswers->failures().empty();
        delete gResetAnswers;
        gResetAnswers = nullptr;
    }
    const ContentsManager& contents = ContentsManager::GetInstance();
    const std::string workspaces = contents.GetFolder(kContentWorkspacesDomain);
    const std::string config = std::filesystem::path(contents.GetPreferencesFolder()).parent_path();
    std::printf("Lumivar: the workspaces folder holds %s.\n", listing(workspaces).c_str());
    std::printf("Lumivar: Default holds %s.\n", listing(workspaces + "/Default").c_str());
    std::printf("Lumivar: Other holds %s.\n", listing(workspaces + "/Other").c_str());
    std::printf("Lumivar: the preferences of Default hold %s.\n", listing(config + "/Default").c_str());
    std::printf("Lumivar: the preferences of Other hold %s.\n", listing(config + "/Other").c_str());
    const bool outside = is_there(home() + "/Outside.txt");
    std::printf("Lumivar: the file the link led to is %s.\n", outside ? "still there" : "gone");
    // Reported for the reader of the output; the result below does not depend on it.
    std::printf("Lumivar: Shift is %s.\n", GetCurrentKeyModifiers() & shiftKey ? "held" : "let go");
    // The current workspace's two folders must exist as well, so a reset that erased them without
    // making them again fails.
    gResetPassed = asked && outside && !is_there(workspaces + "/Default/Old Notes.txt") &&
                   !is_there(workspaces + "/Default/Outside") &&
                   !is_there(config + "/Default/Old Prefs.txt") &&
                   is_there(workspaces + "/Other/Other Notes.txt") &&
                   is_there(config + "/Other/Other Prefs.txt") &&
                   is_folder(contents.GetUserFolder()) && is_folder(contents.GetPreferencesFolder());
    std::printf("Lumivar: shift reset check %s.\n", gResetPassed ? "passed" : "failed");
    std::fflush(stdout);
}

bool shift_reset_check_passed() { return gResetPassed; }

namespace {

namespace fs = std::filesystem;

// Every path below a folder, with each file's size, in name order.
std::vector<std::string> tree_of(const std::string& folder) {
    // Entries are compared as whole strings elsewhere, so the size is part of an entry's identity:
    // an eight-byte Notes.txt is "Notes.txt 8", and the same name with another size counts as a
    // different entry. Folders end in a slash.
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string rel = it->path().lexically_relative(folder).string();
        // Links are tested first because is_directory follows them, and a link to a folder would
        // otherwise be listed as a folder.
        if (it->is_symlink()) out.push_back(rel + " (link)");
        else if (it->is_directory()) out.push_back(rel + "/");
        else out.push_back(rel + " " + std::to_string(it->file_size(ec)));
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
    return text.empty() ? "nothing" : text;
}

// The values index kSwitchSaid, so both must keep the same order, and a new step goes before
// kSwitchSteps, which is the count. Later steps use what earlier ones left: kHide chooses the
// category that the following steps look for, and kImport copies the archive written by kExport.
enum { kNew, kHide, kNewWorkspace, kBack, kExport, kImport, kHostile, kBackAgain, kSwitchSteps };
const char* const kSwitchSaid[kSwitchSteps] = {
    "File > New made a document",
    "a category hidden in the workspace's tree is gone from the brush category selector",
    "Window > Workspace > New Workspace made the workspace Workspace, switched to it and checked it, the category shown there",
    "Window > Workspace > Default switched back to Default and checked it, the hidden category still hidden",
    "Window > Workspace > Export Workspace wrote Default.pws, which unzip tests whole",
    "Window > Workspace > Import Workspace made the workspace Studio of Studio.pws with Default's content and preferences and switched to it",
    "Window > Workspace > Import Workspace refused Evil.pws with its alert and left nothing behind",
    "Window > Workspace > Default switched back again to Default's file without its version, and said the workspace is of another version",
};

// Holds what one step records for a later one, next to the progress and the answerer that the
// shared check support works with.
struct SwitchCheck : CheckProgress {
    std::string hidden;  // the category hidden in Default's tree
    std::vector<std::string> exported;  // Default's content as exported
    // Everything under the folder two levels above the workspaces folder, taken just before the
    // Evil.pws import, not the workspaces alone.
    std::vector<std::string> workspaces_before;
};
// The step functions are plain functions without an object of their own and reach the running
// check through this pointer. Null until start_workspace_switch_check sets it.
SwitchCheck* gSwitch = nullptr;

std::string workspaces_folder() { return WorkspaceSelection::GetInstance().GetWorkspacesFolder(); }

// Where the item brings up a dialog or an alert, the callers give its answers on the same answerer
// after this call.
void pick_workspace_item(const std::string& item) {
    check_pick_menu(gSwitch->answers, "Window", std::vector<std::string>{"Workspace", item});
}

// Writes an archive with one ordinary entry and one whose name climbs two folders up. Unpacked
// inside a workspace's folder, the second would land beside the workspaces folder, so the import
// has to refuse the archive. Truncating drops an archive left at the path by an earlier run.
bool write_evil_archive(const std::string& path) {
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) return false;
    static const char kGood[] = "harmless", kEvil[] = "escaped";
    // sizeof counts the closing zero byte, so one is taken off: "harmless" gives 9 and 8 bytes are
    // stored. The last argument of zip_source_buffer leaves the buffer with the caller; libzip
    // reads it when zip_close writes the archive, so it must still exist then.
    zip_file_add(z, "Notes.txt", zip_source_buffer(z, kGood, sizeof kGood - 1, 0), 0);
    zip_file_add(z, "../../escaped.txt", zip_source_buffer(z, kEvil, sizeof kEvil - 1, 0), 0);
    return zip_close(z) == 0;
}

// Asks the selector's current instance on each call, so the list follows a reset. No instance
// gives an empty list.
std::vector<std::string> shown_categories() {
    std::vector<std::string> keys;
    if (CBrushCategorySelector* s = CBrushCategorySelector::getInstance())
        for (short i = 0; i < s->GetCount(); ++i) {
            Str255 key;
            // A Pascal string keeps its length in byte 0 and its text from byte 1, with no closing
            // zero to rely on, so the length is passed along.
            if (s->GetKey(i, key)) keys.emplace_back(reinterpret_cast<const char*>(key + 1), key[0]);
        }
    return keys;
}

bool category_shown(const std::string& key) {
    const std::vector<std::string> keys = shown_categories();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Does or queues the action of one step; switch_unseen looks at the outcome. The document passed
// in is not needed here.
void switch_run(canvas*, int step) {
    const std::string h = home();
    switch (step) {
        case kNew: check_pick_menu(gSwitch->answers, "File", "New..."); break;
        case kHide: {
            // The shipped library, as the brush selector opens it.
            if (!brush_library_name[0]) CopyCStringToPascal("Lumivar Brushes", brush_library_name);
            CBrushCategorySelector::Reset();
            const std::vector<std::string> keys = shown_categories();
            // With fewer than two categories nothing is hidden and gSwitch->hidden stays empty,
            // which switch_unseen reports as a need not met. With two or more, one is left to
            // show.
            if (keys.size() < 2) break;
            gSwitch->hidden = keys[1];
            const std::string library(reinterpret_cast<const char*>(brush_library_name + 1),
                                      brush_library_name[0]);
            // Walks from the workspace's root through the library to the category, each found by
            // its kind and key, and clears its visible flag. The selector is reset afterwards so
            // that the step is judged on one made after the change.
            CWorkspaceManager::GetInstance().getRootElement().FindInTree("brushes", "")
                ->child("brushlibrary", library)->child("brushcategory", keys[1])->setVisible(false);
            CBrushCategorySelector::Reset();
            break;
        }
        case kNewWorkspace:
            // Its dialog: the name typed, the workspace it copies set to none.
            pick_workspace_item("New Workspace");
            gSwitch->answers->Then(TypedAnswer({{3, "Workspace"}}, 1, {4}))
                .PickPopUpItem({"None (empty workspace)"});
            break;
        case kBack: pick_workspace_item("Default"); break;
        case kBackAgain: {
            // Default's file as a version before the file named its version wrote it: the switch
            // to it ends by saying so.
            const std::string file = workspaces_folder() + "/Default/Workspace.xml";
            std::string text = contents_of(file);
            // The text searched for is 10 characters long, so at + 10 is the start of the value
            // and the next quote ends it. For version="12" the erase takes 13 characters, from the
            // space before the name to the closing quote. A file without the attribute is left as
            // it is.
            const size_t at = text.find(" version=\"", text.find("<document"));
            if (at != std::string::npos) text.erase(at, text.find('"', at + 10) + 1 - at);
            // Written before the switch is picked, while Studio is the current workspace, so that
            // the switch reads the changed file.
            write_text(file, text.c_str());
            pick_workspace_item("Default");
            gSwitch->answers->PressButton(AskKind::Alert, 1);
            break;
        }
        case kExport:
            fs::create_directories(h + "/Archives");
            pick_workspace_item("Export Workspace");
            gSwitch->answers->SaveAs(h + "/Archives/Default.pws");
            break;
        case kImport: {
            std::error_code ec;
            // The copy gets another file name because the imported workspace is named after its
            // archive: Studio.pws has to become Studio beside the existing Default.
            fs::copy_file(h + "/Archives/Default.pws", h + "/Archives/Studio.pws", ec);
            pick_workspace_item("Import Workspace");
            gSwitch->answers->OpenFiles({h + "/Archives/Studio.pws"});
            break;
        }
        case kHostile:
            write_evil_archive(h + "/Archives/Evil.pws");
            // Taken before the import is picked. From Lumivar/Workspaces two levels up is the data
            // folder, wide enough for a file that climbed out of its workspace to show as a
            // difference.
            gSwitch->workspaces_before = tree_of(fs::path(workspaces_folder()).parent_path().parent_path().string());
            pick_workspace_item("Import Workspace");
            gSwitch->answers->OpenFiles({h + "/Archives/Evil.pws"});
            gSwitch->answers->PressButton(AskKind::Alert, 1);
            break;
        default: break;
    }
}

// The lines of every alert the answerer was asked, joined.
std::string alerts_told() {
    std::string alert;
    for (const Asked& q : gSwitch->answers->asked())
        if (q.kind == AskKind::Alert)
            for (const std::string& line : q.lines) alert += (alert.empty() ? "" : " | ") + line;
    return alert;
}

// What the Workspace menu shows and which switch steps ran built.
std::string say_menu(const CWorkspaceManager& m) {
    // Positions count from 1, hence the subtraction: with Default and Workspace listed, position 2
    // names Workspace. A position outside the list reads as "none".
    const std::vector<std::string>& names = m.GetMenuNames();
    const short checked = m.GetCheckedPosition();
    return "the Workspace menu lists " + joined(names) + " with " +
           (checked >= 1 && size_t(checked) <= names.size() ? names[size_t(checked) - 1] : "none") +
           " checked";
}

// Collects in out, through check_need, what the step should show and does not. Every step needs
// the document's paper on screen; kNew has no case below and needs nothing more.
std::string switch_unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    const auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    CWorkspaceManager& m = CWorkspaceManager::GetInstance();
    const std::string current = WorkspaceSelection::GetInstance().GetCurrentWSFolderName();
    const std::string h = home();
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    // The document stays on screen through every switch.
    need(grabbed && check_shown_pixel(screen, doc, doc->width / 2, doc->height / 2, 0x1000000) ==
                        0x00FFFFFF,
         "the document's white paper on screen");
    // True when the name is the checked item, not merely one of those listed.
    const auto in_menu = [&](const std::string& name) {
        const std::vector<std::string>& names = m.GetMenuNames();
        const short c = m.GetCheckedPosition();
        return c >= 1 && size_t(c) <= names.size() && names[size_t(c) - 1] == name;
    };
    check_say("the current workspace is " + current + "; " + say_menu(m) + ".");
    switch (step) {
        case kHide:
            check_say("the category " + gSwitch->hidden + " is hidden; the selector shows " +
                      joined(shown_categories()) + ".");
            need(!gSwitch->hidden.empty() && !category_shown(gSwitch->hidden),
                 "the hidden category gone from the selector");
            break;
        case kNewWorkspace: {
            need(current == "Workspace" && in_menu("Workspace"), "Workspace current and checked");
            // Hiding belongs to a workspace's own tree. The new workspace copies none, so the
            // category hidden in Default has to be visible here.
            need(category_shown(gSwitch->hidden), "the category shown in the new workspace");
            need(is_folder(workspaces_folder() + "/Workspace/Templates"),
                 "the new workspace's content folder filled");
            need(ContentsManager::GetInstance().GetUserFolder() == workspaces_folder() + "/Workspace",
                 "the content folders located in the new workspace");
            std::string built, recorded;
            // The conditional yields a reference to one of the two strings, so each step is
            // appended to the list it belongs to, with a comma except at the start.
            for (const WorkspaceSwitchCall& c : m.GetLastSwitch())
                (c.built ? built : recorded) += (c.built ? built : recorded).empty() ? c.step : ", " + c.step;
            check_say("the switch ran " + built + "; and only recorded " + (recorded.empty() ? "nothing" : recorded) + ".");
            need(recorded.empty(), "every switch step run");
            // The workspace's own steps, in the order their parts ran.
            std::string steps;
            for (const std::string& line : CWorkspaceManager::GetStepTrace()) {
                const std::string name = line.substr(0, line.find(':'));
                // Drops a name that repeats the end of the text so far, so consecutive trace lines
                // of one step give one mention: "A: x", "A: y", "B: z" become "A, B". A step that
                // comes back later is listed again.
                if (steps.size() < name.size() || steps.compare(steps.size() - name.size(), name.size(), name) != 0)
                    steps += (steps.empty() ? "" : ", ") + name;
            }
            check_say("the switch ran the workspace steps " + steps + ".");
            need(!m.GetLastSwitch().empty(), "the switch's steps");
            break;
        }
        case kBack:
        case kBackAgain:
            need(current == "Default" && in_menu("Default"), "Default current and checked");
            need(!category_shown(gSwitch->hidden), "the category hidden again in Default");
            // This line is only reported. The search wants the visible attribute straight after
            // the key, as one piece of text.
            check_say("Default's tree file hides the category: " +
                      std::string(contents_of(workspaces_folder() + "/Default/Workspace.xml")
                                          .find("key=\"" + gSwitch->hidden + "\" visible=\"0\"") !=
                                      std::string::npos
                                  ? "yes"
                                  : "no") + ".");
            need(ContentsManager::GetInstance().GetUserFolder() == workspaces_folder() + "/Default",
                 "the content folders located in Default");
            if (step == kBackAgain) {
                const std::string alert = alerts_told();
                check_say("the switch back told \"" + alert + "\".");
                need(alert.find("This workspace was saved by another version of the program.") != std::string::npos,
                     "the version mismatch told");
            }
            break;
        case kExport: {
            const std::string archive = h + "/Archives/Default.pws";
            need(is_there(archive), "the archive written");
            // unzip -t reads every entry and checks its CRC, and -qq keeps it quiet; a status of 0
            // means that the whole archive tested well.
            const int tested = std::system(("unzip -tqq '" + archive + "' >/dev/null").c_str());
            check_say(std::string("unzip -t ") + (tested == 0 ? "accepts" : "refuses") + " the archive.");
            need(tested == 0, "unzip accepting the archive");
            // Kept for kImport, which compares Studio with it.
            gSwitch->exported = tree_of(workspaces_folder() + "/Default");
            break;
        }
        case kImport: {
            need(current == "Studio" && in_menu("Studio"), "Studio current and checked");
            const std::vector<std::string> got = tree_of(workspaces_folder() + "/Studio");
            // What the switch itself wrote into Studio after the import does not count.
            size_t missing = 0;
            for (const std::string& e : gSwitch->exported)
                if (std::find(got.begin(), got.end(), e) == got.end()) ++missing;
            check_say("Studio holds " + std::to_string(got.size()) + " entries, " +
                      std::to_string(missing) + " of Default's " +
                      std::to_string(gSwitch->exported.size()) + " missing.");
            // An empty export would have nothing missing either, so the list must also hold
            // something. Further entries in Studio are accepted.
            need(missing == 0 && !gSwitch->exported.empty(), "Default's content in Studio");
            const std::string prefs = fs::path(ContentsManager::GetInstance().GetPreferencesFolder()).string();
            check_say("Studio's preferences hold " + listing(prefs) + ".");
            need(prefs == fs::path(prefs).parent_path().string() + "/Studio" &&
                     is_there(prefs + "/Lumivar Settings"),
                 "Default's settings file in Studio's preferences");
            break;
        }
        case kHostile: {
            const std::string alert = alerts_told();
            check_say("the import told \"" + alert + "\".");
            need(alert.find("refused: it names a file outside the workspace") != std::string::npos,
                 "the refusal's alert");
            need(current == "Studio", "Studio still current");
            // Compares names, kinds and sizes of everything below the data folder, so a half-made
            // Evil workspace would show up as well as a stray file.
            need(tree_of(fs::path(workspaces_folder()).parent_path().parent_path().string()) ==
                     gSwitch->workspaces_before,
                 "the data folder as it was");
            // The home folder lies above the tree just compared, so it is looked at separately.
            need(!is_there(h + "/escaped.txt") && !is_there(h + "/data/escaped.txt"),
                 "nothing outside the workspaces");
            break;
        }
        default: break;
    }
    return out;
}

void switch_finish() { check_finish(*gSwitch, "workspace switch"); }

// Ties the step names, their count and the two step functions together for check_steps_wait. The
// trailing underscore keeps the name apart from the enum's kSwitchSteps.
const CheckSteps kSwitchSteps_{"workspace", kSwitchSaid, kSwitchSteps, switch_run, switch_unseen,
                               switch_finish};

void switch_wait(const EventRecord&) { check_steps_wait(*gSwitch, kSwitchSteps_); }

bool gArchivePassed = false;

}  // namespace

void start_workspace_switch_check(const std::string& folder) {
    // Static because the steps run after this function has returned and still reach the check
    // through gSwitch.
    static SwitchCheck check;
    gSwitch = &check;
    check_begin(check, folder, switch_wait);
}

bool workspace_switch_check_passed() {
    // Needs the step counter at the end as well as the passed flag, so a run that stopped early
    // does not count; a check that was never started gives false.
    return gSwitch && gSwitch->passed && gSwitch->step == kSwitchSteps;
}

// Must run before the program is given the archive at this path, since workspace_archive_check
// expects to find its files in the current workspace.
void workspace_archive_before(const std::string& path) {
    // A small workspace of its own (its preferences are made on first use), archived as export
    // writes it.
    const std::string source = home() + "/Made Elsewhere";
    write_text(source + "/content/Notes.txt", "brought along");
    write_text(source + "/content/Brushes/Mine/Brush.txt", "a brush");
    if (WriteWorkspaceArchive(source + "/content", "", path) != ArchiveResult::ok)
        std::printf("Lumivar: the archive %s could not be written.\n", path.c_str());
}

// Looks at the workspace that came of the archive: it must be current and checked in the menu,
// hold both files, and leave no import pending.
void workspace_archive_check(const std::string& path) {
    CWorkspaceManager& m = CWorkspaceManager::GetInstance();
    const std::string current = WorkspaceSelection::GetInstance().GetCurrentWSFolderName();
    const std::string folder = workspaces_folder() + "/" + current;
    std::printf("Lumivar: the current workspace is %s; %s.\n", current.c_str(), say_menu(m).c_str());
    std::printf("Lumivar: it holds %s.\n", joined(tree_of(folder)).c_str());
    std::printf("Lumivar: nothing waits to be imported: %s.\n", m.GetPendingImport().empty() ? "yes" : "no");
    // The workspace has to bear the archive's file name without its extension, so an archive
    // Made.pws is expected to give the workspace Made.
    const std::string want = fs::path(path).stem().string();
    gArchivePassed = current == want && m.GetCheckedPosition() > 0 &&
                     contents_of(folder + "/Notes.txt") == "brought along" &&
                     is_there(folder + "/Brushes/Mine/Brush.txt") && m.GetPendingImport().empty() &&
                     ContentsManager::GetInstance().GetUserFolder() == folder;
    std::printf("Lumivar: workspace archive check %s.\n", gArchivePassed ? "passed" : "failed");
    std::fflush(stdout);
}

bool workspace_archive_check_passed() { return gArchivePassed; }
