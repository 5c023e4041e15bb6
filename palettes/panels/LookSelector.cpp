#include "palettes/panels/LookSelector.h"

#include <algorithm>
#include <vector>

#include "brushes/library/BrushLooks.h"
#include "commands/legacy/LegacyOperations.h"
#include "palettes/classic/ControlDispatchers.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/PaletteUtilities.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Menus.h"

namespace {

constexpr short kCurrentBrushLook = 135;
// The brush selector bar, where the selector takes its one-row form.
constexpr short kBrushSelectorBar = 2;
constexpr short kIconSize = 30;
// A menu of its own, in no menu bar, made afresh for each click.
constexpr MenuID kLooksPopUp = 31135;

void draw_pixels(const std::vector<UInt32>& pixels, short rows, short columns, const Rect& at) {
    if (rows <= 0 || columns <= 0 || pixels.size() < size_t(rows) * size_t(columns)) return;
    PixMapHandle pm = NewPixMap();
    if (!pm) return;
    std::vector<UInt32> copy(pixels.begin(), pixels.begin() + ptrdiff_t(rows) * columns);
    SetPixMapBounds(pm, reinterpret_cast<Ptr>(copy.data()), rows, columns, SInt32(columns) * 4);
    CopyBits(*pm, GetPortBitMapForCopyBits(CurrentPort()), &(*pm)->bounds, &at, srcCopy, nullptr);
    DisposePixMap(pm);
}

// A framed square of the picture, grey while there is no look.
void draw_framed(const std::vector<UInt32>& pixels, short rows, short columns, const Rect& box) {
    PaintRect(nullptr, box, 0x404040, false);
    const Rect inner{short(box.top + 1), short(box.left + 1), short(box.bottom - 1), short(box.right - 1)};
    PaintRect(nullptr, inner, 0x787878, false);
    draw_pixels(pixels, rows, columns, inner);
}

// The small downward arrow that says a click lists more.
void draw_arrow(const Rect& r) {
    const short cx = short(r.right - 7), cy = short((r.top + r.bottom) / 2);
    for (short i = 0; i < 4; ++i)
        PaintRect(nullptr, Rect{short(cy - 1 + i), short(cx - 3 + i), short(cy + i), short(cx + 4 - i)}, 0x202020,
                  false);
}

}  // namespace

void draw_look_selector(quickdraw_rect_object* object, Rect*) {
    if (!object) return;
    const Rect r = object->rect;
    CLookSelector* looks = CLookSelector::getInstance();
    const short selected = looks ? looks->GetSelectedIndex() : short(-1);
    const CBrushCellInfo* cell = looks ? looks->GetCell(selected) : nullptr;
    Str255 name{0};
    if (cell) looks->GetSelectedKey(name);
    if (!name[0]) {
        static const unsigned char kNone[] = "\x08No looks";
        std::copy(kNone, kNone + kNone[0] + 1, name);
    }
    PaintRect(nullptr, r, 0xFFFFFF, false);
    const bool compact = object->owner && object->owner->number == kBrushSelectorBar;
    const short height = short(r.bottom - r.top);
    if (compact || height < kIconSize + 18) {
        const short size = std::min<short>(kIconSize, short(height - 2));
        const Rect icon{short(r.top + (height - size) / 2), short(r.left + 1), short(r.top + (height - size) / 2 + size),
                        short(r.left + 1 + size)};
        const bool exact = cell && size == kIconSize;
        draw_framed(exact ? cell->icon : std::vector<UInt32>{}, kIconSize, kIconSize, icon);
        DrawQDText(name, Rect{r.top, short(icon.right + 4), r.bottom, short(r.right - 14)}, kLabelThemeFont, 0,
                   !cell);
    } else {
        const auto* look = dynamic_cast<const CLookSelector::CLookCellInfo*>(cell);
        const short rows = look ? look->preview_rows : kLookRows, columns = look ? look->preview_columns : kLookColumns;
        const short top = short(r.top + 1), left = short(r.left + (r.right - r.left - columns - 2) / 2);
        draw_framed(look ? look->preview_icon : std::vector<UInt32>{}, rows, columns,
                    Rect{top, left, short(top + rows + 2), short(left + columns + 2)});
        DrawQDText(name, Rect{short(top + rows + 3), r.left, r.bottom, short(r.right - 14)}, kLabelThemeFont, 1, !cell);
    }
    draw_arrow(r);
}

void look_selector_hit(quickdraw_rect_object* object, EventRecord*) {
    CLookSelector* looks = object ? CLookSelector::getInstance() : nullptr;
    if (!looks || looks->GetCount() == 0) return;
    MenuRef menu = NewMenu(kLooksPopUp, reinterpret_cast<const unsigned char*>("\x05Looks"));
    if (!menu) return;
    for (short i = 0; i < looks->GetCount(); ++i) {
        Str255 key{0};
        looks->GetKey(i, key);
        // Set after appending, so that a name's characters are never read as item options.
        AppendMenuItemText(menu, reinterpret_cast<const unsigned char*>("\x01x"));
        SetMenuItemText(menu, MenuItemIndex(i + 1), key);
    }
    SetMenuFont(menu, 1, 10);
    Point at{object->rect.bottom, object->rect.left};
    if (object->owner && object->owner->window) {
        SetPortWindowPort(object->owner->window);
        LocalToGlobal(&at);
    }
    const long pick = PopUpMenuSelect(menu, at.v, at.h, short(looks->GetSelectedIndex() + 1));
    DisposeMenu(menu);
    const short item = short(pick & 0xFFFF);
    if (item < 1 || item > looks->GetCount()) return;
    looks->SelectByIndex(short(item - 1));
    looks->OnSelectionChanged();
    update_void_dispatcher(kCurrentBrushLook, true);
}

void install_look_selector_operations() {
    install_operation("draw_look_selector", draw_look_selector);
    install_operation("look_selector_hit", look_selector_hit);
}
