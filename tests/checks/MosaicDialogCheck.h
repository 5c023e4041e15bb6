// The Mosaic dialog check of the running program: over a new document Canvas > Make Mosaic shows
// its dialog; with it open an injected drag lays a row of tiles over the grout, and the erase,
// colour and select tools act on clicked tiles, quitting refused all along, and its actions
// render the tiles into a mask, switch point start and reset the mosaic; Done closes it and
// Edit > Undo takes back the reset, the colouring and the erasing one at a time. Then it says
// what it saw and quits.
#pragma once

#include <string>

void start_mosaic_dialog_check(const std::string& folder);
bool mosaic_dialog_check_passed();
