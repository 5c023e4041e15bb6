// Row, column and mask runs: each run is cut at tile boundaries and each tile taken once.
// Runs are clipped to the grid here, so a stray coordinate never reaches outside the entry
// array; what lies outside is left as it was (or reads as the constant where so stated).
#include <algorithm>
#include <cstring>

#include "LumivarRIPLib/Source/PicDB/IPictureDatabase.h"
#include "LumivarRIPLib/Source/PicDB/ScanLineIter.h"
#include "LumivarRIPLib/Source/Tiles/ITile.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "LumivarRIPLib/Source/Tiles/TileLocks.h"
#include "core/KVMemCopy.h"

namespace {

// Calls f(tile, start, length, position) for each in-grid piece of the run [x, x + count)
// cut into tiles of unit elements; parts before 0 or past the grid are skipped.
template <class F>
void eachPiece(int x, int count, int unit, int tiles, F&& f) {
    // pos counts from the start of the run, skipped elements included, so callers index their
    // buffers with it directly. With unit 240, x = 230 and count = 300 the calls are (0, 230, 10,
    // 0), (1, 0, 240, 10) and (2, 0, 50, 250). With x = -10 and count = 30 the one call is (0, 0,
    // 20, 10).
    int pos = 0;
    if (x < 0) pos = std::min(-x, count);
    while (pos < count) {
        const int cx = x + pos;
        const int tile = cx / unit, start = cx % unit;
        if (tile >= tiles) return;
        const int len = std::min(unit - start, count - pos);
        f(tile, start, len, pos);
        pos += len;
    }
}

// Calls f(tile column, tile row, first row, end row, first column, end column) for each tile's
// piece of the block of rows x cols elements at (row, col) within a grid of xTiles x yTiles
// tiles of unit elements; parts before 0 or past the grid are skipped.
template <class F>
void eachBlockPiece(int row, int col, int rows, int cols, int unit, int xTiles, int yTiles, F&& f) {
    // The bounds given to f are grid coordinates, so f takes the remainder by unit for the tile
    // and subtracts row and col for the buffer. With unit 240, row = 230 and rows = 20 give rows
    // 230 to 240 in tile row 0 and 240 to 250 in tile row 1.
    const int r0 = std::max(row, 0), r1 = std::min(row + rows, unit * yTiles);
    const int c0 = std::max(col, 0), c1 = std::min(col + cols, unit * xTiles);
    for (int r = r0; r < r1;) {
        const int tr = r / unit, rEnd = std::min(r1, (tr + 1) * unit);
        for (int c = c0; c < c1;) {
            const int tc = c / unit, cEnd = std::min(c1, (tc + 1) * unit);
            f(tc, tr, r, rEnd, c, cEnd);
            c = cEnd;
        }
        r = rEnd;
    }
}

// Whether the tile (tc, tr), width elements across, lies wholly inside whole (none: no).
inline bool covers(const Rect* whole, int tc, int tr, int width) {
    // Decides whether a write may take the tile without its constant filled in, so one edge
    // sticking out of whole must give false. For masks, 960 pixels to a tile, column 1 needs whole
    // to span 960 to 1920.
    return whole && tr * kTileSize >= whole->top && (tr + 1) * kTileSize <= whole->bottom &&
           tc * width >= whole->left && (tc + 1) * width <= whole->right;
}

// Byte 0 is the lowest, as a little-endian machine lays the word out in a tile. For 0x44332211, x
// = 5 gives a shift of 8 and the byte 0x22.
inline UInt8 maskByteOf(UInt32 constant, int x) { return UInt8(constant >> (8 * (x & 3))); }

// withByte(0x44332211, 1, 0xAA) clears bits 8 to 15 and gives 0x4433AA11.
inline UInt32 withByte(UInt32 word, int byteIndex, UInt8 b) {
    const int s = 8 * (byteIndex & 3);
    return (word & ~(UInt32(0xFF) << s)) | (UInt32(b) << s);
}

inline UInt8 byteOf(UInt32 word, int byteIndex) { return UInt8(word >> (8 * (byteIndex & 3))); }

inline UInt8* tileBytes(ITile* t) { return reinterpret_cast<UInt8*>(t->RGetData()); }

// A tile pinned for one copy; unpinned when it goes out of scope.
class PinnedTile {
public:
    // Takes over a pin that pin_tile has already made and adds none of its own. Null is allowed
    // and makes the object test false.
    explicit PinnedTile(ITile* t) : t_(t) {}
    ~PinnedTile() {
        if (t_) t_->Unpin();
    }
    // A copy would unpin the tile twice for one pin.
    PinnedTile(const PinnedTile&) = delete;
    PinnedTile& operator=(const PinnedTile&) = delete;
    explicit operator bool() const { return t_ != nullptr; }
    ITile* get() const { return t_; }

private:
    ITile* t_;
};

}  // namespace

