// Dabs of a plain round brush (the "Rounded" tip, opacity method) painted into a 4096 x 4096
// layer by our engine and, when it is found, by libmypaint 1.6 (hardness 0.5 gives the same
// falloff), from the same deterministic list of sub-pixel centres on a Lissajous path, in the
// same process and one thread each. The pen table's build is measured on its own.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/DabOutput.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/StrokeEntries.h"
#include "brushes/engine/pen/DabShapes.h"
#include "brushes/engine/pen/PenConstruction.h"

#ifdef LUMIVAR_HAVE_MYPAINT
extern "C" {
#include <libmypaint/mypaint-fixed-tiled-surface.h>
#include <libmypaint/mypaint-surface.h>
}
#endif

namespace {

constexpr SInt16 kSide = 4096;
constexpr UInt32 kColour = 0x00C04020;

struct Centre {
    double x, y;
};

// The same dabs for both engines: n sub-pixel centres along a closed Lissajous curve.
std::vector<Centre> lissajous(int n) {
    std::vector<Centre> out(n);
    for (int i = 0; i < n; ++i) {
        const double t = 2 * M_PI * i / n;
        out[i] = {2048.0 + 1700.0 * std::sin(3 * t + 0.5) + 0.37,
                  2048.0 + 1700.0 * std::sin(4 * t) + 0.61};
    }
    return out;
}

// Pixels whose centres lie inside the dab's circle, the same count for both engines.
double covered_pixels(const std::vector<Centre>& dabs, double r) {
    double total = 0;
    for (const Centre& c : dabs) {
        const int x0 = int(std::floor(c.x - r)), x1 = int(std::ceil(c.x + r));
        const int y0 = int(std::floor(c.y - r)), y1 = int(std::ceil(c.y + r));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const double dx = x + 0.5 - c.x, dy = y + 0.5 - c.y;
                if (dx * dx + dy * dy <= r * r) total += 1;
            }
    }
    return total;
}

int dab_count(double radius) { return radius <= 16 ? 20000 : radius <= 64 ? 4000 : 1000; }

// A host of the benchmark's own around one layer of the tile store.
struct BenchHost {
    BrushStateRec BSR;
    BrushDefinition bdef{}, built_bdef{};
    BrushStoreProc storeproc = nullptr;
    BrushColorModifyProc cmp = nullptr, standard_cmp = nullptr;
    CBrushGlobals* brush_globals = nullptr;
    CBrush** brushes = nullptr;
    aa_pen** pen_vector = nullptr;
    Handle grain_body = nullptr, color_set = nullptr;
    SInt16 shorts[64] = {};
    double clone_src[8] = {}, clone_dest[8] = {};
    SInt16 clone_points[4][8] = {};
    Rect wellbuf_rect{0, 0, 0, 0};
    UInt32 fore_hsv = 0, fore_rgb = kColour, back_rgb = 0x00FFFFFF, timestamp = 0;
    UInt8 bytes[8] = {};
    SInt32 cur_radius = 0x40000, direc = 0, vpower = 0x10000, vscale = 0x10000;
    UInt32 last_dab_color = kColour;
    void* ramp = nullptr;
    picture* clone_source = nullptr;
    picture* drawing = nullptr;
    canvas* document = nullptr;
    mask_entry* mask = nullptr;
    void* undo = nullptr;
    void* liquid[3] = {};
    SInt32 soften = 0;
    IPictureDatabase* layer = nullptr;
    int marker = 0;

    static BenchHost* current;
    void bind();
};
BenchHost* BenchHost::current = nullptr;

BenchHost& BH() { return *BenchHost::current; }

