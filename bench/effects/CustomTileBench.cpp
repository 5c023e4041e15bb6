// Custom Tile with hexagons of scale 20 over a 4,000 x 3,000 layer, grout not painted and no
// smoothing, so that the run is the grout map and the region fill with its averages (target,
// undo record and finish included), one thread, against OpenCV's connectedComponentsWithStats
// (4-connected) over the same grout map unpacked to bytes, plus the mean colour of every label
// summed from the picture and written to its pixels.
//   BM_CustomTileInTurn  ours and the peer timed in turn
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
#include "effects/generative/CustomTile.h"
#include "effects/generative/TileShapes.h"

#if LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr short kW = 4000, kH = 3000;

void BM_CustomTileInTurn(benchmark::State& state) {
#if LUMIVAR_HAVE_OPENCV
    cv::setNumThreads(1);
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
    const std::vector<UInt32> start = effect_bench_pixels(l);
    ct_settings = CustomTileSettings{};
    ct_settings.using_source = kTileHexagon;
    ct_settings.scale = 20 << 16;
    ct_settings.use_grout = false;
    ct_settings.passes = 0;
    // The peer's grout map: the one the run draws, over the layer's own pixels.
    const Rect area = custom_tile_working_rect(l, Rect{short(l->data_top), short(l->data_left),
                                                       short(l->data_top + kH), short(l->data_left + kW)});
    const int aw = area.right - area.left, ah = area.bottom - area.top, rb = (aw + 7) / 8;
    std::vector<UInt8> map(size_t(rb) * size_t(ah), 0);
    ct_draw_bitset(l, area, map.data(), kTileHexagon);
    cv::Mat tiles(ah, aw, CV_8U);
    for (int y = 0; y < ah; ++y)
        for (int x = 0; x < aw; ++x)
            tiles.at<UInt8>(y, x) = ct_is_bit_set(map.data() + size_t(y) * size_t(rb), x) ? 0 : 255;
    std::vector<UInt32> image(size_t(aw) * size_t(ah));
    double ours = 0, peer = 0;
    for (auto _ : state) {
        effect_bench_restore(l, start);
        ours += nanoseconds([] { do_custom_tile(true); });
        if (emptyqueue(&doc->undo_queue)) state.SkipWithError("Custom Tile did not run");
        dispose_undo_queue(&doc->undo_queue);
        for (int y = 0; y < ah; ++y)
            RIP_pb_get(l->pd, short(area.top + y), area.left, short(aw), image.data() + size_t(y) * size_t(aw));
        peer += nanoseconds([&] {
            cv::Mat labels, stats, centroids;
            const int n = cv::connectedComponentsWithStats(tiles, labels, stats, centroids, 4, CV_32S);
            std::vector<UInt32> sums(size_t(n) * 3, 0);
            for (int y = 0; y < ah; ++y) {
                const int* lab = labels.ptr<int>(y);
                const UInt32* px = image.data() + size_t(y) * size_t(aw);
                for (int x = 0; x < aw; ++x) {
                    UInt32* s = sums.data() + size_t(lab[x]) * 3;
                    s[0] += px[x] >> 16 & 0xFF;
                    s[1] += px[x] >> 8 & 0xFF;
                    s[2] += px[x] & 0xFF;
                }
            }
            std::vector<UInt32> mean(static_cast<size_t>(n));
            for (int k = 1; k < n; ++k) {
                const UInt32 c = UInt32(stats.at<int>(k, cv::CC_STAT_AREA));
                mean[size_t(k)] =
                    (sums[size_t(k) * 3] / c) << 16 | (sums[size_t(k) * 3 + 1] / c) << 8 | sums[size_t(k) * 3 + 2] / c;
            }
            for (int y = 0; y < ah; ++y) {
                const int* lab = labels.ptr<int>(y);
                UInt32* px = image.data() + size_t(y) * size_t(aw);
                for (int x = 0; x < aw; ++x)
                    if (lab[x]) px[x] = (px[x] & 0xFF000000u) | mean[size_t(lab[x])];
            }
            benchmark::DoNotOptimize(image.data());
        });
    }
    report_ours_over_peer(state, ours, peer);
    doc->floating_picture = nullptr;
    canvas::main_buffer = nullptr;
    dispose_picture(doc);
    install_document_services(nullptr);
#else
    state.SkipWithError("built without OpenCV");
#endif
}
BENCHMARK(BM_CustomTileInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(3));

}  // namespace