// Brings the tile into memory if need be and pins it; whoever gets a tile owes one Unpin. The
// indexes are not checked before entry() uses them, so callers clip first. With write, a partly
// saved tile is completed in the undo copy before the entry is marked or a pixel changes.
ITile* IPictureDatabase::pin_tile(int col, int row, bool write, bool unfilled) {
    if (write) complete_pending(col, row);
    ITileControl* e = entry(col, row);
    // Held together, the two sections exclude a load in progress (which sets up the entry's
    // tile under the first) and every taking back of a tile (under the second). Another
    // thread may take a tile between its loading and its pinning; it is then looked for again.
    auto pinResident = [&](ITile* expected) -> ITile* {
        TileLocks::Guard top(TileLocks::topLevelLockForTileLoad);
        TileLocks::Guard pool(TileLocks::tilesPool);
        ITile* t = e->GetTile();
        // The tile must be the one just loaded, when one is expected, and must name this entry as
        // its own; otherwise the pin could hold another entry's data.
        if (!t || (expected && t != expected) || t->GetControl() != e) return nullptr;
        t->Pin();
        return t;
    };
    // Sixteen rounds bound the retries when other threads keep taking the tile between load and
    // pin; after that the caller gets null, as for a failed load.
    for (int attempt = 0; attempt < 16; ++attempt) {
        if (ITile* t = pinResident(nullptr)) {
            t->UpdateLRUTime();
            // Only the resident case is marked here; load_tile is told of the write and does its
            // own marking.
            if (write) e->DirtyTile(t);
            return t;
        }
        // unfilled counts only together with write, so a reader is not given a tile whose constant
        // was left out.
        ITile* t = load_tile(short(col), short(row), write, write && unfilled);
        if (!t) return nullptr;
        if (pinResident(t)) return t;
    }
    return nullptr;
}

// Adds the range check that pin_tile lacks. The tile comes back pinned, so the caller must Unpin
// it when done.
ITile* IPictureDatabase::HoldTile(int col, int row, bool write, bool unfilled) {
    if (!valid_ || col < 0 || row < 0 || col >= xTiles_ || row >= yTiles_) return nullptr;
    return pin_tile(col, row, write, unfilled);
}

// Serves only a block inside one tile; one that crosses a tile edge is refused with out untouched.
// Were a tile 240 to a side, row 230 with 10 rows would pass (230 + 10 = 240) and with 11 rows
// would not. pb_get_block takes blocks that cross.
bool IPictureDatabase::GetTileBlock(short row, short col, short rows, short cols, UInt32* out) {
    if (!valid_ || row < 0 || col < 0 || rows <= 0 || cols <= 0) return false;
    const int tc = col / kTileSize, tr = row / kTileSize;
    const int r0 = row % kTileSize, c0 = col % kTileSize;
    if (tc >= xTiles_ || tr >= yTiles_ || r0 + rows > kTileSize || c0 + cols > kTileSize)
        return false;
    ITileControl* e = entry(tc, tr);
    if (e->IsConstant()) {
        std::fill_n(out, rows * cols, e->GetConstValue());
        return true;
    }
    PinnedTile pin(pin_tile(tc, tr, false));
    if (!pin) return false;
    const UInt32* d = pin.get()->RGetData() + r0 * kTileSize + c0;
    for (int r = 0; r < rows; ++r, d += kTileSize, out += cols)
        for (int c = 0; c < cols; ++c) out[c] = d[c];
    return true;
}

// out is rows x cols words packed without gaps, and cells outside the grid keep what they held.
void IPictureDatabase::pb_get_block(short row, short col, short rows, short cols, UInt32* out) {
    if (!valid_ || !out || rows <= 0 || cols <= 0) return;
    eachBlockPiece(row, col, rows, cols, kTileSize, xTiles_, yTiles_,
                   [&](int tc, int tr, int r, int rEnd, int c, int cEnd) {
                       // Placed by distance from the unclipped corner: a block at row -2 has grid
                       // row 0 two rows into out.
                       UInt32* to = out + size_t(r - row) * size_t(cols) + size_t(c - col);
                       ITileControl* e = entry(tc, tr);
                       if (e->IsConstant()) {
                           for (int y = r; y < rEnd; ++y, to += cols)
                               std::fill_n(to, cEnd - c, e->GetConstValue());
                       } else if (PinnedTile pin{pin_tile(tc, tr, false)}) {
                           const UInt32* d = pin.get()->RGetData() + (r % kTileSize) * kTileSize +
                                             (c % kTileSize);
                           for (int y = r; y < rEnd; ++y, to += cols, d += kTileSize)
                               std::memcpy(to, d, size_t(cEnd - c) * 4);
                       } else {
                           // Without a pin each row is asked for again through pb_get; a row that
                           // fails there too keeps its old content in out.
                           for (int y = r; y < rEnd; ++y, to += cols)
                               pb_get(short(y), short(c), short(cEnd - c), to);
                       }
                   });
}

