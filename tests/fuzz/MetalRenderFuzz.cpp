// Hostile environment maps and metal layers: the input's first two bytes (big-endian) give the
// length of an 'ENVM' resource as stored, which goes through the resource's byte-order flip and
// the map reader; the rest is a Liquid Metal layer's packed data. The field it carries is read
// into a small layer's (without a sound one, the balls read are summed there) and the layer is
// rendered with whatever map was read, in all three colour modes: no read outside the map, the
// field or the rows, and a map the reader took always renders.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/resources/ResourceFlippers.h"
#include "plugins/builtin/LiquidMetal/MetalRender.h"
#include "tests/fuzz/CheckedPlane.h"

using namespace liquid_metal;
namespace mb = liquid_metaballs;

namespace {

uint32_t beneath(void*, int32_t h, int32_t v) { return uint32_t(h) ^ uint32_t(v); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t map_size = std::min(size - 2, size_t(data[0] << 8 | data[1]));
    std::vector<uint8_t> stored(data + 2, data + 2 + map_size);
    flip_resource(true, FOUR_CHAR_CODE("ENVM"), UInt32(stored.size()), stored.data());
    int rows = 0, columns = 0;
    std::vector<uint32_t> pixels;
    const bool have_map = read_envm(stored.data(), stored.size(), rows, columns, pixels);
    if (have_map && (pixels.size() != size_t(rows) * size_t(columns) || rows < 2 || columns < 2)) std::abort();
    const env_map map{rows, columns, have_map ? pixels.data() : nullptr};

    const mb::pool_memory heap{nullptr, [](int32_t b) { return std::malloc(size_t(b)); }, [](void* b) { std::free(b); }};
    mb::rec_tb* pool = mb::init_rectab(sizeof(mb::metaball), 200, heap);
    if (!pool) return 0;
    mb::metal_settings s;
    mb::ball_list balls;
    mb::unpack_metal(data + 2 + map_size, size - 2 - map_size, s, balls, pool);

    checked_plane field(12, 16), result(12, 16);
    const mb::field_plane f{&field, field.rows, field.columns, checked_plane::get, checked_plane::put};
    // The field the data carries after its balls when it fits the layer, else the balls summed.
    if (restore_field(f, data + 2 + map_size, size - 2 - map_size, balls) && pack_field(f).size() > size) std::abort();
    mb::irect interest{0, 0, 12, 16};
    metal_look look;
    look.map = have_map ? &map : nullptr;
    look.zscale = float(s.global_scale) / 65536.0f * 10;
    look.sample = beneath;
    look.interest = &interest;
    render_rows work;
    const metal_options options{s.show_handles != 0, s.surface_tension != 0};
    for (int32_t refraction : {int32_t(0), int32_t(0x10000), s.global_refraction}) {
        look.refraction = refraction;
        const bool drawn = render_rect(f, result_plane{&result, checked_plane::get, checked_plane::put}, balls, look, options, -3, -2,
                                       40, 30, work);
        if (drawn != have_map) std::abort();
    }
    mb::dispose_balls(balls, pool);
    mb::term_rectab(pool);
    return 0;
}
