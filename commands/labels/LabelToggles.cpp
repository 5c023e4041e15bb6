/*
 * Chooses the wording of menu items that switch something on and off, from the current document or
 * from states asked of other subsystems by name. Each toggle writes the text for what a pick would
 * do next, so something shown reads "Hide". install_label_toggles registers the functions by name,
 * and callers reach them through call_operation with a string to fill. Some toggles leave that
 * string untouched when their subject is missing, so callers should pass in one whose contents may
 * stay.
 */
#include "commands/labels/LabelToggles.h"

#include "commands/legacy/LegacyOperations.h"
#include "commands/update/MenuCategories.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "framework/strings/StringTable.h"

using Vexlo::Lumivar::Framework::String::Table;

std::wstring general_label(const char* key) {
    const std::string k = key;
    // Widened one char at a time, which is right for plain ASCII keys such as those used here.
    const std::wstring wide(k.begin(), k.end());
    Table& table = Table::instance();
    // The entry is tested first so that a missing one gives an empty text, which callers can tell
    // from a real label.
    return table.stringExists(L"General", wide) ? table.getString(L"General", wide) : std::wstring();
}

void reset_show_hide_impasto(std::wstring* label) {
    const canvas* doc = canvas::main_buffer;
    // Without a document the label is left as the caller passed it.
    if (!doc) return;
    *label = general_label(doc->impasto_on ? "Hide Impasto" : "Show Impasto");
}

void reset_show_hide_sel_marquee(std::wstring* label) {
    // Having no document reads as "Hide Marquee" here, where the impasto toggle writes nothing.
    const canvas* doc = canvas::main_buffer;
    *label = general_label(!doc || doc->selection_flags[kSelMarqueeShown] ? "Hide Marquee"
                                                                          : "Show Marquee");
}

void reset_lock_unlock_floater(std::wstring* label) {
    const canvas* doc = canvas::main_buffer;
    // The label names the action, so a locked layer reads "Unlock".
    if (!doc || !doc->floating_picture) return;
    *label = general_label((doc->floating_picture->flags & kCruiserLocked) ? "Unlock" : "Lock");
}

namespace {

void choose(std::wstring* label, bool state, const char* when_true, const char* when_false) {
    *label = general_label(state ? when_true : when_false);
}

bool flag(const char* name) { return query_operation(name, false); }

// A palette bar's visibility: 1 shown, 0 hidden, anything else when it or its window is missing.
bool bar_toggle(std::wstring* label, short bar, const char* hide, const char* show) {
    // The fallback 2 stands for neither state and leaves the label alone. False is returned both
    // for a hidden bar and for a missing one; a hidden bar does get its "Show" label.
    const short visible = query_operation("classic_palette_visible", short(2), bar);
    if (visible != 0 && visible != 1) return false;
    choose(label, visible == 1, hide, show);
    return visible == 1;
}

bool grid_is_perspective() { return flag("grid_is_perspective"); }

}  // namespace

void reset_color_info_hsv(std::wstring* label) {
    choose(label, flag("get_color_info_hsv"), "Display as RGB", "Display as HSV");
}

void reset_display_hsv_rgb(std::wstring* label) {
    // Modes 1 and 2 both offer HSV; 0, which is also the fallback, offers RGB.
    const short mode = query_operation("get_report_rgb", short(0));
    choose(label, mode == 1 || mode == 2, "Display as HSV", "Display as RGB");
}

void reset_show_hide_palettes(std::wstring* label) {
    // The flag asks whether palettes are hidden, so true gives "Show", the reverse of the toggles
    // around it.
    choose(label, flag("palettes_hidden"), "Show Palettes", "Hide Palettes");
}

void reset_show_hide_cset(std::wstring* label) {
    const short visible = query_operation("color_set_window_visible", short(2));
    // Like the bars, a colour set window that reports neither 0 nor 1 leaves the label alone.
    if (visible == 0 || visible == 1) choose(label, visible == 1, "Hide Color Set", "Show Color Set");
}

void reset_show_hide_sketch_pad(std::wstring* label) {
    // The fallback is false, so this toggle and the layers one below write a label in every case.
    choose(label, query_operation("PaletteVisibility::visible", false, short(134)), "Hide Sketch Pad",
           "Show Sketch Pad");
}

void reset_show_hide_layers(std::wstring* label) {
    choose(label, query_operation("PaletteVisibility::visible", false, short(133)), "Hide Layers",
           "Show Layers");
}

