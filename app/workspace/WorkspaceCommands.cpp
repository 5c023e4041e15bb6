/*
 * Moves the running program from one workspace folder to another, and makes, deletes, exports and
 * imports such folders. The switch walks one table of steps in order: the old workspace is saved
 * and its tree emptied while its name is still the current one, then the new name is remembered,
 * and from there on the same path functions lead to the new folder. The newly loaded element tree
 * decides the order, visibility and names of the cells in the brush selectors, material lists and
 * portfolios. Creating and importing finish their work on disk first and then go through that same
 * switch.
 */
#include "app/workspace/WorkspaceCommands.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/contents/ContentsManager.h"
#include "app/dialogs/Alerts.h"
#include "app/dialogs/MessageBox.h"
#include "app/files/FileDialogs.h"
#include "app/resources/IndexStrings.h"
#include "app/resources/StringSubstitution.h"
#include "app/startup/QuitCheck.h"
#include "app/workspace/CategoryNames.h"
#include "app/workspace/FileDialogLocations.h"
#include "app/workspace/WorkspaceArchive.h"
#include "app/workspace/WorkspaceDialogs.h"
#include "app/workspace/WorkspaceSelection.h"
#include "brushes/library/BrushLibraries.h"
#include "brushes/library/BrushLooks.h"
#include "brushes/library/BrushSelectors.h"
#include "brushes/library/CurrentBrush.h"
#include "color/management/CMSettings.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuBars.h"
#include "commands/shortcuts/SCKManager.h"
#include "commands/shortcuts/ShortcutSets.h"
#include "materials/GradSelector.h"
#include "materials/PaperSelector.h"
#include "materials/PatternSelector.h"
#include "materials/PortfolioScripts.h"
#include "materials/WeaveSelector.h"
#include "palettes/classic/DropDownList.h"
#include "palettes/classic/PaletteLayouts.h"
#include "palettes/classic/InterfaceState.h"
#include "palettes/panels/ListBuddy.h"
#include "palettes/panels/LookSelector.h"
#include "palettes/panels/SelectionList.h"
#include "core/KVStringUTF8.h"
#include "framework/data/DataSourceSerializer.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/ScriptRegistry.h"

