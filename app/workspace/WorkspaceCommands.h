// The workspace manager: the workspace names in the Workspace menu, the switch from one
// workspace to another, making and removing workspaces, and workspace archives.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "app/workspace/WorkspaceTree.h"
#include "commands/table/CommandParams.h"
#include "palettes/classic/DropDownList.h"
#include "platform/ui/Menus.h"

// One step of a switch as it ran: built steps run their subsystem; the others only say that
// they were called.
struct WorkspaceSwitchCall {
    std::string step;
    bool built;
};

// The element name of the items of a workspace item list ("papers" gives "paper"; the six
// material lists and the two portfolios), null for any other class.
const char* WorkspaceItemClass(const std::string& listClass);
// The current workspace's order, hidden items and names applied to the cells of a material
// list's drop-down (hidden cells deleted) and to the items of a portfolio's list panel.
void filter_workspace_cells(std::vector<CDropDownListControl::CellInfo*>& cells, const std::string& className,
                            const std::string& itemKey);
void filter_workspace_items(std::vector<std::unique_ptr<CListItem>>& items, const std::string& className);

// A step of the switch that belongs to a subsystem above the workspaces (start-up's workspace
// steps), installed by start-up under the step's name; true when it is known.
bool install_workspace_switch_step(const char* step, void (*run)());

class CWorkspaceManager {
public:
    static CWorkspaceManager& GetInstance();

    static void CMDNewWorkspace(const CMDParams& params);
    static void CMDImportWorkspace(const CMDParams& params);
    static void CMDExportWorkspace(const CMDParams& params);
    static void CMDSelectWorkspace(const CMDParams& params);

    // The five start-up steps of the current workspace, run by start-up in this order (other
    // subsystems' steps between them) and again by every switch. False ends start-up.
    static bool InitWorkspaceFiles();
    static bool InitWorkspacePrefs();
    static bool InitWorkspacePalettes();
    static bool InitWorkspaceUI();
    static bool InitWorkspacePresets();
    // What the steps did, one line a part, "<step>: <part>", since the trace was cleared.
    static void RecordStepPart(const std::string& step, const std::string& part);
    static const std::vector<std::string>& GetStepTrace();
    static void ClearStepTrace();

    // The menu the names go into, in place of its first item, whose command they take; imports
    // asked for before this are carried out by DelayImportWorkspace.
    void Initialize(MenuRef menu);
    bool IsMenuAttached() const { return fMenu != nullptr; }
    // The folders of the workspaces folder whose names can name a workspace, in name order.
    std::vector<std::string> GetWorkspaceNames() const;
    void BuildMenu();
    // The names the menu shows, in its order, and the current one's position (from 1; 0 none).
    const std::vector<std::string>& GetMenuNames() const { return fNames; }
    short GetCheckedPosition() const { return fChecked; }

    // Runs every step of the switch in order; false (nothing done) for the current name or a
    // name that is no workspace folder.
    bool SelectWorkspaceByName(const std::string& name, bool checkVersion = true);
    const std::vector<WorkspaceSwitchCall>& GetLastSwitch() const { return fLastSwitch; }
    // An empty workspace, or a copy of base (plain files and folders, no link followed); false
    // for an unusable name, one already taken or a copy that failed (which leaves nothing).
    bool CreateNewWorkspace(const std::string& name, const std::string& base);
    // Never the current workspace; false when nothing was removed.
    bool DeleteWorkspace(const std::string& name);

    // The element tree of the current workspace, read from and saved to its "Workspace.xml".
    CWSMRootElement& getRootElement() { return fRoot; }
    std::string GetCurrentWorkspaceSettingsFileName() const;
    bool LoadCurrentWorkspaceSettings();
    // The tree's element of that class (the root when there is none) emptied and the current
    // workspace's settings read again, after a library behind it changed.
    void ReloadElement(const std::string& className);
    bool SaveCurrentWorkspaceSettings();
    // The brushes branch made again from the brush libraries there are now, with what the
    // workspace's file says of them: after libraries or variants came or went.
    void ResetBrushes();
    // The brush selectors follow the tree from now on (start-up): it is read and they are
    // filtered again.
    void InstallTree();
    // The material selectors read their items again and follow the tree (a switch also has
    // their customisation lists read again), and the portfolio and path lists are made anew.
    static void ResetSelectors(bool full);

    // Saves the current workspace and writes it to the archive; the failure is told.
    bool ExportWorkspace(const std::string& name, const std::string& archive);
    // Imports the archive as a new workspace (its name in name) and switches to it; before the
    // menu is attached it is only remembered (the last one asked for). A refused archive is told
    // and leaves nothing behind.
    bool ImportWorkspace(const std::string& archive, std::string& name);
    void DelayImportWorkspace();
    const std::string& GetPendingImport() const { return fPending; }

private:
    CWorkspaceManager() = default;
    MenuRef fMenu = nullptr;
    void* fItemCommand = nullptr;
    std::vector<std::string> fNames;
    short fChecked = 0;
    std::string fPending;
    std::vector<WorkspaceSwitchCall> fLastSwitch;
    CWSMRootElement fRoot;
};

// Start-up: the "delayed workspace import" step.
bool delayed_workspace_import();
// Whether a path names a workspace archive (".pws", any case).
bool IsWorkspaceArchiveName(const std::string& path);

class CustomizeDlg {
public:
    static void CMDCustomizeWorkspace(const CMDParams& params);
};

extern const CommandHook kWorkspaceCommandHooks[];
extern const size_t kWorkspaceCommandHookCount;

// The material selectors' and portfolios' reloads the libraries ask for by name
// ("CWorkspaceManager::ReloadSelector", "CWorkspaceManager::ReloadBuddy").
void install_workspace_reloads();
