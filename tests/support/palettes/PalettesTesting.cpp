#include "tests/support/palettes/PalettesTesting.h"

#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/InterfaceState.h"
#include "palettes/panels/ColorWheelPanel.h"

void reset_default_palette_place() { g_default_place = Point{100, 100}; }

void reset_palettes_hidden() { palettes_hidden = false; }

void reset_color_wheel_panel() {
    install_color_wheel_services(nullptr);
    set_color_tooltip_shown(true);
    SetColorWheelOptions(kWheelAndInfo);
}
