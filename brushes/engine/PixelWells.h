// Whether the current brush paints from multi-colour pixel wells (colour or depth).
#pragma once

// No brush loads pixel wells until the wells themselves are in place; every dab asks.
inline bool use_pixel_well() { return false; }
inline bool use_pixel_well_depth() { return false; }
