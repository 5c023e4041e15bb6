// The brush state of the dab being painted, handed to every store, tile and vector procedure.
// Opacity and grain are kept beside their 16.16 values in forms pre-scaled so that products of
// bytes stay within 15 bits; only the setters write them, always all together.
#pragma once

#include "platform/core/MacTypes.h"

struct BrushStateRec {
    UInt32 cur_color = 0;             // 0x00RRGGBB
    UInt32 bkg_color = 0x00FFFFFF;    // background colour
    UInt32 paper_color = 0x00FFFFFF;  // the drawing buffer's paper, copied at each stroke start
    SInt32 grain = 0x10000;           // 16.16
    UInt16 grain_16447 = 16447;
    UInt16 grain_516 = 516;
    UInt16 grain_258 = 258;
    UInt16 grain_16 = 0xFFFF;
    UInt16 grain_257 = 257;
    UInt16 opacity_16447 = 16447;
    UInt16 opacity_516 = 516;
    UInt16 opacity_258 = 258;
    UInt16 opacity_16 = 0xFFFF;
    UInt16 opacity_257 = 257;
    SInt32 opacity = 0x10000;  // 16.16
    SInt32 depth = 0;          // 16.16 impasto depth
    SInt32 smoothing = 0;      // 16.16
    SInt16 depth_8_8 = 0;      // the middle 16 bits of depth
    SInt16 smoothing_8_8 = 0;  // the middle 16 bits of smoothing
    UInt8 z_drawing_type = 0;
    UInt8 z_drawing_mask = 0;                // 1 (colour only) while painting into a layer mask
    short* absorption_table = nullptr;       // 256 absorptions indexed by a channel value
    unsigned char* density_table = nullptr;  // channel values indexed by a summed absorption
    UInt32* color_ramp = nullptr;            // background to current colour, 256 entries
    const short* dye_density_table = nullptr;  // dye density of each 8-bit channel value
    UInt8 transparency_mode = 1;             // 1 transparency ignored, 2 read inverted
    UInt8 paint_on_transparent = 1;          // fully transparent pixels may be painted
    SInt8 mask_mode = 1;                     // 1 anywhere, 2 inside the selection, 3 outside it
    UInt8 diffuse_marker = 2;
    UInt8 pick_up_underlying = 0;
    UInt8 clone_sample = 0;
    UInt8 random_clone_lookup = 0;
    UInt8 write_transparency = 0;
    UInt8 masked_target = 0;
    SInt32 dab_h = 0, dab_v = 0;  // 16.16 position of the dab being stored
    UInt16 pixel_step = 4;        // bytes between pixels of the run being painted
    UInt16 byte_offset = 0;       // byte of the painted channel within a pixel
};

// The brush state the engine paints with: the application's record, named by its context.
extern BrushStateRec* pBSR;
