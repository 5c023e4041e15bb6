#include "editing/fill/SeedFill.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "LumivarRIPLib/Source/Blend/BlendWide.h"
#include "LumivarRIPLib/Source/PicDB/IPictureDatabase.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITile.h"
#include "LumivarRIPLib/Source/Tiles/TileGeometry.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "editing/fill/FloodFill.h"
#include "editing/fill/TransparencyMask.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "platform/core/MacMemory.h"
#include "platform/core/Ticks.h"

picture* pb_picture = nullptr;
canvas* pb_buffer = nullptr;
UInt8* fill_bitset = nullptr;
SInt16 fill_bitrowbytes = 0;
Rect fill_totrect{0, 0, 0, 0};
Rect rt_limit{0, 0, 0, 0};
SInt16 match_type = kMatchExact;
UInt32 seed_pix = 0;
SInt16 fill_tolerance = 32;
SInt16 fill_feather = 0;
SInt16 fill_total_tolerance = 32;
SInt16 fill_antialias = 1;
SInt16 match_luminance_min = 0;
bool fill_visible_layer = false;
bool search_visibility_mask = false;
bool fill_to_user_mask = false;
mask_entry* fill_mds = nullptr;
bool fill_incomplete = false;
bool (*wand_color_in_set)(UInt32 colour) = nullptr;
WandCellTable (*wand_cell_table)(bool (*in_set)(UInt32 colour)) = nullptr;

namespace {

struct stack_entry {
    SInt16 left, right, parent_left, parent_right, row, direction;
};
constexpr int kBlockEntries = 1000;
struct stack_block {
    stack_entry e[kBlockEntries];
};
std::vector<stack_block*> blocks;  // oldest first; the last is the current one
int stkptr = 0;                    // the next free record of the current block

bool new_block() {
    if (!blocks.empty() && AllocationRefused("fill stack block")) return false;
    auto* b = new (std::nothrow) stack_block;
    if (!b) return false;
    blocks.push_back(b);
    return true;
}

void push(SInt16 l, SInt16 r, SInt16 pl, SInt16 pr, SInt16 row, SInt16 d) {
    if (stkptr == kBlockEntries) {
        if (!new_block()) {
            fill_incomplete = true;
            return;
        }
        stkptr = 0;
    }
    blocks.back()->e[stkptr++] = stack_entry{l, r, pl, pr, row, d};
}

bool holds() { return stkptr > 0 || blocks.size() > 1; }

stack_entry pop() {
    if (stkptr == 0) {
        delete blocks.back();
        blocks.pop_back();
        stkptr = kBlockEntries;
    }
    return blocks.back()->e[--stkptr];
}

// The last answers of a colour's function, which stays the same through one pass over the
// picture: a picture's colours repeat, and the wand's answers go through its colour cube.
template <class T>
class ColourAnswers {
public:
    template <class F>
    T of(UInt32 colour, F&& answer) {
        Entry& e = entries_[(colour * 0x9E3779B1u) >> (32 - kBits)];
        if (e.colour != colour) e = Entry{colour, answer(colour)};
        return e.value;
    }

private:
    static constexpr int kBits = 12;
    struct Entry {
        UInt32 colour = 0xFFFFFFFFu;  // never a colour: they have no top byte
        T value{};
    };
    std::vector<Entry> entries_ = std::vector<Entry>(size_t(1) << kBits);
};

// One picture row kept while the searches walk along it, at its own columns: its tiles' pieces
// read as they are first asked for, so that a search of part of a wide picture reads that part.
std::vector<UInt32> row_cache;
int cached_row = -1;
const picture* cached_picture = nullptr;
int cached_from = 0, cached_to = 0;  // the columns held, whole tiles' pieces

// Reads the pieces of row y that columns from..to - 1 need and the cache lacks, keeping the
// columns held one stretch.
[[gnu::noinline]] void hold_more(int y, int from, int to) {
    const int w = pb_picture->width;
    if (cached_row != y || cached_picture != pb_picture) {
        row_cache.resize(size_t(w));
        cached_row = y;
        cached_picture = pb_picture;
        cached_from = cached_to = 0;
    }
    const int lo = from / kTileSize * kTileSize;
    const int hi = std::min(w, (to + kTileSize - 1) / kTileSize * kTileSize);
    auto read = [&](int a, int b) {
        if (a < b)
            RIP_pb_get(pb_picture->pd, SInt16(y), SInt16(a), SInt16(b - a), row_cache.data() + a);
    };
    if (cached_from == cached_to) {
        read(lo, hi);
        cached_from = lo;
        cached_to = hi;
        return;
    }
    if (lo < cached_from) read(lo, cached_from), cached_from = lo;
    if (hi > cached_to) read(cached_to, hi), cached_to = hi;
}

// Row y's pixels from..to - 1 (inside the picture) held; the row, indexed by column.
inline const UInt32* hold_pixels(int y, int from, int to) {
    if (cached_row != y || cached_picture != pb_picture || from < cached_from || to > cached_to)
        [[unlikely]]
        hold_more(y, from, to);
    return row_cache.data();
}

inline UInt32 raw_pixel(int x, int y) { return hold_pixels(y, x, x + 1)[x]; }

// Asked for every pixel the searches and the wand's passes meet: kept inline.
[[gnu::always_inline]] inline UInt32 pixel_sample(int x, int y) {
    UInt32 v = raw_pixel(x, y);
    if (static_cast<picture*>(pb_buffer) == pb_picture) return v;
    if (fill_visible_layer) {
        short t, r, g, b;
        trans_mask_decode(v, t, r, g, b);
        return (UInt32(t & 0xFF) << 24) | (UInt32(r & 0xFF) << 16) | (UInt32(g & 0xFF) << 8) |
               UInt32(b & 0xFF);
    }
    if (search_visibility_mask) return vis_mask_xlate(int(v >> 24));
    return v;
}

// The wand's set as one bit a cell, taken from its table of cells when it has one: small
// enough to stay in the nearest cache while a row's pixels look their cells up side by side.
// Where the table gives the set as a few boxes of colours, those are tested instead, every
// pixel's three bytes against each box's ranges at once.
struct cell_bits {
    std::vector<UInt32> bits;
    int shift[3] = {0, 0, 0}, place[3] = {0, 0, 0};
    int boxes = 0;
    UInt32 lows[WandCellTable::kMaxBoxes] = {}, widths[WandCellTable::kMaxBoxes] = {};
    int value = -1;  // the selection byte of every colour of the set, or -1
    bool ready() const { return boxes > 0 || !bits.empty(); }
    UInt32 cell(UInt32 c) const {
        UInt32 n = 0;
        for (int i = 0; i < 3; ++i) n += ((c >> (8 * i) & 0xFF) >> shift[i]) << place[i];
        return n;
    }
    bool in_box(UInt32 c, int i) const {
        for (int b = 0; b < 24; b += 8)
            if (((c >> b) - (lows[i] >> b) & 0xFF) > (widths[i] >> b & 0xFF)) return false;
        return true;
    }
    bool in(UInt32 c) const {
        if (boxes > 0) {
            for (int i = 0; i < boxes; ++i)
                if (in_box(c, i)) return true;
            return false;
        }
        const UInt32 n = cell(c);
        return n >> 5 < bits.size() && (bits[n >> 5] >> (n & 31) & 1);
    }
};

// Ready when the wand's function has a table whose every cell lies inside it.
cell_bits cell_bits_of_wand() {
    cell_bits b;
    if (!wand_cell_table || !wand_color_in_set) return b;
    const WandCellTable t = wand_cell_table(wand_color_in_set);
    if (!t.cells || t.count == 0) return b;
    b.value = t.value >= 0 && t.value <= 255 ? t.value : -1;
    if (t.boxes > 0 && t.boxes <= WandCellTable::kMaxBoxes) {
        b.boxes = t.boxes;
        for (int i = 0; i < t.boxes; ++i) {
            // The selection byte's range is every value: it never counts.
            b.lows[i] = t.lows[i] & 0xFFFFFF;
            b.widths[i] = t.widths[i] | 0xFF000000u;
        }
        return b;
    }
    UInt32 largest = 0;
    for (int i = 0; i < 3; ++i) {
        if (t.shift[i] < 0 || t.shift[i] > 8 || t.place[i] < 0 || t.place[i] > 24) return b;
        b.shift[i] = t.shift[i];
        b.place[i] = t.place[i];
        largest += (0xFFu >> t.shift[i]) << t.place[i];
    }
    if (largest >= t.count) return b;
    try {
        b.bits.assign((size_t(t.count) + 31) / 32, 0);
    } catch (const std::bad_alloc&) {
        return b;
    }
    for (UInt32 n = 0; n < t.count; ++n) b.bits[n >> 5] |= UInt32(t.cells[n] != 0) << (n & 31);
    return b;
}

// The set's bits of n whole bytes' pixels (8 n of them) into out, a byte each, the first pixel
// in the most significant bit.
using CellBytesFn = void (*)(const UInt32* pixels, int n, UInt8* out, const cell_bits& cells);

void cell_bytes_base(const UInt32* pixels, int n, UInt8* out, const cell_bits& cells) {
    for (int k = 0; k < n; ++k, pixels += 8) {
        UInt8 byte = 0;
        for (int j = 0; j < 8; ++j)
            if (cells.in(pixels[j] & 0xFFFFFF)) byte = UInt8(byte | (0x80 >> j));
        out[k] = byte;
    }
}

#if RIP_BLEND_WIDE
[[gnu::target("avx2")]] void cell_bytes_wide(const UInt32* pixels, int n, UInt8* out,
                                             const cell_bits& cells) {
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    // The last pixel's lane first, so that the first pixel lands in the byte's top bit.
    const __m256i order = _mm256_set_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (int k = 0; k < n; ++k, pixels += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
        __m256i c = _mm256_setzero_si256();
        for (int i = 0; i < 3; ++i) {
            const __m256i b = _mm256_and_si256(_mm256_srli_epi32(p, 8 * i), byteMask);
            c = _mm256_add_epi32(
                c, _mm256_sll_epi32(_mm256_srl_epi32(b, _mm_cvtsi32_si128(cells.shift[i])),
                                    _mm_cvtsi32_si128(cells.place[i])));
        }
        const __m256i words = _mm256_i32gather_epi32(
            reinterpret_cast<const int*>(cells.bits.data()), _mm256_srli_epi32(c, 5), 4);
        const __m256i bit = _mm256_srlv_epi32(words, _mm256_and_si256(c, _mm256_set1_epi32(31)));
        const __m256i reversed = _mm256_permutevar8x32_epi32(bit, order);
        out[k] = UInt8(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_slli_epi32(reversed, 31))));
    }
}

