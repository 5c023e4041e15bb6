// Apply Lighting, Pop Art Fill and Apply Screen over a 4,000 x 3,000 document, one thread, each
// played back through the whole effect frame (target, undo record, row loop, finish).
//   BM_ApplyLightingInTurn  four lights, against a plain float multiply-add pass over the same
//                           pixels held in one contiguous image (the memory-bound floor)
//   BM_PopArtFillInTurn, BM_ApplyScreenInTurn  against OpenCV's table look-up of the same pixels
// Counters: ours_ns and peer_ns per pixel, ours_over_peer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/SmokeRun.h"
#include "bench/effects/EffectBenchPictures.h"
#include "effects/colour/PopArtScreen.h"
#include "effects/filters/Lights.h"
#include "tests/support/platform/ProgramResources.h"

#if LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#endif

namespace {

constexpr short kW = 4000, kH = 3000;

canvas* document() { return make_undoable_effect_bench_document(kH, kW); }

void four_lights() {
    init_lights();
    create_light(0.2f, 0.3f, 1.5f, 0.6f, 0, 0.8f, 0.9f, 1.0f, 0x00FFE0C0);
    create_light(0.8f, 0.3f, 2.0f, -0.6f, 0, 0.8f, 1.2f, 0.8f, 0x00C0E0FF);
    create_light(0.5f, 0.8f, 1.0f, 0, -0.6f, 0.8f, 0.7f, 1.2f, 0x00FFFFFF);
    create_light(0.5f, 0.5f, 3.0f, 0, 0, 1.0f, 0.5f, 0.6f, 0x00FF8080);
}

void BM_ApplyLightingInTurn(benchmark::State& state) {
    canvas* doc = document();
    const std::vector<UInt32> start = effect_bench_pixels(doc);
    std::vector<UInt32> floor_out(start.size());
    double ours = 0, peer = 0;
    for (auto _ : state) {
        effect_bench_restore(doc, start);
        four_lights();
        auto t0 = Clock::now();
        do_lighting(true);
        auto t1 = Clock::now();
        dispose_undo_queue(&doc->undo_queue);
        // Each channel as a float, one multiply and one add, held and packed again.
        const float scale = 1.1f, offset = 3.0f;
        for (size_t i = 0; i < start.size(); ++i) {
            const UInt32 w = start[i];
            const float r = float(w >> 16 & 0xFF) * scale + offset, g = float(w >> 8 & 0xFF) * scale + offset,
                        b = float(w & 0xFF) * scale + offset;
            floor_out[i] = (w & 0xFF000000u) | UInt32(std::min(r, 255.0f)) << 16 | UInt32(std::min(g, 255.0f)) << 8 |
                           UInt32(std::min(b, 255.0f));
        }
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(floor_out.data());
        ours += seconds(t0, t1);
        peer += seconds(t1, t2);
    }
    init_lights();
    finish_effect_bench(state, doc, double(kW) * kH, ours, peer);
}
BENCHMARK(BM_ApplyLightingInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(3));

#if LUMIVAR_HAVE_OPENCV
// The peer's look-up of every byte of the same pixels.
double lut_seconds(const std::vector<UInt32>& start, cv::Mat& result) {
    cv::setNumThreads(1);
    cv::Mat source(kH, kW, CV_8UC4, const_cast<UInt32*>(start.data()));
    cv::Mat lut(1, 256, CV_8UC4);
    for (int i = 0; i < 256; ++i) lut.at<cv::Vec4b>(0, i) = cv::Vec4b(UInt8(255 - i), UInt8(i / 2), UInt8(i), UInt8(i));
    auto t0 = Clock::now();
    cv::LUT(source, lut, result);
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(result.data);
    return seconds(t0, t1);
}
#endif

void lut_in_turn(benchmark::State& state, bool pop_art) {
#if LUMIVAR_HAVE_OPENCV
    if (OpenProgramResourcesForTest(LUMIVAR_PROGRAM_RESOURCES) == kResFileNotOpened) {
        state.SkipWithError("the program's resources cannot be opened");
        return;
    }
    canvas* doc = document();
    const std::vector<UInt32> start = effect_bench_pixels(doc);
    cv::Mat result;
    double ours = 0, peer = 0;
    for (auto _ : state) {
        effect_bench_restore(doc, start);
        auto t0 = Clock::now();
        if (pop_art) {
            pop_art_using = 1;
            do_pop_art_fill(true);
        } else {
            gs_using = 2;
            do_apply_screen(1);
        }
        auto t1 = Clock::now();
        dispose_undo_queue(&doc->undo_queue);
        ours += seconds(t0, t1);
        peer += lut_seconds(start, result);
    }
    finish_effect_bench(state, doc, double(kW) * kH, ours, peer);
#else
    (void)pop_art;
    state.SkipWithError("built without OpenCV");
#endif
}

void BM_PopArtFillInTurn(benchmark::State& state) { lut_in_turn(state, true); }
void BM_ApplyScreenInTurn(benchmark::State& state) { lut_in_turn(state, false); }
BENCHMARK(BM_PopArtFillInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(3));
BENCHMARK(BM_ApplyScreenInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(3));

}  // namespace
