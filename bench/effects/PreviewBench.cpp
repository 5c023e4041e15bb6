// An effect dialog's live preview refreshed whole: a 400 x 400 preview of a 1600 x 1200
// document of three layers with a rectangle selected, rendered by an identity effect (the
// source loaded into the work map, the effect's rows written, the result composed with the
// document through the selection into the displayed map), against the least road to the same
// pixels: the same rectangle composited once, and that composite only copied.
//   BM_PreviewRefreshInTurn  ours and the peers timed in turn
// Counters: ours_ns, peer_ns and copy_ns (per pixel), ours_over_peer (the refresh over one
// compositing of the rectangle) and ours_over_copy (over copying the composited pixels). The
// identity refresh must show exactly the composited pixels.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "bench/editing/BenchDocument.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionRecords.h"
#include "effects/preview/DialogPreview.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr short kW = 1600, kH = 1200, kSide = 400;

void identity_row(void*, const Rect&, short, UInt32*, short) {}

layer* add_layer(canvas* doc, Rect bounds, UInt32 seed) {
    const short h = short(bounds.bottom - bounds.top), w = short(bounds.right - bounds.left);
    layer* l = make_picture_scrap(h, w, 0);
    l->bounds = bounds;
    l->origin_h = bounds.left;
    l->origin_v = bounds.top;
    l->opacity = 0xFFFF;
    std::vector<UInt32> row(static_cast<size_t>(w));
    for (short y = 0; y < h; ++y) {
        // Half of each layer clear, the rest opaque colours.
        for (short x = 0; x < w; ++x)
            row[size_t(x)] = ((x / 32 + y / 32) & 1 ? 0xFF000000u : 0u) | ((seed + UInt32(x) * 5 + UInt32(y) * 3) & 0xFFFFFF);
        RIP_pb_put(l->pd, y, 0, w, row.data());
    }
    doc->AppendChild(l);
    return l;
}

void BM_PreviewRefreshInTurn(benchmark::State& state) {
    canvas* doc = make_bench_document(kH, kW);
    std::vector<UInt32> row(kW);
    for (short y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) row[size_t(x)] = UInt32(x * 7 + y * 3) & 0x00FFFFFF;
        RIP_pb_put(doc->pd, y, 0, kW, row.data());
    }
    add_layer(doc, {300, 400, 900, 1200}, 0x102030);
    add_layer(doc, {500, 600, 700, 1000}, 0x405060);
    composite_init();
    make_rect_selection(doc, {450, 650, 750, 950}, 0, false);

    const Rect area{0, 0, kH, kW};
    const Rect rect{0, 0, kSide, kSide};
    if (!preview_init(nullptr, doc, &area, &rect, true, false, false)) {
        state.SkipWithError("no preview");
        return;
    }
    preview_set_effect(identity_row, nullptr);
    Rect visible;
    preview_clip_rect(nullptr, &visible, false);
    std::vector<UInt32> composited(size_t(kSide) * kSide), copy(composited.size());
    double ours = 0, peer = 0, copied = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        preview_refresh();
        preview_render_rows(kSide);
        auto t1 = Clock::now();
        composite_start();
        pb_get_composited_bitmap(doc, composited.data(), kSide, kSide, visible);
        auto t2 = Clock::now();
        std::memcpy(copy.data(), composited.data(), composited.size() * 4);
        auto t3 = Clock::now();
        benchmark::DoNotOptimize(copy.data());
        ours += std::chrono::duration<double>(t1 - t0).count();
        peer += std::chrono::duration<double>(t2 - t1).count();
        copied += std::chrono::duration<double>(t3 - t2).count();
    }
    const PreviewState s = preview_state();
    for (size_t i = 0; i < composited.size(); ++i)
        if ((s.shown[i] & 0xFFFFFF) != (composited[i] & 0xFFFFFF)) {
            state.SkipWithError("the identity refresh does not show the composited pixels");
            break;
        }
    const double n = double(state.iterations()) * kSide * kSide;
    state.counters["ours_ns"] = ours * 1e9 / n;
    state.counters["peer_ns"] = peer * 1e9 / n;
    state.counters["copy_ns"] = copied * 1e9 / n;
    state.counters["ours_over_peer"] = ours / peer;
    state.counters["ours_over_copy"] = ours / copied;
    preview_term();
    canvas::main_buffer = nullptr;
    dispose_picture(doc);
    install_document_services(nullptr);
}
BENCHMARK(BM_PreviewRefreshInTurn)->Unit(benchmark::kMillisecond);

}  // namespace
