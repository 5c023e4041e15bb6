// Hostile golden-ratio and layout grid records, as the document's 'GGIO' and 'LGIO' records and as
// the 'GGPS' and 'LGPS' presets: what is taken in lies within the palettes' ranges with finite
// sizes, offsets and angles, and draws a bounded number of segments.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "document/canvas/Canvas.h"
#include "painting-aids/grids/CompositionGridDrawing.h"
#include "painting-aids/presets/PresetRecords.h"

namespace {

// Raised by count for each segment drawn. Both checks set it to zero before drawing, so the limit
// applies to one grid alone.
long gSegments = 0;
void count(void*, long*, long*, unsigned long, long) { ++gSegments; }

// Repeats the input until the record is full: three bytes a b c fill eight as a b c a b c a b, so
// even a short input reaches every field. With no bytes left the record is all zeros. T must be
// trivially copyable for the memcpy.
template <typename T>
T from(const uint8_t* data, size_t size) {
    T out;
    std::vector<uint8_t> bytes(sizeof out);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = size ? data[i % size] : 0;
    std::memcpy(&out, bytes.data(), sizeof out);
    return out;
}

bool angle_kept(double a) { return std::isfinite(a) && a >= 0 && a <= kGridTwoPi; }

// The size test is a negated "within range" because not-a-number fails every comparison: it is
// caught here, while size < min || size > max would let it through.
void check(const GoldenGridParam& g) {
    if (g.orientation < 0 || g.orientation > 7 || !(g.size >= kGridSizeMin && g.size <= kGridSizeMax) ||
        !angle_kept(g.angle) || !std::isfinite(g.offset_x) || !std::isfinite(g.offset_y) || g.opacity < 0 ||
        g.opacity > kGridOpacityMax || g.levels < 0 || g.levels > kGoldenLevelsMax)
        std::abort();
    // The copy is switched on, so the grid is drawn whatever the record says about showing it.
    GoldenGridParam shown = g;
    shown.shown = 1;
    gSegments = 0;
    draw_golden_grid(shown, 2000, 1500, nullptr, count);
    if (gSegments > 4 + 3 + kGoldenLevelsMax * 200) std::abort();
}

void check(const LayoutGridParam& g) {
    if (g.vertical_divisions < 0 || g.vertical_divisions > kLayoutDivisionsMax || g.horizontal_divisions < 0 ||
        g.horizontal_divisions > kLayoutDivisionsMax || !(g.vertical_size >= kGridSizeMin && g.vertical_size <= kGridSizeMax) ||
        !(g.horizontal_size >= kGridSizeMin && g.horizontal_size <= kGridSizeMax) || !angle_kept(g.angle) ||
        !std::isfinite(g.offset_x) || !std::isfinite(g.offset_y) || g.opacity < 0 || g.opacity > kGridOpacityMax)
        std::abort();
    LayoutGridParam shown = g;
    shown.shown = 1;
    gSegments = 0;
    draw_layout_grid(shown, 2000, 1500, nullptr, count);
    // Divisions of n are allowed n + 1 lines in each direction, both outer edges included: 4
    // divisions make 5 lines.
    if (gSegments > 2 * (kLayoutDivisionsMax + 1)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t kind = data[0] % 4;
    // The first byte picks the reader and is not part of the record. The size was checked above,
    // so it can't wrap below zero, though it may become zero, which from accepts.
    ++data, --size;
    switch (kind) {
        case 0: check(golden_grid_from_record(from<RIFF_Golden_Grid>(data, size))); break;
        case 1: check(layout_grid_from_record(from<RIFF_Layout_Grid>(data, size))); break;
        case 2: {
            GoldenGridParam g;
            // A preset is applied onto an existing parameter set, and the check covers the whole
            // result, not only what the preset supplies.
            apply_golden_grid_preset(from<GoldenGridPreset>(data, size), g);
            check(g);
            break;
        }
        default: {
            LayoutGridParam g;
            apply_layout_grid_preset(from<LayoutGridPreset>(data, size), g);
            check(g);
            break;
        }
    }
    return 0;
}
