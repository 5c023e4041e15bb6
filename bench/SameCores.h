// Runs ours and a peer on the same cores: SameCores(n) pins every thread of the process to the
// first n of the cores it may run on (the thread pools already made, ours and the peer's, as
// well as the threads and child processes made later, which inherit the mask) and gives ours a
// team of n; the peer is told n by the benchmark itself. The cores are put back on leaving.
// Pinning only the calling thread would leave pools made by earlier benchmarks on every core.
#pragma once

#include <dirent.h>
#include <omp.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

class SameCores {
public:
    explicit SameCores(int n) : threads_(omp_get_max_threads()) {
        CPU_ZERO(&before_);
        sched_getaffinity(0, sizeof before_, &before_);
        CPU_ZERO(&pinned_);
        for (int c = 0, got = 0; c < CPU_SETSIZE && got < n; ++c)
            if (CPU_ISSET(c, &before_)) CPU_SET(c, &pinned_), ++got;
        cores_ = CPU_COUNT(&pinned_);
        every_thread(pinned_);
        omp_set_num_threads(cores_);
    }
    ~SameCores() {
        every_thread(before_);
        omp_set_num_threads(threads_);
    }
    SameCores(const SameCores&) = delete;
    SameCores& operator=(const SameCores&) = delete;

    // How many cores both sides run on (fewer than asked where the process may use fewer).
    int cores() const { return cores_; }

private:
    static void every_thread(const cpu_set_t& mask) {
        if (DIR* d = opendir("/proc/self/task")) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.')
                    sched_setaffinity(pid_t(std::atoi(e->d_name)), sizeof mask, &mask);
            closedir(d);
        }
        sched_setaffinity(0, sizeof mask, &mask);
    }

    int threads_;
    int cores_ = 1;
    cpu_set_t before_, pinned_;
};
