// Refreshing thumbnails after a stroke against compositing the rows they sample, one thread,
// both timed in turn in every iteration so that a shared machine's load falls on both alike.
//   BM_ThumbnailRefresh/<size>   a 4000 x 3000 document of 10 opaque-and-clear image layers; the
//                                changed flag is set with the fifth layer active (as a stroke's
//                                end does), then that layer's and the document's thumbnails are
//                                asked for at size; against (rows) compositing the same source
//                                rows alone, full width, for the document and reading them for
//                                the layer, with no sampling, checkerboard or cache
// Counters: ours_ms (per refresh), rows_ms, and ours_over_rows, the ratio of the two times.
//   BM_LayersPanelTick           the same document in the Layers panel: after a stroke's end
//                                (the changed flag set) the panel's one-second tick refreshes
//                                the canvas's and the current layer's 256-pixel buttons, and
//                                the panel asks for both pictures again; against a 16.7 ms
//                                display frame
// Counters: tick_ms and tick_over_frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/pictures/PictureMaker.h"
#include "palettes/panels/LayersPanel.h"
#include "palettes/panels/Thumbnails.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr short kW = 4000, kH = 3000;
constexpr int kLayers = 10;

// A kH x kW document of kLayers banded image layers, current, its fifth layer active.
canvas* make_document(std::vector<layer*>& layers) {
    ITileManager::finalize();
    ITileManager::instance()->init_tiles();
    ITileManager::instance()->SetPhysicalMemoryUsage(80);
    DocumentServices services{};
    install_thumbnail_document_services(services);
    install_document_services(&services);
    composite_init();
    canvas* doc = make_picture(kH, kW, "", 0x00FFFFFF, false);
    canvas::main_buffer = doc;
    std::vector<UInt32> row(kW);
    for (int i = 0; i < kLayers; ++i) {
        layer* l = make_picture_scrap(kH, kW, 0xFF000000);
        l->bounds = {0, 0, kH, kW};
        l->opacity = 0xFFFF;
        // Each layer paints a band of its own; the rest stays clear.
        for (short y = short(i * kH / kLayers); y < short((i + 1) * kH / kLayers); ++y) {
            for (int x = 0; x < kW; ++x) row[size_t(x)] = UInt32(x * 7 + y + i) & 0x00FFFFFF;
            RIP_pb_put(l->pd, y, 0, kW, row.data());
        }
        doc->AppendChild(l);
        layers.push_back(l);
    }
    doc->floating_picture = layers[kLayers / 2];
    return doc;
}

void dispose_document(canvas* doc) {
    canvas::main_buffer = nullptr;
    doc->floating_picture = nullptr;
    dispose_picture(doc);
    install_document_services(nullptr);
    CChangesBool::on_set = nullptr;
    ITileManager::finalize();
}

void BM_ThumbnailRefresh(benchmark::State& state) {
    const short size = short(state.range(0));
    std::vector<layer*> layers;
    canvas* doc = make_document(layers);
    layer* active = layers[kLayers / 2];
    const double scale = std::min(double(size) / kH, double(size) / kW);
    const int out_rows = int(std::lround(kH * scale));
    double ours = 0, rows = 0;
    std::vector<UInt32> line(kW);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        doc->changed = true;
        benchmark::DoNotOptimize(doc->thumbnails->Get(static_cast<cruiser*>(active), size));
        benchmark::DoNotOptimize(doc->thumbnails->Get(doc, size));
        const auto t1 = Clock::now();
        double at = 0;
        for (int i = 0; i < out_rows; ++i, at += 1.0 / scale) {
            const short r = std::min<short>(kH - 1, short(std::lround(at)));
            get_wet_combined(active, r, 0, kW, line.data());
            pb_get_composited(doc, r, 0, kW, line.data(), false, false, false);
        }
        benchmark::DoNotOptimize(line.data());
        const auto t2 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        rows += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = ours * 1e3 / n;
    state.counters["rows_ms"] = rows * 1e3 / n;
    state.counters["ours_over_rows"] = rows > 0 ? ours / rows : 0;
    dispose_document(doc);
}
BENCHMARK(BM_ThumbnailRefresh)->Arg(32)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

void BM_LayersPanelTick(benchmark::State& state) {
    std::vector<layer*> layers;
    canvas* doc = make_document(layers);
    layers[kLayers / 2]->selected = 1;
    Layers* panel = Layers::getInstance();
    panel->Initialize();
    // The panel shows every button once before the stroke.
    for (const auto& p : panel->promises()) benchmark::DoNotOptimize(p.getPicture());
    double tick = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        doc->changed = true;
        panel->Tick();
        for (const auto& p : panel->promises()) benchmark::DoNotOptimize(p.getPicture());
        tick += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    const double ms = tick * 1e3 / double(state.iterations());
    state.counters["tick_ms"] = ms;
    state.counters["tick_over_frame"] = ms / 16.7;
    Layers::finalize();
    dispose_document(doc);
}
BENCHMARK(BM_LayersPanelTick)->Unit(benchmark::kMillisecond);

}  // namespace
