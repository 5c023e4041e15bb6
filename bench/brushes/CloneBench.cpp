// Cloning: a 2,000-dab stroke of the clone opacity method through each clone map, against the
// same dabs of the plain opacity method ("time_over_opacity"); and the affine and perspective
// clone spans filling a 1024 x 1024 run of rows from a 1024 x 1024 source, against OpenCV's
// warpAffine and warpPerspective (bilinear) on the same pixels, ours and the peer in alternate
// rounds (bench/AlternateRounds.h: ours_ns, peer_ns, their spreads and ours_over_peer, here
// the row's figure, time over the peer's). threads:1 runs both on one thread; threads:0 hands
// ours' rows to all of the team's threads and lets the peer take as many.
// The clone source is the layer itself, sampled through the tile store's 2 x 2 neighbourhoods.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "bench/AlternateRounds.h"
#include "bench/SmokeRun.h"
#include "bench/brushes/DabPath.h"
#include "bench/brushes/LayerHost.h"
#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/CloneMapping.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/pen/DabShapes.h"
#include "brushes/engine/pen/PenConstruction.h"
#include "editing/resample/PictureSampling.h"

#ifdef LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr SInt16 kSide = 4096;
constexpr int kSpan = 1024;
using Clock = std::chrono::steady_clock;

// The 2 x 2 block under a 16.16 position of the host's colour plane, less half a pixel, with
// its halved fractions, as the program's resampling gives it.
void neighbourhood(picture*, PictureLayerType, SInt32 x, SInt32 y, UInt32* upper, UInt32* lower,
                   UInt16* fx, UInt16* fy, FixRect*, SInt32) {
    IPictureDatabase* db = EngineTestHost::current->databases[0];
    x -= 0x8000;
    y -= 0x8000;
    SInt32 c = x >> 16, r = y >> 16;
    c = c < 0 ? 0 : c > kSide - 2 ? kSide - 2 : c;
    r = r < 0 ? 0 : r > kSide - 2 ? kSide - 2 : r;
    RIP_pb_get(db, SInt16(r), SInt16(c), 2, upper);
    RIP_pb_get(db, SInt16(r + 1), SInt16(c), 2, lower);
    *fx = UInt16((x & 0xFFFF) >> 1);
    *fy = UInt16((y & 0xFFFF) >> 1);
}
UInt32 blend(UInt32* upper, UInt32* lower, UInt16 fx, UInt16 fy) {
    return interpolate_neighborhood(upper, lower, fx, fy);
}

EngineTestHost& clone_host() {
    EngineTestHost& h = layer_host(kSide);
    h.fore_rgb_color = 0x00C04020;
    h.program_touch = true;
    h.undo_saving = false;
    h.main_drawing_undo = nullptr;
    h.clone_source = reinterpret_cast<picture*>(&h);
    // The host stands in for the document without being one: the offset clone reads the
    // layer's own pixels, not a composite of a canvas that is not there.
    glbFunc.pb_get_composited = nullptr;
    glbFunc.pb_get_tmap_neighborhood = neighbourhood;
    glbFunc.interpolate_neighborhood = blend;
    glbFunc.interpolate_neighborhoods = interpolate_neighborhoods;
    return h;
}

// Control points of each type: the destination shifted and, from two points on, turned,
// scaled, sheared or seen in perspective.
void set_points(EngineTestHost& h, UInt8 type) {
    h.bdef.clone_type = type;
    const SInt16 dest[3][2] = {{1000, 1000}, {3000, 1000}, {1000, 3000}};
    const SInt16 src[3][2] = {{1100, 900}, {2900, 1300}, {800, 2950}};
    for (int k = 0; k < 3; ++k) {
        h.clone_points[2][k] = dest[k][0];
        h.clone_points[3][k] = dest[k][1];
        h.clone_points[0][k] = src[k][0];
        h.clone_points[1][k] = src[k][1];
    }
    const double dq[8] = {300, 300, 3800, 300, 3800, 3800, 300, 3800};
    const double sq[8] = {500, 200, 3500, 600, 3900, 3700, 100, 3300};
    for (int i = 0; i < 8; ++i) {
        h.clone_dest[i] = dq[i];
        h.clone_src[i] = sq[i];
    }
    const SInt16 points[9] = {0, 1, 2, 2, 2, 2, 3, 4, 4};
    h.shorts[15] = h.shorts[16] = points[type];
    h.shorts[6] = 0;
    refigure_clone_mapping();
}

void set_brush(EngineTestHost& h, SInt16 method) {
    BrushDefinition& b = h.bdef;
    plain_round_brush(b, 16.0f, method, kDabCircular);
    b.z_drawing_type = 0;
    b.clone_flags = 0;
    update_transform();
    set_pen_type();
    build_brush(nullptr, nullptr);
    set_brush_state_cur_color(0x00C04020);
}

