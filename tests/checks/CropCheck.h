// The crop, trim and align check of the running program: from the main loop's waits it makes a
// document through File > New with a red block and three layers, clicks the crop tool's icon in
// the toolbox, drags a crop rectangle and sees its animated dashed outline on the screen, drags
// another with Shift and sees it square, clicks inside it and sees the document cropped to it,
// goes back with Edit > Undo, trims a layer to its paint by Layers > Trim and undoes that, and
// lines up the three layers by Layers > Align through its dialog (answered); the screen is
// grabbed at each step into a folder. Then it says what it saw and quits.
#pragma once

#include <string>

void start_crop_check(const std::string& folder);
bool crop_check_passed();