// whole is the area the caller promises to write in full, perhaps over several calls. Tiles wholly
// inside it skip the fill with their constant, so a pixel left unwritten could show what the
// recycled tile held before. Null means no such promise.
void IPictureDatabase::pb_put_block(short row, short col, short rows, short cols, const UInt32* in,
                                    const Rect* whole) {
    if (!valid_ || !in || rows <= 0 || cols <= 0) return;
    eachBlockPiece(row, col, rows, cols, kTileSize, xTiles_, yTiles_,
                   [&](int tc, int tr, int r, int rEnd, int c, int cEnd) {
                       const UInt32* from = in + size_t(r - row) * size_t(cols) + size_t(c - col);
                       const bool fresh = covers(whole, tc, tr, kTileSize);
                       PinnedTile pin(pin_tile(tc, tr, true, fresh));
                       if (ITile* t = pin.get()) {
                           UInt32* d =
                               t->RGetData() + (r % kTileSize) * kTileSize + (c % kTileSize);
                           // A tile written whole is not read back soon: past the caches.
                           for (int y = r; y < rEnd; ++y, from += cols, d += kTileSize)
                               if (fresh)
                                   KVstreamcopy32(from, cEnd - c, d);
                               else
                                   std::memcpy(d, from, size_t(cEnd - c) * 4);
                       }
                   });
    // Copies made past the caches are not ordered with ordinary writes, so one fence closes those
    // of this call. Without whole no tile was fresh and no fence is needed.
    if (whole) KVstorefence();
}

// fixed is a tile index here, while in read_run it counts elements. Asks the pool ahead for as
// many pages as the run has tiles to load. With 240-element tiles, from = 230 and count = 300
// reach from tile 0 to tile 529 / 240 = 2. No section is held, so the number is an estimate.
void IPictureDatabase::reserve_for_run(int fixed, int from, int count, bool alongRow) {
    const int first = std::max(from, 0) / kTileSize, last = (from + count - 1) / kTileSize;
    if (last <= first) return;
    const int limit = alongRow ? xTiles_ : yTiles_;
    // Only tiles the run will load: a constant entry is read from its value alone.
    int missing = 0;
    for (int i = first; i <= last && i < limit; ++i) {
        const ITileControl* e = alongRow ? entry(i, fixed) : entry(fixed, i);
        missing += !e->IsConstant() && e->GetTile() == nullptr;
    }
    if (missing > 0) ITileManager::instance()->virtual_reserve_pages(short(missing));
}

// Reads a row (alongRow) or a column with the same code: fixed is the coordinate that stays, from
// the start of the one that runs. Pieces outside the grid or without a tile leave their part of
// out unchanged.
void IPictureDatabase::read_run(int fixed, int from, int count, UInt32* out, bool alongRow,
                                bool reserve) {
    const int limit = alongRow ? kTileSize * yTiles_ : kTileSize * xTiles_;
    if (!valid_ || !out || count <= 0 || fixed < 0 || fixed >= limit) return;
    const int fixedTile = fixed / kTileSize, fixedOff = fixed % kTileSize;
    if (reserve) reserve_for_run(fixedTile, from, count, alongRow);
    eachPiece(from, count, kTileSize, alongRow ? xTiles_ : yTiles_,
              [&](int tile, int start, int len, int pos) {
                  const int tc = alongRow ? tile : fixedTile, tr = alongRow ? fixedTile : tile;
                  ITileControl* e = entry(tc, tr);
                  if (e->IsConstant()) {
                      std::fill_n(out + pos, len, e->GetConstValue());
                  } else if (PinnedTile pin{pin_tile(tc, tr, false)}) {
                      const UInt32* d = pin.get()->RGetData();
                      if (alongRow) {
                          const UInt32* run = d + fixedOff * kTileSize + start;
                          std::memcpy(out + pos, run, size_t(len) * 4);
                          // Rows are read one after another, across many tiles at once: more
                          // runs than the hardware follows, so the next row is asked for now.
                          if (fixedOff + 1 < kTileSize)
                              for (int b = 0; b < len; b += 16)
                                  __builtin_prefetch(run + kTileSize + b, 0, 3);
                      } else {
                          // Down a column, start is the row in the tile and fixedOff the column,
                          // and neighbours lie a whole tile row apart.
                          d += start * kTileSize + fixedOff;
                          for (int i = 0; i < len; ++i) out[pos + i] = d[i * kTileSize];
                      }
                  }
              });
}

// What lies outside the grid gets the background constant. On a grid 480 wide, from = -10 and
// count = 500 give 10 constants, 480 elements read from column 0 and 10 more constants.
void IPictureDatabase::read_run_extended(int fixed, int from, int count, UInt32* out,
                                         bool alongRow) {
    if (!out || count <= 0) return;
    int pos = 0;
    if (from < 0) {
        pos = std::min(-from, count);
        std::fill_n(out, pos, constValue_);
        if (pos == count) return;
    }
    const int start = from + pos;
    const int fixedLimit = alongRow ? kTileSize * yTiles_ : kTileSize * xTiles_;
    const int runLimit = alongRow ? kTileSize * xTiles_ : kTileSize * yTiles_;
    // Nothing of the rest lies in a readable grid, and read_run would leave out unset, so the
    // constant is written instead.
    if (!valid_ || fixed < 0 || fixed >= fixedLimit || start >= runLimit) {
        std::fill_n(out + pos, count - pos, constValue_);
        return;
    }
    const int inGrid = std::min(count - pos, runLimit - start);
    read_run(fixed, start, inGrid, out + pos, alongRow, false);
    std::fill(out + pos + inGrid, out + count, constValue_);
}