// The boxes: a pixel is in one when each byte less the box's low byte, taken modulo 256, is no
// more than its width, that is when the bytewise minimum with the widths leaves the word as it
// is (the selection byte's width is 255).
[[gnu::target("avx2")]] void box_bytes_wide(const UInt32* pixels, int n, UInt8* out,
                                            const cell_bits& cells) {
    __m256i lows[WandCellTable::kMaxBoxes], widths[WandCellTable::kMaxBoxes];
    for (int i = 0; i < cells.boxes; ++i) {
        lows[i] = _mm256_set1_epi32(int(cells.lows[i]));
        widths[i] = _mm256_set1_epi32(int(cells.widths[i]));
    }
    const __m256i order = _mm256_set_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (int k = 0; k < n; ++k, pixels += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
        __m256i in = _mm256_setzero_si256();
        for (int i = 0; i < cells.boxes; ++i) {
            const __m256i d = _mm256_sub_epi8(p, lows[i]);
            in = _mm256_or_si256(in, _mm256_cmpeq_epi32(_mm256_min_epu8(d, widths[i]), d));
        }
        const __m256i reversed = _mm256_permutevar8x32_epi32(in, order);
        out[k] = UInt8(_mm256_movemask_ps(_mm256_castsi256_ps(reversed)));
    }
}
#endif

CellBytesFn cell_bytes(const cell_bits& cells) {
#if RIP_BLEND_WIDE
    if (rip_blend::wide::gLevel >= 1) return cells.boxes > 0 ? box_bytes_wide : cell_bytes_wide;
#endif
    (void)cells;
    return cell_bytes_base;
}

// The wand's answers for pixels l..r-1 of row y, set in that row's bits; the first and last set,
// or l - 1 and l - 1 when none is. With row (the picture's own pixels, indexed by column) and
// the set's cells at hand, each whole byte's eight pixels are looked up together; else each
// pixel is sampled and each colour asked once.
std::pair<int, int> wand_row(int y, int l, int r, const UInt32* row, UInt8* bits,
                             ColourAnswers<bool>& in_set, const cell_bits& cells) {
    int first = l - 1, last = l - 1;
    if (l >= r) return {first, last};
    const bool byCells = row && cells.ready();
    auto note = [&](int k, UInt8 byte) {
        if (!byte) return;
        bits[k] = UInt8(bits[k] | byte);
        if (first < l) first = k * 8 + __builtin_clz(unsigned(byte)) - 24;
        last = k * 8 + 7 - __builtin_ctz(unsigned(byte));
    };
    auto one_byte = [&](int k) {
        const int x0 = std::max(k * 8, l), x1 = std::min(k * 8 + 8, r);
        UInt8 byte = 0;
        for (int x = x0; x < x1; ++x) {
            const bool in = byCells ? cells.in(row[x] & 0xFFFFFF)
                                    : in_set.of((row ? row[x] : pixel_sample(x, y)) & 0xFFFFFF,
                                                wand_color_in_set);
            if (in) byte = UInt8(byte | (0x80 >> (x & 7)));
        }
        note(k, byte);
    };
    const int k0 = l >> 3, k1 = (r - 1) >> 3;
    // The whole bytes between the partial ones at either end, a batch at a time.
    const int whole0 = (l & 7) ? k0 + 1 : k0, whole1 = (r & 7) ? k1 : k1 + 1;
    if (!byCells || whole0 >= whole1) {
        for (int k = k0; k <= k1; ++k) one_byte(k);
        return {first, last};
    }
    if (whole0 > k0) one_byte(k0);
    const CellBytesFn eight = cell_bytes(cells);
    constexpr int kBatch = 32;
    UInt8 got[kBatch];
    for (int k = whole0; k < whole1; k += kBatch) {
        const int n = std::min(kBatch, whole1 - k);
        eight(row + 8 * k, n, got, cells);
        UInt8 any = 0;
        for (int j = 0; j < n; ++j) {
            bits[k + j] = UInt8(bits[k + j] | got[j]);
            any = UInt8(any | got[j]);
        }
        if (!any) continue;
        // The batch's first and last bytes with a bit set, for the row's first and last.
        int j0 = 0, j1 = n - 1;
        while (!got[j0]) ++j0;
        while (!got[j1]) --j1;
        note(k + j0, got[j0]);
        note(k + j1, got[j1]);
    }
    if (whole1 <= k1) one_byte(k1);
    return {first, last};
}

