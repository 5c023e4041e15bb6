// Hostile stored lightings: any 702 bytes in file order are swapped and taken as the reader
// takes them (a light count outside 1..20 refused), and the map built from whatever floats they
// hold lights a few normals without reading outside the map or converting out of range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/frameworks/ZoziruvaLighting.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size != sizeof(packed_emap_impasto)) return 0;
    packed_emap_impasto p;
    std::memcpy(p.bytes, data, size);
    swap_packed_emap_impasto(&p);
    SInt16 count;
    std::memcpy(&count, p.bytes + kEmapLightCountAt, 2);
    if (count < 1 || count > CEmap::kMaxLights) return 0;
    CEmap map;
    map.unpack_emap_impasto(&p);
    if (map.light_count < 1 || map.light_count > CEmap::kMaxLights) std::abort();
    if (!map.compute_map() || map.map.size() != size_t(map.map_size) * map.map_size) std::abort();
    const short normals[][2] = {{0, 0}, {-4096, 0}, {4095, 4095}, {-32768, 32767}, {1234, -2000}};
    for (const auto& n : normals) (void)map.render_shaded(n, 0x00808080);
    (void)compute_emap_maximum(map.map.data(), map.map_size);
    UInt32 dest[3] = {0x00406080, 0x00406080, 0x00406080};
    const UInt32 depth[4] = {Zoziruva::kNoDepth, Zoziruva::kNoDepth + 4096, 0xFFFFFFFF, 0};
    Zoziruva::apply_impasto(&map, dest, depth + 1, depth + 1, 3);
    return 0;
}
