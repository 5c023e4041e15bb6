#include "LumivarRIPLib/Source/Threads/WorkerTeam.h"

#include <omp.h>
#include <sched.h>

#include <algorithm>
#include <atomic>

namespace {

// Workers of teams now running, held by WorkerTeamHold.
std::atomic<int> gBusy{0};

}  // namespace

int AllowedCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return std::max(1, omp_get_num_procs());
    return std::max(1, CPU_COUNT(&set));
}

int TeamAmong(int asked, int cores, int busy) {
    return std::clamp(cores - std::max(0, busy), 1, std::max(1, asked));
}

int WorkerTeam(int asked) {
    if (asked <= 1 || omp_in_parallel()) return 1;
    return TeamAmong(asked, AllowedCores(), gBusy.load(std::memory_order_relaxed));
}

int WorkerTeam() { return WorkerTeam(omp_get_max_threads()); }

// A team inside another team runs on that team's workers, which it holds already.
WorkerTeamHold::WorkerTeamHold(int team) : held_(omp_in_parallel() ? 0 : std::max(0, team)) {
    gBusy.fetch_add(held_, std::memory_order_relaxed);
}

WorkerTeamHold::~WorkerTeamHold() { gBusy.fetch_sub(held_, std::memory_order_relaxed); }
