#include "brushes/computed/GradientLookup.h"

#include "brushes/engine/BrushEngineBoundary.h"

UInt32 GradientLookup(float position) {
    const UInt32* ramp =
        glbLumivar.sample_ramp ? static_cast<const UInt32*>(*glbLumivar.sample_ramp) : nullptr;
    if (!ramp) return 0;
    // A position that is no number reads the first entry.
    int i = position > 0 ? (position < 1 ? int(position * 255.0f + 0.5f) : 255) : 0;
    return ramp[i] & 0x00FFFFFF;
}
