// The context menus of the palette lists: the layers list (and a layer's mask thumbnail), the
// channels list, the script list and the brush tracker list. They work as the tools' context
// menus do: a manager made for the click, one menu object of the list's kind, the pick carried
// out by the object. The menus act on the current document's current layer and selected
// channel; the lists make the clicked row the current one first.
#pragma once

#include "commands/menus/ContextMenus.h"
#include "platform/ui/MacWindows.h"

class cruiser;
struct mask_entry;

enum EPaletteType : short {
    kLayerListPalette = 0,
    kChannelListPalette = 1,
    kScriptListPalette = 2,
    kLayerMaskPalette = 3,
    kTrackerListPalette = 4,
};

enum : short {
    kLayerListContextMenu = 1513, kChannelListContextMenu = 1514, kScriptListContextMenu = 1515,
    kLayerMaskContextMenu = 1517, kTrackerListContextMenu = 1518,
};

class CPaletteContextMMngr {
public:
    static CPaletteContextMMngr* Create(mask_entry* entry);
    static CPaletteContextMMngr* Create(cruiser* layer);
    static CPaletteContextMMngr* Create();
    // The menu id used; 0 for a type without a menu. Without pop_up the menu is built and
    // disposed and nothing is picked. The event's point is local to the current port, or global.
    short DoSelect(EventRecord* event, EPaletteType type, bool pop_up, bool local = true);
    void Release();
    static CContextMenu* CreateCMenu(EPaletteType type, cruiser* layer = nullptr);

    ~CPaletteContextMMngr() { Release(); }

    CContextMenu* context_menu = nullptr;
    UInt16 last_item = 0;
    cruiser* layer = nullptr;
    mask_entry* entry = nullptr;
};

// The adjustments, for a menu as loaded from its resource.
void layer_menu_enables(MenuRef menu);
void layer_mask_menu_enables(MenuRef menu);
// The channel list's menu for the selected entry's kind (-1: no document or no entry).
void channel_menu_enables(MenuRef menu, short kind);
void script_menu_enables(MenuRef menu);

// A list's context click: the event's point local to the window, which becomes the port while
// the menu shows (global without a window). The layer is the clicked row (null for lists without one).
short palette_context_click(WindowRef window, Point where, EPaletteType type, cruiser* layer, bool pop_up);

// "layer_list_context_menu" and "channel_list_context_menu": the thumbnail lists'
// control-clicks (the script and tracker lists call palette_context_click themselves).
void install_palette_context_menus();
