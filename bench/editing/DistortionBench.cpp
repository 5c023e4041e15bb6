// The transform's forward distortion against peer libraries.
//   BM_DistortInTurn/threads:<n>  the commit of a 4000 x 3000 layer onto a perspective outline
//                             (cell size 1) on n threads (0: all), against the peer's
//                             nearest-neighbour perspective warp of the same pixels to the same
//                             outline on as many threads (on all, ours the team WorkerTeam gives,
//                             ours_team at the last round), in alternate rounds
//                             (bench/AlternateRounds.h: ours_ns, peer_ns, spreads,
//                             ours_over_peer); on one thread also the second peer's projective
//                             nearest fetch once (pixman_ns, ours_over_pixman)
//   BM_PreviewFrame           one preview frame of the same layer at 25 % (cells of 4 pixels),
//                             after the first frame has made the preview picture's tiles, on the
//                             team WorkerTeam gives, drawn as the transform tool draws it at 25 %:
//                             one pixel a cell into blocks at the view's scale (what the window
//                             shows), the cells' pixels kept from frame to frame and the last
//                             frame's blocks cleared by the workers that draw
//   BM_PreviewFrameUnderLoad  that frame while as many other processes as the cores this
//                             one may run on each keep a core busy (a machine load of the core
//                             count), ours on the team WorkerTeam gives against the same code on
//                             every core the process may use, in alternate rounds
//                             (AlternateRounds.h counters; frames: ours over a 16 ms frame;
//                             busy_programs: the other programs keeping cores busy); in the same
//                             rounds, after the peer, the full-size preview of kept cells (every
//                             cell's S x S block written: the tool's road at a cell side that is
//                             not a power of two, and, with a depth sample a cell, of a layer
//                             with depth) on the team: full_size_ns, its spread and
//                             full_size_frames
// Counters for the frame: frame_ms and ms_over_16, the frame's time over a 16 ms frame. The
// peers map through a true homography and ours through perspective-corrected edges: the same
// work, not the same pixels.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "LumivarRIPLib/Source/PicDB/IPictureDatabase.h"
#include "LumivarRIPLib/Source/Threads/WorkerTeam.h"
#include "bench/ProgramThreads.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "LumivarRIPLib/Source/Tiles/TileGeometry.h"
#include "bench/AlternateRounds.h"
#include "bench/BusyPrograms.h"
#include "bench/SmokeRun.h"
#include "editing/transform/Distortion.h"

#ifdef LUMIVAR_HAVE_PIXMAN
#include <pixman.h>
#endif
#ifdef LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kW = 4000, kH = 3000, kOutW = 4400, kOutH = 3300;
using Clock = std::chrono::steady_clock;
const CDoublePoint kOutline[4] = {{200, 150}, {4100, 50}, {4300, 3200}, {0, 3000}};

struct Pictures {
    IPictureDatabase* source = new IPictureDatabase();
    IPictureDatabase* mask = new IPictureDatabase();
    IPictureDatabase* target = new IPictureDatabase();
    // The view-scale preview's blocks, one a 4 x 4 cell of the target.
    IPictureDatabase* blocks = new IPictureDatabase();
    DistortCells cells, fullSizeCells;
    std::vector<UInt32> flat = std::vector<UInt32>(size_t(kW) * kH);
    Pictures() {
        ITileManager::finalize();
        ITileManager::instance()->init_tiles();
        source->new_database(kW, kH, 0, 0, 0, 0);
        mask->new_database(kW, kH, 0, 0, 0, 0);
        target->new_database(kOutW, kOutH, 0xFF000000u, 0, 0, 0);
        blocks->new_database((kOutW + 3) / 4, (kOutH + 3) / 4, 0xFF000000u, 0, 0, 0);
        UInt32 s = 98;
        for (UInt32& p : flat) {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            p = s & 0x00FFFFFFu;
        }
        for (int y = 0; y < kH; ++y) source->pb_put(short(y), 0, kW, flat.data() + size_t(y) * kW);
    }
    ~Pictures() {
        for (IPictureDatabase* db : {source, mask, target, blocks}) db->dispose_database();
    }
    DistortJob Job(long cell, bool preview) const {
        DistortJob j;
        for (int i = 0; i < 4; ++i) j.corners[i] = kOutline[i];
        j.bounds = Rect{0, 0, kH, kW};
        j.source = {source, 0, 0, kH, kW};
        j.mask = {mask, 0, 0, kH, kW};
        j.cell_size = cell;
        j.target_is_canvas = true;
        if (preview) {
            j.preview = {target, 0, 0, kOutH, kOutW};
        } else {
            j.target = {target, 0, 0, kOutH, kOutW};
            j.canvas_colour = j.target;
            j.canvas_height = kOutH;
            j.canvas_width = kOutW;
        }
        return j;
    }
    // The transform tool's frame at 25 %: one pixel a cell into the blocks, the cells' pixels
    // kept, and first the blocks the last frame's outline can have reached (its box with the
    // cells' slack) cleared.
    DistortJob ViewScaleJob() {
        DistortJob j = Job(4, true);
        j.preview = {blocks, 0, 0, blocks->GetYTiles() * kTileSize, blocks->GetXTiles() * kTileSize};
        j.preview_at_view_scale = true;
        j.cells = &cells;
        double l = kOutline[0].x, r = l, t = kOutline[0].y, b = t;
        for (const CDoublePoint& c : kOutline) {
            l = std::min(l, c.x);
            r = std::max(r, c.x);
            t = std::min(t, c.y);
            b = std::max(b, c.y);
        }
        const int slack = 2 + 3;
        j.preview_clear = Rect{short(std::max(0, (int(t) - slack) >> 2)),
                               short(std::max(0, (int(l) - slack) >> 2)),
                               short(std::min((kOutH + 3) / 4, ((int(b) + slack - 1) >> 2) + 1)),
                               short(std::min((kOutW + 3) / 4, ((int(r) + slack - 1) >> 2) + 1))};
        j.preview_clear_value = 0xFF000000u;
        return j;
    }
};

