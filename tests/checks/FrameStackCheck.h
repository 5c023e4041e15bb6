// The frame-stack check of the running program: File > New with the movie option makes a frame
// stack of three frames whose window shows the frame controls (read off the screen grab and the
// window's texts); clicks on its buttons step forward and back, play and stop and go to the ends;
// paint on frame 2 is there again after stepping away and back. Then File > Open with the first
// and last of a numbered picture sequence imports it as a frame stack with the pictures' pixels,
// and Save As exports its frames as numbered picture files. The grabs and the export go to a
// folder; then it says what it saw and quits.
#pragma once

#include <string>

// folder: the grabs and the exported files ("out/shot001.png" ...); input: the numbered
// pictures "in001.png" to "in003.png".
void start_frame_stack_check(const std::string& folder, const std::string& input);
bool frame_stack_check_passed();
