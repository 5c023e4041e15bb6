#include "palettes/panels/ColorSelectors.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "palettes/panels/ColorSets.h"
#include "palettes/panels/CurrentColors.h"
#include "palettes/panels/PaletteUtilities.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/Menus.h"

namespace {

constexpr short kColorSelectorSettingsId = 11;
constexpr MenuID kSelectorModesMenu = 3322;
constexpr UInt32 kFrameGrey = 0x999999;

std::unique_ptr<CMainColorSelector> g_main;

// The entry of that index, when it lies wholly inside the set's block with its name.
bool entry_inside(unsigned long index, set_color* out) {
    Handle h = current_color_set();
    if (!h || !*h || index >= static_cast<unsigned long>(std::max<SInt16>(colors_in_current_set(), 0))) return false;
    const long size = GetHandleSize(h);
    if (long(index + 1) * kColorSetRecordSize > size) return false;
    std::memcpy(out, *h + index * kColorSetRecordSize, sizeof *out);
    return long(out->name) < size;
}

void frame(const Rect& r, UInt32 colour) {
    const RGBColor c{UInt16((colour >> 16 & 0xFF) * 257), UInt16((colour >> 8 & 0xFF) * 257),
                     UInt16((colour & 0xFF) * 257)};
    RGBForeColor(&c);
    FrameRect(&r);
    const RGBColor black{0, 0, 0};
    RGBForeColor(&black);
}

}  // namespace

CBaseColorSelector::CBaseColorSelector(UInt32* colour) : CDropDownListControl(0), colour_(colour) {
    settings_id_ = kColorSelectorSettingsId;
    menu_ = GetMenu(kSelectorModesMenu);
    CBaseColorSelector::InitDefaults();
    CBaseColorSelector::InitControl();
    count_ = 0;
    open_ = false;
}

CBaseColorSelector::~CBaseColorSelector() {
    if (menu_) DisposeMenu(menu_);
}

void CBaseColorSelector::InitDefaults() {
    mode_ = 2;
    grid_cell_width_ = 17, grid_cell_height_ = 17, list_cell_width_ = 170, list_cell_height_ = 21;
    grid_rows_ = 8, grid_columns_ = 10, list_rows_ = 6, list_columns_ = 1;
}

void CBaseColorSelector::InitControl() {
    mode_ = 2;
    layout(2, true);
    ReadSettings();
}

void CBaseColorSelector::ResetData() { count_ = static_cast<unsigned long>(std::max<SInt16>(colors_in_current_set(), 0)); }

void CBaseColorSelector::ShowWindow(const Rect& global) {
    ResetData();
    open_ = true;
    ShowListWindow(global);
}

void CBaseColorSelector::OnSelectionChanged() {
    set_color e{};
    if (entry_inside(GetSelectedIndex(), &e)) SetColor(e.color);
}

void CBaseColorSelector::OnListDraw(unsigned char selected, const Rect* cellRect, Point cell) {
    if (!cellRect) return;
    const short columns = short(std::max<short>(1, short(data_bounds_.right - data_bounds_.left)));
    const unsigned long index = static_cast<unsigned long>(cell.h) + static_cast<unsigned long>(std::max<short>(0, cell.v)) * static_cast<unsigned long>(columns);
    set_color e{};
    if (index >= count_ || !entry_inside(index, &e)) {
        EraseRect(cellRect);
        return;
    }
    EraseRect(cellRect);
    Rect r = *cellRect;
    r.right = short(r.right + 1), r.bottom = short(r.bottom + 1);
    if (selected) PaintRect(nullptr, r, GetHighlightColor(), true);
    else PaintRect(nullptr, r, 0xFFFFFF, false);
    frame(r, kFrameGrey);
    const short side = short(r.bottom - r.top);
    Rect square{r.top, r.left, r.bottom, short(r.left + side)};
    InsetRect(&square, 2, 2);
    PaintRect(nullptr, square, e.color, false);
    if (mode_ == 1) {
        const std::string name = color_set_name(SInt16(index));
        unsigned char p[256];
        p[0] = UInt8(std::min<size_t>(name.size(), 255));
        std::memcpy(p + 1, name.data(), p[0]);
        const Rect text{r.top, short(square.right + 3), r.bottom, r.right};
        DrawQDText(p, text, kLabelThemeFont, 0, UInt32(0));
    }
}

CMainColorSelector* CMainColorSelector::getInstance() {
    if (!g_main) g_main.reset(new (std::nothrow) CMainColorSelector);
    return g_main.get();
}

void CMainColorSelector::finalize() { g_main.reset(); }

void CMainColorSelector::OnSelectionChanged() {
    set_color e{};
    if (!entry_inside(GetSelectedIndex(), &e)) return;
    SetColor(e.color);
    fore_rgb_color = color();
    fore_hsv_color = rgb2hsv(fore_rgb_color);
    total_rgb_change(kPrimaryColor);
}