bool reset_show_hide_controls(std::wstring* label) {
    return bar_toggle(label, 3, "Hide Property Bar", "Show Property Bar");
}
bool reset_show_hide_brushes(std::wstring* label) {
    return bar_toggle(label, 2, "Hide Brush Selector Bar", "Show Brush Selector Bar");
}
bool reset_show_hide_tools(std::wstring* label) { return bar_toggle(label, 1, "Hide Toolbox", "Show Toolbox"); }

void reset_show_hide_perspective_grid(std::wstring* label) {
    // Both grid toggles read the same grid_tracing flag and split on the grid's kind, so at most
    // one of them says "Hide Grid". With a perspective grid showing, the plain one still offers
    // "Show Grid".
    choose(label, flag("grid_tracing") && grid_is_perspective(), "Hide Grid", "Show Grid");
}

void reset_show_hide_grid(std::wstring* label) {
    choose(label, flag("grid_tracing") && !grid_is_perspective(), "Hide Grid", "Show Grid");
}

void reset_enable_disable_layer_mask(std::wstring* label, cruiser* layer) {
    // Cleared first, so having no layer gives an empty label rather than an old one. A null layer
    // stands for the current document's floating picture.
    label->clear();
    if (!layer) {
        const canvas* doc = canvas::main_buffer;
        layer = doc ? doc->floating_picture : nullptr;
        if (!layer) return;
    }
    // A layer without a mask is never disabled, so it reads "Disable Layer Mask".
    const bool disabled = layer->mask && !query_operation("layer_mask_is_enabled", true, layer);
    choose(label, disabled, "Enable Layer Mask", "Disable Layer Mask");
}

void reset_show_hide_tracing_paper(std::wstring* label) {
    choose(label, flag("clone_tracing") && flag("can_use_tracing_paper"), "Hide Tracing Paper",
           "Show Tracing Paper");
}

void reset_default_shape_attr(std::wstring* label) {
    canvas* doc = canvas::main_buffer;
    FloatingStats stats;
    // The statistics are gathered just when a layer is floating. Both flags must then be set, so
    // shapes selected together with other layers still get the "Set Default" wording.
    if (doc && doc->floating_picture) call_operation("floating_selection_stats", doc, &stats);
    choose(label, doc && stats.has_shapes && stats.shapes_only, "Set Shape Attributes...",
           "Set Default Shape Attributes...");
}

void reset_show_hide_shape_marquee(std::wstring* label) {
    choose(label, flag("display_shape_marquee"), "Hide Shape Marquee", "Show Shape Marquee");
}

void reset_record_stop_script(std::wstring* label) {
    choose(label, flag("full_recording"), "Stop Recording Script...", "Record Script");
}

void install_label_toggles() {
    // These names are the contract with callers: toggle_label and the menu-update categories find
    // a function by this exact text, so renaming one side alone breaks the link.
    install_operation("reset_show_hide_impasto", reset_show_hide_impasto);
    install_operation("reset_lock_unlock_floater", reset_lock_unlock_floater);
    install_operation("reset_show_hide_sel_marquee", reset_show_hide_sel_marquee);
    install_operation("reset_color_info_hsv", reset_color_info_hsv);
    install_operation("reset_display_hsv_rgb", reset_display_hsv_rgb);
    install_operation("reset_show_hide_palettes", reset_show_hide_palettes);
    install_operation("reset_show_hide_cset", reset_show_hide_cset);
    install_operation("reset_show_hide_sketch_pad", reset_show_hide_sketch_pad);
    install_operation("reset_show_hide_layers", reset_show_hide_layers);
    // The menu-update categories ask for the label only.
    install_operation("reset_show_hide_controls", +[](std::wstring* l) { reset_show_hide_controls(l); });
    // The unary plus turns the lambda into a plain function pointer, and the wrapper drops the
    // bool that the function itself returns.
    install_operation("reset_show_hide_brushes", +[](std::wstring* l) { reset_show_hide_brushes(l); });
    install_operation("reset_show_hide_tools", +[](std::wstring* l) { reset_show_hide_tools(l); });
    install_operation("reset_show_hide_perspective_grid", reset_show_hide_perspective_grid);
    install_operation("reset_show_hide_grid", reset_show_hide_grid);
    // This one takes a layer besides the label, so a caller by name has to pass both, with null
    // for the current layer.
    install_operation("reset_enable_disable_layer_mask", reset_enable_disable_layer_mask);
    install_operation("reset_show_hide_tracing_paper", reset_show_hide_tracing_paper);
    install_operation("reset_default_shape_attr", reset_default_shape_attr);
    install_operation("reset_record_stop_script", reset_record_stop_script);
    install_operation("reset_show_hide_shape_marquee", reset_show_hide_shape_marquee);
}
