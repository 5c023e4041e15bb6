#include "tests/checks/WorkspaceCheck.h"

#include <sys/stat.h>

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
#include "app/workspace/WorkspaceSelection.h"
#include "brushes/library/BrushLibraries.h"
#include "fileio/formats/ImageFiles.h"
#include "platform/events/EventInput.h"
#include "platform/events/Events.h"
#include "platform/testing/Answerer.h"

namespace {

bool gPassed = false;
bool gResetPassed = false;
DialogAnswerer* gResetAnswers = nullptr;

std::string home() {
    const char* h = std::getenv("HOME");
    return h ? h : "";
}

// A path under the home folder as the check's output names it: relative to the home folder.
std::string shown(const std::string& path) {
    if (path == home()) return "the home folder";
    const std::string h = home() + "/";
    return path.compare(0, h.size(), h) == 0 ? path.substr(h.size()) : path;
}

// A dialog's "in <folder>" with the folder shown as above.
std::string without_home(std::string text) {
    const std::string h = home();
    for (size_t at; !h.empty() && (at = text.find(h)) != std::string::npos;) {
        const bool below = text.compare(at + h.size(), 1, "/") == 0;
        text.replace(at, h.size() + (below ? 1 : 0), below ? "" : "the home folder");
    }
    return text;
}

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

std::string contents_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    std::string out;
    for (const char c : text) out += c == '\r' ? std::string("\\r") : std::string(1, c);
    return out;
}

bool is_folder(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_there(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string environment_folder(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

void write_text(const std::string& path, const char* text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

}  // namespace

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
    const std::string content_root = std::filesystem::path(workspaces).parent_path().string();
    const std::string config_root = std::filesystem::path(preferences).parent_path().string();
    std::printf("Lumivar: the content folder %s holds %s.\n", shown(content_root).c_str(),
                listing(content_root).c_str());
    std::printf("Lumivar: the configuration folder %s holds %s.\n", shown(config_root).c_str(),
                listing(config_root).c_str());
    std::printf("Lumivar: the home folder holds %s.\n", listing(home()).c_str());
    const std::string name_file = selection.GetSelectedWorkspaceNameFileName();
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
    if (write_image_file(pictures + "/Open Me.png", ImageFileFormat::PNG, 4, 4,
                         std::vector<UInt32>(16, 0xFF8040)) == 0) {
        DialogAnswerer answers;
        answers.OpenFiles({pictures + "/Open Me.png"});
        open_document_asking(nullptr);
        for (const Asked& q : answers.asked())
            if (q.kind == AskKind::GetFile) {
                opened = answers.failures().empty();
                std::printf("Lumivar: the File Open dialog started %s and confirmed a file in %s.\n",
                            without_home(q.detail).c_str(), shown(pictures).c_str());
            }
    }
    gPassed = opened && IsUsableWorkspaceName(name) && user == workspaces + "/" + name &&
              preferences == config_root + "/" + name && is_folder(user) && is_folder(preferences);
    std::printf("Lumivar: workspace check %s.\n", gPassed ? "passed" : "failed");
    std::fflush(stdout);
}

bool workspace_check_passed() { return gPassed; }

void shift_reset_before() {
    const std::string content = environment_folder("XDG_DATA_HOME") + "/Lumivar/Workspaces";
    const std::string config = environment_folder("XDG_CONFIG_HOME") + "/Lumivar";
    write_text(content + "/Default/Old Notes.txt", "mine");
    write_text(config + "/Default/Old Prefs.txt", "mine");
    write_text(content + "/Other/Other Notes.txt", "kept");
    write_text(config + "/Other/Other Prefs.txt", "kept");
    write_text(home() + "/Outside.txt", "outside");
    std::error_code ec;
    std::filesystem::create_symlink(home() + "/Outside.txt", content + "/Default/Outside", ec);
    gResetAnswers = new DialogAnswerer;
    gResetAnswers->PressButton(AskKind::Alert, 1);
    InputHeldModifiers(shiftKey);
}

void shift_reset_check() {
    // Shift is let go once the program runs.
    KeyInput up;
    up.kind = kEventRawKeyModifiersChanged;
    InputKey(up);
    bool asked = false;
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
    std::printf("Lumivar: Shift is %s.\n", GetCurrentKeyModifiers() & shiftKey ? "held" : "let go");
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
