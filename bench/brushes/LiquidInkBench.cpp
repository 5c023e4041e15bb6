// Liquid ink against peers, one thread: the soften of a 2048 x 2048 float plane at radii 2, 10
// and 40 against OpenCV 4.6's GaussianBlur of the same spread (the cascade's variance is about
// r² / 6, so sigma = r / sqrt 6); the rendering of a fully inked 2048 x 2048 layer (lit relief)
// against a STREAM-style triad over planes of its size (two read, one written); spatter
// particles of radius 1.5 against libmypaint 1.6's draw_dab of the same radius.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "bench/brushes/LayerHost.h"
#include "brushes/computed/CSpatterBrush.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/library/ComputedBrushControls.h"
#include "brushes/wet/LiquidInkLayer.h"
#include "brushes/wet/SoftenPlanes.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"

#ifdef LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#ifdef LUMIVAR_HAVE_MYPAINT
#include <libmypaint/mypaint-fixed-tiled-surface.h>
#include <libmypaint/mypaint-surface.h>
#endif

#include <omp.h>

namespace {

constexpr int kSide = 2048;

// The steady clock never runs backwards, so the differences added up in the benchmarks can't go
// negative.
double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Deterministic values from 0 to 0.999, the same in every run. With a 64-bit size_t the product
// doesn't wrap at this plane's size, so only the multiplier's last three digits count: i = 1 gives
// 0.761, i = 2 gives 1522 % 1000 = 522, so 0.522.
void fill_noise(std::vector<float>& v) {
    for (size_t i = 0; i < v.size(); ++i) v[i] = float((i * 2654435761u) % 1000) / 1000.0f;
}

void BM_SoftenVersusGaussianBlur(benchmark::State& state) {
    omp_set_num_threads(1);
#ifdef LUMIVAR_HAVE_OPENCV
    cv::setNumThreads(1);
#endif
    const float radius = float(state.range(0));
    // All three planes have the same size; out is written by the peer alone.
    std::vector<float> values(size_t(kSide) * kSide), scratch(values.size()), out(values.size());
    // Filled once, ahead of the loop: each pass, and the peer within it, reads the values as the
    // soften before it left them.
    fill_noise(values);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        CFloatLayer plane;
        plane.Init(kSide, kSide, values.data(), scratch.data());
        auto t0 = std::chrono::steady_clock::now();
        plane.Soften(radius);
        ours += seconds_since(t0);
#ifdef LUMIVAR_HAVE_OPENCV
        // These headers wrap the vectors without copying. The result already has the size and type
        // GaussianBlur wants, so no allocation falls inside the timed span.
        cv::Mat in(kSide, kSide, CV_32F, values.data()), res(kSide, kSide, CV_32F, out.data());
        t0 = std::chrono::steady_clock::now();
        // An empty size lets OpenCV derive the kernel from sigma: radius 10 gives 10 / 2.449,
        // about 4.08.
        cv::GaussianBlur(in, res, cv::Size(0, 0), radius / std::sqrt(6.0));
        peer += seconds_since(t0);
#endif
        benchmark::DoNotOptimize(values.data());
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = ours / n * 1e3;
    // The peer's time stays 0 in a build without OpenCV, and its counters are then left out.
    if (peer > 0) {
        state.counters["peer_ms"] = peer / n * 1e3;
        state.counters["time_ours_over_peer"] = ours / peer;
    }
}

// A fully inked layer: a height field above the threshold everywhere with a gentle relief.
liquid_ink_layer* inked_layer() {
    // Built on the first call and kept for the rest of the run, so filling the planes is never
    // part of a timed pass.
    static liquid_ink_layer* l = [] {
        layer_host(kSide);  // the tile store
        if (!canvas::main_buffer) canvas::main_buffer = make_picture(16, 16, "", 0x00FFFFFF, false);
        const Rect r{0, 0, kSide, kSide};
        liquid_ink_layer* ink = liquid_ink_layer::Create(nullptr, &r);
        std::vector<float> row(kSide);
        std::vector<UInt32> colour(kSide, 0x00306090);
        for (short y = 0; y < kSide; ++y) {
            // The sine keeps the heights between 0.75 and 1.25, and its phase moves with both x
            // and y, so the slope changes along rows and columns.
            for (int x = 0; x < kSide; ++x)
                row[size_t(x)] = 1.0f + 0.25f * std::sin(x * 0.05f + y * 0.03f);
            // The heights go in as the bits of their floats, with no conversion to integers; this
            // relies on a float and a UInt32 both being 32 bits wide.
            RIP_pb_put(ink->dd, y, 0, kSide, reinterpret_cast<const UInt32*>(row.data()));
            RIP_pb_put(ink->wd, y, 0, kSide, colour.data());
        }
        ink->amount() = 1;
        return ink;
    }();
    return l;
}

void BM_InkRenderingVersusTriad(benchmark::State& state) {
    omp_set_num_threads(1);
    liquid_ink_layer* l = inked_layer();
    const size_t n = size_t(kSide) * kSide;
    // Each plane holds 4,194,304 floats, 16 MiB, so the triad walks 48 MiB a pass and measures
    // mostly memory traffic. Every element of a becomes 1 + 3 * 2 = 7.
    std::vector<float> a(n, 0.0f), b(n, 1.0f), c(n, 2.0f);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        l->m2d_draw_R(0, 0, kSide, kSide);
        ours += seconds_since(t0);
        t0 = std::chrono::steady_clock::now();
        for (size_t i = 0; i < n; ++i) a[i] = b[i] + 3.0f * c[i];
        peer += seconds_since(t0);
        // Without this the compiler could drop the triad's stores, since nothing else reads a.
        benchmark::DoNotOptimize(a.data());
    }
    const double k = double(state.iterations());
    state.counters["ours_ms"] = ours / k * 1e3;
    state.counters["triad_ms"] = peer / k * 1e3;
    state.counters["time_ours_over_triad"] = ours / peer;
}

