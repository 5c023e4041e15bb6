// Arbitrary ChromaScript lines: every line compiles or is refused without writing past the
// compiler's tables, and a line that compiles runs over a small picture pair (the second
// slice any size, even past its picture) changing nothing outside the two slices.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "color/chroma/ChromaEvaluator.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "tests/support/platform/MemoryTesting.h"

namespace {

constexpr short kSide = 12;

// Runs once per process, through the static in the entry point. A failure to set up the tiles is
// remembered there as false, and every input is then skipped.
bool set_up() {
    TestSetPhysicalMemorySize(256L << 20);
    ITileManager* pool = ITileManager::instance();
    if (!pool->init_tiles()) return false;
    pool->SetPhysicalMemoryUsage(20);
    static const ChromaServices services = [] {
        ChromaServices s;
        s.separation_setup = [](const unsigned char*) { return true; };
        s.separation_terminate = [] {};
        // Picks one byte of each word by the low two bits of c: for c = 2 the shift is 16, so
        // 0x00C08040 gives 0xC0.
        s.colorconvertcomponent = [](const UInt32* src, UInt8* dst, long n, short c) {
            for (long i = 0; i < n; ++i) dst[i] = UInt8(src[i] >> (8 * (c & 3)));
        };
        s.current_colour = [] { return UInt32(0x00C08040); };
        s.background_colour = [] { return UInt32(0x00102030); };
        // Grain and arctangent are plain arithmetic on their arguments, so the same input gives
        // the same run each time.
        s.grain_get = [](SInt16 row, SInt16 column, SInt16 count, UInt8* out) {
            for (SInt16 i = 0; i < count; ++i) out[i] = UInt8(row * 7 + column + i);
        };
        s.frac_atan2 = [](SInt16 y, SInt16 x) { return UInt16(y * 4096 + x * 64); };
        return s;
    }();
    install_chroma_services(&services);
    return true;
}

// Copies the picture row by row without gaps, so pixel (y, x) lands at y * width + x, the index
// outside_kept uses.
std::vector<UInt32> pixels(picture* p) {
    std::vector<UInt32> v(size_t(p->width) * size_t(p->height));
    for (short y = 0; y < p->height; ++y) RIP_pb_get(p->pd, y, 0, p->width, v.data() + size_t(y) * size_t(p->width));
    return v;
}

void fill(picture* p, UInt32 seed) {
    for (short y = 0; y < p->height; ++y)
        for (short x = 0; x < p->width; ++x) {
            // The unsigned products wrap by design and scatter the values, so a stray write or a
            // pixel copied from elsewhere is likely to show as a change. The seed makes the two
            // pictures differ.
            const UInt32 v = (seed + UInt32(y) * 2654435761u + UInt32(x) * 40503u) * 2246822519u;
            RIP_pb_put(p->pd, y, x, 1, &v);
        }
}

// Whether every pixel outside the slice is as it was.
bool outside_kept(picture* p, const std::vector<UInt32>& before, short top, short left, short bottom, short right) {
    const std::vector<UInt32> after = pixels(p);
    for (short y = 0; y < p->height; ++y)
        for (short x = 0; x < p->width; ++x) {
            // The bounds are half open: row bottom and column right already count as outside and
            // must be unchanged.
            const bool inside = y >= top && y < bottom && x >= left && x < right;
            const size_t i = size_t(y) * size_t(p->width) + size_t(x);
            if (!inside && after[i] != before[i]) return false;
        }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = set_up();
    if (!ready || size < 6) return 0;
    // The slices: the first inside a 12 x 12 picture, the second anywhere over a smaller one.
    const short t1 = data[0] % kSide, l1 = data[1] % kSide;
    // The slice is never empty and never leaves the picture. With t1 = 11 the divisor is 1, the
    // remainder 0 and b1 = 12; since t1 is at most 11, the divisor can't be zero.
    const short b1 = short(t1 + 1 + data[2] % (kSide - t1)), r1 = short(l1 + 1 + data[3] % (kSide - l1));
    const short h2 = short(1 + data[4] % 8), w2 = short(1 + data[5] % 8);
    std::vector<element> line;
    // Three bytes make one element, and one or two left over are ignored. A size of 6 to 8 gives
    // an empty line, which still goes to parse2.
    for (size_t at = 6; at + 2 < size && line.size() < 600; at += 3) {
        // The high byte comes first: 0x01 0x02 gives 258.
        const SInt16 value = SInt16(data[at + 1] << 8 | data[at + 2]);
        // Only elements of code 5 carry this label, a single letter from 'a' to 'i'; the others
        // get an empty one.
        const char label[2] = {char('a' + data[at + 2] % 9), 0};
        line.push_back(make_element(SInt16(data[at] % 96), value, data[at] % 96 == 5 ? label : ""));
    }
    const channel_operation* code = nullptr;
    short count = 0;
    if (!parse2(line, &code, &count)) return 0;
    if (count < 0 || count > kChromaMaxInstructions || (count > 0 && !code)) std::abort();
    canvas* first = make_picture(kSide, kSide, "", 0, false);
    canvas* second = make_picture(h2, w2, "", 0, false);
    if (!first || !second) std::abort();
    fill(first, 1);
    fill(second, 2);
    // Taken after the fills and before evaluate, as the state that outside_kept compares with.
    const std::vector<UInt32> before1 = pixels(first), before2 = pixels(second);
    const pic_slice s1 = make_slice(first, t1, l1, b1, r1);
    // The second slice has the first one's size. Its corner lies inside its picture, as data[4] %
    // 4 never exceeds data[4] % 8, but its end may not: data[4] = 7 gives h2 = 8 and t2 = 3, and a
    // first slice 12 rows high then puts the bottom at 15.
    const short t2 = short(data[4] % 4), l2 = short(data[5] % 4);
    const pic_slice s2 = make_slice(second, t2, l2, short(t2 + (b1 - t1)), short(l2 + (r1 - l1)));
    // An odd size passes the second slice and an even one passes null, so both forms are run.
    evaluate(&s1, size % 2 ? &s2 : nullptr, code, count);
    if (!outside_kept(first, before1, t1, l1, b1, r1)) std::abort();
    if (!outside_kept(second, before2, t2, l2, short(t2 + (b1 - t1)), short(l2 + (r1 - l1)))) std::abort();
    dispose_picture(first);
    dispose_picture(second);
    return 0;
}
