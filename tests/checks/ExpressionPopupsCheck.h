// The expression pop-ups check of the running program: from the main loop's waits it makes a
// document through File > New, takes a liquid-ink bristle brush and opens the Bristle and Liquid
// Ink sections; chooses Pressure and then Direction in the feature size's expression pop-up, its
// direction slider greyed and then enabled, and clicks its invert switch; chooses Pressure for the
// volume and paints a pen stroke whose pressure swells and fades; takes an image-hose brush,
// opens the Image Hose section and chooses Direction in the second rank's pop-up, the rank's
// direction slider enabled, and clicks the rank's invert switch. Each choice is read back from
// the brush and from the recording; grabs go to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_expression_popups_check(const std::string& folder);
bool expression_popups_check_passed();
