/*
 * Turns an area of a picture into tiles: a one-bit map marks the grout lines, each connected
 * region of clear bits is filled with its average colour, and the marked pixels are then blurred
 * from their neighbours. render runs these stages in that order over a Surface, so the same code
 * serves the final run, which writes to the picture, and the preview, which works on a scratch
 * copy. All stages read ct_settings, which the dialog and script playback both fill before
 * perform_custom_tile is called. The flood fill's callbacks receive only coordinates and find
 * their state through the global gFill, so two fills cannot run at once. The final run needs an
 * open undo record, because a stop or a failed allocation is repaired by undoing.
 */
#include "effects/generative/CustomTile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/ObeyFrisket.h"
#include "document/undo/UndoPerform.h"
#include "editing/fill/FloodFill.h"
#include "editing/selection/SelectionRecords.h"
#include "effects/colour/VariationSources.h"
#include "effects/generative/TileShapes.h"
#include "effects/preview/DialogPreview.h"
#include "effects/tonal/TransferTables.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

// The slider values are 16.16 fixed point, so a radius of 2 is held as 0x20000; the stages take
// whole numbers from them through clamp_whole or ct_whole.
CustomTileSettings ct_settings;

namespace {

enum : short { kTitleList = 400, kFillTitle = 40, kSmoothTitle = 41 };
// Pixels added on each side of the selection. It equals the largest smoothing radius, so the blur
// at the selection's old edge can still read real neighbours.
constexpr int kMargin = 20;
// Rows the tile fill keeps in memory; the window slides down one row at a time with the scan.
constexpr int kCacheRows = 50;
constexpr int kGroutLevel = 128;  // top bytes below are grout in the smoothing's ring
// The allocations of stage n (1 the map, 2 its drawing, 3 the tile fill, 4 the smoothing).
bool stage_fails(int stage) {
    static const char* const kStages[] = {"custom tile map", "custom tile drawing",
                                          "custom tile fill", "custom tile smoothing"};
    // Stages count from 1 and the names from 0, so stage 3 looks up kStages[2]. A number outside
    // 1..4 is never refused.
    return stage >= 1 && stage <= 4 && AllocationRefused(kStages[stage - 1]);
}

// Gives a zeroed array, or null on failure without throwing. The zeroes matter: a fresh map must
// have no grout bit set, as the drawing code only sets bits. A count of 0 still yields one
// element, so null can only mean failure.
template <typename T>
std::unique_ptr<T[]> get_array(int stage, size_t n) {
    if (stage_fails(stage)) return nullptr;
    return std::unique_ptr<T[]>(new (std::nothrow) T[n ? n : 1]());
}

void memory_alert() {
    if (effect_services().stop_alert) effect_services().stop_alert(1, 11);
}

// Takes the whole number first and clamps it afterwards, so a setting outside its slider's range
// cannot reach the stages' loops or divisions.
int clamp_whole(SInt32 v, int lo, int hi) { return std::clamp(ct_whole(v), lo, hi); }

// Where a run's stages read and write rows: the target itself, or in the preview a scratch
// copy of the part being drawn. Written rows keep every pixel's own top byte; through a
// selection that is not a plain rectangle they are blended with what was there.
struct Surface {
    picture* target = nullptr;
    bool scratch = false, masked = false;
    // The scratch copy's place in the target's own coordinates; unused when rows go straight to
    // the target.
    Rect area{0, 0, 0, 0};
    std::vector<UInt32> pixels;  // the scratch copy, area's rows
    std::vector<UInt32> old;     // a row as it was
    // Row and column are the target's and must lie inside area, as nothing is checked here. With
    // area starting at row 10, column 20 and 100 wide, (12, 25) is cell 2 × 100 + 5 = 205.
    UInt32* at(int row, int column) {
        const size_t w = size_t(area.right - area.left);
        return pixels.data() + size_t(row - area.top) * w + size_t(column - area.left);
    }
    void get(int row, int column, int count, UInt32* out) {
        if (!scratch) RIP_pb_get(target->pd, short(row), short(column), short(count), out);
        else std::copy(at(row, column), at(row, column) + count, out);
    }
    // May change values: in the scratch and masked cases they end up holding the row as it was
    // finally stored. A caller that writes one colour repeatedly has to refill its buffer each
    // time, as paint_run does.
    void put(int row, int column, int count, UInt32* values) {
        if (!scratch && !masked) {
            pic_put_obey_frisket(target, short(row), short(column), short(count), values, nullptr);
            return;
        }
        // perform_custom_tile reserves the widest row beforehand, including the preview's margins,
        // so this resize does not have to allocate in the middle of a fill.
        if (old.size() < size_t(count)) old.resize(size_t(count));
        get(row, column, count, old.data());
        for (int i = 0; i < count; ++i) values[i] = (old[size_t(i)] & 0xFF000000u) | (values[i] & 0x00FFFFFFu);
        // The blend needs both the new row and the old one, so it comes after the read above and
        // before the row is stored.
        if (masked) restore_frisket_mask(target, short(row), short(column), short(count), values, old.data(), false);
        if (scratch) std::copy(values, values + count, at(row, column));
        else RIP_pb_put(target->pd, short(row), short(column), short(count), values);
    }
};

// A run's progress display and stop, only outside the preview.
struct Progress {
    bool on = false;
    // With final_mode false the object does nothing: no title or cursor appears and at never
    // reports a stop, so a preview always runs to its end.
    Progress(bool final_mode, short title) : on(final_mode) {
        if (!on) return;
        const DocumentServices& ds = document_services();
        if (ds.set_cursor) ds.set_cursor(4);
        unsigned char name[256] = {0};
        if (ds.get_index_string) ds.get_index_string(name, kTitleList, title);
        if (ds.wk_start) ds.wk_start(name);
    }
    // True when the user asked to stop.
    bool at(long done, long total) const { return on && total > 0 && wk_fraction(int(done * 65536L / total), true); }
    // Being a destructor, this closes the display on every way out of the stage, a stop or an
    // early return included.
    ~Progress() {
        if (!on) return;
        const DocumentServices& ds = document_services();
        if (ds.wk_done) ds.wk_done();
        if (ds.set_cursor) ds.set_cursor(-1);
    }
};

// The test for a source and the reader of its rows are both optional services; both must be
// present before draw_bitset may call clone_lum.
bool clone_source_usable() {
    const VariationServices& v = variation_services();
    return v.clone_source_exists && v.clone_source_exists() && v.clone_lum;
}

// The document's offset of a picture's pixel (0 for the document itself).
Point doc_offset(const picture* p) {
    const bool is_doc = p == static_cast<const picture*>(canvas::main_buffer);
    return {short(is_doc ? 0 : p->origin_v), short(is_doc ? 0 : p->origin_h)};
}

// The channel-list entry a source names, or false (the source then falls back to bricks).
// Entry 0, the document itself, has no plane of its own: its pixels' own fourth bytes are its
// values (own set).
bool channel_source(short using_source, VariationSource* out, bool* own) {
    *own = false;
    if (using_source < kTileFirstChannel) return false;
    // The first channel source gives entry 0, the next entry 1, and so on.
    const short entry = short(using_source - kTileFirstChannel);
    if (entry == 0) {
        *own = canvas::main_buffer != nullptr;
        // out is left untouched for entry 0, so a caller must look at own before it uses the
        // source.
        return *own;
    }
    return resolve_variation_source(canvas::main_buffer, short(kVaryMask + entry), out);
}

// The grout colour painted into the grout pixels of area.
bool bitset_to_grout(Surface& s, const Rect& area, const UInt8* map, int row_bytes) {
    // Map row 0 belongs to area.top and bit 0 to area.left; the map must have been drawn for this
    // same area.
    const int w = area.right - area.left;
    auto row = get_array<UInt32>(2, size_t(w));
    if (!row) return false;
    const UInt32 grout = ct_settings.grout_color & 0x00FFFFFFu;
    for (int y = area.top; y < area.bottom; ++y) {
        const UInt8* bits = map + size_t(y - area.top) * size_t(row_bytes);
        // The whole row is read and written back, so tile pixels between the grout lines pass
        // through with their present colours.
        s.get(y, area.left, w, row.get());
        for (int x = 0; x < w; ++x)
            if (ct_is_bit_set(bits, x)) row[size_t(x)] = (row[size_t(x)] & 0xFF000000u) | grout;
        s.put(y, area.left, w, row.get());
    }
    return true;
}

TileShape shape_of(short using_source) {
    switch (using_source) {
        case kTileHexagon: return TileShape::Hexagon;
        case kTileSquare: return TileShape::Square;
        case kTileTriangle: return TileShape::Triangle;
        case kTileCross: return TileShape::Cross;
        case kTileTwelve: return TileShape::Twelve;
        // Takes kTileTwelveSplit and any other value; draw_bitset has already dealt with bricks,
        // paper, clone and channels before it asks for a shape.
        default: return TileShape::TwelveSplit;
    }
}

}  // namespace

