/*
 * Keeps a preset pop-up for an effect's dialog: open fills a menu and hands it to the pop-up,
 * chosen turns the picked item into a preset key, and save refills the same menu.
 */
#include "effects/frame/EffectPresets.h"

#include "effects/frame/EffectFrame.h"
#include "painting-aids/presets/PresetResources.h"

namespace {

constexpr short kGeneralMessages = 1, kDefaultPresetName = 6;

}  // namespace

void EffectPresets::open(DialogRef dialog, short item, short label) {
    index = 0;
    popup = nullptr;
    // The leading \007 is the Pascal string's length byte, counting the seven letters of the
    // title.
    menu = NewMenu(menu_id, reinterpret_cast<const unsigned char*>("\007Presets"));
    refill();
    if (menu && effect_services().popup_install_menu)
        popup = effect_services().popup_install_menu(dialog, item, label, menu_id, menu, &index);
    // A menu no pop-up took stays the caller's.
    if (menu && !popup) {
        DisposeMenu(menu);
        menu = nullptr;
    }
}

bool EffectPresets::chosen(unsigned char* key) {
    if (!popup || !effect_services().popup_respond || !effect_services().popup_respond(popup)) return false;
    // A zero length byte makes an empty Pascal string, which is what convertToKey gets when index
    // is 0.
    key[0] = 0;
    if (menu && index >= 1) GetMenuItemText(menu, index, key);
    get_preset_lookup_table(type).convertToKey(key);
    return true;
}

void EffectPresets::save(bool (*save)(const unsigned char* name)) {
    Str255 name = {0};
    if (!preset_services().index_string || !preset_services().index_string(name, kGeneralMessages, kDefaultPresetName))
        name[0] = 0;
    if (preset_services().ask_name && preset_services().ask_name(name, kPresetNameDialog)) save(name);
    refill();
}

// Only forgets the pointers: the pop-up owns the menu, so disposing of it here would free it
// twice.
void EffectPresets::closed() {
    popup = nullptr;
    menu = nullptr;
}

void EffectPresets::refill() { fill_preset_menu(menu, type); }
