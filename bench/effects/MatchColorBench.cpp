// Match Color's live preview of a 1,000 x 1,000 document toward another picture of the same
// size, one thread: the colour coding, the statistics of both, the channel moves and the rows
// handed to the preview, as the dialog runs them after a slider change. Against OpenCV's floor
// of the same statistics: cv::cvtColor to YCrCb and cv::meanStdDev over both pictures' pixels.
//   BM_MatchColorPreviewInTurn  ours and the peer timed in turn
// Counters: ours_ns and peer_ns per pixel of the document, ours_over_peer.
#include <benchmark/benchmark.h>

#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "bench/SmokeRun.h"
#include "bench/effects/EffectBenchPictures.h"
#include "document/pictures/PictureMaker.h"
#include "painting-aids/underpainting/ColourMatch.h"

#if LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr short kSide = 1000;

// What the preview control takes: every row copied out, as it copies them into its buffer.
std::vector<UInt32> g_rows;
void take_row(const UInt32* row, short count) { g_rows.assign(row, row + count); }

void BM_MatchColorPreviewInTurn(benchmark::State& state) {
#if LUMIVAR_HAVE_OPENCV
    cv::setNumThreads(1);
    canvas* doc = make_effect_bench_document(kSide, kSide);
    // The colours to match: a warmer, darker picture.
    layer* source = make_picture_scrap(kSide, kSide, 0);
    std::vector<UInt32> row(kSide);
    for (short y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x)
            row[size_t(x)] = 0xFF000000u | (UInt32(120 + (x + y) % 100) << 16) | (UInt32(60 + x % 80) << 8) | UInt32(30 + y % 40);
        RIP_pb_put(source->pd, y, 0, kSide, row.data());
    }
    const std::vector<UInt32> ours_pixels = effect_bench_pixels(doc), theirs = effect_bench_pixels(source);
    cv::Mat a(kSide, kSide, CV_8UC4, const_cast<UInt32*>(ours_pixels.data()));
    cv::Mat b(kSide, kSide, CV_8UC4, const_cast<UInt32*>(theirs.data()));
    cv::Mat a3, b3, ya, yb, mean, dev;
    const Rect area{0, 0, kSide, kSide};
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        underpainting::DoColorMatchEffect(source, doc, area, false, take_row, false, 0.5, 0.5, 0.5, 0.5, 1.0);
        auto t1 = Clock::now();
        cv::cvtColor(a, a3, cv::COLOR_BGRA2BGR);
        cv::cvtColor(a3, ya, cv::COLOR_BGR2YCrCb);
        cv::meanStdDev(ya, mean, dev);
        cv::cvtColor(b, b3, cv::COLOR_BGRA2BGR);
        cv::cvtColor(b3, yb, cv::COLOR_BGR2YCrCb);
        cv::meanStdDev(yb, mean, dev);
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(mean.data);
        ours += seconds(t0, t1);
        peer += seconds(t1, t2);
    }
    dispose_picture_scrap(source);
    finish_effect_bench(state, doc, double(kSide) * kSide, ours, peer);
#else
    state.SkipWithError("built without OpenCV");
#endif
}

}  // namespace

BENCHMARK(BM_MatchColorPreviewInTurn)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(5));
