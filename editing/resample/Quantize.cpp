/*
 * Reduces colours to a palette and maps pixels onto it. init_quantize and add_popularity count
 * pixels into a histogram cube; do_median_cut splits that cube into boxes, ranked by population
 * and chosen axis by extent in UVW space, and writes one colour per box. compute_itable fills a
 * second cube with palette indices for direct lookup. diffusion_setup takes that cube,
 * diffusion_calc then dithers one row per call from the top, and diffusion_term ends the run.
 * Histogram, boxes and error rows are shared by the whole file, so only one histogram and one
 * dithering run exist at a time.
 */
#include "editing/resample/Quantize.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/core/MacMemory.h"

namespace {

// The histogram and its geometry.
std::vector<UInt16> gHistogram;
// 0 means there is no histogram; a caller's bits must match this before the counts are touched.
short gBits = 0;
// Kept equal to the sum of the cells, since the root box takes it as its population.
UInt32 gTotal = 0;
long gDope[3] = {0, 0, 0};  // strides of red, green and blue
// With 5 bits n is 32, so a cell is 8 wide and its half is 4; with 8 bits the half is 0.
int gC256 = 0, gC128 = 0;   // 256 / n and 128 / n

// A block of histogram cells with low and high both inclusive. It is a leaf until split_box sets
// left and right, which point into gPool.
struct Box {
    UInt8 low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
    SInt8 axis = -1;
    bool splittable = false;
    Box* left = nullptr;
    Box* right = nullptr;
    SInt32 population = 0;
    SInt32 cost = 0;
};

// Must not grow during a cut, because the tree holds raw pointers to its elements.
std::vector<Box> gPool;
size_t gNextBox = 0;
std::vector<short> gWritten;  // the entries of the last cut, leaf by leaf

Box* new_box() { return gNextBox < gPool.size() ? &gPool[gNextBox++] : nullptr; }

// The pixels of the box's cells at index i along axis a.
long slab(const Box& b, int a, int i) {
    const int a1 = (a + 1) % 3, a2 = (a + 2) % 3;
    long sum = 0;
    for (int j = b.low[a1]; j <= b.high[a1]; ++j)
        for (int k = b.low[a2]; k <= b.high[a2]; ++k)
            sum += gHistogram[size_t(i * gDope[a] + j * gDope[a1] + k * gDope[a2])];
    return sum;
}

// Trims empty slabs from both ends of axis a, so the population stays right. The second loop needs
// no bound: it stops at the latest at lo, which the first loop found occupied.
void squeeze_box(Box& b, int a) {
    int lo = b.low[a], hi = b.high[a];
    while (lo <= hi && slab(b, a, lo) == 0) ++lo;
    if (lo > hi) return;  // nothing in the box: it keeps its ranges
    while (slab(b, a, hi) == 0) --hi;
    b.low[a] = UInt8(lo);
    b.high[a] = UInt8(hi);
}

// What a cut along a leaves inside: the population less the larger end slab.
long calc_1D_inner(const Box& b, int a) {
    const long low = slab(b, a, b.low[a]);
    // With two slabs the far one is the population less the near one, which saves a sum. For slabs
    // of 10, 50 and 40 the ends are 10 and 40, and the result is 100 − 40 = 60.
    const long high = b.high[a] - b.low[a] + 1 > 2 ? slab(b, a, b.high[a]) : b.population - low;
    return b.population - std::max(low, high);
}

// The box's length along each axis, measured in U, V, W between the centre moved to either end.
void calculate_box_UVW(const Box& b, float length[3]) {
    float centre[3], low[3], high[3];
    for (int k = 0; k < 3; ++k) {
        // Below 8 bits this is the midpoint of the two ends: cells 0 to 31 at 5 bits give ends of
        // 0 and 248/255 and a centre of 124/255.
        centre[k] = float(double(float(b.low[k] + b.high[k]) * float(gC128)) / 255.0);
        low[k] = float(double(float(b.low[k]) * float(gC256)) / 255.0);
        high[k] = float(double(float(b.high[k]) * float(gC256)) / 255.0);
    }
    for (int a = 0; a < 3; ++a) {
        float p[3] = {centre[0], centre[1], centre[2]}, q[3] = {centre[0], centre[1], centre[2]};
        p[a] = low[a];
        q[a] = high[a];
        float U1, V1, W1, U2, V2, W2;
        RGB_to_UVW(p[0], p[1], p[2], &U1, &V1, &W1);
        RGB_to_UVW(q[0], q[1], q[2], &U2, &V2, &W2);
        length[a] = UVW_distance(U1, V1, W1, U2, V2, W2);
    }
}

void calc_cost(Box& b) {
    float length[3];
    calculate_box_UVW(b, length);
    long inner[3] = {0, 0, 0};
    float score[3] = {-1, -1, -1};
    for (int a = 0; a < 3; ++a) {
        // An axis one cell thick cannot be cut; its score stays −1 and never beats best.
        if (b.high[a] <= b.low[a]) continue;
        inner[a] = calc_1D_inner(b, a);
        score[a] = length[a] * float(inner[a]);
    }
    int axis = -1;
    float best = -1;
    // Only a strictly greater score wins, so a tie goes to red before green and green before blue.
    for (int a = 0; a < 3; ++a)
        if (score[a] > best) {
            best = score[a];
            axis = a;
        }
    b.axis = SInt8(axis);
    if (axis < 0) {
        b.cost = 0;
        b.splittable = false;
        return;
    }
    // Zero when any axis is one cell thick. Inner counts of 4, 9 and 1 with green chosen cost 9 +
    // 14 + 6 = 29; the cap at gTotal keeps the root from swamping the other terms.
    const float root = std::sqrt(float(inner[0]) * float(inner[1]) * float(inner[2]));
    b.cost = SInt32(inner[axis] + inner[0] + inner[1] + inner[2] +
                    long(std::trunc(std::min(root, float(gTotal)))));
}

// A new leaf of the given ranges and population, squeezed and priced.
void make_leaf(Box& b, const UInt8 low[3], const UInt8 high[3], SInt32 population) {
    std::memcpy(b.low, low, 3);
    std::memcpy(b.high, high, 3);
    b.population = population;
    b.splittable = true;
    b.left = b.right = nullptr;
    // Each axis is trimmed over ranges the earlier ones have already narrowed.
    for (int a = 0; a < 3; ++a) squeeze_box(b, a);
    // Has to follow the setting of splittable, which it clears for a box of a single cell.
    calc_cost(b);
}

// Searches the whole tree afresh for each cut. Null means no leaf can be split, and on equal cost
// the right-hand one wins.
Box* biggest_leaf(Box* node) {
    if (!node) return nullptr;
    if (!node->left && !node->right) return node->splittable ? node : nullptr;
    Box* l = biggest_leaf(node->left);
    Box* r = biggest_leaf(node->right);
    if (!l) return r;
    if (!r) return l;
    return r->cost < l->cost ? l : r;
}

bool split_box(Box& b) {
    const int a = b.axis;
    // Clearing the flag keeps this leaf from being offered again, which lets the loop in
    // do_median_cut end.
    if (a < 0 || b.low[a] == b.high[a]) {
        b.splittable = false;
        return false;
    }
    const long half = b.population / 2;
    int s = b.high[a];
    long sum = 0, prev = 0;
    for (int i = b.low[a]; i <= b.high[a]; ++i) {
        prev = sum;
        sum += slab(b, a, i);
        if (sum > half) {
            s = i;
            break;
        }
    }
    // Steps back one slab when the left box would take everything. Slabs of 10, 20 and 70 have a
    // half of 50, which the sum passes only at the last slab, so the cut moves back and leaves 30
    // and 70.
    if ((sum == b.population && s > b.low[a]) || s == b.high[a]) {
        --s;
        sum = prev;
    }
    Box* l = new_box();
    Box* r = l ? new_box() : nullptr;
    if (!l || !r) {  // not reachable with a pool of 2c + 5 boxes
        b.splittable = false;
        return false;
    }
    UInt8 high[3] = {b.high[0], b.high[1], b.high[2]}, low[3] = {b.low[0], b.low[1], b.low[2]};
    high[a] = UInt8(s);
    make_leaf(*l, b.low, high, SInt32(sum));
    low[a] = UInt8(s + 1);
    make_leaf(*r, low, b.high, SInt32(b.population - sum));
    b.left = l;
    b.right = r;
    return true;
}

// Stretches cell positions 0 to n − 1 over 0 to 255: a mean of 15.5 with n = 32 gives 127.5 + 0.5,
// so 128. n is at least 2, as bits is at least 1.
UInt8 leaf_channel(double mean, int n) {
    return UInt8(std::min(255.0, std::trunc(mean * 255.0 / double(n - 1) + 0.5)));
}

// The leaf's colour: black or white at the cube's corners, a cell's centre when one cell holds
// more than 40 % of it, else its weighted mean.
void leaf_colour(const Box& b, UInt8 rgb[3]) {
    const int n = 1 << gBits;
    // Touching the corner cell is enough, whatever else the box holds. Black is tested first, so a
    // box spanning the whole cube turns black.
    if (b.low[0] == 0 && b.low[1] == 0 && b.low[2] == 0) {
        rgb[0] = rgb[1] = rgb[2] = 0;
        return;
    }
    if (b.high[0] == n - 1 && b.high[1] == n - 1 && b.high[2] == n - 1) {
        rgb[0] = rgb[1] = rgb[2] = 255;
        return;
    }
    const long dominant = (4L * b.population) / 10;
    double sum[3] = {0, 0, 0};
    for (int r = b.low[0]; r <= b.high[0]; ++r)
        for (int g = b.low[1]; g <= b.high[1]; ++g)
            for (int bl = b.low[2]; bl <= b.high[2]; ++bl) {
                const long count = gHistogram[size_t(r * gDope[0] + g * gDope[1] + bl * gDope[2])];
                // The first such cell in red, green, blue order wins. A population of 100 needs a
                // count of 41; below 3 the limit is 0 and the first occupied cell is taken. Cell
                // 10 at 5 bits becomes 10 * 8 + 4 = 84.
                if (count > dominant) {
                    rgb[0] = UInt8(r * gC256 + gC128);
                    rgb[1] = UInt8(g * gC256 + gC128);
                    rgb[2] = UInt8(bl * gC256 + gC128);
                    return;
                }
                sum[0] += double(r) * double(count);
                sum[1] += double(g) * double(count);
                sum[2] += double(bl) * double(count);
            }
    for (int k = 0; k < 3; ++k) rgb[k] = b.population > 0 ? leaf_channel(sum[k] / b.population, n) : 0;
}

// next climbs from the first entry of the range and down descends from the last.
struct Writer {
    ColorTable* table;
    short next, down;
    bool downward = false;
};

void format_tree(const Box* node, Writer& w) {
    if (!node) return;
    if (node->left || node->right) {
        format_tree(node->left, w);
        format_tree(node->right, w);
        return;
    }
    // For 200 colours from entry 0 the leaves fill 0 to 127, then 199 down to 128. From a first
    // entry above 128 they only climb.
    if (!w.downward && w.next == 128) w.downward = true;
    const short entry = w.downward ? w.down-- : w.next++;
    UInt8 rgb[3];
    leaf_colour(*node, rgb);
    RGBColor& c = w.table->ctTable[entry].rgb;
    c.red = UInt16(rgb[0] << 8);
    c.green = UInt16(rgb[1] << 8);
    c.blue = UInt16(rgb[2] << 8);
    // Stays within the room do_median_cut reserved, as there are never more leaves than colours.
    gWritten.push_back(entry);
}

// Error diffusion state.
struct Diffusion {
    // Kept rather than copied, so the handle has to stay valid until diffusion_term.
    Handle itab = nullptr;
    short width = 0;
    std::vector<SInt16> cells;   // nine rows: red, green, blue each current, next, after next
    std::vector<SInt16> palette;  // 256 x 3 12-bit components
    // Pointers into cells; diffusion_calc rotates them instead of moving the data.
    SInt16* rows[3][3] = {};
};
Diffusion gDiffusion;

}  // namespace

