// The dabs that move the picture's own pixels, and the rake. Drop (interpolated), hard drop and
// comb dabs of radii 16 and 64 painted through the dab output into a 4096 x 4096 layer from the
// same deterministic sub-pixel centres as the dab output benchmark, against plain opacity dabs
// ("pen_opacity") on the same centres in the same run: "time_over_opacity". And a 30-bristle
// rake stroke against libmypaint 1.6's draw_dab painting as many dabs of the bristles' radius at
// the same places, when it is found: "time_over_peer". Tiles are touched as the program touches
// them, without undo; the layer's rows and pixels are read and written through host entries of
// the benchmark's own over the layer's tiles, its interpolated samples through the program's.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "bench/SmokeRun.h"
#include "bench/brushes/DabPath.h"
#include "bench/brushes/LayerHost.h"
#include "bench/brushes/PeerDabs.h"
#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/ClassicBristles.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/PictureAccessHostFunctions.h"
#include "brushes/engine/StrokeEntries.h"
#include "brushes/engine/pen/PenConstruction.h"
#include "document/layers/Cruiser.h"
#include "editing/resample/DocumentPictureAccess.h"
#include "editing/resample/ResampleKernels.h"

namespace {

constexpr SInt16 kSide = 4096;
constexpr UInt32 kColour = 0x00C04020;

enum Kind { kDrop, kHardDrop, kComb };

IPictureDatabase* layer() { return EngineTestHost::current->databases[0]; }
SInt32 inside(SInt32 v) { return std::clamp<SInt32>(v, 0, kSide - 1); }

SInt16 get_row(picture*, PictureLayerType, SInt16 row, SInt16 col, SInt16 n, UInt32* out) {
    RIP_pb_get(layer(), row, col, n, out);
    return 0;
}
SInt16 get_rows(picture*, PictureLayerType, SInt16 row, SInt16 rows, SInt16 col, SInt16 n, UInt32* out) {
    layer()->pb_get_block(row, col, rows, n, out);
    return 0;
}
SInt16 put_row(picture*, PictureLayerType, SInt16 row, SInt16 col, SInt16 n, UInt32* in) {
    RIP_pb_put(layer(), row, col, n, in);
    return 0;
}
SInt16 put_rows(picture*, PictureLayerType, SInt16 row, SInt16 rows, SInt16 col, SInt16 n,
                UInt32* in) {
    layer()->pb_put_block(row, col, rows, n, in);
    return 0;
}
SInt16 get_pixel(picture*, PictureLayerType, UInt32* out, SInt16 h, SInt16 v) {
    *out = layer()->GetPixel(SInt16(inside(v)), SInt16(inside(h)));
    return 0;
}
// The program's own interpolated reads (bicubic, through the resampler), on a document picture
// that holds the benchmark's layer as its colour plane: the road a drop dab waits on.
picture* layer_picture() {
    static picture* p = [] {
        InstallMipServices();
        init_cubic_tables();
        auto* pic = new picture;  // kept for the run: its handle would dispose the layer
        pic->pd.set(layer());
        pic->width = pic->height = kSide;
        return pic;
    }();
    return p;
}
const LumivarGlobalFunctions& program_reads() {
    static const LumivarGlobalFunctions f = [] {
        LumivarGlobalFunctions g{};
        fill_picture_access_host_functions(g);
        return g;
    }();
    return f;
}
SInt16 get_interp(picture*, PictureLayerType plane, UInt32* out, SInt32 h, SInt32 v) {
    return program_reads().zvtGetPicturePixelInterp(layer_picture(), plane, out, h, v);
}
SInt16 get_interp_run(picture*, PictureLayerType plane, SInt16 n, const SInt32* h, const SInt32* v, UInt32* out) {
    return program_reads().zvtGetPicturePixelsInterp(layer_picture(), plane, n, h, v, out);
}
SInt16 touch_rect(Rect* r, picture*, SInt16) {
    const SInt32 top = std::max<SInt32>(r->top, 0), left = std::max<SInt32>(r->left, 0);
    const SInt32 bottom = std::min<SInt32>(r->bottom, kSide), right = std::min<SInt32>(r->right, kSide);
    for (SInt32 row = top / 240; bottom > top && row <= (bottom - 1) / 240; ++row)
        for (SInt32 col = left / 240; right > left && col <= (right - 1) / 240; ++col)
            glbFunc.touch_tile(layer(), SInt16(col), SInt16(row), false, nullptr);
    return 0;
}

EngineTestHost& host() {
    EngineTestHost& h = layer_host(kSide);
    h.fore_rgb_color = kColour;
    h.program_touch = true;
    h.undo_saving = false;
    h.main_drawing_undo = nullptr;
    h.clone_buf_height() = h.clone_buf_width() = 160;
    glbFunc.zvtGetPictureRow = get_row;
    glbFunc.zvtGetPictureRows = get_rows;
    glbFunc.zvtPutPictureRow = put_row;
    glbFunc.zvtPutPictureRows = put_rows;
    glbFunc.zvtGetPicturePixel = get_pixel;
    glbFunc.zvtGetPicturePixelInterp = get_interp;
    glbFunc.zvtGetPicturePixelsInterp = get_interp_run;
    glbFunc.zvtTouchRect = touch_rect;
    return h;
}

void set_brush(EngineTestHost& h, double radius, Kind kind, bool plain) {
    BrushDefinition& b = h.bdef;
    plain_round_brush(b, float(radius), plain ? 2 : kind == kDrop ? 17 : kind == kHardDrop ? 26 : 2, 0);
    update_transform();
    set_pen_type();
    build_brush(nullptr, nullptr);
    if (!plain && kind == kComb) set_comb_brush_type();
    // build_brush sizes the work buffers from the pen table; the smears need the whole dab.
    allocate_brush_buffers();
    set_brush_state_cur_color(kColour);
    h.stroke_direc = 0x8000;  // half a radian
}

// FNV-1a over the layer's pixels, row by row: equal before and after a change that keeps every
// pixel.
UInt32 layer_hash() {
    std::vector<UInt32> row(kSide);
    UInt32 h = 2166136261u;
    for (SInt16 r = 0; r < kSide; ++r) {
        RIP_pb_get(layer(), r, 0, kSide, row.data());
        for (UInt32 p : row)
            for (int shift = 0; shift < 32; shift += 8) h = (h ^ ((p >> shift) & 0xFF)) * 16777619u;
    }
    return h;
}

void BM_SmearDabs(benchmark::State& state) {
    omp_set_num_threads(1);
    const Kind kind = Kind(state.range(0));
    const double radius = double(state.range(1));
    const std::vector<DabCentre> dabs = lissajous(radius <= 16 ? 20000 : 4000);
    double ours = 0, opacity = 0;
    UInt32 hash = 0;
    for (auto _ : state) {
        state.PauseTiming();
        EngineTestHost& h = host();
        set_brush(h, radius, kind, false);
        state.ResumeTiming();
        ours += paint_dabs(dabs);
        state.PauseTiming();
        hash = hash * 31u + layer_hash();
        set_brush(h, radius, kind, true);
        state.ResumeTiming();
        opacity += paint_dabs(dabs);
    }
    const double n = double(state.iterations()) * double(dabs.size());
    state.counters["ours_ns_per_dab"] = ours / n * 1e9;
    state.counters["opacity_ns_per_dab"] = opacity / n * 1e9;
    state.counters["time_over_opacity"] = ours / opacity;
    // What the smears left, as a number a run with the same filter gives again.
    state.SetLabel("hash " + std::to_string(hash));
}

// A wavy stroke of 400 points across the layer.
std::vector<BrushSavePnt> rake_path() {
    std::vector<BrushSavePnt> out;
    for (int i = 0; i <= 400; ++i) {
        const double t = double(i) / 400;
        out.push_back({SInt32((300 + 3400 * t) * 65536), SInt32((2048 + 800 * std::sin(5 * t)) * 65536),
                       i * 2, 0x10000, 0, 0, 0, 0});
    }
    return out;
}

void rake_brush(EngineTestHost& h) {
    BrushDefinition& b = h.bdef;
    plain_round_brush(b, 2.0f, 2, 0);
    b.stroke_type = 2;
    b.njitter = 30;
    b.bristle_scale = 8.0f;
    b.contact_angle = 1.5708f;
    b.turn = 0.0f;
    b.advance = 0.25f;
    update_transform();
    set_pen_type();
    build_brush(nullptr, nullptr);
    set_brush_state_cur_color(kColour);
}

double run_rake(const std::vector<BrushSavePnt>& path) {
    EngineTestHost& h = host();
    StrokeParams params{};
    params.direc = &h.stroke_direc;
    StructuredCloneParams clone{};
    const auto t0 = std::chrono::steady_clock::now();
    run_stroke(path, params, clone);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}


void BM_RakeStroke(benchmark::State& state) {
    omp_set_num_threads(1);
    EngineTestHost& h = host();
    init_bristles();
    rake_brush(h);
    const std::vector<BrushSavePnt> path = rake_path();
    // The dabs the stroke lays, and where: the peer lays as many at the same centres.
    h.dab_rects.clear();
    run_rake(path);
    std::vector<DabCentre> centres;
    for (const Rect& r : h.dab_rects) centres.push_back({(r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0});
    double ours = 0, peer = 0;
    for (auto _ : state) {
        h.dab_rects.clear();
        ours += run_rake(path);
#ifdef LUMIVAR_HAVE_MYPAINT
        peer += paint_peer_dabs(kSide, centres, 2.0);
#endif
    }
    const double n = double(state.iterations());
    state.counters["dabs"] = double(centres.size());
    state.counters["ours_ms_per_stroke"] = ours / n * 1e3;
    if (peer > 0) {
        state.counters["peer_ms_per_stroke"] = peer / n * 1e3;
        state.counters["time_over_peer"] = ours / peer;
    }
}

}  // namespace

// First argument: drop, hard drop or comb; second: the radius in pixels.
BENCHMARK(BM_SmearDabs)
    ->ArgsProduct({{kDrop, kHardDrop, kComb}, {16, 64}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(2));
BENCHMARK(BM_RakeStroke)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(3));
