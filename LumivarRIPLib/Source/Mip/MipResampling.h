// The resampling fetches that the mip-map pyramid reads pictures through. They belong to the
// transforms and resampling code above the processor, which installs them at start-up.
#pragma once

#include "platform/core/MacTypes.h"

class picture;

// A 16.16 rectangle, right and bottom exclusive.
struct FixRect {
    Fixed left, top, right, bottom;
};

typedef SInt16 PictureLayerType;
constexpr PictureLayerType kMainRasterLayer = 0;

struct MipResampling {
    // Wraps (pattern pictures) or clamps a 16.16 position into r; null r: the whole picture.
    void (*clip_pixel_coords)(picture* p, long& x, long& y, FixRect* r, long offset);
    // The 2×2 block around a 16.16 position, upper pair and lower pair, with its 15-bit
    // fractions.
    void (*pb_get_tmap_neighborhood)(picture* p, PictureLayerType layer, long x, long y,
                                     UInt32* top, UInt32* bottom, unsigned short* fx,
                                     unsigned short* fy, FixRect* r, long offset);
    // The bilinear sample at a 16.16 position; 0 when a tile cannot be loaded.
    UInt32 (*pb_get_tmap_alpha)(picture* p, long x, long y);
};

// Until installed every entry is null and the pyramid reads nothing.
void RIP_SetMipResampling(const MipResampling& procs);
const MipResampling& RIP_GetMipResampling();
