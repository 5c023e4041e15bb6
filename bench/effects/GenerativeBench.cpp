// The tapered line renderer and Blobs, one thread, against their nearest peers:
//   BM_TaperedSegmentsInTurn  100,000 tapered segments (half widths 0.5 to 20, random places
//                             and directions, hard edges) with round caps into a 4000 x 3000
//                             coverage mask, against cairo filling the same quadrilaterals and
//                             end circles antialiased on an A8 surface of that size
//   BM_BlobsInTurn            1,000 blobs (50 to 70 pixels, 4 subsamples on edges) over a
//                             4000 x 3000 document, undo record included, against cv::remap of
//                             that size (bilinear, maps built outside its timing): the floor
//                             any inverse warp of the picture pays; one thread each side
//                             (cv::setNumThreads(1)), five alternate rounds
//   BM_BlobsOnTheTeam/C       the same 1,000 blobs from Blobs' OK on (the undo record opened, the
//                             rows made and written, the record closed) on the program's team
//                             against the same run on one thread, every thread of the process
//                             pinned to the same C cores (sched_setaffinity) for both sides; the
//                             team is as large as those cores; five alternate rounds, and both
//                             sides' pixels must be the same
//   BM_BlobsPlainTeam/C       the floor of that speed-up on a busy machine: the run's every point
//                             through the same blobs (solve_points, nine tenths of the run's
//                             time), row by row, on a plain parallel loop of C threads against
//                             one thread, pinned alike: what the same cores give work that needs
//                             no band, no writing and no waiting
// Counters: ours_ns and peer_ns per segment and ours_over_peer; for the blobs the rounds'
// medians (ns a round), their spreads and ours_over_peer; on the team peer_over_ours is the
// speed-up, with cores and load_avg.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "bench/AlternateRounds.h"
#include "bench/ProgramThreads.h"
#include "bench/SameCores.h"
#include "bench/SmokeRun.h"
#include "bench/effects/EffectBenchPictures.h"
#include "core/CRandom.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoPerform.h"
#include "effects/generative/Blobs.h"
#include "effects/generative/TaperedLines.h"
#include "platform/core/ComputeLimits.h"

#ifdef LUMIVAR_HAVE_CAIRO
#include <cairo.h>
#endif
#if LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr short kW = 4000, kH = 3000;
constexpr int kSegments = 100000;

struct Taper {
    double x0, y0, x1, y1, hw0, hw1;
};

std::vector<Taper> random_tapers() {
    CRandom r;
    r.Reset(2027);
    std::vector<Taper> out(kSegments);
    for (Taper& t : out) {
        const double cx = r.URandom() * kW, cy = r.URandom() * kH, a = r.URandom() * 2 * M_PI;
        const double half = 2 + r.URandom() * 40;
        t = {cx - half * std::cos(a), cy - half * std::sin(a),  cx + half * std::cos(a),
             cy + half * std::sin(a), 0.5 + r.URandom() * 19.5, 0.5 + r.URandom() * 19.5};
    }
    return out;
}

FixedPoint fixed(double x, double y) { return {SInt32(x * 65536), SInt32(y * 65536)}; }

double draw_ours(IPictureDatabase* mask, const std::vector<Taper>& tapers) {
    start_picture_line_rendering(mask, kH, kW, 5);
    const auto t0 = Clock::now();
    for (const Taper& t : tapers) {
        Rect r;
        render_line(fixed(t.x0, t.y0), fixed(t.x1, t.y1), SInt32(t.hw0 * 65536),
                    SInt32(t.hw1 * 65536), &r, true);
        render_line_end(&r, true);
    }
    const double s = seconds(t0, Clock::now());
    end_line_rendering();
    return s;
}

#ifdef LUMIVAR_HAVE_CAIRO
double draw_peer(const std::vector<Taper>& tapers) {
    static cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, kW, kH);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    const auto t0 = Clock::now();
    for (const Taper& t : tapers) {
        // Ours samples at pixel corners, cairo at pixel centres.
        const double x0 = t.x0 + 0.5, y0 = t.y0 + 0.5, x1 = t.x1 + 0.5, y1 = t.y1 + 0.5;
        const double r0 = t.hw0 + 0.5, r1 = t.hw1 + 0.5;
        const double len = std::hypot(x1 - x0, y1 - y0), nx = -(y1 - y0) / len,
                     ny = (x1 - x0) / len;
        cairo_move_to(cr, x0 + nx * r0, y0 + ny * r0);
        cairo_line_to(cr, x1 + nx * r1, y1 + ny * r1);
        cairo_line_to(cr, x1 - nx * r1, y1 - ny * r1);
        cairo_line_to(cr, x0 - nx * r0, y0 - ny * r0);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_arc(cr, x0, y0, r0, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_arc(cr, x1, y1, r1, 0, 2 * M_PI);
        cairo_fill(cr);
    }
    cairo_surface_flush(surface);
    const double s = seconds(t0, Clock::now());
    cairo_destroy(cr);
    return s;
}
#endif