// One tile of pb_picture held while its rows are read in place; a constant tile reads as a row
// of its value.
class held_tile {
public:
    held_tile(int col, int row) : row_(row) {
        IPictureDatabase* db = pb_picture->pd;
        if (!db || !db->IsValid() || col >= db->GetXTiles() || row >= db->GetYTiles()) return;
        const ITileControl* e = db->GetTileControl(row * db->GetXTiles() + col);
        if (e->IsConstant()) {
            constant_.fill(e->GetConstValue());
            data_ = constant_.data() - col * kTileSize;
            return;
        }
        tile_ = db->HoldTile(col, row, false);
        if (tile_) {
            data_ = tile_->RGetData() - col * kTileSize;
            stride_ = kTileSize;
        }
    }
    ~held_tile() {
        if (tile_) tile_->Unpin();
    }
    held_tile(const held_tile&) = delete;
    held_tile& operator=(const held_tile&) = delete;
    // Picture row y of the tile, indexed by the picture's column; null when not held.
    const UInt32* row(int y) const {
        if (!data_) return nullptr;
        return data_ + size_t(y - row_ * kTileSize) * size_t(stride_);
    }

private:
    int row_;
    ITile* tile_ = nullptr;
    const UInt32* data_ = nullptr;
    int stride_ = 0;
    std::array<UInt32, kTileSize> constant_{};
};

// Classifies tile (tc, tr)'s part of rows and columns of rect into bits (fill_bitrowbytes a
// row); f(y, first, last) for each row with a pixel of the set, its first and last.
template <class F>
void wand_tile(int tc, int tr, const Rect& rect, UInt8* bits, ColourAnswers<bool>& in_set,
               const cell_bits& cells, F&& f) {
    const int y0 = std::max<int>(rect.top, tr * kTileSize);
    const int y1 = std::min<int>(rect.bottom, (tr + 1) * kTileSize);
    const int x0 = std::max<int>(rect.left, tc * kTileSize);
    const int x1 = std::min<int>(rect.right, (tc + 1) * kTileSize);
    if (y0 >= y1 || x0 >= x1) return;
    const bool plain = static_cast<picture*>(pb_buffer) == pb_picture;
    std::optional<held_tile> held;
    if (plain) held.emplace(tc, tr);
    for (int y = y0; y < y1; ++y) {
        // A tile that cannot be held is read through the row cache.
        const UInt32* row = plain ? held->row(y) : nullptr;
        if (plain && !row) row = hold_pixels(y, x0, x1);
        const auto [first, last] =
            wand_row(y, x0, x1, row, bits + size_t(y) * size_t(fill_bitrowbytes), in_set, cells);
        if (first >= x0) f(y, first, last);
    }
}

// The wand's answers for the search, a tile at a time as it first meets each tile: the search
// asks of most pixels more than once, and the answer depends on the colour alone; the tiles it
// never reaches are never read.
struct wand_plane {
    std::vector<UInt8> bits, tiles_done;
    int tile_columns = 0;
    ColourAnswers<bool> answers;
    cell_bits cells;
    const picture* picture_of = nullptr;
    const canvas* buffer_of = nullptr;
    bool (*in_set_of)(UInt32) = nullptr;
    Rect limit{0, 0, 0, 0}, rows{0, 0, 0, 0};  // the search's limit, and it within the picture
};
std::unique_ptr<wand_plane> plane;

// The memory of the last search's bit set and plane, kept for the next where no larger than
// kKeptBytes: a fresh block of a large picture's size costs the first touch of each of its
// pages at every click.
constexpr size_t kKeptBytes = size_t(16) << 20;
struct kept_block {
    UInt8* memory = nullptr;
    size_t size = 0;
} kept_bits;
size_t fill_bitset_size = 0;
std::vector<UInt8> kept_plane_bits;

// Whether every bit set since zerobitset is a pixel of the wand's set: the wand's searches set
// no other, anything else may.
bool bits_in_wand_set = false;

static_assert(kTileSize % 8 == 0, "a tile's columns are whole bytes of the bit rows");
constexpr int kTileBytes = kTileSize / 8;

