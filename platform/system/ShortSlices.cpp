#include "platform/system/ShortSlices.h"

#if defined(__linux__)
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace {

// The kernel's sched_attr; the C library declares no wrapper for it.
struct SchedAttr {
    uint32_t size;
    uint32_t sched_policy;
    uint64_t sched_flags;
    int32_t sched_nice;
    uint32_t sched_priority;
    uint64_t sched_runtime;
    uint64_t sched_deadline;
    uint64_t sched_period;
};

bool Read(SchedAttr* a) {
    std::memset(a, 0, sizeof *a);
    return syscall(SYS_sched_getattr, 0, a, sizeof *a, 0) == 0;
}

}  // namespace

bool AskForShortSlices(unsigned microseconds) {
    SchedAttr a;
    // Only the ordinary policy takes a turn's length this way; a thread the user gave another
    // policy or priority keeps it, and so does its niceness.
    if (!Read(&a) || a.sched_policy != 0) return false;
    a.size = sizeof a;
    a.sched_flags = 0;
    a.sched_runtime = uint64_t(microseconds) * 1000u;
    return syscall(SYS_sched_setattr, 0, &a, 0) == 0;
}

unsigned ShortSliceOfThisThread() {
    SchedAttr a;
    return Read(&a) ? unsigned(a.sched_runtime / 1000u) : 0;
}

#else

bool AskForShortSlices(unsigned) { return false; }
unsigned ShortSliceOfThisThread() { return 0; }

#endif
