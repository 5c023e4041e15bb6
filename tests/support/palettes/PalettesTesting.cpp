#include "tests/support/palettes/PalettesTesting.h"

#include "palettes/classic/InterfaceState.h"

void reset_default_palette_place() { g_default_place = Point{100, 100}; }
