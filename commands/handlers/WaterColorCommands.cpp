/*
 * Forwards the watercolour layer commands to the wet-brush functions and works out when wetting
 * and drying are offered.
 */
#include "commands/handlers/WaterColorCommands.h"

#include "brushes/wet/WaterColorCommands.h"
#include "commands/handlers/CommandHandlers.h"
#include "commands/menus/MenuItems.h"
#include "commands/update/MenuCategories.h"

void CMDWetPaint(const CMDParams&) { do_new_water_color_layer(false, true); }

void CMDLiftCanvasToWaterColorLayer(const CMDParams&) { load_background_into_water_color_layer(true); }

void CMDWetEntireWaterColorLayer(const CMDParams&) { wet_entire_water_color_layer(); }

void CMDDryWaterColorLayer(const CMDParams&) { dry_water_color_layer(); }

void CMDDryWetWaterColorLayerUpdate(const CMDUpdateParams& p) {
    CMDGenericUpdate(p);
    const auto holds = [](short category) { return get_update_cat_value(category) == 1; };
    // Categories 2, 3 and 80 must report exactly 1, and 17 anything but 1.
    update_item_enabled(p, holds(2) && holds(3) && !holds(17) && holds(80));
}
