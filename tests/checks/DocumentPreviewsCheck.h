// The document previews check of the running program: from the main loop's waits it makes a
// document through File > New, paints bands of colour and a Broad Impasto stroke over them, then
// opens effect dialogs from the menu bar one after another (Brightness/Contrast, Sharpen, Adjust
// Colors, Glass Distortion). In each it drags the first slider by injected input and, the
// button still held, reads the document's window as the screen shows it: the document follows
// the slider before OK. Cancel then puts the shown pixels and the document's own back. The
// screen grabs go to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_document_previews_check(const std::string& folder);
bool document_previews_check_passed();