void IPictureDatabase::pb_get(short row, short x, short count, UInt32* out) {
    read_run(row, x, count, out, true, true);
}

void IPictureDatabase::pb_get_extended(short row, short x, short count, UInt32* out) {
    read_run_extended(row, x, count, out, true);
}

void IPictureDatabase::pb_get_column(short row, short x, short count, UInt32* out) {
    // For a column the roles swap: x stays fixed and row is where the run starts.
    read_run(x, row, count, out, false, true);
}

void IPictureDatabase::pb_get_column_extended(short row, short x, short count, UInt32* out) {
    read_run_extended(x, row, count, out, false);
}

// A run that reaches past either side of the grid is refused as a whole, where put_merged clips it
// and writes the part inside.
void IPictureDatabase::pb_put(short row, short x, short count, const UInt32* in) {
    if (!valid_ || !in || row < 0 || row >= kTileSize * yTiles_ || count < 0 || x < 0 ||
        int(x) + count > kTileSize * xTiles_)
        return;
    const int tr = row / kTileSize, rowOff = (row % kTileSize) * kTileSize;
    eachPiece(x, count, kTileSize, xTiles_, [&](int tc, int start, int len, int pos) {
        PinnedTile pin(pin_tile(tc, tr, true));
        if (ITile* t = pin.get())
            std::memcpy(t->RGetData() + rowOff + start, in + pos, size_t(len) * 4);
    });
}

// Bits set in keep stay as the tile has them; the others come from in. For a tile word 0x80112233
// and an input 0xFF445566, pb_put_nomask leaves 0x80445566 and pb_put_alpha leaves 0xFF112233. The
// old pixels matter, so the pin is taken with filling.
void IPictureDatabase::put_merged(short row, short x, short count, const UInt32* in, UInt32 keep) {
    if (!valid_ || !in || count <= 0 || row < 0 || row >= kTileSize * yTiles_) return;
    const int tr = row / kTileSize, rowOff = (row % kTileSize) * kTileSize;
    eachPiece(x, count, kTileSize, xTiles_, [&](int tc, int start, int len, int pos) {
        PinnedTile pin(pin_tile(tc, tr, true));
        ITile* t = pin.get();
        if (!t) return;
        UInt32* d = t->RGetData() + rowOff + start;
        for (int i = 0; i < len; ++i) d[i] = (d[i] & keep) | (in[pos + i] & ~keep);
    });
}

void IPictureDatabase::pb_put_nomask(short row, short x, short count, const UInt32* in) {
    put_merged(row, x, count, in, 0xFF000000u);
}

void IPictureDatabase::pb_put_alpha(short row, short x, short count, const UInt32* in) {
    put_merged(row, x, count, in, 0x00FFFFFFu);
}

// Packs the high byte of each word into a byte run: 0x80112233 gives 0x80. A constant entry needs
// one memset and no tile.
void IPictureDatabase::pb_get_top_bytes(short row, short x, short count, UInt8* out) {
    if (!valid_ || !out || count <= 0 || row < 0 || row >= kTileSize * yTiles_) return;
    const int tr = row / kTileSize, rowOff = (row % kTileSize) * kTileSize;
    reserve_for_run(tr, x, count, true);
    eachPiece(x, count, kTileSize, xTiles_, [&](int tc, int start, int len, int pos) {
        ITileControl* e = entry(tc, tr);
        if (e->IsConstant()) {
            std::memset(out + pos, int(e->GetConstValue() >> 24), size_t(len));
        } else if (PinnedTile pin{pin_tile(tc, tr, false)}) {
            const UInt32* __restrict d = pin.get()->RGetData() + rowOff + start;
            UInt8* __restrict o = out + pos;
            // The next row of the tile, asked for now: runs come a tile's rows at a time, or
            // a row across many tiles, more runs than the hardware follows.
            if (rowOff + kTileSize < kTileSize * kTileSize)
                for (int b = 0; b < len; b += 16) __builtin_prefetch(d + kTileSize + b, 0, 3);
            for (int i = 0; i < len; ++i) o[i] = UInt8(d[i] >> 24);
        }
    });
}

// Replaces the high byte and keeps the 24 bits below: 0x80112233 with byte 0xFF becomes
// 0xFF112233. A piece whose tile cannot be pinned is skipped.
void IPictureDatabase::pb_put_top_bytes(short row, short x, short count, const UInt8* in) {
    if (!valid_ || !in || count <= 0 || row < 0 || row >= kTileSize * yTiles_) return;
    const int tr = row / kTileSize, rowOff = (row % kTileSize) * kTileSize;
    eachPiece(x, count, kTileSize, xTiles_, [&](int tc, int start, int len, int pos) {
        PinnedTile pin(pin_tile(tc, tr, true));
        ITile* t = pin.get();
        if (!t) return;
        UInt32* __restrict d = t->RGetData() + rowOff + start;
        const UInt8* __restrict from = in + pos;
        if (rowOff + kTileSize < kTileSize * kTileSize)
            for (int b = 0; b < len; b += 16) __builtin_prefetch(d + kTileSize + b, 1, 3);
        for (int i = 0; i < len; ++i) d[i] = (d[i] & 0x00FFFFFFu) | UInt32(from[i]) << 24;
    });
}