// Built-in sources pass without a further test, the clone source too; when nothing is set to clone
// from, draw_bitset simply marks no lines.
bool ct_source_exists(short value) {
    if (value >= 1 && value < kTileFirstChannel) return true;
    // Entry 0, the document, counts as a channel as every other entry does.
    if (value == kTileFirstChannel) return canvas::main_buffer != nullptr;
    return value > kTileFirstChannel && value <= kTileLastSource &&
           get_indexed_mask(short(value - kTileFirstChannel), false) != nullptr;
}

// Grows the rectangle by the margin and clips it to the picture: rows 5..95 of a picture 100 high
// become 0..100. A null picture gives a bottom and right of at most 0, which the stages treat as
// empty.
Rect custom_tile_working_rect(const picture* p, const Rect& r) {
    Rect w{short(std::max(0, r.top - kMargin)), short(std::max(0, r.left - kMargin)),
           short(std::min<int>(p ? p->height : 0, r.bottom + kMargin)),
           short(std::min<int>(p ? p->width : 0, r.right + kMargin))};
    return w;
}

namespace {

// The grout map as ct_draw_bitset makes it; with out given, the clone source's rows are written
// there as they are measured (their grout pixels in the grout colour when grout is on).
bool draw_bitset(picture* source, const Rect& area, UInt8* map, short using_source, Surface* out) {
    // One bit a pixel, rounded up to whole bytes: a width of 10 takes 2 bytes a row. Every user of
    // the map computes its row length in the same way.
    const int w = area.right - area.left, h = area.bottom - area.top, rb = (w + 7) / 8;
    // Nothing to draw counts as success, since false is kept for failed allocations.
    if (!source || w <= 0 || h <= 0) return true;
    auto pixels = get_array<UInt32>(2, size_t(w));
    auto bytes = get_array<UInt8>(2, size_t(w));
    if (!pixels || !bytes) return false;
    VariationSource channel;
    bool own = false;
    // A channel may have gone since the setting was made or recorded; bricks need no outside data,
    // so they stand in for it.
    if (using_source >= kTileFirstChannel && !channel_source(using_source, &channel, &own))
        using_source = kTileBricks;
    if (using_source < kTileHexagon) using_source = kTileBricks;
    // Held to 1..255 and compared with a strict less-than: a value of 0 is grout at every setting
    // and 255 at none. A threshold of 128 marks 0..127.
    const int threshold = std::clamp(ct_whole(ct_settings.threshold), 1, 255);
    auto by_threshold = [&](int y) {
        // Only sets bits and never clears one, so the map has to arrive zeroed.
        UInt8* bits = map + size_t(y - area.top) * size_t(rb);
        for (int x = 0; x < w; ++x)
            if (bytes[size_t(x)] < threshold) ct_set_bit(bits, x);
    };
    // The clone source is read in document coordinates, while y and area belong to the picture; a
    // layer's origin bridges the two.
    const Point at = doc_offset(source);
    if (using_source >= kTileFirstChannel || using_source == kTilePaper) {
        VariationSource paper;
        paper.kind = kVaryGrain;
        const VariationSource& from = using_source == kTilePaper ? paper : channel;
        for (int y = area.top; y < area.bottom; ++y) {
            RIP_pb_get(source->pd, short(y), area.left, short(w), pixels.get());
            // The document's own values already sit in the top bytes of the row just read, so no
            // channel has to be resolved.
            if (own && using_source != kTilePaper) {
                for (int x = 0; x < w; ++x) bytes[size_t(x)] = UInt8(pixels[size_t(x)] >> 24);
            } else {
                variation_row(from, source, short(y), area.left, short(w), pixels.get(),
                              bytes.get());
            }
            by_threshold(y);
        }
    } else if (using_source == kTileClone) {
        // Without a clone source there are no grout lines: the area is one tile.
        if (clone_source_usable()) {
            for (int y = area.top; y < area.bottom; ++y) {
                variation_services().clone_lum(short(y + at.v), short(area.left + at.h), short(w), pixels.get());
                for (int x = 0; x < w; ++x) {
                    const UInt32 c = pixels[size_t(x)];
                    // Green counts twice: a pixel of 200, 100, 40 gives (200 + 200 + 40) / 4 =
                    // 110, which is grout at a threshold of 128.
                    bytes[size_t(x)] = UInt8(((c >> 16 & 0xFF) + 2 * (c >> 8 & 0xFF) + (c & 0xFF)) / 4);
                }
                by_threshold(y);
                // ct_draw_bitset passes no surface, so through it only the map is made and no
                // pixel changes.
                if (!out) continue;
                // The row goes out at once, its grout in the grout colour; through a soft
                // selection the grout pass after the thickening blends those pixels once more.
                const UInt8* bits = map + size_t(y - area.top) * size_t(rb);
                out->get(y, area.left, w, pixels.get());
                const UInt32 grout = ct_settings.grout_color & 0x00FFFFFFu;
                for (int x = 0; x < w; ++x)
                    if (ct_settings.use_grout && ct_is_bit_set(bits, x))
                        pixels[size_t(x)] = (pixels[size_t(x)] & 0xFF000000u) | grout;
                out->put(y, area.left, w, pixels.get());
            }
        }
    } else if (using_source == kTileBricks) {
        // Anchored to the picture's origin: every h-th row is grout, the joints of alternate
        // courses half a brick apart.
        const int bw = clamp_whole(ct_settings.brick_width, 2, 100), bh = clamp_whole(ct_settings.brick_height, 2, 100);
        // With bricks 12 wide and 6 high, rows 0, 6 and 12 are solid grout. Rows 1 to 5 have
        // joints at columns 0, 12 and 24, and rows 7 to 11 at 6, 18 and 30. y is the picture's
        // row, not the area's, so moving the area does not move the bricks.
        for (int y = area.top; y < area.bottom; ++y) {
            UInt8* bits = map + size_t(y - area.top) * size_t(rb);
            if (y % bh == 0) {
                // This also sets the unused bits after column w in the last byte; the readers stop
                // at w and never look at them as pixels.
                std::memset(bits, 0xFF, size_t(rb));
                continue;
            }
            const int shift = y % (2 * bh) < bh ? 0 : bw / 2;
            for (int x = 0; x < w; ++x)
                if ((area.left + x + shift) % bw == 0) ct_set_bit(bits, x);
        }
    } else {
        // Building the shape allocates too, so it answers to the same stage check as the arrays
        // above.
        if (stage_fails(2)) return false;
        VShape* shape = build_vshape(shape_of(using_source));
        if (!shape) return false;
        // Scale and angle go from 16.16 to real numbers, 10 << 16 becoming 10.0. Only the map's
        // size is passed, so unlike the bricks the pattern is laid out without regard to where
        // area lies in the picture.
        fill_bitset_with_vector_pattern(shape, map, rb, w, h, ct_settings.scale / 65536.0, ct_settings.angle / 65536.0);
        destroy_vshape(shape);
    }
    // Applies to every source alike. Lines come out of the drawing at thickness 1, so only larger
    // values need the growing step.
    const int thickness = clamp_whole(ct_settings.thickness, 1, 20);
    if (thickness > 1 && !grow_bit_image_square(map, h, rb, thickness)) return false;
    return true;
}

}  // namespace

