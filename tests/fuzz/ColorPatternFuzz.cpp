// Hostile packed colour patterns: any input is read or refused within its bytes, and a pattern
// that reads packs to exactly the bytes it was read from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "editing/text/ColorPattern.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> bytes(data, data + size);
    CColorPattern p;
    const char* cursor = bytes.data();
    if (!p.UnpackData(cursor, long(size))) return 0;
    const long read = long(cursor - bytes.data());
    if (read != p.GetPackedSize() || read > long(size)) std::abort();
    std::vector<char> out(static_cast<size_t>(read));
    char* end = out.data();
    p.PackData(end);
    if (end != out.data() + read || std::memcmp(out.data(), bytes.data(), size_t(read)) != 0)
        std::abort();
    return 0;
}
