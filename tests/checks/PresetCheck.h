// The preset check of the running program. It builds a layout folder's palette of one preset
// group (a preset control, two sliders and a check box in a bordered group) and, through
// injected input into the real modal loop, clicks the add button, grabs the "Add Preset"
// dialog, types a name and ends it with Cancel (the typed name put back) and then with OK (the
// preset added, listed and applied); a slider's change then shows the modified preset, a pick
// in the combo box applies the preset again, and a taken name brings stop alert 604, answered.
// It grabs the screen into a folder, says what it saw and quits.
#pragma once

#include <string>

// Before start-up builds the framework: the layout files of `layouts` and the program's preset
// pictures are read from a layout folder made in `shots`, where the grabs go too.
void install_preset_check_layouts(const std::string& layouts, const std::string& shots);
// Once start-up is done.
void start_preset_check();
bool preset_check_started();
bool preset_check_passed();
