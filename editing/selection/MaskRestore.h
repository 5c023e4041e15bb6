// Bringing saved pixels back where the selection leaves them out. A mask byte m of 0 is fully
// selected (the new pixel stays), 255 not selected (the saved pixel comes back).
#pragma once

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "platform/core/MacTypes.h"

// m taken from each saved pixel's own top byte, which the result keeps.
inline void mask_restore(UInt32* values, const UInt32* saved, long count) {
    for (long i = 0; i < count; ++i) {
        const UInt32 m = saved[i] >> 24;
        values[i] = (mix_colors(values[i], saved[i], UInt16(m * 257)) & 0x00FFFFFFu) |
                    (saved[i] & 0xFF000000u);
    }
}

// m taken from the top byte of a separate mask row; the saved pixel's top byte is kept.
inline void mask_restore(UInt32* values, const UInt32* saved, const UInt32* mask, long count) {
    for (long i = 0; i < count; ++i) {
        const UInt32 m = mask[i] >> 24;
        values[i] = (mix_colors(values[i], saved[i], UInt16(m * 257)) & 0x00FFFFFFu) |
                    (saved[i] & 0xFF000000u);
    }
}

// All four bytes move towards the saved pixel, m from the mask row.
inline void mask_restore_alpha(UInt32* values, const UInt32* saved, const UInt32* mask,
                               long count) {
    for (long i = 0; i < count; ++i)
        values[i] = mix_colors_mask(values[i], saved[i], UInt16((mask[i] >> 24) * 257));
}
