// The fuzz program: every fuzz target in one executable. The first argument names the target;
// the rest are libFuzzer's own options and corpus folders. The driver starts children of its own
// (-merge, -fork, -jobs, -minimize_crash) with the arguments it was given, which no longer name
// the target: the target's name goes to them in the environment (LUMIVAR_FUZZ_TARGET), and a
// program started without a target's name first runs the one named there.
#include <sys/personality.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FuzzReach.h"

#define FUZZ_TARGET(name) extern "C" int lumivar_fuzz_##name(const uint8_t* data, size_t size);
#include "FuzzTargets.inc"
#undef FUZZ_TARGET

extern "C" int LLVMFuzzerRunDriver(int* argc, char*** argv, int (*one)(const uint8_t*, size_t));

namespace {

struct Target {
    const char* name;
    int (*one)(const uint8_t*, size_t);
};

#define FUZZ_TARGET(name) {#name, lumivar_fuzz_##name},
const Target kTargets[] = {
#include "FuzzTargets.inc"
};
#undef FUZZ_TARGET

int usage(const char* program) {
    std::fprintf(stderr, "usage: %s TARGET [libFuzzer options and corpus folders]\ntargets:", program);
    for (const Target& t : kTargets) std::fprintf(stderr, " %s", t.name);
    std::fprintf(stderr, "\n");
    return 2;
}

const Target* target_named(const char* name) {
    if (!name) return nullptr;
    for (const Target& t : kTargets)
        if (std::strcmp(t.name, name) == 0) return &t;
    return nullptr;
}

constexpr const char* kTargetVariable = "LUMIVAR_FUZZ_TARGET";

// With LUMIVAR_FUZZ_FIXED_ADDRESSES=1 (CI's fixed-seed runs) the program starts itself again
// with the addresses of its code, stack and libraries fixed, as its children are: the values
// compared (addresses among them) and the stack's depth are features and hints to the mutator,
// so with addresses that differ each start two runs of one seed explore differently. Where the
// system refuses (a sandbox), the run goes on and says so: its answer does not depend on it.
// It runs before the program's other initialisers (the tests' home among them), which the start
// again would leave behind.
__attribute__((constructor(101))) void fix_addresses(int, char** argv, char**) {
    const char* asked = std::getenv("LUMIVAR_FUZZ_FIXED_ADDRESSES");
    if (!asked || std::strcmp(asked, "1") != 0 || !argv) return;
    const int now = personality(0xffffffff);
    if (now >= 0 && (now & ADDR_NO_RANDOMIZE)) return;
    const char* why = "the system did not keep it";
    if (now < 0 || personality((unsigned long)(now) | ADDR_NO_RANDOMIZE) < 0) {
        why = std::strerror(errno);
    } else if (personality(0xffffffff) & ADDR_NO_RANDOMIZE) {
        execv("/proc/self/exe", argv);
        why = std::strerror(errno);
    }
    std::fprintf(stderr,
                 "fuzz program: its addresses stay random (%s): the run explores as they fall\n",
                 why);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage(argv[0]);
    if (const Target* t = target_named(argv[1])) {
        setenv(kTargetVariable, t->name, 1);
        // The driver sees the program's name followed by its own arguments.
        argv[1] = argv[0];
        int n = argc - 1;
        char** rest = argv + 1;
        return LLVMFuzzerRunDriver(&n, &rest, lumivar_fuzz::reach_watching(t->one));
    }
    // A child the driver started: its arguments are all the driver's.
    if (const Target* t = target_named(std::getenv(kTargetVariable)))
        return LLVMFuzzerRunDriver(&argc, &argv, lumivar_fuzz::reach_watching(t->one));
    std::fprintf(stderr, "%s: no fuzz target \"%s\"\n", argv[0], argv[1]);
    return usage(argv[0]);
}
