// Resampling and interpolated sampling against peer libraries, one thread, ours and the peer
// timed in turn in every iteration so that a shared machine's load falls on both alike.
//   BM_ResizeInTurn/box:0     4000 x 3000 colour pixels enlarged to 8000 x 6000: the plane
//                             resize from one whole plane into another in blocks of rows on
//                             the same threads as the peer, against its cubic resize
//   BM_ResizeInTurn/box:1     4000 x 3000 reduced to 1000 x 750 by box averaging, against the
//                             peer's area resize
//                             (both in alternate rounds, bench/AlternateRounds.h: medians in ns
//                             a run, spreads, ours_over_peer; both on one thread or all)
//   BM_SampleInTurn/<kernel>/<where>   bilinear or bicubic samples of a tiled picture at an
//                             affine grid of positions, all inside one tile or every one across
//                             a tile corner, against the peer's affine bilinear fetch of the
//                             same positions from a flat image
// Counters: ours_ns and peer_ns (per destination pixel or sample) and ours_over_peer, the ratio
// of the two times (below 1: ours is faster). The peers' kernels weigh their samples otherwise
// (pixel-centred cubic, area weights), so their results differ from ours in the last bits: the
// pairing is of the same work, not of the same numbers.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "bench/AlternateRounds.h"
#include "bench/SmokeRun.h"
#include "bench/editing/InTurn.h"
#include "document/pictures/PictureMaker.h"
#include "editing/resample/DocumentPictureAccess.h"
#include "editing/resample/PictureSampling.h"
#include "editing/resample/ResampleKernels.h"

#ifdef LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#ifdef LUMIVAR_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

struct Image {
    long w, h;
    std::vector<UInt32> px;
};

void BM_ResizeInTurn(benchmark::State& state) {
    const bool box = state.range(0) != 0;
    const int threads = state.range(1) > 0 ? int(state.range(1)) : omp_get_num_procs();
    const long sw = 4000, sh = 3000, dw = box ? 1000 : 8000, dh = box ? 750 : 6000;
    init_cubic_tables();
    Image src{sw, sh, std::vector<UInt32>(size_t(sw) * sh)}, dst{dw, dh, std::vector<UInt32>(size_t(dw) * dh)};
    UInt32 seed = 83;
    for (UInt32& p : src.px) p = NextRandom(seed);
    auto ours = [&] {
        benchmark::DoNotOptimize(resize_colour_plane(!box, sh, sw, dh, dw, src.px.data(), sw,
                                                     dst.px.data(), dw, threads));
    };
#ifdef LUMIVAR_HAVE_OPENCV
    cv::setNumThreads(threads);
    std::vector<UInt32> theirs(dst.px.size());
    cv::Mat from(int(sh), int(sw), CV_8UC4, src.px.data()),
        to(int(dh), int(dw), CV_8UC4, theirs.data());
    auto peer = [&] {
        cv::resize(from, to, to.size(), 0, 0, box ? cv::INTER_AREA : cv::INTER_CUBIC);
    };
#else
    auto peer = [] {};
#endif
    alternate_rounds(state, ours, peer, 5);
    state.counters["threads"] = threads;
}
// The arguments: 0 bicubic growth, 1 box reduction; the threads of both, 0 for all.
BENCHMARK(BM_ResizeInTurn)
    ->ArgNames({"box", "threads"})
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->Iterations(SmokeIterations(1))
    ->Unit(benchmark::kMillisecond);

// A 480 x 480 picture (four tiles) of random pixels and the grid of sample positions: from the
// start, step pixels apart, side by side, centred on the destination's pixels.
void BM_SampleInTurn(benchmark::State& state) {
    const bool cubic = state.range(0) != 0, across = state.range(1) != 0;
    const int side = 200, w = 480;
    // Inside: from (5, 5) at 0.9 pixels apart; across: every block over the corner of the first
    // four tiles (239.5 to 240.5 in both directions).
    const double step = across ? 1.0 / side : 0.9, start = across ? 239.5 : 5.0;
    ITileManager::finalize();
    ITileManager::instance()->init_tiles();
    InstallMipServices();
    init_cubic_tables();
    layer* p = make_picture_scrap(w, w, 0);
    std::vector<UInt32> flat(size_t(w) * w);
    UInt32 seed = 140;
    for (UInt32& v : flat) v = NextRandom(seed);
    for (short y = 0; y < w; ++y) RIP_pb_put(p->pd, y, 0, short(w), flat.data() + size_t(y) * w);
    std::vector<long> at(side);
    for (int i = 0; i < side; ++i) at[size_t(i)] = long((start + step * (i + 0.5)) * 65536.0);
    std::vector<UInt32> out(size_t(side) * side);
#ifdef LUMIVAR_HAVE_PIXMAN
    pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, w, flat.data(), w * 4);
    pixman_image_t* dest =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, side, side, out.data(), side * 4);
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(step), pixman_double_to_fixed(step));
    pixman_transform_translate(&t, nullptr, pixman_double_to_fixed(start),
                               pixman_double_to_fixed(start));
    pixman_image_set_transform(source, &t);
    pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
#endif
    double ours = 0, peer = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        UInt32* o = out.data();
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i)
                *o++ = cubic ? pb_get_cubic_tmap_alpha(p, at[size_t(i)], at[size_t(j)])
                             : pb_get_tmap_alpha(p, at[size_t(i)], at[size_t(j)]);
        const auto t1 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        benchmark::DoNotOptimize(out.data());
#ifdef LUMIVAR_HAVE_PIXMAN
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, dest, 0, 0, 0, 0, 0, 0, side,
                                 side);
        peer += std::chrono::duration<double>(Clock::now() - t1).count();
#endif
        benchmark::ClobberMemory();
    }
#ifdef LUMIVAR_HAVE_PIXMAN
    pixman_image_unref(dest);
    pixman_image_unref(source);
#endif
    dispose_picture_scrap(p);
    Report(state, ours, peer, double(side) * side);
}
BENCHMARK(BM_SampleInTurn)
    ->ArgNames({"cubic", "across"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1});

}  // namespace
