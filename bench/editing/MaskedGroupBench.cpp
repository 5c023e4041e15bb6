// A masked group redrawn from its cached rendering against compositing its members, one thread,
// the two timed in turn in every iteration.
//   BM_MaskedGroupInTurn  a 2000 x 1500 document: an opaque base layer and an open group of eight
//                         partly transparent image layers over it, the group carrying a layer
//                         mask. Every row composited with the group laid from its clean cached
//                         rendering through its mask (ours), against every row composited with
//                         the group's eight members laid one by one (the mask switched off)
//   BM_MaskedGroupStrokeInTurn  the same document, a stroke of 40 dabs of 64 x 64 pixels into
//                         the fourth member, each followed by its screen update: the update's
//                         marking (what the stroke drawing does), the group's rendering brought
//                         up to date and the dab's rectangle composited through it (ours),
//                         against the dab's rectangle composited from the members one by one
//                         (the bound: the pixels any update must lay again). The dabs' painting
//                         is not timed.
// Counters: ours_ns and members_ns (per pixel of the document), ours_over_members (below 1: the
// cache is faster), and rebuild_over_members, the one-off cost of making the rendering afresh
// over one pass of the members; for the stroke update_ms and bound_ms per update and
// ours_over_peer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "bench/SmokeRun.h"
#include "bench/editing/BenchDocument.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/compositing/CompositeServices.h"
#include "document/layers/Grouping.h"
#include "document/layers/RenderCache.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/SelectionRecords.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr short kW = 2000, kH = 1500;
constexpr int kMembers = 8;

layer* member(cruiser_group* into, canvas* doc, int i) {
    const Rect r{0, 0, kH, kW};
    layer* l = make_floating_picture(doc, &r, 0xFF000000);
    l->bounds = r;
    l->origin_h = short(-l->data_left);
    l->origin_v = short(-l->data_top);
    l->opacity = 0xFFFF;
    l->layer_flags[kLayerOwnMaskUsed] = 1;
    std::vector<UInt32> row(kW);
    for (short y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const UInt32 t = UInt32((x + 2 * y + 37 * i) & 0xFF);
            row[size_t(x)] = t << 24 | UInt32((x * 7 + i) & 0xFF) << 16 | UInt32((y * 3) & 0xFF) << 8 | 0x80;
        }
        RIP_pb_put(l->pd, short(y - l->origin_v), short(-l->origin_h), kW, row.data());
    }
    into->AppendChild(l);
    return l;
}

