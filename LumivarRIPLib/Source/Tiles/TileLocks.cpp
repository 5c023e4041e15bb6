/*
 * Each guard locks its section's mutex and keeps a per-thread mask of held sections, checked
 * against a table of permitted holdings. A breach is only counted; the lock is still attempted.
 */
#include "LumivarRIPLib/Source/Tiles/TileLocks.h"

#include <atomic>
#include <mutex>

namespace TileLocks {
namespace {

std::mutex gSections[kSectionCount];
thread_local UInt32 tHeld = 0;
std::atomic<UInt32> gViolations{0};

constexpr UInt32 bit(Section s) { return UInt32(1) << s; }

// What a thread may already hold when it enters each section.
constexpr UInt32 kMayHold[kSectionCount] = {
    0,                                                                   // topLevelLockForTileLoad
    bit(topLevelLockForTileLoad),                                        // GetTileOPMSafe
    bit(topLevelLockForTileLoad),                                        // tilesLoading
    bit(topLevelLockForTileLoad) | bit(GetTileOPMSafe),                  // tilesPool
    bit(topLevelLockForTileLoad) | bit(GetTileOPMSafe) | bit(tilesPool)  // gWorkingFile
        | bit(tilesLoading),
};

}  // namespace

Guard::Guard(Section s) : section_(s) {
    // Comes before the lock, so a wrong order is counted even if the thread then blocks: entering
    // tilesPool (mask 3) while holding gWorkingFile (16) leaves 16.
    if (tHeld & ~kMayHold[s]) gViolations.fetch_add(1, std::memory_order_relaxed);
    gSections[s].lock();
    tHeld |= bit(s);
}

Guard::~Guard() {
    // The mask is thread-local, so a guard must end on the thread that made it.
    tHeld &= ~bit(section_);
    gSections[section_].unlock();
}

UInt32 HeldByThisThread() { return tHeld; }
UInt32 OrderViolations() { return gViolations.load(std::memory_order_relaxed); }

}  // namespace TileLocks
