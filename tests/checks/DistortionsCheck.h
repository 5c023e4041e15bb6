// The distortions check of the running program: from the main loop's waits it makes a document
// through File > New and paints it, then picks Effects > Surface Control > Quick Warp from the
// menu bar, clicks Swirl and the angle-factor slider and presses OK; Image Warp with an injected
// drag in its preview that makes a field; Camera Motion Blur with an injected pen stroke in the
// document while its dialog is up, which draws the path the preview follows and OK blurs along;
// each undone from the Edit menu, their recorded tokens played back give the pixels of the runs;
// then Auto Brushstroke on a Quick Clone of the document with a cloner variant, undone and
// played back the same way. The screen grabs go to a
// folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_distortions_check(const std::string& folder);
bool distortions_check_passed();