bool same_rect(const Rect& a, const Rect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// Makes the plane ready for this search; false when there is no room for it.
bool ready_plane() {
    if (plane && plane->picture_of == pb_picture && plane->buffer_of == pb_buffer &&
        plane->in_set_of == wand_color_in_set && same_rect(plane->limit, rt_limit)) [[likely]]
        return true;
    plane.reset();
    try {
        auto p = std::make_unique<wand_plane>();
        p->bits = std::move(kept_plane_bits);
        p->bits.assign(size_t(fill_bitrowbytes) * size_t(pb_picture->height), 0);
        p->tile_columns = (pb_picture->width + kTileSize - 1) / kTileSize;
        p->tiles_done.assign(
            size_t(p->tile_columns) * size_t((pb_picture->height + kTileSize - 1) / kTileSize), 0);
        p->picture_of = pb_picture;
        p->buffer_of = pb_buffer;
        p->in_set_of = wand_color_in_set;
        p->limit = rt_limit;
        p->rows = clamped_limit(rt_limit);
        p->cells = cell_bits_of_wand();
        plane = std::move(p);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The plane's answers for tile (tc, tr), found when first asked.
void plane_tile(int tc, int tr) {
    UInt8& done = plane->tiles_done[size_t(tr) * size_t(plane->tile_columns) + size_t(tc)];
    if (done) return;
    wand_tile(tc, tr, plane->rows, plane->bits.data(), plane->answers, plane->cells,
              [](int, int, int) {});
    done = 1;
}

// The plane's row y, whose tiles are asked for as they are needed.
const UInt8* plane_row(int y) { return plane->bits.data() + size_t(y) * size_t(fill_bitrowbytes); }

// Whether (x, y), a pixel of the picture, is in the wand's colour set.
bool wand_in_set(int x, int y) {
    if (!ready_plane()) [[unlikely]]
        return wand_color_in_set(pixel_sample(x, y) & 0xFFFFFF);
    const Rect& lim = plane->rows;
    if (x < lim.left || x >= lim.right || y < lim.top || y >= lim.bottom) [[unlikely]]
        return wand_color_in_set(pixel_sample(x, y) & 0xFFFFFF);
    plane_tile(x / kTileSize, y / kTileSize);
    return tbit(plane_row(y), x);
}

UInt32 mask_sample(int x, int y) {
    if (!fill_mds || !fill_mds->mask) return 0;
    if (fill_mds->kind == kMaskLayerMask) {
        const Rect full = static_cast<layer_mask*>(fill_mds->mask)->GetFullRect();
        x -= full.left;
        y -= full.top;
    }
    UInt32 w = 0;
    get_mask_span(fill_mds->mask, SInt16(y), SInt16(x), 1, &w, 3);
    return w & 0xFF000000u;
}

UInt32 sample(int x, int y) { return fill_to_user_mask ? mask_sample(x, y) : pixel_sample(x, y); }

void start_search(int x, int y, UInt32 seed) {
    seed_pix = seed;
    fill_incomplete = false;
    fill_total_tolerance = SInt16(fill_tolerance + fill_feather);
    fill_totrect = Rect{SInt16(y), SInt16(x), SInt16(y + 1), SInt16(x + 1)};
}

bool cancelled() {
    const auto& s = document_services();
    return s.test_abort && s.test_abort();
}

long span_calls = 0;

// The progress display of a search that has run for two seconds, taken down when it ends.
constexpr UInt32 kProgressTicks = 120;
struct search_progress {
    UInt32 start = TickCount();
    bool shown = false;
    search_progress() { current = this; }
    ~search_progress() {
        if (shown && document_services().wk_done) document_services().wk_done();
        current = nullptr;
    }
    search_progress(const search_progress&) = delete;
    search_progress& operator=(const search_progress&) = delete;
    void poll() {
        if (shown || UInt32(TickCount() - start) <= kProgressTicks) return;
        const auto& s = document_services();
        if (!s.wk_start) return;
        static const unsigned char kNoTitle[] = {0};
        s.wk_start(kNoTitle);
        shown = true;
    }
    static inline search_progress* current = nullptr;
};

// The cancel poll, which also puts up the progress display once the search has run long.
bool polled_cancel() {
    if (search_progress::current) search_progress::current->poll();
    return cancelled();
}

// The flood search sets the bits alone; every pixel it sets lies in a run it reports, so the
// bounds grow a run at a time in flood_span.
int flood_visit(int x, int y) {
    if (x < rt_limit.left || x >= rt_limit.right || y < rt_limit.top || y >= rt_limit.bottom)
        return 0;
    if (!inside(x, y)) return 0;
    sbit(fill_bitset + size_t(y) * size_t(fill_bitrowbytes), x);
    return 1;
}

// Whether all eight pixels lie within the tolerance of the seed (the mean channel difference,
// as weighted_rgb_diff: floor(sum / 3) <= t exactly when sum <= 3t + 2).
inline bool all_within_8(const UInt32* p, UInt32 seed, int bound) {
    const int sr = int((seed >> 16) & 0xFF), sg = int((seed >> 8) & 0xFF), sb = int(seed & 0xFF);
    bool all = true;
    for (int k = 0; k < 8; ++k) {
        const UInt32 v = p[k];
        all &= std::abs(int((v >> 16) & 0xFF) - sr) + std::abs(int((v >> 8) & 0xFF) - sg) +
                    std::abs(int(v & 0xFF) - sb) <=
                bound;
    }
    return all;
}

// Sets the bytes of bits from byte k on, a step of dir at a time and no further than byte stop
// (inclusive), while the byte is clear and its eight pixels all lie within bound; how many it set.
int fill_whole_bytes(const UInt32* pixels, UInt8* bits, int k, int stop, int dir, UInt32 seed,
                     int bound) {
    int n = 0;
    for (; (dir > 0 ? k <= stop : k >= stop) && bits[k] == 0 &&
           all_within_8(pixels + 8 * k, seed, bound);
         k += dir, ++n)
        bits[k] = 0xFF;
    return n;
}

#if RIP_BLEND_WIDE
// The same with eight pixels in one 256-bit register.
[[gnu::target("avx2")]] int fill_whole_bytes_avx2(const UInt32* pixels, UInt8* bits, int k,
                                                  int stop, int dir, UInt32 seed, int bound) {
    const __m256i s = _mm256_set1_epi32(int(seed & 0xFFFFFF));
    // The colour bytes weigh one each in the sum, the selection byte nothing.
    const __m256i weights = _mm256_set1_epi32(0x00010101);
    const __m256i ones = _mm256_set1_epi16(1), limit = _mm256_set1_epi32(bound);
    int n = 0;
    for (; (dir > 0 ? k <= stop : k >= stop) && bits[k] == 0; k += dir, ++n) {
        const __m256i v =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + 8 * size_t(k)));
        const __m256i d = _mm256_or_si256(_mm256_subs_epu8(v, s), _mm256_subs_epu8(s, v));
        const __m256i sum = _mm256_madd_epi16(_mm256_maddubs_epi16(d, weights), ones);
        if (!_mm256_testz_si256(_mm256_cmpgt_epi32(sum, limit), _mm256_set1_epi32(-1))) break;
        bits[k] = 0xFF;
    }
    return n;
}
#endif

// flood_visit along a row for the bucket's usual case (see inside), the row read once.
int flood_run(int x, int y, int dx) {
    if (y < rt_limit.top || y >= rt_limit.bottom) return 0;
    if (match_type != kMatchTolerance || fill_to_user_mask ||
        static_cast<picture*>(pb_buffer) != pb_picture) {
        int n = 0;
        while (flood_visit(x + n * dx, y)) ++n;
        return n;
    }
    if (x < rt_limit.left || x >= rt_limit.right) return 0;
    const UInt32* pixels = hold_pixels(y, x, x + 1);
    UInt8* bits = fill_bitset + size_t(y) * size_t(fill_bitrowbytes);
    const int end = dx > 0 ? rt_limit.right : rt_limit.left - 1;
    const UInt32 seed = seed_pix;
    const int tolerance = fill_total_tolerance;
    int i = x;
    // Eight pixels at a time where they make a whole byte of the bit set that is still clear.
    const int bound = 3 * tolerance + 2;
    const auto whole_bytes =
#if RIP_BLEND_WIDE
        rip_blend::wide::gLevel >= 1 ? fill_whole_bytes_avx2 :
#endif
                                     fill_whole_bytes;
    // The row's pieces are read as the run reaches them.
    auto hold = [&] {
        if (i != end && (i < cached_from || i >= cached_to)) hold_pixels(y, i, i + 1);
    };
    for (;;) {
        hold();
        if (dx > 0 ? (i & 7) == 0 : (i & 7) == 7) {
            // The last byte wholly before the end that way, within the pieces held.
            const int stop = dx > 0 ? std::min((end >> 3) - 1, (cached_to >> 3) - 1)
                                    : std::max(((end + 1) + 7) / 8, cached_from >> 3);
            const int k = i >> 3;
            if (dx > 0 ? k <= stop : k >= stop) {
                const int n = whole_bytes(pixels, bits, k, stop, dx, seed, bound);
                i += 8 * n * dx;
                hold();
            }
        }
        if (i == end || tbit(bits, i) || weighted_rgb_diff(pixels[i], seed) > tolerance) break;
        sbit(bits, i);
        i += dx;
    }
    return (i - x) * dx;
}

int span_top = 0, span_left = 0, span_bottom = 0, span_right = 0;

void flood_span(int left, int right, int y) {
    span_top = std::min(span_top, y);
    span_bottom = std::max(span_bottom, y + 1);
    span_left = std::min(span_left, left);
    span_right = std::max(span_right, right + 1);
    if (++span_calls % 1024 == 0 && polled_cancel()) abort_flood();
}

bool in_limit(int x, int y) {
    return x >= rt_limit.left && x < rt_limit.right && y >= rt_limit.top && y < rt_limit.bottom;
}

}  // namespace

