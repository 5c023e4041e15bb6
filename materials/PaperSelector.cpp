/*
 * Keeps two lists of the open library's papers, one for the palette and one for the workspace
 * customisation, and turns a pick in the palette's list into the current paper. ResetData rebuilds
 * the cells from the paper icon names and marks the cell that matches cur_grain_name. A pick ends
 * in OnSelectionChanged, which selects the paper and then tells the dispatcher; the workspace list
 * stops short of that. Palette objects reach the list through the draw and hit procedures, and
 * custom palette buttons through a table of operations, both installed at the end.
 */
#include "materials/PaperSelector.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "commands/legacy/LegacyOperations.h"
#include "materials/PaperLibrary.h"
#include "materials/PaperScripts.h"
#include "materials/PaperState.h"
#include "materials/PaperTexture.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/commands/CustomPalCommands.h"
#include "platform/ui/Menus.h"

namespace {

constexpr short kCurrentPaper = 143;
constexpr short kPaperSettingsId = 4;
constexpr UInt8 kPapersKind = 3;
constexpr MenuID kSelectorModesMenu = 3322;
constexpr short kIconSide = 30;
constexpr UInt32 kNoIconGrey = 0x00B0B0B0;

// Made at first use and destroyed by finalize. Pointers handed out by the getters are borrowed,
// and asking again after finalize makes a new list.
std::unique_ptr<CPaperSelector> g_instance, g_workspace;

}  // namespace

CPaperSelector::CPaperSelector() : CDropDownListControl(0) {
    settings_id_ = kPaperSettingsId;
    kind_code_ = kPapersKind;
    // The shared display-modes menu holds the modes alone: List is mode 1, Grid mode 2.
    menu_item_offset_ = 0;
    menu_ = GetMenu(kSelectorModesMenu);
    // Comes last, once the settings id, the kind and the menu are in place.
    ReadSettings();
}

// The cells are owned through plain pointers, so they are deleted here. The list is emptied too,
// as the base class destructor runs afterwards and must not find them.
CPaperSelector::~CPaperSelector() {
    for (CellInfo* c : items_) delete c;
    items_.clear();
    if (menu_) DisposeMenu(menu_);
}

CPaperSelector* CPaperSelector::getInstance() {
    if (!g_instance) {
        // Gives null when memory is short, which is why callers test the result. The filter is
        // applied after ResetData because it works on the cells made there.
        g_instance.reset(new (std::nothrow) CPaperSelector);
        if (g_instance) {
            g_instance->ResetData();
            g_instance->ApplyFilter();
        }
    }
    return g_instance.get();
}

CPaperSelector* CPaperSelector::getExistingInstance(bool workspace) { return workspace ? g_workspace.get() : g_instance.get(); }

CPaperSelector* CPaperSelector::getWorkspaceInstance() {
    if (!g_workspace) {
        g_workspace.reset(new (std::nothrow) CPaperSelector);
        if (g_workspace) g_workspace->ResetData();
    }
    return g_workspace.get();
}

void CPaperSelector::finalize() {
    g_instance.reset();
    g_workspace.reset();
    GrainStateArchiver::finalize();
}

// Deletes the old cells first, so a cell or key pointer kept from before a call is no longer
// valid.
void CPaperSelector::ResetData() {
    for (CellInfo* c : items_) delete c;
    items_.clear();
    count_ = 0;
    selected_ = 0;
    for (const std::string& name : paper_icon_names()) {
        auto* cell = new (std::nothrow) CellInfo;
        if (!cell) continue;
        // The length byte of a Pascal string holds at most 255, so a name of 300 characters gets a
        // key of its first 255 bytes.
        const size_t n = std::min<size_t>(name.size(), 255);
        cell->key[0] = UInt8(n);
        std::memcpy(cell->key + 1, name.data(), n);
        cell->icon = paper_icon_copy(cell->key);
        if (!cell->icon) {
            cell->icon = NewPictureBlock(kIconSide, kIconSide);
            if (cell->icon) {
                // The pixels start 8 bytes into the block. The grey square fills 30 by 30, or 900
                // pixels of 4 bytes.
                auto* pixels = reinterpret_cast<UInt32*>(*cell->icon + 8);
                std::fill(pixels, pixels + kIconSide * kIconSide, kNoIconGrey);
            }
        }
        // Compared before the cell is added, when the size of the list is still the index this
        // cell will get. With no match the selection stays at 0.
        if (cur_grain_name[0] == n && std::memcmp(cur_grain_name + 1, name.data(), n) == 0) selected_ = items_.size();
        items_.push_back(cell);
    }
    // Counted from the list and not from the names, since a cell that could not be allocated was
    // skipped.
    count_ = items_.size();
}

void CPaperSelector::OnSelectionChanged() {
    // Picking in the workspace list must not change the current paper. The index test also covers
    // an empty list, where 0 is not below a count of 0.
    if (this == g_workspace.get() || GetSelectedIndex() >= count_) return;
    select_paper(GetSelectedKey());
    update_void_dispatcher(kCurrentPaper, true);
}

void CPaperSelector::CreatePreviewIcon(CellInfo& cell, short width, short height) {
    // A preview once made is kept, so another size in a later call has no effect until the cell is
    // rebuilt.
    if (cell.preview_icon) return;
    // Drawn from a copy: the current paper, its settings and name stay, and nothing is recorded.
    cell.preview_icon = build_one_paper_icon(cell.key, width, height);
}

