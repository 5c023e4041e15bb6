#include "app/workspace/WorkspaceSelection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // Only a plain file is read (never a link, nor a pipe put in its place that would block),
    // and no more of it than a name can hold.
    const int fd = ::open(GetSelectedWorkspaceNameFileName().c_str(),
                          O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    char bytes[kMostNameBytes];
    size_t count = 0;
    while (count < sizeof bytes) {
        const ssize_t got = ::read(fd, bytes + count, sizeof bytes - count);
        if (got <= 0) break;
        count += size_t(got);
    }
    ::close(fd);
    // A name that would lead out of the workspaces folder, or name it, is not used.
    const std::string name = ParseWorkspaceName(bytes, count);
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
