// Both sides of a benchmark on the same cores: every thread of the process (the thread pools
// already made, ours and the peer's, included) pinned to n of the cores the process may run on,
// ours given a team of n, and the mask and team it had put back at the end. Threads and child
// processes made meanwhile take the pinned mask from their maker; the peer is told n by the
// benchmark itself. Pinning only the calling thread would leave pools made by earlier benchmarks
// on every core. The n are those the machine's other work left idlest over a fifth of a second
// before (other programs pinned to the first cores would otherwise share them with both sides
// throughout). The machine's load (one-minute average) goes with the figures.
#pragma once

#include <dirent.h>
#include <omp.h>
#include <sched.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

class SameCores {
public:
    explicit SameCores(int n) : threads_(omp_get_max_threads()) {
        CPU_ZERO(&old_);
        CPU_ZERO(&pinned_);
        if (sched_getaffinity(0, sizeof old_, &old_) != 0) return;
        const std::vector<long long> before = idle_times();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const std::vector<long long> after = idle_times();
        std::vector<std::pair<long long, int>> idlest;
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &old_))
                idlest.emplace_back(size_t(c) < before.size() && size_t(c) < after.size()
                                        ? after[size_t(c)] - before[size_t(c)]
                                        : 0,
                                    c);
        std::stable_sort(idlest.begin(), idlest.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [idle, c] : idlest) {
            if (cores_ == n) break;
            CPU_SET(c, &pinned_);
            ++cores_;
        }
        apply(pinned_);
        omp_set_num_threads(cores_);
    }
    ~SameCores() {
        if (cores_ == 0) return;
        apply(old_);
        omp_set_num_threads(threads_);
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
    // Each core's idle time so far (/proc/stat, in clock ticks), by core number.
    static std::vector<long long> idle_times() {
        std::vector<long long> idle;
        FILE* f = std::fopen("/proc/stat", "r");
        if (!f) return idle;
        char line[512];
        while (std::fgets(line, sizeof line, f)) {
            int cpu = 0;
            long long user, nice, system, idle_ticks;
            if (std::sscanf(line, "cpu%d %lld %lld %lld %lld", &cpu, &user, &nice, &system,
                            &idle_ticks) != 5)
                continue;
            if (cpu >= 0 && cpu < CPU_SETSIZE) {
                if (size_t(cpu) >= idle.size()) idle.resize(size_t(cpu) + 1, 0);
                idle[size_t(cpu)] = idle_ticks;
            }
        }
        std::fclose(f);
        return idle;
    }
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
    int threads_;
    cpu_set_t old_, pinned_;
    int cores_ = 0;
};