// Rows row..row + rows of the grid, a band of one tile row at a time: f(tr, first, end).
template <class F>
void IPictureDatabase::each_band(int row, int rows, F&& f) const {
    // With 240-row tiles, row = 230 and rows = 300 give f(0, 230, 240), f(1, 240, 480) and f(2,
    // 480, 530) on a grid tall enough.
    const int end = std::min(row + rows, kTileSize * yTiles_);
    for (int y = std::max(row, 0); y < end; y = (y / kTileSize + 1) * kTileSize)
        f(y / kTileSize, y, std::min((y / kTileSize + 1) * kTileSize, end));
}

// Works a tile row at a time, so a tile is pinned once for its rows of the area and not once per
// row. stride is the distance in bytes between rows of out; where it exceeds columns, the bytes
// between are left alone.
void IPictureDatabase::pb_get_top_bytes_area(short row, short x, short rows, short columns,
                                             UInt8* out, long stride) {
    if (!valid_ || !out || rows <= 0 || columns <= 0) return;
    each_band(row, rows, [&](int tr, int first, int end) {
        reserve_for_run(tr, x, columns, true);
        eachPiece(x, columns, kTileSize, xTiles_, [&](int tc, int start, int len, int pos) {
            ITileControl* e = entry(tc, tr);
            UInt8* o = out + (first - row) * stride + pos;
            if (e->IsConstant()) {
                for (int y = first; y < end; ++y, o += stride)
                    std::memset(o, int(e->GetConstValue() >> 24), size_t(len));
            } else if (PinnedTile pin{pin_tile(tc, tr, false)}) {
                const UInt32* d = pin.get()->RGetData() + (first % kTileSize) * kTileSize + start;
                for (int y = first; y < end; ++y, o += stride, d += kTileSize) {
                    // The last row of the band asks for nothing ahead, since the row after it may
                    // lie past the end of the tile.
                    if (y + 1 < end)
                        for (int b = 0; b < len; b += 16)
                            __builtin_prefetch(d + kTileSize + b, 0, 3);
                    const UInt32* __restrict from = d;
                    UInt8* __restrict to = o;
                    for (int i = 0; i < len; ++i) to[i] = UInt8(from[i] >> 24);
                }
            }
        });
    });
}

// Tiles are pinned with their old pixels in place, because the low 24 bits of each word survive
// the write.
void IPictureDatabase::pb_put_top_bytes_area(short row, short x, short rows, short columns,
                                             const UInt8* in, long stride) {
    if (!valid_ || !in || rows <= 0 || columns <= 0) return;
    each_band(row, rows, [&](int tr, int first, int end) {
        eachPiece(x, columns, kTileSize, xTiles_, [&](int tc, int start, int len, int pos) {
            PinnedTile pin(pin_tile(tc, tr, true));
            ITile* t = pin.get();
            if (!t) return;
            UInt32* d = t->RGetData() + (first % kTileSize) * kTileSize + start;
            const UInt8* o = in + (first - row) * stride + pos;
            for (int y = first; y < end; ++y, o += stride, d += kTileSize) {
                if (y + 1 < end)
                    for (int b = 0; b < len; b += 16) __builtin_prefetch(d + kTileSize + b, 1, 3);
                UInt32* __restrict to = d;
                const UInt8* __restrict from = o;
                for (int i = 0; i < len; ++i) to[i] = (to[i] & 0x00FFFFFFu) | UInt32(from[i]) << 24;
            }
        });
    });
}

// Elements of the column lie a full tile row apart; a tile that cannot be pinned loses only its
// own piece.
void IPictureDatabase::pb_put_column(short row, short x, short count, const UInt32* in) {
    if (!valid_ || !in || count <= 0 || x < 0 || x >= kTileSize * xTiles_) return;
    const int tc = x / kTileSize, colOff = x % kTileSize;
    eachPiece(row, count, kTileSize, yTiles_, [&](int tr, int start, int len, int pos) {
        PinnedTile pin(pin_tile(tc, tr, true));
        ITile* t = pin.get();
        if (!t) return;
        UInt32* d = t->RGetData() + start * kTileSize + colOff;
        for (int i = 0; i < len; ++i) d[i * kTileSize] = in[pos + i];
    });
}

// Mask runs: one byte per pixel, 960 pixels across a tile. A constant entry reads as its
// constant word repeated, byte by byte, exactly as the tile filled with it does, so a mask
// tile reads the same before and after it is paged out as a constant.

// The 32-bit mask runs go through the packed ones a chunk at a time.
constexpr int kMaskChunk = 1024;

