/*
 * Shows the brush subsystem's categories and variants as two drop-down lists and hands a choice
 * back to it. ResetData copies the cells out of the subsystem's list, and OnSelectionChanged
 * returns the chosen index to that list. Drawing works only with a list that already exists, while
 * a press has it made first. The draw and hit functions are installed under operation names, and a
 * table of brush functions is handed to the command code, which GetCommand also uses.
 */
#include "palettes/panels/BrushCategoryList.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "brushes/library/AddressVariant.h"
#include "brushes/library/BrushSelectors.h"
#include "commands/legacy/LegacyOperations.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/commands/CustomPalCommands.h"
#include "platform/core/MacMemory.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Menus.h"
#include "tools/selector/ToolSelection.h"
#include "window/document/SavePortHelper.h"

namespace {

constexpr short kCurrentBrush = 134, kCurrentVariant = 353;
constexpr short kCategorySettingsId = 2, kVariantSettingsId = 3;
constexpr UInt8 kBrushCategoriesKind = 1, kBrushVariantsKind = 2;
constexpr MenuID kSelectorModesMenu = 3322;
constexpr short kIconSide = 30;

std::unique_ptr<CBrushCategoryDropDown> g_instance;
std::unique_ptr<CVariantDropDown> g_variants;

// Gives null when there are fewer than 30 x 30 = 900 pixels, so the copy of 3600 bytes never reads
// past the vector.
Handle icon_block(const std::vector<UInt32>& pixels) {
    if (pixels.size() < size_t(kIconSide) * kIconSide) return nullptr;
    Handle h = NewPictureBlock(kIconSide, kIconSide);
    // The pixels start 8 bytes into the block, so this offset must agree with the layout
    // NewPictureBlock makes.
    if (h) std::memcpy(*h + 8, pixels.data(), size_t(kIconSide) * kIconSide * 4);
    return h;
}

}  // namespace

// Here category is the number later passed to update_void_dispatcher, not the index of a brush
// category. The cells cannot be filled from this constructor: model is still pure virtual until
// the derived class is constructed.
CBrushListDropDown::CBrushListDropDown(short settingsId, UInt8 kind, short category)
    : CDropDownListControl(0), category_(category) {
    settings_id_ = settingsId;
    kind_code_ = kind;
    menu_ = GetMenu(kSelectorModesMenu);
    ReadSettings();
}

CBrushListDropDown::~CBrushListDropDown() {
    for (CellInfo* c : items_) delete c;
    // Cleared so that the base destructor, which runs next, finds no pointers to deleted cells.
    items_.clear();
    if (menu_) DisposeMenu(menu_);
}

void CBrushListDropDown::ResetData() {
    for (CellInfo* c : items_) delete c;
    items_.clear();
    count_ = 0;
    CBrushListControl* list = model(false);
    // The old cells are already gone, so without a list the drop-down is simply empty.
    if (!list) return;
    for (short i = 0; i < list->GetCount(); ++i) {
        const CBrushCellInfo* from = list->GetCell(i);
        if (!from) continue;
        auto* cell = new (std::nothrow) CellInfo;
        if (!cell) continue;
        // These are Pascal strings, a length byte and then the text, so a name of 4 bytes needs 5
        // copied.
        std::memcpy(cell->key, from->key, size_t(from->key[0]) + 1);
        std::memcpy(cell->display_name, from->display_name, size_t(from->display_name[0]) + 1);
        cell->icon = icon_block(from->icon);
        items_.push_back(cell);
    }
    count_ = items_.size();
    // A list with no selection reports a negative index, which becomes 0 here. An index beyond the
    // copied cells also becomes 0: index 7 with 5 cells gives 0.
    selected_ = list->GetSelectedIndex() >= 0 ? static_cast<unsigned long>(list->GetSelectedIndex()) : 0;
    if (selected_ >= count_) selected_ = 0;
}

void CBrushListDropDown::OnSelectionChanged() {
    CBrushListControl* list = model(false);
    // The index is tested against the list itself, not the copied cells, since the list may be
    // absent or shorter by now.
    if (!list || GetSelectedIndex() >= static_cast<unsigned long>(list->GetCount())) return;
    list->SelectByIndex(short(GetSelectedIndex()));
    list->OnSelectionChanged();
    // Sent last, when the brush list already holds the new selection.
    update_void_dispatcher(category_, true);
}

CBrushCategoryDropDown::CBrushCategoryDropDown() : CBrushListDropDown(kCategorySettingsId, kBrushCategoriesKind, kCurrentBrush) {}

// The pointer stays owned by g_instance and must not be used after finalize. A call after finalize
// makes a new list.
CBrushCategoryDropDown* CBrushCategoryDropDown::getInstance() {
    if (!g_instance) g_instance = std::make_unique<CBrushCategoryDropDown>();
    return g_instance.get();
}

void CBrushCategoryDropDown::finalize() { g_instance.reset(); }

CBrushListControl* CBrushCategoryDropDown::model(bool make) const {
    // Drawing never makes the brush selector, whose making restores the last brush.
    if (make) CBrushCategorySelector::valid();
    // The call to valid above serves only to make the selector; the pointer comes from getExisting
    // in both cases.
    return CBrushCategorySelector::getExisting();
}

CVariantDropDown::CVariantDropDown() : CBrushListDropDown(kVariantSettingsId, kBrushVariantsKind, kCurrentVariant) {}

