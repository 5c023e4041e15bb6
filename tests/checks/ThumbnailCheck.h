// The thumbnail check of the running program: from the main loop's waits it makes a document
// through File > New, puts an image layer inside an open group, makes it the active layer and
// paints a mouse stroke into it; once the main loop has refreshed the thumbnail lists, the
// layer's thumbnail and the document's must show the stroke over what they showed before. The
// thumbnails go to a folder as PNG files; then it says what it saw and quits.
#pragma once

#include <string>

void start_thumbnail_check(const std::string& folder);
bool thumbnail_check_started();
bool thumbnail_check_passed();
