// Patterns made from numbers, one thread:
//   BM_FractalSynthesisInTurn  the whole 2048 x 2048 synthesis (spectrum, our radix-2 transform,
//                              modulus, normalisation, pixels) against cv::dft of a complex
//                              single-precision 2048 x 2048 matrix; transform_ns times our
//                              two-dimensional transform alone on the same matrix
//   BM_MazeInTurn              Maze at thickness 1 over a 4,000 x 3,000 document, the whole road
//                              (target, undo record, walls, rows), against the floor: reading and
//                              writing the same rows through the tile store with no work between
// Ours and the peer in five alternate rounds: medians, spreads and their ratio.
#include <benchmark/benchmark.h>

#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "bench/AlternateRounds.h"
#include "bench/BenchTiming.h"
#include "bench/SmokeRun.h"
#include "bench/effects/EffectBenchPictures.h"
#include "core/CRandom.h"
#include "document/undo/UndoStore.h"
#include "effects/patterns/FractalSynthesis.h"
#include "effects/patterns/Maze.h"

#if LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#endif

namespace {

void BM_FractalSynthesisInTurn(benchmark::State& state) {
#if LUMIVAR_HAVE_OPENCV
    cv::setNumThreads(1);
    constexpr short n = 2048;
    canvas* doc = make_effect_bench_document(16, 16);
    std::vector<UInt32> out(size_t(n) * n);
    cv::Mat spectrum(n, n, CV_32FC2), transformed;
    cv::randu(spectrum, -1.0f, 1.0f);
    cv::Mat ours_spectrum;
    std::vector<double> transform;
    alternate_rounds_between(
        state,
        [&] {
            set_rnd_seed(12345);
            if (!make_fractal(-1.5f, 0.25f, 0.3f, 0.5f, 0.2f, n, nullptr, true, out.data(), 3))
                state.SkipWithError("the synthesis did not run");
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            cv::dft(spectrum, transformed);
            benchmark::DoNotOptimize(transformed.data);
        },
        [&] {
            spectrum.copyTo(ours_spectrum);
            transform.push_back(
                nanoseconds([&] { fft2d(reinterpret_cast<float*>(ours_spectrum.data), n, true); }));
        });
    state.counters["transform_ns"] = summarise_rounds(transform).median;
    canvas::main_buffer = nullptr;
    dispose_picture(doc);
    install_document_services(nullptr);
#else
    state.SkipWithError("OpenCV is not installed");
#endif
}
BENCHMARK(BM_FractalSynthesisInTurn)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MazeInTurn(benchmark::State& state) {
    constexpr short kW = 4000, kH = 3000;
    canvas* doc = make_undoable_effect_bench_document(kH, kW);
    std::vector<UInt32> row(static_cast<size_t>(kW));
    alternate_rounds_between(
        state,
        [&] {
            maze_settings = MazeSettings{};
            maze_settings.thickness = 1;
            maze_settings.seed = 777;
            create_maze(true);
            if (emptyqueue(&doc->undo_queue)) state.SkipWithError("Maze did not run");
        },
        [&] {
            for (short y = 0; y < kH; ++y) {
                RIP_pb_get(doc->pd, y, 0, kW, row.data());
                RIP_pb_put(doc->pd, y, 0, kW, row.data());
            }
            benchmark::DoNotOptimize(row.data());
        },
        [&] { dispose_undo_queue(&doc->undo_queue); });
    canvas::main_buffer = nullptr;
    dispose_picture(doc);
    install_document_services(nullptr);
}
BENCHMARK(BM_MazeInTurn)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
