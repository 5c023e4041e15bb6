#include "commands/menus/PaletteContextMenu.h"

#include <new>

#include "commands/legacy/LegacyOperations.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/Menus.h"

namespace {

constexpr short kLayerMenu = 3310, kLayerMaskMenu = 3311, kChannelMenu = 3312;

// The items of the menus (resources/program/menus.txt), in order.
const char* const kLayerCommands[] = {
    "MenuLayers|Layer_Attributes", "MenuLayers|Duplicate_Layer", "MenuLayers|Delete_Layer",
    "MenuLayers|Lock",             "MenuLayers|Group",           "MenuLayers|Ungroup",
    "MenuLayers|Collapse",         "MenuLayers|Drop",            "MenuLayers|Create_Layer_Mask",
};
const char* const kLayerMaskCommands[] = {
    "MenuLayers|Enable_Layer_Mask", "MenuLayers|Apply_Layer_Mask", "MenuLayers|Delete_Layer_Mask",
};
const char* const kChannelCommands[] = {
    "MenuMasksPal|Duplicate", "MenuMasksPal|Delete",  "MenuMasksPal|Clear",
    "MenuMasksPal|Invert",    "MenuMasksPal|Feather", "MenuMasksPal|Channel_Attributes",
};
// The last item is no command of the table: it calls its operation.
enum : short { kDeleteItem = 2, kAttributesItem = 6, kToTransparencyItem = 7 };

template <size_t N>
const char* pick(const char* const (&rows)[N], short item) {
    return item >= 1 && size_t(item) <= N ? rows[item - 1] : nullptr;
}

}  // namespace

CPaletteContextMMngr* CPaletteContextMMngr::Create(cruiser* layer) {
    return layer ? new (std::nothrow) CPaletteContextMMngr(layer) : nullptr;
}

void CPaletteContextMMngr::Release() { delete this; }

const char* CPaletteContextMMngr::CommandOf(EPaletteType type, short item) {
    switch (type) {
        case kLayerMaskPalette: return pick(kLayerMaskCommands, item);
        case kChannelListPalette: return pick(kChannelCommands, item);
        default: return pick(kLayerCommands, item);
    }
}

void channel_menu_enables(MenuRef menu, short kind) {
    if (!menu) return;
    EnableAllMenuItems(menu);
    switch (kind) {
        case 2:
        case 3: break;  // a channel: everything
        case 4: DisableMenuItem(menu, kAttributesItem); break;
        case 1:
            DisableMenuItem(menu, kDeleteItem);
            DisableMenuItem(menu, kAttributesItem);
            DisableMenuItem(menu, kToTransparencyItem);
            break;
        default: DisableAllMenuItems(menu); break;  // the document's row, or none
    }
}

bool channel_list_context_menu(WindowRef window, Point where) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return false;
    MenuRef menu = GetMenu(kChannelMenu);
    if (!menu) return false;
    channel_menu_enables(menu, query_operation("selected_mask_type", short(0), doc));
    GrafPtr saved = CurrentPort();
    if (window) SetPortWindowPort(window);
    Point at = where;
    LocalToGlobal(&at);
    SetPort(saved);
    const short chosen = short(PopUpMenuSelect(menu, at.v, at.h, 0) & 0xFFFF);
    const bool enabled = chosen > 0 && IsMenuItemEnabled(menu, MenuItemIndex(chosen));
    DisposeMenu(menu);
    if (enabled && chosen == kToTransparencyItem) {
        call_operation("do_copy_to_floater_mask");
        return true;
    }
    const char* command = enabled ? CPaletteContextMMngr::CommandOf(kChannelListPalette, chosen) : nullptr;
    if (!command) return false;
    execute_command(command, CMDParams{});
    return true;
}

bool CPaletteContextMMngr::DoSelect(EventRecord* event, EPaletteType type, bool global) {
    canvas* doc = canvas::main_buffer;
    if (!event || !doc) return false;
    MenuRef menu = GetMenu(type == kLayerMaskPalette ? kLayerMaskMenu : kLayerMenu);
    if (!menu) return false;
    Point at = event->where;
    if (!global) LocalToGlobal(&at);
    const long chosen = PopUpMenuSelect(menu, at.v, at.h, 0);
    DisposeMenu(menu);
    const char* command = CommandOf(type, short(chosen & 0xFFFF));
    if (!command) return false;
    if (!layer_->selected && !layer_->is_document) {
        CruiserIterator it(&doc->children, true, true);
        while (cruiser* c = it.next_item()) c->selected = 0;
        layer_->selected = 1;
        set_floating_picture(doc, layer_);
        call_operation("flo_reset", false);
    }
    execute_command(command, CMDParams{});
    return true;
}

void install_palette_context_menus() {
    install_operation("channel_list_context_menu",
                      +[](WindowRef window, Point where) { channel_list_context_menu(window, where); });
    install_operation("layer_list_context_menu", +[](cruiser* layer, WindowRef window, Point where, short type) {
        CPaletteContextMMngr* menu = CPaletteContextMMngr::Create(layer);
        if (!menu) return;
        GrafPtr saved = CurrentPort();
        if (window) SetPortWindowPort(window);
        EventRecord event{};
        event.where = where;
        menu->DoSelect(&event, type == kLayerMaskPalette ? kLayerMaskPalette : kLayerListPalette, false);
        SetPort(saved);
        menu->Release();
    });
}
