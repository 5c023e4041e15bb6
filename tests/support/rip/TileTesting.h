// Test hook for the paging file: a size limit makes a full disk reachable.
#pragma once

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITile.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"

// Limits the paging file to that many bytes (whole slots); a negative limit removes it.
inline void TestSetPagingFileLimit(SInt64 bytes) { SetPagingFileLimit(bytes); }

// A fresh tile store whose pool may take percent of the physical memory, with n of its tiles in
// use, as the palettes' pictures hold theirs at start; null when a tile cannot be had.
inline ITileManager* TestFreshPoolInUse(int percent, int n) {
    ITileManager::finalize();
    ITileManager* pool = RIP_pool();
    if (!pool->init_tiles()) return nullptr;
    pool->SetPhysicalMemoryUsage(percent);
    for (int i = 0; i < n; ++i) {
        ITile* tile = pool->get_free_tile(kGetAnyTile, 0);
        if (!tile) return nullptr;
        tile->UpdateLRUTime();
    }
    return pool;
}