CVariantDropDown* CVariantDropDown::getInstance() {
    if (!g_variants) g_variants = std::make_unique<CVariantDropDown>();
    return g_variants.get();
}

void CVariantDropDown::finalize() { g_variants.reset(); }

CBrushListControl* CVariantDropDown::model(bool make) const {
    return make ? CVariantSelector::getInstance() : CVariantSelector::getExisting();
}

void draw_brush_list(CBrushListDropDown* list, quickdraw_rect_object* object) {
    if (!object || !object->owner || !object->owner->window || !list) return;
    // An open list keeps its cells, because ResetData deletes them all and makes new ones.
    if (!list->is_open()) list->ResetData();
    list->OnDraw(object->owner->window, object->rect, true);
}

void brush_list_hit(CBrushListDropDown* list, quickdraw_rect_object* object, EventRecord* event) {
    if (!object || !object->owner || !object->owner->window || !list) return;
    // The list must be made before ResetData, which asks for it without making it and would
    // otherwise leave the drop-down empty.
    list->model(true);
    list->ResetData();
    list->OnDraw(object->owner->window, object->rect, true);
    // The object's rectangle is in window coordinates, while the press is handled with the global
    // one.
    const Rect global = WindowRectToGlobal(object->owner->window, object->rect);
    list->SelectorMouseDown(global, event);
}

void draw_category_selector(quickdraw_rect_object* object, Rect*) { draw_brush_list(CBrushCategoryDropDown::getInstance(), object); }
void category_selector_hit(quickdraw_rect_object* object, EventRecord* event) {
    brush_list_hit(CBrushCategoryDropDown::getInstance(), object, event);
}
void draw_variant_selector(quickdraw_rect_object* object, Rect*) { draw_brush_list(CVariantDropDown::getInstance(), object); }
void variant_selector_hit(quickdraw_rect_object* object, EventRecord* event) {
    brush_list_hit(CVariantDropDown::getInstance(), object, event);
}

namespace {

std::string pascal_text(ConstStringPtr p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; }

// One buffer for each of the three names passed to address_variant, so they can be valid together.
// The next use of a slot overwrites its text, so no caller may keep the pointer.
Str255 g_pascal[3];
ConstStringPtr as_pascal(int slot, const std::string& s) {
    // The length must fit in one byte, so 300 bytes of text are cut to 255.
    g_pascal[slot][0] = UInt8(std::min<size_t>(s.size(), 255));
    std::memcpy(g_pascal[slot] + 1, s.data(), g_pascal[slot][0]);
    return g_pascal[slot];
}

constexpr short kBrushTool = 1;

const Vexlo::Lumivar::Commands::BrushCommandOps kBrushCommands = [] {
    Vexlo::Lumivar::Commands::BrushCommandOps ops;
    ops.address = [](const std::string& library, const std::string& category, const std::string& variant) {
        return address_variant(as_pascal(0, library), as_pascal(1, category), as_pascal(2, variant), true);
    };
    ops.brush_tool = [] { set_tool(kBrushTool); };
    ops.selected_variant = [](std::string& key, std::string& display) {
        CVariantSelector* v = CVariantSelector::getExisting();
        Str255 k{0}, d{0};
        // On failure key and display are left untouched; GetCommand relies on this to keep the
        // category's own name.
        if (!v || !v->GetSelectedKey(k)) return false;
        // A variant without a display name is shown by its key.
        if (!v->GetSelectedDisplayName(d)) std::memcpy(d, k, size_t(k[0]) + 1);
        key = pascal_text(k);
        display = pascal_text(d);
        return true;
    };
    ops.selector = []() -> CDropDownListControl* { return CBrushCategoryDropDown::getInstance(); };
    return ops;
}();

}  // namespace

// The category of the cell, in the open library; the selected category also names its current
// variant, another one the variant it offers when the button is first used.
Vexlo::Lumivar::Commands::CCommand* CBrushCategoryDropDown::GetCommand(unsigned long index) {
    if (index >= GetCellCount()) return nullptr;
    const std::string key = pascal_text(GetKey(index));
    if (key.empty()) return nullptr;
    std::string display = ShownName(index), variant;
    CBrushListControl* categories = model(false);
    std::string variantDisplay;
    // The variant is asked for only when this cell is the selected one. With category 3 selected,
    // cell 3 gets the variant's key and display name, while cell 4 keeps its shown name and an
    // empty variant.
    if (categories && categories->GetSelectedIndex() >= 0 && static_cast<unsigned long>(categories->GetSelectedIndex()) == index &&
        kBrushCommands.selected_variant(variant, variantDisplay))
        display = variantDisplay;
    auto* command = new Vexlo::Lumivar::Commands::CCmdSetBrush(pascal_text(GetCurrentBrushLibraryName()), key,
                                                              display, variant);
    // A command that does not fit is deleted here, so the caller receives either a command it owns
    // or null.
    if (!command->fits()) {
        delete command;
        return nullptr;
    }
    return command;
}

void install_category_selector_operations() {
    // The address is handed over, not a copy; the table has static storage, so it outlives this
    // call.
    Vexlo::Lumivar::Commands::install_brush_command_ops(&kBrushCommands);
    install_operation("draw_selector", draw_category_selector);
    install_operation("selector_hit", category_selector_hit);
    install_operation("draw_variant_selector", draw_variant_selector);
    install_operation("variant_selector_hit", variant_selector_hit);
}
