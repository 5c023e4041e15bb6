// A hostile "Workspace.name": whatever its bytes, the workspace chosen has one folder name that
// stays inside the workspaces folder, and a usable name saved reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzFolder.h"
#include "app/workspace/WorkspaceSelection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string folder = FuzzFolder();
    const std::string file = folder + "/Workspace.name";
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    WorkspaceSelection& selection = WorkspaceSelection::GetInstance();
    selection.SetWorkspacesFolder(folder + "/Workspaces", folder);
    const std::string name = selection.GetCurrentWSFolderName();
    if (!IsUsableWorkspaceName(name) || name.size() > 1022) std::abort();
    const std::string parsed = ParseWorkspaceName(reinterpret_cast<const char*>(data), size);
    if (parsed.size() > 1022) std::abort();
    if (IsUsableWorkspaceName(parsed) && parsed != name) std::abort();
    if (!selection.SaveSelectedWorkspaceName()) std::abort();
    selection.SetWorkspacesFolder(folder + "/Workspaces", folder);
    if (selection.GetCurrentWSFolderName() != name) std::abort();
    return 0;
}
