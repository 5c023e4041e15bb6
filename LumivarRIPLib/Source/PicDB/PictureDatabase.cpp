/*
 * Builds, empties and frees the grid of tile entries behind a picture database, and brings tiles
 * into memory on demand. Entries start as constants, so a new grid holds no tiles. Loading gives
 * an entry a pool tile and fills it from the constant, the paging file or the undo copy's entry.
 * It runs under the top load section, with tilesLoading taken inside it while the tile is set up.
 */
#include <cstring>

#include "LumivarRIPLib/Source/PicDB/IPictureDatabase.h"
#include "LumivarRIPLib/Source/Tiles/ITile.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "LumivarRIPLib/Source/Tiles/TileLocks.h"
#include "platform/core/MacMemory.h"

using TileLocks::Guard;

bool KV_Equal(double a, double b) { return a > b - 1e-32 && b > a - 1e-32; }

namespace {

void fillTile(ITile* t, UInt32 v) {
    UInt32* d = t->RGetData();
    for (int i = 0; i < kTileElements; ++i) d[i] = v;
}

}  // namespace

// valid_ is cleared first and set last, so a negative size or a failed allocation leaves a
// database that the loading calls refuse.
bool IPictureDatabase::new_database(short width, short height, UInt32 constValue,
                                    tile_data_type type, double min, double max) {
    unlink_pending();
    hasPartial_ = false;
    valid_ = 0;
    aliasSource_ = nullptr;
    aliasOwner_ = nullptr;
    type_ = type;
    if (width < 0 || height < 0) return false;
    // In full-width integers: a side near 32,767 must not wrap to a negative tile count.
    const int xt = (int(width) + kTileSize - 1) / kTileSize;
    const int yt = (int(height) + kTileSize - 1) / kTileSize;
    constValue_ = constValue;
    // A range of 0 to 0 stands for none given: type 2 gets the symmetric 32-bit integer range and
    // type 3 the finite float range.
    if (type == 2 && KV_Equal(min, 0) && KV_Equal(max, 0)) {
        min = -2147483647.0;
        max = 2147483647.0;
    } else if (type == 3 && KV_Equal(min, 0) && KV_Equal(max, 0)) {
        min = -3.4028234663852886e+38;
        max = 3.4028234663852886e+38;
    }
    minValue_ = min;
    maxValue_ = max;
    // The entries are zeroed memory and no constructor runs; init_database then sets just their
    // flags and constants.
    ITileControl* c =
        reinterpret_cast<ITileControl*>(NewPtrClear(Size(sizeof(ITileControl)) * xt * yt));
    if (!c) return false;
    controls_ = c;
    xTiles_ = short(xt);
    yTiles_ = short(yt);
    init_database();
    valid_ = 1;
    return true;
}

bool IPictureDatabase::new_database(short width, short height, IPictureDatabase* like) {
    if (!like) return false;
    return new_database(width, height, like->constValue_, like->type_, like->minValue_,
                        like->maxValue_);
}

// Replaces the whole flag word but leaves the tile pointer and disk address, so a grid in use must
// have its entries released first, as free_database does.
void IPictureDatabase::init_database() {
    const int n = GetEntryCount();
    for (int i = 0; i < n; ++i) {
        controls_[i].SetFlags(ITileControl::kConstant);
        controls_[i].SetConstantValue(constValue_);
    }
}

void IPictureDatabase::release_entry(ITileControl* e) {
    ITileManager* pool = ITileManager::instance();
    if (ITile* t = e->GetTile()) {
        t->init_tile();
        pool->MoveToListFront(t);
        e->RSetTile(nullptr);
    }
    pool->free_tile_in_temp_file(e);
}

void IPictureDatabase::free_database() {
    unlink_pending();
    if (!controls_) return;
    const int n = GetEntryCount();
    for (int i = 0; i < n; ++i) release_entry(&controls_[i]);
    init_database();
}

