// A three-channel ChromaScript program over a 4000 x 3000 document, the whole command as the
// user waits on it (the line compiled, the picture saved for undo, every row evaluated, the
// undo record closed): red = lerp(green, blue, X); green = green * 1/2 + 1/4; blue = 1 - blue.
// The floor is the same expression hand-written in C++ in the same 12-bit fixed point, over
// the same rows read and written back. ours_over_peer is the program's cost over the floor's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/SmokeRun.h"
#include "bench/effects/EffectBenchPictures.h"
#include "color/chroma/ChromaRun.h"
#include "document/undo/UndoStore.h"
#include "platform/core/FixMath.h"

namespace {

constexpr short kH = 3000, kW = 4000;
using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

std::vector<element> program() {
    auto e = [](SInt16 code, SInt16 value = 0) { return make_element(code, value); };
    return {e(16), e(7),  e(73), e(3),  e(17), e(2), e(18),    e(2), e(64), e(4), e(1),  // red = lerp(green, blue, X);
            e(17), e(7),  e(17), e(10), e(6, 2048),  e(8), e(6, 1024), e(1),         // green = green * 1/2 + 1/4;
            e(18), e(7),  e(6, 4096), e(9), e(18)};                                   // blue = 1 - blue
}

inline SInt16 sat(long v) { return SInt16(std::clamp<long>(v, -32768, 32767)); }
inline UInt32 byte(long v) { return UInt32(std::clamp<long>((v * 255 + 2048) >> 12, 0, 255)); }

// The floor: the expression by hand over the same rows.
void by_hand(picture* p) {
    SInt16 table[256];
    for (int c = 0; c < 256; ++c) table[c] = SInt16(FixRatio(short(c), 255) >> 4);
    std::vector<SInt16> x(size_t(p->width));
    for (short j = 0; j < p->width; ++j) x[size_t(j)] = SInt16(FixRatio(j, p->width) >> 4);
    std::vector<UInt32> row(size_t(p->width));
    for (short y = 0; y < p->height; ++y) {
        RIP_pb_get(p->pd, y, 0, p->width, row.data());
        for (size_t j = 0; j < row.size(); ++j) {
            const UInt32 px = row[j];
            const long g = table[(px >> 8) & 0xFF], b = table[px & 0xFF];
            const long r2 = sat(b + (((g - b) * x[j] + 2048) >> 12));
            const long g2 = sat(sat((g * 2048 + 2048) >> 12) + 1024L);
            const long b2 = sat(4096 - b);
            row[j] = (px & 0xFF000000u) | byte(r2) << 16 | byte(g2) << 8 | byte(b2);
        }
        RIP_pb_put(p->pd, y, 0, p->width, row.data());
    }
}

void BM_ChromaScriptThreeChannels(benchmark::State& state) {
    canvas* doc = make_effect_bench_document(kH, kW);
    doc->undo_off = 0;
    max_undo_vector = 4;
    init_undo_vector();
    static const ChromaRunServices services = [] {
        ChromaRunServices s;
        s.edit_line = chroma_answered_line;
        return s;
    }();
    install_chroma_run_services(&services);
    const std::vector<UInt32> start = effect_bench_pixels(doc);
    const std::vector<element> line = program();
    double ours = 0, peer = 0;
    std::vector<UInt32> mine, floor;
    for (auto _ : state) {
        effect_bench_restore(doc, start);
        dispose_undo_queue(&doc->undo_queue);
        chroma_answer_next_line(line);
        const auto t0 = Clock::now();
        chroma_script();
        const auto t1 = Clock::now();
        mine = effect_bench_pixels(doc);
        effect_bench_restore(doc, start);
        const auto t2 = Clock::now();
        by_hand(doc);
        const auto t3 = Clock::now();
        ours += seconds(t0, t1);
        peer += seconds(t2, t3);
        floor = effect_bench_pixels(doc);
        if (mine != floor) {
            state.SkipWithError("the program and the floor disagree");
            break;
        }
    }
    install_chroma_run_services(nullptr);
    finish_effect_bench(state, doc, double(kW) * kH, ours, peer);
    dispose_undo_vector();
}
BENCHMARK(BM_ChromaScriptThreeChannels)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(3));

}  // namespace
