#include "editing/resample/Quantize.h"

#include <algorithm>
#include <array>
#include <new>
#include <vector>

namespace {

std::vector<UInt32> gHistogram;
short gBits = 0;

struct Box {
    std::array<int, 3> low, high;  // red, green, blue in histogram units, inclusive
    UInt64 population = 0;
};

size_t cell(int r, int g, int b) {
    return (size_t(r) << (2 * gBits)) | (size_t(g) << gBits) | size_t(b);
}

template <class Visit>
void each_cell(const Box& box, Visit visit) {
    for (int r = box.low[0]; r <= box.high[0]; ++r)
        for (int g = box.low[1]; g <= box.high[1]; ++g)
            for (int b = box.low[2]; b <= box.high[2]; ++b)
                if (const UInt32 n = gHistogram[cell(r, g, b)])
                    visit(std::array<int, 3>{r, g, b}, n);
}

// The box narrowed to the cells that hold colours, with its population; false when empty.
bool shrink(Box& box) {
    Box tight{{255, 255, 255}, {0, 0, 0}, 0};
    each_cell(box, [&tight](const std::array<int, 3>& c, UInt32 n) {
        for (int k = 0; k < 3; ++k) {
            tight.low[k] = std::min(tight.low[k], c[k]);
            tight.high[k] = std::max(tight.high[k], c[k]);
        }
        tight.population += n;
    });
    if (!tight.population) return false;
    box = tight;
    return true;
}

int longest_side(const Box& box) {
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (box.high[k] - box.low[k] > box.high[axis] - box.low[axis]) axis = k;
    return axis;
}

// Cuts the box across its longest side where half its population lies on each side.
void split(Box& box, Box& other) {
    const int axis = longest_side(box);
    std::vector<UInt64> slab(size_t(box.high[axis] - box.low[axis] + 1), 0);
    each_cell(box, [&](const std::array<int, 3>& c, UInt32 n) {
        slab[size_t(c[axis] - box.low[axis])] += n;
    });
    UInt64 sum = 0;
    size_t cut = 0;
    while (cut + 1 < slab.size() - 1 && (sum + slab[cut]) * 2 < box.population) sum += slab[cut++];
    other = box;
    box.high[axis] = box.low[axis] + int(cut);
    other.low[axis] = box.high[axis] + 1;
    shrink(box);
    shrink(other);
}

UInt16 mean_channel(double weighted, UInt64 population) {
    const double top = double((1 << gBits) - 1);
    const double byte = top > 0 ? weighted / double(population) * 255.0 / top : 0;
    return UInt16(UInt16(byte + 0.5) * 257);
}

}  // namespace

OSErr init_quantize(short bits) {
    if (bits < 1 || bits > 8) return paramErr;
    try {
        gHistogram.assign(size_t(1) << (3 * bits), 0u);
    } catch (const std::bad_alloc&) {
        gHistogram.clear();
        gBits = 0;
        return memFullErr;
    }
    gBits = bits;
    return noErr;
}

void add_popularity(const UInt32* pixels, long count, short bits) {
    if (!pixels || bits != gBits || gHistogram.empty()) return;
    const int shift = 8 - bits;
    for (long i = 0; i < count; ++i) {
        const UInt32 p = pixels[i];
        UInt32& n = gHistogram[cell(int((p >> 16) & 0xFF) >> shift, int((p >> 8) & 0xFF) >> shift,
                                    int(p & 0xFF) >> shift)];
        if (n != 0xFFFFFFFFu) ++n;
    }
}

short do_median_cut(ColorTable** table, short colours, short bits, short first) {
    if (!table || !*table || bits != gBits || gHistogram.empty() || first < 0 || first > 255)
        return 0;
    const int top = (1 << bits) - 1;
    const int room = std::min<int>(colours, 256 - first);
    std::vector<Box> boxes;
    Box all{{0, 0, 0}, {top, top, top}, 0};
    if (room > 0 && shrink(all)) boxes.push_back(all);
    while (int(boxes.size()) < room) {
        // The most populous box that still spans more than one cell.
        Box* widest = nullptr;
        for (Box& b : boxes) {
            const int axis = longest_side(b);
            if (b.high[axis] > b.low[axis] && (!widest || b.population > widest->population))
                widest = &b;
        }
        if (!widest) break;
        Box other;
        split(*widest, other);
        boxes.push_back(other);
    }
    ColorTable& t = **table;
    for (size_t i = 0; i < boxes.size(); ++i) {
        std::array<double, 3> sum{0, 0, 0};
        each_cell(boxes[i], [&sum](const std::array<int, 3>& c, UInt32 n) {
            for (int k = 0; k < 3; ++k) sum[k] += double(c[k]) * n;
        });
        ColorSpec& spec = t.ctTable[size_t(first) + i];
        spec.value = short(first + short(i));
        spec.rgb = RGBColor{mean_channel(sum[0], boxes[i].population),
                            mean_channel(sum[1], boxes[i].population),
                            mean_channel(sum[2], boxes[i].population)};
    }
    t.ctSize = short(first + short(boxes.size()) - 1);
    return short(boxes.size());
}

void term_quantize() {
    gHistogram.clear();
    gHistogram.shrink_to_fit();
    gBits = 0;
}