void BM_CloneStroke(benchmark::State& state) {
    omp_set_num_threads(1);
    const UInt8 type = UInt8(state.range(0));
    const std::vector<DabCentre> dabs = lissajous(2000);
    double ours = 0, opacity = 0;
    for (auto _ : state) {
        state.PauseTiming();
        EngineTestHost& h = clone_host();
        set_points(h, type);
        set_brush(h, 11);
        state.ResumeTiming();
        ours += paint_dabs(dabs);
        state.PauseTiming();
        set_brush(h, 2);
        state.ResumeTiming();
        opacity += paint_dabs(dabs);
    }
    const double n = double(state.iterations()) * double(dabs.size());
    state.counters["ours_ns_per_dab"] = ours / n * 1e9;
    state.counters["opacity_ns_per_dab"] = opacity / n * 1e9;
    state.counters["time_over_opacity"] = ours / opacity;
    clone_host().clone_source = nullptr;
}
// The argument: the clone type, 0 (no offset) to 8 (perspective).
BENCHMARK(BM_CloneStroke)
    ->DenseRange(0, 8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(2));

void BM_CloneSpan(benchmark::State& state) {
    const bool perspective = state.range(0) != 0;
    const int threads = state.range(1) > 0 ? int(state.range(1)) : omp_get_num_procs();
    EngineTestHost& h = clone_host();
    // A source of varied pixels.
    std::vector<UInt32> row(kSpan);
    for (int r = 0; r < kSpan; ++r) {
        for (int c = 0; c < kSpan; ++c) row[size_t(c)] = UInt32(c * 7 + r * 13) * 2654435761u;
        RIP_pb_put(h.databases[0], SInt16(r), 0, kSpan, row.data());
    }
    h.picture_height = h.picture_width = kSpan;
    // Destination (x, y) reads source x' = 0.9x + 0.2y + 20, y' = -0.15x + 0.85y + 60; the
    // perspective maps the destination square onto a keystone inside the source.
    h.bdef.clone_type = perspective ? 8 : 6;
    const SInt16 d[3][2] = {{0, 0}, {100, 0}, {0, 100}};
    for (int k = 0; k < 3; ++k) {
        const double x = d[k][0], y = d[k][1];
        h.clone_points[2][k] = d[k][0];
        h.clone_points[3][k] = d[k][1];
        h.clone_points[0][k] = SInt16(0.9 * x + 0.2 * y + 20);
        h.clone_points[1][k] = SInt16(-0.15 * x + 0.85 * y + 60);
    }
    const double dq[8] = {0, 0, kSpan, 0, kSpan, kSpan, 0, kSpan};
    const double sq[8] = {200, 40, 824, 40, 1000, 1000, 24, 1000};
    for (int i = 0; i < 8; ++i) {
        h.clone_dest[i] = dq[i];
        h.clone_src[i] = sq[i];
    }
    h.shorts[15] = h.shorts[16] = perspective ? 4 : 3;
    h.shorts[6] = 0;
    refigure_clone_mapping();
    std::vector<UInt32> out(size_t(kSpan) * kSpan);
#ifdef LUMIVAR_HAVE_OPENCV
    cv::setNumThreads(threads);
    std::vector<UInt32> whole(size_t(kSpan) * kSpan), theirs(size_t(kSpan) * kSpan);
    for (int r = 0; r < kSpan; ++r) RIP_pb_get(h.databases[0], SInt16(r), 0, kSpan, &whole[size_t(r) * kSpan]);
    cv::Mat from(kSpan, kSpan, CV_8UC4, whole.data()), to(kSpan, kSpan, CV_8UC4, theirs.data());
    const double* l = clone_affine_coefficients();
    // OpenCV's matrix maps destination to source with WARP_INVERSE_MAP, at pixel centres
    // shifted as ours are.
    cv::Mat affine = (cv::Mat_<double>(2, 3) << l[0], l[2], l[4] + 0.5 * (l[0] + l[2]) - 0.5,
                      l[1], l[3], l[5] + 0.5 * (l[1] + l[3]) - 0.5);
    std::vector<cv::Point2f> a{{0, 0}, {kSpan, 0}, {kSpan, kSpan}, {0, kSpan}}, b;
    for (int k = 0; k < 4; ++k) b.push_back(cv::Point2f(float(sq[2 * k]), float(sq[2 * k + 1])));
    cv::Mat homography = cv::getPerspectiveTransform(b, a);
#endif
    const auto span = perspective ? get_perspective_clone_span : get_affine_clone_span;
    auto ours = [&] {
#pragma omp parallel for num_threads(threads) schedule(dynamic, 16)
        for (int r = 0; r < kSpan; ++r) span(0, SInt16(r), kSpan, &out[size_t(r) * kSpan]);
        benchmark::DoNotOptimize(out.data());
    };
    auto peer = [&] {
#ifdef LUMIVAR_HAVE_OPENCV
        if (perspective)
            cv::warpPerspective(from, to, homography, to.size(), cv::INTER_LINEAR);
        else
            cv::warpAffine(from, to, affine, to.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP);
        benchmark::DoNotOptimize(theirs.data());
#endif
    };
    alternate_rounds(state, ours, peer, 7);
    state.counters["threads"] = threads;
    h.clone_source = nullptr;
    h.picture_height = h.picture_width = kSide;
}
// The arguments: 0 affine, 1 perspective; the threads, 0 for all.
BENCHMARK(BM_CloneSpan)
    ->ArgNames({"perspective", "threads"})
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(1));

}  // namespace
