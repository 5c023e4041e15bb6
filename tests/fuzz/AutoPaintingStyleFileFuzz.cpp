// Hostile auto-painting style files: any text reads (or is refused) without reading past it,
// the brush keys end within their fields, and the custom style written from what was read reads
// back to the same style.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "painting-aids/autopainting/AutoPaintingRecords.h"

using namespace autopainting;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    AutoPaintingStyle s = reset_style();
    std::string name;
    if (!read_style_text(text, s, &name)) return 0;
    if (strnlen(s.brush_category, kKeySize) >= kKeySize || strnlen(s.brush_variant, kKeySize) >= kKeySize) std::abort();
    const std::string written = custom_style_text(s);
    AutoPaintingStyle back = reset_style();
    if (!read_style_text(written, back, nullptr)) std::abort();
    if (std::strcmp(back.brush_category, s.brush_category) != 0 || std::strcmp(back.brush_variant, s.brush_variant) != 0 ||
        back.custom_stroke_mode != s.custom_stroke_mode || back.shape != s.shape ||
        back.random_pressure != s.random_pressure)
        std::abort();
    return 0;
}
