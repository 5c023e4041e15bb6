// Compositing a view rectangle of a 4096 x 4096 document of 20 raster layers (mixed composite
// methods, opacities and own-mask modes) through the span compositor, against the peer
// library's matching operators on the same pixels in the same process. Single thread.
//   BM_StackComposite     pb_get_composited, one call per row of the view
//   BM_StackPeer          the peer: the base copied, then 20 composites of premultiplied copies
//   BM_StackRatio         both, timed in turn: pixels per second of each and ours / peer
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/HostInfoStorage.h"
#include "document/compositing/Composite.h"
#include "document/pictures/PictureMaker.h"
#include "platform/frameworks/ZoziruvaPigments.h"

#ifdef LUMIVAR_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr short kSide = 4096;
constexpr short kView = 1024;
constexpr short kViewTop = 1536, kViewLeft = 1536;
constexpr int kLayers = 20;

struct Method {
    short method;
    int peer_op;
};

#ifdef LUMIVAR_HAVE_PIXMAN
#define PEER(op) int(PIXMAN_OP_##op)
#else
#define PEER(op) -1
#endif

const Method kMethods[] = {{0, PEER(OVER)},        {4, PEER(MULTIPLY)},    {12, PEER(SCREEN)},
                           {13, PEER(OVERLAY)},    {17, PEER(DARKEN)},     {18, PEER(LIGHTEN)},
                           {19, PEER(DIFFERENCE)}, {14, PEER(SOFT_LIGHT)}, {15, PEER(HARD_LIGHT)}};
const UInt16 kOpacities[] = {0xFFFF, 0xC000, 0x8000};
// Own-mask modes: transparency weights the layer, weights it inverted, or is ignored.
enum OwnMask { kMask, kInvMask, kUnmask };

UInt32 NextRandom(UInt32& state) {
    state = state * 1664525u + 1013904223u;
    return state;
}

struct LayerSpec {
    short method;
    int peer_op;
    UInt16 opacity;
    OwnMask mask;
    std::vector<UInt32> pixels;  // the view rectangle's pixels, row after row
};

struct Stack {
    canvas* doc = nullptr;
    std::vector<UInt32> base;
    std::vector<LayerSpec> layers;

    Stack() {
        ITileManager::finalize();
        ITileManager::instance()->init_tiles();
        HostInfoStorage::absorption_table = Zoziruva::getAbsorptionTable();
        HostInfoStorage::density_table = Zoziruva::getDensityTable();
        composite_init();
        UInt32 state = 2024;
        doc = make_picture(kSide, kSide, "/tmp/bench-stack.lmv", 0x00808080, false);
        base.resize(size_t(kView) * kView);
        for (auto& p : base) p = NextRandom(state) & 0x00FFFFFF;
        for (short y = 0; y < kView; ++y)
            RIP_pb_put(doc->pd, short(kViewTop + y), kViewLeft, kView,
                       base.data() + size_t(y) * kView);
        for (int i = 0; i < kLayers; ++i) {
            const Method& m = kMethods[i % std::size(kMethods)];
            LayerSpec spec{m.method, m.peer_op, kOpacities[i % 3],
                           OwnMask(i % 3 == 2 ? (i / 3) % 3 : kMask),
                           std::vector<UInt32>(size_t(kView) * kView)};
            for (auto& p : spec.pixels) p = NextRandom(state);
            layer* l = make_picture_scrap(kSide, kSide, 0xFF000000);
            l->bounds = Rect{0, 0, kSide, kSide};
            l->composite_method = spec.method;
            l->opacity = spec.opacity;
            l->layer_flags[kLayerOwnMaskUsed] = spec.mask != kUnmask;
            l->layer_flags[kLayerOwnMaskInverted] = spec.mask == kInvMask;
            for (short y = 0; y < kView; ++y)
                RIP_pb_put(l->pd, short(kViewTop + y), kViewLeft, kView,
                           spec.pixels.data() + size_t(y) * kView);
            doc->AppendChild(l);
            layers.push_back(std::move(spec));
        }
    }
};

