// The paging file: an array of tile-sized slots in a private file of the user's
// temporary-items folder. Slot 0 is never used, so a disk address of 0 means "no slot".
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include "LumivarRIPLib/Source/PicDB/IPictureDatabase.h"
#include "LumivarRIPLib/Source/PicDB/ITileControl.h"
#include "LumivarRIPLib/Source/Tiles/HostInfoStorage.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "LumivarRIPLib/Source/Tiles/TileLocks.h"
#include "platform/core/MacErrors.h"
#include "platform/core/MacMemory.h"
#include "platform/core/PascalStrings.h"
#include "platform/files/TemporaryItems.h"

using TileLocks::Guard;

namespace {

constexpr short kErrPagingFile = 603;
constexpr SInt32 kGrowthSlots = 100;
std::atomic<SInt64> gFileLimit{-1};

// Error reports wait until gWorkingFile is left: host callbacks never run inside it.
thread_local bool tReportPending = false;
thread_local Str255 tReportText;

bool writeAll(int fd, const void* buf, size_t n, UInt64 offset) {
    const char* p = static_cast<const char*>(buf);
    while (n > 0) {
        ssize_t w = pwrite(fd, p, n, off_t(offset));
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (w == 0) return false;
        p += w;
        n -= size_t(w);
        offset += UInt64(w);
    }
    return true;
}

bool readAll(int fd, void* buf, size_t n, UInt64 offset) {
    char* p = static_cast<char*>(buf);
    while (n > 0) {
        ssize_t r = pread(fd, p, n, off_t(offset));
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (r == 0) return false;  // past the end: the slot was never written
        p += r;
        n -= size_t(r);
        offset += UInt64(r);
    }
    return true;
}

void flushPendingReport() {
    if (!tReportPending) return;
    tReportPending = false;
    if (HostInfoStorage::pfnAppStopAlertCallback)
        HostInfoStorage::pfnAppStopAlertCallback(kErrPagingFile, tReportText);
}

}  // namespace

void SetPagingFileLimit(SInt64 bytes) { gFileLimit.store(bytes); }

std::string ITileManager::GetTempFilePath() const { return tempFileOpen_ ? path_ : std::string(); }

void ITileManager::SetTempFileName(ConstStringPtr name) {
    if (!name || name[0] == 0) return;
    const UInt8 n = std::min<UInt8>(name[0], sizeof(fileName_) - 1);
    std::memcpy(fileName_ + 1, name + 1, n);
    fileName_[0] = n;
}

bool ITileManager::open_temp_file(bool) {
    bool ok;
    {
        Guard g(TileLocks::gWorkingFile);
        ok = tempFileOpen_ || expand_temp_file_locked_open();
    }
    flushPendingReport();
    return ok;
}

// Opens the file; the caller holds gWorkingFile.
bool ITileManager::expand_temp_file_locked_open() {
    if (fileName_[0] == 0) CopyCStringToPascal("Temp", fileName_, sizeof(fileName_));
    char stem[64];
    CopyPascalStringToC(fileName_, stem, sizeof stem);

    // Volumes are not named on this system: the paging file always goes to the user's
    // temporary-items folder, whatever volume the host preferred.
    OSErr err = noErr;
    int fd = -1;
    std::string path;
    // Another run closing its paging file removes the shared folder once it is empty: made
    // again if it went between the two calls.
    for (int attempt = 0; attempt < 3; ++attempt) {
        err = FindTemporaryItemsFolder(folder_);
        if (err == noErr) err = CreateUniqueTemporaryFile(folder_, stem, path, fd);
        if (err != fnfErr) break;
    }
    if (err != noErr) {
        // Cut to what a Pascal string holds.
        const std::string shown = folder_ + "/" + stem;
        CopyCStringToPascal(shown.c_str(), tReportText, sizeof(Str255));
        tReportPending = true;
        return false;
    }
    // Open is all it needs to be: without a name it goes when we do, however we end.
    ::unlink(path.c_str());
    fd_ = fd;
    path_ = path;
    slotSize_ = kTileBytes;
    tempFileOpen_ = true;
    if (slotMap_) std::memset(slotMap_, 0, size_t(slotCapacity_));
    slotsInFile_ = 1;
    return true;
}

bool ITileManager::expand_temp_file(SInt32 n) {
    bool ok;
    {
        Guard g(TileLocks::gWorkingFile);
        ok = expand_temp_file_locked(n);
    }
    flushPendingReport();
    return ok;
}

bool ITileManager::expand_temp_file_locked(SInt32 n) {
    const SInt64 want = SInt64(n) + 1;
    if (want <= slotsInFile_) return true;
    if (want > 0x7FFFFFFF) return false;
    if (!tempFileOpen_ && !expand_temp_file_locked_open()) return false;
    if (!slotMap_ || want > slotCapacity_) {
        const SInt64 cap =
            std::min<SInt64>(std::max<SInt64>(2 * SInt64(slotCapacity_), 3 * want / 2), 0x7FFFFFFF);
        UInt8* map = reinterpret_cast<UInt8*>(NewPtrClear(Size(cap)));
        if (!map) return false;
        if (slotMap_) {
            std::memcpy(map, slotMap_, size_t(std::min<SInt64>(slotsInFile_, slotCapacity_)));
            DisposePtr(reinterpret_cast<Ptr>(slotMap_));
        }
        slotMap_ = map;
        slotCapacity_ = SInt32(cap);
    }
    const SInt32 old = slotsInFile_;
    SInt64 target = want * slotSize_;
    const SInt64 limit = gFileLimit.load();
    bool refused = false;
    if (limit >= 0 && target > limit) {
        target = std::max<SInt64>(SInt64(old) * slotSize_, limit / slotSize_ * slotSize_);
        refused = true;
    }
    // A disk without room for the whole step still takes smaller ones, down to one slot, so
    // that the space there is gets used before tiles are lost.
    SInt64 have = old;
    for (SInt64 step = target / slotSize_ - have; step > 0 && have * slotSize_ < target;) {
        const SInt64 from = have * slotSize_;
        const SInt64 to = std::min(target, from + step * slotSize_);
        if (posix_fallocate(fd_, off_t(from), off_t(to - from)) == 0) {
            have = to / slotSize_;
        } else {
            step /= 2;
        }
    }
    struct stat st;
    if (fstat(fd_, &st) == 0) have = std::max(have, SInt64(st.st_size) / slotSize_);
    slotsInFile_ = SInt32(std::clamp<SInt64>(have, old, want));
    return !refused && slotsInFile_ == want;
}

