// Floating a selection against peers, one thread, ours and the peers timed in turn in every
// iteration so that a shared machine's load falls on all alike.
//   BM_FloatInTurn   a soft mask-mode selection over the whole of a 4000 x 3000 image layer
//                    with an impasto depth plane cut into a floater (colour and depth lifted
//                    through the mask, the hole faded, the floater's bounds found), against
//                    (three_stream) a plain kernel over flat copies of the same two planes that
//                    reads the source, reads the mask and writes the result, and (pixman) two
//                    SRC composites of the planes through the mask as an A8 image
// Counters: ours_ns and peer_ns (per pixel of the layer) and ours_over_peer, the ratio of the
// two times (below 1: ours is faster). The peers do only the lifting; ours also cuts the hole
// and keeps the tiled planes, so the pairing is of the operation a user asks for.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "bench/SmokeRun.h"
#include "bench/editing/InTurn.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/FloatSelection.h"
#include "editing/selection/SelectionRecords.h"

#ifdef LUMIVAR_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr short kW = 4000, kH = 3000;

UInt8 MaskAt(int x, int y) { return UInt8((x + y) & 0xFF); }

void BM_FloatInTurn(benchmark::State& state) {
    const bool pixman = state.range(0) != 0;
    ITileManager::finalize();
    ITileManager::instance()->init_tiles();
    ITileManager::instance()->SetPhysicalMemoryUsage(80);
    DocumentServices services{};
    install_selection_document_services(services);
    services.create_impasto_db = [](picture* p) {
        picture_database::new_database(p->dd, p, p->width, p->height, 0x00010000, 0, false, 0, 0);
        return p->dd.valid();
    };
    install_document_services(&services);
    canvas* doc = make_picture(kH, kW, "", 0x00FFFFFF, false);
    canvas::main_buffer = doc;
    layer* l = make_picture_scrap(kH, kW, 0xFF000000);
    l->bounds = {0, 0, kH, kW};
    doc->AppendChild(l);
    picture_database::new_database(l->dd, l, kW, kH, 0x00010000, 0, false, 0, 0);
    std::vector<UInt32> colour(size_t(kW) * kH), depth(size_t(kW) * kH), out(size_t(kW) * kH);
    std::vector<UInt8> mask(size_t(kW) * kH);
    std::vector<UInt32> row(kW);
    for (short y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const size_t i = size_t(y) * kW + size_t(x);
            colour[i] = UInt32(x * 7 + y) & 0x00FFFFFF;
            depth[i] = 0x00010000u | UInt32((x * y) & 0xFFFF);
            mask[i] = MaskAt(x, y);
            row[size_t(x)] = (0x00FFFFFFu & UInt32(x * 3)) | UInt32(MaskAt(x, y)) << 24;
        }
        RIP_pb_put(doc->pd, y, 0, kW, row.data());
    }
    doc->selection_flags[kSelSelectionActive] = 1;
    doc->selection_flags[kSelMaskWithoutPaths] = 1;
    doc->mask_rect = {0, 0, kH, kW};
    auto fill_layer = [&] {
        for (short y = 0; y < kH; ++y) {
            RIP_pb_put(l->pd, y, 0, kW, colour.data() + size_t(y) * kW);
            RIP_pb_put(l->dd, y, 0, kW, depth.data() + size_t(y) * kW);
        }
    };
#ifdef LUMIVAR_HAVE_PIXMAN
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, colour.data(), kW * 4);
    pixman_image_t* srcd = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, depth.data(), kW * 4);
    pixman_image_t* msk = pixman_image_create_bits(PIXMAN_a8, kW, kH,
                                                   reinterpret_cast<uint32_t*>(mask.data()), kW);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, out.data(), kW * 4);
#endif
    double ours = 0, peer = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fill_layer();
        state.ResumeTiming();
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(float_selection(doc, l, false, false, false, false));
        const auto t1 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        if (pixman) {
#ifdef LUMIVAR_HAVE_PIXMAN
            pixman_image_composite32(PIXMAN_OP_SRC, src, msk, dst, 0, 0, 0, 0, 0, 0, kW, kH);
            pixman_image_composite32(PIXMAN_OP_SRC, srcd, msk, dst, 0, 0, 0, 0, 0, 0, kW, kH);
#endif
        } else {
            for (const std::vector<UInt32>* plane : {&colour, &depth}) {
                const UInt32* s = plane->data();
                const UInt8* m = mask.data();
                UInt32* o = out.data();
                for (size_t i = 0, n = size_t(kW) * kH; i < n; ++i)
                    o[i] = (s[i] & 0x00FFFFFFu) | UInt32(std::max<UInt32>(s[i] >> 24, m[i])) << 24;
            }
        }
        peer += std::chrono::duration<double>(Clock::now() - t1).count();
        benchmark::ClobberMemory();
        state.PauseTiming();
        if (auto* f = dynamic_cast<layer*>(doc->floating_picture); f && f != l) {
            remqueue(&f->link);
            f->link = {nullptr, nullptr};
            set_floating_picture(doc, nullptr);
            dispose_picture_scrap(f);
        }
        state.ResumeTiming();
    }
    Report(state, ours, peer, double(kW) * double(kH));
#ifdef LUMIVAR_HAVE_PIXMAN
    for (pixman_image_t* i : {src, srcd, msk, dst}) pixman_image_unref(i);
#endif
    canvas::main_buffer = nullptr;
    dispose_picture(doc);
    install_document_services(nullptr);
}
BENCHMARK(BM_FloatInTurn)
    ->ArgName("pixman")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(SmokeIterations(3))
    ->Unit(benchmark::kMillisecond);

}  // namespace
