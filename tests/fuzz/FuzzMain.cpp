// The fuzz program: every fuzz target in one executable. The first argument names the target;
// the rest are libFuzzer's own options and corpus folders. The driver starts children of its own
// (-merge, -fork, -jobs, -minimize_crash) with the arguments it was given, which no longer name
// the target: the target's name goes to them in the environment (LUMIVAR_FUZZ_TARGET), and a
// program started without a target's name first runs the one named there.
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