bool ITileManager::allocate_tile_in_temp_file(ITileControl* e) {
    bool gone = false;
    return allocate_slot_for(nullptr, e, gone);
}

bool ITileManager::allocate_slot_for(ITile* t, ITileControl* e, bool& gone) {
    gone = false;
    for (;;) {
        SInt32 grow;
        {
            Guard g(TileLocks::gWorkingFile);
            if (slotMap_ && slotSize_ > 0) {
                const SInt32 last = std::min(slotsInFile_, slotCapacity_);
                for (SInt32 s = 1; s < last; ++s) {
                    if (slotMap_[s]) continue;
                    slotMap_[s] = 1;
                    e->SetDiskAddr(UInt64(s) * UInt64(slotSize_));
                    e->SetFlag(ITileControl::kSlot);
                    return true;
                }
            }
            grow = slotsInFile_ + kGrowthSlots;
        }
        // A growth that fell short may still have added slots: use them first.
        if (expand_temp_file(grow) || slotsInFile_ > grow - kGrowthSlots) continue;
        if (!HostInfoStorage::pfnAppFreeMemCallback || !HostInfoStorage::pfnAppFreeMemCallback())
            return false;
        if (t && t->GetControl() != e) {
            gone = true;
            return false;
        }
    }
}

void ITileManager::free_tile_in_temp_file(ITileControl* e) {
    if (!e) return;
    Guard g(TileLocks::gWorkingFile);
    if (e->GetFlag(ITileControl::kSlot)) {
        e->ClearFlag(ITileControl::kSlot);
        if (slotSize_ > 0 && slotMap_) {
            const UInt64 slot = e->GetDiskAddr() / UInt64(slotSize_);
            if (slot >= 1 && slot < UInt64(slotCapacity_)) slotMap_[slot] = 0;
        }
    }
    e->SetDiskAddr(0);
}

bool ITileManager::tile_is_constant(ITile* t, UInt32& value) {
    const UInt32* d = t->RGetData();
    value = d[0];
    if (d[1] != value || d[239] != value || d[57360] != value || d[57599] != value ||
        d[28800] != value)
        return false;
    for (int i = 1; i < kTileElements; ++i)
        if (d[i] != value) return false;
    return true;
}

bool ITileManager::write_tile(ITile* t, ITileControl* e) {
    if (!t || !e) return false;
    UInt32 v;
    if (tile_is_constant(t, v)) {
        e->SetConstantValue(v);
        e->SetFlag(ITileControl::kConstant);
        t->SetConstantValue(v);
        t->ClearFlag(ITile::kDirty);
        t->SetFlag(ITile::kConstant);
        free_tile_in_temp_file(e);
        return true;
    }
    if (!e->GetFlag(ITileControl::kSlot)) {
        bool gone = false;
        if (!allocate_slot_for(t, e, gone)) {
            if (gone) return true;  // the tile's database went away: nothing left to keep
            // Nowhere to page it to: the tile keeps its pixels in memory, still dirty, and the
            // pool takes other tiles before this one again. The host tells the user once.
            t->UpdateLRUTime();
            if (!std::exchange(overflowSeen_, true)) overflow_ = true;
            return false;
        }
    }
    return write_tile_data(t, e);
}

bool ITileManager::write_tile_data(ITile* t, ITileControl* e) {
    Guard g(TileLocks::gWorkingFile);
    e->ClearFlag(ITileControl::kLost);
    if (!tempFileOpen_ || !writeAll(fd_, t->RGetData(), kTileBytes, e->GetDiskAddr())) {
        // The data is still only in memory: it stays dirty, and the pool tries other tiles
        // before this one again.
        diskError_ = true;
        t->UpdateLRUTime();
        return false;
    }
    t->ClearFlag(ITile::kDirty);
    return true;
}

bool ITileManager::read_tile(ITile* t, UInt64 address) {
    if (!t || address == 0) return false;
    Guard g(TileLocks::gWorkingFile);
    if (!tempFileOpen_ || !readAll(fd_, t->RGetData(), kTileBytes, address)) {
        diskError_ = true;
        return false;
    }
    return true;
}

bool ITileManager::close_temp_file() {
    Guard g(TileLocks::gWorkingFile);
    if (!tempFileOpen_) return true;
    const bool closed = close(fd_) == 0;
    fd_ = -1;
    path_.clear();
    // The folder goes with the last paging file in it (another run's file keeps it).
    if (!folder_.empty()) ::rmdir(folder_.c_str());
    tempFileOpen_ = false;
    slotsInFile_ = 0;
    return closed;
}
