// Dabs of the built-in Glow and Blur brushes painted by our engine into a 4096 x 4096 layer of
// varied pixels, each through the dab output as a stroke places it (Glow's runs through the
// engine's pen store and its vector procedure, Blur through its own store and the picture
// suite's rows), against libmypaint 1.6's draw_dab of the same radius at the same centres on a
// fresh surface of its own (hardness 0.5, opacity 0.5), in the same process and one thread each. Radii 8, 32 and 128.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "bench/OursOverPeer.h"
#include "bench/brushes/DabPath.h"
#include "bench/brushes/LayerHost.h"
#include "bench/brushes/PeerDabs.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushSuite.h"
#include "brushes/engine/pen/PenConstruction.h"
#include "plugins/builtin/GlowBrush/GlowVectors.h"
#include "plugins/builtin/ReliefBrush/ReliefStores.h"
#include "plugins/builtin/brushframe/BrushFrame.h"


namespace {

constexpr SInt16 kSide = 4096;
constexpr UInt32 kColour = 0x00C04020;

EngineTestHost& host() {
    EngineTestHost& h = layer_host(kSide);
    h.fore_rgb_color = kColour;
    return h;
}

// The picture suite a store plug-in reads and writes through, over the engine's own host calls.
ZVTPictureSuite engine_pictures() {
    ZVTPictureSuite s{};
    s.TouchCanvas = []() -> AIErr {
        if (glbFunc.zvtTouchCanvas) glbFunc.zvtTouchCanvas();
        return kNoErr;
    };
    s.TouchRect = [](const PFloaterRect* r, void* pic, int16_t plane) -> AIErr {
        Rect rect{r->top, r->left, r->bottom, r->right};
        return glbFunc.zvtTouchRect ? glbFunc.zvtTouchRect(&rect, static_cast<picture*>(pic), plane) : kNoErr;
    };
    s.GetPictureSize = [](void* pic, int16_t* h, int16_t* w) -> AIErr {
        return glbFunc.zvtGetPictureSize(static_cast<picture*>(pic), h, w);
    };
    s.GetPictureRow = [](void* pic, ZVTPlaneType p, int16_t row, int16_t col, int16_t n, uint32_t* out) -> AIErr {
        return glbFunc.zvtGetPictureRow(static_cast<picture*>(pic), PictureLayerType(p), row, col, n, out);
    };
    // The benchmark's host writes no rows for the engine; its one layer is written directly.
    s.PutPictureRow = [](void*, ZVTPlaneType, int16_t row, int16_t col, int16_t n, const uint32_t* in) -> AIErr {
        RIP_pb_put(host().databases[0], row, col, n, in);
        return kNoErr;
    };
    return s;
}
AIBlockSuite heap_blocks() {
    AIBlockSuite b{};
    b.AllocateBlock = [](int32_t size, void** out) -> AIErr {
        *out = std::malloc(size_t(size));
        return *out ? kNoErr : kOutOfMemoryErr;
    };
    b.DisposeBlock = [](void* block) -> AIErr {
        std::free(block);
        return kNoErr;
    };
    return b;
}


// Varied pixels, so that the blur has edges to soften.
void varied_layer() {
    std::vector<UInt32> row(kSide);
    for (SInt16 y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) row[size_t(x)] = (UInt32(x * 7 + y * 13) * 2654435761u) & 0x00FFFFFF;
        RIP_pb_put(host().databases[0], y, 0, kSide, row.data());
    }
}

// The round brush of the radius with the plug-in's procedure in place of the method's.
void plugin_brush(double radius, bool glow) {
    static const ZVTPictureSuite pictures = engine_pictures();
    static const AIBlockSuite blocks = heap_blocks();
    static AIBrushSuite brushes{};
    BrushEngine_zvtBrushInit(&brushes);
    builtin_brush_frame::g.block = &blocks;
    builtin_brush_frame::g.brush = &brushes;
    builtin_brush_frame::g.picture = &pictures;
    builtin_brush_frame::brush_suite = &brushes;
    use_round_brush(host(), radius, kColour);
    build_brush(nullptr, nullptr);
    if (glow) {
        set_vector_proc(glow_brush::glow_vector, 1);
    } else {
        builtin_brush_frame::allocate_rows(relief_brush::rows);
        set_store_proc(relief_brush::blur_store);
    }
}


void BM_PluginDabsVersusPeer(benchmark::State& state) {
    omp_set_num_threads(1);
    const double radius = double(state.range(0));
    const bool glow = state.range(1) == 0;
    varied_layer();
    plugin_brush(radius, glow);
    const std::vector<DabCentre> dabs = lissajous(radius <= 8 ? 8000 : radius <= 32 ? 2000 : 300);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        ours += paint_dabs(dabs);
#ifdef LUMIVAR_HAVE_MYPAINT
        theirs += paint_peer_dabs(kSide, dabs, radius);
#endif
    }
    if (!glow) builtin_brush_frame::free_rows(relief_brush::rows);
    set_store_proc(nullptr);
    report_ours_over_peer(state, ours, theirs);
    state.counters["dabs"] = double(dabs.size());
}

}  // namespace

// Arguments: the radius in pixels, then 0 for Glow and 1 for Blur.
BENCHMARK(BM_PluginDabsVersusPeer)
    ->ArgsProduct({{8, 32, 128}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
