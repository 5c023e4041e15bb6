// The colorize methods' colour ramp from the background to the current colour.
#pragma once

// Rebuilds the ramp the brush state's color_ramp points at.
void build_mask_table();
