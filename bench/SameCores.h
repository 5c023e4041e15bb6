// Both sides of a benchmark on the same cores: every thread of the process (the OpenMP runtime's
// workers made before included) pinned to the first n cores the process may run on, and the
// mask it had put back at the end. Threads made meanwhile take the pinned mask from their maker.
// The machine's load (one-minute average) goes with the figures, as other work shares the cores.
#pragma once

#include <dirent.h>
#include <sched.h>
#include <stdlib.h>

#include <cstdlib>

#include <benchmark/benchmark.h>

class SameCores {
public:
    explicit SameCores(int n) {
        CPU_ZERO(&old_);
        CPU_ZERO(&pinned_);
        if (sched_getaffinity(0, sizeof old_, &old_) != 0) return;
        for (int c = 0; c < CPU_SETSIZE && cores_ < n; ++c)
            if (CPU_ISSET(c, &old_)) {
                CPU_SET(c, &pinned_);
                ++cores_;
            }
        apply(pinned_);
    }
    ~SameCores() {
        if (cores_ > 0) apply(old_);
    }
    SameCores(const SameCores&) = delete;
    SameCores& operator=(const SameCores&) = delete;
    // The cores pinned (fewer than asked where the process may run on fewer).
    int cores() const { return cores_; }
    // Counters cores and load_avg (the one-minute load average as the rounds end).
    void report(benchmark::State& state) const {
        state.counters["cores"] = cores_;
        double load = 0;
        if (getloadavg(&load, 1) == 1) state.counters["load_avg"] = load;
    }

private:
    static void apply(const cpu_set_t& mask) {
        DIR* tasks = opendir("/proc/self/task");
        if (!tasks) {
            sched_setaffinity(0, sizeof mask, &mask);
            return;
        }
        while (const dirent* t = readdir(tasks))
            if (t->d_name[0] != '.') sched_setaffinity(atoi(t->d_name), sizeof mask, &mask);
        closedir(tasks);
    }
    cpu_set_t old_, pinned_;
    int cores_ = 0;
};
