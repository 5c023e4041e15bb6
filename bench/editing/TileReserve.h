// The tile memory's reserve of freed pages at its bound (on) or at none (off: freed tiles'
// pages go straight back to the system, as they did before there was a reserve) while held.
#pragma once

#include <benchmark/benchmark.h>

#include "LumivarRIPLib/Source/Tiles/TileMemory.h"

struct TileReserveFor {
    explicit TileReserveFor(bool on) : bound(TileMemory::KeepAtMost(0)) {
        TileMemory::KeepAtMost(on ? bound : 0);
    }
    ~TileReserveFor() { TileMemory::KeepAtMost(bound); }
    TileReserveFor(const TileReserveFor&) = delete;
    TileReserveFor& operator=(const TileReserveFor&) = delete;
    int bound;
};

// A first-round benchmark's runs: reserve:0 (TileReserveFor(false)), then reserve:1, one
// iteration each (its rounds are its own), in ms.
inline void reserve_off_and_on(benchmark::internal::Benchmark* b) {
    b->ArgName("reserve")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
}
