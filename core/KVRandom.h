// The core library's linear congruential generator and its process-wide seed.
#pragma once

#include "platform/core/MacTypes.h"

// seed × 1,103,515,245 + 12,345, modulo 2^32.
constexpr UInt32 KVRandomStep(UInt32 seed) { return seed * 1103515245u + 12345u; }
// Steps the process-wide seed and returns it.
UInt32 KVRandom();
void KVSetRandomSeed(UInt32 seed);
void KVCleanRandom();

// A generator object over the same step.
class TKVRandom {
public:
    void SetSeed(UInt32 seed) { mSeed = seed; }
    UInt32 GetSeed() const { return mSeed; }
    UInt32 Rand() { return mSeed = KVRandomStep(mSeed); }

private:
    UInt32 mSeed = 0;
};