namespace {

// The string list that the prompts and alerts below come from; the short constants after it are
// positions in that list and must stay in step with it.
constexpr short kWorkspaceStrings = 1005;
constexpr short kImportPrompt = 13, kExportPrompt = 14;
constexpr short kArchiveNotRead = 15, kArchiveUnsafeName = 16, kArchiveNotPlain = 17,
                kArchiveEncrypted = 18, kArchiveDuplicate = 19, kArchiveTooLarge = 20,
                kArchiveNoFreeName = 21, kArchiveNotWritten = 22, kWorkspaceNotMade = 23,
                kArchiveEmpty = 24, kWorkspaceEmpty = 25;
// The one file type that the import dialog offers and the export dialog saves as.
constexpr OSType kArchiveType = FOUR_CHAR_CODE("PWS ");

// The switch, in its order. A step without a body belongs to a subsystem the switch does not
// reach yet, or to one above it that start-up installs (by name); such a step says it was called.
struct SwitchStep {
    // Matched as text in two places: SelectWorkspaceByName picks out the manager's own steps by
    // it, and install_workspace_switch_step finds the row to fill. A changed spelling has to be
    // changed there and in start-up too.
    const char* name;
    // Null for the steps the manager runs itself, and for those start-up has yet to fill in.
    void (*run)();
};

// Has to run before the new name is remembered, while the old workspace is still the current one.
// ExportWorkspace makes the same call before it packs the current workspace.
void save_workspace_data() { serialize_quit(); }
void stop_scripts() {
    terminate_scripts();
    kill_all_sessions();
}
void clear_name_overrides() {
    // The substitution object may not exist, and then it has no overrides to clear; the category
    // table comes as a reference and needs no such test.
    if (CStringSubstitution* s = CStringSubstitution::getInstance()) s->clearOverrides();
    CCategoryNameLookupTable::getInstance().clearOverrides();
}
// Placed before the tree is loaded and the selectors are reset, so that what they show next is not
// built from data cached for the old workspace.
void drop_selector_data() {
    SelectorDataCache::finalize();
    CBrushCategorySelector::finalize();
    CVariantSelector::finalize();
    Vexlo::Lumivar::Framework::DataSourceSerializer::FinalizeInstances();
}
// The next drawing of the mixer reads the new workspace's mixer files.
void reset_colour_mixer() { call_operation("ResetColorMixer"); }
void locate_folders() { ContentsManager::GetInstance().Reinitialize(); }
void main_shortcut_table() { CSCKManager::SwitchTable("MainShortcutKeyTable"); }
void reset_brush_selectors() {
    CBrushCategorySelector::InstallMRUB();
    update_brush_selector();
    update_variant_selector();
}
void colour_management() { OnColorManagementChanged(); }
void reset_brushes() { CWorkspaceManager::GetInstance().ResetBrushes(); }
// The palettes as the workspace's record places them, unless it was missing or refused, or the
// workspace is an old one: they were arranged afresh.
void restore_palette_layout_unless_cleaned() {
    // The flag may have been set earlier in the same switch by the "old workspace shortcuts" step,
    // so this step must stay behind that one.
    if (!bCallCleanupPalettes) restore_palette_places();
}

// The order is the contract here: saving comes before the tree is emptied, emptying before the new
// name is remembered, and loading after it. The selector steps follow the load because their cells
// are filtered by the tree. Names must be unique, since installing a body fills the first row that
// matches.
SwitchStep gSwitchSteps[] = {
    {"save the workspace's data", save_workspace_data},
    {"save the workspace file", nullptr},  // the manager's own, below
    {"stop scripts", stop_scripts},
    {"clean up the element tree", nullptr},  // the manager's own, below
    {"clear name overrides", clear_name_overrides},
    {"remember the workspace", nullptr},  // the manager's own, below
    {"drop selector data", drop_selector_data},
    {"locate the folders", locate_folders},
    {"load the element tree", nullptr},  // the manager's own, below
    {"reset the colour mixer", reset_colour_mixer},
    {"workspace files", nullptr},
    {"workspace preferences", nullptr},
    {"old workspace shortcuts", nullptr},  // the manager's own, below
    {"main shortcut table", main_shortcut_table},
    {"workspace palettes", nullptr},
    {"workspace interface", nullptr},
    {"workspace presets", nullptr},
    {"reset the selectors", [] { CWorkspaceManager::ResetSelectors(true); }},
    {"reset the brushes", reset_brushes},
    {"brush selectors", reset_brush_selectors},
    {"palette layout", restore_palette_layout_unless_cleaned},
    {"workspace menu", nullptr},  // the manager's own, below
    {"palettes on screen", keep_palettes_inside},
    {"colour management", colour_management},
};

std::string workspace_folder(const std::string& name) {
    // The name is joined as it stands, so the methods that take a name from a caller test it with
    // IsUsableWorkspaceName before they use the path.
    return WorkspaceSelection::GetInstance().GetWorkspacesFolder() + "/" + name;
}

bool is_real_folder(const std::string& path) {
    struct stat st;
    // Because lstat looks at the entry itself, a link to a folder does not count as a folder, and
    // neither does a name that is not there.
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder of the workspaces' preference folders.
std::string preferences_root() {
    // The manager's preferences folder belongs to one workspace, so its parent holds them all:
    // "/p/Ink" gives "/p", to which a workspace's name is then added.
    return std::filesystem::path(ContentsManager::GetInstance().GetPreferencesFolder())
        .parent_path()
        .string();
}

// Plain files and folders only; a link is neither followed nor copied.
bool copy_plain_tree(const std::string& from, const std::string& to) {
    std::error_code ec;
    // The target must not exist yet: create_directory returns false without an error for a folder
    // already there, and that counts as a failure here.
    if (!std::filesystem::create_directory(to, ec) || ec) return false;
    for (std::filesystem::directory_iterator it(from, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        struct stat st;
        // An entry that has gone since the listing is passed over and does not fail the copy.
        if (::lstat((from + "/" + name).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (!copy_plain_tree(from + "/" + name, to + "/" + name)) return false;
        } else if (S_ISREG(st.st_mode)) {
            // Without an overwrite option copy_file reports an error when the target exists, so
            // nothing is written over. On success it clears ec, which keeps the loop going.
            std::filesystem::copy_file(from + "/" + name, to + "/" + name, ec);
            if (ec) return false;
        }
    }
    // A failed step of the iterator also ends the loop, so ec must be looked at once more or a
    // half-read folder would pass for a full copy.
    return !ec;
}

void tell(short index) { stop_alert(kWorkspaceStrings, index, nullptr); }

// Serves the import only; the export picks its text itself. A result without a text of its own
// falls to the general "not read" alert, so a new ArchiveResult still tells the user something.
short alert_of(ArchiveResult r) {
    switch (r) {
        case ArchiveResult::unsafe_name: return kArchiveUnsafeName;
        case ArchiveResult::not_plain: return kArchiveNotPlain;
        case ArchiveResult::encrypted: return kArchiveEncrypted;
        case ArchiveResult::duplicate: return kArchiveDuplicate;
        case ArchiveResult::too_large: return kArchiveTooLarge;
        case ArchiveResult::no_free_name: return kArchiveNoFreeName;
        case ArchiveResult::cannot_write: return kWorkspaceNotMade;
        case ArchiveResult::empty: return kArchiveEmpty;
        default: return kArchiveNotRead;
    }
}

// A file's name without its folder and its last extension.
std::string base_name(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    // Only the last dot counts, and a leading one does not: "My.Set.pws" gives "My.Set", while
    // ".pws" stays whole.
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

// The tree's order for a brush selector's cells: categories by their library's element,
// variants by their category's.
void filter_brush_cells(BrushCells& cells, const std::string& className, const std::string& itemKey) {
    // className names the parent and itemKey says which one: for "brushlibrary" the cells are that
    // library's categories, for "brushcategory" they are the variants of a category, whose key
    // holds both library and category.
    CWSMRootElement& root = CWorkspaceManager::GetInstance().getRootElement();
    const CWSMElement* brushes = root.findChild("brushes", "Brushes");
    const CWSMElement* element = nullptr;
    std::string childClass;
    if (className == "brushlibrary") {
        element = brushes ? brushes->findChild("brushlibrary", itemKey) : nullptr;
        childClass = "brushcategory";
    } else if (className == "brushcategory") {
        std::string library, category;
        // A key that does not split, or a library the tree does not have, leaves element null.
        if (CVariantWorkspacePath::Split(itemKey, library, category) && brushes)
            if (const CWSMElement* l = brushes->findChild("brushlibrary", library))
                element = l->findChild("brushcategory", category);
        childClass = "variant";
    }
    // With no matching element, or for another class, the cells stay as they came: nothing is
    // hidden, renamed or moved.
    if (!element) return;
    std::vector<std::string> keys;
    // Keys are counted strings, with the length in byte 0 and the text from byte 1: a 5 followed
    // by "Chalk" gives "Chalk". They are copied in cell order, so that a position in keys is also
    // one in cells.
    for (const auto& c : cells) keys.emplace_back(reinterpret_cast<const char*>(c->key + 1), c->key[0]);
    BrushCells kept;
    for (const size_t i : WorkspaceOrder(element, childClass, keys)) {
        // A name the user gave the entry in the workspace is the one shown.
        // A hidden one that stays because all would go keeps its own name.
        if (const CWSMElement* child = element->findChild(childClass, keys[i]);
            child && child->isVisible() && !child->getName().empty()) {
            Str255 shown;
            // A Str255 has one byte for its length, so 255 is the most it can hold; of a name of
            // 300 bytes the first 255 are shown.
            shown[0] = UInt8(std::min<size_t>(child->getName().size(), 255));
            std::memcpy(shown + 1, child->getName().data(), shown[0]);
            cells[i]->SetDisplayName(shown);
        }
        // The cell is moved out and its old place must not be used again, which relies on the
        // order naming a position no more than once.
        kept.push_back(std::move(cells[i]));
    }
    cells = std::move(kept);
}

// The workspace's order, hidden items and names for the cells of one list of items (keys
// given); the positions kept, in order, and each kept cell's name, empty for its own.
std::vector<size_t> workspace_list_order(const std::string& className, const std::vector<std::string>& keys,
                                         std::vector<std::string>* names) {
    // Null when the class is no item list. Both filters have turned such classes away before they
    // call this.
    const char* childClass = WorkspaceItemClass(className);
    CWSMElement* element = childClass ? CWorkspaceManager::GetInstance().getRootElement().FindInTree(className, "")
                                      : nullptr;
    const std::vector<size_t> order = WorkspaceOrder(element, childClass ? childClass : "", keys);
    // names runs beside the returned order and not beside keys: names[n] belongs to
    // keys[order[n]]. With order {2, 0}, names[0] is for the third key.
    names->clear();
    for (const size_t i : order) {
        const CWSMElement* child = element ? element->findChild(childClass, keys[i]) : nullptr;
        // A hidden one that stays because all would go keeps its own name.
        names->push_back(child && child->isVisible() ? child->getName() : std::string());
    }
    return order;
}

std::string key_text(const CListItem& item) { return std::string(reinterpret_cast<const char*>(item.key + 1), item.key[0]); }

}  // namespace

// Also serves as the test of whether a list follows the tree at all: both filters below leave a
// list alone when this gives null. The comparison is exact, so "Papers" gives null.
const char* WorkspaceItemClass(const std::string& listClass) {
    static const std::pair<const char*, const char*> kItems[] = {
        {"papers", "paper"},   {"patterns", "pattern"}, {"gradients", "gradient"},        {"weaves", "weave"},
        {"looks", "look"},     {"nozzles", "nozzle"},   {"imageportfolio", "image"}, {"selectionportfolio", "selection"}};
    for (const auto& [list, item] : kItems)
        if (listClass == list) return item;
    return nullptr;
}

// The vector holds plain pointers that the control hands over for good: those kept come back in
// the workspace's order, and the rest are deleted here. A caller must not hold on to a cell from
// before the call.
void filter_workspace_cells(std::vector<CDropDownListControl::CellInfo*>& cells, const std::string& className,
                            const std::string&) {
    if (!WorkspaceItemClass(className)) return;
    std::vector<std::string> keys, names;
    for (const CDropDownListControl::CellInfo* c : cells) keys.push_back(key_text(*c));
    const std::vector<size_t> order = workspace_list_order(className, keys, &names);
    std::vector<CDropDownListControl::CellInfo*> kept;
    // Marks by old position what went into kept, since the order lists the survivors only and the
    // others must be found to be deleted.
    std::vector<bool> taken(cells.size(), false);
    for (size_t n = 0; n < order.size(); ++n) {
        if (!names[n].empty()) cells[order[n]]->SetDisplayName(names[n]);
        kept.push_back(cells[order[n]]);
        taken[order[n]] = true;
    }
    // The cells the workspace hides are the control's to let go.
    for (size_t i = 0; i < cells.size(); ++i)
        if (!taken[i]) delete cells[i];
    cells = std::move(kept);
}

// Does for a list panel what filter_workspace_cells does for a drop-down, but the items are owned
// by unique_ptr, so the hidden ones are freed when the vector is replaced.
void filter_workspace_items(std::vector<std::unique_ptr<CListItem>>& items, const std::string& className) {
    if (!WorkspaceItemClass(className)) return;
    std::vector<std::string> keys, names;
    for (const auto& item : items) keys.push_back(key_text(*item));
    const std::vector<size_t> order = workspace_list_order(className, keys, &names);
    std::vector<std::unique_ptr<CListItem>> kept;
    for (size_t n = 0; n < order.size(); ++n) {
        if (!names[n].empty()) items[order[n]]->SetDisplayName(names[n]);
        kept.push_back(std::move(items[order[n]]));
    }
    items = std::move(kept);
}

void CWorkspaceManager::ResetSelectors(bool full) {
    // The main list is filtered at once after its data is reset. The second one, made for the
    // workspace, is touched only on a full reset, which the switch asks for.
    auto reset = [full](CDropDownListControl* main, CDropDownListControl* workspace) {
        if (main) {
            main->ResetData();
            main->ApplyFilter();
        }
        if (full && workspace) workspace->ResetData();
    };
    // Only the lists there are: one made later reads its items then.
    reset(CPaperSelector::getExistingInstance(false), CPaperSelector::getExistingInstance(true));
    // Looks have a single list, so there is no second one to pass.
    reset(CLookDropDown::getExistingInstance(), nullptr);
    reset(CGradSelector::getExistingInstance(false), CGradSelector::getExistingInstance(true));
    reset(CPatternSelector::getExistingInstance(false), CPatternSelector::getExistingInstance(true));
    reset(CNozzleSelector::getExistingInstance(false), CNozzleSelector::getExistingInstance(true));
    reset(CWeaveSelector::getExistingInstance(false), CWeaveSelector::getExistingInstance(true));
    redo_portfolio();
    redo_friskets();
}

// Worked out afresh from the current name at each call. That is why the same function leads the
// save step to the old workspace's file and, after "remember the workspace", the load step to the
// new one's.
std::string CWorkspaceManager::GetCurrentWorkspaceSettingsFileName() const {
    return workspace_folder(WorkspaceSelection::GetInstance().GetCurrentWSFolderName()) +
           "/Workspace.xml";
}

// The switch does not look at the result, so a workspace just made empty, with no "Workspace.xml"
// in it yet, can still be switched to.
bool CWorkspaceManager::LoadCurrentWorkspaceSettings() {
    return fRoot.Load(GetCurrentWorkspaceSettingsFileName());
}

void CWorkspaceManager::ResetBrushes() {
    // The tree's fixed part, the brush libraries among it, comes from what there is now; the
    // file then names what the user made of it.
    LoadCurrentWorkspaceSettings();
}

bool CWorkspaceManager::SaveCurrentWorkspaceSettings() {
    return fRoot.Save(GetCurrentWorkspaceSettingsFileName());
}

// The list is looked up by class alone, with an empty key. When the tree has none, the root is
// emptied, so callers must not keep pointers to elements across this call.
void CWorkspaceManager::ReloadElement(const std::string& className) {
    CWSMElement* element = fRoot.FindInTree(className, "");
    // The element's children come again from the items there are now and what the current
    // workspace's file makes of them.
    (element ? element : &fRoot)->cleanUp();
    // Reads the whole file again, not just the part for this element.
    LoadCurrentWorkspaceSettings();
}

namespace {

// A material selector shown again after its library changed: the tree's list for it read
// again first when asked, then the selector's cells made again from the library.
void reload_selector(const char* name, bool reload_tree) {
    struct Reload {
        const char* selector;
        const char* workspace_class;
        void (*update)();
    };
    // Ties the name a library uses for a selector to the tree's class for its items and to the
    // function that makes its cells again. A new material selector needs a row here to be
    // reloaded.
    static const Reload kReloads[] = {
        {"CPaperSelector", "papers", update_paper_selector},
        {"CLookSelector", "looks", update_looks_selector},
        {"CGradSelector", "gradients", update_grad_selector},
        {"CPatternSelector", "patterns", update_pattern_selector},
        {"CNozzleSelector", "nozzles", update_nozzle_selector},
        {"CWeaveSelector", "weaves", update_weave_selector},
    };
    for (const Reload& r : kReloads) {
        // The null test comes first because strcmp may not be given null. A null or unknown name
        // matches no row and nothing happens.
        if (!name || std::strcmp(name, r.selector) != 0) continue;
        // The tree goes first: the cells made by the update are filtered by it and would otherwise
        // follow the list as it was before the library changed.
        if (reload_tree) CWorkspaceManager::GetInstance().ReloadElement(r.workspace_class);
        r.update();
    }
}

// A portfolio's list shown again after its library changed, the tree's list for it read again
// first when asked.
void reload_buddy(const char* name, bool reload_tree) {
    const bool images = name && std::strcmp(name, "CImageListBuddy") == 0;
    const bool selections = name && std::strcmp(name, "CSelectionBuddy") == 0;
    // A null or unknown name ends here, before the tree is touched.
    if (!images && !selections) return;
    if (reload_tree)
        CWorkspaceManager::GetInstance().ReloadElement(images ? "imageportfolio" : "selectionportfolio");
    if (images)
        redo_portfolio();
    else
        redo_friskets();
}

}  // namespace

// The strings are the whole link between the libraries and these functions, so they must match
// what the libraries ask for.
void install_workspace_reloads() {
    install_operation("CWorkspaceManager::ReloadSelector", reload_selector);
    install_operation("CWorkspaceManager::ReloadBuddy", reload_buddy);
}

// The tree is read before the filters are installed, so that the first list to be filtered already
// finds its order and names.
void CWorkspaceManager::InstallTree() {
    LoadCurrentWorkspaceSettings();
    install_brush_workspace_filter(filter_brush_cells);
    // The material lists and the portfolios follow the tree as the brush selectors do.
    install_drop_down_workspace_filter(filter_workspace_cells);
    // From here on each list panel passes its items through the filter, which lets through
    // unchanged those whose class is not in the table of WorkspaceItemClass.
    install_list_panel_workspace_filter(filter_workspace_items);
    // A category selector made before the filter was in place has unfiltered cells and must start
    // again; one made later is filtered from the beginning.
    if (CBrushCategorySelector::getExisting()) CBrushCategorySelector::Reset();
}

namespace {
// Made at the first call, so a step may record a part however early in start-up it runs.
std::vector<std::string>& step_trace() {
    static std::vector<std::string> trace;
    return trace;
}
}  // namespace

void CWorkspaceManager::RecordStepPart(const std::string& step, const std::string& part) {
    step_trace().push_back(step + ": " + part);
}
const std::vector<std::string>& CWorkspaceManager::GetStepTrace() { return step_trace(); }
void CWorkspaceManager::ClearStepTrace() { step_trace().clear(); }

// A second call for the same step replaces the first body. For a step the manager runs itself the
// body is stored but not called, as SelectWorkspaceByName handles those names before it looks at
// run.
bool install_workspace_switch_step(const char* step, void (*run)()) {
    for (SwitchStep& s : gSwitchSteps)
        if (std::string(s.name) == step) {
            s.run = run;
            return true;
        }
    return false;
}

bool IsWorkspaceArchiveName(const std::string& path) {
    // Keeps the subtraction below from wrapping round for a path shorter than the ending.
    if (path.size() < 4) return false;
    std::string end = path.substr(path.size() - 4);
    std::transform(end.begin(), end.end(), end.begin(), [](char c) { return char(std::tolower(c)); });
    return end == ".pws";
}

CWorkspaceManager& CWorkspaceManager::GetInstance() {
    // The tree's brush libraries come from the libraries' enumeration, known before the tree
    // is made.
    static const bool libraries = (set_workspace_brush_libraries(EnumerateBrushLibraries), true);
    (void)libraries;
    static CWorkspaceManager manager;
    return manager;
}

void CWorkspaceManager::Initialize(MenuRef menu) {
    // A null menu is ignored, which leaves the manager unattached and imports still waiting.
    if (!menu) return;
    if (menu != fMenu) {
        // The first item stands for the names: they take its command and it goes.
        fMenu = menu;
        // The names recorded so far stood in the old menu. Were they kept, BuildMenu would delete
        // as many items from the new one.
        fNames.clear();
        // Must be read before the item is deleted, because the command goes with it. An empty menu
        // gives null, and the names are then inserted without a command.
        fItemCommand = CountMenuItems(menu) ? GetMenuItemData(menu, 1) : nullptr;
        if (fItemCommand) DeleteMenuItem(menu, 1);
    }
    BuildMenu();
}

std::vector<std::string> CWorkspaceManager::GetWorkspaceNames() const {
    std::vector<std::string> names;
    const std::string folder = WorkspaceSelection::GetInstance().GetWorkspacesFolder();
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Stray files, links and folders with unusable names are left out, so what is listed here
        // also passes the tests that SelectWorkspaceByName makes.
        if (IsUsableWorkspaceName(name) && is_real_folder(folder + "/" + name))
            names.push_back(name);
    }
    // A directory comes in no set order, so sorting keeps the menu steady from one build to the
    // next. It compares bytes: "Zed" comes before "apple".
    std::sort(names.begin(), names.end());
    return names;
}

void CWorkspaceManager::BuildMenu() {
    if (!fMenu) return;
    // The names fill the menu from item 1 without a gap, so their count says what to remove: with
    // three names items 1 to 3 go, and whatever follows them stays.
    if (!fNames.empty()) DeleteMenuItems(fMenu, 1, UInt32(fNames.size()));
    fNames.clear();
    fChecked = 0;
    const std::string current = WorkspaceSelection::GetInstance().GetCurrentWSFolderName();
    for (const std::string& name : GetWorkspaceNames()) {
        // Set as text, so that menu meta-characters in a name are shown as they are.
        const TKVStringUTF8 text(name);
        // The new item goes after the names already in: the first after 0, at the top, the second
        // after item 1, and so on.
        const MenuItemIndex after = MenuItemIndex(fNames.size());
        // A name is recorded only once its item is in the menu. Stopping at a failure keeps fNames
        // and the menu equal in number, on which the next deletion and CMDSelectWorkspace both
        // depend.
        if (InsertMenuItemTextWithCFString(fMenu, text.GetCFStringRef(), after, 0, 0) != noErr) break;
        fNames.push_back(name);
        const MenuItemIndex item = MenuItemIndex(fNames.size());
        if (fItemCommand)
            SetMenuItemProperty(fMenu, item, kItemDataCreator, kItemDataTag, sizeof fItemCommand,
                                &fItemCommand);
        const bool checked = name == current;
        CheckMenuItem(fMenu, item, checked);
        if (checked) fChecked = short(item);
    }
}

bool CWorkspaceManager::SelectWorkspaceByName(const std::string& name, bool checkVersion) {
    WorkspaceSelection& selection = WorkspaceSelection::GetInstance();
    // All the refusals come before the first step, so a false return leaves the current workspace,
    // the trace and the record of the last switch as they were.
    if (name == selection.GetCurrentWSFolderName() || !IsUsableWorkspaceName(name) ||
        !is_real_folder(workspace_folder(name)))
        return false;
    fLastSwitch.clear();
    ClearStepTrace();
    for (const SwitchStep& step : gSwitchSteps) {
        const std::string which = step.name;
        bool built = step.run != nullptr;
        if (which == "save the workspace file") {
            SaveCurrentWorkspaceSettings();
            built = true;
        } else if (which == "clean up the element tree") {
            // Emptied after the save and before the load; in the other order the old workspace's
            // file would be written from an empty tree.
            fRoot.reset();
            built = true;
        } else if (which == "load the element tree") {
            LoadCurrentWorkspaceSettings();
            built = true;
        } else if (which == "remember the workspace") {
            // The turning point of the switch: before it paths built from the current name lead to
            // the old workspace, after it to the new one.
            selection.SelectWorkspace(name);
            built = true;
        } else if (which == "old workspace shortcuts") {
            // A workspace saved before its file carried a version names commands the old way:
            // its sets would map keys to names nothing runs.
            if (fRoot.getSerializedVersion().empty()) {
                fall_back_to_factory_shortcuts();
                bCallCleanupPalettes = true;
            }
            built = true;
        } else if (which == "workspace menu") {
            // The name passed in may be a reference into fNames, as it is from CMDSelectWorkspace,
            // and BuildMenu clears that list. It must not be read after this step.
            BuildMenu();
            built = true;
        } else if (step.run) {
            step.run();
        }
        // Steps with no body are listed too, with built false, so the record has one entry for
        // each row of the table.
        fLastSwitch.push_back({which, built});
    }
    // Told once the switch is complete; it changes nothing.
    if (checkVersion && fRoot.getSerializedVersion() != CWSMRootElement::getCurrentVersion())
        MessageBox::Show("Error Messages|Workspace Version Mismatch", MessageBox::kOK);
    // Says that the steps were walked, not that each of them succeeded: a load that failed or a
    // step without a body does not turn it into false.
    return true;
}

bool CWorkspaceManager::CreateNewWorkspace(const std::string& name, const std::string& base) {
    if (!IsUsableWorkspaceName(name)) return false;
    const std::string to = workspace_folder(name);
    struct stat st;
    // Only "no such entry" lets the work go on. A file, a folder or even a link that leads nowhere
    // takes the name, and any other error refuses it as well.
    if (::lstat(to.c_str(), &st) == 0 || errno != ENOENT) return false;
    bool made = false;
    if (base.empty()) {
        made = ::mkdir(to.c_str(), 0755) == 0;
    } else if (IsUsableWorkspaceName(base) && is_real_folder(workspace_folder(base))) {
        // Into a hidden folder first, so that a copy that fails leaves no half workspace.
        std::string staging = workspace_folder(".new-XXXXXX");
        // mkdtemp writes the letters it chose over the X's in place, so staging holds the real
        // path from here on.
        if (::mkdtemp(staging.data())) {
            std::error_code ec;
            // Only the unique name was wanted: copy_plain_tree makes its target itself and fails
            // if it is there.
            std::filesystem::remove(staging, ec);
            // The rename puts the finished copy in place in one step. RENAME_NOREPLACE makes it
            // fail when the name was taken after the test above, and the staging folder beside the
            // target keeps both on one file system.
            made = copy_plain_tree(workspace_folder(base), staging) &&
                   ::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
            if (!made) std::filesystem::remove_all(staging, ec);
        }
    }
    BuildMenu();
    return made;
}

bool CWorkspaceManager::DeleteWorkspace(const std::string& name) {
    if (!IsUsableWorkspaceName(name) || name == WorkspaceSelection::GetInstance().GetCurrentWSFolderName())
        return false;
    const std::string folder = workspace_folder(name);
    // Tested before remove_all, so a file or a link with that name is refused and stays.
    if (!is_real_folder(folder)) return false;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    // Done after a failed removal too, so that the menu shows what is on disk now.
    BuildMenu();
    return !ec;
}

bool CWorkspaceManager::ExportWorkspace(const std::string& name, const std::string& archive) {
    if (!IsUsableWorkspaceName(name)) return false;
    // Only the current workspace has state in memory that its files may lack; any other is packed
    // just as it lies on disk.
    if (name == WorkspaceSelection::GetInstance().GetCurrentWSFolderName()) {
        serialize_quit();
        SaveCurrentWorkspaceSettings();
    }
    // The archive takes in two folders of the same name, the workspace's own and the one with its
    // preferences.
    const ArchiveResult r =
        WriteWorkspaceArchive(workspace_folder(name), preferences_root() + "/" + name, archive);
    if (r != ArchiveResult::ok)
        tell(r == ArchiveResult::empty ? kWorkspaceEmpty : kArchiveNotWritten);
    return r == ArchiveResult::ok;
}

bool CWorkspaceManager::ImportWorkspace(const std::string& archive, std::string& name) {
    if (!fMenu) {
        // Start-up has not attached the menu yet: the last archive asked for waits for it.
        if (!archive.empty()) fPending = archive;
        // False here means "not yet" and no alert is shown; name is left as it was, and
        // GetPendingImport tells this case from a refusal.
        return false;
    }
    // The archive's file name is the name asked for: "/d/Ink.pws" asks for "Ink".
    const std::string base = base_name(archive);
    if (!IsUsableWorkspaceName(base)) {
        tell(kArchiveNoFreeName);
        return false;
    }
    const ArchiveResult r =
        ExtractWorkspaceArchive(archive, WorkspaceSelection::GetInstance().GetWorkspacesFolder(),
                                preferences_root(), base, name);
    if (r != ArchiveResult::ok) {
        tell(alert_of(r));
        return false;
    }
    BuildMenu();
    // Switches to the name the extraction reported, not to base. The import counts as done once
    // the archive is unpacked, so the result of the switch is not passed on.
    SelectWorkspaceByName(name, true);
    return true;
}

void CWorkspaceManager::DelayImportWorkspace() {
    if (!fMenu) return;
    // Taken out and cleared before the import runs, so an archive that is refused is not tried
    // again at the next call.
    const std::string pending = fPending;
    fPending.clear();
    std::string name;
    if (!pending.empty()) ImportWorkspace(pending, name);
}

bool delayed_workspace_import() {
    CWorkspaceManager::GetInstance().DelayImportWorkspace();
    // True whatever became of the import: a refused archive has had its alert and is no reason to
    // report the step as failed.
    return true;
}

void CWorkspaceManager::CMDNewWorkspace(const CMDParams&) {
    CWorkspaceManager& m = GetInstance();
    CAddWorkspaceDlg dialog(WorkspaceSelection::GetInstance().GetCurrentWSFolderName());
    // Any result but 0 leaves without making a folder.
    if (dialog.DoDialog(true) != 0) return;
    if (!m.CreateNewWorkspace(dialog.GetNewWorkspaceName(), dialog.GetBaseWorkspace())) {
        tell(kWorkspaceNotMade);
        return;
    }
    // The switch comes only after the folder is made, since SelectWorkspaceByName refuses a name
    // that has none.
    m.SelectWorkspaceByName(dialog.GetNewWorkspaceName(), true);
}

void CWorkspaceManager::CMDImportWorkspace(const CMDParams&) {
    TKVStringUTF8 prompt;
    GetIndexString(prompt, kWorkspaceStrings, kImportPrompt);
    TKVStringUTF8 path;
    UInt32 type = kArchiveType;
    const UInt32 types[] = {kArchiveType};
    if (!POpenFileDialogEx(path, type, prompt, 1, types, FileLocationMgr::WorkspaceArchives())) return;
    std::string name;
    GetInstance().ImportWorkspace(path.StrGet(), name);
}

void CWorkspaceManager::CMDExportWorkspace(const CMDParams&) {
    const std::string name = WorkspaceSelection::GetInstance().GetCurrentWSFolderName();
    TKVStringUTF8 prompt;
    GetIndexString(prompt, kWorkspaceStrings, kExportPrompt);
    TKVStringUTF8 path;
    // Suggests the workspace's name with the archive ending, "Ink.pws" for "Ink", which an import
    // later turns back into "Ink".
    if (!PSaveFileDialogEx(path, prompt, TKVStringUTF8(name + ".pws"), kArchiveType,
                           FileLocationMgr::WorkspaceArchives()))
        return;
    GetInstance().ExportWorkspace(name, path.StrGet());
}

void CWorkspaceManager::CMDSelectWorkspace(const CMDParams& params) {
    CWorkspaceManager& m = GetInstance();
    // Menu items count from 1 and fNames from 0, so item 2 picks fNames[1]. The range test comes
    // first, so an item of 0 or one past the names does nothing.
    if (params.item >= 1 && size_t(params.item) <= m.fNames.size())
        m.SelectWorkspaceByName(m.fNames[size_t(params.item) - 1], true);
}

// Pairs each command's name with the function that carries it out.
const CommandHook kWorkspaceCommandHooks[] = {
    {"CWorkspaceManager::CMDNewWorkspace", CWorkspaceManager::CMDNewWorkspace, nullptr},
    {"CWorkspaceManager::CMDImportWorkspace", CWorkspaceManager::CMDImportWorkspace, nullptr},
    {"CWorkspaceManager::CMDExportWorkspace", CWorkspaceManager::CMDExportWorkspace, nullptr},
    {"CWorkspaceManager::CMDSelectWorkspace", CWorkspaceManager::CMDSelectWorkspace, nullptr},
    {"CustomizeDlg::CMDCustomizeWorkspace", CustomizeDlg::CMDCustomizeWorkspace, nullptr},
};
// Worked out here because the header declares the array without a size, so sizeof cannot be used
// on it elsewhere. A new row is counted by itself.
const size_t kWorkspaceCommandHookCount = sizeof kWorkspaceCommandHooks / sizeof kWorkspaceCommandHooks[0];
