// A shaded weave fill of 4000 x 3000 through the fill source the Fill command paints with
// (weave_start, weave_get of every row, weave_end, the drawdown made for the fill), against a
// memcpy of the same bytes row by row from a flat buffer, timed in turn in every iteration.
//   BM_ShadedWeaveFill   ours_over_memcpy: the time of ours over the memcpy floor's
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/BenchTiming.h"
#include "bench/SmokeRun.h"
#include "materials/CurrentWeave.h"
#include "materials/Weaving.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

void BM_ShadedWeaveFill(benchmark::State& state) {
    install_weaving_fill_source();
    weaving* w = new_weaving(reinterpret_cast<const unsigned char*>("\x05" "Bench"));
    w->fibre_type = kWeaveShaded;
    w->warp_gap = w->weft_gap = 3;
    w->warp_colour_text = "[R 6 G 4 K 2 Y 1] -> 400";
    w->weft_colour_text = "[B 5 W 3 O 2] -> 400";
    derive_weaving(w);
    set_global_weaving(w);
    std::vector<UInt32> dst(size_t(kWidth) * kHeight), flat(size_t(kWidth) * kHeight, 0x00123456);
    const Rect rect{0, 0, kHeight, kWidth};
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ours += seconds([&] {
            if (!weave_start(rect)) return;
            for (int y = 0; y < kHeight; ++y) weave_get(SInt16(y), 0, kWidth, dst.data() + size_t(y) * kWidth);
            weave_end();
        });
        benchmark::DoNotOptimize(dst.data());
        peer += seconds([&] {
            for (int y = 0; y < kHeight; ++y)
                std::memcpy(dst.data() + size_t(y) * kWidth, flat.data() + size_t(y) * kWidth, kWidth * 4);
        });
        benchmark::DoNotOptimize(dst.data());
    }
    state.counters["ours_over_memcpy"] = peer > 0 ? ours / peer : 0;
    state.counters["ours_ns_per_px"] = ours * 1e9 / (double(state.iterations()) * kWidth * kHeight);
    set_global_weaving(nullptr);
    set_weave_renderer({});
}
BENCHMARK(BM_ShadedWeaveFill)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(3));

}  // namespace
