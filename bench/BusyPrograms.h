// Other programs keeping cores busy while a benchmark runs, until the end of the scope. Each is a
// program of its own (a shell's loop), started without copying this process: a forked copy would
// share this one's pages, so that the benchmark's first writes to each of them paid for copying
// it and for telling every core (what no other program on the painter's machine costs it).
//   kSpinning  each keeps a core busy without a pause
//   kInBursts  each works about 5 ms at a time and then starts a short-lived program (a rest of a
//              millisecond or so, as a build's compilers and tools come and go), so that the
//              scheduler keeps waking them beside the benchmark's own threads
// They run on the cores this process may use (they inherit its affinity).
#pragma once

#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

class BusyPrograms {
public:
    enum Kind { kSpinning, kInBursts };

    BusyPrograms(int count, Kind kind) {
        char sh[] = "sh", dash_c[] = "-c";
        char spinning[] = "while :; do :; done";
        char bursts[] =
            "while :; do i=0; while [ $i -lt 7000 ]; do i=$((i+1)); done; sleep 0.0001; done";
        char* argv[] = {sh, dash_c, kind == kSpinning ? spinning : bursts, nullptr};
        for (int i = 0; i < count; ++i) {
            pid_t p = 0;
            if (posix_spawn(&p, "/bin/sh", nullptr, nullptr, argv, environ) == 0)
                pids_.push_back(p);
        }
    }
    ~BusyPrograms() {
        for (pid_t p : pids_) kill(p, SIGKILL);
        for (pid_t p : pids_) waitpid(p, nullptr, 0);
    }
    BusyPrograms(const BusyPrograms&) = delete;
    BusyPrograms& operator=(const BusyPrograms&) = delete;

    // The programs started, should any fail to.
    int Count() const { return int(pids_.size()); }

    // The cores this process may run on, as a count.
    static int AllowedCount() {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
        return CPU_COUNT(&set);
    }

private:
    std::vector<pid_t> pids_;
};
