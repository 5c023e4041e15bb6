// A stroke through the brush suite's stroke loop (track): 600 pen samples along a wave across a
// 2048 x 2048 layer, accepted, smoothed and handed to the engine's stroke entries, which place
// dabs of radius 12 at the brush spacing. Ours paints each dab's runs through a test method
// brush's own vector procedure installed with set_vector_proc; the peer is the host's own round
// brush (its opacity method) through the same loop. Dabs per second; ours over peer in time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "bench/OursOverPeer.h"
#include "bench/SmokeRun.h"
#include "bench/brushes/LayerHost.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/BrushSuite.h"
#include "brushes/engine/MethodProcedures.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/StrokeEntries.h"
#include "brushes/engine/pen/DabShapes.h"
#include "brushes/engine/pen/PenConstruction.h"
#include "platform/events/Events.h"
#include "plugins/host/PluginBrushes.h"

namespace {

constexpr SInt16 kSide = 2048;
constexpr int kSamples = 600;

std::vector<BrushSavePnt> g_samples;
size_t g_next = 0;
long g_dabs = 0;
BrushStoreProc g_store = nullptr;
StrokeParams g_params{};
StructuredCloneParams g_clone{};

// The test method brush's runs: every covered pixel takes the colour over its coverage.
void method_brush_vector(VectorBrushMessage* m, BrushStateRec* st) {
    const UInt32 c = st->cur_color & 0xFFFFFF;
    for (SInt16 i = 0; i < m->count; ++i)
        if (m->coverage[i]) m->dest[i] = (m->dest[i] & 0xFF000000u) | c;
}

// Both brushes' dabs are counted on their way to the store the method chose.
void counting_store(pen_header* pen, Point origin, SInt32* location, picture* pic, BrushStateRec* st) {
    ++g_dabs;
    g_store(pen, origin, location, pic, st);
}

void install_services() {
    plugin_brush_services& s = brush_plugin_services();
    s.enter_document = [](void*) { return true; };
    s.samples_down = [](Point, uint32_t) { g_next = 0; };
    s.samples_go_on = [] { return g_next < g_samples.size(); };
    s.next_sample = [](BrushSavePnt* p) {
        *p = g_samples[g_next++];
        return true;
    };
    s.samples_up = [] {};
}

void first(BrushSavePnt* p, UInt16) { BrushEngine_brush_first_point(p, g_params, g_clone, false); }
void next(BrushSavePnt* p) { BrushEngine_brush_next_point(p, g_params, g_clone, false); }
void end() { BrushEngine_brush_draw_end(); }

// A wave across the layer, one sample a tick.
void make_samples() {
    g_samples.clear();
    for (int i = 0; i < kSamples; ++i) {
        const double t = double(i) / kSamples;
        g_samples.push_back({SInt32((100 + 1800 * t) * 65536), SInt32((1024 + 600 * std::sin(9 * t)) * 65536), i,
                             0x10000, 0, 0, 0, 0});
    }
}

// One stroke through track with the brush's procedures; its seconds.
double stroke(bool method_brush) {
    EngineTestHost& h = layer_host(kSide);
    plain_round_brush(h.bdef, 12, 2, kDabCircular);
    h.bdef.opacity = 1;
    h.bdef.min_advance = 0;
    update_transform();
    set_pen_type();
    set_brush_state_cur_color(0x00306090);
    build_brush(nullptr, nullptr);
    if (method_brush) set_vector_proc(method_brush_vector, 1);
    g_store = h.storeproc;
    h.storeproc = counting_store;
    EventRecord event{};
    int document = 0;
    const auto t0 = std::chrono::steady_clock::now();
    track(&event, &document, first, next, end);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    h.storeproc = g_store;
    return s;
}

void BM_PluginBrushStroke(benchmark::State& state) {
    install_services();
    make_samples();
    double ours = 0, peer = 0;
    long ours_dabs = 0, peer_dabs = 0;
    for (auto _ : state) {
        g_dabs = 0;
        ours += stroke(true);
        ours_dabs += g_dabs;
        g_dabs = 0;
        peer += stroke(false);
        peer_dabs += g_dabs;
    }
    report_ours_over_peer(state, ours * 1e9, peer * 1e9);
    state.counters["dabs_per_s"] = ours > 0 ? double(ours_dabs) / ours : 0;
    state.counters["peer_dabs_per_s"] = peer > 0 ? double(peer_dabs) / peer : 0;
    brush_plugin_services() = plugin_brush_services{};
}
// Strokes for at least half a second for the figures; one in the smoke run.
void stroke_time(benchmark::internal::Benchmark* b) {
    if (SmokeRun())
        b->Iterations(1);
    else
        b->MinTime(0.5);
}
BENCHMARK(BM_PluginBrushStroke)->Unit(benchmark::kMillisecond)->Apply(stroke_time);

}  // namespace
