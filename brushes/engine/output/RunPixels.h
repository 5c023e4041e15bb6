// What the vector procedures of the build-up, wet, mask, colorize and eraser families share:
// the run's mask mode and mask term, and the pigment tables of the brush state.
#pragma once

#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushEngineTypes.h"
#include "brushes/engine/output/TransparencyCoding.h"

namespace run_pixels {

// The run's mask mode, 0 for one that paints nothing.
inline int mode_of(const VectorBrushMessage* m) {
    const int mode = m->flags & kVectorMaskModeBits;
    return m->count > 0 && mode >= 1 && mode <= 3 ? mode : 0;
}

// Painting the drawing buffer itself: the mask byte of modes 2 and 3 is the pixel's own.
inline bool own_mask() {
    return glbLumivar.main_drawing_picture && glbLumivar.main_drawing_buffer &&
           *glbLumivar.main_drawing_picture == *glbLumivar.main_drawing_buffer;
}

// The mask term of a pixel for modes 2 and 3 from the top byte of its mask word.
inline SInt32 term(int mode, UInt32 word) {
    const SInt32 m = SInt32(word >> 24);
    return mode == 3 ? 255 - m : m;
}

// The transparency-layer path: the engine's own brush state says so and the coding is there.
inline bool transparency_path(int mode, bool own) {
    return pBSR && pBSR->write_transparency && gTransparencyCoding && (mode == 1 || !own);
}

struct Tables {
    const short* A;
    const unsigned char* D;
    explicit operator bool() const { return A && D; }
};
inline Tables tables(const BrushStateRec* st) { return {st->absorption_table, st->density_table}; }

inline UInt32 channels(SInt32 r, SInt32 g, SInt32 b) {
    return UInt32(r) << 16 | UInt32(g) << 8 | UInt32(b);
}

}  // namespace run_pixels
