// The New Image and recent-documents check of the running program. In a fresh home: File > New
// from the menu bar opens the New Image dialog; the width unit is set to inches from its pop-up,
// a width and a resolution are typed, the summary is read, OK makes the document of that size,
// and the next New offers the same values and is cancelled; a picture opened through File > Open
// is listed in Open Recent, and the program quits with it open. In the run after it, the picture
// is open again and still listed. Grabs go to the folder.
#pragma once

#include <string>

void start_new_image_check(const std::string& folder);
bool new_image_check_passed();
