// Choosing a variant, one thread:
//   BM_ChooseVariantVersusReadAndBuild/K  a variant of kind K (0 watercolour, 1 airbrush, 2 plain)
//                                         chosen end to end (its file read, the pen table
//                                         built, every control refreshed and enabled for it,
//                                         and the section palette redrawn) against reading
//                                         and building alone
// Counters: µs per choice of ours and of the peer, ours over the peer's, and the share of the
// controls' refresh and redraw in the whole choice.
#include <benchmark/benchmark.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "bench/brushes/LayerHost.h"
#include "brushes/controls/BrushControls.h"
#include "brushes/controls/ResetInterface.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/pen/PenConstruction.h"
#include "brushes/library/CurrentBrush.h"
#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/PaletteDrawing.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/Sliders.h"
#include "palettes/classic/UpdateTable.h"
#include "platform/ui/MacWindows.h"

namespace {

// Gives seconds, from a clock that never runs backwards; the callers add these up and scale to
// microseconds only when the counters are set.
double elapsed(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A variant file of each kind, as the library writes them.
std::string variant_text(int kind) {
    BrushDefinition b;
    b.radius = 12;
    b.min_radius_fraction = 0.2f;
    b.radius_log = 1.1f;
    b.thinness = 1;
    b.opacity = 1;
    b.grain = 1;
    b.profile = 4;
    b.z_drawing_mask = 1;
    // Kind 0 gives dab type 19 with pen type 22, kind 1 dab type 10 with pen type 2, and any other
    // value dab type 0 with pen type 2.
    b.dab_type = kind == 0 ? 19 : kind == 1 ? 10 : 0;
    b.pen_type = kind == 0 ? 22 : 2;
    b.wetness = 38;
    std::ostringstream out;
    b.save_to_XML(out, false);
    return out.str();
}

// A section palette of sliders in the categories a brush change refreshes.
palette* section_palette() {
    // Each category gets one slider, entered in the update table under that number. The sixteen
    // stand 18 pixels apart from top 4, so the last spans 274 to 288 and still fits the page's
    // height of 300; a longer list needs a taller page here and a larger rectangle in the
    // benchmark's redraw.
    static const short kCategories[] = {90, 76, 45, 46, 28, 62, 63, 61, 64, 75, 49, 80, 85, 48, 214, 219};
    const unsigned char name[] = "\5Media";
    palette* source = add_palette(name, Rect{0, 0, 1, 202}, kSectionSourcePalette, 0, 17, false);
    palette_state* page = add_state(source, name, Rect{0, 0, 300, 202}, 21, 17);
    short top = 4, id = 2;
    for (short category : kCategories) {
        palette_obj* s = add_object(source, page, nullptr, kTypeSlider, id++, Rect{top, 54, short(top + 14), 150}, name,
                                    false, false);
        update_table_manager(true, category, s);
        top = short(top + 18);
    }
    score_card_element_descriptor d;
    // The same number the page was added under above; the two must change together.
    d.index = 21;
    d.open = true;
    palette* p = build_new_score_card_palette(6, 1, &d);
    if (p) ShowHidePaletteWindow(p, true, false, true);
    return p;
}

// Serves both sides: it is the whole of the peer and the first part of ours. The text is parsed
// into a local definition, so a failed read returns false with the current brush untouched and
// nothing rebuilt.
bool read_and_build(const std::string& text) {
    std::istringstream in(text);
    BrushDefinition read;
    if (!read.open_from_XML(in, "bench")) return false;
    bdef = read;
    update_transform();
    set_pen_type();
    build_brush(nullptr, nullptr);
    return true;
}

void BM_ChooseVariantVersusReadAndBuild(benchmark::State& state) {
    EngineTestHost& h = layer_host(512);
    // Points the program at the definition read_and_build assigns, not at the host's own, so that
    // the controls and the build see the same brush.
    glbLumivar.bdef = &bdef;
    set_palette_windows_enabled(true);
    // Installed by address and left installed on return, so it needs static storage. The error
    // handler does nothing; the plus turns the lambda into a plain function pointer.
    static ClassicPaletteServices quiet;
    quiet.error = +[](const char*) {};
    install_classic_palette_services(&quiet);
    // Must come before section_palette, which enters its sliders in this table.
    init_update_table();
    palette* p = section_palette();
    if (!p || !p->window) {
        state.SkipWithError("the section palette has no window");
        return;
    }
    static BrushControlHooks hooks;
    hooks.update_fixed = update_fixed_dispatcher;
    hooks.update_short = update_short_dispatcher;
    hooks.update_bool = update_bool_dispatcher;
    hooks.update_void = update_void_dispatcher;
    hooks.update_text = update_text_dispatcher;
    hooks.enable_disable = enable_disable_objects_in_updt_cat;
    install_brush_control_hooks(&hooks);
    const std::string text = variant_text(int(state.range(0)));
    // Top, left, bottom, right: the same 300 by 202 as the page in section_palette, so the redraw
    // covers all the sliders.
    const Rect all{0, 0, 300, 202};
    constexpr int kRounds = 4;
    double ours = 0, peer = 0, interface = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRounds; ++i) {
            // The two intervals are nested: t0 spans the whole choice and t1 only the refresh and
            // redraw, so interface is a part of ours, not an addition to it.
            auto t0 = std::chrono::steady_clock::now();
            if (!read_and_build(text)) {
                state.SkipWithError("the variant does not read");
                return;
            }
            const auto t1 = std::chrono::steady_clock::now();
            reset_interface();
            benchmark::DoNotOptimize(draw_palette(p, &all, 0));
            interface += elapsed(t1);
            ours += elapsed(t0);
            t0 = std::chrono::steady_clock::now();
            // The result is ignored because the same text was read successfully just above.
            // Running the peer in the same round lets slow drifts of the machine fall on both
            // sides.
            read_and_build(text);
            peer += elapsed(t0);
        }
    }
    // The hooks go before the palette does, so no control update can be sent through them to
    // sliders already disposed of.
    install_brush_control_hooks(nullptr);
    DisposePalette(p);
    glbLumivar.bdef = &h.bdef;
    // Every iteration makes four choices, so the sums are divided by iterations times kRounds to
    // give the time of one.
    const double n = double(state.iterations()) * kRounds;
    state.counters["ours_us"] = ours / n * 1e6;
    state.counters["peer_us"] = peer / n * 1e6;
    state.counters["ratio"] = peer > 0 ? ours / peer : 0;
    // With 300 µs for the whole choice and 120 µs of refresh and redraw, the share is 0.4.
    state.counters["interface_share"] = ours > 0 ? interface / ours : 0;
}
BENCHMARK(BM_ChooseVariantVersusReadAndBuild)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
