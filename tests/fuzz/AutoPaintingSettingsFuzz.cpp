// Hostile auto-painting settings records: only the exact size is taken, every text ends within
// its field, the pass count stays in its room, and what was read packs again to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "painting-aids/autopainting/AutoPaintingRecords.h"

using namespace autopainting;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The record's size from any input: short ones are repeated up to it.
    std::vector<UInt8> bytes(kSettingsRecordSize);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = size ? data[i % size] : 0;
    AutoPaintingSettings s;
    if (s.unpack(data, size) != (size == kSettingsRecordSize)) std::abort();
    if (!s.unpack(bytes.data(), bytes.size())) std::abort();
    if (strnlen(s.brush_category, kKeySize) >= kKeySize || strnlen(s.brush_variant, kKeySize) >= kKeySize) std::abort();
    for (int i = 0; i < kMaxPasses; ++i)
        if (strnlen(s.smart_style.brush_category[i], kKeySize) >= kKeySize) std::abort();
    if (s.stroke_name[0] > kStrokeNameMax || s.smart_style.pass_count > kMaxPasses) std::abort();
    const std::vector<UInt8> once = s.pack();
    AutoPaintingSettings again;
    if (!again.unpack(once.data(), once.size()) || again.pack() != once) std::abort();
    return 0;
}
