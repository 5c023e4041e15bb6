// The palette objects' check of the running program: from the main loop's waits it makes a
// document through File > New, picks the magnifier in the toolbox so that the property bar
// shows its page, opens the zoom pop-up there with a click and picks 200 % (the pick reaches
// "Set Zoom Factor" through the legacy command dispatcher, the view zooms and the pop-up shows
// it), clicks the zoom-in picture button, then picks the paint bucket by its key and clicks the
// gradient square of its page. The screen grabs go to a folder; it says what each step showed
// and quits.
#pragma once

#include <string>

void start_palette_objects_check(const std::string& folder);
bool palette_objects_check_started();
bool palette_objects_check_passed();
