// Pure-airbrush dabs of radius 8, 32 and 128 (an upright nozzle at twice the radius over the
// paper, a cone of slope 1/2, linear shading) painted into a 2048 x 2048 layer, against
// libmypaint 1.6's draw_dab of the same radius and hardness 0.5, one thread; time per dab.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "bench/brushes/LayerHost.h"
#include "brushes/computed/CPureAirbrush.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/library/ComputedBrushControls.h"

#ifdef LUMIVAR_HAVE_MYPAINT
#include <libmypaint/mypaint-fixed-tiled-surface.h>
#include <libmypaint/mypaint-surface.h>
#endif

#include <omp.h>

namespace {

// Paints one fixed list of dabs with the engine's airbrush and, where libmypaint is built in, with
// that library, and reports seconds per dab for each. The benchmark sets up the shared layer host
// and the brush once per radius, then times whole passes over the list, so the cost of reading the
// clock is spread over 200 dabs. Setup must come first, since the brush painted with is the one
// the host holds as current.
constexpr SInt16 kSide = 2048;
constexpr UInt32 kColour = 0x00306090;
constexpr int kDabs = 200;

// The definition is filled before rendered_brush_update(), and the current brush is read only
// after it. The pointer returned is borrowed from the host's globals, so callers don't delete it.
CPureAirbrush* airbrush() {
    EngineTestHost& h = layer_host(kSide);
    CBrushInit();
    BrushDefinition& b = h.bdef;
    b.dab_type = 12;
    b.profile = 3;
    b.opacity = 1;
    b.spread = std::atan(0.5f);
    b.brush_source = 0;
    b.z_drawing_mask = 1;
    b.radius_animator = b.opacity_animator = kAnimatorNone;
    h.fore_rgb_color = kColour;
    rendered_brush_update();
    auto* brush = dynamic_cast<CPureAirbrush*>(h.fBrushGlobals->current);
    brush->SetUpStroke(h.main_drawing_picture, h.main_buffer, nullptr);
    return brush;
}

struct Centre {
    double x, y;
};

std::vector<Centre> centres(double radius) {
    std::vector<Centre> out;
    // Centres stay 2 * radius inside every edge, so no dab is clipped: at radius 128 the span is
    // 1536 and centres lie from 256 to below 1792.
    const double span = kSide - 4 * radius;
    for (int i = 0; i < kDabs; ++i)
        out.push_back({2 * radius + std::fmod(i * 97.31, span), 2 * radius + std::fmod(i * 61.7, span)});
    return out;
}

double paint_ours(CPureAirbrush* brush, const std::vector<Centre>& dabs, double radius) {
    CVector3D axis(0, 0, -1);
    const float spread = std::atan(0.5f);
    const auto t0 = std::chrono::steady_clock::now();
    for (const Centre& c : dabs) {
        // Height 2 * radius times the slope 0.5 gives a cone exactly radius wide at the paper.
        CPoint3D nozzle(float(c.x), float(c.y), float(2 * radius));
        CRect changed;
        brush->PictureRenderDab(layer_host(kSide).main_drawing_picture, nozzle, axis, spread, 1.0f,
                                changed);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

#ifdef LUMIVAR_HAVE_MYPAINT
double paint_peer(const std::vector<Centre>& dabs, double radius) {
    // Created on the first call, before the clock starts, then reused for all radii.
    static MyPaintFixedTiledSurface* surface = mypaint_fixed_tiled_surface_new(kSide, kSide);
    MyPaintSurface* s = mypaint_fixed_tiled_surface_interface(surface);
    const float r = ((kColour >> 16) & 0xFF) / 255.0f, g = ((kColour >> 8) & 0xFF) / 255.0f,
                b = (kColour & 0xFF) / 255.0f;
    const auto t0 = std::chrono::steady_clock::now();
    mypaint_surface_begin_atomic(s);
    for (const Centre& c : dabs)
        mypaint_surface_draw_dab(s, float(c.x), float(c.y), float(radius), r, g, b, 1.0f, 0.5f,
                                 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    MyPaintRectangle roi;
    // libmypaint queues dabs and renders them here, so the clock must be read after this call.
    mypaint_surface_end_atomic(s, &roi);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
#endif

void BM_AirbrushDabsVersusPeer(benchmark::State& state) {
    omp_set_num_threads(1);
    const double radius = double(state.range(0));
    HostFamily family(layer_host(kSide));
    CPureAirbrush* brush = airbrush();
    const std::vector<Centre> dabs = centres(radius);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ours += paint_ours(brush, dabs, radius);
#ifdef LUMIVAR_HAVE_MYPAINT
        peer += paint_peer(dabs, radius);
#endif
    }
    // Two iterations make n = 400, so 0.004 s in total reads as 10,000 ns per dab.
    const double n = double(state.iterations()) * kDabs;
    state.counters["ours_ns_per_dab"] = ours / n * 1e9;
    // Without libmypaint peer stays 0, and the ratio would divide by it.
    if (peer > 0) {
        state.counters["peer_ns_per_dab"] = peer / n * 1e9;
        state.counters["time_ours_over_peer"] = ours / peer;
    }
}

}  // namespace

// The time column covers both engines' passes together; only the counters separate them.
BENCHMARK(BM_AirbrushDabsVersusPeer)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond);
