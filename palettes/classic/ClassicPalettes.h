// The classic palettes as far as the tools reach them: the toolbox (palette 1), whose radio
// icons show the current tool through the update table, and the tool-options palette
// (palette 3) whose page follows it.
#pragma once

#include "platform/core/MacTypes.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PaletteObject.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/UpdateTable.h"
#include "platform/ui/MacWindows.h"

// Every palette freed, and the update table emptied.
void dispose_classic_palettes();
// The radio group the tool selection works on: the first of the page the palette shows, or of
// the palette itself when it shows none; null when it has none.
rb_group* first_shown_group(palette* p);

// A borderless window shown on the rectangle (global), or null.
WindowRef create_popup_window(Rect* globalBounds);

// Fill what the tool selection and the view zoom ask of the palettes.
struct ToolSelectionServices;
struct ZoomServices;
void fill_palette_tool_selection_services(ToolSelectionServices& s);
void fill_palette_zoom_services(ZoomServices& s);
