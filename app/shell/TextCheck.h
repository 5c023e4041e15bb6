// A check of text layers in the running program: a click with the text tool makes a text
// layer, typed keys are laid out and shown in the window, a drag selects and Edit > Undo takes
// typing back.
#pragma once

#include <string>

void start_text_check(const std::string& folder);