// The caller supplies a zeroed map of (width + 7) / 8 bytes for each row of area. False means an
// allocation failed and the map may be partly drawn.
bool ct_draw_bitset(picture* source, const Rect& area, UInt8* map, short using_source) {
    return draw_bitset(source, area, map, using_source, nullptr);
}

// --- The tile fill

namespace {

// A window of source rows from the area's left edge; pixels outside it are read one by one.
struct RowCache {
    // A circular buffer: first is the slot that holds row top, and the rows below follow it,
    // wrapping at the end. It reads the picture itself even in the preview, where finished tiles
    // go to the scratch copy.
    picture* source = nullptr;
    int left = 0, width = 0, top = 0, rows = 0, first = 0;
    std::unique_ptr<UInt32[]> cells;
    bool start(picture* p, const Rect& area, int n) {
        source = p;
        left = area.left;
        width = area.right - area.left;
        top = area.top;
        rows = n;
        first = 0;
        cells = get_array<UInt32>(3, size_t(width) * size_t(n));
        if (!cells) return false;
        for (int i = 0; i < n; ++i) load(i, top + i);
        return true;
    }
    void load(int slot, int row) {
        UInt32* to = cells.get() + size_t(slot) * size_t(width);
        // The window slides past the picture's last row near the end of the scan; those slots are
        // zeroed, not read.
        if (row < 0 || row >= source->height) std::fill(to, to + width, 0u);
        else RIP_pb_get(source->pd, short(row), short(left), short(width), to);
    }
    // The slot of the row that leaves the window takes the row that enters it, and only then do
    // first and top move. With 50 rows from row 0, row 50 goes to slot 0, then first and top
    // become 1.
    void advance() {
        load(first, top + rows);
        first = (first + 1) % rows;
        ++top;
    }
    // After that one step row 50 is found at (50 - 1 + 1) % 50 = slot 0, where advance put it.
    UInt32 get(int x, int y) const {
        if (y >= top && y < top + rows && x >= left && x < left + width)
            return cells[size_t((y - top + first) % rows) * size_t(width) + size_t(x - left)];
        // Reached by tiles that extend below the window; slower, but the result is the same as
        // from the cache.
        UInt32 v = 0;
        RIP_pb_get(source->pd, short(y), short(x), 1, &v);
        return v;
    }
};

// Everything one tile fill shares with its flood callbacks. The sums, spans and full belong to the
// current tile, while work and painted build up over the whole area.
struct TileFill {
    Rect area{0, 0, 0, 0};  // the flood limit, its top raised to the row being scanned
    // The row that the maps' first row stands for. It stays fixed while area.top is raised, so bit
    // addresses must be worked out from this and not from area.top.
    int map_top = 0;
    UInt8* work = nullptr;  // the grout map, each tile's bits set as it is measured
    int row_bytes = 0;
    RowCache cache;
    UInt32 red = 0, green = 0, blue = 0, count = 0;
    // Each entry is first column, last column and row, both columns included, in the picture's
    // coordinates.
    std::vector<std::array<short, 3>> spans;
    bool out_of_memory = false;
    bool full = false;  // the tile has more spans than the list holds
    // For a tile filled again: the grout map, the pixels painted so far, the tile's colour and
    // where its runs go.
    const UInt8* map = nullptr;
    // Made only when the first overlong tile turns up. It is not cleared between tiles, as tiles
    // never share a pixel.
    std::unique_ptr<UInt8[]> painted;
    UInt32 colour = 0;
    Surface* out = nullptr;
    // One row of area's width, enough for any run because the visit functions keep the flood
    // inside area.
    UInt32* row = nullptr;
};
// Set only while custom_tile scans; the callbacks below must not be called at any other time.
TileFill* gFill = nullptr;
// Equal to the capacity custom_tile reserves, so push_back never reallocates or throws inside the
// flood fill.
constexpr size_t kMostSpans = 5000;
size_t gLongestList = 0;

// A tile pixel not measured yet; measuring marks it and adds its colour.
int tile_visit(int x, int y) {
    TileFill& f = *gFill;
    if (x < f.area.left || x >= f.area.right || y < f.area.top || y >= f.area.bottom) return 0;
    UInt8* bits = f.work + size_t(y - f.map_top) * size_t(f.row_bytes);
    const int bx = x - f.area.left;
    // A set bit is grout or a pixel already measured; either way the flood stops here. Setting it
    // next makes sure that each pixel is averaged once, however often the flood comes back to it.
    if (ct_is_bit_set(bits, bx)) return 0;
    ct_set_bit(bits, bx);
    const UInt32 c = f.cache.get(x, y);
    f.red += c >> 16 & 0xFF;
    f.green += c >> 8 & 0xFF;
    f.blue += c & 0xFF;
    ++f.count;
    return 1;
}

void tile_span(int first, int last, int row) {
    TileFill& f = *gFill;
    // The list keeps its size: a tile of more spans is filled a second time instead.
    if (f.spans.size() < kMostSpans) {
        f.spans.push_back({short(first), short(last), short(row)});
        gLongestList = std::max(gLongestList, f.spans.size());
    } else {
        // The spans kept so far are no longer enough to paint the tile, but measuring goes on, so
        // the average still covers all of it.
        f.full = true;
    }
}

void paint_run(int first, int last, int row) {
    TileFill& f = *gFill;
    const int n = last - first + 1;
    // Refilled for every run, because put may have blended the previous run's values in this
    // buffer.
    std::fill(f.row, f.row + n, f.colour);
    f.out->put(row, first, n, f.row);
}

// The second fill of a tile too long for the span list: its tile pixels not painted yet.
int tile_visit_again(int x, int y) {
    // work cannot be used here, since measuring has already set all of this tile's bits. The
    // untouched map gives the grout and painted gives the progress.
    TileFill& f = *gFill;
    if (x < f.area.left || x >= f.area.right || y < f.area.top || y >= f.area.bottom) return 0;
    const size_t at = size_t(y - f.map_top) * size_t(f.row_bytes);
    const int bx = x - f.area.left;
    if (ct_is_bit_set(f.map + at, bx) || ct_is_bit_set(f.painted.get() + at, bx)) return 0;
    ct_set_bit(f.painted.get() + at, bx);
    return 1;
}

enum class Stage { Done, Stopped, NoMemory };

// Scans row by row; the first clear bit it meets starts a new tile, which is measured in full
// before any of it is painted, because its colour is the average of all its pixels. map is left
// unchanged for the smoothing that follows.
Stage custom_tile(picture* source, Surface& out, const Rect& area, const UInt8* map, bool preview) {
    const int w = area.right - area.left, h = area.bottom - area.top;
    if (w <= 0 || h <= 0) return Stage::Done;
    TileFill f;
    f.area = area;
    f.map_top = area.top;
    f.row_bytes = (w + 7) / 8;
    auto work = get_array<UInt8>(3, size_t(f.row_bytes) * size_t(h));
    auto row = get_array<UInt32>(3, size_t(w));
    // A low area gets a window no higher than itself.
    if (!work || !row || !f.cache.start(source, area, std::min(kCacheRows, h))) return Stage::NoMemory;
    try {
        // Reserved here, where a failure can be caught, and not during the flood.
        f.spans.reserve(5000);
    } catch (const std::bad_alloc&) {
        return Stage::NoMemory;
    }
    // Measuring sets bits as it goes, so it works on a copy; the smoothing still needs to know
    // which pixels were grout.
    std::memcpy(work.get(), map, size_t(f.row_bytes) * size_t(h));
    gLongestList = 0;
    f.work = work.get();
    f.map = map;
    f.out = &out;
    f.row = row.get();
    gFill = &f;
    Stage end = Stage::Done;
    {
        const Progress progress(!preview, kFillTitle);
        for (int y = area.top; y < area.bottom && end == Stage::Done; ++y) {
            // Every row above is finished, so a tile found here lies at or below it.
            f.area.top = short(y);
            // One step for each row after the first keeps the window's top at y. It has to come
            // before any tile of this row is measured.
            if (y > area.top) f.cache.advance();
            if (progress.at(y - area.top, h)) {
                end = Stage::Stopped;
                break;
            }
            const UInt8* bits = f.work + size_t(y - f.map_top) * size_t(f.row_bytes);
            for (int x = 0; x < w; ++x) {
                // Whole bytes of grout or of filled tiles are passed at once.
                if ((x & 7) == 0 && bits[x >> 3] == 0xFF) {
                    // Together with the loop's own increment this moves 8 columns on. The test
                    // reads the live map, so the parts of tiles finished earlier are skipped as
                    // well as grout.
                    x += 7;
                    continue;
                }
                if (ct_is_bit_set(bits, x)) continue;
                // The sums belong to one tile; without this reset its colour would include the
                // tiles before it.
                f.red = f.green = f.blue = f.count = 0;
                f.spans.clear();
                f.full = false;
                if (flood_fill(area.left + x, y, tile_visit, tile_span) != 0)
                    f.out_of_memory = true;
                if (f.out_of_memory) {
                    end = Stage::NoMemory;
                    break;
                }
                // The division drops the fraction: reds of 10 and 21 average to 31 / 2 = 15. The
                // test for 0 keeps an unmeasured tile from dividing by zero; it would be white.
                f.colour = f.count == 0 ? 0xFFFFFFu
                                        : (f.red / f.count) << 16 | (f.green / f.count) << 8 |
                                              (f.blue / f.count);
                // The usual case paints from the list. When the list was too short it is ignored,
                // and the tile is flooded once more with paint_run writing each span directly.
                if (!f.full) {
                    for (const auto& s : f.spans) paint_run(s[0], s[1], s[2]);
                    continue;
                }
                if (!f.painted) {
                    f.painted = get_array<UInt8>(3, size_t(f.row_bytes) * size_t(h));
                    if (!f.painted) {
                        end = Stage::NoMemory;
                        break;
                    }
                    std::memset(f.painted.get(), 0, size_t(f.row_bytes) * size_t(h));
                }
                // Starts from the same pixel under the same raised top, so it covers the same
                // tile; that pixel is still clear in both map and painted.
                if (flood_fill(area.left + x, y, tile_visit_again, paint_run) != 0) {
                    end = Stage::NoMemory;
                    break;
                }
            }
        }
    }
    // f lives on this function's stack, so the pointer must not outlast it.
    gFill = nullptr;
    return end;
}

}  // namespace

