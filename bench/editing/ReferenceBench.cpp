// Reference layers, pyramids and single-pixel reads against peer libraries, one thread, ours and
// the peer timed in turn in every iteration so that a shared machine's load falls on both alike.
//   BM_ReferenceRenderInTurn  the interpolated render of a reference layer over a 4000 x 3000
//                             source at 37 % turned by 20 degrees (render_reference of a layer
//                             about 1490 x 1410), against the peer's affine bilinear composite of
//                             the same flat source to the same destination
//   BM_PyramidInTurn          a pyramid of a 4000 x 3000 picture (multi_res_image: halved levels
//                             down to 120 pixels, 7 levels made), against as many of the peer's
//                             area resizes, each of the last result to half its size
//   BM_CompositedPixelInTurn  the document's colour at one pixel through a stack of 20 layers
//                             (load_pixel_composited, every layer blended), against twenty plain
//                             reads of that pixel, one from each layer (load_pixel), the least
//                             the stack's read can do
//   BM_ReferenceHandleStepInTurn  one mouse step of the layer adjuster's bottom-right handle
//                             drag on a 4000 x 3000 reference layer placed at 25 %: the scale
//                             step from the press's transform, the layer's new bounds and its
//                             nearest render (rerender_reference, as the drag renders), and the
//                             union of its old and new rectangles composited as the display
//                             redraws it; against the peer's affine NEAREST composite of the same
//                             flat source to the layer's new rectangle
// Counters: ours_ns and peer_ns (per destination pixel, per source pixel, per read) and
// ours_over_peer, the ratio of the two times (below 1: ours is faster); the handle step gives
// ours_ms and peer_ms per step instead, and frame_share, the step's share of a 16 ms frame. The peers weigh their
// samples otherwise (pixel-centred bilinear, area weights): the pairing is of the same work, not
// of the same numbers.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "bench/SmokeRun.h"
#include "bench/editing/BenchDocument.h"
#include "bench/editing/InTurn.h"
#include "document/compositing/Composite.h"
#include "editing/resample/DocumentPictureAccess.h"
#include "editing/resample/PixelLoading.h"
#include "editing/transform/Pyramid.h"
#include "editing/transform/ReferenceHandles.h"
#include "editing/transform/ReferenceLayers.h"
#include "editing/transform/TransformScripts.h"
#include "platform/qd/QDRects.h"

#ifdef LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#ifdef LUMIVAR_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;
constexpr short kW = 4000, kH = 3000;

// A picture of random opaque pixels, and the same pixels flat.
layer* RandomPicture(std::vector<UInt32>& flat) {
    flat.assign(size_t(kW) * kH, 0);
    UInt32 seed = 91;
    for (UInt32& v : flat) v = NextRandom(seed) & 0x00FFFFFFu;
    layer* p = make_picture_scrap(kH, kW, 0);
    p->bounds = Rect{0, 0, kH, kW};
    p->use_count = 1;
    for (short y = 0; y < kH; ++y) RIP_pb_put(p->pd, y, 0, kW, flat.data() + size_t(y) * kW);
    return p;
}

#ifdef LUMIVAR_HAVE_PIXMAN
// The peer's source read for destination pixel (i, j) of the layer's rectangle: that pixel back
// into the source through the transform's backward matrix.
void set_peer_transform(pixman_image_t* source, const ref_trans& t, const Rect& bounds) {
    const SInt32* v = t.v;
    const double b[4] = {v[kRefBackwardsXX] / 65536.0, v[kRefBackwardsXY] / 65536.0, v[kRefBackwardsYX] / 65536.0,
                         v[kRefBackwardsYY] / 65536.0};
    const double ox = bounds.left - v[kRefDestX] / 65536.0, oy = bounds.top - v[kRefDestY] / 65536.0;
    pixman_transform_t m;
    pixman_transform_init_identity(&m);
    m.matrix[0][0] = pixman_double_to_fixed(b[0]);
    m.matrix[0][1] = pixman_double_to_fixed(b[1]);
    m.matrix[0][2] = pixman_double_to_fixed(b[0] * ox + b[1] * oy);
    m.matrix[1][0] = pixman_double_to_fixed(b[2]);
    m.matrix[1][1] = pixman_double_to_fixed(b[3]);
    m.matrix[1][2] = pixman_double_to_fixed(b[2] * ox + b[3] * oy);
    pixman_image_set_transform(source, &m);
}
#endif

