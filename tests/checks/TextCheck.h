// A check of text layers in the running program: a click with the text tool makes a text
// layer, typed keys are laid out and shown in the window, a drag selects, Edit > Undo takes
// typing back, the document is saved and read back, the text becomes an image layer, and what
// was done, recorded, plays into a new document with the same result.
#pragma once

#include <string>

void start_text_check(const std::string& folder);
bool text_check_passed();