void set_paper_by_index(short index) {
    CPaperSelector* papers = CPaperSelector::getInstance();
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (!papers || index < 0 || static_cast<unsigned long>(index) >= papers->GetCellCount()) return;
    ConstStringPtr key = papers->GetKey(static_cast<unsigned long>(index));
    if (key && key[0]) select_paper(key);
}

bool select_paper_by_index(short index) {
    // Asks for the existing list so that none is made just to select in it. The result tells that
    // there was a list, not that the paper changed: a negative index also gives true.
    CPaperSelector* papers = CPaperSelector::getExistingInstance(false);
    if (!papers) return false;
    if (index >= 0) papers->SelectByIndex(static_cast<unsigned long>(index));
    set_paper_by_index(index);
    return true;
}

void goto_texture_by_key(ConstStr255Param name) {
    CPaperSelector* papers = CPaperSelector::getInstance();
    if (!papers || !name || !name[0]) return;
    papers->SelectByKey(name);
    // Selecting by key moves the mark in the list; this call makes the paper current.
    papers->OnSelectionChanged();
}

namespace {
void (*gPaperSelectorListener)() = nullptr;
}  // namespace

void set_paper_selector_listener(void (*listener)()) { gPaperSelectorListener = listener; }

void update_paper_selector() {
    CPaperSelector* papers = CPaperSelector::getInstance();
    if (!papers) return;
    Str255 kept{0};
    // Copied before the rebuild, because cur_grain_name is shared and can change as papers are
    // selected.
    std::memcpy(kept, cur_grain_name, size_t(cur_grain_name[0]) + 1);
    papers->ResetData();
    papers->ApplyFilter();
    if (CPaperSelector* workspace = CPaperSelector::getWorkspaceInstance()) workspace->ResetData();
    if (kept[0]) papers->SelectByKey(kept);
    papers->OnSelectionChanged();
    // Told last, when both lists and the current paper are settled.
    if (gPaperSelectorListener) gPaperSelectorListener();
}

void draw_paper_selector(quickdraw_rect_object* object, Rect*) {
    if (!object || !object->owner || !object->owner->window) return;
    CPaperSelector* papers = CPaperSelector::getInstance();
    if (!papers) return;
    // An open list keeps its cells, since rebuilding would delete those being shown.
    if (!papers->is_open()) papers->ResetData();
    papers->OnDraw(object->owner->window, object->rect, true);
}

void paper_selector_hit(quickdraw_rect_object* object, EventRecord* event) {
    if (!object || !object->owner || !object->owner->window) return;
    CPaperSelector* papers = CPaperSelector::getInstance();
    if (!papers) return;
    // Rebuilt and drawn before the mouse is followed, so that the list opens on the library as it
    // is now. The mouse routine takes the rectangle in screen coordinates.
    papers->ResetData();
    papers->OnDraw(object->owner->window, object->rect, true);
    papers->SelectorMouseDown(WindowRectToGlobal(object->owner->window, object->rect), event);
}

namespace {

std::string text_of(ConstStringPtr p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; }

// What a custom palette's paper button runs.
const Vexlo::Lumivar::Commands::MaterialLibraryOps kPaperCommands = [] {
    // The functions read the paper globals when they are called, not when this table is built at
    // start-up.
    Vexlo::Lumivar::Commands::MaterialLibraryOps ops;
    ops.current_library = [] { return text_of(grain_file_name); };
    ops.open_library = [](const std::string& path) { return open_grain_file(path); };
    ops.refresh = [] {
        if (CPaperSelector* papers = CPaperSelector::getInstance()) papers->ResetData();
    };
    ops.current_item = [] { return text_of(GetCurrentGrainName()); };
    ops.select = [](const std::string& key) {
        Str255 name{0};
        name[0] = UInt8(std::min<size_t>(key.size(), 255));
        std::memcpy(name + 1, key.data(), name[0]);
        // A failed selection leaves the dispatcher untold. Recording is a separate operation of
        // the table.
        if (!select_paper(name, false)) return false;
        update_void_dispatcher(kCurrentPaper, true);
        return true;
    };
    // Ignores the names passed in and records the current library and paper, so it belongs after a
    // successful select.
    ops.record = [](const std::string&, const std::string&) { rec_paper_change(grain_file_name, cur_grain_name); };
    ops.selector = []() -> CDropDownListControl* { return CPaperSelector::getInstance(); };
    return ops;
}();

}  // namespace

Vexlo::Lumivar::Commands::CCommand* CPaperSelector::GetCommand(unsigned long index) {
    if (index >= GetCellCount()) return nullptr;
    const std::string key = text_of(GetKey(index));
    auto* command = new Vexlo::Lumivar::Commands::CCmdSetPaper(text_of(grain_file_name), key, key);
    // An empty key or a command that does not fit is deleted here and gives null; otherwise the
    // caller owns the command.
    if (key.empty() || !command->fits()) {
        delete command;
        return nullptr;
    }
    return command;
}

void install_paper_selector_operations() {
    // Passes the address of a table that lives as long as the program.
    Vexlo::Lumivar::Commands::install_material_library_ops(Vexlo::Lumivar::Commands::MaterialKind::Paper, &kPaperCommands);
    install_operation("draw_paper_selector", draw_paper_selector);
    install_operation("paper_selector_hit", paper_selector_hit);
    // The paper mover changed the library: its previews are made again.
    install_operation("redo_pp", change_paper_lib);
}
