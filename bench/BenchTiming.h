// Wall-clock seconds a call takes, for benchmarks that time ours and a peer in the same round.
#pragma once

#include <chrono>

template <class F>
double seconds(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The same in nanoseconds, for the ours-over-peer counters.
template <class F>
double nanoseconds(F&& f) {
    return seconds(static_cast<F&&>(f)) * 1e9;
}
