// The stroke designer's check of the running program: it opens the Brush Creator from the
// Window menu at its stroke designer, where the brush-control palette shows with its tab
// column; a drag reorders the tabs, a click chooses one, a click on the lent Size slider changes
// the brush and its preview, and with the ordinary document in front the controls are back in
// their section. After a restart the tab order is the one left. Grabs go to a folder.
#pragma once

#include <string>

void start_stroke_designer_check(const std::string& folder);
bool stroke_designer_check_passed();
