// The context menus of the palettes' rows: the layer list's menu for a layer, and the layer-mask
// menu for a layer's mask. An item chosen makes the layer the one selected and current (when it
// was not among the selected layers) and runs its command.
#pragma once

#include "platform/events/Events.h"
#include "platform/ui/MacWindows.h"

class cruiser;

enum EPaletteType : short {
    kLayerListPalette = 0,
    kLayerMaskPalette = 3,
};

class CPaletteContextMMngr {
public:
    // Null for a null layer.
    static CPaletteContextMMngr* Create(cruiser* layer);
    // The menu of the type at the event's place (global when global, else local to the front
    // port); true when an item was chosen and its command ran.
    bool DoSelect(EventRecord* event, EPaletteType type, bool global);
    void Release();

    // The command of an item of the type's menu, null past its items.
    static const char* CommandOf(EPaletteType type, short item);

private:
    explicit CPaletteContextMMngr(cruiser* layer) : layer_(layer) {}
    cruiser* layer_;
};

// "layer_list_context_menu": the layer list's control-click (the point local to the window).
void install_palette_context_menus();
