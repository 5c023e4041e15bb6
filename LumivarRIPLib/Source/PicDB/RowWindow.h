// The tiles of a band of a database's rows held at once for direct access, so that a team of
// threads moves whole spans through them where the element calls would find and pin a tile for
// every span: the plane copies' bands and the rotation's source rows.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "LumivarRIPLib/Source/PicDB/IPictureDatabase.h"
#include "LumivarRIPLib/Source/Tiles/ITile.h"
#include "LumivarRIPLib/Source/Tiles/TileGeometry.h"
#include "core/KVMemCopy.h"

namespace tile_rows {

// A loop the compiler turns into lane shuffles, where std::reverse in place stays a swap an
// element.
inline void reverse_copy(const UInt32* __restrict in, int n, UInt32* __restrict out) {
    for (int i = 0; i < n; ++i) out[n - 1 - i] = in[i];
}

inline void stream_copy(const UInt32* in, int n, UInt32* out) { KVstreamcopy32(in, long(n), out); }
inline void store_fence() { KVstorefence(); }

// Written tiles wholly inside the rows and columns covered (exclusive ends) are not filled
// first: the copy writes each of their elements.
struct Covered {
    int top = 0, left = 0, bottom = 0, right = 0;
    bool holds(int tc, int tr) const {
        return tr * kTileSize >= top && (tr + 1) * kTileSize <= bottom && tc * kTileSize >= left &&
               (tc + 1) * kTileSize <= right;
    }
};

// The tiles of rows y0..y1 and columns x0..x1 of a database, held for direct access. A constant
// tile read is its value and is not made into pixels, as a row read leaves it.
class RowWindow {
public:
    RowWindow(IPictureDatabase* db, int y0, int y1, int x0, int x1, bool write,
              Covered covered = {}) {
        tr0_ = y0 / kTileSize;
        tc0_ = x0 / kTileSize;
        rows_ = y1 / kTileSize - tr0_ + 1;
        cols_ = x1 / kTileSize - tc0_ + 1;
        tiles_.assign(size_t(rows_) * size_t(cols_), nullptr);
        constants_.assign(tiles_.size(), 0);
        for (int r = 0; r < rows_ && ok_; ++r)
            for (int c = 0; c < cols_ && ok_; ++c) {
                const size_t k = size_t(r) * size_t(cols_) + size_t(c);
                if (!write) {
                    const ITileControl* e =
                        db->GetTileControl((tr0_ + r) * db->GetXTiles() + tc0_ + c);
                    if (e->IsConstant()) {
                        constants_[k] = e->GetConstValue();
                        continue;
                    }
                }
                tiles_[k] = db->HoldTile(tc0_ + c, tr0_ + r, write,
                                         write && covered.holds(tc0_ + c, tr0_ + r));
                ok_ = tiles_[k] != nullptr;
            }
    }
    ~RowWindow() {
        for (ITile* t : tiles_)
            if (t) t->Unpin();
    }
    RowWindow(const RowWindow&) = delete;
    RowWindow& operator=(const RowWindow&) = delete;

    bool ok() const { return ok_; }

    // count elements of row y from x into out.
    void get(int y, int x, int count, UInt32* out) const {
        each_piece(y, x, count, [&](size_t k, int offset, int pos, int len) {
            if (tiles_[k])
                std::memcpy(out + pos, tiles_[k]->RGetData() + offset, size_t(len) * 4);
            else
                std::fill_n(out + pos, len, constants_[k]);
        });
    }
    // The same elements in the opposite order: out[count - 1] is element x.
    void get_reversed(int y, int x, int count, UInt32* out) const {
        each_piece(y, x, count, [&](size_t k, int offset, int pos, int len) {
            UInt32* to = out + (count - pos - len);
            if (tiles_[k])
                reverse_copy(tiles_[k]->RGetData() + offset, len, to);
            else
                std::fill_n(to, len, constants_[k]);
        });
    }
    // Where element (y, x) lies in its held tile, the elements after it to the tile's edge
    // following it; null for a constant tile's, its value then in *constant when asked.
    const UInt32* find(int y, int x, UInt32* constant = nullptr) const {
        const size_t k =
            size_t(y / kTileSize - tr0_) * size_t(cols_) + size_t(x / kTileSize - tc0_);
        if (!tiles_[k] && constant) *constant = constants_[k];
        return tiles_[k] ? tiles_[k]->RGetData() + (y % kTileSize) * kTileSize + x % kTileSize
                         : nullptr;
    }
    void put(int y, int x, int count, const UInt32* in) const {
        each_piece(y, x, count, [&](size_t k, int offset, int pos, int len) {
            std::memcpy(tiles_[k]->RGetData() + offset, in + pos, size_t(len) * 4);
        });
    }
    // The same past the caches, for a copy's fresh tiles that nothing reads soon: a store that
    // does not first fetch the line it fills. A thread ends its pieces with store_fence().
    void put_streaming(int y, int x, int count, const UInt32* in) const {
        each_piece(y, x, count, [&](size_t k, int offset, int pos, int len) {
            stream_copy(in + pos, len, tiles_[k]->RGetData() + offset);
        });
    }

private:
    template <class F>
    void each_piece(int y, int x, int count, F&& f) const {
        const size_t r = size_t(y / kTileSize - tr0_);
        const int row_offset = (y % kTileSize) * kTileSize;
        for (int pos = 0; pos < count;) {
            const int at = x + pos, within = at % kTileSize;
            const int len = std::min(count - pos, kTileSize - within);
            f(r * size_t(cols_) + size_t(at / kTileSize - tc0_), row_offset + within, pos, len);
            pos += len;
        }
    }

    int tr0_ = 0, tc0_ = 0, rows_ = 0, cols_ = 0;
    bool ok_ = true;
    std::vector<ITile*> tiles_;
    std::vector<UInt32> constants_;
};

}  // namespace tile_rows
