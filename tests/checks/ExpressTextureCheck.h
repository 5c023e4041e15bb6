// The Express Texture check of the running program: from the main loop's waits it makes a
// document through File > New, paints it and gives it a channel, then picks Effects > Surface
// Control > Express Texture from the menu bar and, while its dialog is up, grabs it, drags the
// contrast slider and sees the preview follow, picks the channel in the texture pop-up by an
// injected click and compares the preview with hand-worked values, and presses OK; it compares
// the pixels with the same values, undoes, drags and picks again and cancels, stops a second run by Escape mid-run and sees the
// picture, the undo list and the recording unchanged, then prints the recorded token, reads the
// line back and plays it to the same pixels. The screen grabs go to a folder; then it says what
// it saw and quits.
#pragma once

#include <string>

void start_express_texture_check(const std::string& folder);
bool express_texture_check_passed();
