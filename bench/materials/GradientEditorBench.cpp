// The gradient editor and Express in Image, single thread.
//   BM_EditorDragStep   one drag step of an inner point of a 12-point gradient: the point
//                       moved and written back, the sample table rebuilt, the strip with its
//                       markers drawn and the palette's 64 x 64 square computed, against the
//                       16.7 ms of a frame: ours_over_frame (below 1: within a frame)
//   BM_ExpressInImage   the luminance mapping with a bias over the rows of a 4000 x 3000
//                       picture against a plain table-lookup loop over the same pixels (the
//                       luminance's table entry, no bias, no mask byte kept): ours_over_peer
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/BenchTiming.h"
#include "bench/OursOverPeer.h"
#include "bench/SmokeRun.h"
#include "materials/Gradient.h"
#include "materials/GradientEditor.h"
#include "materials/GradientExpress.h"
#include "platform/core/MacMemory.h"

namespace {

void make_gradient(int n) {
    reset_gradient();
    Handle h = NewHandleClear(Size(sizeof(RampRecord) + 4 * size_t(n)));
    auto* r = reinterpret_cast<RampRecord*>(*h);
    r->kind = kRampColorList;
    r->count = SInt16(n);
    auto* c = reinterpret_cast<UInt32*>(r + 1);
    for (int i = 0; i < n; ++i) c[i] = UInt32(i * 0x151515) & 0xFFFFFF;
    set_ramp(h, reinterpret_cast<const unsigned char*>("\x05" "Bench"));
    load_new_ramp();
    save_new_ramp_definition();
    test_update_ramp();
}

void BM_EditorDragStep(benchmark::State& state) {
    make_gradient(12);
    Handle square = NewHandleClear(Size(sizeof(Rect) + 4 * 64 * 64));
    const Rect box{0, 0, 64, 64};
    std::memcpy(*square, &box, sizeof box);
    std::vector<UInt32> strip;
    double ours = 0;
    SInt32 at = 20000;
    short i = 2;
    for (auto _ : state) {
        at = at == 20000 ? 21000 : 20000;
        ours += seconds([&] {
            i = eg_drag_point(i, at);
            draw_grad_editor_pixels(strip, 200, 40);
            compute_grad_square(square, &box, 2, true);
        });
        benchmark::DoNotOptimize(strip.data());
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = ours / n * 1e3;
    state.counters["ours_over_frame"] = ours / n / (1.0 / 60);
    DisposeHandle(square);
    reset_gradient();
}
BENCHMARK(BM_EditorDragStep)->Unit(benchmark::kMicrosecond)->Iterations(SmokeIterations(200));

void BM_ExpressInImage(benchmark::State& state) {
    constexpr int kWidth = 4000, kHeight = 3000;
    make_gradient(5);
    const UInt32* table = sample_ramp_table();
    std::vector<UInt32> source(size_t(kWidth) * kHeight), row(kWidth);
    UInt32 seed = 11;
    for (UInt32& p : source) p = (seed = seed * 1664525u + 1013904223u);
    const SInt32 bias = express_bias(0.3);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ours += seconds([&] {
            for (int y = 0; y < kHeight; ++y) {
                std::memcpy(row.data(), source.data() + size_t(y) * kWidth, 4 * size_t(kWidth));
                express_pixels(table, bias, row.data(), kWidth);
                benchmark::DoNotOptimize(row.data());
            }
        });
        peer += seconds([&] {
            for (int y = 0; y < kHeight; ++y) {
                const UInt32* in = source.data() + size_t(y) * kWidth;
                for (int x = 0; x < kWidth; ++x) {
                    const UInt32 p = in[x];
                    const UInt32 l = ((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11;
                    row[size_t(x)] = table[l * 4096 / 25500];
                }
                benchmark::DoNotOptimize(row.data());
            }
        });
    }
    report_ours_over_peer(state, ours, peer);
    reset_gradient();
}
BENCHMARK(BM_ExpressInImage)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(5));

}  // namespace
