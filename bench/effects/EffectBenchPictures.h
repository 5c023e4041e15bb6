// The clock the effect benchmarks time with, and the pictures they work on: a current document of scattered colours, and its
// pixels taken out and put back as one contiguous image; and the counters per pixel that end a
// benchmark timing ours and a peer in turn.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "bench/editing/BenchDocument.h"
#include "document/undo/UndoStore.h"
#include "effects/filters/LevelPlan.h"

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

inline canvas* make_effect_bench_document(short height, short width) {
    canvas* doc = make_bench_document(height, width);
    std::vector<UInt32> row(static_cast<size_t>(width));
    for (short y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) row[size_t(x)] = (UInt32(x * 7 + y * 3) * 2654435761u) & 0x00FFFFFFu;
        RIP_pb_put(doc->pd, y, 0, width, row.data());
    }
    return doc;
}

// The same document with undo on, as the painter has it: the timed runs include the undo record.
inline canvas* make_undoable_effect_bench_document(short height, short width) {
    canvas* doc = make_effect_bench_document(height, width);
    doc->undo_off = 0;
    return doc;
}

inline std::vector<UInt32> effect_bench_pixels(picture* p) {
    std::vector<UInt32> out(size_t(p->width) * size_t(p->height));
    for (short y = 0; y < p->height; ++y) RIP_pb_get(p->pd, y, 0, p->width, out.data() + size_t(y) * size_t(p->width));
    return out;
}

inline void effect_bench_restore(picture* p, const std::vector<UInt32>& pixels) {
    for (short y = 0; y < p->height; ++y)
        RIP_pb_put(p->pd, y, 0, p->width, const_cast<UInt32*>(pixels.data()) + size_t(y) * size_t(p->width));
}

// The document and its undo steps gone, no document left current.
inline void dispose_effect_bench_document(canvas* doc) {
    dispose_undo_queue(&doc->undo_queue);
    canvas::main_buffer = nullptr;
    dispose_picture(doc);
    install_document_services(nullptr);
}

// ours_ns and peer_ns per pixel and ours_over_peer; then the document goes.
inline void finish_effect_bench(benchmark::State& state, canvas* doc, double pixels, double ours, double peer) {
    const double n = double(state.iterations()) * pixels;
    state.counters["ours_ns"] = ours * 1e9 / n;
    state.counters["peer_ns"] = peer * 1e9 / n;
    state.counters["ours_over_peer"] = peer > 0 ? ours / peer : 0;
    dispose_effect_bench_document(doc);
}

// The deviation of our level plan's blur of that radius over w x h: the deviation of the
// Gaussian peer it is timed against.
inline double level_plan_sigma(long w, long h, float radius) {
    const LevelPlan plan = level_plan(w, h, radius);
    double variance = 0;
    for (short i = 0; i < plan.levels; ++i) variance += std::pow(4.0, i) / 2;
    variance += plan.fraction * std::pow(4.0, plan.levels) / 2;
    return std::sqrt(variance);
}