SInt16 size_of(picture*, SInt16* h, SInt16* w) {
    *h = kSide;
    *w = kSide;
    return 0;
}
void nothing() {}
void nothing_rect(Rect*, SInt16, bool) {}
void nothing_alert(SInt16) {}
bool enough(UInt64) { return true; }
bool no_pattern(picture*, SInt16*, SInt16*) { return false; }
IPictureDatabase* database(picture*, SInt16 plane) { return plane == 0 ? BH().layer : nullptr; }
bool no_undo(picture*, IPictureDatabase** u) {
    *u = nullptr;
    return false;
}
bool touch(IPictureDatabase* db, SInt16 col, SInt16 row, bool, IPictureDatabase*) {
    return db->load_tile(col, row, true, false) == nullptr;
}
SInt16 org(cruiser*) { return 0; }
SInt16 mode_anywhere(picture*) { return 1; }
UInt32 white(picture*) { return 0x00FFFFFF; }
mask_entry* no_mask(canvas*) { return nullptr; }
SInt16 kind0(mask_entry*) { return 0; }
bool no_depth(picture*) { return false; }
bool flat(UInt16, bool) { return false; }
void nothing_title(unsigned char*) {}
void nothing_update(canvas*, Rect*, void*) {}

void BenchHost::bind() {
    current = this;
    LumivarGlobalContext c{};
    c.color_set_handle = &color_set;
    c.n_colors_in_set = &shorts[3];
    c.clone_src = clone_src;
    c.clone_dest = clone_dest;
    SInt16** shortptrs[] = {&c.clone_awaiting, &c.clone_delta_h, &c.clone_delta_v};
    for (int i = 0; i < 3; ++i) *shortptrs[i] = &shorts[6 + i];
    c.clone_org_h = clone_points[0];
    c.clone_org_v = clone_points[1];
    c.clone_dest_h = clone_points[2];
    c.clone_dest_v = clone_points[3];
    c.master_clone_delta_h = &shorts[13];
    c.master_clone_delta_v = &shorts[14];
    c.clone_cnt = &shorts[15];
    c.clone_max = &shorts[16];
    c.clone_following = &bytes[0];
    c.grain_x_offset = &shorts[18];
    c.grain_y_offset = &shorts[19];
    c.grain_ncols = &shorts[20];
    c.grain_nrows = &shorts[21];
    c.grain_x_ncols = &shorts[22];
    c.grain_row_org = &shorts[23];
    c.grain_col_org = &shorts[24];
    c.gGrainMin = &shorts[25];
    c.gGrainMax = &shorts[26];
    c.gGrainMedian = &shorts[27];
    c.penpic_nrows = &shorts[28];
    c.penpic_ncols = &shorts[29];
    c.n_rad_steps = &shorts[30];
    c.n_ang_steps = &shorts[31];
    c.n_squeeze_steps = &shorts[32];
    c.clone_buf_height = &shorts[33];
    c.clone_buf_width = &shorts[34];
    c.wellbuf_rect = &wellbuf_rect;
    c.fore_hsv_color = &fore_hsv;
    c.fore_rgb_color = &fore_rgb;
    c.back_rgb_color = &back_rgb;
    c.nvector = &shorts[39];
    c.draw_extents_timestamp = &timestamp;
    c.main_rsrcid = &shorts[42];
    c.application_rsrcid = &shorts[43];
    c.preserve_transparency = &bytes[1];
    c.pick_up_underlying_color = &bytes[2];
    c.cur_radius = &cur_radius;
    c.last_dab_color = &last_dab_color;
    c.stroke_direc = &direc;
    c.sample_ramp = &ramp;
    c.standard_colormodifyproc = &standard_cmp;
    c.colormodifyproc = &cmp;
    c.storeproc = &storeproc;
    c.fBrushGlobals = &brush_globals;
    c.pen_vector = &pen_vector;
    c.grain_body = &grain_body;
    c.fBrushes = &brushes;
    c.clone_source = &clone_source;
    c.main_drawing_picture = &drawing;
    c.main_drawing_buffer = &drawing;
    c.main_buffer = &document;
    c.main_drawing_mask = &mask;
    c.main_drawing_undo = &undo;
    c.BSR = &BSR;
    c.bdef = &bdef;
    c.built_bdef = &built_bdef;
    c.gRowVal1 = &liquid[0];
    c.gScanBuf = &liquid[1];
    c.gSoftenBuf = &liquid[2];
    c.gSoftenBufSize = &soften;
    c.replaying_stroke = &bytes[3];
    c.vpower = &vpower;
    c.vscale = &vscale;
    LumivarGlobalFunctions f{};
    f.zvtTouchCanvas = nothing;
    f.zvtGetPictureSize = size_of;
    f.output_point_update = nothing_rect;
    f.stop_alert = nothing_alert;
    f.build_brush_notify_change = nothing;
    f.try_reuse_dab_from_current_variant = nothing;
    f.set_wait_cursor = nothing;
    f.set_arrow_cursor = nothing;
    f.wk_start = nothing_title;
    f.wk_done = nothing;
    f.wk_fraction = flat;
    f.RIP_memory_prep = enough;
    f.get_pattern = no_pattern;
    f.get_picture_database = database;
    f.get_undo_database = no_undo;
    f.touch_tile = touch;
    f.GetOrgX = org;
    f.GetOrgY = org;
    f.get_drawing_mode = mode_anywhere;
    f.get_paper_color = white;
    f.get_selected_mask = no_mask;
    f.get_mask_kind = kind0;
    f.depth_database_valid = no_depth;
    f.start_undo_stroke_start = nothing;
    f.finish_batch_draw = nothing;
    f.Lumivar_draw_picture = nothing_update;
    BEInit(c, f);
    drawing = reinterpret_cast<picture*>(&marker);
}

