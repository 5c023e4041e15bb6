// The named presets of the running program, one kind (the golden-ratio grid's) driven from the
// check as its palette will: a preset saved under a name typed by injected keys into the
// program's name dialog on the screen (grabbed and read), a second under an answered name, both
// listed in a pop-up of the check's, a taken name kept by a click on Cancel in the replace
// question on the screen (grabbed and read), a preset restored and one deleted, the list read
// back from the presets file. Grabs go to the folder.
//
// The start-up that cannot find its brush library: before start-up the program's install
// folder is a copy without its brush libraries, and the step that stops start-up is said with
// what it did and the alerts it showed.
#pragma once

#include <string>

void start_named_presets_check(const std::string& folder);
bool named_presets_check_passed();

void start_missing_brush_library_check(const std::string& folder);
void missing_brush_library_reached_the_main_loop();
