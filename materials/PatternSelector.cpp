/*
 * Builds the pattern and nozzle lists from their two libraries and makes the chosen cell's item
 * current. Each kind has a main selector and a workspace one, made on first request and kept here
 * until finalize. A choice runs through OnSelectionChanged to the set-by-index function, which
 * finds the cell's record and library, makes that library current and sets the item. Only the main
 * selectors do this, so filling a workspace list changes nothing outside it. The same functions
 * are also offered to the custom-palette commands and, by name, as operations.
 */
#include "materials/PatternSelector.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "commands/legacy/LegacyOperations.h"
#include "editing/fill/FillState.h"
#include "materials/PatternBodies.h"
#include "materials/CurrentPattern.h"
#include "materials/FloatingItems.h"
#include "materials/Gradient.h"
#include "materials/PatternLibrary.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/commands/CustomPalCommands.h"
#include "platform/core/MacMemory.h"
#include "platform/ui/Menus.h"

namespace {

constexpr MenuID kSelectorModesMenu = 3322;
constexpr short kPatternSettingsId = 5, kNozzleSettingsId = 9;
constexpr UInt8 kPatternsKind = 4, kNozzlesKind = 8;

// These pointers own the selectors and also identify them: OnSelectionChanged compares itself with
// the main pointer to decide whether it may change the current item.
std::unique_ptr<CPatternSelector> g_patterns, g_pattern_workspace;
std::unique_ptr<CNozzleSelector> g_nozzles, g_nozzle_workspace;

std::string text_of(ConstStringPtr p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; }

// A longer string is cut to fit the length byte: 300 characters are stored as a length of 255 and
// the first 255 bytes.
void pascal_of(const std::string& s, Str255 out) {
    out[0] = UInt8(std::min<size_t>(s.size(), 255));
    std::memcpy(out + 1, s.data(), out[0]);
}

// The selector is stored in its holder before ResetData runs. ResetData ends in
// OnSelectionChanged, which acts only if the holder already points at this object, and the
// set-by-index call it makes then finds the selector instead of making another. Null is returned
// when memory runs out, and the next call tries again.
template <class Selector>
Selector* instance(std::unique_ptr<Selector>& held, bool filtered) {
    if (!held) {
        held.reset(new (std::nothrow) Selector);
        if (held) {
            held->ResetData();
            if (filtered) held->ApplyFilter();
        }
    }
    return held.get();
}

template <class Selector>
void update_selector(std::unique_ptr<Selector>& held, std::unique_ptr<Selector>& workspace) {
    // A selector made just now has read its folders and chosen its item: read again, it listed
    // the same items and chose the same item a second time (start-up's first fill).
    const bool made = !held;
    Selector* s = instance(held, true);
    if (!s) return;
    if (!made) {
        // The record location is saved because ResetData deletes the cells and an index may mean
        // another item afterwards. If the item is gone, the selection stays where ResetData and
        // the filter left it.
        attr_pointer kept;
        const bool had = s->GetSelectedAttrPtr(kept);
        s->ResetData();
        s->ApplyFilter();
        if (had) s->SelectByAttrPtr(kept);
    }
    // ResetData has already announced the old index, which may now belong to a different item, so
    // the restored choice is announced again to make the right item current.
    s->OnSelectionChanged();
    if (workspace) workspace->ResetData();
}

template <class Selector>
bool goto_by_key(Selector* s, ConstStr255Param key) {
    // A Pascal string with a zero length byte is refused along with a null key, before the list is
    // searched.
    if (!key || !key[0] || !s || !s->SelectByKey(key)) return false;
    s->OnSelectionChanged();
    return true;
}

}  // namespace

CDropDownListControl::CellInfo* CPortfolioSelector::CPortCellInfo::clone() const {
    auto* c = new (std::nothrow) CPortCellInfo;
    if (!c) return nullptr;
    std::memcpy(c->key, key, sizeof key);
    std::memcpy(c->display_name, display_name, sizeof display_name);
    // The pictures are duplicated so that the copy does not share them with the original cell. The
    // library pointer is merely copied, so both cells depend on the same port staying open.
    c->icon = ClonePictureBlock(icon);
    c->preview_icon = ClonePictureBlock(preview_icon);
    c->where = where;
    c->port = port;
    return c;
}

