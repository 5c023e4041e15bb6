/*
 * Lists the gradients of the open library file as cells and makes the selected one the current
 * ramp. Two selectors can exist, each made on first use, but only the one from getInstance changes
 * the ramp; the workspace one just holds its list. After the library changes, update_grad_selector
 * reloads both and finds the old selection again by name. The palettes and the command layer reach
 * this code through the functions and the table registered by install_grad_selector_operations.
 */
#include "materials/GradSelector.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "commands/legacy/LegacyOperations.h"
#include "editing/fill/FillState.h"
#include "materials/Gradient.h"
#include "materials/GradientLibrary.h"
#include "materials/GradientScripts.h"
#include "materials/GradientState.h"
#include "materials/LibraryKinds.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/commands/CustomPalCommands.h"
#include "palettes/panels/PaletteUtilities.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Menus.h"

namespace {

constexpr short kGradSettingsId = 7;
constexpr UInt8 kGradientsKind = 6;
constexpr MenuID kSelectorModesMenu = 3322;

std::unique_ptr<CGradSelector> g_instance, g_workspace;

std::string text_of(ConstStringPtr p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; }

void pascal_of(const std::string& s, Str255 out) {
    out[0] = UInt8(std::min<size_t>(s.size(), 255));
    std::memcpy(out + 1, s.data(), out[0]);
}

}  // namespace

CGradSelector::CGradSelector() : CDropDownListControl(0) {
    settings_id_ = kGradSettingsId;
    kind_code_ = kGradientsKind;
    // The shared display-modes menu holds the modes alone: List is mode 1, Grid mode 2.
    menu_item_offset_ = 0;
    menu_ = GetMenu(kSelectorModesMenu);
    ReadSettings();
}

CGradSelector::~CGradSelector() {
    for (CellInfo* c : items_) delete c;
    items_.clear();
    if (menu_) DisposeMenu(menu_);
}

CGradSelector* CGradSelector::getInstance() {
    if (!g_instance) {
        g_instance.reset(new (std::nothrow) CGradSelector);
        if (g_instance) {
            // The list is loaded here and not in the constructor because ResetData may select a
            // gradient: that compares this with g_instance and calls getInstance again, so the
            // pointer must already be set.
            g_instance->ResetData();
            g_instance->ApplyFilter();
        }
    }
    return g_instance.get();
}

CGradSelector* CGradSelector::getExistingInstance(bool workspace) { return workspace ? g_workspace.get() : g_instance.get(); }

CGradSelector* CGradSelector::getWorkspaceInstance() {
    if (!g_workspace) {
        g_workspace.reset(new (std::nothrow) CGradSelector);
        if (g_workspace) g_workspace->ResetData();
    }
    return g_workspace.get();
}

void CGradSelector::finalize() {
    g_instance.reset();
    g_workspace.reset();
}

// Deletes the cells, so a key or icon pointer taken from the list before this call is no longer
// valid.
void CGradSelector::ResetData() {
    for (CellInfo* c : items_) delete c;
    items_.clear();
    count_ = 0;
    const short file = GetRampRsrcid();
    if (file != kResFileNotOpened) {
        // Count1Resources looks only in the current resource file, so this scope has to last for
        // the whole loop.
        InLibraryFile in(file, true);
        const ResourceCount n = Count1Resources(kGradientIconType);
        for (ResourceIndex i = 1; i <= n; ++i) {
            Str255 name{0};
            Handle icon = detached_picture_at(kGradientIconType, i, name);
            auto* cell = new (std::nothrow) CellInfo;
            if (!cell) {
                // Without a cell nobody owns the icon, so it is freed here and the gradient is
                // left out of the list.
                if (icon) DisposeHandle(icon);
                continue;
            }
            std::memcpy(cell->key, name, size_t(name[0]) + 1);
            cell->icon = icon;
            items_.push_back(cell);
        }
    }
    count_ = items_.size();
    // A selection beyond the new list falls back to the first entry: index 5 in a list of 3
    // becomes 0.
    if (count_ && selected_ >= count_) selected_ = 0;
    if (count_) OnSelectionChanged();
}

void CGradSelector::OnSelectionChanged() {
    if (this != g_instance.get()) return;
    set_ramp_by_index(selected_);
    update_void_dispatcher(kGradSelectorCategory, false);
    // The fill preview depends on the ramp only while the bucket fills with the gradient.
    if (fill_with == kFillWithGradient) update_void_dispatcher(kFillWithPreviewCategory, false);
}