void BM_TaperedSegmentsInTurn(benchmark::State& state) {
    omp_set_num_threads(1);
    canvas* doc = make_effect_bench_document(16, 16);
    picture_database mask;
    picture_database::new_database(mask, nullptr, kW, kH, 0, 0, false, 0, 0);
    const std::vector<Taper> tapers = random_tapers();
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ours += draw_ours(mask, tapers);
#ifdef LUMIVAR_HAVE_CAIRO
        peer += draw_peer(tapers);
#endif
    }
    RIP_dispose_database(mask);
    finish_effect_bench(state, doc, kSegments, ours, peer);
}

void BM_BlobsInTurn(benchmark::State& state) {
#if LUMIVAR_HAVE_OPENCV
    omp_set_num_threads(1);
    canvas* doc = make_undoable_effect_bench_document(kH, kW);
    Rect whole{0, 0, kH, kW};
    cv::setNumThreads(1);
    const std::vector<UInt32> px = effect_bench_pixels(doc);
    const cv::Mat src(kH, kW, CV_8UC4, const_cast<UInt32*>(px.data()));
    cv::Mat mx(kH, kW, CV_32F), my(kH, kW, CV_32F), out;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            mx.at<float>(y, x) = float(x) + 0.3f * std::sin(y * 0.01f);
            my.at<float>(y, x) = float(y) + 0.3f * std::cos(x * 0.01f);
        }
    alternate_rounds_between(
        state,
        [&] {
            save_for_undo(doc, &whole, kBlobsToken);
            make_stone(doc, doc, whole, 1000, 50, 70, 4, 4711, false, nullptr);
            done_with_undo();
        },
        [&] { cv::remap(src, out, mx, my, cv::INTER_LINEAR, cv::BORDER_REPLICATE); },
        [&] {
            undo(false);
            dispose_undo_queue(&doc->redo_queue);
        });
    dispose_effect_bench_document(doc);
#else
    state.SkipWithError("built without OpenCV");
#endif
}

void BM_BlobsOnTheTeam(benchmark::State& state) {
    const SameCores cores(int(state.range(0)));
    UseTheProgramsThreads();
    canvas* doc = make_undoable_effect_bench_document(kH, kW);
    Rect whole{0, 0, kH, kW};
    std::vector<UInt32> on_team, alone, *kept = nullptr;
    auto run = [&](int team, std::vector<UInt32>& pixels) {
        SetTeamSize(team);
        save_for_undo(doc, &whole, kBlobsToken);
        make_stone(doc, doc, whole, 1000, 50, 70, 4, 4711, false, nullptr);
        done_with_undo();
        SetTeamSize(0);
        if (pixels.empty()) kept = &pixels;
    };
    // Each side's first pixels kept, then the run put back.
    auto back = [&] {
        if (kept) *kept = effect_bench_pixels(doc);
        kept = nullptr;
        undo(false);
        dispose_undo_queue(&doc->redo_queue);
    };
    alternate_rounds_each_put_back(
        state, [&] { run(0, on_team); }, [&] { run(1, alone); }, back);
    if (on_team != alone) state.SkipWithError("the team's pixels are not one thread's");
    cores.report(state);
    dispose_effect_bench_document(doc);
}

void BM_BlobsPlainTeam(benchmark::State& state) {
    const SameCores cores(int(state.range(0)));
    const Rect whole{0, 0, kH, kW};
    const std::vector<blob> blobs =
        lay_out_blobs(1000, 50, 70, 4711, whole, 0, 0, [] { return UInt32(0x808080); });
    auto solve_all = [&](int team) {
#pragma omp parallel num_threads(team)
        {
            std::vector<double> xs(kW), ys(kW);
            std::vector<short> k(kW);
            std::vector<SInt32> u(kW), v(kW);
#pragma omp for schedule(dynamic, 1)
            for (int y = 0; y < kH; ++y) {
                for (int x = 0; x < kW; ++x) xs[size_t(x)] = x, ys[size_t(x)] = y;
                solve_points(blobs.data(), short(blobs.size()), 0, 0, xs.data(), ys.data(), kW,
                             k.data(), u.data(), v.data());
                benchmark::DoNotOptimize(k.data());
            }
        }
    };
    alternate_rounds(state, [&] { solve_all(cores.cores()); }, [&] { solve_all(1); });
    cores.report(state);
}

}  // namespace

BENCHMARK(BM_TaperedSegmentsInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(2));
BENCHMARK(BM_BlobsInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(1));
BENCHMARK(BM_BlobsOnTheTeam)->Arg(6)->Arg(15)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BlobsPlainTeam)->Arg(6)->Arg(15)->Unit(benchmark::kMillisecond)->Iterations(1);
