#include "core/KVRandom.h"

namespace {
UInt32 gKVRandSeedTLS = 0;

}  // namespace

UInt32 KVRandom() { return gKVRandSeedTLS = KVRandomStep(gKVRandSeedTLS); }
void KVSetRandomSeed(UInt32 seed) { gKVRandSeedTLS = seed; }
void KVCleanRandom() {}
