// CI's smoke run of the benchmarks (LUMIVAR_BENCH_ONCE=1 in the environment): each benchmark runs
// one iteration instead of the count it fixes for its figures, to prove it runs and ends cleanly.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

inline bool SmokeRun() {
    const char* once = std::getenv("LUMIVAR_BENCH_ONCE");
    return once && std::strcmp(once, "1") == 0;
}

inline benchmark::IterationCount SmokeIterations(benchmark::IterationCount n) {
    return SmokeRun() ? 1 : n;
}
