// The brush controls' costs against the work they stand on, one thread:
//   BM_SizeDragStepVersusDrawPalette  one step of a Size slider drag (its change procedure,
//                                     the refresh of the size and preview categories and the
//                                     slider's redraw) against draw_palette of the slider's
//                                     area alone
//   BM_SizeReleaseVersusBuildBrush/R  the release of the Size slider at radius R (10, 100,
//                                     500: the token recorded and the rebuild test, which
//                                     builds the pen table) against build_brush called
//                                     directly after the same change of radius
// Counters: µs per operation of ours and of the peer, and ours over the peer's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/brushes/LayerHost.h"
#include "brushes/controls/BrushControls.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/pen/PenConstruction.h"
#include "brushes/library/CurrentBrush.h"
#include "palettes/classic/Buttons.h"
#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/PaletteDrawing.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/Sliders.h"
#include "palettes/classic/UpdateTable.h"
#include "platform/ui/MacWindows.h"

namespace {

double elapsed(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

constexpr short kSizeCategory = 80, kSizeSection = 12;
const unsigned char kName[] = "\4Size";

void counters(benchmark::State& state, double ours, double peer, int rounds) {
    const double n = double(state.iterations()) * rounds;
    state.counters["ours_us"] = ours / n * 1e6;
    state.counters["peer_us"] = peer / n * 1e6;
    state.counters["ratio"] = peer > 0 ? ours / peer : 0;
}

void BM_SizeDragStepVersusDrawPalette(benchmark::State& state) {
    // A shown window, so that both sides really draw.
    set_palette_windows_enabled(true);
    static ClassicPaletteServices quiet;
    quiet.error = +[](const char*) {};
    install_classic_palette_services(&quiet);
    init_update_table();
    palette* source = add_palette(kName, Rect{0, 0, 1, 202}, kSectionSourcePalette, 0, 17, false);
    palette_state* page = add_state(source, kName, Rect{0, 0, 60, 202}, kSizeSection, 17);
    palette_obj* slider = add_object(source, page, nullptr, kTypeSlider, 2, Rect{4, 54, 18, 150}, kName, false, false);
    update_table_manager(true, kSizeCategory, slider);
    score_card_element_descriptor d;
    d.index = kSizeSection;
    d.open = true;
    palette* p = build_new_score_card_palette(6, 1, &d);
    ShowHidePaletteWindow(p, true, false, true);
    if (!p || !p->window || !IsWindowVisible(p->window)) {
        state.SkipWithError("the section palette has no shown window");
        return;
    }
    // The slider drags the size's logarithm, as its stuffer binds it in the program.
    for (short i = 0; i < update_slot_count(kSizeCategory); ++i)
        if (auto* s = dynamic_cast<slider_object*>(update_slot(kSizeCategory, i)); s && s->legacy)
            s->legacy->value_ptr = &pdw_max_radius_log;
    const BrushControlHooks found = brush_control_hooks();
    static BrushControlHooks hooks;
    hooks.update_fixed = update_fixed_dispatcher;
    hooks.update_void = update_void_dispatcher;
    install_brush_control_hooks(&hooks);
    const Rect area = slider->rect;
    constexpr int kRounds = 200;
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i) {
            pdw_max_radius_log = 150000 + (i & 63) * 1000;  // what the slider stores as it moves
            size_changeproc();
        }
        ours += elapsed(t0);
        t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i) benchmark::DoNotOptimize(draw_palette(p, &area, 0));
        peer += elapsed(t0);
    }
    install_brush_control_hooks(&found);
    DisposePalette(p);
    counters(state, ours, peer, kRounds);
}
BENCHMARK(BM_SizeDragStepVersusDrawPalette)->Unit(benchmark::kMicrosecond);

void BM_SizeReleaseVersusBuildBrush(benchmark::State& state) {
    EngineTestHost& h = layer_host(1024);
    // What the family changes is put back at its end: the program's brush hooks above all, which
    // the program binds once (a later family's program without them built no brush, and its
    // strokes painted nothing).
    const BrushInstallHooks found_install = brush_install_hooks();
    const BrushControlHooks found_controls = brush_control_hooks();
    const bool found_building = get_build_brush_enabled();
    const BrushDefinition found_brush = bdef;
    BrushDefinition* const found_engine_brush = glbLumivar.bdef;
    // The controls edit the program's brush; the engine reads it.
    glbLumivar.bdef = &bdef;
    bdef = h.bdef;
    bdef.dab_type = 0;
    bdef.profile = 1;
    bdef.pen_type = 2;
    bdef.min_radius_fraction = 1.0f;
    bdef.radius_log = 1.01f;
    bdef.thinness = 1.0f;
    bdef.opacity = 0.5f;
    bdef.grain = 1.0f;
    bdef.radius_animator = 1;
    bdef.z_drawing_mask = 1;
    update_transform();
    set_pen_type();
    BrushInstallHooks install;
    install.build_brush = [](const std::vector<UInt8>&, bool) { return short(build_brush(nullptr, nullptr)); };
    install_brush_install_hooks(&install);
    install_brush_control_hooks(nullptr);
    set_build_brush_enabled(true);
    const double r = double(state.range(0));
    constexpr int kRounds = 4;
    double ours = 0, peer = 0;
    int flip = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRounds; ++i) {
            // Each release follows a change of size, so that the test finds the dab changed.
            const double radius = r + ((++flip & 1) ? 0.25 : 0.0);
            set_max_radius(long(radius * 65536.0), false);
            auto t0 = std::chrono::steady_clock::now();
            size_respond_proc();
            ours += elapsed(t0);
            bdef.radius = float(radius + 0.5);
            t0 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(build_brush(nullptr, nullptr));
            peer += elapsed(t0);
        }
    }
    install_brush_install_hooks(&found_install);
    install_brush_control_hooks(&found_controls);
    set_build_brush_enabled(found_building);
    bdef = found_brush;
    glbLumivar.bdef = found_engine_brush;
    counters(state, ours, peer, kRounds);
}
BENCHMARK(BM_SizeReleaseVersusBuildBrush)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
