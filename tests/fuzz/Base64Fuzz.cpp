// Hostile Base64: any text decodes within the capacity given (a buffer too small is counted,
// never written past), and any bytes encode, with each flag, into no more than the required
// length and decode back to themselves.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    const unsigned long flags = data[0] & 3;
    const auto* text = reinterpret_cast<const char*>(data + 1);
    const int n = int(size - 1);

    int counted = 0;
    Base64Decode(text, n, nullptr, &counted);
    if (counted < 0 || counted > n * 3 / 4 + 3) std::abort();
    // Exactly the counted capacity is enough; one less is refused. (The buffers are one longer
    // than the capacity given, so that even an empty one is there.)
    std::vector<unsigned char> exact(static_cast<size_t>(counted) + 1);
    int capacity = counted;
    if (!Base64Decode(text, n, exact.data(), &capacity) || capacity != counted) std::abort();
    if (counted > 0) {
        std::vector<unsigned char> small(static_cast<size_t>(counted));
        capacity = counted - 1;
        if (Base64Decode(text, n, small.data(), &capacity)) std::abort();
    }

    const int required = Base64EncodeGetRequiredLength(n, flags);
    std::vector<char> encoded(static_cast<size_t>(required) + 1);
    int length = required;
    if (!Base64Encode(data + 1, n, encoded.data(), &length, flags) || length > required) std::abort();
    std::vector<unsigned char> back(size_t(n) + 1);
    int got = int(back.size());
    if (!Base64Decode(encoded.data(), length, back.data(), &got) || got != n ||
        (n > 0 && std::memcmp(back.data(), data + 1, size_t(n)) != 0))
        std::abort();
    return 0;
}
