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

TeamCores::TeamCores(int team) {
    CPU_ZERO(&allowed_);
    if (team <= 1 || omp_in_parallel() || gBusy.load(std::memory_order_relaxed) > team ||
        sched_getaffinity(0, sizeof allowed_, &allowed_) != 0 || CPU_COUNT(&allowed_) < team)
        return;
    team_ = team;
    const int here = sched_getcpu();
    caller_ = here >= 0 && here < CPU_SETSIZE && CPU_ISSET(here, &allowed_) ? here : -1;
}

int TeamCores::Core(int thread) const {
    if (thread < 0 || thread >= team_) return -1;
    // The calling thread stays on the core it is running on: moved, it could wait there for
    // another program's turn to end, and the pass ends only with it.
    if (caller_ >= 0 && thread == 0) return caller_;
    const int skip = caller_ >= 0 ? thread - 1 : thread;
    for (int c = 0, seen = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &allowed_) && c != caller_ && seen++ == skip) return c;
    return -1;
}

OnTeamCore::OnTeamCore(const TeamCores& cores, int thread) {
    const int core = cores.Core(thread);
    if (core < 0 || sched_getaffinity(0, sizeof before_, &before_) != 0) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    moved_ = sched_setaffinity(0, sizeof one, &one) == 0;
}

OnTeamCore::~OnTeamCore() {
    if (moved_) sched_setaffinity(0, sizeof before_, &before_);
}
