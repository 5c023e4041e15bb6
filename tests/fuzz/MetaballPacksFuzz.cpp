// Both liquid layers' packed data read from arbitrary bytes: the first byte picks the format. A
// Liquid Metal read takes no ball the size cannot hold, and what it takes packs again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "plugins/builtin/Metaballs/Metaballs.h"

using namespace liquid_metaballs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t* d = data + 1;
    const size_t n = size - 1;
    if (data[0] & 1) {
        lens_settings s;
        if (unpack_lens(d, n, s) != (n >= kLensPackedSize)) std::abort();
        return 0;
    }
    const pool_memory heap{nullptr, [](int32_t b) { return std::malloc(size_t(b)); }, [](void* b) { std::free(b); }};
    rec_tb* pool = init_rectab(sizeof(metaball), 200, heap);
    if (!pool) return 0;
    metal_settings s;
    ball_list balls;
    if (unpack_metal(d, n, s, balls, pool) == unpack_result::ok) {
        const int32_t count = lcountqueue(balls);
        if (metal_packed_size(count) > n + kMetalTrailer) std::abort();
        std::vector<uint8_t> again(metal_packed_size(count));
        pack_metal(s, balls, again.data());
    }
    dispose_balls(balls, pool);
    term_rectab(pool);
    return 0;
}
