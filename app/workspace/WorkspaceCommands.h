// The workspace commands of the command table. Workspaces themselves join later; until then
// the commands leave the current workspace as it is.
#pragma once

#include <cstddef>
#include <string>

#include "commands/table/CommandParams.h"

class CWorkspaceManager {
public:
    static void CMDNewWorkspace(const CMDParams& params);
    static void CMDImportWorkspace(const CMDParams& params);
    static void CMDExportWorkspace(const CMDParams& params);
    static void CMDSelectWorkspace(const CMDParams& params);
    // Switching writes the current workspace's framework preferences, so that the next read
    // comes from the next workspace's user folder; false when they could not be written. The
    // loading of the next workspace joins with the workspaces.
    static bool SelectWorkspaceByName(const std::string& name);
};

class CustomizeDlg {
public:
    static void CMDCustomizeWorkspace(const CMDParams& params);
};

extern const CommandHook kWorkspaceCommandHooks[];
extern const size_t kWorkspaceCommandHookCount;
