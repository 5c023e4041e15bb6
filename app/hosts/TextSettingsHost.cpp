#include "app/hosts/TextSettingsHost.h"

#include "app/hosts/UndoFollowers.h"

#include <iterator>
#include <utility>
#include <vector>

#include "commands/legacy/LegacyOperations.h"
#include "document/canvas/Canvas.h"
#include "document/undo/UndoServices.h"
#include "editing/text/FontMenu.h"
#include "editing/text/TextSettings.h"
#include "palettes/classic/LegacyPopup.h"
#include "palettes/classic/PaletteObject.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/PaletteMenus.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/CurrentColors.h"

namespace {

// The slider procedures by the names their controls carry, one row an attribute.
struct SliderNames {
    TextSlider slider;
    const char *set, *drag, *release, *stuffer;
};
constexpr SliderNames kSliderNames[] = {
    {kTextPointSize, "set_point_size", "point_size_change_proc", "point_size_respond_proc", "point_size_stuffer"},
    {kTextTracking, "set_tracking_amount", "tracking_change_proc", "tracking_respond_proc", "tracking_stuffer"},
    {kTextLeading, "set_leading_amount", "leading_change_proc", "leading_respond_proc", "leading_stuffer"},
    {kTextOpacity, "set_text_opacity_amount", "text_opacity_change_proc", "text_opacity_respond_proc", "text_opacity_stuffer"},
    {kTextBlur, "set_text_blur_amount", "text_blur_change_proc", "text_blur_respond_proc", "text_blur_stuffer"},
    {kTextBlurDirection, "set_text_blur_direction_amount", "text_blur_direction_change_proc", "text_blur_direction_respond_proc", "text_blur_direction_stuffer"},
    {kTextCurveCentering, "set_text_curve_centering_amount", "text_curve_centering_change_proc", "text_curve_centering_respond_proc", "text_curve_centering_stuffer"},
    {kTextShadowX, "set_text_shadow_x_amount", "text_shadow_x_change_proc", "text_shadow_x_respond_proc", "text_shadow_x_stuffer"},
    {kTextShadowY, "set_text_shadow_y_amount", "text_shadow_y_change_proc", "text_shadow_y_respond_proc", "text_shadow_y_stuffer"},
};
// The shadow's offset sliders have no legacy command: their commands take the value and release.
constexpr std::pair<TextSlider, const char*> kOwnSliderCommands[] = {
    {kTextShadowX, "Set Text Shadow X"},
    {kTextShadowY, "Set Text Shadow Y"},
};

template <int I>
void install_slider() {
    constexpr TextSlider s = kSliderNames[I].slider;
    install_operation(kSliderNames[I].set, +[](long v) { text_slider_set(s, v); });
    install_operation(kSliderNames[I].drag, +[] { text_slider_drag(s); });
    install_operation(kSliderNames[I].release, +[] { text_slider_release(s); });
    install_operation(kSliderNames[I].stuffer, +[](slider* sl) {
        Fixed* v = text_slider_stuffed(s);
        if (sl && v) sl->value_ptr = v;
    });
}

template <int... I>
void install_sliders(std::integer_sequence<int, I...>) {
    (install_slider<I>(), ...);
}

template <int I>
void install_own_command() {
    constexpr TextSlider s = kOwnSliderCommands[I].first;
    install_operation(kOwnSliderCommands[I].second, +[](long v) {
        text_slider_set(s, v);
        text_slider_release(s);
    });
}

template <int... I>
void install_own_commands(std::integer_sequence<int, I...>) {
    (install_own_command<I>(), ...);
}

// A "Text Font" pop-up shows the font menu: greyed while it is empty, else its value the
// chosen entry. The pop-up keeps its own value.
void follow_font_menu(popup_record* p, MenuRef menu, const short* entry) {
    p->menu = menu;
    if (!menu || CountMenuItems(menu) == 0) {
        popup_disable(p);
        return;
    }
    if (!p->enabled) popup_enable(p);
    if (p->value_ptr && entry) *p->value_ptr = *entry;
    recheck_popup(p, true);
}

// The live pop-ups are those the update table holds, so that one whose palette has gone is
// never reached.
void font_menu_changed(MenuRef menu, short* entry) {
    for (short i = 0, n = update_slot_count(kTextFontCategory); i < n; ++i)
        if (auto* o = dynamic_cast<popup_object*>(update_slot(kTextFontCategory, i)))
            follow_font_menu(&o->record, menu, entry);
}

void enable(short category, bool on) {
    for (short i = 0, n = update_slot_count(category); i < n; ++i)
        if (palette_obj* o = update_slot(category, i)) o->Enable(on, true);
}

}  // namespace

void install_text_settings_host() {
    TextControls c;
    c.show_fixed = update_fixed_dispatcher;
    c.show_short = update_short_dispatcher;
    c.show_bool = update_bool_dispatcher;
    c.show_text = update_text_dispatcher;
    c.enable = enable;
    c.refresh = [](short category) { update_void_dispatcher(category, true); };
    c.main_colour = [] { return cur_rgb_color ? *cur_rgb_color & 0xFFFFFFu : 0u; };
    c.font_menu_changed = font_menu_changed;
    install_text_controls(&c);

    install_sliders(std::make_integer_sequence<int, int(std::size(kSliderNames))>());
    install_own_commands(std::make_integer_sequence<int, int(std::size(kOwnSliderCommands))>());
    install_operation("set_text_align", set_text_align);
    install_operation("set_text_composite_method", set_text_composite_method);
    install_operation("set_text_curve_style", set_text_curve_style);
    install_operation("set_text_shadow_state", set_text_shadow_state);
    install_operation("set_text_settings_for", set_text_settings_for);
    install_operation("text_directional_blur_changeproc", text_directional_blur_changeproc);
    install_operation("set_font_index", set_font_index);
    install_operation("font_respond_proc", font_respond_proc);
    // Chosen, the text tool's controls show its settings.
    install_operation("stuff_font_menu", +[] {
        stuff_font_menu();
        show_text_choices();
    });
    // A pop-up being read is not in the update table yet: it follows the menu here.
    install_operation("pre_stuff_font_menu", +[](popup_record* p) {
        stuff_font_menu();
        if (p) follow_font_menu(p, font_menu(), &text_settings.font_index);
    });

    // Every change of the main colour reaches the current text layer as one finished change.
    color_road_hooks().text_color_change = [](bool) { text_color_change(false); };

    // The controls follow the current layer when it is a text layer.
    follow_undo_layer_changes([] {
        if (canvas* doc = canvas::main_buffer) update_text_state(doc->floating_picture);
    });
}
