// The check-out and library check of the running program: from the main loop's waits it picks
// Check Out Pattern from the patterns palette's menu, which must open a document whose pixels
// are the current pattern's, then Add Image to Library from the same menu; the naming dialog's
// texts are read, a name is typed into its field by injected keys and OK clicked, after which
// the user's pattern library holds the item and the pattern selector lists it as the current
// pattern. It says what it saw and quits.
#pragma once

#include <string>

void start_library_checkout_check(const std::string& folder);
bool library_checkout_check_passed();
