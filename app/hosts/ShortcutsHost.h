// The shortcut sets' and function keys' way to the settings file and the interface strings,
// and the tear-off pick's recorder.
#pragma once

void install_shortcuts_host();
