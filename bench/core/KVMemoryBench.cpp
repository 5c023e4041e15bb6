// The pooled allocator (compare BM_MallocFree in the same run) for pooled sizes and a system
// block, and array growth by the smart-grow rule against std::vector.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/KVArray.h"
#include "core/KVMemory.h"

static void BM_KVmallocKVfree(benchmark::State& state) {
    const UInt32 n = UInt32(state.range(0));
    for (auto _ : state) {
        void* p = KVmalloc(n);
        benchmark::DoNotOptimize(p);
        KVfree(p);
    }
}
BENCHMARK(BM_KVmallocKVfree)->Arg(16)->Arg(256)->Arg(4096)->Arg(65536);

// Many live blocks at once: the current block of a class serves until it is full.
static void BM_KVmallocBatch(benchmark::State& state) {
    std::vector<void*> live(1000);
    for (auto _ : state) {
        for (auto& p : live) p = KVmalloc(48);
        for (void* p : live) KVfree(p);
    }
}
BENCHMARK(BM_KVmallocBatch);

static void BM_TKVArrayAppend(benchmark::State& state) {
    for (auto _ : state) {
        TKVArray<UInt32> a;
        for (UInt32 i = 0; i < 100000; ++i) a.AddElem(i);
        benchmark::DoNotOptimize(a.BaseAddress());
    }
}
BENCHMARK(BM_TKVArrayAppend);

static void BM_VectorAppend(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<UInt32> v;
        for (UInt32 i = 0; i < 100000; ++i) v.push_back(i);
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(BM_VectorAppend);