UInt32 load_pixel(int x, int y) {
    UInt32 v = 0;
    RIP_pb_get(pb_picture->pd, SInt16(y), SInt16(x), 1, &v);
    return v;
}

UInt32 vis_mask_xlate(int t) { return t == 0 ? 0x808080u : UInt32(255 - (t & 0xFF)); }

Rect clamped_limit(const Rect& limit) {
    const SInt16 h = pb_picture ? pb_picture->height : 0;
    const SInt16 w = pb_picture ? pb_picture->width : 0;
    Rect r{std::max<SInt16>(limit.top, 0), std::max<SInt16>(limit.left, 0),
           std::min<SInt16>(limit.bottom, h), std::min<SInt16>(limit.right, w)};
    if (r.bottom < r.top) r.bottom = r.top;
    if (r.right < r.left) r.right = r.left;
    return r;
}

bool zerobitset() {
    disposebitset();
    if (!pb_picture || pb_picture->width <= 0 || pb_picture->height <= 0) return false;
    fill_bitrowbytes = SInt16((pb_picture->width + 7) / 8);
    const size_t size = size_t(fill_bitrowbytes) * size_t(pb_picture->height);
    if (kept_bits.memory && kept_bits.size == size) {
        fill_bitset = kept_bits.memory;
        kept_bits.memory = nullptr;
        std::memset(fill_bitset, 0, size);
    } else {
        fill_bitset = static_cast<UInt8*>(std::calloc(size, 1));
    }
    if (!fill_bitset) return false;
    fill_bitset_size = size;
    if (!new_block()) {
        std::free(fill_bitset);
        fill_bitset = nullptr;
        return false;
    }
    stkptr = 0;
    cached_row = -1;
    cached_from = cached_to = 0;
    rt_limit = clamped_limit(rt_limit);
    bits_in_wand_set = true;
    return true;
}

void disposebitset() {
    if (fill_bitset && fill_bitset_size <= kKeptBytes) {
        std::free(kept_bits.memory);
        kept_bits.memory = fill_bitset;
        kept_bits.size = fill_bitset_size;
    } else {
        std::free(fill_bitset);
    }
    fill_bitset = nullptr;
    if (plane && plane->bits.size() <= kKeptBytes) kept_plane_bits = std::move(plane->bits);
    for (stack_block* b : blocks) delete b;
    blocks.clear();
    stkptr = 0;
    cached_row = -1;
    cached_from = cached_to = 0;
    cached_picture = nullptr;
    plane.reset();
}

namespace {
[[gnu::always_inline]] inline void set_inline(int x, int y) {
    sbit(fill_bitset + size_t(y) * size_t(fill_bitrowbytes), x);
    fill_totrect.left = SInt16(std::min<int>(fill_totrect.left, x));
    fill_totrect.right = SInt16(std::max<int>(fill_totrect.right, x + 1));
    fill_totrect.top = SInt16(std::min<int>(fill_totrect.top, y));
    fill_totrect.bottom = SInt16(std::max<int>(fill_totrect.bottom, y + 1));
}
}  // namespace

void set(int x, int y) {
    set_inline(x, y);
    bits_in_wand_set = false;
}

int mask_diff(UInt32 a, UInt32 b) { return std::abs(int(a >> 24) - int(b >> 24)); }

bool inside(int x, int y) {
    if (tbit(fill_bitset + size_t(y) * size_t(fill_bitrowbytes), x)) return false;
    // The bucket's usual case, the document's own colours within the tolerance, first.
    if (match_type == kMatchTolerance && !fill_to_user_mask &&
        static_cast<picture*>(pb_buffer) == pb_picture) [[likely]]
        return weighted_rgb_diff(raw_pixel(x, y), seed_pix) <= fill_total_tolerance;
    switch (match_type) {
    case kMatchExact: {
        const UInt32 s = sample(x, y);
        return fill_to_user_mask ? s == seed_pix : (s & 0xFFFFFF) == seed_pix;
    }
    case kMatchWand:
        return !fill_to_user_mask && wand_color_in_set && wand_in_set(x, y);
    case kMatchLuminance:
        return int(raw_pixel(x, y) >> 24) > match_luminance_min;
    case kMatchTolerance: {
        const UInt32 s = sample(x, y);
        return (fill_to_user_mask ? mask_diff(s, seed_pix) : weighted_rgb_diff(s, seed_pix)) <=
               fill_total_tolerance;
    }
    default:
        return false;
    }
}

