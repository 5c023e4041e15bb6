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
#include "app/workspace/FileDialogLocations.h"
#include "app/workspace/WorkspaceSelection.h"
#include "brushes/library/BrushLibraries.h"
#include "platform/testing/Answerer.h"

namespace {

bool gPassed = false;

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
    gPassed = IsUsableWorkspaceName(name) && user == workspaces + "/" + name &&
              preferences == config_root + "/" + name && is_folder(user) && is_folder(preferences);
    std::printf("Lumivar: workspace check %s.\n", gPassed ? "passed" : "failed");
    std::fflush(stdout);
}

bool workspace_check_passed() { return gPassed; }
