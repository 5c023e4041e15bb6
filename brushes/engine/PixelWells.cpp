#include "brushes/engine/PixelWells.h"

// No brush loads pixel wells until the wells themselves are in place.
bool use_pixel_well() { return false; }
bool use_pixel_well_depth() { return false; }