void BM_ReferenceRenderInTurn(benchmark::State& state) {
    canvas* doc = make_bench_document(2000, 2000);
    InstallMipServices();
    std::vector<UInt32> flat;
    layer* src = RandomPicture(flat);
    const double s = 0.37, a = 20.0 * M_PI / 180.0;
    ref_trans t{};
    t.v[kRefForwardsXX] = SInt32(std::lround(s * std::cos(a) * 65536));
    t.v[kRefForwardsXY] = SInt32(std::lround(-s * std::sin(a) * 65536));
    t.v[kRefForwardsYX] = SInt32(std::lround(s * std::sin(a) * 65536));
    t.v[kRefForwardsYY] = SInt32(std::lround(s * std::cos(a) * 65536));
    t.v[kRefDestX] = 400 << 16;
    t.v[kRefDestY] = 10 << 16;
    compute_backwards(t);
    layer* l = create_reference(src, nullptr, t, false, false);
    ref_render_quality(*l) = kRenderInterpolated;
    const int w = l->bounds.right - l->bounds.left, h = l->bounds.bottom - l->bounds.top;
#ifdef LUMIVAR_HAVE_PIXMAN
    std::vector<UInt32> out(size_t(w) * h);
    pixman_image_t* source = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, flat.data(), kW * 4);
    pixman_image_t* dest = pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, out.data(), w * 4);
    set_peer_transform(source, t, l->bounds);
    pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
#endif
    double ours = 0, peer = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(render_reference(l));
        const auto t1 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
#ifdef LUMIVAR_HAVE_PIXMAN
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, dest, 0, 0, 0, 0, 0, 0, w, h);
        peer += std::chrono::duration<double>(Clock::now() - t1).count();
#endif
        benchmark::ClobberMemory();
    }
#ifdef LUMIVAR_HAVE_PIXMAN
    pixman_image_unref(dest);
    pixman_image_unref(source);
#endif
    Report(state, ours, peer, double(w) * h);
    dispose_cruiser(l);
    dispose_picture_scrap(src);
    dispose_picture(doc);
    canvas::main_buffer = nullptr;
}
BENCHMARK(BM_ReferenceRenderInTurn)->Iterations(SmokeIterations(5))->Unit(benchmark::kMillisecond);

void BM_ReferenceHandleStepInTurn(benchmark::State& state) {
    constexpr short kDocW = 2000, kDocH = 1500;
    canvas* doc = make_bench_document(kDocH, kDocW);
    InstallMipServices();
    composite_init();
    std::vector<UInt32> flat;
    layer* src = RandomPicture(flat);
    ref_trans t{};
    t.v[kRefForwardsXX] = t.v[kRefForwardsYY] = 65536 / 4;
    t.v[kRefDestX] = 300 << 16;
    t.v[kRefDestY] = 200 << 16;
    compute_backwards(t);
    layer* l = create_reference(src, nullptr, t, false, false);
    ref_render_quality(*l) = kRenderNearest;
    doc->AppendChild(l);
    set_floating_picture(doc, l);
    long corner[8][2];
    reference_handle_points(*l, corner);
    const reference_drag d = begin_reference_drag(*l, kHandleBottomRight, corner[kHandleBottomRight], false);
    std::vector<UInt32> row(kDocW);
#ifdef LUMIVAR_HAVE_PIXMAN
    std::vector<UInt32> out(size_t(kDocW) * kDocH);
    pixman_image_t* source = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, flat.data(), kW * 4);
    pixman_image_t* dest = pixman_image_create_bits(PIXMAN_x8r8g8b8, kDocW, kDocH, out.data(), kDocW * 4);
    pixman_image_set_filter(source, PIXMAN_FILTER_NEAREST, nullptr, 0);
#endif
    double ours = 0, peer = 0;
    int i = 0;
    for (auto _ : state) {
        // The pointer goes back and forth, so that every step gives a new transform.
        const long p[2] = {corner[kHandleBottomRight][0] + ((40L + (i & 1) * 7) << 16),
                           corner[kHandleBottomRight][1] + ((30L + (i & 1) * 5) << 16)};
        ++i;
        const auto t0 = Clock::now();
        ref_trans next = l->ref_transform;
        if (reference_scale_step(d, p, next)) {
            Rect r = l->bounds;
            l->ref_transform = next;
            rerender_reference(l);
            UnionRect(&r, &l->bounds, &r);
            SectRect(&r, &doc->bounds, &r);
            for (short y = r.top; y < r.bottom; ++y)
                pb_get_composited(doc, y, r.left, short(r.right - r.left), row.data(), false, false, false);
        }
        const auto t1 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
#ifdef LUMIVAR_HAVE_PIXMAN
        const auto t2 = Clock::now();
        set_peer_transform(source, l->ref_transform, l->bounds);
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, dest, 0, 0, 0, 0, 0, 0,
                                 std::min<int>(l->bounds.right - l->bounds.left, kDocW),
                                 std::min<int>(l->bounds.bottom - l->bounds.top, kDocH));
        peer += std::chrono::duration<double>(Clock::now() - t2).count();