// Counts from the start of the latest tile fill and never exceeds 5000, as longer tiles stop
// adding spans.
size_t custom_tile_longest_span_list() { return gLongestList; }

namespace {

// --- The smoothing

std::vector<UInt8> weight_table(int r) {
    // A cone of weights, full at the centre and falling with distance. For r = 1 the centre is
    // 255, a side neighbour (1 - 1/2) × 255 = 127 and a corner 74. From r = 3 the corners lie
    // beyond r + 1, so the maximum with 0 is what keeps their weight from going negative.
    const int n = 2 * r + 1;
    std::vector<UInt8> t(size_t(n) * size_t(n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double d = std::sqrt(double((i - r) * (i - r) + (j - r) * (j - r)));
            t[size_t(i * n + j)] = UInt8(std::trunc(std::max(0.0, 1.0 - d / (r + 1)) * 255.0));
        }
    return t;
}

// Blurs only the grout pixels, in place. The ring holds each row as it was before this pass, so
// rows already written do not feed into the rows below them.
Stage smooth_masked_areas(Surface& s, const Rect& area, int r, const UInt8* map, bool preview) {
    const int w = area.right - area.left, h = area.bottom - area.top, rb = (w + 7) / 8;
    if (w <= 0 || h <= 0) return Stage::Done;
    // Each ring row has r extra cells at both ends, so the window can hang over the area's sides
    // without bounds checks.
    const int n = 2 * r + 1, rw = w + 2 * r;
    auto ring = get_array<UInt32>(4, size_t(n) * size_t(rw));
    auto out = get_array<UInt32>(4, size_t(w));
    std::vector<UInt8> weights;
    try {
        weights = weight_table(r);
    } catch (const std::bad_alloc&) {
        return Stage::NoMemory;
    }
    if (!ring || !out) return Stage::NoMemory;
    const UInt32 grout = ct_settings.grout_color & 0x00FFFFFFu;
    const bool with_grout = ct_settings.use_grout;
    // The rows are reached through pointers, so moving the window down only turns this list and
    // copies no pixels.
    std::vector<UInt32*> rows(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) rows[size_t(i)] = ring.get() + size_t(i) * size_t(rw);
    // Ring row k holds area row (i - r + k) while row i is worked; each pixel's top byte says
    // whether it is tile (0xFF) or grout (0).
    auto load = [&](UInt32* to, int y) {
        // Everything outside the area becomes grout with a top byte of 0: it adds the grout colour
        // to the blur when grout is on and is skipped when it is off.
        std::fill(to, to + rw, grout);
        if (y < 0 || y >= h) return;
        s.get(area.top + y, area.left, w, to + r);
        const UInt8* bits = map + size_t(y) * size_t(rb);
        for (int x = 0; x < w; ++x)
            to[r + x] = (to[r + x] & 0x00FFFFFFu) | (ct_is_bit_set(bits, x) ? 0u : 0xFF000000u);
    };
    // Loads all but the last row of the first window; the loop adds that one. For r = 2 these are
    // rows -2 to 1, and row 2 follows when i is 0.
    for (int k = 0; k < n - 1; ++k) load(rows[size_t(k)], k - r);
    const Progress progress(!preview, kSmoothTitle);
    for (int i = 0; i < h; ++i) {
        if (progress.at(i, h)) return Stage::Stopped;
        load(rows[size_t(n - 1)], i + r);
        const UInt32* middle = rows[size_t(r)] + r;
        std::copy(middle, middle + w, out.get());
        for (int x = 0; x < w; ++x) {
            // Tile pixels keep their flat colour; only grout goes on to the weighted average.
            if ((out[size_t(x)] >> 24) >= UInt32(kGroutLevel)) continue;
            UInt32 sr = 0, sg = 0, sb = 0, sw = 0;
            for (int dy = 0; dy < n; ++dy) {
                // Starting at x and not at x - r is right because of the padding: the cells x to x
                // + 2r are centred on the area's column x.
                const UInt32* line = rows[size_t(dy)] + x;
                const UInt8* wt = weights.data() + size_t(dy) * size_t(n);
                for (int dx = 0; dx < n; ++dx) {
                    const UInt32 c = line[dx];
                    // With grout off, a line is blended from the tiles beside it alone.
                    if (!with_grout && (c >> 24) < UInt32(kGroutLevel)) continue;
                    const UInt32 k = wt[dx];
                    sr += k * (c >> 16 & 0xFF);
                    sg += k * (c >> 8 & 0xFF);
                    sb += k * (c & 0xFF);
                    // 32 bits are enough: at radius 20 the window has 41 × 41 = 1681 cells, and
                    // 1681 × 255 × 255 is about 109 million.
                    sw += k;
                }
            }
            // With grout off a pixel may have no tile within reach; the weight is then 0 and the
            // pixel keeps its colour.
            if (sw > 0) out[size_t(x)] = (out[size_t(x)] & 0xFF000000u) | (sr / sw) << 16 | (sg / sw) << 8 | (sb / sw);
        }
        s.put(area.top + i, area.left, w, out.get());
        // The top row's buffer moves to the end of the list, where the next turn of the loop loads
        // a new row over it.
        std::rotate(rows.begin(), rows.begin() + 1, rows.end());
    }
    return Stage::Done;
}

// The four stages over area; the stage that could not finish.
Stage render(picture* target, Surface& s, const Rect& area, bool preview) {
    const int w = area.right - area.left, h = area.bottom - area.top, rb = (w + 7) / 8;
    if (w <= 0 || h <= 0) return Stage::Done;
    auto map = get_array<UInt8>(1, size_t(rb) * size_t(h));
    if (!map) return Stage::NoMemory;
    // The map comes first because every later stage reads it. The grout is painted before the
    // tiles, and the smoothing comes last, since it blends the finished tile colours into the
    // lines.
    if (!draw_bitset(target, area, map.get(), ct_settings.using_source, &s)) return Stage::NoMemory;
    if (ct_settings.use_grout && !bitset_to_grout(s, area, map.get(), rb)) return Stage::NoMemory;
    const Stage tiles = custom_tile(target, s, area, map.get(), preview);
    if (tiles != Stage::Done) return tiles;
    const int radius = clamp_whole(ct_settings.radius, 1, 20), passes = clamp_whole(ct_settings.passes, 0, 5);
    // Each pass starts from the result of the one before, with the same map, so further passes
    // soften the lines more without touching the tiles. With 0 passes the lines stay as they are.
    for (int p = 0; p < passes; ++p) {
        const Stage e = smooth_masked_areas(s, area, radius, map.get(), preview);
        if (e != Stage::Done) return e;
    }
    return Stage::Done;
}

}  // namespace

// The final run writes directly to the target. The preview leaves the target alone and sends only
// the rows of area to the preview's pixels. A null target or an empty area counts as done.
RowsEnd perform_custom_tile(picture* target, const Rect& area, bool preview, bool masked) {
    if (!target) return RowsEnd::Done;
    Surface s;
    s.target = target;
    s.masked = masked;
    try {
        // Twice the margin is added because the preview widens the area on both sides; put relies
        // on this room.
        s.old.reserve(size_t(std::max(0, area.right - area.left)) + 2 * kMargin);
    } catch (const std::bad_alloc&) {
        return RowsEnd::NoMemory;
    }
    if (!preview) {
        // From here rows change in the target itself, so the caller must have opened the undo
        // record already, as do_custom_tile does.
        const Stage e = render(target, s, area, false);
        if (e == Stage::Done) return RowsEnd::Done;
        // What was written goes back and nothing is recorded; `aborted` stays set on a stop.
        if (e == Stage::NoMemory) memory_alert();
        undo(true);
        return e == Stage::Stopped ? RowsEnd::Stopped : RowsEnd::NoMemory;
    }
    // The preview: the view grown by the margin, drawn into a scratch copy.
    const Rect grown = custom_tile_working_rect(target, area);
    const int w = grown.right - grown.left, h = grown.bottom - grown.top;
    if (w <= 0 || h <= 0) return RowsEnd::Done;
    s.scratch = true;
    s.area = grown;
    try {
        s.pixels.resize(size_t(w) * size_t(h));
    } catch (const std::bad_alloc&) {
        return RowsEnd::NoMemory;
    }
    for (int y = grown.top; y < grown.bottom; ++y)
        RIP_pb_get(target->pd, short(y), grown.left, short(w), s.pixels.data() + size_t(y - grown.top) * size_t(w));
    // A preview has no progress display and so cannot be stopped; failed memory is the only other
    // end, and it is returned without an alert.
    if (render(target, s, grown, true) == Stage::NoMemory) return RowsEnd::NoMemory;
    UInt32* dst = preview_write_start();
    if (!dst) return RowsEnd::Done;
    const int vw = area.right - area.left;
    for (int y = area.top; y < area.bottom; ++y) {
        // Only the visible part goes out. The margin around it was rendered so that tiles and blur
        // near the view's edge have their surroundings.
        s.get(y, area.left, vw, dst);
        dst += preview_write_next_scan(dst, short(vw));
    }
    preview_write_end(dst, short(area.bottom - area.top));
    return RowsEnd::Done;
}

// --- The dialog

namespace {

enum : short { kDialog = 156, kPreviewItem = 3, kSourceItem = 4, kRadiusItem = 5, kPassesItem = 6, kGroutItem = 7,
               kSwatchItem = 8, kSourceLabel = 9, kThicknessItem = 12, kFirstGroupItem = 13, kGroupItems = 3 };
enum : short { kSourceMenu = 527, kBuiltinSources = 9 };
enum : short { kAngleLabel = 67, kScaleLabel = 25, kThresholdLabel = 75, kThicknessLabel = 108, kPassesLabel = 138,
               kBrickWidthLabel = 139, kBrickHeightLabel = 140, kRadiusLabel = 142 };
constexpr long kOne = 0x10000;

// The settings as the dialog found them, put back by the restore callback.
CustomTileSettings kept;
CustomTileSettings local;  // the sliders' copies
// Room for the three fixed sliders and at most three that depend on the source.
EffectSliderRow gRows[3 + kGroupItems];
int gRowCount = 0;
// Whether the last attempt to build the controls worked; the dialog's ready callback reports it.
bool gMade = false;
bool gMasked = false;  // the run's selection is not a plain rectangle
// Set only while the dialog is open; custom_tile_group_labels uses it to tell.
DialogRef gDialog = nullptr;

// Copies only what the sliders own. The source, the grout switch and the grout colour are edited
// directly in ct_settings, so copying all of local would bring back their old values.
void take_sliders() {
    ct_settings.radius = local.radius;
    ct_settings.passes = local.passes;
    ct_settings.thickness = local.thickness;
    ct_settings.brick_width = local.brick_width;
    ct_settings.brick_height = local.brick_height;
    ct_settings.angle = local.angle;
    ct_settings.scale = local.scale;
    ct_settings.threshold = local.threshold;
}

// While a slider is dragged the preview follows.
void preview_update() {
    take_sliders();
    const DocumentServices& ds = document_services();
    if (ds.set_cursor) ds.set_cursor(4);
    picture* p = nullptr;
    Rect visible{0, 0, 0, 0};
    preview_clip_rect(&p, &visible, false);
    if (p) perform_custom_tile(p, visible, true, gMasked);
    if (ds.set_cursor) ds.set_cursor(-1);
    draw_preview();
}

// The sliders the source brings: brick sizes, a shape's angle and scale, or the threshold.
int group_rows(short using_source, EffectSliderRow* rows) {
    // Returns how many rows it filled, at most kGroupItems. The ranges match the clamps in
    // draw_bitset and those of the script form.
    if (using_source == kTileBricks) {
        rows[0] = {kFirstGroupItem, kBrickWidthLabel, 2 * kOne, 100 * kOne, kOne, &local.brick_width, false,
                   preview_update};
        rows[1] = {kFirstGroupItem + 1, kBrickHeightLabel, 2 * kOne, 100 * kOne, kOne, &local.brick_height, false,
                   preview_update};
        return 2;
    }
    if (using_source >= kTileHexagon && using_source <= kTileTwelveSplit) {
        rows[0] = {kFirstGroupItem, kAngleLabel, 0, 180 * kOne, kOne, &local.angle, false, preview_update};
        // A step of 6553 is about a tenth in 16.16, as 65536 / 10 = 6553.6; squares move in whole
        // steps.
        rows[1] = {kFirstGroupItem + 1, kScaleLabel, kOne, 100 * kOne, using_source == kTileSquare ? kOne : 6553,
                   &local.scale, false, preview_update};
        // The shapes' scale moves in tenths and reads out one decimal; every other value is whole.
        if (using_source != kTileSquare) rows[1].decimals = 1;
        return 2;
    }
    // Paper, clone and channels are cut by a threshold, so they share this single slider.
    rows[0] = {kFirstGroupItem, kThresholdLabel, kOne, 255 * kOne, kOne, &local.threshold, false, preview_update};
    return 1;
}

// All the dialog's sliders made afresh, the group's after the three that stay, so that every
// bar lines up.
bool make_sliders(DialogRef d) {
    // Must run before the rows are overwritten, because they describe the sliders to be disposed
    // of.
    effect_dispose_sliders(gRows, gRowCount);
    gRows[0] = {kRadiusItem, kRadiusLabel, kOne, 20 * kOne, kOne, &local.radius, false, preview_update};
    gRows[1] = {kPassesItem, kPassesLabel, 0, 5 * kOne, kOne, &local.passes, false, preview_update};
    gRows[2] = {kThicknessItem, kThicknessLabel, kOne, 20 * kOne, kOne, &local.thickness, false, preview_update};
    gRowCount = 3 + group_rows(ct_settings.using_source, gRows + 3);
    for (int i = 0; i < gRowCount; ++i)
        if (gRows[i].decimals < 0) gRows[i].decimals = 0;
    // The group's items are erased first: a source with fewer sliders leaves none behind.
    SetPortDialogPort(d);
    for (short item = kFirstGroupItem; item < kFirstGroupItem + kGroupItems; ++item) {
        Rect box = effect_item_box(d, item);
        InsetRect(&box, -2, -2);
        box.left = short(box.left - 4);
        EraseRect(&box);
        InvalWindowRect(GetDialogWindow(d), &box);
    }
    return effect_make_sliders(d, gRows, gRowCount);
}

void set_check(DialogRef d, short item, bool on) {
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(d, item, &c) == noErr && c) SetControlValue(c, on ? 1 : 0);
}

void draw_swatch(DialogRef d, DialogItemIndex) { effect_draw_swatch(d, kSwatchItem, ct_settings.grout_color); }

// The callbacks capture nothing; what they share is held in the variables above, so only one such
// dialog can be open at a time.
const EffectDialog kDialogSpec = [] {
    EffectDialog e;
    e.id = kDialog;
    e.preview_item = kPreviewItem;
    e.fill = [](DialogRef d) {
        gDialog = d;
        // Nothing has been built for this dialog yet, so make_sliders must find no old rows to
        // dispose of.
        gRowCount = 0;
        // The chosen channel may have been removed since the last use, and the popup and slider
        // group both depend on a valid source.
        if (!ct_source_exists(ct_settings.using_source)) ct_settings.using_source = kTileBricks;
        local = ct_settings;
        set_check(d, kGroutItem, ct_settings.use_grout);
        effect_user_item(d, kSwatchItem, draw_swatch);
        const bool popup = effect_source_popup(d, kSourceItem, kSourceLabel, kSourceMenu, kBuiltinSources,
                                               &ct_settings.using_source, nullptr);
        // make_sliders is the left operand, so the sliders are built even if the popup failed.
        gMade = make_sliders(d) && popup;
    };
    e.keep = [] { kept = ct_settings; };
    e.restore = [] { ct_settings = kept; };
    e.item = [](DialogRef d, short item) {
        switch (item) {
            case kSourceItem:
                if (!effect_source_respond()) return false;
                // Another source may need other sliders, such as brick sizes in place of a
                // threshold.
                gMade = make_sliders(d);
                return true;
            case kGroutItem:
                ct_settings.use_grout = !ct_settings.use_grout;
                set_check(d, kGroutItem, ct_settings.use_grout);
                return true;
            case kSwatchItem: return effect_swatch_click(d, kSwatchItem, &ct_settings.grout_color);
            default:
                if (!effect_slider_item(d, gRows, gRowCount, item)) return false;
                // The slider changed only local; the settings follow here.
                take_sliders();
                return true;
        }
    };
    e.preview = [](picture* p, const Rect& visible, bool masked) { perform_custom_tile(p, visible, true, masked); };
    e.closing = [](DialogRef d) {
        effect_dispose_sliders(gRows, gRowCount);
        // With the count at 0, later calls find no rows left to dispose of or list.
        gRowCount = 0;
        if (effect_services().popup_terminate) effect_services().popup_terminate(d);
        gDialog = nullptr;
    };
    e.ready = [] { return gMade; };
    return e;
}();

}  // namespace