double composite_all(canvas* doc, std::vector<UInt32>& out) {
    const auto t0 = Clock::now();
    for (short y = 0; y < kH; ++y) pb_get_composited(doc, y, 0, kW, out.data(), false, false, false);
    benchmark::DoNotOptimize(out.data());
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The base layer and the masked group of members over it.
cruiser_group* masked_group_document(canvas*& doc) {
    doc = make_picture(kH, kW, "", 0x00FFFFFF, false);
    canvas::main_buffer = doc;
    const Rect whole{0, 0, kH, kW};
    layer* base = make_floating_picture(doc, &whole, 0x00C04020);
    base->bounds = whole;
    base->origin_h = short(-base->data_left);
    base->origin_v = short(-base->data_top);
    base->opacity = 0xFFFF;
    doc->AppendChild(base);
    cruiser_group* g = make_empty_cruiser_group(nullptr, TKVStringUTF8("Group"));
    g->group_open = 1;
    doc->AppendChild(g);
    for (int i = 0; i < kMembers; ++i) member(g, doc, i);
    compute_group_rect(g);
    initialize_layer_mask(g, g->bounds, whole, 255);
    const Rect f = g->mask->GetFullRect();
    std::vector<UInt8> row(size_t(f.right - f.left));
    for (short y = 0; y < f.bottom - f.top; ++y) {
        for (size_t x = 0; x < row.size(); ++x) row[x] = UInt8((x * 5 + size_t(y)) & 0xFF);
        RIP_pb_put_mask_packed(g->mask->pixels, y, 0, short(row.size()), row.data());
    }
    return g;
}

// The services, the tiles and the document of one run, let go at its end.
struct MaskedGroupRun {
    CompositeServices services{};
    canvas* doc = nullptr;
    cruiser_group* group = nullptr;
    MaskedGroupRun() {
        start_bench_tiles_and_services();
        install_selection_composite_services(services);
        install_composite_services(&services);
        composite_init();
        group = masked_group_document(doc);
    }
    ~MaskedGroupRun() {
        group->mask->enabled = 1;
        canvas::main_buffer = nullptr;
        dispose_picture(doc);
        install_composite_services(nullptr);
        install_document_services(nullptr);
    }
    MaskedGroupRun(const MaskedGroupRun&) = delete;
    MaskedGroupRun& operator=(const MaskedGroupRun&) = delete;
};

double composite_rect(canvas* doc, const Rect& r, std::vector<UInt32>& out) {
    const auto t0 = Clock::now();
    for (short y = r.top; y < r.bottom; ++y)
        pb_get_composited(doc, y, r.left, short(r.right - r.left), out.data(), false, false, false);
    benchmark::DoNotOptimize(out.data());
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_MaskedGroupStrokeInTurn(benchmark::State& state) {
    MaskedGroupRun run;
    canvas* doc = run.doc;
    cruiser_group* g = run.group;
    layer* painted = nullptr;
    int i = 0;
    for (queue* q = g->children.next; q != &g->children; q = q->next)
        if (i++ == 3) painted = static_cast<layer*>(cruiser::FromLink(q));
    g->CreateLMCache();
    std::vector<UInt32> out(kW), dab(64 * 64);
    double ours = 0, bound = 0;
    long updates = 0;
    UInt32 seed = 5;
    for (auto _ : state) {
        for (int k = 0; k < 40; ++k, ++updates) {
            const short left = short(200 + 37 * k), top = short(300 + 21 * k);
            const Rect r{top, left, short(top + 64), short(left + 64)};
            for (UInt32& p : dab) p = seed = seed * 1664525u + 1013904223u;
            for (short y = 0; y < 64; ++y)
                RIP_pb_put(painted->pd, short(top + y - painted->origin_v),
                           short(left - painted->origin_h), 64, dab.data() + y * 64);
            g->mask->enabled = 1;
            const auto t0 = Clock::now();
            set_cache_dirty_in(painted, r);
            masked_rendering(g);
            ours += std::chrono::duration<double>(Clock::now() - t0).count();
            ours += composite_rect(doc, r, out);
            g->mask->enabled = 0;
            bound += composite_rect(doc, r, out);
        }
    }
    state.counters["update_ms"] = ours * 1e3 / double(updates);
    state.counters["bound_ms"] = bound * 1e3 / double(updates);
    state.counters["ours_over_peer"] = ours / bound;
}

BENCHMARK(BM_MaskedGroupStrokeInTurn)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(2));

void BM_MaskedGroupInTurn(benchmark::State& state) {
    MaskedGroupRun run;
    canvas* doc = run.doc;
    cruiser_group* g = run.group;
    std::vector<UInt32> out(kW);
    const auto r0 = Clock::now();
    g->CreateLMCache();
    const double rebuild = std::chrono::duration<double>(Clock::now() - r0).count();
    double ours = 0, members = 0, one_members = 0;
    for (auto _ : state) {
        g->mask->enabled = 1;
        ours += composite_all(doc, out);
        g->mask->enabled = 0;
        const double m = composite_all(doc, out);
        members += m;
        if (one_members == 0) one_members = m;
    }
    const double n = double(state.iterations()) * double(kW) * double(kH);
    state.counters["ours_ns"] = ours * 1e9 / n;
    state.counters["members_ns"] = members * 1e9 / n;
    state.counters["ours_over_members"] = ours / members;
    state.counters["rebuild_over_members"] = rebuild / one_members;
}

BENCHMARK(BM_MaskedGroupInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(3));

}  // namespace
