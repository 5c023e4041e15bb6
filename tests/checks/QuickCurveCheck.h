// The quick-curve and point tools' check of the running program: from the main loop's waits it
// makes a document through File > New and, under a recording, picks each tool from its flyout
// in the toolbox by an injected press held on the stack's icon, then draws a freehand loop that
// becomes a closed filled curve, an open stroke and a stroke that extends it, cuts the loop open
// and the stroke in two with the scissors, and adds and removes an anchor;
// each Edit > Undo then steps back one action, a lasso loop gives a curved selection, and the
// recording plays back to the same control points in a new document. Screen grabs go to a
// folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_quick_curve_check(const std::string& folder);
bool quick_curve_check_started();
bool quick_curve_check_passed();
