// The process-wide tile pool: every tile of every database, kept in reuse order, grown up to
// a maximum derived from physical memory, and paged to one temporary file.
#pragma once

#include <string>
#include <vector>

#include "LumivarRIPLib/Source/Tiles/ITile.h"
#include "platform/core/MacTypes.h"

class ITileControl;

// Limits the paging file to that many bytes (whole slots; a disk with that little room); a
// negative limit removes it.
void SetPagingFileLimit(SInt64 bytes);

enum gft_types : int {
    kGetAnyTile = 0,       // a reset tile, else a new one while the pool may grow, else reuse
    kGetExistingTile = 1,  // reuse only; the pool never grows
    kGetAnyTile2 = 2,      // as kGetAnyTile
    kGetConstantTile = 3,  // reuse a tile that already holds a given constant
};

class ITileManager {
public:
    static ITileManager* instance();
    // Ends the pool, freeing every tile in it; the next instance() makes a new one.
    static void finalize();
    // The pools made in this process so far: a holder of tiles can tell whether the pool it
    // took them from is still the one.
    static UInt32 pools_made();

    bool init_tiles();
    void SetupMaximumTiles();
    // The pool size for a machine with that much physical memory and that share of it.
    static UInt32 ComputeMaximumTiles(UInt64 physicalBytes, UInt32 percent);
    void SetPhysicalMemoryUsage(int percent);
    UInt64 GetTotalMemForApp() const;
    UInt64 GetFreeMem() const;
    long GetDesiredFreeMem() const { return desiredFreeMem_; }
    bool memory_prep(UInt64 bytes);
    long free_mem(long bytes);

    ITile* get_free_tile(gft_types type, UInt32 value);
    static ITile* AllocTile();
    static void FreeTile(ITile* t);
    bool flush_tile(ITile* t, bool release);
    void MoveToListFront(ITile* t);
    void MoveToListBack(ITile* t);
    void virtual_reserve_pages(short n);
    bool write_dirty_buffer();
    ITile* grab_tile();
    void ungrab_tile(ITile* t);
    short get_n_tiles() const { return short(tileCount_); }
    int locked_tiles();
    int free_tiles();
    int memory_free_tiles();
    UInt32 GetMaxTiles() const { return maxTiles_; }
    // The pool's tiles from front to back (for diagnostics); null past the end.
    ITile* FirstTile() const { return head_.next_ == &head_ ? nullptr : head_.next_; }
    ITile* NextTile(ITile* t) const { return t->next_ == &head_ ? nullptr : t->next_; }

    // The paging file.
    void SetTempFileName(ConstStringPtr name);
    bool open_temp_file(bool unused);
    bool expand_temp_file(SInt32 n);
    bool allocate_tile_in_temp_file(ITileControl* e);
    void free_tile_in_temp_file(ITileControl* e);
    bool write_tile(ITile* t, ITileControl* e);
    bool read_tile(ITile* t, UInt64 address);
    bool close_temp_file();
    bool cleanupTiles() { return close_temp_file(); }
    bool GetTempFileOpen() const { return tempFileOpen_; }
    bool GetTempFileOverflow() const { return overflow_; }
    void SetTempFileOverflow(bool v) { overflow_ = v; }
    bool GetDiskError() const { return diskError_; }
    void SetDiskError(bool v) { diskError_ = v; }
    static bool tile_is_constant(ITile* t, UInt32& value);
    // The name the paging file was made under while it is open, empty otherwise. The name is
    // unlinked as soon as the file is open, so that nothing is left behind, even by a crash.
    std::string GetTempFilePath() const;
    int GetTempFileDescriptor() const { return tempFileOpen_ ? fd_ : -1; }
    SInt32 GetSlotsInFile() const { return slotsInFile_; }
    SInt32 GetSlotCapacity() const { return slotCapacity_; }

private:
    ITileManager();
    ~ITileManager();
    ITileManager(const ITileManager&) = delete;
    ITileManager& operator=(const ITileManager&) = delete;

    void unlink(ITile* t);
    // A new tile into the pool, and one out of it before it is freed.
    void adopt(ITile* t);
    void release(ITile* t);
    void uncount(ITile* t);
    // A new tile at the back of the pool; null when none can be had.
    ITile* grow();
    // True when no tile would be handed out as reset: none is counted and no grabbed one is
    // free to take.
    bool no_reset_tile() const;
    void link_back(ITile* t);
    void link_front(ITile* t);
    // A slot for e, asking the host for room when the file cannot grow; false when there is
    // none, or (gone set) when the host's clean-up released t meanwhile.
    bool allocate_slot_for(ITile* t, ITileControl* e, bool& gone);
    bool write_tile_data(ITile* t, ITileControl* e);
    bool expand_temp_file_locked(SInt32 n);
    bool expand_temp_file_locked_open();

    UInt32 maxTiles_ = 8;
    UInt32 tileCount_ = 0;
    UInt32 memoryPercent_ = 75;
    bool tempFileOpen_ = false;
    bool overflow_ = false;
    // A tile had nowhere to be paged to before: the user was told then.
    bool overflowSeen_ = false;
    long desiredFreeMem_ = 5000000;
    ITile head_;  // list sentinel; its data is never used
    std::vector<ITile*> grabbed_;  // tiles lent by grab_tile, kept out of the reset count

    int fd_ = -1;
    std::string folder_;
    std::string path_;
    Str63 fileName_ = {0};
    SInt32 slotCapacity_ = 1000;
    UInt8* slotMap_ = nullptr;
    SInt32 slotsInFile_ = 0;
    SInt32 slotSize_ = 0;
    bool diskError_ = false;
};