// Draws the cell's gradient by making it the current ramp for a moment. kept is created before
// set_ramp and lives until the function returns. The record is disposed of here only when set_ramp
// refuses it.
void CGradSelector::CreatePreviewIcon(CellInfo& cell, short, short) {
    if (cell.preview_icon) return;
    Handle record = read_ramp_copy(cell.key);
    if (!record) return;
    const KeptRampState kept;
    if (!set_ramp(record, cell.key)) {
        DisposeHandle(record);
        return;
    }
    Handle pic = NewPictureBlock(64, 64);
    if (!pic) return;
    compute_grad_square(pic, nullptr, 2, false);
    cell.preview_icon = pic;
}

// The caller owns the command. An empty key or one that does not fit gives null, like an index
// past the end.
Vexlo::Lumivar::Commands::CCommand* CGradSelector::GetCommand(unsigned long index) {
    if (index >= GetCellCount()) return nullptr;
    const std::string key = text_of(GetKey(index));
    auto* command = new Vexlo::Lumivar::Commands::CCmdSetGrad(text_of(GetRampFileName()), key, key);
    if (key.empty() || !command->fits()) {
        delete command;
        return nullptr;
    }
    return command;
}

void set_ramp_by_index(unsigned long i) {
    CGradSelector* s = CGradSelector::getInstance();
    if (!s || i >= s->GetCellCount()) return;
    Str255 key;
    // The name is copied so that set_ramp does not work on a pointer into the list.
    std::memcpy(key, s->GetKey(i), size_t(s->GetKey(i)[0]) + 1);
    set_ramp(key);
}

void goto_ramp_by_name(ConstStr255Param name) {
    if (!name || !name[0]) return;
    CGradSelector* s = CGradSelector::getInstance();
    if (!s) return;
    s->SelectByKey(name);
    s->OnSelectionChanged();
}

void update_grad_selector() {
    CGradSelector* s = CGradSelector::getInstance();
    if (!s) return;
    Str255 key;
    // Copied before ResetData deletes the cell that may hold the key; an empty key leaves the
    // selection as ResetData set it.
    std::memcpy(key, s->GetSelectedKey(), size_t(s->GetSelectedKey()[0]) + 1);
    s->ResetData();
    s->ApplyFilter();
    if (key[0]) s->SelectByKey(key);
    s->OnSelectionChanged();
    if (g_workspace) g_workspace->ResetData();
}

short grads_value() {
    CGradSelector* s = CGradSelector::getInstance();
    return s ? short(s->GetSelectedIndex()) : short(0);
}

void draw_grad_selector(quickdraw_rect_object* object, Rect*) {
    if (!object || !object->owner || !object->owner->window) return;
    CGradSelector* s = CGradSelector::getInstance();
    if (!s) return;
    s->OnDraw(object->owner->window, object->rect, true);
}

void grad_selector_hit(quickdraw_rect_object* object, EventRecord* event) {
    if (!object || !object->owner || !object->owner->window) return;
    CGradSelector* s = CGradSelector::getInstance();
    if (!s) return;
    s->OnDraw(object->owner->window, object->rect, true);
    s->SelectorMouseDown(WindowRectToGlobal(object->owner->window, object->rect), event);
}

namespace {

// The entries look up the selector when they are called, so building the table at start-up creates
// none. It has static lifetime, as only its address is handed over.
const Vexlo::Lumivar::Commands::MaterialLibraryOps kGradientCommands = [] {
    Vexlo::Lumivar::Commands::MaterialLibraryOps ops;
    ops.current_library = [] { return text_of(GetRampFileName()); };
    ops.open_library = [](const std::string& path) { return open_ramp_file(path); };
    ops.refresh = [] { update_grad_selector(); };
    ops.current_item = [] { return text_of(global_ramp_name); };
    ops.select = [](const std::string& key) {
        Str255 name;
        pascal_of(key, name);
        CGradSelector* s = CGradSelector::getInstance();
        // The name is looked up first, so an unknown gradient returns false and leaves the
        // selection and the ramp alone.
        if (!s || s->GetIndexByKey(name) < 0) return false;
        goto_ramp_by_name(name);
        return true;
    };
    ops.selector = []() -> CDropDownListControl* { return CGradSelector::getInstance(); };
    return ops;
}();

}  // namespace

void install_grad_selector_operations() {
    Vexlo::Lumivar::Commands::install_material_library_ops(Vexlo::Lumivar::Commands::MaterialKind::Gradient,
                                                           &kGradientCommands);
    install_operation("draw_grad_selector", draw_grad_selector);
    install_operation("grad_selector_hit", grad_selector_hit);
}
