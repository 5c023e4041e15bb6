// The source image check of the running program: from the main loop's waits it makes a document
// through File > New with a coloured block, shows the Source Image section from the Window menu,
// embeds the document itself by Use Open Image (clearing it to paper), shows the source through
// the tracing paper, undoes the embedding through Edit > Undo, embeds a picture file by Select
// Image (its open dialog answered), makes a second document the clone source through File >
// Clone Source and the first current again from the Window menu, and saves, closes and reopens
// the first. Each step's screen grab goes to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_source_image_check(const std::string& folder);
bool source_image_check_passed();
