// Express Texture over a 4,000 x 3,000 layer, the whole road a user waits on (target, undo
// record, row loop with the image's luminance as texture, finish), against the floor: reading and
// writing the same rows through the tile store with no work between.
//   BM_ExpressTextureInTurn  ours and the floor timed in turn
// Counters: ours_ns and peer_ns (per iteration) and ours_over_peer.
#include <benchmark/benchmark.h>

#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "bench/BenchTiming.h"
#include "bench/OursOverPeer.h"
#include "bench/SmokeRun.h"
#include "bench/effects/EffectBenchPictures.h"
#include "document/layers/Cruiser.h"
#include "document/undo/UndoStore.h"
#include "effects/generative/ExpressTexture.h"

namespace {

constexpr short kW = 4000, kH = 3000;

void BM_ExpressTextureInTurn(benchmark::State& state) {
    canvas* doc = make_effect_bench_document(kH, kW);
    doc->undo_off = 0;
    const Rect r{0, 0, kH, kW};
    layer* l = make_floating_picture(doc, &r, 0xFF000000u);
    l->bounds = r;
    l->origin_h = short(-l->data_left);
    l->origin_v = short(-l->data_top);
    l->is_floating = 0;
    std::vector<UInt32> row(static_cast<size_t>(kW));
    for (short y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) row[size_t(x)] = (UInt32(x * 5 + y * 11) * 2654435761u) & 0x00FFFFFFu;
        RIP_pb_put(l->pd, short(l->data_top + y), l->data_left, kW, row.data());
    }
    doc->AppendChild(l);
    doc->floating_picture = l;
    mask_list_reset();
    const std::vector<UInt32> start = effect_bench_pixels(l);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        effect_bench_restore(l, start);
        ge_using = kTextureImage;
        ge_thresh1 = 1.1;
        ge_thresh2 = 0.8;
        ge_contrast = 3.0;
        ours += nanoseconds([] { do_grain_express(1); });
        if (emptyqueue(&doc->undo_queue)) state.SkipWithError("Express Texture did not run");
        dispose_undo_queue(&doc->undo_queue);
        peer += nanoseconds([&] {
            for (short y = 0; y < kH; ++y) {
                RIP_pb_get(l->pd, short(l->data_top + y), l->data_left, kW, row.data());
                RIP_pb_put(l->pd, short(l->data_top + y), l->data_left, kW, row.data());
            }
        });
        benchmark::DoNotOptimize(row.data());
    }
    report_ours_over_peer(state, ours, peer);
    doc->floating_picture = nullptr;
    canvas::main_buffer = nullptr;
    dispose_picture(doc);
    install_document_services(nullptr);
}
BENCHMARK(BM_ExpressTextureInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(3));

}  // namespace
