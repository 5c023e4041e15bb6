/*
 * Two sections share one palette window as alternate pages, so whichever page is current decides
 * what the shared window shows and what counts as visible. Showing a section switches the page,
 * titles the window and brings it forward, then refreshes the list belonging to that page. The
 * toggle and check-mark functions are built on these same show and visibility calls and are
 * registered as named operations.
 */
#include "palettes/panels/LayersSection.h"

#include <string>
#include <typeindex>

#include "commands/legacy/LegacyOperations.h"
#include "document/layers/CruiserIterator.h"
#include "editing/selection/SelectionRecords.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PaletteVisibility.h"
#include "palettes/panels/LayersPanel.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/LayerTraversal.h"
#include "platform/ui/MacWindows.h"

namespace {

constexpr short kFloaterList = 192, kMaskList = 222;
constexpr short kLayersMenuKey = 150, kChannelsMenuKey = 151;  // the Window menu's checks

// With the channels page up, toggling layers turns the page instead of hiding the window, since
// layers do not count as visible then; a second toggle hides it. Other indexes do nothing.
void toggle_section(short index) {
    if (index == kLayersSection) show_hide_layers_section(!layers_section_visible());
    if (index == kChannelsSection) show_hide_channels_section(!channels_section_visible());
}

bool section_shown(short key, std::wstring*) {
    return (key == kLayersMenuKey && layers_section_visible()) ||
           (key == kChannelsMenuKey && channels_section_visible());
}

// The page number matters as well as the window: both sections use the same window, so at most one
// of them can be visible.
bool section_visible(short state) {
    palette* p = layers_section_palette();
    return p && p->window && IsWindowVisible(p->window) && p->current_state_number == state;
}

// The section's page in the sections palette's window, in front; false when there is no such
// page.
bool show_section(short state, const unsigned char* title) {
    palette* p = layers_section_palette();
    if (!p || !p->window) return false;
    if (p->current_state_number != state) change_palette_state(p, state, false);
    // The number is read again because the change may not have taken; the window then keeps its
    // title and is not brought forward.
    if (p->current_state_number != state) return false;
    SetWTitle(p->window, title);
    ShowWindow(p->window);
    SelectWindow(p->window);
    return true;
}

template <typename F>
void install_unless_answered(const char* name, F* function) {
    // The lookup uses the function pointer type as well as the name.
    if (!legacy_operations::find(name, std::type_index(typeid(F*)))) install_operation(name, function);
}

}  // namespace

palette* layers_section_palette() { return CPaletteMgr::GetAt(kSectionsPalette); }

bool layers_section_visible() { return section_visible(kLayersSection); }

bool channels_section_visible() { return section_visible(kChannelsSection); }

void show_hide_channels_section(bool show) {
    palette* p = layers_section_palette();
    if (!p || !p->window) return;
    if (!show) {
        HideWindow(p->window);
        return;
    }
    // The first byte is the Pascal string's length. The literal is split because C is a hex digit
    // and would otherwise be read into the \x08 escape; the L of Layers needs no split.
    static const unsigned char kTitle[] = "\x08" "Channels";
    if (!show_section(kChannelsSection, kTitle)) return;
    mask_list_reset();
    update_void_dispatcher(kMaskList, false);
}

void show_hide_layers_section(bool show) {
    palette* p = layers_section_palette();
    if (!p || !p->window) return;
    if (!show) {
        HideWindow(p->window);
        return;
    }
    static const unsigned char kTitle[] = "\x06Layers";
    if (!show_section(kLayersSection, kTitle)) return;
    // The attribute controls show the current layer's values.
    flo_reset(false);
    update_void_dispatcher(kFloaterList, false);
}

void layers_section_follow_front_document() {
    redo_flo_list();
    mask_list_reset();
    update_void_dispatcher(kMaskList, false);
}

void install_layers_section_operations() {
    // Window > Layers Panel: the framework panel of layer thumbnails, shown with the front
    // document's layers.
    install_operation("toggle_layers_panel", +[] {
        const bool show = !framework_panel_shown(kLayersSection);
        show_framework_panel(kLayersSection, show);
        if (show) Layers::getInstance()->Initialize();
    });
    install_operation("layers_panel_shown", +[] { return framework_panel_shown(kLayersSection); });
    install_unless_answered("ToggleScoreCard", toggle_section);
    install_unless_answered("reset_show_hide_score_card", section_shown);
}
