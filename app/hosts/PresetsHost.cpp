#include "app/hosts/PresetsHost.h"

#include <algorithm>
#include <cstring>

#include "app/contents/ContentsManager.h"
#include "app/dialogs/Alerts.h"
#include "app/hosts/StoredStrokeMenu.h"
#include "app/resources/IndexStrings.h"
#include "app/resources/StringSubstitution.h"
#include "painting-aids/presets/PresetResources.h"
#include "palettes/classic/PaletteMenus.h"
#include "palettes/classic/UpdateTable.h"
#include "platform/files/FileReplacement.h"

namespace {

constexpr UInt8 kLongestPresetName = 31;

popup_object* popup(short category) { return static_cast<popup_object*>(get_popup_object(category)); }

// The pop-ups that list presets: picking the chosen one again gives its settings back.
bool lists_presets(const palette_obj* o) {
    for (short category : {kGridPresetsCategory, kUnderpaintStyleCategory, kGoldenPresetsCategory,
                           kLayoutPresetsCategory})
        for (palette_obj* p = get_next_obj_in_upd_cat(nullptr, category); p;
             p = get_next_obj_in_upd_cat(p, category))
            if (p == o) return true;
    return false;
}

}  // namespace

void install_presets_host() {
    PresetServices s;
    s.popup_menu = [](short category) -> MenuRef {
        popup_object* p = popup(category);
        return p ? p->record.menu : nullptr;
    };
    s.popup_value = [](short category, short* value) {
        palette_obj* p = get_popup_object(category);
        if (!p || !p->HasShort()) return false;
        *value = p->GetShort();
        return true;
    };
    s.popup_text = [](short category, unsigned char* text) {
        palette_obj* p = get_popup_object(category);
        if (!p) return false;
        p->GetString(text);
        return true;
    };
    s.set_popup_value = [](short category, short value) { update_short_dispatcher(category, value, false); };
    s.display_name = [](const unsigned char* key, unsigned char* display) {
        CStringSubstitution* names = CStringSubstitution::getInstance();
        if (!names || !names->getDisplayString(key, display)) std::memcpy(display, key, size_t(key[0]) + 1);
    };
    s.caution_alert = caution_alrt;
    s.ask_name = [](unsigned char* name, short dialog) {
        if (!get_resource_name(name, dialog)) return false;
        name[0] = std::min(name[0], kLongestPresetName);
        return true;
    };
    s.index_string = [](unsigned char* out, short list, short index) { return GetIndexString(out, list, index); };
    s.presets_file = [] { return ContentsManager::GetInstance().GetPresetsFileRefNum(); };
    s.flush_presets = [] { FSFlushFileAndFolder(ContentsManager::GetInstance().GetLumivarPresetsPath()); };
    install_preset_services(s);
    set_popup_repicks(lists_presets);
}