// labels needs room for kGroupItems entries. The first three sliders are fixed and left out, so a
// brick source returns 2; with no dialog open the result is 0.
int custom_tile_group_labels(short* labels) {
    if (!gDialog) return 0;
    for (int i = 3; i < gRowCount; ++i) labels[i - 3] = gRows[i].label;
    return std::max(0, gRowCount - 3);
}

void do_custom_tile(bool played_back) {
    // A document whose own layer kind reads as a group is left alone.
    if (canvas::main_buffer && canvas::main_buffer->kind == kCruiserGroup) return;
    EffectRun run;
    if (!effect_target(run, played_back)) return;
    // The smoothing and the tiles reach past the selection's edge.
    run.rect = custom_tile_working_rect(run.target, run.rect);
    run.doc_rect = custom_tile_working_rect(run.doc, run.doc_rect);
    // preview_update is called without arguments, so it takes the selection's kind from this
    // variable.
    gMasked = run.masked;
    if (!played_back && !run_effect_dialog(kDialogSpec, run)) return;
    // Playback never runs the dialog's own check, so a recorded channel that this document lacks
    // is replaced here.
    if (!ct_source_exists(ct_settings.using_source)) ct_settings.using_source = kTileBricks;
    // Cleared first so that a stop left over from an earlier action does not end this run.
    aborted = false;
    // Has to come before the first row changes, since a failed run is put back from this record.
    effect_open_undo(run, kCustomTileToken, false);
    if (perform_custom_tile(run.target, run.rect, false, run.masked) != RowsEnd::Done) {
        // The rows are already back by now. Clearing the flag keeps this stop from reaching later
        // work, and returning here skips the recording.
        aborted = false;
        return;
    }
    effect_finish(run, rec_ct);
}

