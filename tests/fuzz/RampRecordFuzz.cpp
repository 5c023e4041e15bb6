// Hostile gradient records read by a colour ramp: any bytes are refused with the ramp left as it
// was, or read into a ramp whose points lie in order within 0..1 and whose table and lookups
// read only what it holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "brushes/CGradient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CGradient ramp;
    if (ramp.Read(size ? data : nullptr, UInt32(size))) {
        // Refused: still the black-to-white list.
        if (ramp.Kind() != CGradient::kColorList || ramp.Count() != 2 || ramp.Order() != 0)
            std::abort();
    } else if (ramp.Kind() == CGradient::kPointRamp) {
        const CGradientPoint* p = ramp.Points();
        for (SInt32 i = 0; i < ramp.Count(); ++i)
            if (!(p[i].position >= 0 && p[i].position <= 1) ||
                (i > 0 && p[i].position < p[i - 1].position))
                std::abort();
    }
    for (int i = -2; i <= 34; ++i) ramp.Lookup(float(i) / 32);
    for (int i = -8; i <= 24; ++i) ramp.InternalLookup(float(i) / 16);
    return 0;
}
