// Toolbox pointers against the C heap they sit on, same sizes in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/core/MacMemory.h"

static void BM_NewPtrDisposePtr(benchmark::State& state) {
    const Size n = state.range(0);
    for (auto _ : state) {
        Ptr p = NewPtr(n);
        benchmark::DoNotOptimize(p);
        DisposePtr(p);
    }
}
BENCHMARK(BM_NewPtrDisposePtr)->Arg(16)->Arg(4096)->Arg(1 << 20);

static void BM_MallocFree(benchmark::State& state) {
    const size_t n = size_t(state.range(0));
    for (auto _ : state) {
        void* p = std::malloc(n);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}
BENCHMARK(BM_MallocFree)->Arg(16)->Arg(4096)->Arg(1 << 20);
