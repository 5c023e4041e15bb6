// Tiles held while one thread's rows pass through them: a tile row of a database, or one tile's
// part of a rectangle.
#pragma once

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/TileGeometry.h"
#include "core/KVMemCopy.h"

// The tiles of one tile row of a database, held while a band's rows pass through it and taken
// again at the next tile row: one hold a tile, where each row call pins every tile it crosses
// and takes the store's sections for it. Only the band's own thread touches these tiles (their
// first write completes their undo copies). Tiles wholly inside the picture
// are not filled first when every element will be written (unfilled).
class HeldTileRow {
public:
    // unfilled: rows put are written past the caches (a copy nothing here reads again); the
    // writing thread ends with KVstorefence().
    HeldTileRow(IPictureDatabase* db, long W, long H, bool unfilled)
        : db_(db), W_(W), H_(H), unfilled_(unfilled) {}
    ~HeldTileRow() { Release(); }
    HeldTileRow(const HeldTileRow&) = delete;
    HeldTileRow& operator=(const HeldTileRow&) = delete;

    void Get(long y, UInt32* out) {
        if (!Each(y,
                  [&](UInt32* run, long x, long n) { std::memcpy(out + x, run, size_t(n) * 4); }))
            RIP_pb_get(db_, short(y), 0, short(W_), out);
    }
    void Put(long y, const UInt32* in) {
        if (!Each(y, [&](UInt32* run, long x, long n) {
                if (unfilled_)
                    KVstreamcopy32(in + x, n, run);
                else
                    std::memcpy(run, in + x, size_t(n) * 4);
            }))
            RIP_pb_put(db_, short(y), 0, short(W_), in);
    }
    // f(run, x, n) for each tile's run of row y, from column x and n long, in the held tiles
    // themselves; false, with nothing done, when the tiles cannot be held.
    template <class F>
    bool Each(long y, F&& f) {
        if (!Hold(y)) return false;
        const long offset = (y % kTileSize) * kTileSize;
        for (long x = 0, c = 0; x < W_; x += kTileSize, ++c)
            f(tiles_[size_t(c)]->RGetData() + offset, x, std::min<long>(kTileSize, W_ - x));
        return true;
    }

private:
    bool Hold(long y) {
        const int tr = int(y / kTileSize);
        if (tr == row_) return held_;
        Release();
        row_ = tr;
        held_ = true;
        const bool whole_rows = (long(tr) + 1) * kTileSize <= H_;
        for (long x = 0, c = 0; x < W_ && held_; x += kTileSize, ++c) {
            const bool covered = unfilled_ && whole_rows && x + kTileSize <= W_;
            ITile* t = db_->HoldTile(int(c), tr, true, covered);
            if (t) tiles_.push_back(t);
            held_ = t != nullptr;
        }
        return held_;
    }
    void Release() {
        for (ITile* t : tiles_) t->Unpin();
        tiles_.clear();
    }

    IPictureDatabase* db_;
    long W_, H_;
    bool unfilled_;
    int row_ = -1;
    bool held_ = false;
    std::vector<ITile*> tiles_;
};

// Every tile of a database held for reading while a team reads it without the store's sections
// (a resident tile is read straight from its entry, and a held one stays resident); whole() is
// false when the pool could not hold them all, and the team should then be one thread.
class HeldPlane {
public:
    explicit HeldPlane(IPictureDatabase* db) {
        if (!db) return;
        for (int row = 0; row < db->RGetYTiles() && whole_; ++row)
            for (int col = 0; col < db->RGetXTiles() && whole_; ++col) {
                ITile* t = db->HoldTile(col, row, false);
                if (t) tiles_.push_back(t);
                whole_ = t != nullptr;
            }
    }
    ~HeldPlane() {
        for (ITile* t : tiles_) t->Unpin();
    }
    HeldPlane(const HeldPlane&) = delete;
    HeldPlane& operator=(const HeldPlane&) = delete;
    bool whole() const { return whole_; }

private:
    std::vector<ITile*> tiles_;
    bool whole_ = true;
};

// One tile's part of a rectangle: its rows [top, bottom) and columns [left, right), in the
// tile at column col and row row of the grid.
struct TilePiece {
    short top, left, bottom, right;
    int col, row;
};
// The tiles a rectangle (not empty) meets, counted along its tile rows from the top.
inline int tile_pieces(const Rect& r) {
    const int cols = (r.right - 1) / kTileSize - r.left / kTileSize + 1;
    const int rows = (r.bottom - 1) / kTileSize - r.top / kTileSize + 1;
    return cols * rows;
}
inline TilePiece tile_piece(const Rect& r, int i) {
    const int cols = (r.right - 1) / kTileSize - r.left / kTileSize + 1;
    TilePiece p;
    p.col = r.left / kTileSize + i % cols;
    p.row = r.top / kTileSize + i / cols;
    p.top = short(std::max<int>(r.top, p.row * kTileSize));
    p.bottom = short(std::min<int>(r.bottom, (p.row + 1) * kTileSize));
    p.left = short(std::max<int>(r.left, p.col * kTileSize));
    p.right = short(std::min<int>(r.right, (p.col + 1) * kTileSize));
    return p;
}
// f(run, y) for each row y of the piece while f answers true, run the piece's part of the row
// in its tile, held for writing or for reading; false, with nothing done, when the tile cannot
// be held.
template <class F>
bool each_piece_row(IPictureDatabase* db, const TilePiece& p, bool write, F&& f) {
    ITile* t = db->HoldTile(p.col, p.row, write);
    if (!t) return false;
    UInt32* d = t->RGetData() + (p.left - p.col * kTileSize);
    for (short y = p.top; y < p.bottom; ++y)
        if (!f(d + (y - p.row * kTileSize) * kTileSize, y)) break;
    t->Unpin();
    return true;
}

// The first piece a team's thread takes of those handed out by next (which starts at 1): the
// calling thread, the team's first, takes piece 0, so that it reports from the first row; then
// each thread takes next.fetch_add(1) as it comes free, so that one held up holds up no other.
inline int first_piece(std::atomic<int>& next) {
    return omp_get_thread_num() == 0 ? 0 : next.fetch_add(1);
}
