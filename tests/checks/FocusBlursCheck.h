// The focus blurs check of the running program: from the main loop's waits it makes a document
// through File > New, paints it and gives it a channel, then picks Effects > Focus > Depth of
// Field from the menu bar, drags its maximum-radius slider and picks the channel in its source
// pop-up (the preview following each), and presses OK; Zoom Blur with an injected click in the
// document that moves the centre, the preview following, and OK; each undone from the Edit menu,
// their recorded tokens played back give the pixels of the runs; last, both played onto a layer
// with transparency grow its bounds. The screen grabs go to a folder; then it says what it saw
// and quits.
#pragma once

#include <string>

void start_focus_blurs_check(const std::string& folder);
bool focus_blurs_check_passed();
