// Sampling the paper grain and scanning gradients, single thread, each against a peer timed in
// turn in every iteration, so that a shared machine's load falls on both alike.
//   BM_GrainRuns      grain_get of every row of a 4000 x 4000 area over a 256 x 256 paper
//                     (each run wraps around the texture) against memcpy of the same bytes from
//                     one flat buffer: ours_over_memcpy is the ratio of throughputs
//   BM_RampScan/<t>   ramp_scan of every row of a 4000 x 4000 fill for the linear, circular,
//                     radial and spiral types against the peer library's linear, conical,
//                     radial and (for the spiral, the nearest it has) conical gradient over the
//                     same pixels: ours_over_peer
// Both sides write every pixel into a destination of the same size.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench/BenchTiming.h"
#include "bench/SmokeRun.h"
#include "bench/materials/RandomPaper.h"
#include "editing/fill/FillState.h"
#include "materials/Gradient.h"
#include "materials/PaperTexture.h"
#include "platform/core/FixMath.h"
#include "platform/core/MacMemory.h"

#ifdef LUMIVAR_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int kSide = 4000;

void BM_GrainRuns(benchmark::State& state) {
    load_random_paper();
    std::vector<UInt8> dst(size_t(kSide) * kSide), flat(size_t(kSide) * kSide, 3);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ours += seconds([&] {
            for (int y = 0; y < kSide; ++y) grain_get(SInt16(y), 17, kSide, dst.data() + size_t(y) * kSide);
        });
        benchmark::DoNotOptimize(dst.data());
        peer += seconds([&] {
            for (int y = 0; y < kSide; ++y)
                std::memcpy(dst.data() + size_t(y) * kSide, flat.data() + size_t(y) * kSide, kSide);
        });
        benchmark::DoNotOptimize(dst.data());
    }
    state.counters["ours_over_memcpy"] = peer / ours;
    state.counters["ours_ns_per_px"] = ours * 1e9 / (double(state.iterations()) * kSide * kSide);
    reset_paper_texture();
}
BENCHMARK(BM_GrainRuns)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(5));

void make_ramp(SInt16 type) {
    Handle h = NewHandleClear(sizeof(RampRecord) + 8);
    auto* r = reinterpret_cast<RampRecord*>(*h);
    r->kind = kRampColorList;
    r->type = type;
    r->count = 2;
    auto* c = reinterpret_cast<UInt32*>(r + 1);
    c[0] = 0x00000000;
    c[1] = 0x00FFFFFF;
    set_ramp(h, nullptr);
    totrect = {0, 0, SInt16(kSide), SInt16(kSide)};
    gseedx = gseedy = kSide / 2;
    rectextents();
    test_update_ramp();
}

#ifdef LUMIVAR_HAVE_PIXMAN
pixman_image_t* peer_gradient(SInt16 type) {
    const pixman_gradient_stop_t stops[2] = {{0, {0, 0, 0, 0xFFFF}},
                                             {pixman_int_to_fixed(1), {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}}};
    const pixman_point_fixed_t centre = {pixman_int_to_fixed(kSide / 2), pixman_int_to_fixed(kSide / 2)};
    switch (type) {
        case kRampLinear: {
            const pixman_point_fixed_t a = {0, 0}, b = {pixman_int_to_fixed(kSide), 0};
            return pixman_image_create_linear_gradient(&a, &b, stops, 2);
        }
        case kRampRadial:
            return pixman_image_create_radial_gradient(&centre, &centre, 0, pixman_int_to_fixed(kSide * 71 / 100),
                                                       stops, 2);
        default:
            return pixman_image_create_conical_gradient(&centre, 0, stops, 2);
    }
}
#endif

void BM_RampScan(benchmark::State& state) {
    const SInt16 type = SInt16(state.range(0));
    make_ramp(type);
    std::vector<UInt32> dst(size_t(kSide) * kSide);
    double ours = 0, peer = 0;
#ifdef LUMIVAR_HAVE_PIXMAN
    pixman_image_t* grad = peer_gradient(type);
    pixman_image_t* out =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, dst.data(), kSide * 4);
#endif
    for (auto _ : state) {
        ours += seconds([&] {
            for (int y = 0; y < kSide; ++y) ramp_scan(dst.data() + size_t(y) * kSide, 0, SInt16(y), kSide);
        });
        benchmark::DoNotOptimize(dst.data());
#ifdef LUMIVAR_HAVE_PIXMAN
        peer += seconds([&] {
            pixman_image_composite32(PIXMAN_OP_SRC, grad, nullptr, out, 0, 0, 0, 0, 0, 0, kSide, kSide);
        });
        benchmark::DoNotOptimize(dst.data());
#endif
    }
#ifdef LUMIVAR_HAVE_PIXMAN
    pixman_image_unref(out);
    pixman_image_unref(grad);
    state.counters["ours_over_peer"] = peer / ours;
#endif
    state.counters["ours_ns_per_px"] = ours * 1e9 / (double(state.iterations()) * kSide * kSide);
    reset_gradient();
}
BENCHMARK(BM_RampScan)
    ->ArgName("type")
    ->Arg(kRampLinear)
    ->Arg(kRampCircular)
    ->Arg(kRampRadial)
    ->Arg(kRampSpiral)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(3));

}  // namespace
