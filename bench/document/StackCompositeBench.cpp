// Compositing a view rectangle of a 4096 x 4096 document of 20 raster layers (mixed composite
// methods, opacities and own-mask modes) through the span compositor, against the peer
// library's matching operators on the same pixels in the same process. Single thread.
//   BM_StackComposite     pb_get_composited, one call per row of the view
//   BM_StackPeer          the peer: the base copied, then 20 composites of premultiplied copies
//   BM_StackRatio         both, timed in turn: pixels per second of each and ours / peer
//   BM_NormalStackRatio   the same with every layer normal, against the peer's OVER applied
//                         in bands of rows as the display draws them
//   BM_RedrawRatio/<n>    n x n rectangles, as a redraw asks for them, against the whole view:
//                         time per pixel of the small ones over that of the large one
//   BM_DisplayNormalStackRatio/<cores>  the display's own drawing of the all-normal stack at
//                         100 % (canvas::Image, band by band as the window's span buffer holds
//                         them, each band's tile blocks shared among the thread team as the
//                         program shares them) against the peer's OVER of the same layers in the
//                         same bands, each band's rows shared among as many threads as ours has,
//                         in alternate rounds (AlternateRounds.h: medians, spreads,
//                         peer_over_ours); both sides on the same cores, every thread of the
//                         process pinned to them (SameCores.h, sched_setaffinity), ours on a team
//                         of that size; between the two, untimed by the pair, their memory floor
//                         on the same cores: every plane's rows of each band only read, tile by
//                         tile, in the pieces ours shares (floor_ns, ours_over_floor)
//   BM_DisplayStackRatio  the same for the mixed stack against the peer's operators, both on
//                         the program's team size
//   BM_DisplayRedrawRatio/<n>  n x n rectangles drawn by the display against the whole view
//   BM_ReadOnceRedrawRatio/<n>/<ahead>  their memory bound: the rectangles' rows of every plane
//                         only read, tile by tile, against the whole view read so in the
//                         display's bands; with ahead, rows that many ahead asked for meanwhile
// The peer's bands (kBand rows) keep its destination in cache as our rows keep ours.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Threads/WorkerTeam.h"
#include "LumivarRIPLib/Source/Tiles/HostInfoStorage.h"
#include "bench/AlternateRounds.h"
#include "bench/ProgramThreads.h"
#include "bench/SameCores.h"
#include "bench/SmokeRun.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/pictures/PictureMaker.h"
#include "document/view/DrawPicture.h"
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

    explicit Stack(bool all_normal) {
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
            const Method& m = all_normal ? kMethods[0] : kMethods[i % std::size(kMethods)];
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

// One stack at a time: each holds 20 layers of 4096 x 4096.
Stack& TheStack(bool all_normal = false) {
    static Stack* s = nullptr;
    static bool normal = false;
    if (!s || normal != all_normal) {
        if (s) {
            canvas::main_buffer = nullptr;
            dispose_picture(s->doc);
            delete s;
        }
        s = new Stack(all_normal);
        normal = all_normal;
    }
    return *s;
}

constexpr short kBand = 32;

void CompositeOurs(Stack& s, std::vector<UInt32>& out) {
    for (short y = 0; y < kView; ++y)
        pb_get_composited(s.doc, short(kViewTop + y), kViewLeft, kView,
                          out.data() + size_t(y) * kView, false, false, false);
}

constexpr int64_t kPixels = int64_t(kView) * kView;

// The sides timed in turn in every iteration: each one's seconds in all.
std::vector<double> TimesInTurn(benchmark::State& state,
                                const std::vector<std::function<void()>>& sides) {
    std::vector<double> t(sides.size(), 0.0);
    using Clock = std::chrono::steady_clock;
    for (auto _ : state)
        for (size_t i = 0; i < sides.size(); ++i) {
            const auto t0 = Clock::now();
            sides[i]();
            benchmark::ClobberMemory();
            t[i] += std::chrono::duration<double>(Clock::now() - t0).count();
        }
    return t;
}

// Ours and the other side timed in turn in every iteration: each one's pixels per second and
// the other's time over ours.
template <class Ours, class Other>
void TimeInTurn(benchmark::State& state, Ours ours, Other other, const std::string& name) {
    const std::vector<double> t = TimesInTurn(state, {ours, other});
    const double n = double(state.iterations()) * double(kPixels);
    state.counters["ours_px_per_s"] = n / t[0];
    state.counters[name + "_px_per_s"] = n / t[1];
    state.counters["ours_over_" + name] = t[1] / t[0];
}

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
    void Run(const Stack& s, short band = kView) { Run(s, band, 1); }
    // Band by band, each band's rows shared among threads threads (the calling one among them),
    // as even a share as whole rows make; the copy of the base as the display's first layer
    // pass makes it, row by row with the rest.
    void Run(const Stack& s, short band, int threads) {
        for (short y = 0; y < kView; y = short(y + band)) {
            const short rows = std::min<short>(band, short(kView - y));
#pragma omp parallel for num_threads(threads) schedule(static, 1) if (threads > 1)
            for (int k = 0; k < threads; ++k) {
                const short top = short(y + rows * k / threads), end = short(y + rows * (k + 1) / threads);
                if (top >= end) continue;
                std::memcpy(dst.data() + size_t(top) * kView, s.base.data() + size_t(top) * kView,
                            size_t(end - top) * kView * 4);
                for (size_t i = 0; i < s.layers.size(); ++i)
                    pixman_image_composite32(pixman_op_t(s.layers[i].peer_op), src_images[i], masks[i],
                                             dst_image, 0, top, 0, top, 0, top, kView, short(end - top));
            }
        }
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

void PeerRatio(benchmark::State& state, bool all_normal, short band) {
    Stack& s = TheStack(all_normal);
    Peer peer(s);
    std::vector<UInt32> out(static_cast<size_t>(kPixels));
    TimeInTurn(
        state, [&] { CompositeOurs(s, out); }, [&] { peer.Run(s, band); }, "peer");
}

void BM_StackRatio(benchmark::State& state) { PeerRatio(state, false, kView); }
void BM_NormalStackRatio(benchmark::State& state) { PeerRatio(state, true, kBand); }
#endif

// The base's plane, then each layer's.
std::vector<IPictureDatabase*> Planes(Stack& s) {
    std::vector<IPictureDatabase*> planes{s.doc->pd};
    for (queue* q = s.doc->children.next; q != &s.doc->children; q = q->next)
        planes.push_back(static_cast<picture*>(cruiser::FromLink(q))->pd);
    return planes;
}

// Reads the rectangle's rows of each plane once where they lie in the tiles, plane by plane and
// tile by tile, as the display reads them (view coordinates); with ahead, each tile's rows that
// many ahead are asked for meanwhile.
UInt32 ReadRectOnce(const std::vector<IPictureDatabase*>& planes, short top, short left, short rows,
                    short columns, int ahead = 0) {
    UInt32 acc = 0;
    const int y0 = kViewTop + top, x0 = kViewLeft + left;
    for (IPictureDatabase* db : planes)
        for (int ty = y0; ty < y0 + rows; ty = (ty / 240 + 1) * 240)
            for (int tx = x0; tx < x0 + columns; tx = (tx / 240 + 1) * 240) {
                ITile* t = db->load_tile(short(tx / 240), short(ty / 240), false, false);
                const int n = std::min((tx / 240 + 1) * 240, x0 + columns) - tx;
                const int end = std::min((ty / 240 + 1) * 240, y0 + rows);
                for (int y = ty; y < end; ++y) {
                    const UInt32* p = t->RGetData() + (y % 240) * 240 + tx % 240;
                    if (ahead && y + ahead < end)
                        for (int i = 0; i < n; i += 16) __builtin_prefetch(p + ahead * 240 + i);
                    UInt32 a = 0;
                    for (int i = 0; i < n; ++i) a |= p[i];
                    acc ^= a;
                }
            }
    return acc;
}

// n x n rectangles tiling the view, each drawn by rect(top, left), against the whole view drawn
// by whole(): time per pixel of the small ones over that of the large one.
template <class Rectangle, class Whole>
void SmallOverLarge(benchmark::State& state, short n, std::vector<UInt32>& out, Rectangle rect,
                    Whole whole) {
    double small = 0, large = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (short top = 0; top < kView; top = short(top + n))
            for (short left = 0; left < kView; left = short(left + n)) rect(top, left);
        benchmark::DoNotOptimize(out.data());
        const auto t1 = Clock::now();
        whole();
        benchmark::DoNotOptimize(out.data());
        const auto t2 = Clock::now();
        small += std::chrono::duration<double>(t1 - t0).count();
        large += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["small_over_large_per_px"] = small / large;
}

// The rectangles composited row by row.
void BM_RedrawRatio(benchmark::State& state) {
    Stack& s = TheStack();
    const short n = short(state.range(0));
    std::vector<UInt32> out(static_cast<size_t>(kPixels));
    SmallOverLarge(
        state, n, out,
        [&](short top, short left) {
            for (short y = 0; y < n; ++y)
                pb_get_composited(s.doc, short(kViewTop + top + y), short(kViewLeft + left), n,
                                  out.data() + size_t(top + y) * kView + left, false, false, false);
        },
        [&] { CompositeOurs(s, out); });
}

// The display's bands over the view: as many rows as the span buffer holds at the view's width.
constexpr short kDisplayBand = short(kSpanBufferPixels / kView);

// The whole view read once, tile by tile in the display's bands.
UInt32 ReadViewOnce(const std::vector<IPictureDatabase*>& planes, int ahead = 0) {
    UInt32 acc = 0;
    for (short top = 0; top < kView; top = short(top + kDisplayBand))
        acc ^= ReadRectOnce(planes, top, 0, kDisplayBand, kView, ahead);
    return acc;
}

// The memory bound of the redraw rectangles: reading them once, tile by tile, against reading
// the whole view once in the display's bands; the second argument is how many rows ahead both
// ask for (the display asks for its rows ahead too).
void BM_ReadOnceRedrawRatio(benchmark::State& state) {
    Stack& s = TheStack();
    const std::vector<IPictureDatabase*> planes = Planes(s);
    const short n = short(state.range(0));
    const int ahead = int(state.range(1));
    std::vector<UInt32> out(1);
    SmallOverLarge(
        state, n, out,
        [&](short top, short left) { out[0] ^= ReadRectOnce(planes, top, left, n, n, ahead); },
        [&] { out[0] ^= ReadViewOnce(planes, ahead); });
}

// The pixels of every plane's tiles that meet the view, found once: the floor's threads then
// read them without the tile store's section, as the display's team reads the tiles its thread
// held for it.
struct ViewTiles {
    static constexpr int kFirst = kViewLeft / 240, kAcross = (kViewLeft + kView - 1) / 240 - kFirst + 1;
    static constexpr int kTop = kViewTop / 240, kDown = (kViewTop + kView - 1) / 240 - kTop + 1;
    std::vector<std::vector<const UInt32*>> planes;
    explicit ViewTiles(const std::vector<IPictureDatabase*>& dbs) {
        for (IPictureDatabase* db : dbs) {
            std::vector<const UInt32*> tiles;
            for (int r = 0; r < kDown; ++r)
                for (int c = 0; c < kAcross; ++c)
                    tiles.push_back(db->load_tile(short(kFirst + c), short(kTop + r), false, false)->RGetData());
            planes.push_back(std::move(tiles));
        }
    }
};

// A piece of the view inside one tile read once in every plane, rows that many ahead asked for
// meanwhile (view coordinates).
UInt32 ReadPieceOnce(const ViewTiles& v, short top, short left, short rows, short columns, int ahead) {
    UInt32 acc = 0;
    const int y0 = kViewTop + top, x0 = kViewLeft + left;
    const size_t tile = size_t(y0 / 240 - ViewTiles::kTop) * ViewTiles::kAcross + size_t(x0 / 240 - ViewTiles::kFirst);
    for (const std::vector<const UInt32*>& plane : v.planes)
        for (int y = y0; y < y0 + rows; ++y) {
            const UInt32* p = plane[tile] + (y % 240) * 240 + x0 % 240;
            if (y + ahead < y0 + rows)
                for (int i = 0; i < columns; i += 16) __builtin_prefetch(p + ahead * 240 + i);
            UInt32 a = 0;
            for (int i = 0; i < columns; ++i) a |= p[i];
            acc ^= a;
        }
    return acc;
}

// The whole view read once in the display's bands, each band's tile columns in stretches of
// kStretchRows rows shared among threads threads, as the display shares its blocks.
constexpr short kStretchRows = 48;
UInt32 ReadViewShared(const ViewTiles& tiles, int threads) {
    UInt32 acc = 0;
    std::vector<std::array<short, 4>> pieces;  // top, left, rows, columns
    for (short top = 0; top < kView; top = short(top + kDisplayBand)) {
        const short bottom = std::min<short>(short(top + kDisplayBand), kView);
        pieces.clear();
        for (int ty = top; ty < bottom; ty = ((kViewTop + ty) / 240 + 1) * 240 - kViewTop)
            for (int tx = 0; tx < kView; tx = ((kViewLeft + tx) / 240 + 1) * 240 - kViewLeft) {
                const int tile_end = std::min<int>(((kViewTop + ty) / 240 + 1) * 240 - kViewTop, bottom);
                const int columns = std::min<int>(((kViewLeft + tx) / 240 + 1) * 240 - kViewLeft, kView) - tx;
                for (int y = ty; y < tile_end; y += kStretchRows)
                    pieces.push_back({short(y), short(tx), short(std::min<int>(kStretchRows, tile_end - y)),
                                      short(columns)});
            }
        const int n = int(pieces.size());
#pragma omp parallel for num_threads(threads) schedule(dynamic, 1) reduction(^ : acc) if (threads > 1)
        for (int k = 0; k < n; ++k) {
            const auto& p = pieces[size_t(k)];
            acc ^= ReadPieceOnce(tiles, p[0], p[1], p[2], p[3], 8);
        }
    }
    return acc;
}

// The display's span buffer, aligned as the program's is.
struct SpanBuffer {
    UInt32* p = new (std::align_val_t(64)) UInt32[kSpanBufferPixels];
    ~SpanBuffer() { operator delete[](p, std::align_val_t(64)); }
    UInt32* data() { return p; }
};

// The view shown at 100 %, window coordinates the picture's own.
void ShowAtFullSize(canvas* c) {
    const CFixedPoint2 zero{0, 0};
    const Fixed unit[4] = {0x10000, 0, 0, 0x10000};
    c->transforms.Init(&zero, &zero, 0x10000, unit);
    c->view_scale = 0x10000;
}

// The display's drawing of the rectangle's rows into out (kView pixels a row).
void DisplayRect(Stack& s, short top, short left, short rows, short columns, SpanBuffer& band,
                 UInt32* out) {
    const Rect r{short(kViewTop + top), short(kViewLeft + left), short(kViewTop + top + rows),
                 short(kViewLeft + left + columns)};
    s.doc->Image(band.data(), r, s.doc->transforms, false, nullptr, s.doc);
    for (short y = 0; y < rows; ++y)
        std::memcpy(out + size_t(top + y) * kView + left, band.data() + size_t(y) * columns,
                    size_t(columns) * 4);
}

void DisplayView(Stack& s, SpanBuffer& band, std::vector<UInt32>& out) {
    for (short top = 0; top < kView; top = short(top + kDisplayBand))
        DisplayRect(s, top, 0, std::min<short>(kDisplayBand, short(kView - top)), kView, band,
                    out.data());
}

#ifdef LUMIVAR_HAVE_PIXMAN
// Ours and the peer in alternate rounds of the whole view, drawn band by band, both on cores
// cores (0: the program's team size, the process's cores unpinned).
void DisplayPeerRatio(benchmark::State& state, bool all_normal, int cores) {
    Stack& s = TheStack(all_normal);
    ShowAtFullSize(s.doc);
    Peer peer(s);
    SpanBuffer band;
    std::vector<UInt32> out(static_cast<size_t>(kPixels));
    std::unique_ptr<SameCores> pinned;
    if (cores > 0)
        pinned = std::make_unique<SameCores>(cores);
    else
        UseTheProgramsThreads();
    const int team = WorkerTeam();
    state.counters["team"] = team;
    state.counters["peer_threads"] = team;
    const ViewTiles tiles(Planes(s));
    std::vector<double> floor;
    UInt32 read = 0;
    alternate_rounds_between(
        state, [&] { DisplayView(s, band, out); }, [&] { peer.Run(s, kDisplayBand, team); },
        [&] { floor.push_back(nanoseconds([&] { read ^= ReadViewShared(tiles, team); })); }, 9);
    benchmark::DoNotOptimize(read);
    const RoundsSummary f = summarise_rounds(floor);
    state.counters["floor_ns"] = f.median;
    state.counters["ours_over_floor"] = f.median > 0 ? state.counters["ours_ns"] / f.median : 0;
    // The most peer_over_ours could be: ours only reading.
    state.counters["peer_over_floor"] = f.median > 0 ? state.counters["peer_ns"] / f.median : 0;
    pinned.reset();
    state.counters["band_rows"] = kDisplayBand;
}
void BM_DisplayNormalStackRatio(benchmark::State& state) {
    DisplayPeerRatio(state, true, int(state.range(0)));
}
void BM_DisplayStackRatio(benchmark::State& state) { DisplayPeerRatio(state, false, 0); }
#endif

// The rectangles drawn by the display.
void BM_DisplayRedrawRatio(benchmark::State& state) {
    Stack& s = TheStack();
    ShowAtFullSize(s.doc);
    const short n = short(state.range(0));
    SpanBuffer band;
    std::vector<UInt32> out(static_cast<size_t>(kPixels));
    SmallOverLarge(
        state, n, out,
        [&](short top, short left) { DisplayRect(s, top, left, n, n, band, out.data()); },
        [&] { DisplayView(s, band, out); });
}

BENCHMARK(BM_StackComposite)->Unit(benchmark::kMillisecond);
#ifdef LUMIVAR_HAVE_PIXMAN
BENCHMARK(BM_StackPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StackRatio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalStackRatio)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_RedrawRatio)->Arg(32)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond);
#ifdef LUMIVAR_HAVE_PIXMAN
BENCHMARK(BM_DisplayNormalStackRatio)
    ->Arg(1)
    ->Arg(3)
    ->Arg(6)
    ->Iterations(SmokeIterations(3))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisplayStackRatio)->Iterations(SmokeIterations(1))->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_ReadOnceRedrawRatio)
    ->ArgsProduct({{32, 64, 128, 256}, {0, 8}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisplayRedrawRatio)
    ->Arg(32)
    ->Arg(64)
    ->Arg(128)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond);

}  // namespace