// Leaves the list empty. It is filled by ResetData after construction, since virtual calls made
// from here would not reach the derived class's OnSelectionChanged.
CPortfolioSelector::CPortfolioSelector(PortfolioFolder& folders, short settings_id, UInt8 kind, short menu_item_offset)
    : CDropDownListControl(0), folders_(folders) {
    settings_id_ = settings_id;
    kind_code_ = kind;
    menu_item_offset_ = menu_item_offset;
    menu_ = GetMenu(kSelectorModesMenu);
    ReadSettings();
}

CPortfolioSelector::~CPortfolioSelector() {
    for (CellInfo* c : items_) delete c;
    // Emptied so that the base destructor, which runs next, finds no pointers to deleted cells.
    items_.clear();
    if (menu_) DisposeMenu(menu_);
}

// Cells hold pointers to the ports they were read from, so the list has to be rebuilt when a
// library is replaced. The user library is read first, which gives its items the lower indexes.
void CPortfolioSelector::ResetData() {
    for (CellInfo* c : items_) delete c;
    items_.clear();
    count_ = 0;
    ReloadFromPort(folders_.GetUserPortfolioPort());
    ReloadFromPort(folders_.GetApplicationPortfolioPort());
    // The count has to be set before OnSelectionChanged, which does nothing on an empty list. A
    // selection of 7 in a list that now has 5 cells falls back to 0, while one still in range
    // keeps its index even if another item is there.
    count_ = items_.size();
    if (count_ && selected_ >= count_) selected_ = 0;
    OnSelectionChanged();
}

// Walks the library's records and keeps top-level items that have a preview. Only those are
// counted against the header's item total, so with items left out the walk goes on until next_attr
// returns nothing.
void CPortfolioSelector::ReloadFromPort(portfolio_port* port) {
    if (!port || port->header.items < 1) return;
    SInt32 counted = 0;
    start_attr_traversal(port);
    OSType type = 0;
    attr_pointer at;
    while (counted < port->header.items) {
        Handle h = next_attr(port, &type, &at);
        if (!h) break;
        const UInt8* b = reinterpret_cast<const UInt8*>(*h);
        if (type == kRecordItem && (item_u32(b, kItemFlags) & kItemTopLevel)) {
            if (Handle icon = item_preview_icon(port, b)) {
                ++counted;
                auto* cell = new (std::nothrow) CPortCellInfo;
                // A cell that cannot be allocated is skipped without stopping the walk. The icon
                // belongs to the cell once stored, and is disposed of here otherwise.
                if (cell) {
                    cell->icon = icon;
                    // Names are cut to 63 characters, so a 70-character name is listed, and has to
                    // be searched for, by its first 63.
                    cell->key[0] = std::min<UInt8>(b[kItemName], 63);
                    std::memcpy(cell->key + 1, b + kItemName + 1, cell->key[0]);
                    cell->where = at;
                    cell->port = port;
                    items_.push_back(cell);
                } else {
                    DisposeHandle(icon);
                }
            }
        }
        // The record handle is released on each turn, so whatever the cell needs from it must have
        // been copied by now.
        DisposeHandle(h);
    }
}

// This is more than a lookup, as it switches the folders' current library to the cell's. If that
// last step fails the result is false although the outputs have been filled in.
bool CPortfolioSelector::GetAttrPtr(unsigned long index, attr_pointer& where, portfolio_port** port) const {
    if (index >= count_ || index >= items_.size()) return false;
    auto* cell = dynamic_cast<CPortCellInfo*>(items_[index]);
    if (!cell) return false;
    where = cell->where;
    if (port) *port = cell->port;
    return folders_.SetCurrentPortfolioPort(cell->port);
}

// Unlike GetAttrPtr, this leaves the current library alone, so it can be used just to remember a
// selection.
bool CPortfolioSelector::GetSelectedAttrPtr(attr_pointer& where) const {
    if (selected_ >= items_.size()) return false;
    auto* cell = dynamic_cast<CPortCellInfo*>(items_[selected_]);
    if (!cell) return false;
    where = cell->where;
    return true;
}

// The selection is left unchanged when no cell matches. Nothing is announced, so the caller has to
// call OnSelectionChanged for the item to become current.
void CPortfolioSelector::SelectByAttrPtr(const attr_pointer& where) {
    for (unsigned long i = 0; i < items_.size(); ++i) {
        auto* cell = dynamic_cast<CPortCellInfo*>(items_[i]);
        if (cell && cell->where == where) {
            selected_ = i;
            return;
        }
    }
}