// Only the byte byteIndex of each word in out changes. A run of 2,500 goes through as 1,024, 1,024
// and 452 bytes, so the stack buffer stays small whatever the count.
void IPictureDatabase::pb_get_mask(short row, short x, short count, UInt32* out, short byteIndex,
                                   bool invert) {
    if (!out) return;
    UInt8 chunk[kMaskChunk];
    for (int done = 0, n; done < count; done += n) {
        n = std::min(kMaskChunk, count - done);
        // A piece that cannot be read leaves its bytes as they were.
        for (int i = 0; i < n; ++i) chunk[i] = byteOf(out[done + i], byteIndex);
        // Inverting is left to the packed read, so bytes that were not read go back unflipped.
        pb_get_mask_packed(row, short(x + done), short(n), chunk, invert);
        for (int i = 0; i < n; ++i) out[done + i] = withByte(out[done + i], byteIndex, chunk[i]);
    }
}

// The flip is applied to the copy in chunk, leaving in untouched; a byte 0x30 is stored as 0xCF
// when inverted.
void IPictureDatabase::pb_put_mask(short row, short x, short count, const UInt32* in,
                                   short byteIndex, bool invert) {
    if (!in) return;
    const UInt8 flip = invert ? 0xFF : 0;
    UInt8 chunk[kMaskChunk];
    for (int done = 0, n; done < count; done += n) {
        n = std::min(kMaskChunk, count - done);
        for (int i = 0; i < n; ++i) chunk[i] = byteOf(in[done + i], byteIndex) ^ flip;
        pb_put_mask_packed(row, short(x + done), short(n), chunk);
    }
}

void IPictureDatabase::pb_get_mask_packed(short row, short x, short count, UInt8* out,
                                          bool invert) {
    if (!valid_ || !out || count <= 0 || row < 0 || row >= kTileSize * yTiles_) return;
    const int tr = row / kTileSize, rowOff = (row % kTileSize) * kMaskTileWidth;
    const UInt8 flip = invert ? 0xFF : 0;
    eachPiece(x, count, kMaskTileWidth, xTiles_, [&](int tc, int start, int len, int pos) {
        ITileControl* e = entry(tc, tr);
        if (e->IsConstant()) {
            const UInt32 v = e->GetConstValue();
            // start + i is the offset in the tile and picks the byte of the constant word: with
            // start = 2 the run takes bytes 2, 3, 0, 1 and so on.
            for (int i = 0; i < len; ++i) out[pos + i] = maskByteOf(v, start + i) ^ flip;
        } else if (PinnedTile pin{pin_tile(tc, tr, false)}) {
            ITile* t = pin.get();
            const UInt8* b = tileBytes(t) + rowOff + start;
            if (!flip) {
                std::memcpy(out + pos, b, size_t(len));
            } else {
                for (int i = 0; i < len; ++i) out[pos + i] = b[i] ^ flip;
            }
        }
    });
}

// whole is in mask pixels and means the same as in pb_put_block. One call writes a single row, so
// a tile taken unfilled is complete only once the calls for its other rows have followed.
void IPictureDatabase::pb_put_mask_packed(short row, short x, short count, const UInt8* in,
                                          const Rect* whole) {
    if (!valid_ || !in || count <= 0 || row < 0 || row >= kTileSize * yTiles_) return;
    const int tr = row / kTileSize, rowOff = (row % kTileSize) * kMaskTileWidth;
    eachPiece(x, count, kMaskTileWidth, xTiles_, [&](int tc, int start, int len, int pos) {
        PinnedTile pin(pin_tile(tc, tr, true, covers(whole, tc, tr, kMaskTileWidth)));
        if (ITile* t = pin.get()) std::memcpy(tileBytes(t) + rowOff + start, in + pos, size_t(len));
    });
}

// Goes down by tile rows, so a tile is pinned once for its rows of the block. out is packed, count
// bytes to a row, and cells outside the grid are left alone.
void IPictureDatabase::pb_get_mask_packed_block(short row, short x, short rows, short count,
                                                UInt8* out) {
    if (!valid_ || !out || rows <= 0 || count <= 0) return;
    const int r1 = std::min(int(row) + rows, kTileSize * yTiles_);
    for (int r = std::max<int>(row, 0); r < r1;) {
        const int tr = r / kTileSize, rEnd = std::min(r1, (tr + 1) * kTileSize);
        eachPiece(x, count, kMaskTileWidth, xTiles_, [&](int tc, int start, int len, int pos) {
            UInt8* to = out + size_t(r - row) * size_t(count) + size_t(pos);
            ITileControl* e = entry(tc, tr);
            if (e->IsConstant()) {
                const UInt32 v = e->GetConstValue();
                for (int y = r; y < rEnd; ++y, to += count)
                    for (int i = 0; i < len; ++i) to[i] = maskByteOf(v, start + i);
            } else if (PinnedTile pin{pin_tile(tc, tr, false)}) {
                const UInt8* from = tileBytes(pin.get()) + (r % kTileSize) * kMaskTileWidth + start;
                for (int y = r; y < rEnd; ++y, to += count, from += kMaskTileWidth)
                    std::memcpy(to, from, size_t(len));
            }
        });
        r = rEnd;
    }
}