void BM_DistortInTurn(benchmark::State& state) {
    const int threads = int(state.range(0));
    const int n = threads > 0 ? threads : omp_get_num_procs();
    Pictures p;
    const DistortJob job = p.Job(1, false);
    // On all threads ours takes the team WorkerTeam gives, as the painter's commit
    // does (the peer takes every core).
    int team = n;
    auto ours = [&] {
        if (threads == 0) team = WorkerTeam();
        ApplyDistort(job, threads);
    };
#ifdef LUMIVAR_HAVE_OPENCV
    cv::setNumThreads(n);
    std::vector<UInt32> out(size_t(kOutW) * kOutH);
    cv::Mat from(kH, kW, CV_8UC4, p.flat.data()), to(kOutH, kOutW, CV_8UC4, out.data());
    const cv::Point2f a[4] = {{0, 0}, {kW, 0}, {kW, kH}, {0, kH}};
    cv::Point2f b[4];
    for (int i = 0; i < 4; ++i) b[i] = cv::Point2f(float(kOutline[i].x), float(kOutline[i].y));
    const cv::Mat m = cv::getPerspectiveTransform(a, b);
    auto peer = [&] { cv::warpPerspective(from, to, m, to.size(), cv::INTER_NEAREST); };
#else
    auto peer = [] {};
#endif
    alternate_rounds(state, ours, peer, 5);
    state.counters["threads"] = n;
    state.counters["ours_team"] = team;
#if defined(LUMIVAR_HAVE_OPENCV) && defined(LUMIVAR_HAVE_PIXMAN)
    if (n == 1) {
        // The second peer maps destination to source: the inverse homography.
        const cv::Mat inv = m.inv();
        pixman_transform_t t;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                t.matrix[r][c] =
                    pixman_double_to_fixed(inv.at<double>(r, c) / inv.at<double>(2, 2));
        pixman_image_t* src =
            pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, p.flat.data(), kW * 4);
        pixman_image_t* dst =
            pixman_image_create_bits(PIXMAN_x8r8g8b8, kOutW, kOutH, out.data(), kOutW * 4);
        pixman_image_set_transform(src, &t);
        pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
        const double second = nanoseconds([&] {
            pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kOutW, kOutH);
        });
        state.counters["pixman_ns"] = second;
        state.counters["ours_over_pixman"] = state.counters["ours_ns"] / second;
        pixman_image_unref(dst);
        pixman_image_unref(src);
    }
#endif
}
BENCHMARK(BM_DistortInTurn)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(0)
    ->Iterations(SmokeIterations(1))
    ->Unit(benchmark::kMillisecond);

void BM_PreviewFrame(benchmark::State& state) {
    UseTheProgramsThreads();
    Pictures p;
    const DistortJob job = p.ViewScaleJob();
    // The tool's first drawing, when the preview picture's tiles are first made: the frames of
    // a drag that follow find them made, as timed here.
    ApplyDistort(job);
    double ours = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ApplyDistort(job);
        ours += std::chrono::duration<double>(Clock::now() - t0).count();
        benchmark::ClobberMemory();
    }
    const double ms = ours * 1e3 / double(state.iterations());
    state.counters["frame_ms"] = ms;
    state.counters["ms_over_16"] = ms / 16.0;
}
BENCHMARK(BM_PreviewFrame)->Iterations(SmokeIterations(5))->Unit(benchmark::kMillisecond);

void BM_PreviewFrameUnderLoad(benchmark::State& state) {
    UseTheProgramsThreads();
    Pictures p;
    const DistortJob job = p.ViewScaleJob();
    DistortJob fullSize = p.Job(4, true);
    fullSize.cells = &p.fullSizeCells;
    ApplyDistort(job);
    ApplyDistort(fullSize);
    const int cores = AllowedCores();
    int team = 0;
    std::vector<double> full;
    {
        const BusyPrograms load(cores, BusyPrograms::kSpinning);
        state.counters["busy_programs"] = load.Count();
        alternate_rounds_around(
            state,
            [&] {
                team = WorkerTeam();
                ApplyDistort(job);
            },
            [&] { ApplyDistort(job, cores); }, [] {},
            [&] { full.push_back(nanoseconds([&] { ApplyDistort(fullSize); })); }, 7);
    }
    const RoundsSummary f = summarise_rounds(full);
    state.counters["full_size_ns"] = f.median;
    state.counters["full_size_spread"] = f.spread;
    state.counters["full_size_frames"] = f.median / 16e6;
    state.counters["cores"] = cores;
    state.counters["ours_team"] = team;
    state.counters["frames"] = state.counters["ours_ns"] / 16e6;
}
BENCHMARK(BM_PreviewFrameUnderLoad)->Iterations(SmokeIterations(1))->Unit(benchmark::kMillisecond);

}  // namespace
