// The per-tile entry of a picture database: a resident tile, flags, a constant value and the
// tile's slot in the paging file.
#pragma once

#include "LumivarRIPLib/Source/Tiles/TileGeometry.h"
#include "platform/core/MacTypes.h"

class ITile;

class ITileControl {
public:
    enum : UInt32 {
        kConstant = 0x8000,
        kSlot = 0x10000,
        kUndone = 0x20000,
        kAliased = 0x40000,
        kLost = 0x80000,
        // An undo entry that holds only the blocks of SavedBlocks(); the rest of its tile
        // still stands unchanged in the layer.
        kPartial = 0x100000,
        // A layer entry whose tile its database's open undo copy holds in part: the rest
        // must be saved before anything else changes the tile.
        kPending = 0x200000,
    };

    ITileControl() = default;

    bool GetFlag(UInt32 mask) const { return (flags_ & mask) != 0; }
    void SetFlag(UInt32 mask) { flags_ |= mask; }
    void ClearFlag(UInt32 mask) { flags_ &= ~mask; }
    UInt32 GetFlags() const { return flags_; }
    void SetFlags(UInt32 f) { flags_ = f; }
    bool IsConstant() const { return RIsConstant(); }
    bool RIsConstant() const { return GetFlag(kConstant); }
    bool IsUndone() const { return RIsUndone(); }
    bool RIsUndone() const { return GetFlag(kUndone); }
    void SetUndone() { SetFlag(kUndone); }
    void ClearUndone() { ClearFlag(kUndone); }
    bool IsAliased() const { return GetFlag(kAliased); }
    bool IsPartial() const { return GetFlag(kPartial); }
    // The layer's mark of a tile saved in part, changed as DirtyTile changes flags, since
    // worker threads may mark the same entry meanwhile.
    void MarkPending(bool on);
    // The blocks a partial undo entry holds (TileGeometry.h).
    const UndoBlocks& GetSavedBlocks() const { return savedBlocks_; }
    void SetSavedBlocks(const UndoBlocks& b) { savedBlocks_ = b; }
    UInt32 GetConstValue() const { return constValue_; }
    void SetConstantValue(UInt32 v) { constValue_ = v; }
    // Byte offset of the slot; 64 bits so the paging file can pass 4 GiB.
    UInt64 GetDiskAddr() const { return diskAddr_; }
    void SetDiskAddr(UInt64 a) { diskAddr_ = a; }
    ITile* GetTile() const { return RGetTile(); }
    ITile* RGetTile() const { return tile_; }
    void RSetTile(ITile* t) { tile_ = t; }
    void Clear() { *this = ITileControl(); }

    // The one way an entry becomes modified.
    void DirtyTile(ITile* t);
    // Drops the entry's data unwritten: the resident tile goes back to the pool, the slot is
    // freed.
    void cleanse_undo_tile();
    // Hands the layer entry's data (slot or constant) to the undo entry, and back (both in
    // UndoTileSharing.cpp); both need the paging file.
    static bool alias_tile_for_undo(ITileControl* layer, ITileControl* undo);
    static bool unalias_tile_for_undo(ITileControl* layer, ITileControl* undo);

private:
    ITile* tile_ = nullptr;
    UInt32 flags_ = 0;
    UInt32 constValue_ = 0;
    UInt64 diskAddr_ = 0;
    UndoBlocks savedBlocks_;
};
