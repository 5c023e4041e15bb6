// Apply Marbling, three passes (horizontal, vertical wavy, horizontal reversed) over a 4,000 x
// 3,000 document, one thread, played back as a script runs it: target, undo record, the copy of
// the pixels as they were, every point mapped back through the passes and sampled. Against
// OpenCV's cv::remap (bilinear) of the same size from a map computed before the timing.
//   BM_MarblingInTurn/W/H/4  the finest quality: supersampled (up to 8 x 8 points, each through
//                            every pass) wherever the map stretches by two pixels or more
//   BM_MarblingInTurn/W/H/2  one bilinear sample a pixel, as the peer takes
// Ours and the peer in five alternate rounds: medians, spreads and their ratio.
//   BM_MarblingOnTheTeam/C   quality 4 from the played-back OK on (target, undo record, the copy
//                            of the pixels as they were, every row made and written) on the
//                            program's team against the same run on one thread, every thread of
//                            the process pinned to the same C cores (sched_setaffinity) for both
//                            sides, the team as large as those cores; five alternate rounds, and
//                            both sides' pixels must be the same. peer_over_ours is the speed-up;
//                            cores and load_avg go with it.
//   BM_MarblingPlainTeam/C   the floor of that speed-up on a busy machine: the same rows (the
//                            same row maker) from the pixels held in one packed image, each row on
//                            its own, on a plain parallel loop of C threads against one thread,
//                            pinned alike: what the same cores give work that needs no band, no
//                            picture and no writing
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/AlternateRounds.h"
#include "bench/BenchTiming.h"
#include "bench/ProgramThreads.h"
#include "bench/SameCores.h"
#include "bench/SmokeRun.h"
#include "bench/effects/EffectBenchPictures.h"
#include "document/undo/UndoStore.h"
#include "effects/marbling/Marbling.h"
#include "platform/core/ComputeLimits.h"

#if LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// The benchmark's three passes.
std::vector<MarblePass> three_passes() {
    std::vector<MarblePass> passes(3);
    passes[1].horizontal = false;
    passes[1].waviness = 1;
    passes[1].spacing = 0.1f;
    passes[2].pull = -1.5f;
    passes[2].offset = 0.4f;
    return passes;
}

void BM_MarblingInTurn(benchmark::State& state) {
#if LUMIVAR_HAVE_OPENCV
    const short kW = short(state.range(0)), kH = short(state.range(1)),
                quality = short(state.range(2));
    cv::setNumThreads(1);
    canvas* doc = make_effect_bench_document(kH, kW);
    doc->undo_off = 0;
    const std::vector<UInt32> start = effect_bench_pixels(doc);
    const std::vector<MarblePass> passes = three_passes();
    cv::Mat source(kH, kW, CV_8UC4, const_cast<UInt32*>(start.data()));
    cv::Mat map_x(kH, kW, CV_32FC1), map_y(kH, kW, CV_32FC1), result;
    {
        std::vector<PreparedPass> prepared;
        prepare_passes(passes, prepared);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                double X = double(x) / kW, Y = double(y) / kH;
                marble_point(prepared, &X, &Y);
                map_x.at<float>(y, x) = float(X * kW);
                map_y.at<float>(y, x) = float(Y * kH);
            }
    }
    bool changed = false;
    alternate_rounds_between(
        state,
        [&] {
            marble_steps = passes;
            marble_quality = quality;
            do_marbleize(true);
        },
        [&] {
            cv::remap(source, result, map_x, map_y, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
            benchmark::DoNotOptimize(result.data);
        },
        [&] {
            changed = changed || effect_bench_pixels(doc) != start;
            effect_bench_restore(doc, start);
            dispose_undo_queue(&doc->undo_queue);
        });
    if (!changed) state.SkipWithError("Marbling left the picture as it was");
    dispose_effect_bench_document(doc);
#else
    state.SkipWithError("built without OpenCV");
#endif
}

void BM_MarblingOnTheTeam(benchmark::State& state) {
    const SameCores cores(int(state.range(0)));
    UseTheProgramsThreads();
    canvas* doc = make_effect_bench_document(3000, 4000);
    doc->undo_off = 0;
    const std::vector<UInt32> start = effect_bench_pixels(doc);
    std::vector<UInt32> on_team, alone, *kept = nullptr;
    auto run = [&](int team, std::vector<UInt32>& pixels) {
        SetTeamSize(team);
        marble_steps = three_passes();
        marble_quality = 4;
        do_marbleize(true);
        SetTeamSize(0);
        if (pixels.empty()) kept = &pixels;
    };
    // Each side's first pixels kept, then the run put back.
    auto back = [&] {
        if (kept) *kept = effect_bench_pixels(doc);
        kept = nullptr;
        effect_bench_restore(doc, start);
        dispose_undo_queue(&doc->undo_queue);
    };
    alternate_rounds_each_put_back(
        state, [&] { run(0, on_team); }, [&] { run(1, alone); }, back);
    if (on_team != alone) state.SkipWithError("the team's pixels are not one thread's");
    if (on_team == start) state.SkipWithError("Marbling left the picture as it was");
    cores.report(state);
    dispose_effect_bench_document(doc);
}

void BM_MarblingPlainTeam(benchmark::State& state) {
    const SameCores cores(int(state.range(0)));
    constexpr long kW = 4000, kH = 3000;
    canvas* doc = make_effect_bench_document(short(kH), short(kW));
    const std::vector<UInt32> pixels = effect_bench_pixels(doc);
    std::vector<PreparedPass> passes;
    prepare_passes(three_passes(), passes);
    const MarbleSource source{pixels.data(), kW, kH};
    std::vector<UInt32> out(size_t(kW * kH));
    auto rows = [&](int team) {
#pragma omp parallel num_threads(team)
        {
            MarbleRows maker(source, passes, 4);
#pragma omp for schedule(dynamic, 1)
            for (long y = 0; y < kH; ++y) {
                // Each row after the row above, as the run compares them.
                if (y > 0 && maker.last_row() != y - 1) maker.prime(y - 1);
                maker.row(y, out.data() + y * kW);
            }
        }
    };
    alternate_rounds(state, [&] { rows(cores.cores()); }, [&] { rows(1); });
    cores.report(state);
    dispose_effect_bench_document(doc);
}

BENCHMARK(BM_MarblingInTurn)
    ->Args({4000, 3000, 4})
    ->Args({4000, 3000, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_MarblingOnTheTeam)->Arg(6)->Arg(15)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MarblingPlainTeam)->Arg(6)->Arg(15)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
