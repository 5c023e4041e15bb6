// Dabs of each method family besides the plain opacity dab: build-up, density, grain build-up,
// colorize, the eraser, the watercolour, digital-watercolour and marker methods, and painting a
// channel, each painted through the dab output into a 4096 x 4096 layer (its planes made for the
// family) from the same deterministic list of sub-pixel centres as the dab output benchmark, for
// radii 4, 16 and 64. In the same run and on the same dabs the opacity method ("pen_opacity")
// and, when it is found, libmypaint 1.6's draw_dab paint too: "time_over_opacity" and
// "time_over_peer" are the ratios of our family's time to theirs. Tiles are touched as the
// program touches them, without undo.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "bench/SmokeRun.h"
#include "bench/brushes/DabPath.h"
#include "bench/brushes/LayerHost.h"
#include "bench/brushes/PeerDabs.h"
#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/DabOutput.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/pen/DabShapes.h"
#include "brushes/engine/pen/PenConstruction.h"
#include "brushes/wet/DigitalWet.h"

namespace {

constexpr SInt16 kSide = 4096;
constexpr UInt32 kColour = 0x00C04020;

enum Family {
    kSubtractive,
    kDensity,
    kGrainSubtractive,
    kColorize,
    kEraser,
    kWatercolour,
    kDigitalWet,
    kMarker,
    kChannel,
};

using Centre = DabCentre;
int dab_count(double radius) { return radius <= 16 ? 20000 : 4000; }

IPictureDatabase* gChannel = nullptr;
SInt16 gLayerKind = 0;

IPictureDatabase* fresh(IPictureDatabase*& db, SInt16 width, UInt32 fill) {
    if (db) db->dispose_database();
    db = RIP_instance()->CreatePictureDatabase(width, kSide, fill, 0, 0, 0);
    return db;
}

// The layer's planes for the family, all fresh, and the host's answers about them.
EngineTestHost& host_for(Family f) {
    EngineTestHost& h = layer_host(kSide);
    load_colormix_tables();
    h.fore_rgb_color = kColour;
    h.program_touch = true;
    h.undo_saving = false;
    h.main_drawing_undo = nullptr;
    fresh(h.databases[0], kSide, 0x00FFFFFF);
    for (int p = 1; p < 5; ++p)
        if (h.databases[p]) {
            h.databases[p]->dispose_database();
            h.databases[p] = nullptr;
        }
    if (f == kWatercolour || f == kEraser) fresh(h.databases[1], kSide, 0);
    if (f == kWatercolour || f == kDigitalWet || f == kEraser) fresh(h.databases[3], kSide, 0);
    if (f == kMarker) fresh(h.databases[4], kSide, 0);
    if (f == kDigitalWet || f == kMarker) {
        if (!h.digital_wet) h.digital_wet = new DigitalWet(nullptr, 153, true);
    }
    gLayerKind = f == kWatercolour ? 4 : 0;
    glbFunc.get_layer_kind = [](picture*) { return gLayerKind; };
    if (f == kChannel) fresh(gChannel, kSide / 4, 0);
    glbFunc.get_mask_database = [](mask_entry*) { return gChannel; };
    h.mask_kind = f == kChannel ? 2 : 0;
    h.selected_mask = h.main_drawing_mask =
        f == kChannel ? reinterpret_cast<mask_entry*>(&gChannel) : nullptr;
    return h;
}

void set_brush(EngineTestHost& h, double radius, SInt16 method, SInt32 dab) {
    BrushDefinition& b = h.bdef;
    plain_round_brush(b, float(radius), method, dab);
    b.wetness = 1.0f;
    b.post_diffuse = 0;
    b.z_drawing_type = 0;
    update_transform();
    set_pen_type();
    build_brush(nullptr, nullptr);
    set_brush_state_cur_color(kColour);
}


struct Method {
    SInt16 pen_type;
    SInt32 dab;
};
Method method_of(Family f) {
    switch (f) {
        case kSubtractive: return {3, kDabCircular};
        case kDensity: return {19, kDabCircular};
        case kGrainSubtractive: return {6, kDabCircular};
        case kColorize: return {34, kDabCircular};
        case kEraser: return {15, kDabEraser};
        case kWatercolour: return {24, kDabCircular};
        case kDigitalWet: return {35, kDabCircular};
        case kMarker: return {39, kDabCircular};
        case kChannel: return {28, kDabCircular};
    }
    return {2, kDabCircular};
}

void BM_MethodFamily(benchmark::State& state) {
    omp_set_num_threads(1);
    const Family family = Family(state.range(0));
    const double radius = double(state.range(1));
    const std::vector<Centre> dabs = lissajous(dab_count(radius));
    double ours = 0, opacity = 0, peer = 0;
    for (auto _ : state) {
        state.PauseTiming();
        EngineTestHost& h = host_for(family);
        const Method m = method_of(family);
        set_brush(h, radius, m.pen_type, m.dab);
        state.ResumeTiming();
        ours += paint_dabs(dabs);
        state.PauseTiming();
        EngineTestHost& plain = host_for(kSubtractive);
        set_brush(plain, radius, 2, kDabCircular);
        state.ResumeTiming();
        opacity += paint_dabs(dabs);
#ifdef LUMIVAR_HAVE_MYPAINT
        peer += paint_peer_dabs(kSide, dabs, radius);
#endif
    }
    const double n = double(state.iterations()) * double(dabs.size());
    state.counters["ours_ns_per_dab"] = ours / n * 1e9;
    state.counters["opacity_ns_per_dab"] = opacity / n * 1e9;
    state.counters["time_over_opacity"] = ours / opacity;
    if (peer > 0) {
        state.counters["peer_ns_per_dab"] = peer / n * 1e9;
        state.counters["time_over_peer"] = ours / peer;
    }
    // The host as the other brush benchmarks expect it.
    host_for(kSubtractive);
    glbFunc.get_layer_kind = nullptr;
}

}  // namespace

// First argument: the family (build-up, density, grain build-up, colorize, eraser,
// watercolour, digital watercolour, marker, channel); second: the radius in pixels.
BENCHMARK(BM_MethodFamily)
    ->ArgsProduct({{kSubtractive, kDensity, kGrainSubtractive, kColorize, kEraser, kWatercolour,
                    kDigitalWet, kMarker, kChannel},
                   {4, 16, 64}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(2));
