// Posterize and Negative over a 4,000 x 3,000 document, one thread, through the whole effect
// frame (target, undo record, row loop, finish), against OpenCV's table look-up and bitwise
// inversion of the same pixels held in one contiguous image.
//   BM_PosterizeInTurn, BM_NegativeInTurn  ours and the peer timed in turn
// Counters: ours_ns, rows_ns and peer_ns (per pixel: the frame's run, its row loop alone without
// an undo record, the peer), ours_over_peer, and undo_share (the part of the frame's run that is
// not the row loop: mostly saving the pixels for undo). Both must give the same pixels.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "bench/SmokeRun.h"
#include "bench/effects/EffectBenchPictures.h"
#include "document/undo/UndoStore.h"
#include "effects/frame/EffectFrame.h"
#include "effects/tonal/ColorRules.h"
#include "effects/tonal/PixelEffects.h"

#if LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr short kW = 4000, kH = 3000;
constexpr short kLevels = 8;

canvas* document() { return make_undoable_effect_bench_document(kH, kW); }

std::vector<UInt32> pixels(canvas* doc) { return effect_bench_pixels(doc); }

void restore(canvas* doc, const std::vector<UInt32>& p) { effect_bench_restore(doc, p); }

void in_turn(benchmark::State& state, bool negative) {
#if LUMIVAR_HAVE_OPENCV
    cv::setNumThreads(1);
    canvas* doc = document();
    const std::vector<UInt32> start = pixels(doc);
    cv::Mat source(kH, kW, CV_8UC4, const_cast<UInt32*>(start.data())), result;
    UInt8 table[256];
    compute_posterize_table(table, kLevels);
    cv::Mat lut(1, 256, CV_8UC4);
    for (int i = 0; i < 256; ++i)  // the mask byte (the fourth) kept
        lut.at<cv::Vec4b>(0, i) = cv::Vec4b(table[i], table[i], table[i], UInt8(i));
    const Rect whole{0, 0, kH, kW};
    double ours = 0, rows = 0, peer = 0;
    std::vector<UInt32> ours_pixels;
    for (auto _ : state) {
        restore(doc, start);
        posterize_levels = kLevels;
        auto t0 = Clock::now();
        if (negative) do_negative();
        else do_posterize(1);
        auto t1 = Clock::now();
        ours_pixels = pixels(doc);
        dispose_undo_queue(&doc->undo_queue);
        restore(doc, start);
        auto t2 = Clock::now();
        if (negative) negate(doc, &whole, false);
        else posterize(doc, &whole, kLevels, false, false);
        auto t3 = Clock::now();
        if (negative) cv::bitwise_not(source, result);
        else cv::LUT(source, lut, result);
        auto t4 = Clock::now();
        benchmark::DoNotOptimize(result.data);
        ours += seconds(t0, t1);
        rows += seconds(t2, t3);
        peer += seconds(t3, t4);
    }
    // The same colours (the peer's inversion also turns the mask byte).
    const UInt32* theirs = reinterpret_cast<const UInt32*>(result.data);
    for (size_t i = 0; i < ours_pixels.size(); i += 997)
        if ((ours_pixels[i] & 0xFFFFFF) != (theirs[i] & 0xFFFFFF)) {
            state.SkipWithError("ours and the peer's pixels differ");
            break;
        }
    const double n = double(state.iterations()) * kW * kH;
    state.counters["ours_ns"] = ours * 1e9 / n;
    state.counters["rows_ns"] = rows * 1e9 / n;
    state.counters["peer_ns"] = peer * 1e9 / n;
    state.counters["ours_over_peer"] = ours / peer;
    state.counters["undo_share"] = ours > 0 ? (ours - rows) / ours : 0;
    canvas::main_buffer = nullptr;
    dispose_picture(doc);
    install_document_services(nullptr);
#else
    (void)negative;
    state.SkipWithError("built without OpenCV");
#endif
}

void BM_PosterizeInTurn(benchmark::State& state) { in_turn(state, false); }
void BM_NegativeInTurn(benchmark::State& state) { in_turn(state, true); }
BENCHMARK(BM_PosterizeInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(3));
BENCHMARK(BM_NegativeInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(3));

}  // namespace
