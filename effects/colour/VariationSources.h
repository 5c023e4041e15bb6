// Where a colour effect takes its per-pixel strength from: every pixel alike, the paper grain,
// the pixel's own luminance, the clone source's luminance, or a channel of the document. Shared
// by the dye, overlay and hue effects; each source gives one byte a pixel, 0 to 255.
#pragma once

#include "platform/core/MacTypes.h"

class canvas;
class picture;
struct mask_entry;

enum : short {
    kVaryUniform = 1,
    kVaryGrain = 2,
    kVaryLuminance = 3,
    kVaryCloneLuminance = 4,
    kVaryMask = 5,  // 5 + n: the n-th entry of the mask list
};

// What the sources read above the effects, installed at start-up; a null entry gives no value.
struct VariationServices {
    // Grain bytes of a row of the current paper at document positions.
    void (*grain)(SInt16 row, SInt16 column, SInt16 count, UInt8* out) = nullptr;
    bool (*clone_source_exists)() = nullptr;
    // Clone source words under a document row (black outside the source).
    void (*clone_lum)(SInt16 row, SInt16 column, SInt16 count, UInt32* out) = nullptr;
    UInt32 (*main_colour)() = nullptr;
    // The current colour as the brush's colour variability varies it, grey while a channel or a
    // layer mask is edited (0x00RRGGBB); without it the main colour.
    UInt32 (*variable_pixel)() = nullptr;
    // Makes a picked colour (0x00RRGGBB) the current colour, every colour display following.
    void (*set_main_colour)(UInt32 rgb) = nullptr;
};
void install_variation_services(const VariationServices* services);  // null removes them
const VariationServices& variation_services();

// One run's source, resolved once before the rows.
struct VariationSource {
    short kind = kVaryUniform;        // kVaryUniform ... kVaryMask
    const mask_entry* mask = nullptr;  // kVaryMask
};

// The source a "using" value names in doc, or false when it names none: a mask index without
// its mask, the separator value 5 alone, the clone source's luminance without a clone source, a
// value below 1.
bool resolve_variation_source(canvas* doc, short value, VariationSource* out);

inline UInt8 luminance_of(UInt32 w) {
    return UInt8(((w >> 16 & 0xFF) * 30 + (w >> 8 & 0xFF) * 59 + (w & 0xFF) * 11) / 100);
}

// The source bytes of count pixels of a row of target from column left (target coordinates;
// the target's offset in the document is added for the grain and the clone source). pixels are
// the row's own words (the luminance and a transparency mask read them). Uniform writes 255.
void variation_row(const VariationSource& source, picture* target, short row, short left, short count,
                   const UInt32* pixels, UInt8* out);
