// Super Soften and the gradient Fill against peers, one thread, ours and the peer timed in turn
// in every iteration so that a shared machine's load falls on both alike, on a 4000 x 3000
// picture of noisy bands.
//   BM_SuperSoftenInTurn   Super Soften at radius 20 (two box passes of 29 pixels each way) of the
//                          whole document through the command, undo save included, against
//                          OpenCV's blur of a four-channel image of the same pixels run twice
//                          with the same 29 x 29 box
//   BM_GradientFillInTurn  the Fill command with the current linear gradient over a selection of
//                          the whole document, undo save included, against the peer library's
//                          linear gradient composited onto an image of the same size
// Counters: ours_ns and peer_ns (per pixel) and ours_over_peer (below 1: ours is faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "bench/BenchTiming.h"
#include "bench/SmokeRun.h"
#include "bench/editing/BenchDocument.h"
#include "bench/editing/InTurn.h"
#include "document/undo/UndoPerform.h"
#include "editing/fill/FillCommand.h"
#include "editing/fill/FillState.h"
#include "editing/fill/Soften.h"
#include "editing/selection/SelectionCommands.h"
#include "materials/Gradient.h"
#include "platform/core/MacMemory.h"

#ifdef LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#ifdef LUMIVAR_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr short kW = 4000, kH = 3000;

UInt32 PixelAt(int x, int y) {
    const UInt32 noise = UInt32((x * 7 + y * 13) % 23);
    return ((x / 40 + y / 30) % 2 ? 0x00304050u : 0x00C0B0A0u) + noise * 0x010101u;
}

canvas* Scene(std::vector<UInt32>* copy) {
    canvas* doc = make_bench_document(kH, kW);
    doc->undo_off = 0;
    std::vector<UInt32> row(kW);
    if (copy) copy->resize(size_t(kW) * kH);
    for (short y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) row[size_t(x)] = PixelAt(x, y);
        RIP_pb_put(doc->pd, y, 0, kW, row.data());
        if (copy) std::copy(row.begin(), row.end(), copy->begin() + size_t(y) * kW);
    }
    return doc;
}

void Finish(canvas* doc) {
    canvas::main_buffer = nullptr;
    dispose_picture(doc);
    install_document_services(nullptr);
}

void BM_SuperSoftenInTurn(benchmark::State& state) {
    std::vector<UInt32> pixels;
    canvas* doc = Scene(&pixels);
    soften_amount = 20 << 16;
    soften_wraps = false;
    double ours = 0, peer = 0;
#ifdef LUMIVAR_HAVE_OPENCV
    cv::setNumThreads(1);
    const cv::Mat source(kH, kW, CV_8UC4, pixels.data());
    cv::Mat once, twice;
#endif
    for (auto _ : state) {
        ours += seconds([] { soften_selection(true); });
        // Outside the timing: the picture back as it was, the record gone.
        undo(true);
#ifdef LUMIVAR_HAVE_OPENCV
        peer += seconds([&] {
            cv::blur(source, once, cv::Size(29, 29), cv::Point(-1, -1), cv::BORDER_REPLICATE);
            cv::blur(once, twice, cv::Size(29, 29), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        });
        benchmark::DoNotOptimize(twice.data);
#endif
    }
    Report(state, ours, peer, double(kW) * kH);
    Finish(doc);
}
BENCHMARK(BM_SuperSoftenInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(3));

void BM_GradientFillInTurn(benchmark::State& state) {
    canvas* doc = Scene(nullptr);
    Handle h = NewHandleClear(sizeof(RampRecord) + 8);
    auto* r = reinterpret_cast<RampRecord*>(*h);
    r->kind = kRampColorList;
    r->type = kRampLinear;
    r->count = 2;
    auto* c = reinterpret_cast<UInt32*>(r + 1);
    c[0] = 0x00000000;
    c[1] = 0x00FFFFFF;
    set_ramp(h, nullptr);
    fill_gradient.scan = ramp_scan;
    fill_gradient.fit_rect = rectextents;
    fill_gradient.fit_selection = frisketextents;
    make_rect_selection(doc, Rect{0, 0, kH, kW}, 0, false);
    fill_with = kFillWithGradient;
    fill_opacity = 1.0;
    double ours = 0, peer = 0;
#ifdef LUMIVAR_HAVE_PIXMAN
    std::vector<UInt32> dst(size_t(kW) * kH);
    const pixman_gradient_stop_t stops[2] = {{0, {0, 0, 0, 0xFFFF}},
                                             {pixman_int_to_fixed(1), {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}}};
    const pixman_point_fixed_t a = {0, 0}, b = {pixman_int_to_fixed(kW), 0};
    pixman_image_t* grad = pixman_image_create_linear_gradient(&a, &b, stops, 2);
    pixman_image_t* out = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, dst.data(), kW * 4);
#endif
    for (auto _ : state) {
        ours += seconds([] { do_fill(-1, 1.0, false); });
        undo(true);
#ifdef LUMIVAR_HAVE_PIXMAN
        peer += seconds([&] {
            pixman_image_composite32(PIXMAN_OP_SRC, grad, nullptr, out, 0, 0, 0, 0, 0, 0, kW, kH);
        });
        benchmark::DoNotOptimize(dst.data());
#endif
    }
#ifdef LUMIVAR_HAVE_PIXMAN
    pixman_image_unref(out);
    pixman_image_unref(grad);
#endif
    Report(state, ours, peer, double(kW) * kH);
    fill_gradient = FillGradientHooks{};
    fill_with = 0;
    reset_gradient();
    Finish(doc);
}
BENCHMARK(BM_GradientFillInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(3));

}  // namespace
