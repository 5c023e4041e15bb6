// Hostile custom style files, read as the custom style is: what reads is written again in the
// custom file's own form and reads back to the same texts, numbers and switches (texts escaped).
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
    if (!read_style_text(text, s, nullptr)) return 0;
    const std::string once = custom_style_text(s);
    AutoPaintingStyle back = reset_style();
    if (!read_style_text(once, back, nullptr)) std::abort();
    if (std::strcmp(back.brush_category, s.brush_category) != 0 || std::strcmp(back.brush_variant, s.brush_variant) != 0 ||
        back.edge_effect != s.edge_effect || back.color_scheme != s.color_scheme || back.paper != s.paper ||
        back.smart_stroke_style != s.smart_stroke_style || back.random_length != s.random_length ||
        back.random_rotation != s.random_rotation)
        std::abort();
    return 0;
}
