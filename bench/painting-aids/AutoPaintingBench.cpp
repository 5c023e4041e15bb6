// What auto-painting costs over the work it hands on, the two timed in turn in every iteration.
// A 600 x 600 document, the program's round brush of radius 6 in clone colour off.
//   RandomStrokesOverReplay  a random-stroke run of 2,000 strokes through the auto-playback with
//                            auto-painting driving it (each stroke generated from a 16-point
//                            shape, the speed pause asked after it, one undo record) against the
//                            same 2,000 strokes, generated beforehand, replayed directly by the
//                            stroke playback at the same places under one undo record
//   LowPassOverFilter2D      the smart strokes' low-pass of smoothing 4 (four passes of the disc
//                            average) over a 1000 x 1000 luminance map against cv::filter2D with
//                            the same normalised disc kernel, four passes, edges replicated
// Counters: ours_ns, peer_ns per iteration, ours_over_peer; strokes_per_s for the random run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "bench/BrushLab/BrushLabBench.h"
#include "bench/OursOverPeer.h"
#include "bench/SmokeRun.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/library/CurrentBrush.h"
#include "core/CRandom.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "painting-aids/autopainting/AutoPainting.h"
#include "painting-aids/autopainting/SmartStrokes.h"
#include "tests/brushes/engine/EngineHost.h"
#include "tools/stroke/StrokeDrawing.h"
#include "tools/stroke/StrokePlayback.h"
#include "tools/stroke/StrokeTokens.h"

#if LUMIVAR_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

using Clock = std::chrono::steady_clock;
using namespace Vexlo::Lumivar::Tools;
using autopainting::AutoPainting;

constexpr short kSide = 600;
constexpr long kStrokes = 2000;
constexpr int kShape = 16;

canvas* document() {
    static canvas* doc = [] {
        bind_bench_brush();
        return make_picture(kSide, kSide, "/tmp/auto-painting-bench.lmv", 0x00FFFFFF, false);
    }();
    return doc;
}

std::vector<BrushSavePnt> shape() {
    std::vector<BrushSavePnt> s(kShape);
    for (int i = 0; i < kShape; ++i) {
        s[size_t(i)] = BrushSavePnt{};
        s[size_t(i)].h = (i - kShape / 2) * 0x10000;
        s[size_t(i)].v = (i - kShape / 2) * 0x6000;
        s[size_t(i)].pressure = 0xC000;
    }
    return s;
}

void bind() {
    canvas* doc = document();
    bind_bench_brush();
    doc->undo_off = 0;
    canvas::main_buffer = doc;
    install_stroke_services(nullptr);
    autopainting::AutoPaintingSettings& s = AutoPainting::instance().settings();
    s.random_pressure = s.random_length = s.random_rotation = true;
    s.randomness = 0x8000;
    s.pressure = 0xD99A;
    s.length = 0x10000;
    s.rotation = 0x32440;
    s.speed = 0x10000;
    AutoPainting::instance().set_template_stroke(shape());
}

void unbind() {
    install_stroke_playback_services(nullptr);
    canvas::main_buffer = nullptr;
    if (EngineTestHost::current) EngineTestHost::current->bind();
}

bool g_playing = false;

double auto_painted() {
    StrokePlaybackServices p;
    p.auto_painting = [] { return g_playing; };
    p.auto_painting_count = [] { return kStrokes; };
    p.next_stroke = [] { AutoPainting::instance().generateNextStroke(stroke_array); };
    p.speed_pause = [] { return AutoPainting::instance().YieldToSpeedSettings(); };
    p.cancelled = [] { return false; };
    install_stroke_playback_services(&p);
    const std::vector<BrushSavePnt> s = shape();
    std::copy(s.begin(), s.end(), stroke_array);
    nstroke = kShape;
    canvas* doc = document();
    Rect area{0, 0, kSide, kSide}, changed{};
    set_rnd_seed(5);
    g_playing = true;
    const auto start = Clock::now();
    const long n = auto_stroker(doc, doc, &area, &changed, false, 0);
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    g_playing = false;
    benchmark::DoNotOptimize(n);
    return ns;
}

// The same strokes and places, made beforehand, painted by the stroke playback alone.
double replayed() {
    std::vector<std::vector<BrushSavePnt>> strokes(static_cast<size_t>(kStrokes), std::vector<BrushSavePnt>(kShape));
    std::vector<std::pair<SInt32, SInt32>> places(static_cast<size_t>(kStrokes));
    const std::vector<BrushSavePnt> s = shape();
    set_rnd_seed(5);
    for (long k = 0; k < kStrokes; ++k) {
        const UInt16 r1 = FixRand(), r2 = FixRand();
        places[size_t(k)] = {SInt32(r1) * kSide, SInt32(r2) * kSide};
        autopainting::generate_stroke(AutoPainting::instance().settings(), s.data(), strokes[size_t(k)].data(), kShape);
    }
    canvas* doc = document();
    const auto start = Clock::now();
    init_undo(doc, false, 72, nullptr);
    stroke_undo_owned = true;
    for (long k = 0; k < kStrokes; ++k) {
        std::copy(strokes[size_t(k)].begin(), strokes[size_t(k)].end(), stroke_array);
        nstroke = kShape;
        SInt32 at[2] = {places[size_t(k)].first, places[size_t(k)].second};
        play_stroke(at, true, true, 1, 0);
    }
    stroke_undo_owned = false;
    done_with_undo();
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

void RandomStrokesOverReplay(benchmark::State& state) {
    bind();
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ours += auto_painted();
        peer += replayed();
    }
    report_ours_over_peer(state, ours, peer);
    state.counters["strokes_per_s"] = ours > 0 ? double(kStrokes) * double(state.iterations()) / (ours / 1e9) : 0;
    unbind();
}
BENCHMARK(RandomStrokesOverReplay)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(4));

#if LUMIVAR_HAVE_OPENCV
void LowPassOverFilter2D(benchmark::State& state) {
    constexpr int kMap = 1000;
    constexpr float kSmoothing = 4.0f;
    std::vector<UInt8> source(size_t(kMap) * kMap);
    for (int y = 0; y < kMap; ++y)
        for (int x = 0; x < kMap; ++x) source[size_t(y) * kMap + size_t(x)] = UInt8((x * 7 + y * 13 + (x * y) % 97) & 0xFF);
    const std::vector<int> half = autopainting::low_pass_disc(kSmoothing);
    const int n = int(half.size() / 2);
    cv::Mat kernel = cv::Mat::zeros(2 * n + 1, 2 * n + 1, CV_32F);
    int total = 0;
    for (int j = 0; j <= 2 * n; ++j)
        for (int k = -half[size_t(j)]; k <= half[size_t(j)]; ++k, ++total) kernel.at<float>(j, n + k) = 1.0f;
    kernel /= float(total);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        std::vector<UInt8> map = source;
        auto start = Clock::now();
        autopainting::low_pass(map, kMap, kMap, kSmoothing, nullptr);
        ours += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        benchmark::DoNotOptimize(map.data());
        cv::Mat a(kMap, kMap, CV_8U, source.data()), b, c = a.clone();
        start = Clock::now();
        for (int pass = 0; pass < 4; ++pass) {
            cv::filter2D(c, b, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
            std::swap(b, c);
        }
        peer += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        benchmark::DoNotOptimize(c.data);
    }
    report_ours_over_peer(state, ours, peer);
}
BENCHMARK(LowPassOverFilter2D)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(6));
#endif

}  // namespace
