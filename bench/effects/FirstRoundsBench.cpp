// The first round of an effect run from the menu on a freshly made document (a current
// 4,000 x 3,000 document of scattered colours with undo on) against its next round on the same
// document (first_and_later_rounds): each round makes the document afresh (untimed), runs the
// effect with its undo record (ours: the first round), puts the pixels back and drops the undo
// (untimed), runs it again (the peer: a later round), five rounds, one thread; reserve:0 with no
// freed tile pages kept (each straight back to the system), reserve:1 with the tile memory's own.
//   BM_SharpenFirstRoundInTurn   Sharpen of radius 8, both strengths full (square kernels)
//   BM_EqualizeFirstRoundInTurn  the played Equalize: histogram, points, table applied
// Counters as report_rounds (ours_over_peer: the first round over a later one; the goal at most
// 1.5); the label gives every round's pair in ms.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <optional>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "bench/AlternateRounds.h"
#include "bench/editing/TileReserve.h"
#include "bench/effects/EffectBenchPictures.h"
#include "document/undo/UndoStore.h"
#include "effects/filters/ImageProcessor.h"
#include "effects/tonal/Equalize.h"
#include "effects/tonal/TransferTables.h"

namespace {

constexpr short kW = 4000, kH = 3000;

// The document while held, and the pixels it was made with.
struct EffectDocument {
    EffectDocument()
        : doc(make_undoable_effect_bench_document(kH, kW)), start(effect_bench_pixels(doc)) {}
    ~EffectDocument() { dispose_effect_bench_document(doc); }
    void back() const {
        dispose_undo_queue(&doc->undo_queue);
        effect_bench_restore(doc, start);
    }
    canvas* doc;
    std::vector<UInt32> start;
};

template <class Effect>
void first_rounds_of(benchmark::State& state, Effect&& effect, void (*before)() = nullptr) {
    omp_set_num_threads(1);
    const TileReserveFor reserve(state.range(0) != 0);
    std::optional<EffectDocument> held;
    first_and_later_rounds(
        state,
        [&] {
            held.emplace();
            if (before) before();
        },
        effect, [&] { held->back(); }, [&] { held.reset(); });
}

void BM_SharpenFirstRoundInTurn(benchmark::State& state) {
    first_rounds_of(state, [] {
        aperture_type = 0;
        amount = 8;
        highlight = gshadow = 1.0f;
        sharpen_red = sharpen_green = sharpen_blue = 1;
        do_image_processor(kSharpenOperation, 1);
    });
}
BENCHMARK(BM_SharpenFirstRoundInTurn)->Apply(reserve_off_and_on);

void BM_EqualizeFirstRoundInTurn(benchmark::State& state) {
    if (!popularity) popularity = new UInt32[256]();
    first_rounds_of(
        state,
        [] {
            compute_histogram(canvas::main_buffer, Rect{0, 0, kH, kW});
            apply_equalization(true);
        },
        [] {
            setup_transfer_tables();
            reset_transfer_tables();
        });
    reset_transfer_tables();
}
BENCHMARK(BM_EqualizeFirstRoundInTurn)->Apply(reserve_off_and_on);

}  // namespace
