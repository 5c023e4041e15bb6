// Hostile mixer pad files: any bytes are read as the five header lines and the pixels after
// them. A size outside the pad or pixels that stop short leave the pad as it was; the view
// taken stays within the zoom's and the pan's ranges.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "brushes/mixer/CColorMixCanvas.h"
#include "brushes/mixer/MixerFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const MixerPadRead read = read_mixer_pad(data, size, false);
    if (read != MixerPadRead::kRead && read != MixerPadRead::kNothing && read != MixerPadRead::kBadSize &&
        read != MixerPadRead::kTruncated)
        __builtin_trap();
    const float s = g_ColorMixCanvas.Scale();
    const gCRPoint pan = g_ColorMixCanvas.Pan();
    if (!(s >= 0.25f && s <= 8.0f) || !(pan.X() >= 0 && pan.X() <= 1) || !(pan.Y() >= 0 && pan.Y() <= 1))
        __builtin_trap();
    if ((g_ColorMixCanvas.CanvasColor() >> 24) != 0xFF && read == MixerPadRead::kRead) __builtin_trap();
    return 0;
}