// A tile inside whole is taken unfilled, so the calls between them must write every row of it. A
// tile that cannot be pinned is skipped and the rest of the block still goes in.
void IPictureDatabase::pb_put_mask_packed_block(short row, short x, short rows, short count,
                                                const UInt8* in, const Rect* whole) {
    if (!valid_ || !in || rows <= 0 || count <= 0) return;
    const int r1 = std::min(int(row) + rows, kTileSize * yTiles_);
    for (int r = std::max<int>(row, 0); r < r1;) {
        const int tr = r / kTileSize, rEnd = std::min(r1, (tr + 1) * kTileSize);
        eachPiece(x, count, kMaskTileWidth, xTiles_, [&](int tc, int start, int len, int pos) {
            PinnedTile pin(pin_tile(tc, tr, true, covers(whole, tc, tr, kMaskTileWidth)));
            ITile* t = pin.get();
            if (!t) return;
            const UInt8* from = in + size_t(r - row) * size_t(count) + size_t(pos);
            UInt8* to = tileBytes(t) + (r % kTileSize) * kMaskTileWidth + start;
            for (int y = r; y < rEnd; ++y, from += count, to += kMaskTileWidth)
                std::memcpy(to, from, size_t(len));
        });
        r = rEnd;
    }
}

// For a constant entry one byte answers for the whole piece: 960 is a multiple of 4, so the
// repeated word starts afresh at byte 0 on every tile row.
void IPictureDatabase::pb_get_mask_column(short row, short x, short count, UInt32* out,
                                          short byteIndex) {
    if (!valid_ || !out || count <= 0 || x < 0 || x >= kMaskTileWidth * xTiles_) return;
    const int tc = x / kMaskTileWidth, colOff = x % kMaskTileWidth;
    eachPiece(row, count, kTileSize, yTiles_, [&](int tr, int start, int len, int pos) {
        ITileControl* e = entry(tc, tr);
        if (e->IsConstant()) {
            const UInt8 b = maskByteOf(e->GetConstValue(), colOff);
            for (int i = 0; i < len; ++i) out[pos + i] = withByte(out[pos + i], byteIndex, b);
        } else if (PinnedTile pin{pin_tile(tc, tr, false)}) {
            ITile* t = pin.get();
            const UInt8* b = tileBytes(t) + start * kMaskTileWidth + colOff;
            for (int i = 0; i < len; ++i)
                out[pos + i] = withByte(out[pos + i], byteIndex, b[i * kMaskTileWidth]);
        }
    });
}

// Takes one byte from each input word; neighbours down the column lie kMaskTileWidth bytes apart
// in the tile.
void IPictureDatabase::pb_put_mask_column(short row, short x, short count, const UInt32* in,
                                          short byteIndex) {
    if (!valid_ || !in || count <= 0 || x < 0 || x >= kMaskTileWidth * xTiles_) return;
    const int tc = x / kMaskTileWidth, colOff = x % kMaskTileWidth;
    eachPiece(row, count, kTileSize, yTiles_, [&](int tr, int start, int len, int pos) {
        PinnedTile pin(pin_tile(tc, tr, true));
        ITile* t = pin.get();
        if (!t) return;
        UInt8* b = tileBytes(t) + start * kMaskTileWidth + colOff;
        for (int i = 0; i < len; ++i) b[i * kMaskTileWidth] = byteOf(in[pos + i], byteIndex);
    });
}

namespace {

// The part of r inside a grid of w x h elements, in full-width integers.
struct Clip {
    int top, left, bottom, right;
    bool empty() const { return top >= bottom || left >= right; }
};

// A rectangle wholly outside comes out with its edges crossed or touching, such as left = 0 and
// right = -5, which empty() reports.
Clip clipRect(const Rect& r, int w, int h) {
    return Clip{std::max<int>(r.top, 0), std::max<int>(r.left, 0), std::min<int>(r.bottom, h),
                std::min<int>(r.right, w)};
}

}  // namespace

// write chooses the side that is copied to. Constant entries are loaded as tiles too. When a tile
// cannot be pinned the copy stops there, with the tiles before it already done.
void IPictureDatabase::copy_rect(const Rect* r, UInt32* buffer, bool write) {
    if (!valid_ || !r || !buffer) return;
    // The buffer is laid out for the unclipped rectangle, so its row length is the full width.
    // With left = -10, grid column 0 lands 10 words into each buffer row.
    const int width = int(r->right) - r->left;
    const Clip c = clipRect(*r, kTileSize * xTiles_, kTileSize * yTiles_);
    if (c.empty() || width <= 0) return;
    // Right and bottom are exclusive; the 1 taken off keeps an edge on a tile boundary from
    // pulling in the tile beyond.
    for (int tr = c.top / kTileSize; tr <= (c.bottom - 1) / kTileSize; ++tr) {
        for (int tc = c.left / kTileSize; tc <= (c.right - 1) / kTileSize; ++tc) {
            PinnedTile pin(pin_tile(tc, tr, write));
            ITile* t = pin.get();
            if (!t) return;
            const int y0 = std::max(c.top, tr * kTileSize);
            const int y1 = std::min(c.bottom, tr * kTileSize + kTileSize);
            const int x0 = std::max(c.left, tc * kTileSize);
            const int x1 = std::min(c.right, tc * kTileSize + kTileSize);
            for (int y = y0; y < y1; ++y) {
                UInt32* inTile =
                    t->RGetData() + (y - tr * kTileSize) * kTileSize + (x0 - tc * kTileSize);
                UInt32* inBuffer = buffer + size_t(y - r->top) * width + (x0 - r->left);
                if (write) {
                    std::memcpy(inTile, inBuffer, size_t(x1 - x0) * 4);
                } else {
                    std::memcpy(inBuffer, inTile, size_t(x1 - x0) * 4);
                }
            }
        }
    }
}

