// Whether the current brush paints from multi-colour pixel wells (colour or depth).
#pragma once

bool use_pixel_well();
bool use_pixel_well_depth();
