// The keyboard shortcuts check of the running program. First run: a new document, function key
// F6's first slot given a name for the preferences to keep, Edit > Preferences > Customize Keys
// through the menu bar, the page grabbed and its texts read; the Select menu's row opened and
// All's row clicked, Ctrl+S pressed (Save's key: the conflict message read) and then Shift+F6
// (free: taken at once); the set exported, imported as a second set, deleted and imported back;
// the summary written and parsed; OK. Then the Select menu shows the new key and Shift+F6 in
// the document selects all of it. The run after: the key, the imported set and the function key
// are all still there. Grabs go to the folder.
#pragma once

#include <string>

void start_shortcut_keys_check(const std::string& folder);
bool shortcut_keys_check_passed();