namespace {
// Grows the bounds by the run l..r of row y, as setting each of its pixels would.
inline void add_run(int l, int r, int y) {
    if (l > r) return;
    fill_totrect.left = SInt16(std::min<int>(fill_totrect.left, l));
    fill_totrect.right = SInt16(std::max<int>(fill_totrect.right, r + 1));
    fill_totrect.top = SInt16(std::min<int>(fill_totrect.top, y));
    fill_totrect.bottom = SInt16(std::max<int>(fill_totrect.bottom, y + 1));
}

// Sets the bits of pixels from..to - 1, whole bytes at once.
inline void set_run(UInt8* bits, int from, int to) {
    for (; from < to && (from & 7); ++from) sbit(bits, from);
    if (to - from >= 8) {
        std::memset(bits + (from >> 3), 0xFF, size_t((to - from) >> 3));
        from += (to - from) & ~7;
    }
    for (; from < to; ++from) sbit(bits, from);
}

// The first of pixels i..end-1 that in does not take, or end.
template <class In>
int run_end(const In& in, int i, int end) {
    while (i < end && in(i)) ++i;
    return i;
}

// The first of pixels i..end-1 that in takes, or end.
template <class In>
int next_start(const In& in, int i, int end) {
    while (i < end && !in(i)) ++i;
    return i;
}

// The wand's test of a row: in its colour set and not yet set. The plane's tiles are asked for
// as the test reaches them; the bytes lo..hi - 1 of the row are known asked for.
struct plane_test {
    const UInt8* done;
    const UInt8* in_set;
    int row;
    mutable int lo = 0, hi = 0;
    void ready(int k) const {
        if (k >= lo && k < hi) [[likely]]
            return;
        const int tc = k / kTileBytes;
        plane_tile(tc, row / kTileSize);
        const int first = tc * kTileBytes, end = first + kTileBytes;
        // One stretch of asked-for tiles kept as the test walks along the row.
        if (first == hi)
            hi = end;
        else if (end == lo)
            lo = first;
        else
            lo = first, hi = end;
    }
    bool operator()(int i) const {
        ready(i >> 3);
        return !tbit(done, i) && tbit(in_set, i);
    }
    // Whole bytes of eight pixels: those the test takes all of, or none of.
    UInt8 byte(int k) const {
        ready(k);
        return UInt8(in_set[k] & ~done[k]);
    }
    // Eight whole bytes from byte k, in any order.
    UInt64 word(int k) const {
        ready(k);
        ready(k + 7);
        UInt64 a, b;
        std::memcpy(&a, in_set + k, 8);
        std::memcpy(&b, done + k, 8);
        return a & ~b;
    }
};

int run_end(const plane_test& in, int i, int end) {
    for (;;) {
        while (i < end && (i & 7) && in(i)) ++i;
        if (i >= end || (i & 7)) return i;
        while (i + 64 <= end && in.word(i >> 3) == ~UInt64(0)) i += 64;
        while (i + 8 <= end && in.byte(i >> 3) == 0xFF) i += 8;
        while (i < end && in(i)) {
            ++i;
            if (!(i & 7)) break;
        }
        if (i >= end || !in(i)) return i;
    }
}

int next_start(const plane_test& in, int i, int end) {
    for (;;) {
        while (i < end && (i & 7) && !in(i)) ++i;
        if (i >= end || (i & 7)) return i;
        while (i + 64 <= end && in.word(i >> 3) == 0) i += 64;
        while (i + 8 <= end && in.byte(i >> 3) == 0) i += 8;
        while (i < end && !in(i)) {
            ++i;
            if (!(i & 7)) break;
        }
        if (i >= end || in(i)) return i;
    }
}

// The segment search from (x, y), already started; row_test(row) gives the test of whether a
// pixel of that row (inside the limit) is to be set, inside's answer. Every pixel it sets lies
// in a run it follows, so the bounds grow a run at a time.
template <class RowTest>
void segment_search(int x, int y, RowTest&& row_test) {
    search_progress progress;
    const Rect& lim = rt_limit;
    const auto bits_of = [](int row) {
        return fill_bitset + size_t(row) * size_t(fill_bitrowbytes);
    };
    int l = x, r = x - 1;
    {
        const auto in = row_test(y);
        UInt8* bits = bits_of(y);
        for (int i = x; i < lim.right && in(i); ++i) {
            sbit(bits, i);
            r = i;
        }
        for (int i = x - 1; i >= lim.left && in(i); --i) {
            sbit(bits, i);
            l = i;
        }
        add_run(l, r, y);
    }
    push(SInt16(l), SInt16(r), SInt16(l), SInt16(r), SInt16(y + 1), 1);
    push(SInt16(l), SInt16(r), SInt16(l), SInt16(r), SInt16(y - 1), -1);

    auto follow = [&](int s, int e, const stack_entry& seg) {
        add_run(s, e, seg.row);
        const int d = seg.direction;
        push(SInt16(s), SInt16(e), SInt16(s - 1), SInt16(e + 1), SInt16(seg.row + d), SInt16(d));
        if (e > seg.parent_right)
            push(SInt16(seg.parent_right + 1), SInt16(e), SInt16(s - 1), SInt16(e + 1),
                 SInt16(seg.row - d), SInt16(-d));
        if (s < seg.parent_left)
            push(SInt16(s), SInt16(seg.parent_left - 1), SInt16(s - 1), SInt16(e + 1),
                 SInt16(seg.row - d), SInt16(-d));
    };
    long count = 0;
    while (holds()) {
        if (++count % 4096 == 0 && polled_cancel()) break;
        const stack_entry seg = pop();
        const int row = seg.row;
        if (row < lim.top || row >= lim.bottom) continue;
        const auto in = row_test(row);
        UInt8* bits = bits_of(row);
        int i = seg.left;
        int s = i;
        bool in_span = false;
        if (i >= lim.left && i < lim.right && in(i)) {
            sbit(bits, i);
            for (int j = i - 1; j >= lim.left && in(j); --j) {
                sbit(bits, j);
                s = j;
            }
            in_span = true;
        }
        // Along the row a run at a time: the pixels to set, then those up to the next to set.
        i = std::max<int>(seg.left + 1, lim.left);
        while (i < lim.right) {
            if (in_span) {
                const int e = run_end(in, i, lim.right);
                set_run(bits, i, e);
                i = e;
                if (i == lim.right) break;
                follow(s, i - 1, seg);
                in_span = false;
                ++i;
            } else {
                if (i > seg.right) break;
                const int stop = std::min<int>(seg.right + 1, lim.right);
                i = next_start(in, i, stop);
                if (i == stop) continue;
                sbit(bits, i);
                s = i;
                in_span = true;
                ++i;
            }
        }
        if (in_span) follow(s, i - 1, seg);
    }
}
}  // namespace

void seed_fill_search(int x, int y) {
    // A search that finds nothing ran out of nothing: the last search's shortage is no longer
    // this one's.
    fill_incomplete = false;
    if (!fill_bitset || !in_limit(x, y)) return;
    if (match_type != kMatchWand) bits_in_wand_set = false;
    start_search(x, y, pixel_sample(x, y) & 0xFFFFFF);
    // The wand's set read from its plane, the row's bits and answers at hand.
    if (match_type == kMatchWand && !fill_to_user_mask && wand_color_in_set &&
        same_rect(rt_limit, clamped_limit(rt_limit)) && ready_plane()) {
        segment_search(x, y, [](int row) {
            const UInt8* done = fill_bitset + size_t(row) * size_t(fill_bitrowbytes);
            return plane_test{done, plane_row(row), row};
        });
        return;
    }
    segment_search(x, y, [](int row) { return [row](int i) { return inside(i, row); }; });
}

