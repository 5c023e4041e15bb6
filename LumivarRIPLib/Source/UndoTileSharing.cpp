// Saving a layer's tiles into its undo database, by copying or by handing over the layer's
// paging slot until the layer changes the tile, and swapping them back for undo and redo.
#include <algorithm>
#include <cstring>
#include <vector>

#include "LumivarRIPLib/Source/PicDB/IPictureDatabase.h"
#include "LumivarRIPLib/Source/PicDB/ITileControl.h"
#include "LumivarRIPLib/Source/Tiles/ITile.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "LumivarRIPLib/Source/Tiles/TileCopy.h"
#include "LumivarRIPLib/Source/Tiles/TileGeometry.h"

namespace {

constexpr UInt32 kSlotAndConstant = ITileControl::kSlot | ITileControl::kConstant;

bool Lost(const ITileControl* e) { return e->GetFlag(ITileControl::kLost); }

void SwapSlots(ITileControl* a, ITileControl* b) {
    const UInt32 fa = a->GetFlags(), fb = b->GetFlags();
    a->SetFlags((fa & ~ITileControl::kSlot) | (fb & ITileControl::kSlot));
    b->SetFlags((fb & ~ITileControl::kSlot) | (fa & ITileControl::kSlot));
    const UInt64 addr = a->GetDiskAddr();
    a->SetDiskAddr(b->GetDiskAddr());
    b->SetDiskAddr(addr);
}

bool InGrid(const IPictureDatabase* db, int col, int row) {
    return col >= 0 && row >= 0 && col < db->RGetXTiles() && row < db->RGetYTiles();
}

void Adopt(ITile* t, ITileControl* e, IPictureDatabase* db, int col, int row) {
    if (!t) return;
    t->SetControl(e);
    t->SetPdb(db);
    t->SetRect(TileRect(col, row));
}

short Short(int v) { return short(std::clamp(v, -32767, 32767)); }

}  // namespace

bool ITileControl::alias_tile_for_undo(ITileControl* layer, ITileControl* undo) {
    ITileManager* pool = ITileManager::instance();
    if (!pool->GetTempFileOpen() || Lost(layer) || Lost(undo)) return false;
    if (ITile* t = undo->GetTile(); t && !pool->flush_tile(t, true)) return false;
    if (ITile* t = layer->GetTile(); t && t->GetFlag(ITile::kDirty) && !pool->flush_tile(t, false))
        return false;
    if (Lost(layer) || Lost(undo)) return false;
    SwapSlots(layer, undo);
    undo->SetConstantValue(layer->GetConstValue());
    undo->SetFlags((undo->GetFlags() & ~kConstant) | (layer->GetFlags() & kConstant));
    layer->SetFlag(kAliased);
    return true;
}

bool ITileControl::unalias_tile_for_undo(ITileControl* layer, ITileControl* undo) {
    ITileManager* pool = ITileManager::instance();
    if (!pool->GetTempFileOpen() || !layer->IsAliased()) return false;
    if (ITile* t = undo->GetTile(); t && !pool->flush_tile(t, true)) return false;
    SwapSlots(layer, undo);
    layer->ClearFlag(kAliased);
    return true;
}

bool IPictureDatabase::alias_db(bool alias, IPictureDatabase* undo, int top, int left, int bottom,
                                int right) {
    if (!undo || !InGrid(this, left, top) || !InGrid(this, right, bottom) ||
        !InGrid(undo, right, bottom) || undo->RGetXTiles() != RGetXTiles())
        return false;
    ITileManager* pool = ITileManager::instance();
    if (alias) {
        SetAliasSource(undo);
        if (3 * (bottom - top + 1) * (right - left + 1) > pool->get_n_tiles()) flush_database();
    }
    undo->SetAliasOwner(this);
    for (int row = top; row <= bottom; ++row) {
        for (int col = left; col <= right; ++col) {
            const int i = col + row * RGetXTiles();
            ITileControl* mine = RGetTileControl(i);
            ITileControl* saved = undo->RGetTileControl(i);
            if (alias) {
                if (!ITileControl::alias_tile_for_undo(mine, saved)) return false;
            } else {
                ITile* t = load_tile(short(col), short(row), false, false);
                if (t) t->Lock();
                ITile* u = undo->load_tile(short(col), short(row), true, true);
                if (t) t->Unlock();
                if (!t || !u || Lost(saved)) return false;
                copy_tile_to_keep(u->RGetData(), t->RGetData());
            }
            saved->SetUndone();
        }
    }
    return true;
}

int IPictureDatabase::cleanup_aliased_pdb() {
    IPictureDatabase* layer = GetAliasOwner();
    if (!layer || !layer->GetAliasSource()) return 0;
    layer->SetAliasSource(nullptr);
    const int n = std::min(GetEntryCount(), layer->GetEntryCount());
    int failures = 0, unaliased = 0;
    for (int i = 0; i < n; ++i) {
        ITileControl* mine = layer->RGetTileControl(i);
        ITileControl* saved = RGetTileControl(i);
        if (mine->IsAliased()) {
            saved->ClearUndone();
            if (!ITileControl::unalias_tile_for_undo(mine, saved)) ++failures;
        } else {
            ++unaliased;
        }
    }
    if (2 * unaliased > ITileManager::instance()->get_n_tiles()) layer->flush_database();
    return failures;
}