// --- Script form

namespace {

enum : short { kGroutColorLabel = 414, kUseGroutLabel, kRadiusListLabel, kPassesListLabel, kThicknessListLabel,
               kBrickWidthListLabel, kBrickHeightListLabel };
enum : short { kAngleListLabel = 55, kScaleListLabel = 231, kThresholdListLabel = 297 };
// Written into the header and the only length read_fields accepts, so it has to change whenever
// the fields do. The fields themselves take 2 + 4 + 6 × 2 + 4 + 4 + 2 = 28 bytes.
constexpr SInt32 kTokenLength = 36;

// The settings as a token stores them: angle and scale stay 16.16, all other numbers are whole.
struct Fields {
    SInt16 using_source = kTileBricks;
    UInt32 colour = 0;
    SInt16 use_grout = 1, radius = 2, passes = 2, thickness = 1, brick_width = 12, brick_height = 6;
    SInt32 angle = 0, scale = 10 << 16;
    SInt16 threshold = 128;
};

// The order and sizes here must match read_fields and the listing in proc_custom_tile, which steps
// through the same bytes.
void write_fields(session_channel* c, const Fields& f) {
    const token_writer w{c};
    w.header(kCustomTileToken, kTokenLength);
    w.s16(f.using_source);
    w.put(&f.colour, 4, kElementLongs);
    for (SInt16 v : {f.use_grout, f.radius, f.passes, f.thickness, f.brick_width, f.brick_height}) w.s16(v);
    w.put(&f.angle, 4, kElementFixed);
    w.put(&f.scale, 4, kElementFixed);
    w.s16(f.threshold);
}

bool read_fields(session_channel* c, token_header* h, Fields& f) {
    if (!h || h->length != kTokenLength) return token_has_data(nullptr, 0);
    auto get = [c](void* to, short n, short kind) {
        return session_get_bytes(c, static_cast<char*>(to), n, kind) == 0;
    };
    // The chain stops at the first failed read, so f may be partly filled when the result is
    // false; callers then drop it.
    return get(&f.using_source, 2, kElementShorts) && get(&f.colour, 4, kElementLongs) &&
           get(&f.use_grout, 2, kElementShorts) && get(&f.radius, 2, kElementShorts) &&
           get(&f.passes, 2, kElementShorts) && get(&f.thickness, 2, kElementShorts) &&
           get(&f.brick_width, 2, kElementShorts) && get(&f.brick_height, 2, kElementShorts) &&
           get(&f.angle, 4, kElementFixed) && get(&f.scale, 4, kElementFixed) && get(&f.threshold, 2, kElementShorts);
}

// The bounds are whole numbers and the value is 16.16: a limit of 180 becomes 11796480.
SInt32 fixed_in(SInt32 v, int lo, int hi) { return std::clamp<SInt32>(v, lo << 16, hi << 16); }

}  // namespace

