// A check of the property bar's text page in the running program: every control of the page
// shows on screen, none over another; tracking typed as 20, a shadow picked, its offset typed
// and its colour made red before any text is set give the text typed after them that tracking
// and a red shadow at that offset, measured in the screen grab.
#pragma once

#include <string>

void start_text_page_check(const std::string& folder);
bool text_page_check_passed();