void flood_search(int x, int y) {
    fill_incomplete = false;
    if (!fill_bitset || !in_limit(x, y)) return;
    if (match_type != kMatchWand) bits_in_wand_set = false;
    start_search(x, y, fill_to_user_mask ? mask_sample(x, y) : pixel_sample(x, y) & 0xFFFFFF);
    span_calls = 0;
    span_top = fill_totrect.top;
    span_left = fill_totrect.left;
    span_bottom = fill_totrect.bottom;
    span_right = fill_totrect.right;
    {
        search_progress progress;
        flood_fill(x, y, flood_visit, flood_span, flood_run);
    }
    fill_totrect = Rect{SInt16(span_top), SInt16(span_left), SInt16(span_bottom), SInt16(span_right)};
}

void grow_bitset_area() {
    const Rect& lim = rt_limit;
    const int n = fill_bitrowbytes;
    if (lim.top >= lim.bottom || lim.left >= lim.right) return;
    bits_in_wand_set = false;
    // A byte at a time: the row's bits or those above and below, or its bits shifted one
    // pixel either way (the bits outside the limit taken as unset), written only inside the limit.
    std::vector<UInt8> above(size_t(n) + 2, 0), cur(size_t(n) + 2, 0), next(size_t(n) + 2, 0),
        inside(size_t(n), 0);
    for (int x = lim.left; x < lim.right; ++x) sbit(inside.data(), x);
    auto row_of = [&](int y) { return fill_bitset + size_t(y) * size_t(n); };
    // The rows keep a zero byte either side so the shifts need no tests; +1 is the row's start.
    auto load = [&](std::vector<UInt8>& to, int y) {
        const UInt8* from = row_of(y);
        for (int k = 0; k < n; ++k) to[size_t(k) + 1] = UInt8(from[k] & inside[size_t(k)]);
    };
    const int k0 = lim.left >> 3, k1 = (lim.right - 1) >> 3;
    load(cur, lim.top);
    for (int y = lim.top; y < lim.bottom; ++y) {
        if (y + 1 < lim.bottom)
            load(next, y + 1);
        else
            std::fill(next.begin(), next.end(), 0);
        UInt8* out = row_of(y);
        const UInt8 *c = cur.data() + 1, *u = above.data() + 1, *d = next.data() + 1;
        for (int k = k0; k <= k1; ++k) {
            const UInt8 grown = UInt8(c[k] | u[k] | d[k] | (c[k] >> 1) | (c[k - 1] << 7) |
                                      (c[k] << 1) | (c[k + 1] >> 7));
            out[k] = UInt8((out[k] & ~inside[size_t(k)]) | (grown & inside[size_t(k)]));
        }
        above.swap(cur);
        cur.swap(next);
    }
    // Two beyond the bits found, for the grown ones and their neighbours, within the picture:
    // a region one pixel from a side has its grown bits on that side.
    const int h = pb_picture->height, w = pb_picture->width;
    fill_totrect.top = SInt16(std::max(fill_totrect.top - 2, 0));
    fill_totrect.left = SInt16(std::max(fill_totrect.left - 2, 0));
    fill_totrect.bottom = SInt16(std::min(fill_totrect.bottom + 2, h));
    fill_totrect.right = SInt16(std::min(fill_totrect.right + 2, w));
}

bool (*wand_limit_rect)(Rect* limit) = nullptr;
UInt8 (*wand_mask_value)(UInt32 colour) = nullptr;
UInt8* bit_drawing_bits = nullptr;
SInt32 bit_drawing_rowbytes = 0;

void init_bit_drawing(UInt8* bits, SInt32 rowbytes) {
    bit_drawing_bits = bits;
    bit_drawing_rowbytes = rowbytes;
}

void wand_setup() {
    match_type = kMatchWand;
    // A channel fill before leaves the searches reading the mask; the wand reads colours.
    fill_to_user_mask = false;
    fill_mds = nullptr;
    fill_visible_layer = true;
    search_visibility_mask = false;
    Rect limit{0, 0, 0, 0};
    if (wand_limit_rect && wand_limit_rect(&limit))
        rt_limit = limit;
    else if (pb_picture)
        rt_limit = Rect{0, 0, pb_picture->height, pb_picture->width};
}

namespace {
// The selection byte the wand's set gives all its colours, or -1.
int wand_set_value() {
    if (!wand_cell_table || !wand_color_in_set) return -1;
    const WandCellTable t = wand_cell_table(wand_color_in_set);
    return t.cells && t.value >= 0 && t.value <= 255 ? t.value : -1;
}

// The top byte of row's pixels x0..x1 - 1 whose bits are set made value (row indexed by
// column, bits the row's bit set).
void put_top_byte_base(UInt32* row, const UInt8* bits, int x0, int x1, UInt8 value) {
    const UInt32 top = UInt32(value) << 24;
    for (int x = x0; x < x1; ++x)
        if (tbit(bits, x)) row[x] = (row[x] & 0x00FFFFFFu) | top;
}

#if RIP_BLEND_WIDE
[[gnu::target("avx2")]] void put_top_byte_wide(UInt32* row, const UInt8* bits, int x0, int x1,
                                               UInt8 value) {
    int x = x0;
    for (; x < x1 && (x & 7); ++x)
        if (tbit(bits, x)) row[x] = (row[x] & 0x00FFFFFFu) | UInt32(value) << 24;
    // Lane j takes bit 7 - j of its byte, as tbit reads them.
    const __m256i select = _mm256_set_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    const __m256i top = _mm256_set1_epi32(int(UInt32(value) << 24));
    const __m256i low = _mm256_set1_epi32(0x00FFFFFF);
    for (; x + 8 <= x1; x += 8) {
        const UInt8 byte = bits[x >> 3];
        if (!byte) continue;
        __m256i* at = reinterpret_cast<__m256i*>(row + x);
        const __m256i p = _mm256_loadu_si256(at);
        const __m256i made = _mm256_or_si256(_mm256_and_si256(p, low), top);
        if (byte == 0xFF) {
            _mm256_storeu_si256(at, made);
            continue;
        }
        const __m256i on =
            _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(byte), select), select);
        _mm256_storeu_si256(at, _mm256_blendv_epi8(p, made, on));
    }
    for (; x < x1; ++x)
        if (tbit(bits, x)) row[x] = (row[x] & 0x00FFFFFFu) | UInt32(value) << 24;
}
#endif

Rect intersection(const Rect& a, const Rect& b) {
    Rect r{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
           std::min(a.right, b.right)};
    if (r.bottom < r.top) r.bottom = r.top;
    if (r.right < r.left) r.right = r.left;
    return r;
}

// Rectangles' union, an empty one taking nothing in.
Rect joined(const Rect& a, const Rect& b) {
    if (a.top >= a.bottom || a.left >= a.right) return b;
    if (b.top >= b.bottom || b.left >= b.right) return a;
    return Rect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
                std::max(a.right, b.right)};
}

