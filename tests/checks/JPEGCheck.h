// The JPEG document check of the running program: from the main loop's waits it makes a document
// through File > New, paints it, gives it a resolution, a profile to embed and a layer with an
// active web address, then saves it through File > Save As as a JPEG file: the options dialog
// opens in the screen window with its preview of the compressed picture, injected clicks turn the
// three image maps on and an injected drag of the quality slider makes the preview follow (screen
// grabs). The file is read by ImageMagick, Pillow, djpeg and exiftool with the document's size,
// resolution and profile; the image maps beside it list the area and the HTML one is valid; File >
// Open reads a copy back; and a native Save As of that copy carries a JPEG preview djpeg reads.
// The grabs go to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_jpeg_check(const std::string& folder);
bool jpeg_check_passed();
