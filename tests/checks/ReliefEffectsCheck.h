// The relief effects check of the running program: from the main loop's waits it makes a
// document through File > New and paints it, picks Effects > Focus > Glass Distortion from the
// menu bar and, while its dialog is up, sees the preview ripple the picture through the paper and
// presses OK, then compares the pixels with the preview's rows; it undoes and plays the recorded
// token back to the same pixels. Then it picks Effects > Surface Control > Apply Surface Texture,
// clicks the light sphere by injected input and sees a light added and the preview follow, grabs
// the dialog and presses OK; it undoes, plays the recorded token to the same pixels, and plays
// an old token's line, which gives one light. Last it renders a texture preview of the current
// paper on a white sheet and sees the relief. The screen grabs go to a folder; then it says
// what it saw and quits.
#pragma once

#include <string>

void start_relief_effects_check(const std::string& folder);
bool relief_effects_check_passed();
