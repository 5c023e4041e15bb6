// The Growth and Blobs check of the running program: from the main loop's waits it makes a
// document through File > New and paints it, picks Effects > Esoterica > Growth from the menu
// bar and, while its dialog shows the sample tree, grows two trees by injected presses and drags
// in the document and presses Cancel, which takes both back; again with OK, which keeps them as
// one undo step that Edit > Undo takes back. Then it picks Esoterica > Blobs, its dialog answered
// with a seed, sees the picture pushed and recorded, undoes and plays the recording to the same
// pixels, and runs Blobs with the clipboard's picture as the fill. The screen grabs go to a
// folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_generative_check(const std::string& folder);
bool generative_check_passed();
