// The transform's forward distortion against peer libraries, ours and the peer timed in turn in
// every iteration so that a shared machine's load falls on both alike.
//   BM_DistortInTurn/threads:<n>  the commit of a 4000 x 3000 layer onto a perspective outline
//                             (cell size 1) on n threads (0: all), against the peer's
//                             nearest-neighbour perspective warp of the same pixels to the same
//                             outline on as many threads, and on one thread the second peer's
//                             projective nearest fetch
//   BM_PreviewFrame           one preview frame of the same layer at 25 % (cells of 4 pixels),
//                             after the first frame has made the preview picture's tiles
// Counters: ours_ms and peer_ms (per run), ours_over_peer (below 1: ours is faster),
// speed_up (our one-thread time over this one), pixman_ms and ours_over_pixman on one thread,
// and for the frame ms_over_16, the frame's time over a 16 ms frame. The peers map through a
// true homography and ours through perspective-corrected edges: the same work, not the same
// pixels.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <vector>

#include "LumivarRIPLib/Source/PicDB/IPictureDatabase.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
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
    std::vector<UInt32> flat = std::vector<UInt32>(size_t(kW) * kH);
    Pictures() {
        ITileManager::finalize();
        ITileManager::instance()->init_tiles();
        source->new_database(kW, kH, 0, 0, 0, 0);
        mask->new_database(kW, kH, 0, 0, 0, 0);
        target->new_database(kOutW, kOutH, 0xFF000000u, 0, 0, 0);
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
        for (IPictureDatabase* db : {source, mask, target}) db->dispose_database();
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
};

double g_one_thread = 0;

void BM_DistortInTurn(benchmark::State& state) {
    const int threads = int(state.range(0));
    const int n = threads > 0 ? threads : omp_get_max_threads();
    Pictures p;
    const DistortJob job = p.Job(1, false);
#ifdef LUMIVAR_HAVE_OPENCV
    cv::setNumThreads(n);
    std::vector<UInt32> out(size_t(kOutW) * kOutH);
    cv::Mat from(kH, kW, CV_8UC4, p.flat.data()), to(kOutH, kOutW, CV_8UC4, out.data());
    const cv::Point2f a[4] = {{0, 0}, {kW, 0}, {kW, kH}, {0, kH}};
    cv::Point2f b[4];
    for (int i = 0; i < 4; ++i) b[i] = cv::Point2f(float(kOutline[i].x), float(kOutline[i].y));
    const cv::Mat m = cv::getPerspectiveTransform(a, b);
#ifdef LUMIVAR_HAVE_PIXMAN
    // The second peer maps destination to source: the inverse homography.
    const cv::Mat inv = m.inv();
    pixman_transform_t t;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            t.matrix[r][c] = pixman_double_to_fixed(inv.at<double>(r, c) / inv.at<double>(2, 2));
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, p.flat.data(), kW * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kOutW, kOutH, out.data(), kOutW * 4);
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
#endif
#endif
    double ours = 0, peer = 0, second = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ApplyDistort(job, n);
        const auto t1 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
#ifdef LUMIVAR_HAVE_OPENCV
        cv::warpPerspective(from, to, m, to.size(), cv::INTER_NEAREST);
        const auto t2 = Clock::now();
        peer += std::chrono::duration<double>(t2 - t1).count();
#ifdef LUMIVAR_HAVE_PIXMAN
        if (n == 1) {
            pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kOutW, kOutH);
            second += std::chrono::duration<double>(Clock::now() - t2).count();
        }
#endif
#endif
        benchmark::ClobberMemory();
    }
#if defined(LUMIVAR_HAVE_OPENCV) && defined(LUMIVAR_HAVE_PIXMAN)
    pixman_image_unref(dst);
    pixman_image_unref(src);
#endif
    const double runs = double(state.iterations());
    state.counters["threads"] = n;
    state.counters["ours_ms"] = ours * 1e3 / runs;
    if (n == 1) g_one_thread = ours / runs;
    if (g_one_thread > 0) state.counters["speed_up"] = g_one_thread / (ours / runs);
    if (peer > 0) {
        state.counters["peer_ms"] = peer * 1e3 / runs;
        state.counters["ours_over_peer"] = ours / peer;
    }
    if (second > 0) {
        state.counters["pixman_ms"] = second * 1e3 / runs;
        state.counters["ours_over_pixman"] = ours / second;
    }
}
BENCHMARK(BM_DistortInTurn)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(0)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_PreviewFrame(benchmark::State& state) {
    Pictures p;
    const DistortJob job = p.Job(4, true);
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
BENCHMARK(BM_PreviewFrame)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