Stack& TheStack() {
    static Stack s;
    return s;
}

void CompositeOurs(Stack& s, std::vector<UInt32>& out) {
    for (short y = 0; y < kView; ++y)
        pb_get_composited(s.doc, short(kViewTop + y), kViewLeft, kView,
                          out.data() + size_t(y) * kView, false, false, false);
}

constexpr int64_t kPixels = int64_t(kView) * kView;

void BM_StackComposite(benchmark::State& state) {
    Stack& s = TheStack();
    std::vector<UInt32> out(static_cast<size_t>(kPixels));
    for (auto _ : state) {
        CompositeOurs(s, out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

#ifdef LUMIVAR_HAVE_PIXMAN
// The peer's images of the same pixels: each layer premultiplied by its own-mask mode, its
// opacity as a solid mask.
struct Peer {
    std::vector<uint32_t> dst;
    std::vector<std::vector<uint32_t>> src;
    std::vector<pixman_image_t*> src_images, masks;
    pixman_image_t* dst_image = nullptr;

    explicit Peer(const Stack& s) : dst(static_cast<size_t>(kPixels)) {
        for (const LayerSpec& l : s.layers) {
            std::vector<uint32_t> px(static_cast<size_t>(kPixels));
            for (size_t i = 0; i < px.size(); ++i) {
                const uint32_t t = l.pixels[i] >> 24;
                const uint32_t a = l.mask == kMask ? 255u - t : l.mask == kInvMask ? t : 255u;
                auto scale = [a](uint32_t c) { return (c * a + 127u) / 255u; };
                px[i] = (a << 24) | (scale((l.pixels[i] >> 16) & 0xFF) << 16) |
                        (scale((l.pixels[i] >> 8) & 0xFF) << 8) | scale(l.pixels[i] & 0xFF);
            }
            src.push_back(std::move(px));
            src_images.push_back(pixman_image_create_bits(PIXMAN_a8r8g8b8, kView, kView,
                                                          src.back().data(), kView * 4));
            const pixman_color_t c = {0, 0, 0, uint16_t(l.opacity)};
            masks.push_back(l.opacity == 0xFFFF ? nullptr : pixman_image_create_solid_fill(&c));
        }
        dst_image = pixman_image_create_bits(PIXMAN_x8r8g8b8, kView, kView, dst.data(), kView * 4);
    }
    ~Peer() {
        for (auto* i : src_images) pixman_image_unref(i);
        for (auto* m : masks)
            if (m) pixman_image_unref(m);
        pixman_image_unref(dst_image);
    }
    void Run(const Stack& s) {
        std::memcpy(dst.data(), s.base.data(), dst.size() * 4);
        for (size_t i = 0; i < s.layers.size(); ++i)
            pixman_image_composite32(pixman_op_t(s.layers[i].peer_op), src_images[i], masks[i],
                                     dst_image, 0, 0, 0, 0, 0, 0, kView, kView);
    }
};

void BM_StackPeer(benchmark::State& state) {
    Stack& s = TheStack();
    Peer peer(s);
    for (auto _ : state) {
        peer.Run(s);
        benchmark::DoNotOptimize(peer.dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

void BM_StackRatio(benchmark::State& state) {
    Stack& s = TheStack();
    Peer peer(s);
    std::vector<UInt32> out(static_cast<size_t>(kPixels));
    double ours = 0, theirs = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        CompositeOurs(s, out);
        benchmark::DoNotOptimize(out.data());
        const auto t1 = Clock::now();
        peer.Run(s);
        benchmark::DoNotOptimize(peer.dst.data());
        const auto t2 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        theirs += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = double(state.iterations()) * double(kPixels);
    state.counters["ours_px_per_s"] = n / ours;
    state.counters["peer_px_per_s"] = n / theirs;
    state.counters["ours_over_peer"] = theirs / ours;
}
#endif

BENCHMARK(BM_StackComposite)->Unit(benchmark::kMillisecond);
#ifdef LUMIVAR_HAVE_PIXMAN
BENCHMARK(BM_StackPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StackRatio)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
