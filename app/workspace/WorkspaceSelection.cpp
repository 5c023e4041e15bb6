#include "app/workspace/WorkspaceSelection.h"

#include "app/workspace/PlainFileText.h"
#include "platform/files/FileReplacement.h"

namespace {

constexpr size_t kMostNameBytes = 1022;
constexpr size_t kMostFolderNameBytes = 255;

}  // namespace

// A fixed name, not a text of the interface: the folder must not change with the language, and
// the content folders are found before the string tables are read.
std::string DefaultWorkspaceName() { return "Default"; }

bool IsUsableWorkspaceName(const std::string& name) {
    if (name.empty() || name.size() > kMostFolderNameBytes || name[0] == '.') return false;
    for (const char c : name)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

std::string ParseWorkspaceName(const char* bytes, size_t count) {
    if (!bytes) return std::string();
    size_t end = 0;
    while (end < count && end < kMostNameBytes && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    return std::string(bytes, end);
}

WorkspaceSelection& WorkspaceSelection::GetInstance() {
    static WorkspaceSelection selection;
    return selection;
}

void WorkspaceSelection::SetWorkspacesFolder(const std::string& workspaces,
                                             const std::string& preferences) {
    fWorkspaces = workspaces;
    fPreferences = preferences;
    fCurrent = DefaultWorkspaceName();
    LoadSelectedWorkspaceName();
}

bool WorkspaceSelection::SelectWorkspace(const std::string& name) {
    if (!IsUsableWorkspaceName(name)) return false;
    fCurrent = name;
    SaveSelectedWorkspaceName();
    return true;
}

void WorkspaceSelection::LoadSelectedWorkspaceName() {
    if (fPreferences.empty()) return;
    // Only a plain file is read, never through a link, and no more of it than a name can hold.
    const std::string bytes =
        ReadPlainFileText(GetSelectedWorkspaceNameFileName(), kMostNameBytes, true);
    // A name that would lead out of the workspaces folder, or name it, is not used.
    const std::string name = ParseWorkspaceName(bytes.data(), bytes.size());
    if (IsUsableWorkspaceName(name)) fCurrent = name;
}

bool WorkspaceSelection::SaveSelectedWorkspaceName() const {
    if (fPreferences.empty()) return false;
    const std::string text = fCurrent + "\r";
    return FSReplaceFileContents(GetSelectedWorkspaceNameFileName(), text.data(), text.size()) ==
           noErr;
}

std::string WorkspaceSelection::GetSelectedWorkspaceNameFileName() const {
    return fPreferences + "/Workspace.name";
}
