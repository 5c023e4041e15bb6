// Arbitrary runs and dab states through the glow and hue modules' dab procedures: any pixels,
// coverage, mask bytes, mode, opacity, grain and colour, with counts up to the run's length.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "plugins/builtin/GlowBrush/GlowVectors.h"
#include "plugins/builtin/HueBrush/HueVectors.h"

// Nothing here checks the resulting pixels, so a run fails only if a procedure crashes or a
// sanitizer stops it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kHead = 16;
    if (size < kHead) return 0;
    BrushStateRec s;
    SInt32 words[3];
    std::memcpy(words, data, sizeof words);
    s.opacity = words[0];
    s.grain = words[1];
    s.cur_color = UInt32(words[2]);
    // Multiplying by 257 repeats the byte in both halves, so 0 to 255 spans the full 16 bits: 0x80
    // gives 0x8080, 255 gives 65535.
    s.opacity_16447 = UInt16(data[12] * 257);
    s.opacity_516 = UInt16(data[13] * 257);
    s.write_transparency = data[14] & 1;
    const UInt16 mode = data[15] & 0x0F;
    // Each pixel takes 9 bytes: 4 of colour, 4 of mask, 1 of coverage. A 36-byte input gives n = 2
    // and leaves 2 bytes unused; the cap of 512 keeps n within SInt16.
    const size_t n = std::min<size_t>((size - kHead) / 9, 512);
    std::vector<UInt32> dest(n), mask(n);
    std::vector<UInt8> cov(n);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = data + kHead + i * 9;
        std::memcpy(&dest[i], p, 4);
        std::memcpy(&mask[i], p + 4, 4);
        cov[i] = p[8];
    }
    const BrushVectorProc procs[] = {glow_brush::glow_vector,      glow_brush::overlay_vector,
                                     hue_brush::hue_vector,        hue_brush::hue_add_vector,
                                     hue_brush::hue_sat_vector,    hue_brush::sat_add_vector,
                                     hue_brush::val_add_vector,    hue_brush::val_add_sat_sub_vector};
    // The pixels are not reloaded between procedures, so each one starts from what the previous
    // ones left in dest.
    for (BrushVectorProc proc : procs) {
        VectorBrushMessage m{};
        m.flags = mode;
        m.count = SInt16(n);
        m.dest = dest.data();
        m.coverage = cov.data();
        m.mask = mask.data();
        proc(&m, &s);
    }
    return 0;
}