constexpr int kParticles = 20000;

void BM_SpatterParticlesVersusPeer(benchmark::State& state) {
    omp_set_num_threads(1);
    EngineTestHost& h = layer_host(kSide);
    // Has to come before CBrushInit and the field changes below: it copies the brush fields and
    // notes whether a table existed. Made after CBrushInit it would find the new table and leave
    // it in place at the end.
    HostFamily family(h);
    CBrushInit();
    h.bdef.dab_type = 9;
    h.bdef.opacity = 1;
    h.bdef.radius_animator = h.bdef.opacity_animator = kAnimatorNone;
    // Runs after the fields are set; the current computed brush is then taken as the spatter
    // brush.
    rendered_brush_update();
    auto* brush = dynamic_cast<CSpatterBrush*>(h.fBrushGlobals->current);
    brush->SetUpStroke(h.main_drawing_picture, h.main_buffer, nullptr);
    const float radius = 1.5f;
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        // Centres fall in [8, 2040) on both axes, so a particle of radius 1.5 stays clear of the
        // layer's edges. For i = 21, x is 8 + (2043.51 - 2032) = 19.51, a sub-pixel position.
        for (int i = 0; i < kParticles; ++i) {
            CRect changed;
            brush->PictureRenderParticle(8 + std::fmod(i * 97.31f, kSide - 16.0f),
                                         8 + std::fmod(i * 61.7f, kSide - 16.0f),
                                         CPixel{0x00306090}, radius, 1.0f, 2, changed);
        }
        ours += seconds_since(t0);
#ifdef LUMIVAR_HAVE_MYPAINT
        // Made once, before the clock starts, and painted over by later passes.
        static MyPaintFixedTiledSurface* surface = mypaint_fixed_tiled_surface_new(kSide, kSide);
        MyPaintSurface* s = mypaint_fixed_tiled_surface_interface(surface);
        t0 = std::chrono::steady_clock::now();
        mypaint_surface_begin_atomic(s);
        // The same centres as above, and the same colour as fractions: 0x30, 0x60 and 0x90 over
        // 255 are about 0.19, 0.38 and 0.56.
        for (int i = 0; i < kParticles; ++i)
            mypaint_surface_draw_dab(s, 8 + std::fmod(i * 97.31f, kSide - 16.0f),
                                     8 + std::fmod(i * 61.7f, kSide - 16.0f), radius, 0.19f, 0.38f,
                                     0.56f, 1.0f, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
        MyPaintRectangle roi;
        // Must stay inside the timed span: libmypaint queues the dabs and paints the tiles when
        // the atomic section ends.
        mypaint_surface_end_atomic(s, &roi);
        peer += seconds_since(t0);
#endif
    }
    // Counts particles over all passes, so the counters are per particle: a pass of 2 ms comes out
    // as 100 ns.
    const double n = double(state.iterations()) * kParticles;
    state.counters["ours_ns_per_particle"] = ours / n * 1e9;
    if (peer > 0) {
        state.counters["peer_ns_per_dab"] = peer / n * 1e9;
        state.counters["time_ours_over_peer"] = ours / peer;
    }
}

}  // namespace

// The time the library itself reports spans both sides of a pass; only the counters tell them
// apart.
BENCHMARK(BM_SoftenVersusGaussianBlur)->Arg(2)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InkRenderingVersusTriad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpatterParticlesVersusPeer)->Unit(benchmark::kMillisecond);