// Ends by deleting the object itself, so nothing may use the pointer afterwards.
void IPictureDatabase::dispose_database() {
    if (valid_ && controls_) free_database();
    DisposePtr(reinterpret_cast<Ptr>(controls_));
    controls_ = nullptr;
    valid_ = 0;
    delete this;
}

// An entry already constant at the background value is skipped, and a clean tile resident for it
// stays in memory.
void IPictureDatabase::ClearTiles() {
    settle_partial();
    const int n = GetEntryCount();
    for (int i = 0; i < n; ++i) {
        ITileControl& e = controls_[i];
        if (e.IsConstant() && e.GetConstValue() == constValue_) continue;
        e.cleanse_undo_tile();
        e.SetFlags(ITileControl::kConstant);
        e.SetConstantValue(constValue_);
    }
}

void IPictureDatabase::database_new_picture() {
    const int n = GetEntryCount();
    for (int i = 0; i < n; ++i)
        if (ITile* t = controls_[i].GetTile()) t->SetPdb(this);
}

// True means this call asked the pool, even if the pool gave null. False means the entry already
// had a tile, which sends the loader round its loop to take the resident path.
bool IPictureDatabase::GetTileOPMSafe(ITile** out, ITileControl* e, int type, UInt32 value) {
    Guard g(TileLocks::GetTileOPMSafe);
    if (ITile* t = e->GetTile()) {
        *out = t;
        return false;
    }
    *out = ITileManager::instance()->get_free_tile(gft_types(type), value);
    e->RSetTile(*out);
    return true;
}

// A write first completes a pending save, since the undo copy still relies on the layer's old
// pixels.
ITile* IPictureDatabase::load_tile(short col, short row, bool dirty, bool noFill) {
    if (!valid_ || col < 0 || col >= xTiles_ || row < 0 || row >= yTiles_) return nullptr;
    // The pool never takes a locked tile, so a resident one its holder keeps locked (a tile
    // being painted, touched again every dab) is stamped and marked as below without the
    // section: both are atomic.
    if (dirty) complete_pending(col, row);
    ITileControl* e = entry(col, row);
    if (ITile* t = e->GetTile(); t && t->GetFlag(ITile::kLocked)) {
        t->UpdateLRUTime();
        if (dirty) e->DirtyTile(t);
        return t;
    }
    return load_tile_in_section(col, row, dirty, noFill);
}

ITile* IPictureDatabase::load_tile_in_section(short col, short row, bool dirty, bool noFill) {
    Guard top(TileLocks::topLevelLockForTileLoad);
    for (;;) {
        ITileControl* e = entry(col, row);
        if (ITile* t = e->GetTile()) {
            // Every holder of tilesLoading holds the top section too, which this thread holds:
            // a resident tile needs no second section.
            t->UpdateLRUTime();
            if (dirty) e->DirtyTile(t);
            return t;
        }
        // noFill spares a constant entry's fill alone: a written tile's pixels are always read
        // back, since a caller writing the tile whole may have written part of it already.
        const bool needRead = !e->IsConstant();
        UInt32 f = 0;
        ITile* t = nullptr;
        // A clean request on a constant entry asks the pool for a tile by value and needs no fill
        // here. If that gives none, t stays null and the next step takes any tile and fills it.
        if (e->IsConstant() && !dirty) {
            if (!GetTileOPMSafe(&t, e, kGetConstantTile, e->GetConstValue())) continue;
            f = ITile::kConstant;
        }
        if (!t) {
            if (!GetTileOPMSafe(&t, e, kGetAnyTile, 0)) continue;
            if (!t) return nullptr;
            if (e->IsConstant() && !noFill) fillTile(t, e->GetConstValue());
        }

        Guard g(TileLocks::tilesLoading);
        t->SetControl(e);
        t->SetConstantValue(e->GetConstValue());
        // Resets the recycled tile's flags, so it must come before DirtyTile sets kDirty.
        t->SetFlags(f);
        t->SetPdb(this);
        t->UpdateLRUTime();
        t->SetRect(TileRect(col, row));
        if (!needRead) {
            if (dirty) e->DirtyTile(t);
            return t;
        }
        bool ok;
        if (e->IsAliased()) {
            IPictureDatabase* s = aliasSource_;
            if (!s || !s->IsValid() || col >= s->xTiles_ || row >= s->yTiles_) {
                // The undo copy that held this tile's data is gone: show the background rather
                // than whatever the recycled tile held before.
                fillTile(t, constValue_);
                return t;
            }
            // The undo entry may hold the data as a resident tile, as a constant without a slot,
            // or in its slot, tried in that order.
            ITileControl* src = s->entry(col, row);
            if (ITile* st = src->GetTile()) {
                std::memcpy(t->RGetData(), st->RGetData(), kTileBytes);
                ok = true;
            } else if (src->IsConstant() && !src->GetFlag(ITileControl::kSlot)) {
                fillTile(t, src->GetConstValue());
                ok = true;
            } else {
                ok = ITileManager::instance()->read_tile(t, src->GetDiskAddr());
            }
        } else {
            ok = ITileManager::instance()->read_tile(t, e->GetDiskAddr());
        }
        if (!ok) {
            // The tile must leave the entry, or the next call would find it resident and hand out
            // pixels that were not read.
            t->init_tile();
            e->RSetTile(nullptr);
            return nullptr;
        }
        // Marked only after the read, because DirtyTile clears kAliased, which chose the source
        // above.
        if (dirty) e->DirtyTile(t);
        return t;
    }
}

