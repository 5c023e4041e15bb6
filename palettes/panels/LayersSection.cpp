#include "palettes/panels/LayersSection.h"

#include <string>
#include <typeindex>

#include "commands/legacy/LegacyOperations.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/LayerTraversal.h"
#include "platform/ui/MacWindows.h"

namespace {

constexpr short kFloaterList = 192;
constexpr short kLayersMenuKey = 150;  // the Window menu's Show Layers check

void toggle_section(short index) {
    if (index == kLayersSection) show_hide_layers_section(!layers_section_visible());
}

bool section_shown(short key, std::wstring*) { return key == kLayersMenuKey && layers_section_visible(); }

template <typename F>
void install_unless_answered(const char* name, F* function) {
    if (!legacy_operations::find(name, std::type_index(typeid(F*)))) install_operation(name, function);
}

}  // namespace

palette* layers_section_palette() { return CPaletteMgr::GetAt(kSectionsPalette); }

bool layers_section_visible() {
    palette* p = layers_section_palette();
    return p && p->window && IsWindowVisible(p->window) && p->current_state_number == kLayersSection;
}

void show_hide_layers_section(bool show) {
    palette* p = layers_section_palette();
    if (!p || !p->window) return;
    if (!show) {
        HideWindow(p->window);
        return;
    }
    static const unsigned char kTitle[] = "\x06Layers";
    if (p->current_state_number != kLayersSection) change_palette_state(p, kLayersSection, false);
    if (p->current_state_number != kLayersSection) return;  // no such page
    SetWTitle(p->window, kTitle);
    ShowWindow(p->window);
    SelectWindow(p->window);
    // The attribute controls show the current layer's values.
    flo_reset(false);
    update_void_dispatcher(kFloaterList, false);
}

void install_layers_section_operations() {
    install_unless_answered("ToggleScoreCard", toggle_section);
    install_unless_answered("reset_show_hide_score_card", section_shown);
}