void IPictureDatabase::flush_database() {
    ITileManager* pool = ITileManager::instance();
    if (!pool->GetTempFileOpen() || GetEntryCount() < pool->get_n_tiles()) return;
    // The entries themselves, not copies: a write can give an entry its slot.
    std::vector<ITileControl*> dirty;
    for (int i = 0; i < GetEntryCount(); ++i) {
        ITileControl* e = RGetTileControl(i);
        ITile* t = e->GetTile();
        if (!t || !t->GetFlag(ITile::kDirty)) continue;
        if (t->GetControl() != e) return;
        dirty.push_back(e);
    }
    std::stable_sort(dirty.begin(), dirty.end(), [](const ITileControl* a, const ITileControl* b) {
        return a->GetDiskAddr() < b->GetDiskAddr();
    });
    for (ITileControl* e : dirty) pool->write_tile(e->GetTile(), e);
}

bool IPictureDatabase::TouchTile(IPictureDatabase* undo, short col, short row) {
    ITile* t = load_tile(col, row, true, false);
    if (!t) return false;
    if (!undo) return true;
    const int i = col + row * undo->RGetXTiles();
    if (i >= undo->GetEntryCount() || undo->RGetTileControl(i)->IsUndone()) return true;
    t->Lock();
    ITile* u = undo->load_tile(col, row, true, true);
    t->Unlock();
    if (!u || Lost(undo->RGetTileControl(i))) return true;
    undo->RGetTileControl(i)->SetUndone();
    copy_tile_to_keep(u->RGetData(), t->RGetData());
    return true;
}

void IPictureDatabase::pb_get_combined(IPictureDatabase* current, short row, short x, short count,
                                       UInt32* out) {
    int pos = x;
    const int stop = int(x) + count;
    while (pos < stop) {
        const int col = pos >= 0 ? pos / kTileSize : -1;
        const int within = pos >= 0 ? pos % kTileSize : 0;
        const int n =
            pos >= 0 ? std::min(kTileSize - within, stop - pos) : std::min(-pos, stop - pos);
        const int tileRow = row >= 0 ? row / kTileSize : -1;
        if (col >= 0 && InGrid(this, col, tileRow)) {
            const int i = col + tileRow * RGetXTiles();
            IPictureDatabase* from = RGetTileControl(i)->IsUndone() ? this : current;
            if (from && InGrid(from, col, tileRow)) {
                ITileControl* e = from->RGetTileControl(col + tileRow * from->RGetXTiles());
                if (e->IsConstant()) {
                    std::fill(out, out + n, e->GetConstValue());
                } else if (ITile* t =
                               from->GetLoadTile(short(col), short(tileRow), false, nullptr)) {
                    std::memcpy(out, t->RGetData() + (row % kTileSize) * kTileSize + within,
                                size_t(n) * sizeof(UInt32));
                }
            }
        }
        out += n;
        pos += n;
    }
}

Rect IPictureDatabase::GetUndoneRect() {
    Rect r = {32767, 32767, -32767, -32767};
    for (int row = 0; row < RGetYTiles(); ++row) {
        for (int col = 0; col < RGetXTiles(); ++col) {
            if (!RGetTileControl(col + row * RGetXTiles())->IsUndone()) continue;
            ITile* t = load_tile(short(col), short(row), false, false);
            if (!t) continue;
            const Rect tr = t->GetRect();
            r.top = std::min(r.top, tr.top);
            r.left = std::min(r.left, tr.left);
            r.bottom = std::max(r.bottom, tr.bottom);
            r.right = std::max(r.right, tr.right);
        }
    }
    return r;
}

void IPictureDatabase::SwapTileArrays(IPictureDatabase* undo, bool isMask, Rect& changed) {
    if (!undo) return;
    const int w = isMask ? kMaskTileWidth : kTileSize;
    const int rows = std::min(RGetYTiles(), undo->RGetYTiles());
    const int cols = std::min(RGetXTiles(), undo->RGetXTiles());
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            if (!undo->RGetTileControl(col + row * undo->RGetXTiles())->IsUndone()) continue;
            swap_tile_identities(short(col), short(row), undo, short(col), short(row));
            changed.top = std::min(changed.top, Short(kTileSize * row));
            changed.bottom = std::max(changed.bottom, Short(kTileSize * row + kTileSize));
            changed.left = std::min(changed.left, Short(w * col));
            changed.right = std::max(changed.right, Short(w * col + w));
        }
    }
}

void IPictureDatabase::swap_tile_identities(short col, short row, IPictureDatabase* other,
                                            short otherCol, short otherRow) {
    if (!other || !InGrid(this, col, row) || !InGrid(other, otherCol, otherRow)) return;
    ITileControl* a = RGetTileControl(col + row * RGetXTiles());
    ITileControl* b = other->RGetTileControl(otherCol + otherRow * other->RGetXTiles());
    if (a == b) return;
    const UInt64 addr = a->GetDiskAddr();
    a->SetDiskAddr(b->GetDiskAddr());
    b->SetDiskAddr(addr);
    const UInt32 value = a->GetConstValue();
    a->SetConstantValue(b->GetConstValue());
    b->SetConstantValue(value);
    const UInt32 fa = a->GetFlags(), fb = b->GetFlags();
    a->SetFlags((fa & ~kSlotAndConstant) | (fb & kSlotAndConstant));
    b->SetFlags((fb & ~kSlotAndConstant) | (fa & kSlotAndConstant));
    ITile* ta = a->GetTile();
    ITile* tb = b->GetTile();
    a->RSetTile(tb);
    b->RSetTile(ta);
    Adopt(tb, a, this, col, row);
    Adopt(ta, b, other, otherCol, otherRow);
}