ITile* IPictureDatabase::GetLoadTile(short col, short row, bool dirty, ITile* keep) {
    if (!valid_ || col < 0 || col >= xTiles_ || row < 0 || row >= yTiles_) return nullptr;
    if (dirty) complete_pending(col, row);
    ITileControl* e = entry(col, row);
    if (ITile* t = e->GetTile()) {
        t->UpdateLRUTime();
        if (dirty) e->DirtyTile(t);
        return t;
    }
    // keep is held locked because the load may make the pool take back a tile. A lock the caller
    // already had is left in place.
    const bool wasLocked = keep && keep->GetFlag(ITile::kLocked);
    if (keep) keep->Lock();
    ITile* t = load_tile(col, row, dirty, false);
    if (keep && !wasLocked) keep->Unlock();
    return t;
}

// Returns 0 both outside the grid and when the tile cannot be had. A constant entry is answered
// without loading.
UInt32 IPictureDatabase::GetPixel(short row, short col) {
    if (row < 0 || col < 0) return 0;
    const int tc = col / kTileSize, tr = row / kTileSize;
    if (tc >= xTiles_ || tr >= yTiles_) return 0;
    ITileControl* e = entry(tc, tr);
    if (e->IsConstant()) return e->GetConstValue();
    ITile* t = pin_tile(tc, tr, false);
    if (!t) return 0;
    const UInt32 v = t->RGetData()[(row % kTileSize) * kTileSize + col % kTileSize];
    t->Unpin();
    return v;
}

// The mask byte comes back in the top byte of the word. For the constant 0x44332211 and x = 2 the
// shift is 16, the byte 0x33 and the result 0x33000000.
UInt32 IPictureDatabase::GetMaskPixel(short row, short x) {
    if (row < 0 || x < 0) return 0;
    const int tc = x / kMaskTileWidth, tr = row / kTileSize;
    if (tc >= xTiles_ || tr >= yTiles_) return 0;
    ITileControl* e = entry(tc, tr);
    if (e->IsConstant())
        return ((e->GetConstValue() >> (8 * (x % kMaskTileWidth % 4))) & 0xFF) << 24;
    ITile* t = pin_tile(tc, tr, false);
    if (!t) return 0;
    const UInt8* bytes = reinterpret_cast<const UInt8*>(t->RGetData());
    const UInt8 b = bytes[(row % kTileSize) * kMaskTileWidth + x % kMaskTileWidth];
    t->Unpin();
    return UInt32(b) << 24;
}

void IPictureDatabase::preload_tile(short, short) {}

void IPictureDatabase::preload_tile(short left, short top, short right, short bottom) {
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) preload_tile(short(c), short(r));
}
