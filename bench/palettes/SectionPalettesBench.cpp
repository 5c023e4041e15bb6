// A slider drag's value dispatch with the section palettes built, one thread:
//   BM_SliderDispatchWithCustomButtons/N  the fixed-point value of a slider in a shown section
//                                         handed to its category while a shown custom-palette
//                                         section holds N command buttons (0, 20, 50, 100),
//                                         against the same dispatch once the buttons' palette
//                                         is gone
// Counters: µs per dispatch of ours, and our time over the time without the buttons.
#include <benchmark/benchmark.h>

#include <chrono>

#include "palettes/classic/Buttons.h"
#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/Sliders.h"
#include "palettes/classic/UpdateTable.h"

namespace {

// Seconds since t0, read from the steady clock so that a change of the system time cannot bend a
// measurement.
double elapsed(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

constexpr short kCategory = 300, kSliderSection = 24, kCustomSection = 47;
// A Pascal string: the octal escape holds the length, 5 for Bench, and must change with the text.
const unsigned char kName[] = "\5Bench";

void BM_SliderDispatchWithCustomButtons(benchmark::State& state) {
    const int buttons = int(state.range(0));
    set_palette_windows_enabled(false);
    // Static because its address is handed over and must outlive this call; the handler drops
    // error messages.
    static ClassicPaletteServices quiet;
    quiet.error = +[](const char*) {};
    install_classic_palette_services(&quiet);
    init_update_table();
    palette* source = add_palette(kName, Rect{0, 0, 1, 202}, kSectionSourcePalette, 0, 17, false);
    palette_state* sliderPage = add_state(source, kName, Rect{0, 0, 40, 202}, kSliderSection, 17);
    palette_obj* slider = add_object(source, sliderPage, nullptr, kTypeSlider, 1, Rect{4, 54, 18, 150}, kName, false, false);
    // Files the slider under kCategory, the number both timed loops dispatch to.
    update_table_manager(true, kCategory, slider);
    const unsigned char page[] = "\6Custom";
    palette_state* custom = add_state(source, page, Rect{0, 0, 400, 202}, kCustomSection, 17);
    // Four buttons to a row, 48 apart across and 20 down, as top, left, bottom, right: i = 5 gives
    // row 1, column 1, so {24, 52, 40, 96}.
    for (int i = 0; i < buttons; ++i)
        add_object(source, custom, nullptr, kTypePushButton, short(i + 1),
                   Rect{short(4 + (i / 4) * 20), short(4 + (i % 4) * 48), short(20 + (i / 4) * 20), short(48 + (i % 4) * 48)},
                   kName, false, false);
    // Each index must match the section number its page was given in add_state above.
    score_card_element_descriptor controls, buttonsSection;
    controls.index = kSliderSection;
    controls.open = true;
    buttonsSection.index = kCustomSection;
    buttonsSection.open = true;
    build_new_score_card_palette(6, 1, &controls);
    palette* customPalette = build_new_score_card_palette(7, 1, &buttonsSection);
    constexpr int kRounds = 1000;
    double ours = 0, peer = 0;
    long v = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // The mask keeps the value within 0 to 65535, and the increment makes each dispatch carry
        // a value different from the last.
        for (int i = 0; i < kRounds; ++i) update_fixed_dispatcher(kCategory, ++v & 0xFFFF, true);
        ours += elapsed(t0);
    }
    // The reference comes second because the palette is disposed of for good. A plain loop repeats
    // the finished iteration count, so both totals cover equally many dispatches and can be
    // divided directly.
    DisposePalette(customPalette);
    for (int k = 0; k < state.iterations(); ++k) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i) update_fixed_dispatcher(kCategory, ++v & 0xFFFF, true);
        peer += elapsed(t0);
    }
    benchmark::DoNotOptimize(v);
    // Seconds to microseconds per call: 0.004 s over 2 iterations of 1000 rounds gives 2.
    state.counters["us_per_dispatch"] = ours * 1e6 / (double(state.iterations()) * kRounds);
    state.counters["time_ours_over_none"] = peer > 0 ? ours / peer : 0;
    // The function runs once or more for each argument, so the shared palettes and table are
    // cleared before it returns.
    dispose_all_palettes();
    CScoreCardMgr::RemoveAll();
    init_update_table();
}
// With 0 buttons the custom palette is still built, which shows the cost of the section alone.
BENCHMARK(BM_SliderDispatchWithCustomButtons)->Arg(0)->Arg(20)->Arg(50)->Arg(100);

}  // namespace
