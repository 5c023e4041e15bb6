// Hostile 'PFKY' resources: only one of 256 bytes is read, each slot's name at most 63
// characters; the slots written back and read again are the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/resources/ResourceFlippers.h"
#include "commands/legacy/FunctionKeys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> stored(data, data + size);
    flip_resource(true, 'PFKY', UInt32(stored.size()), stored.data());
    unsigned char slots[kFunctionKeySlots][kFunctionKeySlotSize];
    std::memset(slots, 0xEE, sizeof slots);
    const bool read = read_fkey_resource(stored.data(), stored.size(), slots);
    if (read != (size == kFunctionKeyResourceSize)) std::abort();
    if (!read) {
        for (const auto& slot : slots)
            for (unsigned char b : slot)
                if (b != 0xEE) std::abort();  // untouched
        return 0;
    }
    for (const auto& slot : slots)
        if (slot[0] > kFunctionKeySlotSize - 1) std::abort();
    unsigned char written[kFunctionKeyResourceSize];
    write_fkey_resource(slots, written);
    unsigned char again[kFunctionKeySlots][kFunctionKeySlotSize];
    if (!read_fkey_resource(written, sizeof written, again) || std::memcmp(again, slots, sizeof slots) != 0) std::abort();
    return 0;
}