void IPictureDatabase::pb_get_rect(const Rect* r, UInt32* out) { copy_rect(r, out, false); }

void IPictureDatabase::pb_put_rect(const Rect* r, const UInt32* in) {
    copy_rect(r, const_cast<UInt32*>(in), true);  // only read from when writing
}

// Inverts the top left rows x width part of the mask in place, clipped to the grid. Tiles are
// pinned for writing, so a constant entry becomes a written one.
void IPictureDatabase::invert_mask_database(int rows, int width) {
    if (!valid_) return;
    rows = std::min(rows, kTileSize * int(yTiles_));
    width = std::min(width, kMaskTileWidth * int(xTiles_));
    for (int y = 0; y < rows; ++y) {
        const int tr = y / kTileSize, rowOff = (y % kTileSize) * kMaskTileWidth;
        eachPiece(0, width, kMaskTileWidth, xTiles_, [&](int tc, int start, int len, int) {
            PinnedTile pin(pin_tile(tc, tr, true));
            ITile* t = pin.get();
            if (!t) return;
            UInt8* b = tileBytes(t) + rowOff + start;
            for (int i = 0; i < len; ++i) b[i] = UInt8(255 - b[i]);
        });
    }
}

// Hands out a row as segments that point straight into the tiles, so pixels inside the grid are
// not copied; scratch supplies the background outside. On a grid 480 wide with 240-element tiles,
// x = -10 and count = 500 give segments of 10, 240, 240 and 10. The tiles are still locked on
// return, listed in it.tiles_ up to a null.
void IPictureDatabase::pb_get_scanline(short row, short x, short count, UInt32* scratch,
                                       ScanLineIter& it) {
    // Room for every tile piece, a left and a right part, and the end mark of the tile list.
    const int n = std::max<int>(count, 0) / kTileSize + 4;
    it.Init(unsigned(n));
    // The arrays are indexed without checks below, so too small a capacity ends here.
    if (it.capacity_ < unsigned(n) || count <= 0 || !scratch) {
        it.Reset();
        return;
    }
    int seg = 0;
    int left = 0;
    int cx = x;
    if (x < 0) {
        left = std::min(-int(x), int(count));
        std::fill_n(scratch, left, constValue_);
        it.begin_[seg] = scratch;
        it.end_[seg++] = scratch + left;
        if (left == count) {
            it.count_ = seg;
            it.Reset();
            return;
        }
        cx = 0;
    }
    int remain = count - left;
    if (!valid_ || row < 0 || row >= kTileSize * yTiles_ || cx / kTileSize >= xTiles_) {
        // The left part is background already, so filling the rest makes one segment of count
        // words, replacing the one set above.
        std::fill_n(scratch + left, remain, constValue_);
        it.begin_[0] = scratch;
        it.end_[0] = scratch + count;
        it.count_ = 1;
        it.Reset();
        return;
    }
    int right = 0;
    const int gridEnd = kTileSize * xTiles_;
    if (cx + remain > gridEnd) {
        right = cx + remain - gridEnd;
        // The right part goes straight after the left one in scratch, not at its position in the
        // row.
        std::fill_n(scratch + left, right, constValue_);
        remain -= right;
    }
    const int tr = row / kTileSize, rowOff = (row % kTileSize) * kTileSize;
    int nt = 0;
    bool failed = false;
    eachPiece(cx, remain, kTileSize, xTiles_, [&](int tc, int start, int len, int) {
        // eachPiece cannot be stopped from inside, so later pieces are passed over once a tile has
        // failed.
        if (failed) return;
        ITileControl* e = entry(tc, tr);
        ITile* t = e->GetTile();
        if (t) {
            t->UpdateLRUTime();
        } else {
            // A constant entry is loaded as dirty, which gives it a tile filled with the value and
            // ends its constant state; a written entry is loaded clean.
            t = load_tile(short(tc), short(tr), e->IsConstant(), false);
        }
        if (!t) {
            failed = true;
            return;
        }
        // The segments point into the tile after this call has returned, and the pool does not
        // take a locked tile.
        t->Lock();
        it.tiles_[nt++] = t;
        it.tiles_[nt] = nullptr;
        it.begin_[seg] = t->RGetData() + rowOff + start;
        it.end_[seg++] = t->RGetData() + rowOff + start + len;
    });
    if (right > 0) {
        it.begin_[seg] = scratch + left;
        it.end_[seg++] = scratch + left + right;
    }
    it.count_ = seg;
    it.Reset();
}
