// The running program's clipboard check, on a display with xclip: Select > All and Edit > Copy
// promise the picture, which xclip lists and then gets as a PNG of the document's pixels; Clear
// and Cut leave paper and Undo brings the pixels back; a dragged rectangle is feathered through
// the feather dialog; a PNG xclip puts on the clipboard comes in through Paste and Paste into New
// Image.
#pragma once

#include <string>

void start_clipboard_check(const std::string& folder);
bool clipboard_check_started();
bool clipboard_check_passed();
