// The image portfolio check of the running program. The user's image portfolio, opened at
// start-up, is given three layers of one colour each as listed items (no command stores one
// yet); Window > Library Panels > Show Image Portfolio shows its section, whose list shows the
// three items' previews in the grid (screen grab: each cell in its item's colour) and, switched
// to the list with names, their names beside them; a click on the second makes it the current
// portfolio image, whose thumbnail the Current Image square under the list then shows. The
// screen grabs go to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_image_portfolio_check(const std::string& folder);
bool image_portfolio_check_passed();
