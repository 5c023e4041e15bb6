// Hostile smart-stroke style files: at most twenty passes are kept, every key ends within its
// field, and a pass without a colour has none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "painting-aids/autopainting/AutoPaintingRecords.h"

using namespace autopainting;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    SmartStrokesStyle s;
    if (!read_smart_style_text(text, s, nullptr)) return 0;
    if (s.pass_count < 0 || s.pass_count > kMaxPasses) std::abort();
    for (int i = 0; i < s.pass_count; ++i) {
        if (strnlen(s.brush_category[i], kKeySize) >= kKeySize || strnlen(s.brush_variant[i], kKeySize) >= kKeySize)
            std::abort();
        if (s.no_color[i] && s.color[i] != 0) std::abort();
    }
    return 0;
}
