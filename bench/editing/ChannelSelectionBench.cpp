// Save Selection into a channel and Load Selection from it, both by intersecting, on a 4000 x
// 3000 document, against a three-stream kernel (two inputs, one output) over the same bytes held
// flat, run once for the save and once for the load with the same per-pixel rules; one thread,
// ours and the peer timed in turn in every iteration.
// Counters: ours_ns and peer_ns (per pixel) and ours_over_peer (below 1: ours is faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "bench/SmokeRun.h"
#include "bench/editing/BenchDocument.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/MaskCommands.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionRecords.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr short kW = 4000, kH = 3000;

UInt8 Selection(int x, int y) { return UInt8((x * 5 + y * 3) & 0xFF); }
UInt8 Channel(int x, int y) { return UInt8((x * 3 + y * 7) & 0xFF); }

// The three-stream kernels: out[i] from a[i] and b[i].
void SaveIntersect(const UInt8* s, const UInt8* c, UInt8* out, size_t n) {
    for (size_t i = 0; i < n; ++i) out[i] = UInt8(((255 - s[i]) * c[i] + 127) / 255);
}
void LoadIntersect(const UInt8* c, const UInt8* s, UInt8* out, size_t n) {
    for (size_t i = 0; i < n; ++i) out[i] = UInt8(255 - (c[i] * (255 - s[i]) + 127) / 255);
}

void BM_SaveThenLoadIntersectInTurn(benchmark::State& state) {
    canvas* doc = make_bench_document(kH, kW);
    mask_list_reset();
    user_mask* m = new_user_mask(doc, doc, nullptr);
    mask_list_reset();
    mask_entry* e = get_scripted_mask(kMaskCanvasChannel, 1);
    const size_t n = size_t(kW) * kH;
    std::vector<UInt8> sel(n), chan(n), chan2(n), sel2(n);
    std::vector<UInt32> row(kW);
    std::vector<UInt8> values(kW);
    auto fill = [&] {
        for (short y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                row[size_t(x)] = UInt32(Selection(x, y)) << 24 | 0x00336699u;
                values[size_t(x)] = Channel(x, y);
            }
            RIP_pb_put(doc->pd, y, 0, kW, row.data());
            RIP_pb_put_mask_packed(m->pixels, y, 0, kW, values.data());
        }
    };
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            sel[size_t(y) * kW + size_t(x)] = Selection(x, y);
            chan[size_t(y) * kW + size_t(x)] = Channel(x, y);
        }
    double ours = 0, peer = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fill();
        e = get_scripted_mask(kMaskCanvasChannel, 1);
        state.ResumeTiming();
        const auto t0 = Clock::now();
        save_mask_from_selection(doc, e, kMaskIntersect, nullptr);
        load_mask_to_selection(doc, get_scripted_mask(kMaskCanvasChannel, 1), kMaskIntersect);
        const auto t1 = Clock::now();
        SaveIntersect(sel.data(), chan.data(), chan2.data(), n);
        LoadIntersect(chan2.data(), sel.data(), sel2.data(), n);
        benchmark::DoNotOptimize(sel2.data());
        benchmark::ClobberMemory();
        peer += std::chrono::duration<double>(Clock::now() - t1).count();
        ours += std::chrono::duration<double>(t1 - t0).count();
    }
    // Both ends agree on a pixel.
    UInt32 probe = 0;
    RIP_pb_get(doc->pd, 1234, 2345, 1, &probe);
    if (UInt8(probe >> 24) != sel2[size_t(1234) * kW + 2345]) state.SkipWithError("the results differ");
    const double pixels = double(state.iterations()) * double(n);
    state.counters["ours_ns"] = ours * 1e9 / pixels;
    state.counters["peer_ns"] = peer * 1e9 / pixels;
    state.counters["ours_over_peer"] = peer > 0 ? ours / peer : 0;
    canvas::main_buffer = nullptr;
    doc->edit_area = nullptr;
    delete_all_friskets(doc);
    dispose_picture(doc);
    install_document_services(nullptr);
}
BENCHMARK(BM_SaveThenLoadIntersectInTurn)
    ->Iterations(SmokeIterations(3))
    ->Unit(benchmark::kMillisecond);

}  // namespace
