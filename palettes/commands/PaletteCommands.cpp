#include "palettes/commands/PaletteCommands.h"

#include "commands/menus/MenuItems.h"
#include "commands/table/CommandTable.h"
#include "framework/controls/Menu.h"
#include "framework/strings/StringTable.h"
#include "palettes/panels/ColorWheelPanel.h"
#include "palettes/panels/ThumbListSettings.h"
#include "platform/ui/Menus.h"

namespace Vexlo::Lumivar::Palettes {

void CMDShowHideColorWheel(const CMDParams&) {
    SetColorWheelOptions(color_wheel_mode() == kWheelAndInfo ? kInfoOnly : kWheelAndInfo);
}
void CMDShowHideColorInfo(const CMDParams&) {
    SetColorWheelOptions(color_wheel_mode() == kWheelAndInfo ? kWheelOnly : kWheelAndInfo);
}
void CMDShowHideColorTooltip(const CMDParams&) { set_color_tooltip_shown(!color_tooltip_shown()); }

namespace {

// The item's label, from the "Color Wheel" strings, once the request applies.
void label(const CMDUpdateParams& p, const wchar_t* key) {
    if (!p.apply) return;
    if (MenuRef menu = GetMenuHandle(p.menu))
        Framework::Menu::SetMenuItemTextUnicode(menu, short(p.item),
                                                Framework::String::Table::instance().getString(L"Color Wheel", key));
}

}  // namespace

void CMDShowHideColorWheelUpdate(const CMDUpdateParams& p) {
    CMDGenericUpdate(p);
    const ColorWheelMode mode = color_wheel_mode();
    update_item_enabled(p, mode != kWheelOnly);
    label(p, mode == kInfoOnly ? L"Show Wheel" : L"Hide Wheel");
}

void CMDShowHideColorInfoUpdate(const CMDUpdateParams& p) {
    CMDGenericUpdate(p);
    const ColorWheelMode mode = color_wheel_mode();
    update_item_enabled(p, mode != kInfoOnly);
    label(p, mode == kWheelOnly ? L"Show Info" : L"Hide Info");
}

void CMDShowHideColorTooltipUpdate(const CMDUpdateParams& p) {
    CMDGenericUpdate(p);
    label(p, color_tooltip_shown() ? L"Hide Tooltip" : L"Show Tooltip");
}

namespace {

template <short (*Mode)(), short Value>
void thumbnail_update(const CMDUpdateParams& p) {
    CMDGenericUpdate(p);
    update_item_checked(p, Mode() == Value);
}

}  // namespace

}  // namespace Vexlo::Lumivar::Palettes

namespace P = Vexlo::Lumivar::Palettes;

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
};
const size_t kPaletteCommandHookCount = sizeof kPaletteCommandHooks / sizeof kPaletteCommandHooks[0];
