#include "brushes/computed/GradientLookup.h"

#include "brushes/engine/BrushEngineBoundary.h"

UInt32 GradientLookup(float position) {
    if (glbFunc.test_update_ramp) glbFunc.test_update_ramp();
    const UInt32* ramp =
        glbLumivar.sample_ramp ? static_cast<const UInt32*>(*glbLumivar.sample_ramp) : nullptr;
    if (!ramp) return 0;
    // A position that is no number reads the first entry.
    const SInt32 i = position > 0 ? (position < 1 ? SInt32(position * 65536) : 65536) : 0;
    return ramp[i >> 4];
}
