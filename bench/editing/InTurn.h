// What the benchmarks that time ours and a peer in turn share: a small random generator and the
// counters of the two times.
#pragma once

#include <benchmark/benchmark.h>

#include "platform/core/MacTypes.h"

inline UInt32 NextRandom(UInt32& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

// ours_ns and peer_ns per unit, and ours_over_peer (below 1: ours is faster); no peer counters
// without a peer time.
inline void Report(benchmark::State& state, double ours, double peer, double units) {
    const double n = double(state.iterations()) * units;
    state.counters["ours_ns"] = ours * 1e9 / n;
    if (peer > 0) {
        state.counters["peer_ns"] = peer * 1e9 / n;
        state.counters["ours_over_peer"] = ours / peer;
    }
}
