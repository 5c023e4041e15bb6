// The workspace commands of the command table. Workspaces themselves join later; until then
// the commands leave the current workspace as it is.
#pragma once

#include <cstddef>

#include "commands/table/CommandParams.h"

class CWorkspaceManager {
public:
    static void CMDNewWorkspace(const CMDParams& params);
    static void CMDImportWorkspace(const CMDParams& params);
    static void CMDExportWorkspace(const CMDParams& params);
    static void CMDSelectWorkspace(const CMDParams& params);
};

class CustomizeDlg {
public:
    static void CMDCustomizeWorkspace(const CMDParams& params);
};

extern const CommandHook kWorkspaceCommandHooks[];
extern const size_t kWorkspaceCommandHookCount;