// The processor, the layer and the host, made once for the whole run.
BenchHost& host() {
    static BenchHost* h = [] {
        RIP_init();
        auto* b = new BenchHost;
        b->layer = RIP_instance()->CreatePictureDatabase(kSide, kSide, 0x00FFFFFF, 0, 0, 0);
        b->shorts[30] = b->shorts[31] = b->shorts[32] = 1;
        b->bind();
        rip = RIP_instance();
        return b;
    }();
    BenchHost::current = h;
    return *h;
}

// The plain round brush of a radius: circular dab, Rounded tip, opacity method at 0.5.
void set_round_brush(double radius) {
    BrushDefinition& b = host().bdef;
    b.dab_type = kDabCircular;
    b.profile = kProfileRounded;
    b.pen_type = 2;
    b.stroke_type = 0;
    b.radius = float(radius);
    b.min_radius_fraction = 1.0f;
    b.radius_log = 1.01f;
    b.thinness = 1.0f;
    b.base_angle = 0;
    b.opacity = 0.5f;
    b.grain = 1.0f;
    b.resat = 1.0f;
    b.bleed = 0;
    b.jitter = 0;
    b.advance = 0.1f;
    b.min_advance = 0;
    b.radius_animator = b.angle_animator = b.opacity_animator = b.grain_animator = 1;
    b.depth_animator = 1;
    b.z_drawing_mask = 1;
    b.behavior_flags = 0;
    update_transform();
    set_pen_type();
    set_brush_state_cur_color(kColour);
}

void BM_PenTableBuild(benchmark::State& state) {
    const double radius = state.range(0) / 10.0;
    set_round_brush(radius);
    for (auto _ : state) {
        benchmark::DoNotOptimize(build_brush(nullptr, nullptr));
    }
    state.counters["pens"] = host().shorts[39];
}

