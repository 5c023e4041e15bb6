// Reading a picture's main raster at 16.16 positions, wrapping pattern pictures and clamping
// the others: what the mip-map pyramid and pattern lookups fetch through.
#pragma once

#include "LumivarRIPLib/Source/Mip/MipResampling.h"
#include "document/compositing/CompositeServices.h"

// Brings (x, y) into r (null: the picture, with its brick offset as offset). A pattern picture
// wraps: mode 2 shifts x back by offset for every height y wrapped, mode 3 y for every width x
// wrapped, any other mode wraps both; other pictures clamp to the last 1/65536 inside.
void clip_pixel_coords(picture* p, long& x, long& y, FixRect* r, long offset);
// The 2×2 block of the main raster around (x, y) − half a pixel: upper pair into top, lower
// pair into bottom, the position's fractions halved into fx and fy. Pattern pictures wrap each
// tap inside r; others keep the whole block inside it. Layers other than the main raster read
// zeros.
void pb_get_tmap_neighborhood(picture* p, PictureLayerType layer, long x, long y, UInt32* top,
                              UInt32* bottom, unsigned short* fx, unsigned short* fy, FixRect* r,
                              long offset);
// The main raster at (x, y) − half a pixel, bilinear in all four bytes; 0 when a tile cannot be
// loaded.
UInt32 pb_get_tmap_alpha(picture* p, long x, long y);

// Hands these fetches to the raster image processor's mip-map pyramid; called at start-up.
void InstallPictureSampling();
// The neighbourhood fetch the compositor's sampled entries read through (whole picture, no
// brick offset).
void install_sampling_composite_services(CompositeServices& s);
