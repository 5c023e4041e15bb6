// Drop All against a peer, one thread, ours and the peer timed in turn in every iteration.
//   BM_DropAllInTurn  ten 4000 x 3000 image layers of the normal method, five of them with layer
//                     masks, composited into the background of a document of that size, against
//                     (pixman) ten OVER composites of the same pixels onto one image, the five
//                     masked ones through their masks as A8 images
// Counters: ours_ns and peer_ns (per pixel of one layer) and ours_over_peer, the ratio of the two
// times (below 1: ours is faster). Ours also reads the tiled planes, applies each layer's mask and
// unlinks the layers; the peer works on flat buffers.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "bench/SmokeRun.h"
#include "bench/editing/BenchDocument.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/CompositeServices.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/DropFloaters.h"
#include "editing/selection/SelectionRecords.h"

#ifdef LUMIVAR_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr short kW = 4000, kH = 3000;
constexpr int kLayers = 10;

UInt8 MaskAt(int x, int y) { return UInt8((x * 3 + y) & 0xFF); }
UInt8 AlphaAt(int x, int y, int i) { return UInt8((x + y * 2 + i * 37) & 0xFF); }

void BM_DropAllInTurn(benchmark::State& state) {
    start_bench_tiles_and_services();
    CompositeServices cs{};
    install_selection_composite_services(cs);
    install_composite_services(&cs);
    canvas* doc = make_picture(kH, kW, "", 0x00FFFFFF, false);
    canvas::main_buffer = doc;
    // The layers' rows: colour with a transparency that varies across the picture; pixman takes
    // the same pixels premultiplied, with alpha = 255 - transparency.
    std::vector<UInt32> rows[2], flat[2];
    for (int i = 0; i < 2; ++i) {
        rows[i].resize(size_t(kW) * kH);
        flat[i].resize(size_t(kW) * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const size_t k = size_t(y) * kW + size_t(x);
                const UInt8 t = AlphaAt(x, y, i);
                const UInt32 r = UInt32(x * 7 + i) & 0xFF, g = UInt32(y * 3) & 0xFF, b = 0x80;
                rows[i][k] = UInt32(t) << 24 | r << 16 | g << 8 | b;
                const UInt32 a = 255u - t;
                flat[i][k] = a << 24 | (r * a / 255) << 16 | (g * a / 255) << 8 | (b * a / 255);
            }
    }
    std::vector<UInt8> mask(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) mask[size_t(y) * kW + size_t(x)] = MaskAt(x, y);
    std::vector<UInt32> out(size_t(kW) * kH, 0xFFFFFFFFu);
    auto make_layers = [&] {
        for (int i = 0; i < kLayers; ++i) {
            const Rect r{0, 0, kH, kW};
            layer* l = make_floating_picture(doc, &r, 0xFF000000);
            l->bounds = r;
            l->origin_h = short(-l->data_left);
            l->origin_v = short(-l->data_top);
            l->opacity = 0xFFFF;
            l->layer_flags[kLayerOwnMaskUsed] = 1;
            for (short y = 0; y < kH; ++y)
                RIP_pb_put(l->pd, short(y + l->data_top), l->data_left, kW,
                           rows[i % 2].data() + size_t(y) * kW);
            if (i % 2 == 0 && initialize_layer_mask(l, r, r, 255)) {
                const Rect f = l->mask->GetFullRect();
                for (short y = 0; y < kH; ++y)
                    RIP_pb_put_mask_packed(l->mask->pixels, short(y - f.top), short(-f.left), kW,
                                           mask.data() + size_t(y) * kW);
            }
            doc->AppendChild(l);
        }
    };
#ifdef LUMIVAR_HAVE_PIXMAN
    pixman_image_t* src[2] = {
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, flat[0].data(), kW * 4),
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, flat[1].data(), kW * 4)};
    pixman_image_t* msk =
        pixman_image_create_bits(PIXMAN_a8, kW, kH, reinterpret_cast<uint32_t*>(mask.data()), kW);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, out.data(), kW * 4);
#endif
    double ours = 0, peer = 0;
    for (auto _ : state) {
        state.PauseTiming();
        make_layers();
        state.ResumeTiming();
        const auto t0 = Clock::now();
        drop_all(doc, false);
        const auto t1 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
#ifdef LUMIVAR_HAVE_PIXMAN
        for (int i = 0; i < kLayers; ++i)
            pixman_image_composite32(PIXMAN_OP_OVER, src[i % 2], i % 2 == 0 ? msk : nullptr, dst, 0,
                                     0, 0, 0, 0, 0, kW, kH);
#endif
        peer += std::chrono::duration<double>(Clock::now() - t1).count();
        benchmark::ClobberMemory();
    }
    const double n = double(state.iterations()) * double(kW) * double(kH);
    state.counters["ours_ns"] = ours * 1e9 / n;
#ifdef LUMIVAR_HAVE_PIXMAN
    state.counters["peer_ns"] = peer * 1e9 / n;
    if (peer > 0) state.counters["ours_over_peer"] = ours / peer;
    for (pixman_image_t* i : {src[0], src[1], msk, dst}) pixman_image_unref(i);
#endif
    canvas::main_buffer = nullptr;
    dispose_picture(doc);
    install_composite_services(nullptr);
    install_document_services(nullptr);
}
BENCHMARK(BM_DropAllInTurn)->Iterations(SmokeIterations(2))->Unit(benchmark::kMillisecond);

}  // namespace
