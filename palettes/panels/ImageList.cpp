/*
 * Fills a list panel with the images an installed source supplies, and passes selection, drag-out
 * and double click back to that source's callbacks. The latest panel built registers itself in
 * gInstance, where the scroll bar procedures find it, since they are given only a bar. Selected
 * counts from 1, with 0 for no selection, while Item and GetItemString count from 0, hence the
 * repeated selected - 1. Without a source the list stays empty and the gestures do nothing.
 */
#include "palettes/panels/ImageList.h"

#include <algorithm>
#include <new>

#include "commands/legacy/LegacyOperations.h"
#include "palettes/classic/ControlDispatchers.h"
#include "palettes/classic/Sliders.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/LayerList.h"
#include "platform/core/MacMemory.h"
#include "platform/ui/Controls.h"

namespace {

// Kept as a pointer, not copied, so the installed source must outlive the panel's use of it.
const ImageListSource* gSource = nullptr;
CImageListBuddy* gInstance = nullptr;
// The scroll bar's action procedure takes no step, so the tracking gets this variable's address
// and scroll_action reads the step here.
short gStep = 0;

void scroll_to(ControlRef bar, short delta) {
    if (scroll_list_panel(gInstance, bar, delta)) update_void_dispatcher(kImageListCategory, true);
}

void scroll_action(ControlRef bar, ControlPartCode) { scroll_to(bar, gStep); }

}  // namespace

CImageListItem::~CImageListItem() {
    if (icon) DisposeHandle(icon);
    icon = nullptr;
}

void install_image_list_source(const ImageListSource* source) { gSource = source; }

CImageListBuddy::CImageListBuddy(bool filtered) : CListBuddy(filtered) {
    Configure(1, 2, 1, 0);
    gInstance = this;
}

// Only the registered panel clears the pointer, so an older panel destroyed after a newer one was
// built leaves the newer one reachable.
CImageListBuddy::~CImageListBuddy() {
    if (gInstance == this) gInstance = nullptr;
}

CImageListBuddy* CImageListBuddy::getInstance() { return gInstance; }

std::vector<std::unique_ptr<CImageListItem>> image_portfolio_items() {
    std::vector<std::unique_ptr<CImageListItem>> items;
    if (gSource && gSource->fill) gSource->fill(items);
    return items;
}

void CImageListBuddy::ResetData() {
    ClearItems();
    for (auto& item : image_portfolio_items()) AddItem(item.release());
    CListBuddy::ResetData();
}

void CImageListBuddy::OnChange() {
    const unsigned long selected = Selected();
    // Selected is unsigned: with 0 the subtraction would wrap to a huge index, so the test comes
    // first.
    auto* item = selected >= 1 ? dynamic_cast<CImageListItem*>(Item(selected - 1)) : nullptr;
    if (!item) return;
    if (gSource && gSource->set_current) gSource->set_current(*item);
    // The chosen image's name goes with it, for the controls that show it.
    unsigned char shown[256];
    GetItemString(selected - 1, shown);
    update_text_dispatcher(kCurrentImageCategory, shown, false);
    update_void_dispatcher(kCurrentImageCategory, true);
}

namespace {
CImageListItem* selected_item(const CImageListBuddy& list) {
    const unsigned long selected = list.Selected();
    return selected >= 1 ? dynamic_cast<CImageListItem*>(list.Item(selected - 1)) : nullptr;
}
}  // namespace

bool CImageListBuddy::TearOffSetup(short* height, short* width) {
    const CImageListItem* item = selected_item(*this);
    if (!height || !width || !item || !gSource || !gSource->dropped || !gSource->outline) return false;
    short h = 0, w = 0;
    // The size goes through locals, so a refused outline leaves the caller's values and the kept
    // tear size unchanged.
    if (!gSource->outline(*item, &h, &w)) return false;
    *height = tear_height_ = h;
    *width = tear_width_ = w;
    return true;
}

void CImageListBuddy::TearOff(Point release) {
    if (const CImageListItem* item = selected_item(*this); item && gSource && gSource->dropped)
        gSource->dropped(*item, release);
}

void CImageListBuddy::DoubleClick() {
    if (const CImageListItem* item = selected_item(*this); item && gSource && gSource->placed_in_view)
        gSource->placed_in_view(*item);
}

void install_image_list() {
    install_operation("CImageListBuddy", +[](quickdraw_rect_object*) -> CPalettedBuddy* {
        return new (std::nothrow) CImageListBuddy(true);
    });
    install_operation("image_scroll_metrics", +[](scroll_bar_object*, unsigned long* minimum, unsigned long* total,
                                                  unsigned long* offset, unsigned long* visible) {
        list_panel_scroll_metrics(gInstance, minimum, total, offset, visible);
    });
    install_operation("image_scroll_hit", +[](scroll_bar_object* bar, EventRecord* event) {
        if (bar && bar->control && event && gInstance)
            track_thumb_list_scroll(bar->control, event->where, short(gInstance->VisibleRows()), &gStep,
                                    scroll_action, scroll_to);
    });
}
