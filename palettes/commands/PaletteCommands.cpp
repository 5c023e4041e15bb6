/*
 * Supplies the menu commands of the colour wheel palette, the thumbnail menus and the Info
 * section, with the table that ties each command name to its function. A run function changes a
 * mode that is kept elsewhere. An update function calls CMDGenericUpdate first, then sets its
 * item's enabled state, label or check mark from the same mode, so the menus follow the modes and
 * this code stores nothing.
 */
#include "palettes/commands/PaletteCommands.h"

#include "commands/menus/MenuItems.h"
#include "commands/table/CommandTable.h"
#include "framework/controls/Menu.h"
#include "framework/strings/StringTable.h"
#include "palettes/panels/ColorWheelPanel.h"
#include "palettes/panels/InfoPalette.h"
#include "palettes/panels/ThumbListSettings.h"
#include "platform/ui/Menus.h"

namespace Vexlo::Lumivar::Palettes {

void CMDShowHideColorWheel(const CMDParams&) {
    // Only kWheelAndInfo hides the wheel; from any other mode both parts come back. So the command
    // never leaves the palette with neither part.
    SetColorWheelOptions(color_wheel_mode() == kWheelAndInfo ? kInfoOnly : kWheelAndInfo);
}
void CMDShowHideColorInfo(const CMDParams&) {
    // The mirror of the wheel command: kWheelAndInfo drops the information, any other mode shows
    // both.
    SetColorWheelOptions(color_wheel_mode() == kWheelAndInfo ? kWheelOnly : kWheelAndInfo);
}
void CMDShowHideColorTooltip(const CMDParams&) { set_color_tooltip_shown(!color_tooltip_shown()); }

namespace {

// The item's label, from the "Color Wheel" strings, once the request applies.
void label(const CMDUpdateParams& p, const wchar_t* key) {
    // A request that does not apply leaves the menu text as it is.
    if (!p.apply) return;
    if (MenuRef menu = GetMenuHandle(p.menu))
        Framework::Menu::SetMenuItemTextUnicode(menu, short(p.item),
                                                Framework::String::Table::instance().getString(L"Color Wheel", key));
}

}  // namespace

void CMDShowHideColorWheelUpdate(const CMDUpdateParams& p) {
    CMDGenericUpdate(p);
    const ColorWheelMode mode = color_wheel_mode();
    // With only the wheel showing the item is disabled, because the command would then show both
    // parts and hide nothing.
    update_item_enabled(p, mode != kWheelOnly);
    label(p, mode == kInfoOnly ? L"Show Wheel" : L"Hide Wheel");
}

void CMDShowHideColorInfoUpdate(const CMDUpdateParams& p) {
    CMDGenericUpdate(p);
    const ColorWheelMode mode = color_wheel_mode();
    // Disabled while the information is the only part left, for the same reason as the wheel's
    // item.
    update_item_enabled(p, mode != kInfoOnly);
    label(p, mode == kWheelOnly ? L"Show Info" : L"Hide Info");
}

void CMDShowHideColorTooltipUpdate(const CMDUpdateParams& p) {
    CMDGenericUpdate(p);
    label(p, color_tooltip_shown() ? L"Hide Tooltip" : L"Show Tooltip");
}

namespace {

// The getter and the value are template arguments so that each table row gets a plain function
// pointer of its own. For example, thumbnail_update<GetMaskMenuMode, 2> checks its item only while
// GetMaskMenuMode() returns 2.
template <short (*Mode)(), short Value>
void thumbnail_update(const CMDUpdateParams& p) {
    CMDGenericUpdate(p);
    update_item_checked(p, Mode() == Value);
}

// The Info section's menu: how RGB values are written and what the preview shows.
template <short Mode>
void info_rgb(const CMDParams&) {
    InfoPal_SetRGBMode(Mode);
}
template <short Mode>
void info_rgb_update(const CMDUpdateParams& p) {
    CMDGenericUpdate(p);
    update_item_checked(p, InfoPal_GetRGBMode() == Mode);
}
template <short Mode>
void info_preview(const CMDParams&) {
    InfoPal_SetPreviewMode(Mode);
}
template <short Mode>
void info_preview_update(const CMDUpdateParams& p) {
    CMDGenericUpdate(p);
    update_item_checked(p, InfoPal_GetPreviewMode() == Mode);
}

}  // namespace

}  // namespace Vexlo::Lumivar::Palettes

namespace P = Vexlo::Lumivar::Palettes;

// Each row fills one of the two function slots, run or update, and leaves the other null. The
// header's extern declaration gives this const array external linkage; without it the array would
// be visible in this file only.
const CommandHook kPaletteCommandHooks[] = {
    {"CMDShowHideColorWheel", P::CMDShowHideColorWheel, nullptr},
    {"CMDShowHideColorInfo", P::CMDShowHideColorInfo, nullptr},
    {"CMDShowHideColorTooltip", P::CMDShowHideColorTooltip, nullptr},
    {"CMDShowHideColorWheelUpdate", nullptr, P::CMDShowHideColorWheelUpdate},
    {"CMDShowHideColorInfoUpdate", nullptr, P::CMDShowHideColorInfoUpdate},
    {"CMDShowHideColorTooltipUpdate", nullptr, P::CMDShowHideColorTooltipUpdate},
    {"CMDFloatersToggleNoThumbnailModeUpdate", nullptr, P::thumbnail_update<GetFloaterMenuMode, 0>},
    {"CMDFloatersToggleSmallThumbnailModeUpdate", nullptr, P::thumbnail_update<GetFloaterMenuMode, 1>},
    {"CMDFloatersToggleMediumThumbnailModeUpdate", nullptr, P::thumbnail_update<GetFloaterMenuMode, 2>},
    {"CMDFloatersToggleLargeThumbnailModeUpdate", nullptr, P::thumbnail_update<GetFloaterMenuMode, 3>},
    {"CMDMasksMenuToggleNoThumbnailModeUpdate", nullptr, P::thumbnail_update<GetMaskMenuMode, 0>},
    {"CMDMasksMenuToggleSmallThumbnailModeUpdate", nullptr, P::thumbnail_update<GetMaskMenuMode, 1>},
    {"CMDMasksMenuToggleMediumThumbnailModeUpdate", nullptr, P::thumbnail_update<GetMaskMenuMode, 2>},
    {"CMDMasksMenuToggleLargeThumbnailModeUpdate", nullptr, P::thumbnail_update<GetMaskMenuMode, 3>},
    {"CMDInfoRGBActual", P::info_rgb<0>, nullptr},
    {"CMDInfoRGBPercentage", P::info_rgb<1>, nullptr},
    {"CMDInfoRGBHex", P::info_rgb<2>, nullptr},
    {"CMDInfoRGBActualUpdate", nullptr, P::info_rgb_update<0>},
    {"CMDInfoRGBPercentageUpdate", nullptr, P::info_rgb_update<1>},
    {"CMDInfoRGBHexUpdate", nullptr, P::info_rgb_update<2>},
    {"CMDInfoPreviewCanvas", P::info_preview<0>, nullptr},
    {"CMDInfoPreviewLayout", P::info_preview<1>, nullptr},
    {"CMDInfoPreviewCanvasUpdate", nullptr, P::info_preview_update<0>},
    {"CMDInfoPreviewLayoutUpdate", nullptr, P::info_preview_update<1>},
};
// Computed here because the header declares the array without a size, so sizeof cannot be applied
// to it elsewhere. A new row is counted without further change.
const size_t kPaletteCommandHookCount = sizeof kPaletteCommandHooks / sizeof kPaletteCommandHooks[0];
