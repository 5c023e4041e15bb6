// Labels of the items that flip a state ("Show Impasto" / "Hide Impasto"): each toggle writes
// the label of what its item would do now. The menu-update categories ask for them by name.
#pragma once

#include <string>

class cruiser;

// Leave the label as it was without a document (or, for the lock, without a current layer).
void reset_show_hide_impasto(std::wstring* label);
void reset_lock_unlock_floater(std::wstring* label);
// "Hide Marquee" while the ants are shown or without a document, else "Show Marquee".
void reset_show_hide_sel_marquee(std::wstring* label);
void reset_color_info_hsv(std::wstring* label);
void reset_display_hsv_rgb(std::wstring* label);
void reset_show_hide_palettes(std::wstring* label);
// Unchanged while there is no colour-set window.
void reset_show_hide_cset(std::wstring* label);
void reset_show_hide_sketch_pad(std::wstring* label);
void reset_show_hide_layers(std::wstring* label);
// The three bars of the classic palette manager: whether the bar is visible; false, and the
// label unchanged, while the bar or its window is missing.
bool reset_show_hide_controls(std::wstring* label);
bool reset_show_hide_brushes(std::wstring* label);
bool reset_show_hide_tools(std::wstring* label);
// At most one of the two grid items offers to hide its grid.
void reset_show_hide_perspective_grid(std::wstring* label);
void reset_show_hide_grid(std::wstring* label);
// The layer's mask (null: the current document's current layer); empty without a layer.
void reset_enable_disable_layer_mask(std::wstring* label, cruiser* layer);
void reset_show_hide_tracing_paper(std::wstring* label);
void reset_default_shape_attr(std::wstring* label);
void reset_record_stop_script(std::wstring* label);
void reset_show_hide_shape_marquee(std::wstring* label);

// The text of a key of the interface strings' group "General"; empty when the table lacks it.
std::wstring general_label(const char* key);
// Installs the toggles under their names for the menu-update categories.
void install_label_toggles();
