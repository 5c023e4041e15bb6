// The layers palette's list of rows against the 16.7 ms of a 60 Hz frame, one thread: a
// document of 40 layers of 400 x 300 with medium thumbnails, all cached before timing.
//   BM_LayerListPage    a full page of 30 rows drawn into a port
//   BM_LayerListScroll  a one-row scroll: the first visible row moved by one and the page drawn
// The counter frame_ratio is the time of one draw over 16.7 ms (below 1 fits in a frame).
#include <benchmark/benchmark.h>

#include <chrono>

#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "commands/menus/MenuUpdate.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/pictures/PictureMaker.h"
#include "palettes/panels/LayerList.h"
#include "palettes/panels/ThumbListSettings.h"
#include "palettes/panels/Thumbnails.h"
#include "platform/qd/QDPorts.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr int kLayers = 40;

struct ListBench {
    canvas* doc = nullptr;
    GWorldPtr world = nullptr;
    Rect area{0, 0, short(30 * 70 + 1), 240};
    CFloThumbList list;
    ListBench() {
        ITileManager::finalize();
        ITileManager::instance()->init_tiles();
        composite_init();
        dont_flo_reset = true;
        doc = make_picture(300, 400, "/tmp/bench-list.lmv", 0x00FFFFFF, false);
        doc->thumbnails = CreateThumbnailContainer();
        for (int i = 0; i < kLayers; ++i) {
            layer* l = make_picture_scrap(300, 400, 0xFF000000);
            l->bounds = Rect{0, 0, 300, 400};
            l->opacity = 0xFFFF;
            l->name = TKVStringUTF8("Layer " + std::to_string(i + 1));
            doc->AppendChild(l);
        }
        canvas::main_buffer = doc;
        FloatersThumbnailModeChange(2);
        NewGWorld(&world, 32, &area);
        SetPort(world);
        list.OnDraw(nullptr, area);  // builds and caches every shown row's thumbnail
    }
    ~ListBench() {
        canvas::main_buffer = nullptr;
        DisposeGWorld(world);
        dispose_picture(doc);
        FloatersThumbnailModeChange(1);
        dont_flo_reset = false;
    }
};

void report(benchmark::State& state, double seconds, long draws) {
    state.counters["frame_ratio"] = seconds / double(draws) / kFrameSeconds;
}

void BM_LayerListPage(benchmark::State& state) {
    ListBench b;
    double seconds = 0;
    long draws = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        b.list.OnDraw(nullptr, b.area);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++draws;
    }
    report(state, seconds, draws);
}
BENCHMARK(BM_LayerListPage)->Unit(benchmark::kMillisecond);

void BM_LayerListScroll(benchmark::State& state) {
    ListBench b;
    double seconds = 0;
    long draws = 0;
    for (auto _ : state) {
        b.doc->first_visible_row = short(b.doc->first_visible_row == 0 ? 1 : 0);
        const auto t0 = std::chrono::steady_clock::now();
        b.list.OnDraw(nullptr, b.area);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++draws;
    }
    report(state, seconds, draws);
}
BENCHMARK(BM_LayerListScroll)->Unit(benchmark::kMillisecond);

}  // namespace
