// The weaves check of the running program: from the main loop's waits it makes a document,
// shows the Weaves section from the Window menu with the shipped weave library's weaves (with
// icons) in its selector, picks "Tartan" from the selector's list by injected clicks, fills the
// document with the paint bucket (the weave the source), picks "Plain Weave", and fills again
// through Edit > Fill with its dialog answered; each fill's pixels are compared with the weave
// renderer's. Then a self-contained recording takes a pick of "Twill", which fills the document,
// Twill is deleted from the library, the recording played through the script playback brings it
// back current, and a fill gives the same pixels again. Then the section's Edit button opens the weave
// editor, where typed threading and a click in the tie-up change the section's preview, and OK
// keeps them (Cancel keeps only the tie-up); drags of its scale and thickness sliders change the
// weave's threads, and its Shaded switch the fibres. Each step's screen grab goes to a
// folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_weaves_check(const std::string& folder);
bool weaves_check_passed();
