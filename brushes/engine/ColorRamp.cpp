#include "brushes/engine/ColorRamp.h"

// The ramp is filled in with the directional grain store that reads it.
void build_mask_table() {}