// The cell's key serves as both the second and third argument of the command. A cell without a
// name, or a command that reports it does not fit, gives null. The caller takes over the command
// returned.
template <class Command>
Vexlo::Lumivar::Commands::CCommand* CPortfolioSelector::command_for(unsigned long index, const std::string& library) const {
    if (index >= GetCellCount()) return nullptr;
    const std::string key = text_of(GetKey(index));
    auto* command = new Command(library, key, key);
    if (key.empty() || !command->fits()) {
        delete command;
        return nullptr;
    }
    return command;
}

CPatternSelector::CPatternSelector() : CPortfolioSelector(pattern_folders(), kPatternSettingsId, kPatternsKind, 0) {}

CPatternSelector* CPatternSelector::getInstance() { return instance(g_patterns, true); }
CPatternSelector* CPatternSelector::getWorkspaceInstance() { return instance(g_pattern_workspace, false); }
CPatternSelector* CPatternSelector::getExistingInstance(bool workspace) {
    return workspace ? g_pattern_workspace.get() : g_patterns.get();
}
// Later calls to getInstance or getWorkspaceInstance would build new selectors, so pointers
// obtained earlier must not be kept past this.
void CPatternSelector::finalize() {
    g_patterns.reset();
    g_pattern_workspace.reset();
}

void CPatternSelector::OnSelectionChanged() {
    // The workspace selector stops here, and so does an empty list, which leaves the current
    // pattern as it was.
    if (this != g_patterns.get() || !count_) return;
    set_pattern_by_index(selected_);
    update_void_dispatcher(kCurrentPatternCategory, false);
}

Vexlo::Lumivar::Commands::CCommand* CPatternSelector::GetCommand(unsigned long index) {
    return command_for<Vexlo::Lumivar::Commands::CCmdSetPattern>(index, GetPatternLibraryFileName());
}

CNozzleSelector::CNozzleSelector() : CPortfolioSelector(nozzle_folders(), kNozzleSettingsId, kNozzlesKind, 0) {}

CNozzleSelector* CNozzleSelector::getInstance() { return instance(g_nozzles, true); }
CNozzleSelector* CNozzleSelector::getWorkspaceInstance() { return instance(g_nozzle_workspace, false); }
CNozzleSelector* CNozzleSelector::getExistingInstance(bool workspace) {
    return workspace ? g_nozzle_workspace.get() : g_nozzles.get();
}
void CNozzleSelector::finalize() {
    g_nozzles.reset();
    g_nozzle_workspace.reset();
}

void CNozzleSelector::OnSelectionChanged() {
    // The same guard as for patterns: just the main selector with at least one cell changes the
    // current nozzle.
    if (this != g_nozzles.get() || !count_) return;
    set_nozzle_by_index(selected_);
    update_void_dispatcher(kCurrentNozzleCategory, false);
}

Vexlo::Lumivar::Commands::CCommand* CNozzleSelector::GetCommand(unsigned long index) {
    return command_for<Vexlo::Lumivar::Commands::CCmdSetNozzle>(index, GetNozzleLibraryFileName());
}

// An index past the end changes nothing. Recording and the switch of the fill source follow only
// when set_pattern succeeds, so a failed choice leaves the fill setting alone.
void set_pattern_by_index(unsigned long index) {
    CPatternSelector* s = g_patterns.get() ? g_patterns.get() : CPatternSelector::getInstance();
    attr_pointer where;
    portfolio_port* port = nullptr;
    if (!s || !s->GetAttrPtr(index, where, &port)) return;
    // Choosing from the list fills with the clone source, which is now the pattern.
    if (set_pattern(port, where)) {
        rec_current_pattern();
        fill_with = kFillWithClone;
        update_short_dispatcher(kFillWithCategory, kFillWithClone, false);
    }
}

void set_nozzle_by_index(unsigned long index) {
    CNozzleSelector* s = g_nozzles.get() ? g_nozzles.get() : CNozzleSelector::getInstance();
    attr_pointer where;
    portfolio_port* port = nullptr;
    // The tests run left to right: the record is looked up, its library made current, the nozzle
    // set, and only then is the change recorded. No fill setting is touched here.
    if (s && s->GetAttrPtr(index, where, &port) && set_nozzle(port, where)) rec_current_nozzle();
}