// Our engine: every dab through the dab output (pen choice, colour, opacity, wrap, store).
double paint_ours(const std::vector<Centre>& dabs) {
    StrokeParams params{};
    StructuredCloneParams clone{};
    BrushSavePnt p{0, 0, 0, 0x10000, 0, 0, 0, 0};
    BrushTrackingState s{&p, 0, 0x10000, 0};
    const auto t0 = std::chrono::steady_clock::now();
    for (const Centre& c : dabs) {
        p.h = SInt32(c.x * 65536);
        p.v = SInt32(c.y * 65536);
        output_point(&s, params, clone);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

#ifdef LUMIVAR_HAVE_MYPAINT
MyPaintFixedTiledSurface* peer_surface() {
    static MyPaintFixedTiledSurface* s = mypaint_fixed_tiled_surface_new(kSide, kSide);
    return s;
}

double paint_peer(const std::vector<Centre>& dabs, double radius) {
    MyPaintSurface* s = mypaint_fixed_tiled_surface_interface(peer_surface());
    const float r = ((kColour >> 16) & 0xFF) / 255.0f, g = ((kColour >> 8) & 0xFF) / 255.0f,
                b = (kColour & 0xFF) / 255.0f;
    const auto t0 = std::chrono::steady_clock::now();
    mypaint_surface_begin_atomic(s);
    for (const Centre& c : dabs)
        mypaint_surface_draw_dab(s, float(c.x), float(c.y), float(radius), r, g, b, 0.5f, 0.5f,
                                 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    MyPaintRectangle roi;
    mypaint_surface_end_atomic(s, &roi);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
#endif

void report(benchmark::State& state, double ours, double peer, double dabs, double pixels) {
    state.counters["ours_ns_per_dab"] = ours / dabs * 1e9;
    state.counters["ours_Mpx_per_s"] = pixels / ours / 1e6;
    if (peer > 0) {
        state.counters["peer_ns_per_dab"] = peer / dabs * 1e9;
        state.counters["peer_Mpx_per_s"] = pixels / peer / 1e6;
        state.counters["time_ours_over_peer"] = ours / peer;
    }
}

void BM_DabsVersusPeer(benchmark::State& state) {
    omp_set_num_threads(1);
    const double radius = state.range(0) / 10.0;
    set_round_brush(radius);
    build_brush(nullptr, nullptr);
    const std::vector<Centre> dabs = lissajous(dab_count(radius));
    const double pixels = covered_pixels(dabs, radius);
    double ours = 0, peer = 0, passes = 0;
    for (auto _ : state) {
        ours += paint_ours(dabs);
#ifdef LUMIVAR_HAVE_MYPAINT
        peer += paint_peer(dabs, radius);
#endif
        passes += 1;
    }
    report(state, ours, peer, passes * double(dabs.size()), passes * pixels);
}

// One stroke through the three stroke entries; the peer draws its dabs at the same spacing
// along the same path.
void BM_StrokeVersusPeer(benchmark::State& state) {
    omp_set_num_threads(1);
    const double radius = state.range(0) / 10.0;
    set_round_brush(radius);
    build_brush(nullptr, nullptr);
    const std::vector<Centre> path = lissajous(4000);
    const double spacing = dab_spacing(0x10000, 0) / 65536.0;
    std::vector<Centre> dabs{path[0]};
    double carried = 0;
    for (size_t i = 1; i < path.size(); ++i) {
        const double dx = path[i].x - path[i - 1].x, dy = path[i].y - path[i - 1].y;
        const double d = std::hypot(dx, dy);
        double at = spacing - carried;
        for (; at <= d; at += spacing)
            dabs.push_back({path[i - 1].x + dx * at / d, path[i - 1].y + dy * at / d});
        carried = d - (at - spacing);
    }
    const double pixels = covered_pixels(dabs, radius);
    StrokeParams params{};
    StructuredCloneParams clone{};
    double ours = 0, peer = 0, passes = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (size_t i = 0; i < path.size(); ++i) {
            BrushSavePnt p{
                SInt32(path[i].x * 65536), SInt32(path[i].y * 65536), 0, 0x10000, 0, 0, 0, 0};
            if (i == 0)
                BrushEngine_brush_first_point(&p, params, clone, false);
            else
                BrushEngine_brush_next_point(&p, params, clone, false);
        }
        BrushEngine_brush_draw_end();
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
#ifdef LUMIVAR_HAVE_MYPAINT
        peer += paint_peer(dabs, radius);
#endif
        passes += 1;
    }
    state.counters["dabs"] = double(dabs.size());
    report(state, ours, peer, passes * double(dabs.size()), passes * pixels);
}

}  // namespace

// Radii in tenths of a pixel: 1.5, 4, 16, 64 and 200.
BENCHMARK(BM_PenTableBuild)
    ->Arg(15)
    ->Arg(40)
    ->Arg(160)
    ->Arg(640)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DabsVersusPeer)
    ->Arg(15)
    ->Arg(40)
    ->Arg(160)
    ->Arg(640)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_StrokeVersusPeer)->Arg(40)->Arg(160)->Unit(benchmark::kMillisecond)->Iterations(3);
