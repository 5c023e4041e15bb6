// A stroke at an opacity below full, held by the stroke's opacity cap (no pixel more than the
// opacity's share of the way from its start value), against the same stroke with the cap
// switched off (switch_stroke_cap(false)): the same shipped variant at the same opacity, the
// same 400 points of a wave across a 1024 x 1024 layer of grey, the same dabs and dithers, so
// that the difference is the cap's own work (the start values kept, the full-cover pass, the
// hold) and the short ways a capped stroke does not take. At 100 % the cap holds nothing and
// both sides paint alike. Each round refills the layer (untimed) and times the whole stroke
// through the stroke entries (its first point to its last, the tiles' undo off); seven
// alternate rounds, one thread.
//   BM_StrokeCapInTurn/V/O  V the variant: 0 Soft Opacity (the plain dab), 1 Flat Overwrite,
//                           2 Grainy Flat (grain), 3 Threshold Overwrite (the threshold
//                           method), 4 an airbrush (Soft Opacity's fields on the spray
//                           airbrush's computed marks); O the opacity in percent
// Counters as report_rounds: ours the capped stroke, the peer the uncapped; ours_over_peer is
// what the cap costs (the goal: at most 1.3).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/RandomData.h"
#include "bench/AlternateRounds.h"
#include "bench/SmokeRun.h"
#include "bench/brushes/LayerHost.h"
#include "brushes/computed/CBrush.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/StrokeEntries.h"
#include "brushes/engine/output/StrokeCap.h"
#include "tests/support/brushes/BrushesTesting.h"
#include "brushes/engine/pen/PenConstruction.h"
#include "brushes/library/ComputedBrushControls.h"
#include "core/CRandom.h"

namespace {

constexpr SInt16 kSide = 1024;
constexpr UInt32 kGrey = 0x00C0C0C0, kInk = 0x00204080;

struct Variant {
    const char* category;
    const char* name;
    SInt32 dab_type;  // 0: the variant's own
};
constexpr Variant kVariants[] = {
    {"Basics", "Soft Opacity", 0}, {"Basics", "Flat Overwrite", 0},
    {"Grain", "Grainy Flat", 0},   {"Grain", "Threshold Overwrite", 0},
    {"Basics", "Soft Opacity", 9},
};

EngineTestHost& use_variant(const Variant& v, float opacity) {
    EngineTestHost& h = layer_host(kSide);
    static const bool ready = [] {
        load_colormix_tables();
        return true;
    }();
    (void)ready;
    CBrushInit();
    h.program_touch = true;
    h.undo_saving = false;
    h.main_drawing_undo = nullptr;
    h.fore_rgb_color = kInk;
    std::ifstream in(std::string(LUMIVAR_SOURCE_DIR) + "/resources/brushes/Lumivar Brushes/" +
                     v.category + "/" + v.name + ".xml");
    BrushDefinition& b = h.bdef;
    b.open_from_XML(in, v.name);
    b.min_radius_fraction = 1.0f;
    b.radius = 12.0f;
    b.opacity = opacity;
    b.opacity_animator = kAnimatorNone;
    if (v.dab_type) {
        // The spray airbrush: its marks lie in a cone under the nozzle, the flow steady.
        b.dab_type = v.dab_type;
        b.spread = 0.5f;
        b.feature_size = 1.5f;
        b.profile = 6;
        b.flow = 40;
        b.jitter = b.bleed = 0;
        b.brush_source = 0;
        b.radius_animator = b.flow_animator = b.feature_size_animator = kAnimatorNone;
    }
    update_transform();
    set_pen_type();
    build_brush(nullptr, nullptr);
    if (v.dab_type) rendered_brush_update();
    set_brush_state_cur_color(kInk);
    return h;
}

std::vector<BrushSavePnt> wave() {
    std::vector<BrushSavePnt> out;
    for (int i = 0; i < 400; ++i) {
        const double x = 40 + i * 2.35, y = 512 + 300 * std::sin(i * 0.05) * std::cos(i * 0.013);
        out.push_back({SInt32(x * 65536), SInt32(y * 65536), 0, 0x10000, 0, 0, 0, 0});
    }
    return out;
}

void refill(EngineTestHost& h) {
    const std::vector<UInt32> grey(kSide, kGrey);
    for (SInt16 r = 0; r < kSide; ++r)
        RIP_pb_put(h.databases[0], r, 0, kSide, const_cast<UInt32*>(grey.data()));
    h.touches.clear();
    h.dab_rects.clear();
    if (RIP::RRandomData* random = RIP::RRandomData::instance()) random->next = random->table;
    if (h.fBrushGlobals && h.fBrushGlobals->random) h.fBrushGlobals->random->SetSeed(1234);
}

void BM_StrokeCapInTurn(benchmark::State& state) {
    omp_set_num_threads(1);
    const Variant& v = kVariants[state.range(0)];
    const float opacity = float(state.range(1)) / 100.0f;
    const std::vector<BrushSavePnt> points = wave();
    StrokeParams params{};
    StructuredCloneParams clone{};
    HostFamily family(layer_host(kSide));
    EngineTestHost& h = use_variant(v, opacity);
    const auto paint = [&](bool capped) {
        switch_stroke_cap(capped);
        refill(h);
        const double ns = nanoseconds([&] { run_stroke(points, params, clone); });
        switch_stroke_cap(true);
        return ns;
    };
    std::vector<double> o, p;
    const int rounds = int(SmokeIterations(7));
    for (auto _ : state)
        for (int r = 0; r < rounds; ++r) {
            o.push_back(paint(true));
            p.push_back(paint(false));
        }
    report_rounds(state, std::move(o), std::move(p));
    state.SetLabel(std::string(v.name) + (v.dab_type ? " airbrush" : ""));
}

}  // namespace

BENCHMARK(BM_StrokeCapInTurn)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {20, 100}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