bool init_quantize(short bits) {
    // Cleared before the checks, so a failed call leaves no histogram behind.
    gHistogram.clear();
    gBits = 0;
    gTotal = 0;
    if (bits < 1 || bits > 8) return false;
    try {
        gHistogram.assign(size_t(1) << (3 * bits), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    gBits = bits;
    return true;
}

void add_popularity(const UInt32* pixels, long count, short bits) {
    if (!pixels || count <= 0 || bits != gBits || gHistogram.empty()) return;
    const int shift = 8 - bits;
    // Drops the low bits of each channel. At 5 bits 0xFF8040 falls in cells 31, 16 and 8, index 31
    // * 1024 + 16 * 32 + 8 = 32264, the order that the strides in do_median_cut expect.
    const UInt32 mask = (0xFFu >> shift) << shift;
    UInt32 full = 0;
    for (long i = 0; i < count; ++i) {
        const UInt32 p = pixels[i];
        const size_t cell = (size_t(((p >> 16) & mask) >> shift) << (2 * bits)) |
                            (size_t(((p >> 8) & mask) >> shift) << bits) | size_t((p & mask) >> shift);
        UInt16& n = gHistogram[cell];
        // A full cell stays at 65535 instead of wrapping to 0, and its surplus pixels are left out
        // of gTotal as well.
        if (n == 0xFFFF)
            ++full;
        else
            ++n;
    }
    gTotal += UInt32(count) - full;
}

void term_quantize() {
    gHistogram.clear();
    gHistogram.shrink_to_fit();
    gBits = 0;
    gTotal = 0;
}

UInt32 total_popularity() { return gTotal; }

UInt16 popularity_of(long cell) {
    return cell >= 0 && size_t(cell) < gHistogram.size() ? gHistogram[size_t(cell)] : 0;
}

bool do_median_cut(ColorTable** table, short first, short colours, short bits) {
    // Emptied before the checks, so median_cut_entries reports nothing after a failed cut.
    gWritten.clear();
    if (!table || !*table || bits != gBits || gHistogram.empty() || colours < 1 || first < 0 ||
        first + colours > 256)
        return false;
    const int n = 1 << bits;
    gDope[0] = long(n) * n;
    gDope[1] = n;
    gDope[2] = 1;
    gC256 = 256 / n;
    gC128 = 128 / n;
    try {
        // A tree with c leaves uses 2c − 1 boxes, which fits this pool.
        gPool.assign(size_t(2 * colours + 5), Box{});
        gWritten.reserve(size_t(colours));
    } catch (const std::bad_alloc&) {
        gPool.clear();
        return false;
    }
    gNextBox = 0;
    Box* root = new_box();
    const UInt8 low[3] = {0, 0, 0}, high[3] = {UInt8(n - 1), UInt8(n - 1), UInt8(n - 1)};
    make_leaf(*root, low, high, SInt32(gTotal));
    // Each pass adds a leaf or retires one, so the loop ends, possibly with fewer leaves than
    // colours; the table entries left over keep their old values.
    for (int made = 1; made < colours;) {
        Box* leaf = biggest_leaf(root);
        if (!leaf) break;
        if (split_box(*leaf)) ++made;
    }
    Writer w{*table, first, short(first + colours - 1)};
    format_tree(root, w);
    gPool.clear();
    gPool.shrink_to_fit();
    return true;
}

// With null entries only the count is returned, still limited by room; a negative room counts as
// 0.
short median_cut_entries(short* entries, short room) {
    const short n = short(std::min<size_t>(gWritten.size(), size_t(std::max<short>(room, 0))));
    if (entries) std::copy_n(gWritten.begin(), n, entries);
    return n;
}

// Cuts into a temporary table and replaces the record of the last cut. The colours come out in
// tree order, not index order, and out needs room for the full number asked for.
short median_cut_colours(short colours, short bits, UInt32* out) {
    if (!out || colours < 1 || colours > 256) return 0;
    std::unique_ptr<ColorTable> table(new (std::nothrow) ColorTable);
    if (!table) return 0;
    ColorTable* t = table.get();
    if (!do_median_cut(&t, 0, colours, bits)) return 0;
    short entries[256];
    const short n = median_cut_entries(entries, colours);
    for (short i = 0; i < n; ++i) {
        const RGBColor& c = t->ctTable[entries[i]].rgb;
        out[i] = UInt32(c.red >> 8) << 16 | UInt32(c.green >> 8) << 8 | UInt32(c.blue >> 8);
    }
    return n;
}

bool compute_itable(ColorTable** table, Handle itab, short resolution) {
    if (!table || !*table || !itab || resolution < 3 || resolution > 6) return false;
    const int r = resolution, k = 1 << r, side = k + 2;
    const long cells = long(k) * k * k;
    // Done before *itab is used for the table, since resizing can move the block.
    SetHandleSize(itab, itab_size(resolution));
    if (MemError() != noErr || !*itab) return false;
    std::vector<UInt16> grid;
    // Every cell is queued at most once, so a whole cube of entries never wraps onto pending ones.
    std::vector<long> queue;
    try {
        // 0x7FFF forms a rim one cell thick around the cube, and 0x8000 marks a cell without a
        // colour. The flood enters only 0x8000 cells, so it stops at the rim without range checks.
        grid.assign(size_t(side) * side * side, 0x7FFF);
        queue.resize(size_t(cells));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const long sr = long(side) * side, sg = side;
    for (int R = 1; R <= k; ++R)
        for (int G = 1; G <= k; ++G)
            for (int B = 1; B <= k; ++B) grid[size_t(R * sr + G * sg + B)] = 0x8000;
    auto* t = reinterpret_cast<ITab*>(*itab);
    UInt8* indices = t->iTTable;
    UInt8* block = indices + cells;
    std::memset(block, 0, 6);
    const ColorTable& ct = **table;
    const int last = std::min<int>(ct.ctSize, 255);
    long head = 0, tail = 0;
    const int shift = 16 - r;
    for (int i = 0; i <= last; ++i) {
        const RGBColor& c = ct.ctTable[i].rgb;
        // The shift keeps the top r bits and the + 1 steps over the rim: at r = 5 a red of 0x8400
        // gives 16, so plane 17.
        const long cell = long((c.red >> shift) + 1) * sr + long((c.green >> shift) + 1) * sg + ((c.blue >> shift) + 1);
        UInt16& v = grid[size_t(cell)];
        // The first entry to reach a cell keeps it; a later one in the same cell is not queued.
        if (v == 0x8000) {
            v = UInt16(i);
            queue[size_t(tail++)] = cell;
            block[3 + i] = UInt8(i);
        } else {
            const int j = v;
            block[3 + i] = UInt8(j);
            block[3 + j] = UInt8(i);
            ++block[0];
        }
    }
    const long steps[6] = {-sg, -1, sg, 1, -sr, sr};
    // Spreads breadth first from all seeds at once, so a cell takes an entry that is the fewest
    // single-cell steps away; queue order, then step order, settles ties.
    while (head < tail) {
        const long cell = queue[size_t(head++)];
        const UInt16 colour = grid[size_t(cell)];
        for (long d : steps) {
            UInt16& v = grid[size_t(cell + d)];
            if (v != 0x8000) continue;
            v = colour;
            queue[size_t(tail++)] = cell + d;
        }
    }
    t->iTabSeed = ct.ctSeed;
    t->iTabRes = resolution;
    long out = 0;
    // Leaves out the rim and runs red slowest and blue fastest, the order in which diffusion_calc
    // builds its index.
    for (int R = 1; R <= k; ++R)
        for (int G = 1; G <= k; ++G)
            for (int B = 1; B <= k; ++B) indices[out++] = UInt8(grid[size_t(R * sr + G * sg + B)]);
    return true;
}

bool diffusion_setup(short width, ColorTable** table, Handle itab) {
    // Ends any earlier run first, so after a failed setup diffusion_calc does nothing.
    diffusion_term();
    if (!table || !*table || !itab || !*itab || width < 1 || GetHandleSize(itab) < 1000) return false;
    const short r = reinterpret_cast<const ITab*>(*itab)->iTabRes;
    if (r < 3 || r > 6 || GetHandleSize(itab) < itab_size(r)) return false;
    Diffusion& d = gDiffusion;
    const size_t row = size_t(width) + 4;
    try {
        d.cells.assign(9 * row, 0);
        d.palette.assign(256 * 3, 0);
    } catch (const std::bad_alloc&) {
        diffusion_term();
        return false;
    }
    for (int i = 0; i < 256; ++i) {
        const RGBColor& c = (*table)->ctTable[i].rgb;
        // In 12 bits 0xFF00 becomes 4080, the same as channel value 255 times 16 in
        // diffusion_calc.
        d.palette[size_t(3 * i)] = SInt16(c.red >> 4);
        d.palette[size_t(3 * i + 1)] = SInt16(c.green >> 4);
        d.palette[size_t(3 * i + 2)] = SInt16(c.blue >> 4);
    }
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) d.rows[c][k] = d.cells.data() + (3 * c + k) * row;
    d.itab = itab;
    d.width = width;
    return true;
}

void diffusion_calc(const UInt32* pixels, UInt8* indices, short width) {
    Diffusion& d = gDiffusion;
    if (!d.itab || !pixels || !indices || width < 1) return;
    const int m = std::min(width, d.width);
    // Looked up on each call, as the handle's block may move between rows.
    const auto* t = reinterpret_cast<const ITab*>(*d.itab);
    // L is one and a half cells in 12-bit units: at r = 5 a cell spans 128 and L is 192.
    const int r = t->iTabRes, top = (1 << r) - 1, L = 6144 >> r;
    const UInt8* inverse = t->iTTable;
    for (int c = 0; c < 3; ++c) {
        SInt16* cur = d.rows[c][0];
        const int shift = 16 - 8 * c;
        // Adds to the error left by the rows above. Columns sit one to the right, which gives the
        // first pixel's lower-left share a place.
        for (int x = 0; x < m; ++x) cur[x + 1] = SInt16(cur[x + 1] + int((pixels[x] >> shift) & 0xFF) * 16);
    }
    SInt16* cur[3] = {d.rows[0][0], d.rows[1][0], d.rows[2][0]};
    SInt16* next[3] = {d.rows[0][1], d.rows[1][1], d.rows[2][1]};
    SInt16* after[3] = {d.rows[0][2], d.rows[1][2], d.rows[2][2]};
    const SInt16* palette = d.palette.data();
    // What each pixel passes to the one on its right is carried in a register, not through the row.
    int carry[3] = {0, 0, 0};
    for (int x = 0; x < m; ++x) {
        int value[3], coord[3];
        for (int c = 0; c < 3; ++c) {
            value[c] = SInt16(cur[c][x + 1] + carry[c]);
            // Carried error can push a value below 0 or past 4095, hence the clamp; 2100 at r = 5
            // gives cell 16.
            coord[c] = std::clamp(value[c] >> (12 - r), 0, top);
        }
        const UInt8 index = inverse[(coord[0] << (2 * r)) | (coord[1] << r) | coord[2]];
        indices[x] = index;
        const SInt16* chosen = palette + 3 * index;
        for (int c = 0; c < 3; ++c) {
            const int e = std::clamp(value[c] - chosen[c], -L, L);
            // Arithmetic shifts round toward minus infinity, without a branch on the sign.
            const int quarter = e >> 2, eighth = e >> 3;
            // The shares are 7/32 below left, 1/4 right, 1/4 below, 1/8 below right and 1/8 two
            // rows down to the right, 31/32 in all. An error of 100 passes on 21, 25, 25, 12 and
            // 12.
            next[c][x] = SInt16(next[c][x] + 7 * e / 32);
            carry[c] = quarter;
            next[c][x + 1] = SInt16(next[c][x + 1] + quarter);
            next[c][x + 2] = SInt16(next[c][x + 2] + eighth);
            after[c][x + 2] = SInt16(after[c][x + 2] + eighth);
        }
    }
    const size_t row = size_t(d.width) + 4;
    // The finished row is cleared and becomes the one after next, so each call must bring the next
    // row down.
    for (auto& rows : d.rows) {
        SInt16* old = rows[0];
        rows[0] = rows[1];
        rows[1] = rows[2];
        rows[2] = old;
        std::fill(old, old + row, SInt16(0));
    }
}

void diffusion_term() {
    Diffusion& d = gDiffusion;
    d.cells.clear();
    d.cells.shrink_to_fit();
    d.palette.clear();
    d.palette.shrink_to_fit();
    for (auto& rows : d.rows)
        for (auto*& p : rows) p = nullptr;
    d.itab = nullptr;
    d.width = 0;
}

void RGB_to_UVW(float red, float green, float blue, float* U, float* V, float* W) {
    const float X = 0.476f * red + 0.299f * green + 0.175f * blue;
    const float Y = 0.262f * red + 0.656f * green + 0.082f * blue;
    const float Z = 0.020f * red + 0.161f * green + 0.909f * blue;
    const double D = 15.0 * double(Y) + double(X) + 3.0 * double(Z);
    double u = 0, v = 0;
    // For black D is near 0, so u and v stay 0 instead of being divided by it.
    if (D >= 0.001) {
        u = 4.0 * double(X) / D;
        v = 6.0 * double(Y) / D;
    }
    // Twice the cube root of Y, so about 2 for white and 0 for black. U and V are scaled by w +
    // 0.6, which makes the same chromaticity difference count more in a bright colour.
    const double w = 2.0 * std::pow(double(Y), double(0.33333f));
    *W = float(w);
    *U = float(u * (w + double(0.6f)));
    *V = float(v * (w + double(0.6f)));
}

float UVW_distance(float U1, float V1, float W1, float U2, float V2, float W2) {
    const float du = U1 - U2, dv = V1 - V2, dw = W1 - W2;
    return float(std::sqrt(double(du) * du + double(dv) * dv + double(dw) * dw));
}
