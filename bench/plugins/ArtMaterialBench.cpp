// The Art Material suite sampling 1000 x 1000 pixels into a plug-in's buffer, against memcpy of
// the same amount of data from one flat buffer, timed in turn in every iteration:
//   BM_GetPaperRatio    zvtGetPaper over a 256 x 256 paper (every row wraps around it)
//   BM_GetPatternRatio  zvtGetPattern of a 1000 x 1000 pattern read through the clone reader,
//                       the clone source and mode saved and restored around it
// "ours_over_peer" is the suite's time over memcpy's.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/BenchTiming.h"
#include "bench/OursOverPeer.h"
#include "bench/SmokeRun.h"
#include "bench/brushes/LayerHost.h"
#include "bench/materials/RandomPaper.h"
#include "materials/PaperTexture.h"
#include "platform/core/MacMemory.h"
#include "plugins/host/MaterialSuites.h"

namespace {

constexpr int kSide = 1000;

void BM_GetPaperRatio(benchmark::State& state) {
    load_random_paper();
    material_services().grain_get = grain_get;
    const ZVTArtMaterialSuite* am = zvtArtMaterialInit();
    std::vector<UInt8> dst(size_t(kSide) * kSide), flat(size_t(kSide) * kSide, 3);
    AM1Data d{0, 17, kSide, kSide + 17, dst.data()};
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ours += nanoseconds([&] { am->GetPaper(&d); });
        benchmark::DoNotOptimize(dst.data());
        peer += nanoseconds([&] { std::memcpy(dst.data(), flat.data(), dst.size()); });
        benchmark::DoNotOptimize(dst.data());
    }
    report_ours_over_peer(state, ours, peer);
}
BENCHMARK(BM_GetPaperRatio)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(20));

EngineTestHost* g_pattern = nullptr;

void BM_GetPatternRatio(benchmark::State& state) {
    EngineTestHost& h = layer_host(kSide);
    g_pattern = &h;
    h.clone_source = nullptr;
    material_services().current_pattern = [] { return reinterpret_cast<picture*>(g_pattern); };
    const ZVTArtMaterialSuite* am = zvtArtMaterialInit();
    std::vector<UInt32> dst(size_t(kSide) * kSide), flat(size_t(kSide) * kSide, 0x00808080u);
    AM4Data d{0, 0, kSide, kSide, dst.data()};
    if (am->GetPattern(&d) != kNoErr) state.SkipWithError("the pattern could not be read");
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ours += nanoseconds([&] { am->GetPattern(&d); });
        benchmark::DoNotOptimize(dst.data());
        peer += nanoseconds([&] { std::memcpy(dst.data(), flat.data(), dst.size() * sizeof(UInt32)); });
        benchmark::DoNotOptimize(dst.data());
    }
    material_services().current_pattern = nullptr;
    report_ours_over_peer(state, ours, peer);
}
BENCHMARK(BM_GetPatternRatio)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(20));

}  // namespace