// Tile (tc, tr)'s pixels of unselect (inside the picture, which is the document) made
// unselected, and then its set pixels of r given the selection byte value, in the tile itself;
// a tile with neither is not touched.
void put_tile_selection(int tc, int tr, const Rect& r, const Rect& unselect, UInt8 value) {
    IPictureDatabase* db = pb_picture->pd;
    const auto put =
#if RIP_BLEND_WIDE
        rip_blend::wide::gLevel >= 1 ? put_top_byte_wide :
#endif
                                     put_top_byte_base;
    const Rect tile{SInt16(tr * kTileSize), SInt16(tc * kTileSize), SInt16((tr + 1) * kTileSize),
                    SInt16((tc + 1) * kTileSize)};
    const Rect set = intersection(r, tile), cleared = intersection(unselect, tile);
    const bool clears = cleared.top < cleared.bottom && cleared.left < cleared.right;
    const Rect both = joined(set, cleared);
    ITile* t = nullptr;
    // A tile that cannot be had is left, as the element calls leave it.
    if (clears && !(t = db->HoldTile(tc, tr, true))) return;
    for (int y = both.top; y < both.bottom; ++y) {
        const UInt8* bits = fill_bitset + size_t(y) * size_t(fill_bitrowbytes);
        const bool sets = y >= set.top && y < set.bottom && set.left < set.right;
        bool any = false;
        for (int k = set.left >> 3; sets && k <= (set.right - 1) >> 3 && !any; ++k)
            any = bits[k] != 0;
        const bool clear_row = clears && y >= cleared.top && y < cleared.bottom;
        if (!any && !clear_row) continue;
        if (!t && !(t = db->HoldTile(tc, tr, true))) break;
        UInt32* row = t->RGetData() + size_t(y - tile.top) * kTileSize - tile.left;
        if (clear_row)
            for (int x = cleared.left; x < cleared.right; ++x) row[x] |= 0xFF000000u;
        if (any) put(row, bits, set.left, set.right, value);
    }
    if (t) t->Unpin();
}

// f(tc, tr) for each tile the rectangle meets, a row of tiles at a time.
template <class F>
void each_tile(const Rect& all, F&& f) {
    for (int tr = all.top / kTileSize; tr * kTileSize < all.bottom; ++tr)
        for (int tc = all.left / kTileSize; tc * kTileSize < all.right; ++tc) f(tc, tr);
}

// The selection byte wand_set_value() for the bit set's pixels when every one of them is one of
// the wand's colours in the document itself, or -1.
int wand_selection_value() {
    if (static_cast<picture*>(pb_buffer) != pb_picture || !bits_in_wand_set ||
        match_type != kMatchWand || !wand_mask_value)
        return -1;
    return wand_set_value();
}

// The fast form of fillmaskbitset's: every set pixel one of the set's colours, which all have
// the same selection byte, written in place; false when it does not apply.
bool put_wand_selection(const Rect& r, const Rect& unselect) {
    const int value = wand_selection_value();
    if (value < 0) return false;
    const Rect u = intersection(unselect, Rect{0, 0, pb_picture->height, pb_picture->width});
    each_tile(joined(r, u),
              [&](int tc, int tr) { put_tile_selection(tc, tr, r, u, UInt8(value)); });
    return true;
}
}  // namespace

bool fillmaskbitset_unselecting(const Rect& unselect) {
    if (fill_bitset && pb_picture && pb_buffer &&
        put_wand_selection(clamped_limit(fill_totrect), unselect))
        return true;
    if (pb_buffer) clear_friskets(pb_buffer, &unselect, false);
    return fillmaskbitset();
}

bool fillmaskbitset() {
    if (!fill_bitset || !pb_picture || !pb_buffer) return false;
    canvas* doc = pb_buffer;
    const bool layer = static_cast<picture*>(doc) != pb_picture;
    const int oh = layer ? pb_picture->origin_h : 0, ov = layer ? pb_picture->origin_v : 0;
    std::vector<UInt32> words;
    try {
        words.resize(size_t(doc->width));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const Rect r = clamped_limit(fill_totrect);
    if (put_wand_selection(r, Rect{0, 0, 0, 0})) return true;
    ColourAnswers<UInt8> values;
    auto value_of = [](UInt32 c) { return wand_mask_value ? wand_mask_value(c) : UInt8(0); };
    for (int y = r.top; y < r.bottom; ++y) {
        const int dy = y + ov;
        if (dy < 0 || dy >= doc->height) continue;
        const UInt8* row = fill_bitset + size_t(y) * size_t(fill_bitrowbytes);
        for (int x = r.left; x < r.right;) {
            if (!tbit(row, x)) {
                ++x;
                continue;
            }
            const int s = x;
            while (x < r.right && tbit(row, x)) ++x;
            // Only the part inside the document.
            const int first = std::max(s + oh, 0), last = std::min(x + oh, int(doc->width));
            if (first >= last) continue;
            if (!layer) {
                const UInt32* from = hold_pixels(y, first, last);
                for (int dx = first; dx < last; ++dx)
                    words[size_t(dx - first)] = UInt32(values.of(from[dx] & 0xFFFFFF, value_of))
                                                << 24;
            } else {
                for (int dx = first; dx < last; ++dx) {
                    const UInt32 c = pixel_sample(dx - oh, y) & 0xFFFFFF;
                    words[size_t(dx - first)] = UInt32(values.of(c, value_of)) << 24;
                }
            }
            RIP_pb_put_alpha(doc->pd, SInt16(dy), SInt16(first), SInt16(last - first), words.data());
        }
    }
    return true;
}

bool find_colors_unselecting(const Rect& unselect) {
    if (!fill_bitset || !wand_color_in_set || !pb_picture || !pb_buffer) return false;
    const int value = wand_selection_value();
    const cell_bits cells = value >= 0 ? cell_bits_of_wand() : cell_bits{};
    if (!cells.ready()) {
        find_colors_in_rt();
        return fillmaskbitset_unselecting(unselect);
    }
    // Each tile found and written while it is at hand.
    const Rect r = clamped_limit(fill_totrect);
    const Rect u = intersection(unselect, Rect{0, 0, pb_picture->height, pb_picture->width});
    ColourAnswers<bool> in_set;
    each_tile(joined(r, u), [&](int tc, int tr) {
        wand_tile(tc, tr, r, fill_bitset, in_set, cells, [](int y, int first, int last) {
            set_inline(first, y);
            set_inline(last, y);
        });
        put_tile_selection(tc, tr, r, u, UInt8(value));
    });
    return true;
}

void find_colors_in_rt() {
    if (!fill_bitset || !wand_color_in_set) return;
    const Rect r = clamped_limit(fill_totrect);
    if (r.top >= r.bottom || r.left >= r.right) return;
    ColourAnswers<bool> in_set;
    const cell_bits cells = cell_bits_of_wand();
    // Tile by tile, each read in place.
    for (int tr = r.top / kTileSize; tr * kTileSize < r.bottom; ++tr)
        for (int tc = r.left / kTileSize; tc * kTileSize < r.right; ++tc)
            wand_tile(tc, tr, r, fill_bitset, in_set, cells, [](int y, int first, int last) {
                set_inline(first, y);
                set_inline(last, y);
            });
}
