// The pixel rules of the colour effects that change each pixel on its own: Posterize's level
// table, Negative's inversion and Video Legal Colors' encoder, which darkens, hue kept, a
// colour that an NTSC or PAL signal cannot carry until it fits. A pixel is 0xMMRRGGBB, the
// mask byte on top; a mask-byte target changes that byte only.
#pragma once

#include "platform/core/MacTypes.h"

// The output value of each channel value for a level count. Counts below 2 (which only
// scripts can carry) posterize with 2 levels.
void compute_posterize_table(UInt8* table, short levels);
void posterize_row(const UInt8* table, UInt32* row, long count, bool mask_byte);

void negate_row(UInt32* row, long count, bool mask_byte);

enum : short { kVideoNTSC = 1, kVideoPAL = 2 };

// The encoder of one standard in its fixed-point scale (8192 is full luminance): the
// luminance and two chroma contributions of each channel value, the limits and the gamma.
struct VideoLegalTables {
    SInt16 t[9][256] = {};  // luminance R, G, B; first chroma R, G, B; second chroma R, G, B
    SInt16 chroma_limit = 0;
    SInt32 chroma_limit2 = 0;
    SInt16 composite_limit = 0;
    Fixed gamma = 0;
};
// Any standard but PAL is NTSC.
void build_video_legal_tables(VideoLegalTables& tables, short system);
// Limits count words of src into dst (which may be src); the mask bytes stay.
void enforce_video_legal_colors(const VideoLegalTables& tables, const UInt32* src, UInt32* dst,
                                long count);
// The integer square root of the encoder: from a table of the normalised argument's top byte
// and one Newton step; 0 for x <= 0.
SInt16 sqrt32(SInt32 x);