#endif
        benchmark::ClobberMemory();
    }
#ifdef LUMIVAR_HAVE_PIXMAN
    pixman_image_unref(dest);
    pixman_image_unref(source);
#endif
    const double n = double(state.iterations());
    state.counters["ours_ms"] = ours * 1e3 / n;
    state.counters["frame_share"] = ours * 1e3 / n / 16.0;
    if (peer > 0) {
        state.counters["peer_ms"] = peer * 1e3 / n;
        state.counters["ours_over_peer"] = ours / peer;
    }
    state.counters["width"] = l->bounds.right - l->bounds.left;
    state.counters["height"] = l->bounds.bottom - l->bounds.top;
    canvas::main_buffer = doc;
    dispose_picture(doc);
    dispose_picture_scrap(src);
    canvas::main_buffer = nullptr;
}
BENCHMARK(BM_ReferenceHandleStepInTurn)
    ->Iterations(SmokeIterations(20))
    ->Unit(benchmark::kMillisecond);

void BM_PyramidInTurn(benchmark::State& state) {
    canvas* doc = make_bench_document(200, 200);
    std::vector<UInt32> flat;
    layer* src = RandomPicture(flat);
    int levels = 0;
#ifdef LUMIVAR_HAVE_OPENCV
    cv::setNumThreads(1);
    const cv::Mat from(kH, kW, CV_8UC4, flat.data());
#endif
    double ours = 0, peer = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        pyramid* p = multi_res_image(src);
        const auto t1 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        levels = p ? p->level_count : 0;
        dispose_pyramid(p);
#ifdef LUMIVAR_HAVE_OPENCV
        const auto t2 = Clock::now();
        cv::Mat level = from;
        for (int k = 1; k < levels; ++k) {
            cv::Mat half;
            cv::resize(level, half, cv::Size((level.cols + 1) / 2, (level.rows + 1) / 2), 0, 0,
                       cv::INTER_AREA);
            level = half;
        }
        benchmark::DoNotOptimize(level.data);
        peer += std::chrono::duration<double>(Clock::now() - t2).count();
#endif
        benchmark::ClobberMemory();
    }
    state.counters["levels"] = levels;
    Report(state, ours, peer, double(kW) * kH);
    dispose_picture_scrap(src);
    dispose_picture(doc);
    canvas::main_buffer = nullptr;
}
BENCHMARK(BM_PyramidInTurn)->Iterations(SmokeIterations(5))->Unit(benchmark::kMillisecond);

void BM_CompositedPixelInTurn(benchmark::State& state) {
    constexpr int kLayers = 20, kSide = 256, kReads = 4096;
    canvas* doc = make_bench_document(kSide, kSide);
    composite_init();
    std::vector<layer*> stack;
    UInt32 seed = 7;
    for (int i = 0; i < kLayers; ++i) {
        layer* l = make_picture_scrap(kSide, kSide, 0);
        l->bounds = Rect{0, 0, kSide, kSide};
        l->opacity = UInt16(0x8000 + 0x400 * i);
        l->layer_flags[kLayerOwnMaskUsed] = 1;
        std::vector<UInt32> row(kSide);
        for (short y = 0; y < kSide; ++y) {
            for (UInt32& v : row) v = NextRandom(seed) & 0x7FFFFFFFu;
            RIP_pb_put(l->pd, y, 0, kSide, row.data());
        }
        doc->AppendChild(l);
        stack.push_back(l);
    }
    std::vector<std::pair<SInt16, SInt16>> at(kReads);
    for (auto& p : at) p = {SInt16(NextRandom(seed) % kSide), SInt16(NextRandom(seed) % kSide)};
    double ours = 0, peer = 0;
    UInt32 sink = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (const auto& [x, y] : at) sink += load_pixel_composited(doc, x, y);
        const auto t1 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        for (const auto& [x, y] : at)
            for (layer* l : stack) sink += load_pixel(l, x, y);
        peer += std::chrono::duration<double>(Clock::now() - t1).count();
        benchmark::DoNotOptimize(sink);
    }
    Report(state, ours, peer, double(kReads));
    dispose_picture(doc);
    canvas::main_buffer = nullptr;
}
BENCHMARK(BM_CompositedPixelInTurn)->Unit(benchmark::kMicrosecond);

}  // namespace
