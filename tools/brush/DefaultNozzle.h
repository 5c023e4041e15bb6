// The program's own nozzle, which the brush library maker and the checks paint the image hose
// with when they load no nozzle file: three cells of warm to cool colour, each darker at its
// right so that a turned cell shows its turn.
#pragma once

#include "document/layers/Cruiser.h"

// Makes the program's nozzle the image hose's, once; true when a nozzle is loaded after it. The
// picture lives as long as the program; another nozzle may take its place at any time.
bool load_default_image_hose_nozzle();
// The program's nozzle picture, made on first use; null when it could not be had.
layer* default_image_hose_nozzle();
