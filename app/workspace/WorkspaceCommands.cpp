#include "app/workspace/WorkspaceCommands.h"

#include "framework/data/DataSourceSerializer.h"

void CWorkspaceManager::CMDNewWorkspace(const CMDParams&) {}
void CWorkspaceManager::CMDImportWorkspace(const CMDParams&) {}
void CWorkspaceManager::CMDExportWorkspace(const CMDParams&) {}
void CWorkspaceManager::CMDSelectWorkspace(const CMDParams&) {}
bool CWorkspaceManager::SelectWorkspaceByName(const std::string&) {
    return Vexlo::Lumivar::Framework::DataSourceSerializer::FinalizeInstances();
}
void CustomizeDlg::CMDCustomizeWorkspace(const CMDParams&) {}

const CommandHook kWorkspaceCommandHooks[] = {
    {"CWorkspaceManager::CMDNewWorkspace", CWorkspaceManager::CMDNewWorkspace, nullptr},
    {"CWorkspaceManager::CMDImportWorkspace", CWorkspaceManager::CMDImportWorkspace, nullptr},
    {"CWorkspaceManager::CMDExportWorkspace", CWorkspaceManager::CMDExportWorkspace, nullptr},
    {"CWorkspaceManager::CMDSelectWorkspace", CWorkspaceManager::CMDSelectWorkspace, nullptr},
    {"CustomizeDlg::CMDCustomizeWorkspace", CustomizeDlg::CMDCustomizeWorkspace, nullptr},
};
const size_t kWorkspaceCommandHookCount = sizeof kWorkspaceCommandHooks / sizeof kWorkspaceCommandHooks[0];
