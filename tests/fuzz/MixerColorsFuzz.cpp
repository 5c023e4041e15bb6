// Hostile mixer colour files: any bytes are read as the swatch lines; only lines with three
// values from 0 to 255 set a swatch, and never more than the 42 there are.
#include <cstddef>
#include <cstdint>

#include "brushes/mixer/CColorMixCanvas.h"
#include "brushes/mixer/MixerFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int taken = read_mixer_colors(reinterpret_cast<const char*>(data), size);
    if (taken < 0 || taken > CColorMixCanvas::SwatchColours::kCount) __builtin_trap();
    for (int i = 0; i < CColorMixCanvas::SwatchColours::kCount; ++i)
        if (CColorMixCanvas::GetSwatchColours().GetColour(uint16_t(i)) > 0xFFFFFFu) __builtin_trap();
    return 0;
}
