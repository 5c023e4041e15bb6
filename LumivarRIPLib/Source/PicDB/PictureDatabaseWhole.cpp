// Operations on a database as a whole: unaligned tiles, resizing, margins, background bounds
// and the text dump.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "LumivarRIPLib/Source/PicDB/IPictureDatabase.h"
#include "LumivarRIPLib/Source/Tiles/ITile.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "platform/core/MacMemory.h"

namespace {

// Rounds toward minus infinity for a positive b, where plain C++ division truncates toward zero.
// With b = 240, a = -1 gives -((1 + 239) / 240) = -1, so the offset left over is -1 + 240 = 239,
// inside the tile.
int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

// Gathers a tile-sized square from the up to four grid tiles it overlaps into a scratch tile; of
// where, just top and left are read. An aligned position returns the database's own tile instead
// of a copy, unless force is set. Null comes back for an invalid database, when no free tile is to
// be had, or when a source tile cannot be pinned.
ITile* IPictureDatabase::load_unaligned_tile(const Rect* where, bool force) {
    if (!valid_ || !where) return nullptr;
    const int tr = floorDiv(where->top, kTileSize), dy = where->top - tr * kTileSize;
    const int tc = floorDiv(where->left, kTileSize), dx = where->left - tc * kTileSize;
    if (dy == 0 && dx == 0 && !force) return load_tile(short(tc), short(tr), false, false);

    ITile* s = ITileManager::instance()->get_free_tile(kGetAnyTile, 0);
    if (!s) return nullptr;
    s->SetFlags(ITile::kLocked | ITile::kScratch);
    UInt32* out = s->RGetData();
    // The first element filled, the source's (top, left), is the reference value.
    bool haveRef = false;
    UInt32 ref = 0;
    bool uniform = true;
    for (int qr = 0; qr < 2; ++qr) {
        // The first pass takes the lower part of the upper tiles, the second the upper part of the
        // lower ones. With dy = 100 and tiles of 240, output rows 0 to 139 come from source rows
        // 100 to 239, and rows 140 to 239 from source rows 0 to 99. Columns split the same way by
        // dx.
        const int y0 = qr == 0 ? 0 : kTileSize - dy, y1 = qr == 0 ? kTileSize - dy : kTileSize;
        const int sy = qr == 0 ? dy : 0;
        // A zero dy leaves the second pass empty, so the tile row below is not touched.
        if (y0 >= y1) continue;
        for (int qc = 0; qc < 2; ++qc) {
            const int x0 = qc == 0 ? 0 : kTileSize - dx, x1 = qc == 0 ? kTileSize - dx : kTileSize;
            const int sx = qc == 0 ? dx : 0;
            if (x0 >= x1) continue;
            const int c = tc + qc, r = tr + qr;
            const UInt32* src = nullptr;
            ITile* srcTile = nullptr;
            // Positions outside the grid keep this value and so read as background.
            UInt32 fill = constValue_;
            if (c >= 0 && r >= 0 && c < xTiles_ && r < yTiles_) {
                ITileControl* e = entry(c, r);
                if (e->IsConstant()) {
                    fill = e->GetConstValue();
                } else {
                    srcTile = pin_tile(c, r, false);
                    if (!srcTile) {
                        // The scratch tile was locked above, so this early exit must unlock it
                        // too.
                        s->Unlock();
                        return nullptr;
                    }
                    src = srcTile->RGetData();
                }
            }
            for (int y = y0; y < y1; ++y) {
                UInt32* d = out + y * kTileSize;
                const UInt32* sp = src ? src + (sy + y - y0) * kTileSize + sx : nullptr;
                for (int xx = x0; xx < x1; ++xx) {
                    const UInt32 v = sp ? sp[xx - x0] : fill;
                    d[xx] = v;
                    if (!haveRef) {
                        ref = v;
                        haveRef = true;
                    } else if (v != ref) {
                        uniform = false;
                    }
                }
            }
            if (srcTile) srcTile->Unpin();
        }
    }
    // The flag is set just when each copied element equals ref; the constant value is stored
    // either way.
    if (uniform) s->SetFlag(ITile::kConstant);
    s->SetConstantValue(ref);
    s->Unlock();
    return s;
}

// Adds tile rows and columns at each side, or cuts them off where a count is negative. Surviving
// tiles move to their new entries without their pixels being copied.
bool IPictureDatabase::resize_database(short addTop, short addLeft, short addBottom,
                                       short addRight) {
    if (!valid_) return false;
    const int ox = xTiles_, oy = yTiles_;
    const int nx = ox + addLeft + addRight, ny = oy + addTop + addBottom;
    if (nx <= 0 || ny <= 0 || nx > kMaxTilesPerSide || ny > kMaxTilesPerSide) return false;
    settle_partial();
    ITileControl* fresh =
        reinterpret_cast<ITileControl*>(NewPtrClear(Size(sizeof(ITileControl)) * nx * ny));
    // The members still describe the old grid here, so a failed allocation leaves it in use.
    if (!fresh) return false;
    ITileControl* old = controls_;
    controls_ = fresh;
    xTiles_ = short(nx);
    yTiles_ = short(ny);
    // Called once the members describe the new grid and before old entries are copied in, so it
    // cannot overwrite them.
    init_database();
    for (int r = 0; r < oy; ++r) {
        for (int c = 0; c < ox; ++c) {
            const int nr = r + addTop, nc = c + addLeft;
            if (nr < 0 || nc < 0 || nr >= ny || nc >= nx) continue;
            ITileControl& from = old[r * ox + c];
            ITileControl& to = controls_[nr * nx + nc];
            to = from;
            // A tile refers back to its control entry and carries its own rectangle; both would be
            // stale after the move, the first pointing into the array disposed of below.
            if (ITile* t = to.GetTile()) {
                t->SetControl(&to);
                t->SetRect(TileRect(nc, nr));
            }
            from.Clear();
        }
    }
    // Moved entries were cleared, so what remains here belongs to tiles cut off. With addLeft =
    // -1, old column 0 maps to -1, is skipped above and is released here.
    for (int i = 0; i < ox * oy; ++i) release_entry(&old[i]);
    DisposePtr(reinterpret_cast<Ptr>(old));
    return true;
}

void IPictureDatabase::FillExtraData(int width, int height, int value) {
    if (!valid_) return;
    // Elements past 32,767 cannot be addressed by the span writers.
    const int gridW = std::min(kTileSize * int(xTiles_), 32767);
    const int gridH = std::min(kTileSize * int(yTiles_), 32767);
    width = std::clamp(width, 0, gridW);
    height = std::clamp(height, 0, gridH);
    if (width == gridW && height == gridH) return;
    // One buffer as long as the longer side serves both the columns and the rows.
    std::vector<UInt32> fill(size_t(std::max(gridW, gridH)), UInt32(value));
    // Columns stop at height because the rows below are filled at full width next. On a 720 by 480
    // grid with width 500 and height 300, this writes columns 500 to 719 of rows 0 to 299, then
    // rows 300 to 479 entirely.
    for (int x = width; x < gridW; ++x) pb_put_column(0, short(x), short(height), fill.data());
    for (int y = height; y < gridH; ++y) pb_put(short(y), 0, short(gridW), fill.data());
}

// Finds the inclusive tile bounds of what differs from the background under mask. When nothing
// does, it answers false with top set to the number of tile rows and the other three left unset.
bool IPictureDatabase::FindDatabaseTileBounds(int& top, int& left, int& bottom, int& right,
                                              long mask) {
    const UInt32 m = UInt32(mask);
    auto foreground = [&](int c, int r) {
        ITileControl* e = entry(c, r);
        // A tile that is not constant counts as foreground without its pixels being looked at, so
        // the bounds may be wider than the marks themselves.
        return !e->IsConstant() || (e->GetConstValue() & m) != (constValue_ & m);
    };
    auto rowHas = [&](int r) {
        for (int c = 0; c < xTiles_; ++c)
            if (foreground(c, r)) return true;
        return false;
    };
    int t = 0;
    while (t < yTiles_ && !rowHas(t)) ++t;
    top = t;
    if (t >= yTiles_) return false;
    int b = yTiles_ - 1;
    while (b > t && !rowHas(b)) --b;
    // Rows outside t to b are known to be background, so columns are tested within that span; row
    // t guarantees that a column is found.
    auto colHas = [&](int c) {
        for (int r = t; r <= b; ++r)
            if (foreground(c, r)) return true;
        return false;
    };
    int l = 0;
    while (l < xTiles_ && !colHas(l)) ++l;
    int rt = xTiles_ - 1;
    while (rt > l && !colHas(rt)) --rt;
    bottom = b;
    left = l;
    right = rt;
    return true;
}

std::string IPictureDatabase::GetDataAsText(int width, int height, bool checksum) {
    std::string out;
    char buf[64];
    for (int i = 0; i < yTiles_; ++i) {
        for (int j = 0; j < xTiles_; ++j) {
            ITile* t = load_tile(short(j), short(i), true, false);
            std::snprintf(buf, sizeof buf, "Tile: %d, %d\n", j, i);
            out += buf;
            // A tile wholly within the width gives all its columns, the last one the remainder:
            // for width 500 and tiles of 240, tiles 0 and 1 give 240 and tile 2 gives 500 % 240 =
            // 20, after which the loop ends.
            const int cols = width >= kTileSize * j + kTileSize ? kTileSize : width % kTileSize;
            const int rows = height >= kTileSize * i + kTileSize ? kTileSize : height % kTileSize;
            out += t ? t->GetDataAsText(cols, rows, checksum) : std::string("Null Tile!");
            if (kTileSize * j + kTileSize > width) break;
        }
        if (kTileSize * i + kTileSize > height) break;
    }
    return out;
}
