// Labels of the items that flip a state ("Show Impasto" / "Hide Impasto"): each toggle writes
// the label of what its item would do now. The menu-update categories ask for them by name.
#pragma once

#include <string>

// Leave the label as it was without a document (or, for the lock, without a current layer).
void reset_show_hide_impasto(std::wstring* label);
void reset_lock_unlock_floater(std::wstring* label);
// The text of a key of the interface strings' group "General"; empty when the table lacks it.
std::wstring general_label(const char* key);
// Installs the toggles under their names for the menu-update categories.
void install_label_toggles();
