#include "platform/core/ComputeLimits.h"

#include <atomic>

namespace {
std::atomic<int> gTeamSize{0};
std::atomic<int> gVectorBits{0};
}  // namespace

void SetTeamSize(int workers) { gTeamSize.store(workers > 0 ? workers : 0); }
int TeamSizeSet() { return gTeamSize.load(); }
void SetVectorBitsLimit(int bits) { gVectorBits.store(bits > 0 ? bits : 0); }
int VectorBitsLimit() {
    const int bits = gVectorBits.load();
    return bits > 0 ? bits : 512;
}
