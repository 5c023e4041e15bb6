// Which workspace is current, remembered from one run to the next in "Workspace.name" (the name
// and one carriage return) in the user's configuration folder. A workspace is a pair of folders
// of that name: one in the workspaces folder of the content folder, one beside "Workspace.name"
// for its settings and preferences.
#pragma once

#include <cstddef>
#include <string>

// The default workspace's name.
std::string DefaultWorkspaceName();
// Whether a name can name a workspace's folders: one folder name of at most 255 bytes, without
// "/", control characters or a leading dot (so never "." or "..").
bool IsUsableWorkspaceName(const std::string& name);
// The name a "Workspace.name" file's bytes hold: its first line (up to a carriage return or a
// line feed), at most 1022 bytes of it; empty when there is none.
std::string ParseWorkspaceName(const char* bytes, size_t count);

class WorkspaceSelection {
public:
    static WorkspaceSelection& GetInstance();

    // The workspaces folder and the folder of "Workspace.name"; the current name becomes the
    // remembered one when it is usable, else the default one.
    void SetWorkspacesFolder(const std::string& workspaces, const std::string& preferences);
    const std::string& GetWorkspacesFolder() const { return fWorkspaces; }
    std::string GetCurrentWSFolderName() const { return fCurrent; }
    // A usable name becomes current and is remembered; false (nothing changed) otherwise.
    bool SelectWorkspace(const std::string& name);

    void LoadSelectedWorkspaceName();
    // Replaces "Workspace.name" whole; false when it could not be written.
    bool SaveSelectedWorkspaceName() const;
    std::string GetSelectedWorkspaceNameFileName() const;

private:
    std::string fWorkspaces;
    std::string fPreferences;
    std::string fCurrent;
};
