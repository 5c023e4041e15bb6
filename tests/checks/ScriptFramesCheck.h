// The saved-frames check of the running program: from the main loop's waits it makes a frame
// stack through File > New with the movie option, records two pen strokes with the scripts
// palette's record and stop buttons, checks "Save frames on playback" in Window > Scripts >
// Script Options with the shortest interval, and plays the script: the playback goes on frame
// after frame. The screen grabs go to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_script_frames_check(const std::string& folder);
bool script_frames_check_passed();
