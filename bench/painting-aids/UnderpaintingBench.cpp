// The underpainting's smart blur and its chain rerun, on a 4,000 x 3,000 photograph-like picture
// (smooth light and shade with fine grain), one thread.
//   BM_SmartBlurIterationInTurn  one flow step over the float luminance through the tile planes
//                                (two gradients, the normalisation, the divergence's two
//                                gradients and the update), against five cv::Sobel passes over
//                                the same luminance in one contiguous float buffer
//   BM_UnderpaintingRerun        one Brightness slider change: the chain rerun from the backup
//                                with Brightness/Contrast, its redraw marked, against a 100 ms
//                                responsiveness floor (ours_over_peer < 1: within it)
//   BM_SmartBlurLargestAmount    the whole smart blur at amount 1 (32 steps of dt 1) on a
//                                1,000 x 750 crop: stable reports 1 when no value ran away (every
//                                luminance finite and in 0..219 before the rebuild) and the
//                                luminance's total variation fell
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "bench/BenchTiming.h"
#include "bench/OursOverPeer.h"
#include "bench/SmokeRun.h"
#include "bench/editing/BenchDocument.h"
#include "bench/fileio/PhotoLikePlane.h"
#include "effects/tonal/CorrectionCurves.h"
#include "effects/tonal/TransferTables.h"
#include "painting-aids/underpainting/SmartBlur.h"
#include "painting-aids/underpainting/UnderpaintingMgr.h"

#if LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr short kW = 4000, kH = 3000;

canvas* photograph(short height, short width) {
    canvas* doc = make_bench_document(height, width);
    const std::vector<UInt32> px = photo_like_plane(7, width, height);
    for (short y = 0; y < height; ++y)
        RIP_pb_put(doc->pd, y, 0, width, const_cast<UInt32*>(px.data()) + size_t(y) * size_t(width));
    return doc;
}

void finish(canvas* doc) {
    canvas::main_buffer = nullptr;
    dispose_picture(doc);
    install_document_services(nullptr);
}

float cell_float(UInt32 c) {
    float f;
    std::memcpy(&f, &c, sizeof f);
    return f;
}

void BM_SmartBlurIterationInTurn(benchmark::State& state) {
#if LUMIVAR_HAVE_OPENCV
    cv::setNumThreads(1);
    canvas* doc = photograph(kH, kW);
    const Rect whole{0, 0, kH, kW};
    picture_database y, gx, gy, dy;
    for (picture_database* db : {&y, &gx, &gy, &dy})
        picture_database::new_database(*db, doc, kW, kH, 0xFF000000u, 0, false, 0, 0);
    underpainting::ConvertRGB2Y(doc->pd, y, whole);
    // The same luminance in one buffer for the peer.
    cv::Mat lum(kH, kW, CV_32F), ox, oy;
    std::vector<UInt32> row(kW);
    for (short v = 0; v < kH; ++v) {
        RIP_pb_get(y, v, 0, kW, row.data());
        for (int x = 0; x < kW; ++x) lum.at<float>(v, x) = cell_float(row[size_t(x)]);
    }
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ours += nanoseconds([&] { underpainting::smart_blur_iteration(y, gx, gy, dy, whole, 1.0f); });
        peer += nanoseconds([&] {
            for (int pass = 0; pass < 5; ++pass) cv::Sobel(lum, pass % 2 ? oy : ox, CV_32F, pass % 2 ? 0 : 1, pass % 2 ? 1 : 0);
        });
        benchmark::DoNotOptimize(ox.data);
    }
    report_ours_over_peer(state, ours, peer);
    for (picture_database* db : {&y, &gx, &gy, &dy}) RIP_dispose_database(*db);
    finish(doc);
#else
    state.SkipWithError("OpenCV is not installed");
#endif
}
BENCHMARK(BM_SmartBlurIterationInTurn)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(3));

void BM_UnderpaintingRerun(benchmark::State& state) {
    canvas* doc = photograph(kH, kW);
    // The tone tables, as the program's start-up sets them up.
    setup_transfer_tables();
    underpainting::UnderpaintingServices s;
    s.brightness_contrast = do_brightness_contrast;
    underpainting::install_underpainting_services(s);
    underpainting::CUnderpaintingMgr& m = underpainting::CUnderpaintingMgr::Instance();
    m.ResetUI();
    // The first change takes the backup; each timed one reruns from it.
    m.SliderChanged(&m.brightness_slider, 16384, underpainting::kCatBrightness);
    SInt32 value = 16384;
    double ours = 0;
    for (auto _ : state) {
        value = value == 16384 ? 24576 : 16384;
        ours += nanoseconds([&] { m.SliderChanged(&m.brightness_slider, value, underpainting::kCatBrightness); });
    }
    report_ours_over_peer(state, ours, 100e6 * double(state.iterations()));
    m.Forget(doc);
    m.ResetUI();
    underpainting::install_underpainting_services(underpainting::UnderpaintingServices{});
    finish(doc);
}
BENCHMARK(BM_UnderpaintingRerun)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(4));

void BM_SmartBlurLargestAmount(benchmark::State& state) {
    constexpr short w = 1000, h = 750;
    canvas* doc = photograph(h, w);
    const Rect whole{0, 0, h, w};
    const int n = underpainting::smart_blur_iterations(1.0f);
    const float dt = underpainting::smart_blur_step(1.0f);
    bool stable = true;
    double before = 0, after = 0;
    auto variation = [&](IPictureDatabase* db) {
        double tv = 0;
        std::vector<UInt32> a(w), b(w);
        for (short v = 0; v + 1 < h; ++v) {
            RIP_pb_get(db, v, 0, w, a.data());
            RIP_pb_get(db, short(v + 1), 0, w, b.data());
            for (int x = 0; x + 1 < w; ++x) {
                const float c = cell_float(a[size_t(x)]);
                if (!std::isfinite(c) || c < -0.5f || c > 219.5f) stable = false;
                tv += std::abs(cell_float(a[size_t(x) + 1]) - c) + std::abs(cell_float(b[size_t(x)]) - c);
            }
        }
        return tv;
    };
    for (auto _ : state) {
        picture_database y, gx, gy, dy;
        for (picture_database* db : {&y, &gx, &gy, &dy})
            picture_database::new_database(*db, doc, w, h, 0xFF000000u, 0, false, 0, 0);
        underpainting::ConvertRGB2Y(doc->pd, y, whole);
        before = variation(y);
        for (int i = 0; i < n; ++i) underpainting::smart_blur_iteration(y, gx, gy, dy, whole, dt);
        after = variation(y);
        for (picture_database* db : {&y, &gx, &gy, &dy}) RIP_dispose_database(*db);
    }
    state.counters["stable"] = stable && after < before ? 1 : 0;
    state.counters["variation_after_over_before"] = before > 0 ? after / before : 0;
    finish(doc);
}
BENCHMARK(BM_SmartBlurLargestAmount)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(1));

}  // namespace
