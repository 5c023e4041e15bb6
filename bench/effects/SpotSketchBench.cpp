// Serigraphy and Sketch at their default settings over a 4,000 x 3,000 document, one thread,
// played back as a script runs them.
//   BM_SpotColorInTurn  ours makes one spot colour layer (affinity in L*a*b*, soften at radius
//                       1, the anti-aliased cut into the layer's mask bytes); the peer converts
//                       the same pixels to float Lab with cv::cvtColor, takes the weighted
//                       colour distance to the centre, blurs it with cv::GaussianBlur (sigma the
//                       radius) and cuts it with cv::threshold. Two pictures: /0 the scattered
//                       colours of the other effect benchmarks (about 37,000 colours, so a colour
//                       seen before is cheap), /1 a photograph's worth of colours: a smooth
//                       gradient in each channel plus noise of +-12 levels a channel (about 2.5
//                       million colours in 12 million pixels, a photograph's order; seldom
//                       the colour of a pixel near by).
//   BM_SketchInTurn     ours draws the sketch (luminance, soften at 1.2, edges, cleaning, grey
//                       pixels, the undo record); the peer runs cv::cvtColor to grey,
//                       cv::GaussianBlur, cv::Laplacian and cv::threshold.
// Ours and the peer in five alternate rounds: medians, spreads and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/AlternateRounds.h"
#include "bench/BenchTiming.h"
#include "bench/SmokeRun.h"
#include "bench/effects/EffectBenchPictures.h"
#include "core/Queue.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "effects/spot/ColourAffinity.h"
#include "effects/spot/Sketch.h"
#include "effects/spot/SpotColour.h"

#if LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Smooth gradients (red across, green down, blue along the diagonal) with noise of +-12 levels
// a channel from a hash of the place: like a photograph, few pixels share a colour.
void fill_photo_like(picture* p) {
    std::vector<UInt32> row(size_t(p->width));
    for (short y = 0; y < p->height; ++y) {
        for (int x = 0; x < p->width; ++x) {
            UInt32 h = (UInt32(x) * 73856093u) ^ (UInt32(y) * 19349663u);
            h ^= h >> 13, h *= 0x5bd1e995u, h ^= h >> 15;
            const int base[3] = {x * 255 / p->width, y * 255 / p->height,
                                 (x + y) * 255 / (p->width + p->height)};
            UInt32 c = 0;
            for (int k = 0; k < 3; ++k) {
                const int v = base[k] + int(h >> (8 * k) & 0xFF) % 25 - 12;
                c |= UInt32(std::clamp(v, 0, 255)) << (8 * k);
            }
            row[size_t(x)] = c;
        }
        RIP_pb_put(p->pd, y, 0, p->width, row.data());
    }
}

void BM_SpotColorInTurn(benchmark::State& state) {
#if LUMIVAR_HAVE_OPENCV
    const short kW = short(state.range(0)), kH = short(state.range(1));
    cv::setNumThreads(1);
    canvas* doc = make_effect_bench_document(kH, kW);
    if (state.range(2) == 1) fill_photo_like(doc);
    doc->undo_off = 0;
    const std::vector<UInt32> start = effect_bench_pixels(doc);
    const UInt32 centre = start[size_t(kH / 2) * size_t(kW) + size_t(kW / 2)] & 0x00FFFFFFu;
    cv::Mat source(kH, kW, CV_8UC4, const_cast<UInt32*>(start.data()));
    cv::Mat bgr, fbgr, lab, diff, sq, dist, soft, cut;
    cv::Mat one(1, 1, CV_32FC3);
    {
        const cv::Vec3f c(float(centre & 0xFF) / 255, float(centre >> 8 & 0xFF) / 255, float(centre >> 16 & 0xFF) / 255);
        one.at<cv::Vec3f>(0, 0) = c;
    }
    cv::Mat centre_lab;
    cv::cvtColor(one, centre_lab, cv::COLOR_BGR2Lab);
    const cv::Scalar c_lab(centre_lab.at<cv::Vec3f>(0, 0)[0], centre_lab.at<cv::Vec3f>(0, 0)[1],
                           centre_lab.at<cv::Vec3f>(0, 0)[2]);
    const AffinitySettings settings;
    const float T = settings.threshold * settings.dist_weighting;
    bool made = false;
    alternate_rounds_between(
        state,
        [&] {
            affinity = settings;
            affinity.center_color = centre;
            affinity.fill_color = 0x00FF00;
            do_spot_color(1);
            made = made || newest_entry(&doc->undo_queue) != nullptr;
        },
        [&] {
            cv::cvtColor(source, bgr, cv::COLOR_BGRA2BGR);
            bgr.convertTo(fbgr, CV_32F, 1.0 / 255);
            cv::cvtColor(fbgr, lab, cv::COLOR_BGR2Lab);
            cv::subtract(lab, c_lab, diff);
            cv::multiply(diff, diff, sq);
            cv::transform(sq, dist, cv::Matx13f(1, 1, 1));
            cv::sqrt(dist, dist);
            dist *= 0.01 * double(settings.dist_weighting);
            cv::GaussianBlur(dist, soft, cv::Size(), double(settings.edge));
            cv::threshold(soft, cut, double(T), 255.0, cv::THRESH_BINARY);
            benchmark::DoNotOptimize(cut.data);
        },
        [&] {
            undo(true);
            dispose_undo_queue(&doc->undo_queue);
        });
    if (!made) state.SkipWithError("Serigraphy made no layer");
    dispose_effect_bench_document(doc);
#else
    state.SkipWithError("built without OpenCV");
#endif
}

void BM_SketchInTurn(benchmark::State& state) {
#if LUMIVAR_HAVE_OPENCV
    const short kW = short(state.range(0)), kH = short(state.range(1));
    cv::setNumThreads(1);
    canvas* doc = make_effect_bench_document(kH, kW);
    doc->undo_off = 0;
    const std::vector<UInt32> start = effect_bench_pixels(doc);
    const SketchSettings settings;  // the defaults
    cv::Mat source(kH, kW, CV_8UC4, const_cast<UInt32*>(start.data()));
    cv::Mat grey8, grey, soft, edges, cut;
    bool changed = false;
    alternate_rounds_between(
        state,
        [&] {
            sketch_settings = settings;
            do_sketch(1);
        },
        [&] {
            cv::cvtColor(source, grey8, cv::COLOR_BGRA2GRAY);
            grey8.convertTo(grey, CV_32F, 1.0 / 255);
            cv::GaussianBlur(grey, soft, cv::Size(), double(settings.smoothing));
            cv::Laplacian(soft, edges, CV_32F, 3, double(settings.sensitivity));
            cv::threshold(edges, cut, 0.62, 1.0, cv::THRESH_TRUNC);
            benchmark::DoNotOptimize(cut.data);
        },
        [&] {
            changed = changed || effect_bench_pixels(doc) != start;
            effect_bench_restore(doc, start);
            dispose_undo_queue(&doc->undo_queue);
        });
    if (!changed) state.SkipWithError("Sketch left the picture as it was");
    dispose_effect_bench_document(doc);
#else
    state.SkipWithError("built without OpenCV");
#endif
}

BENCHMARK(BM_SpotColorInTurn)
    ->Args({4000, 3000, 0})
    ->Args({4000, 3000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_SketchInTurn)
    ->Args({4000, 3000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
