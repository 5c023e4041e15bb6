// A check of the text tool's settings in the running program: the property bar's text page
// shows the font pop-up of the installed outline fonts, a pick there gives the text being typed
// another font, a drag of the size slider resizes it in one undo step that Undo takes back, the
// blur slider blurs it, a new text takes the changed colour and size, and the recording of it all
// plays into a new document with the same pixels.
#pragma once

#include <string>

void start_text_settings_check(const std::string& folder);
bool text_settings_check_passed();
