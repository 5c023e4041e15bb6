// The brush tracking check of the running program: it opens Edit > Preferences > Brush Tracking,
// draws an injected pen stroke of changing pressure and speed on the page's pad, sees all four
// sliders take what the stroke told and presses OK: the settings and the pressure table follow
// the sliders. Started again on the same settings, it finds them kept and the pressure table
// built from them. The grabs go to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_tracking_check(const std::string& folder);
bool tracking_check_passed();
