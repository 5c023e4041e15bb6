// The running program's check of the palettes' controls and windows: tools picked in the
// toolbox switch the property bar's page, a slider is dragged and stepped with its arrow and the
// up-arrow key, a number typed into the opacity field commits on Return, a palette dragged near
// the screen's edge and near another palette snaps, and the property bar docks at the top. The
// screen grabs go to the folder.
#pragma once

#include <string>

void start_palette_controls_check(const std::string& folder);
bool palette_controls_check_started();
bool palette_controls_check_passed();
