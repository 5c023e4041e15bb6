// The context menus of the palettes' rows: the layer list's menu for a layer, the layer-mask
// menu for a layer's mask, and the channel list's menu for its selected entry. An item chosen makes the layer the one selected and current (when it
// was not among the selected layers) and runs its command.
#pragma once

#include "platform/events/Events.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Menus.h"

class cruiser;

enum EPaletteType : short {
    kLayerListPalette = 0,
    kLayerMaskPalette = 3,
    kChannelListPalette = 4,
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

// The channel list's menu greyed for the selected entry's kind: everything for a channel, all
// but the settings for a layer mask, nothing for the document's row.
void channel_menu_enables(MenuRef menu, short kind);
// The menu at the point (local to the window) for the selected entry; true when an item's
// command ran.
bool channel_list_context_menu(WindowRef window, Point where);

// "layer_list_context_menu": the layer list's control-click (the point local to the window);
// "channel_list_context_menu": the channel list's.
void install_palette_context_menus();
