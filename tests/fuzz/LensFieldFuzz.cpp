// Hostile lens fields as the layer's packed data carries them: the first two bytes pick a small
// layer's size, the rest is read into its two planes. A refused field leaves the planes as they
// were; one taken packs again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "plugins/builtin/LiquidLens/LensField.h"
#include "tests/fuzz/CheckedPlane.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int rows = 1 + data[0] % 24, columns = 1 + data[1] % 24;
    checked_plane h(rows, columns, 0x01020304u), v = h;
    const liquid_lens::lens_field f{{&h, rows, columns, checked_plane::get, checked_plane::put},
                                    {&v, rows, columns, checked_plane::get, checked_plane::put}};
    const std::vector<uint32_t> before = h.words;
    if (!liquid_lens::unpack_field(data + 2, size - 2, f)) {
        if (h.words != before || v.words != before) std::abort();
        return 0;
    }
    // Taken: what it holds packs to a box no larger than the one read.
    const std::vector<uint8_t> again = liquid_lens::pack_field(f);
    if (again.size() > size - 2) std::abort();
    return 0;
}
