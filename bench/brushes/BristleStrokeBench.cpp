// A camel-hair bristle stroke of 1,000 steps at about 100, 1,000 and 10,000 bristles, with and
// without impasto depth, on a 4096 x 4096 layer: steps and line segments per second. The
// per-segment overhead (tile walk, tile load and lock, clipping) is measured apart, as the same
// number of zero-length segments at the bristles' places, and taken off for the pixel work.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "bench/SmokeRun.h"
#include "bench/brushes/LayerHost.h"
#include "brushes/computed/CBristleBrush.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/engine/StrokeEntries.h"
#include "brushes/library/ComputedBrushControls.h"
#include "core/files/KVFile.h"
#include "core/resources/KVResourceFile.h"

namespace {

constexpr SInt16 kSide = 4096;
constexpr int kSteps = 1000;

// The host with the speckle resources the bristle brushes load, and the texture answers
// their strokes read; the brushes made from them.
EngineTestHost& host() {
    static TKVResourceFile* resources = [] {
        static TKVCountedPtr<TKVFile> file;
        TKVFile::Create(&file);
        file->SetWithFullPathName(
            TKVStringUTF8(std::string(LUMIVAR_SOURCE_DIR) + "/resources/brushes/Speckles.rsrc"),
            false);
        return new TKVResourceFile(file, false, false);
    }();
    EngineTestHost& h = layer_host(kSide);
    h.application_rsrcid() = SInt16(resources->GetRegistryIndex());
    glbFunc.pb_get_cubic_tmap_alpha = [](picture*, SInt32, SInt32) { return 0x00FFFFFFu; };
    glbFunc.pb_get_tmap_dd = [](picture*, SInt32, SInt32) { return 0x8000u; };
    CBrushInit();
    // The depth plane, made again with the layer where another family has started a new pool.
    if (!h.databases[2])
        h.databases[2] = RIP_instance()->CreatePictureDatabase(kSide, kSide, 0x8000, 0, 0, 0);
    return h;
}

// A camel-hair brush of about the given number of bristles.
CBristleBrush* camel_hair(int bristles, bool depth) {
    EngineTestHost& h = host();
    BrushDefinition& b = h.bdef;
    b.dab_type = 5;
    b.radius = 40;
    b.min_radius_fraction = 1;
    b.opacity = 0.5f;
    b.resat = 1;
    b.bleed = 0;
    b.damping = 0;
    b.jitter = 0;
    b.boost = 1;
    b.depth = 1;
    b.z_drawing_mask = depth ? 3 : 1;
    b.radius_animator = b.angle_animator = b.opacity_animator = kAnimatorNone;
    b.depth_animator = b.resat_animator = b.bleed_animator = kAnimatorNone;
    h.depth_valid = depth;
    h.fore_rgb_color = 0x00603020;
    b.feature_size = 1;
    rendered_brush_update();
    auto* brush = dynamic_cast<CBristleBrush*>(h.fBrushGlobals->current);
    if (!brush) return nullptr;
    const TSpeckleDef& s = brush->Speckles();
    // The layout puts about pi (r / f')^2 N bristles in the disc, f' the spacing in cells.
    b.feature_size =
        s.mean_speckle_size * b.radius * float(std::sqrt(M_PI * s.speckle_count / bristles));
    brush->SetUp();
    return brush;
}

std::vector<BrushSavePnt> path() {
    std::vector<BrushSavePnt> out;
    for (int i = 0; i <= kSteps; ++i) {
        const double t = double(i) / kSteps;
        out.push_back({SInt32((300 + 3400 * t) * 65536), SInt32((2048 + 1500 * std::sin(6 * t)) * 65536),
                       0, 0x10000, 0, 0, 0, 0});
    }
    return out;
}

void BM_BristleStroke(benchmark::State& state) {
    const bool depth = state.range(1) != 0;
    HostFamily family(layer_host(kSide));
    CBristleBrush* brush = camel_hair(int(state.range(0)), depth);
    if (!brush) return state.SkipWithError("the camel hair is no bristle brush");
    const std::vector<BrushSavePnt> points = path();
    StrokeParams params{};
    StructuredCloneParams clone{};
    const SInt32 bristles = brush->Speckles().bristle_count;
    // Each bristle step draws a pickup segment and a painted one, twice with depth.
    const double segments_per_step = double(bristles) * (depth ? 4 : 2);
    double stroke = 0, overhead = 0, passes = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        run_stroke(points, params, clone);
        stroke += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        host().touches.clear();
        host().dab_rects.clear();

        // The fixed cost: as many segments, each of no length, at the bristles' places.
        CAntiAliasedLine line;
        CRect all(0, 0, kSide, kSide);
        line.SetContext(host().main_drawing_picture, host().main_buffer, nullptr, all);
        const TSpeckleDef& s = brush->Speckles();
        const int per_bristle = depth ? 4 : 2;
        const auto t1 = std::chrono::steady_clock::now();
        for (int step = 0; step < kSteps; ++step) {
            const float dx = float(points[step].h / 65536.0) - 2048;
            const float dy = float(points[step].v / 65536.0) - 2048;
            for (SInt32 i = 0; i < s.bristle_count; ++i)
                for (int k = 0; k < per_bristle; ++k) {
                    const float x = s.bristles[i].offset_x + 2048 + dx + 0.5f;
                    const float y = s.bristles[i].offset_y + 2048 + dy + 0.5f;
                    CRect changed;
                    line.PictureLineTo(x, y, 0.5f, CPixel{0}, x, y, 0.5f, CPixel{0}, changed,
                                       false);
                }
        }
        overhead += std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
        host().touches.clear();
        passes += 1;
    }
    const double segments = passes * kSteps * segments_per_step;
    state.counters["bristles"] = bristles;
    state.counters["steps_per_s"] = passes * kSteps / stroke;
    state.counters["segments_per_s"] = segments / stroke;
    state.counters["overhead_ns_per_segment"] = overhead / segments * 1e9;
    state.counters["pixel_ns_per_segment"] = std::max(0.0, stroke - overhead) / segments * 1e9;
}

