#include "palettes/commands/PaletteCommands.h"

#include "commands/menus/MenuItems.h"
#include "commands/table/CommandTable.h"
#include "palettes/panels/ThumbListSettings.h"

namespace Vexlo::Lumivar::Palettes {

ColorPaletteShows& color_palette_shows() {
    static ColorPaletteShows shows;
    return shows;
}

void CMDShowHideColorWheel(const CMDParams&) { color_palette_shows().wheel ^= true; }
void CMDShowHideColorInfo(const CMDParams&) { color_palette_shows().info ^= true; }
void CMDShowHideColorTooltip(const CMDParams&) { color_palette_shows().tooltip ^= true; }

void CMDShowHideColorWheelUpdate(const CMDUpdateParams& p) {
    CMDGenericUpdate(p);
    update_item_checked(p, color_palette_shows().wheel);
}

void CMDShowHideColorInfoUpdate(const CMDUpdateParams& p) {
    CMDGenericUpdate(p);
    update_item_checked(p, color_palette_shows().info);
}

void CMDShowHideColorTooltipUpdate(const CMDUpdateParams& p) {
    CMDGenericUpdate(p);
    update_item_checked(p, color_palette_shows().tooltip);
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
