// The masked-group and vector-picture check of the running program: from the main loop's waits
// it makes a document through File > New, lays an opaque red layer and over it an open group
// holding a blue layer, and sees the group shown as it is; gives the group a layer mask hiding
// its right half and sees the window show the group masked as one picture; draws a rectangle
// with the shape tool and types a letter with the text tool, saves the document as a PNG file
// through File > Save As and reads the file back: it must hold what the window shows, and no
// shape may keep the rasters the writing gave it. The screen grabs go to a folder; then it says
// what it saw and quits.
#pragma once

#include <string>

void start_render_cache_check(const std::string& folder);
bool render_cache_check_started();
bool render_cache_check_passed();
