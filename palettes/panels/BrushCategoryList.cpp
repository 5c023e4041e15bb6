#include "palettes/panels/BrushCategoryList.h"

#include <cstring>
#include <memory>

#include "brushes/library/BrushSelectors.h"
#include "commands/legacy/LegacyOperations.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/UpdateTable.h"
#include "platform/core/MacMemory.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Menus.h"
#include "window/document/SavePortHelper.h"

namespace {

constexpr short kCurrentBrush = 134;
constexpr short kCategorySettingsId = 2;
constexpr UInt8 kBrushCategoriesKind = 1;
constexpr MenuID kSelectorModesMenu = 3322;
constexpr short kIconSide = 30;

std::unique_ptr<CBrushCategoryDropDown> g_instance;

Handle icon_block(const std::vector<UInt32>& pixels) {
    if (pixels.size() < size_t(kIconSide) * kIconSide) return nullptr;
    Handle h = NewPictureBlock(kIconSide, kIconSide);
    if (h) std::memcpy(*h + 8, pixels.data(), size_t(kIconSide) * kIconSide * 4);
    return h;
}

}  // namespace

CBrushCategoryDropDown::CBrushCategoryDropDown() : CDropDownListControl(0) {
    settings_id_ = kCategorySettingsId;
    kind_code_ = kBrushCategoriesKind;
    menu_ = GetMenu(kSelectorModesMenu);
    ReadSettings();
}

CBrushCategoryDropDown::~CBrushCategoryDropDown() {
    if (menu_) DisposeMenu(menu_);
}

CBrushCategoryDropDown* CBrushCategoryDropDown::getInstance() {
    if (!g_instance) g_instance = std::make_unique<CBrushCategoryDropDown>();
    return g_instance.get();
}

void CBrushCategoryDropDown::finalize() { g_instance.reset(); }

void CBrushCategoryDropDown::ResetData() {
    for (CellInfo* c : items_) delete c;
    items_.clear();
    count_ = 0;
    // Drawing never makes the brush selector, whose making restores the last brush.
    CBrushCategorySelector* model = CBrushCategorySelector::getExisting();
    if (!model) return;
    for (short i = 0; i < model->GetCount(); ++i) {
        const CBrushCellInfo* from = model->GetCell(i);
        if (!from) continue;
        auto* cell = new (std::nothrow) CellInfo;
        if (!cell) continue;
        std::memcpy(cell->key, from->key, size_t(from->key[0]) + 1);
        std::memcpy(cell->display_name, from->display_name, size_t(from->display_name[0]) + 1);
        cell->icon = icon_block(from->icon);
        items_.push_back(cell);
    }
    count_ = items_.size();
    selected_ = model->GetSelectedIndex() >= 0 ? static_cast<unsigned long>(model->GetSelectedIndex()) : 0;
    if (selected_ >= count_) selected_ = 0;
}

void CBrushCategoryDropDown::OnSelectionChanged() {
    CBrushCategorySelector* model = CBrushCategorySelector::getExisting();
    if (!model || GetSelectedIndex() >= static_cast<unsigned long>(model->GetCount())) return;
    model->SelectByIndex(short(GetSelectedIndex()));
    model->OnSelectionChanged();
    update_void_dispatcher(kCurrentBrush, true);
}

void draw_category_selector(quickdraw_rect_object* object, Rect*) {
    if (!object || !object->owner || !object->owner->window) return;
    CBrushCategoryDropDown* list = CBrushCategoryDropDown::getInstance();
    if (!list->is_open()) list->ResetData();
    list->OnDraw(object->owner->window, object->rect, true);
}

void category_selector_hit(quickdraw_rect_object* object, EventRecord* event) {
    if (!object || !object->owner || !object->owner->window) return;
    CBrushCategoryDropDown* list = CBrushCategoryDropDown::getInstance();
    CBrushCategorySelector::valid();
    list->ResetData();
    list->OnDraw(object->owner->window, object->rect, true);
    Rect global = object->rect;
    {
        SavePortHelper port(object->owner->window);
        Point tl{global.top, global.left}, br{global.bottom, global.right};
        LocalToGlobal(&tl);
        LocalToGlobal(&br);
        global = Rect{tl.v, tl.h, br.v, br.h};
    }
    list->SelectorMouseDown(global, event);
}

void install_category_selector_operations() {
    install_operation("draw_selector", draw_category_selector);
    install_operation("selector_hit", category_selector_hit);
}
