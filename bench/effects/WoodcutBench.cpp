// Woodcut at its default settings over a 4,000 x 3,000 document, one thread, played back as a
// script runs it: the sixteen-colour palette by median cut, then the whole effect (target, undo
// record, colour soften, high-pass at radius 40, four soften-and-stretch erosions, the cut lines
// laid over the flat colours). Against an OpenCV chain of cv::GaussianBlur and thresholds on the
// same pixels: the colours blurred at the colour edge and posterised through a table (the peer
// has no palette search), the luminance high-passed by a Gaussian at the black edge, four times
// blurred at the erosion edge and stretched between the same two thresholds, cut at one half
// and multiplied into the colours. Each Gaussian's sigma is the matching radius.
//   BM_WoodcutInTurn  ours and the peer timed in turn
// Counters: ours_ns and peer_ns per pixel, ours_over_peer.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/BenchTiming.h"
#include "bench/SmokeRun.h"
#include "bench/effects/EffectBenchPictures.h"
#include "document/undo/UndoStore.h"
#include "effects/surface/Woodcut.h"

#if LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

void BM_WoodcutInTurn(benchmark::State& state) {
#if LUMIVAR_HAVE_OPENCV
    const short kW = short(state.range(0)), kH = short(state.range(1));
    cv::setNumThreads(1);
    canvas* doc = make_effect_bench_document(kH, kW);
    doc->undo_off = 0;
    const std::vector<UInt32> start = effect_bench_pixels(doc);
    const woodcut_preset settings;  // the defaults
    cv::Mat source(kH, kW, CV_8UC4, const_cast<UInt32*>(start.data()));
    cv::Mat soft, flat, grey8, grey, blurred, lines, cut8, cut, result;
    // Four levels a channel.
    cv::Mat levels(1, 256, CV_8U);
    for (int i = 0; i < 256; ++i) levels.at<UInt8>(0, i) = UInt8((i / 64) * 85);
    const double low = double(settings.heaviness) * 0.2 + 0.275;
    double ours = 0, peer = 0;
    for (auto _ : state) {
        effect_bench_restore(doc, start);
        dispose_undo_queue(&doc->undo_queue);
        G = settings;
        ours += seconds([] {
            // As a played token runs it: the palette first, then the body.
            do_woodcut(1);
        });
        peer += seconds([&] {
            cv::GaussianBlur(source, soft, cv::Size(), settings.color_edge);
            cv::LUT(soft, levels, flat);
            cv::cvtColor(source, grey8, cv::COLOR_BGRA2GRAY);
            grey8.convertTo(grey, CV_32F, 1.0 / 255);
            cv::GaussianBlur(grey, blurred, cv::Size(), settings.black_edge);
            lines = grey + (0.5 - blurred);
            for (int i = 0; i < settings.erosion_time; ++i) {
                cv::GaussianBlur(lines, lines, cv::Size(), settings.erosion_edge);
                lines = (lines - low) * 4.0;
                cv::threshold(lines, lines, 1.0, 1.0, cv::THRESH_TRUNC);
                cv::threshold(lines, lines, 0.0, 0.0, cv::THRESH_TOZERO);
            }
            cv::threshold(lines, lines, 0.5, 255.0, cv::THRESH_BINARY);
            lines.convertTo(cut8, CV_8U);
            cv::cvtColor(cut8, cut, cv::COLOR_GRAY2BGRA);
            cv::multiply(flat, cut, result, 1.0 / 255);
        });
        benchmark::DoNotOptimize(result.data);
    }
    // A run that left the picture as it was timed nothing.
    if (effect_bench_pixels(doc) == start) state.SkipWithError("Woodcut left the picture as it was");
    finish_effect_bench(state, doc, double(kW) * kH, ours, peer);
#else
    state.SkipWithError("built without OpenCV");
#endif
}

BENCHMARK(BM_WoodcutInTurn)
    ->Args({4000, 3000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(2));

}  // namespace