// One pen point of a deformable 1,000-bristle camel hair (the head simulated, the bristles moved
// to their tips) against the rigid stroke's point, in the same run, and against a 5 ms interval
// between tablet points.
void BM_DeformableBristleStroke(benchmark::State& state) {
    HostFamily family(layer_host(kSide));
    const std::vector<BrushSavePnt> points = path();
    StrokeParams params{};
    StructuredCloneParams clone{};
    const auto time_stroke = [&](bool deformable) {
        BrushDefinition& b = host().bdef;
        b.behavior_flags = deformable ? (b.behavior_flags | 0x400000) : (b.behavior_flags & ~0x400000);
        b.dm_fanness = 0.1f;
        b.dm_roundness = 1;
        b.dm_profile = 1;
        b.dm_length = 3;
        b.dm_rigidity = 0.5f;
        b.dm_friction = 0.5f;
        b.dm_height_min = 0.5f;
        CBristleBrush* brush = camel_hair(int(state.range(0)), false);
        const auto t0 = std::chrono::steady_clock::now();
        run_stroke(points, params, clone);
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        host().touches.clear();
        host().dab_rects.clear();
        return std::pair{t, brush->Speckles().bristle_count};
    };
    double rigid = 0, bent = 0;
    SInt32 bristles = 0;
    for (auto _ : state) {
        rigid += time_stroke(false).first;
        const auto [t, n] = time_stroke(true);
        bent += t;
        bristles = n;
    }
    const double per_point = bent / state.iterations() / points.size();
    state.counters["bristles"] = bristles;
    state.counters["deformable_ms_per_point"] = per_point * 1e3;
    state.counters["rigid_ms_per_point"] = rigid / state.iterations() / points.size() * 1e3;
    state.counters["deformable_over_rigid"] = bent / rigid;
    state.counters["point_over_5ms_interval"] = per_point / 0.005;
}

}  // namespace

BENCHMARK(BM_DeformableBristleStroke)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(1));

BENCHMARK(BM_BristleStroke)
    ->Args({100, 0})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({100, 1})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(1));
