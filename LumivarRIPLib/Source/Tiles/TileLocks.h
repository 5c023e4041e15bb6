// The tile store's five critical sections. The distortion transform's worker threads enter the
// store, so these are real mutexes; they are never re-entered and are taken only in the orders
//   topLevelLockForTileLoad -> GetTileOPMSafe -> tilesPool -> gWorkingFile
//   topLevelLockForTileLoad -> tilesLoading -> gWorkingFile
// Each thread records what it holds, and a lock taken against these orders is counted.
#pragma once

#include "platform/core/MacTypes.h"

namespace TileLocks {

enum Section : int {
    topLevelLockForTileLoad,
    GetTileOPMSafe,
    tilesLoading,
    tilesPool,
    gWorkingFile,
    kSectionCount
};

class Guard {
public:
    explicit Guard(Section s);
    ~Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    Section section_;
};

// Sections the calling thread holds, one bit each (1 << Section).
UInt32 HeldByThisThread();
// Locks taken while a section that must come after them was already held.
UInt32 OrderViolations();

}  // namespace TileLocks
