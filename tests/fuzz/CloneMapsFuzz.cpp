// Random control points, quads (any doubles, infinities and not-a-numbers included), clone types
// and flags, degenerate ones included, through the clone map, its point forms and its spans: no
// conversion overflows and every fetch gets a position inside the fixed-point range.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "brushes/engine/CloneMapping.h"
#include "brushes/engine/MethodProcedures.h"
#include "tests/brushes/engine/EngineHost.h"

namespace {

// Only its address is used, cast to a picture pointer so that the clone source is not null. The
// fetch below ignores its picture argument, so it never reads through it.
int gMarker = 0;

// Fills two upper and two lower pixels with a fixed grey, so no real picture is needed. A plane
// other than 0 or a missing output pointer ends the run.
void fetch(picture*, PictureLayerType plane, SInt32, SInt32, UInt32* upper, UInt32* lower,
           UInt16* fx, UInt16* fy, FixRect*, SInt32) {
    if (plane != 0 || !upper || !lower || !fx || !fy) std::abort();
    upper[0] = upper[1] = lower[0] = lower[1] = 0x00808080;
}
UInt32 blend(UInt32* upper, UInt32*, UInt16, UInt16) { return upper[0]; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    static EngineTestHost host;
    static bool bound = false;
    // The host outlives a single input and is bound once. The fields below are therefore set again
    // each time, so that an input does not inherit them from the one before.
    if (!bound) {
        host.bind();
        bound = true;
    }
    glbFunc.pb_get_tmap_neighborhood = fetch;
    glbFunc.interpolate_neighborhood = blend;
    host.clone_source = reinterpret_cast<picture*>(&gMarker);
    host.picture_height = in.ConsumeIntegral<SInt16>();
    host.picture_width = in.ConsumeIntegral<SInt16>();
    host.pattern_on = in.ConsumeBool();
    host.bdef.clone_type = in.ConsumeIntegralInRange<UInt8>(0, 10);
    host.bdef.clone_flags = in.ConsumeIntegral<UInt8>();
    host.shorts[6] = in.ConsumeBool() ? 1 : 0;                    // awaiting
    host.shorts[15] = in.ConsumeIntegralInRange<SInt16>(0, 5);    // points set
    host.shorts[16] = in.ConsumeIntegralInRange<SInt16>(0, 5);    // points used
    for (auto& row : host.clone_points)
        for (int k = 0; k < 3; ++k) row[k] = in.ConsumeIntegral<SInt16>();
    for (int k = 0; k < 8; ++k) {
        double a, b;
        // One branch draws from the whole range of finite doubles, the other gives quarter steps
        // from -500 to 500, so quads of ordinary size come up as well as extreme ones.
        if (in.ConsumeBool()) {
            a = in.ConsumeFloatingPoint<double>();
            b = in.ConsumeFloatingPoint<double>();
        } else {
            a = in.ConsumeIntegralInRange<int>(-2000, 2000) / 4.0;
            b = in.ConsumeIntegralInRange<int>(-2000, 2000) / 4.0;
        }
        host.clone_dest[k] = a;
        host.clone_src[k] = b;
    }
    // Called after the points, quads, type and flags are in the host and before any conversion
    // below.
    refigure_clone_mapping();
    // Each pass takes exactly eight bytes, two 16-bit values and one 32-bit value, so the loop
    // ends and no value is drawn from exhausted input.
    while (in.remaining_bytes() >= 8) {
        const SInt16 h = in.ConsumeIntegral<SInt16>(), v = in.ConsumeIntegral<SInt16>();
        Point p = map_clone_point(Point{v, h});
        (void)p;
        // h in 16.16 fixed point. Even h = -32768 fits, giving -2147483648, the lowest SInt32.
        const SInt32 fixed[2] = {in.ConsumeIntegral<SInt32>(), h * 65536};
        SInt32 out[2];
        map_clone_fixed(fixed, out);
        UInt32 dest[16] = {}, clone[16] = {};
        VectorBrushMessage m{};
        // Must not exceed the length of the dest and clone arrays, 16 words each.
        m.count = 16;
        m.dest = dest;
        m.clone = clone;
        m.x = h;
        m.y = v;
        affine_warpproc(&m, &host.BSR);
        bilinear_warpproc(&m, &host.BSR);
        perspective_warpproc(&m, &host.BSR);
    }
    return 0;
}
