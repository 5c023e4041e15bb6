// The counters of a benchmark that times ours and a peer in turn: ours_ns and peer_ns per
// iteration, and ours_over_peer (1: as fast as the peer).
#pragma once

#include <benchmark/benchmark.h>

inline void report_ours_over_peer(benchmark::State& state, double ours, double peer) {
    const double n = double(state.iterations());
    state.counters["ours_ns"] = ours / n;
    state.counters["peer_ns"] = peer / n;
    state.counters["ours_over_peer"] = peer > 0 ? ours / peer : 0;
}