void rec_ct() {
    const CustomTileSettings& s = ct_settings;
    Fields f;
    f.using_source = s.using_source;
    f.colour = s.grout_color & 0x00FFFFFFu;
    f.use_grout = s.use_grout ? 1 : 0;
    f.radius = SInt16(ct_whole(s.radius));
    f.passes = SInt16(ct_whole(s.passes));
    f.thickness = SInt16(ct_whole(s.thickness));
    f.brick_width = SInt16(ct_whole(s.brick_width));
    f.brick_height = SInt16(ct_whole(s.brick_height));
    f.angle = s.angle;
    f.scale = s.scale;
    f.threshold = SInt16(ct_whole(s.threshold));
    // A recording passes no channel, whereas the text form hands on the channel it was given.
    write_fields(nullptr, f);
}

bool proc_custom_tile(short mode, session_channel* c, token_header* h, char** text, bool) {
    Fields f;
    switch (mode) {
        case kScriptRegister:
            register_keyword("custom_tile", proc_custom_tile);
            register_token(kCustomTileToken, proc_custom_tile, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            short red = 0, green = 0, blue = 0;
            // kw_fixed fills longs, so these two are read here and narrowed to the token's 32-bit
            // fields afterwards.
            long angle = 0, scale = 0;
            // The token is written only after the whole line has been read, so a bad value or
            // extra text leaves nothing half written.
            if (!text || !kw_short(text, "using", &f.using_source, 1, kTileLastSource) ||
                !kw_short(text, "red1", &red, 0, 255) || !kw_short(text, "green1", &green, 0, 255) ||
                !kw_short(text, "blue1", &blue, 0, 255) || !kw_short(text, "use_grout", &f.use_grout, 0, 1) ||
                !kw_short(text, "blur_radius", &f.radius, 1, 20) || !kw_short(text, "blur_passes", &f.passes, 0, 5) ||
                !kw_short(text, "thickness", &f.thickness, 1, 20) ||
                !kw_short(text, "brick_width", &f.brick_width, 2, 100) ||
                !kw_short(text, "brick_height", &f.brick_height, 2, 100) || !kw_fixed(text, "angle", &angle, 0, 180) ||
                !kw_fixed(text, "scale", &scale, 1, 100) || !kw_short(text, "threshold", &f.threshold, 1, 255) ||
                !assure_eol(text))
                return false;
            // 255, 128 and 0 become 0xFF8000.
            f.colour = UInt32(red) << 16 | UInt32(green) << 8 | UInt32(blue);
            f.angle = SInt32(angle);
            f.scale = SInt32(scale);
            write_fields(c, f);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_fields(c, h, f)) return false;
            char line[320];
            // Angle and scale are printed with one decimal, so a stored scale of 10 << 16 reads
            // 10.0; finer fractions are lost in the text.
            std::snprintf(line, sizeof line,
                          "custom_tile using %d red1 %d green1 %d blue1 %d use_grout %d blur_radius %d blur_passes %d "
                          "thickness %d brick_width %d brick_height %d angle %4.1f scale %4.1f threshold %d\n",
                          int(f.using_source), int(f.colour >> 16 & 0xFF), int(f.colour >> 8 & 0xFF),
                          int(f.colour & 0xFF), int(f.use_grout), int(f.radius), int(f.passes), int(f.thickness),
                          int(f.brick_width), int(f.brick_height), f.angle / 65536.0, f.scale / 65536.0,
                          int(f.threshold));
            script_output(line);
            return true;
        }
        case kScriptPlay: {
            if (!read_fields(c, h, f)) return false;
            // A token's fields are held to the ranges the text allows.
            CustomTileSettings& s = ct_settings;
            s.using_source = std::clamp<SInt16>(f.using_source, 1, kTileLastSource);
            s.grout_color = f.colour & 0x00FFFFFFu;
            s.use_grout = f.use_grout != 0;
            // Whole fields are shifted to 16.16 and then clamped: a radius of 30 in a token plays
            // as 20.
            s.radius = fixed_in(SInt32(f.radius) << 16, 1, 20);
            s.passes = fixed_in(SInt32(f.passes) << 16, 0, 5);
            s.thickness = fixed_in(SInt32(f.thickness) << 16, 1, 20);
            s.brick_width = fixed_in(SInt32(f.brick_width) << 16, 2, 100);
            s.brick_height = fixed_in(SInt32(f.brick_height) << 16, 2, 100);
            // Angle and scale are already 16.16 in the token, so they are clamped without a shift.
            s.angle = fixed_in(f.angle, 0, 180);
            s.scale = fixed_in(f.scale, 1, 100);
            s.threshold = fixed_in(SInt32(f.threshold) << 16, 1, 255);
            do_custom_tile(true);
            return true;
        }
        case kScriptListElements: {
            if (!h) return false;
            // Steps over a field without storing it. Each entry takes its offset first and steps
            // afterwards, so the offset points at that entry's own bytes.
            auto next = [c](short n, short kind) { return session_get_bytes(c, nullptr, n, kind) == 0; };
            add_sl_popup(kSourceMenu, get_session_offset(c), 0);
            if (!next(2, kElementShorts)) return false;
            add_sl_Pixel(kGroutColorLabel, get_session_offset(c));
            if (!next(4, kElementLongs)) return false;
            const struct {
                short label, lo, hi;
            } shorts[] = {{kUseGroutLabel, 0, 1},         {kRadiusListLabel, 1, 20},
                          {kPassesListLabel, 0, 5},       {kThicknessListLabel, 1, 20},
                          {kBrickWidthListLabel, 2, 100}, {kBrickHeightListLabel, 2, 100}};
            // These six follow the colour in the order in which write_fields stores them; another
            // order would tie labels to the wrong values.
            for (const auto& e : shorts) {
                add_sl_short(e.label, get_session_offset(c), e.lo, e.hi);
                if (!next(2, kElementShorts)) return false;
            }
            add_sl_slider_fixed(kAngleListLabel, get_session_offset(c), 0, 180 * kOne, kOne, 1);
            if (!next(4, kElementFixed)) return false;
            add_sl_slider_fixed(kScaleListLabel, get_session_offset(c), kOne, 100 * kOne, 6553, 2);
            if (!next(4, kElementFixed)) return false;
            add_sl_short(kThresholdListLabel, get_session_offset(c), 1, 255);
            return next(2, kElementShorts);
        }
        default: return true;
    }
}

void install_custom_tile() { install_effect_script(proc_custom_tile); }
