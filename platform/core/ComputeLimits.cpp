/*
 * Holds one atomic team size, storing negative sizes as 0.
 */
#include "platform/core/ComputeLimits.h"

#include <atomic>

namespace {
std::atomic<int> gTeamSize{0};
}  // namespace

void SetTeamSize(int workers) { gTeamSize.store(workers > 0 ? workers : 0); }
int TeamSizeSet() { return gTeamSize.load(); }