bool goto_pattern_by_key(ConstStr255Param key) { return goto_by_key(CPatternSelector::getInstance(), key); }
bool goto_nozzle_by_key(ConstStr255Param key) { return goto_by_key(CNozzleSelector::getInstance(), key); }

void update_pattern_selector() { update_selector(g_patterns, g_pattern_workspace); }
void update_nozzle_selector() { update_selector(g_nozzles, g_nozzle_workspace); }

// Asking for the value makes the selector if there is none, which reads the libraries and can set
// the current pattern. A result of 0 means either the first cell or no selector.
short patterns_value() {
    CPatternSelector* s = CPatternSelector::getInstance();
    return s ? short(s->GetSelectedIndex()) : short(0);
}

short nozzle_value() {
    CNozzleSelector* s = CNozzleSelector::getInstance();
    return s ? short(s->GetSelectedIndex()) : short(0);
}

namespace {

using Vexlo::Lumivar::Commands::MaterialLibraryOps;

// The entries are functions called on demand, so filling this table during static initialisation
// does not build a selector or open a library. Its address is handed out on installation, which is
// why it lives at namespace scope.
const MaterialLibraryOps kPatternCommands = [] {
    MaterialLibraryOps ops;
    ops.current_library = [] { return GetPatternLibraryFileName(); };
    ops.open_library = [](const std::string& path) { return open_pattern_library(path); };
    ops.refresh = update_pattern_selector;
    ops.current_item = [] { return text_of(GetCurrentPatternName()); };
    ops.select = [](const std::string& key) {
        Str255 name;
        pascal_of(key, name);
        return goto_pattern_by_key(name);
    };
    ops.selector = []() -> CDropDownListControl* { return CPatternSelector::getInstance(); };
    return ops;
}();

const MaterialLibraryOps kNozzleCommands = [] {
    MaterialLibraryOps ops;
    ops.current_library = [] { return GetNozzleLibraryFileName(); };
    ops.open_library = [](const std::string& path) { return open_nozzle_library(path); };
    ops.refresh = update_nozzle_selector;
    ops.current_item = [] { return text_of(GetCurrentNozzleName()); };
    // Commands hold the key as a std::string while the selector searches by Pascal string, hence
    // the conversion through a local buffer.
    ops.select = [](const std::string& key) {
        Str255 name;
        pascal_of(key, name);
        return goto_nozzle_by_key(name);
    };
    ops.selector = []() -> CDropDownListControl* { return CNozzleSelector::getInstance(); };
    return ops;
}();

}  // namespace

void install_pattern_selector_operations() {
    using Vexlo::Lumivar::Commands::MaterialKind;
    Vexlo::Lumivar::Commands::install_material_library_ops(MaterialKind::Pattern, &kPatternCommands);
    Vexlo::Lumivar::Commands::install_material_library_ops(MaterialKind::Nozzle, &kNozzleCommands);
    // The plus sign turns the lambda into a plain function pointer. The port is looked up at each
    // call, so a library opened later is the one returned.
    install_operation("GetUserPatternLibraryPort", +[] { return static_cast<void*>(pattern_folders().GetUserPortfolioPort()); });
    install_operation("GetApplicationPatternLibraryPort",
                      +[] { return static_cast<void*>(pattern_folders().GetApplicationPortfolioPort()); });
    install_operation("GetUserNozzleLibraryPort", +[] { return static_cast<void*>(nozzle_folders().GetUserPortfolioPort()); });
    install_operation("GetApplicationNozzleLibraryPort",
                      +[] { return static_cast<void*>(nozzle_folders().GetApplicationPortfolioPort()); });
    // Operations pass a signed short, and a negative index is taken as 0. Converted directly, -1
    // would become a huge unsigned index and choose nothing.
    install_operation("set_pattern_by_index", +[](short i) { set_pattern_by_index(i < 0 ? 0UL : static_cast<unsigned long>(i)); });
    install_operation("set_nozzle_by_index", +[](short i) { set_nozzle_by_index(i < 0 ? 0UL : static_cast<unsigned long>(i)); });
    install_operation("update_pattern_selector", update_pattern_selector);
    install_operation("update_nozzle_selector", update_nozzle_selector);
}
