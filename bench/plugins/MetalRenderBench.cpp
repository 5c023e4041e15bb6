// A Liquid Metal layer of 50 balls drawn whole at 1000 x 1000, the road a painter waits on when
// the layer is shown again: every row of the stored field read, the metal's edge and reflection
// worked out and the result rows written; against a memcpy of the same plane, the floor of any
// render that reads one plane and writes another. One thread; "ours_over_peer" is ours over the
// peer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "bench/OursOverPeer.h"
#include "bench/SmokeRun.h"
#include "bench/plugins/SquarePlane.h"
#include "plugins/builtin/LiquidMetal/MetalRender.h"

namespace {

constexpr int kSide = 1000, kBalls = 50, kMapSide = 64;

using plane = square_plane<kSide>;

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_MetalRenderVersusMemcpy(benchmark::State& state) {
    namespace mb = liquid_metaballs;
    using namespace liquid_metal;
    plane field, result, copy;
    const mb::field_plane f{&field, kSide, kSide, plane::get_row, plane::put_row};
    const mb::pool_memory heap{nullptr, [](int32_t b) { return std::malloc(size_t(b)); }, [](void* b) { std::free(b); }};
    mb::rec_tb* pool = mb::init_rectab(sizeof(mb::metaball), 200, heap);
    mb::ball_list balls;
    for (int i = 0; i < kBalls; ++i) {
        auto* b = new (mb::allocrec(pool)) mb::metaball;
        b->x = float(80 + (i % 10) * 92);
        b->y = float(100 + (i / 10) * 190);
        b->radius = 30 + float(i % 7) * 6;
        b->smoothness = 1;
        b->amount = 0.83f;
        mb::calc_dependents(*b);
        mb::append_ball(balls, b);
    }
    rebuild_field(f, balls);
    std::vector<uint32_t> pixels(size_t(kMapSide) * kMapSide);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
    const env_map map{kMapSide, kMapSide, pixels.data()};
    metal_look look;
    look.map = &map;
    render_rows rows;
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        render_rect(f, result_plane{&result, plane::get_row, plane::put_row}, balls, look, metal_options{}, 0, 0, kSide, kSide, rows);
        ours += seconds_since(t0);
        benchmark::DoNotOptimize(result.words.data());
        t0 = std::chrono::steady_clock::now();
        std::memcpy(copy.words.data(), field.words.data(), field.words.size() * 4);
        peer += seconds_since(t0);
        benchmark::DoNotOptimize(copy.words.data());
    }
    report_ours_over_peer(state, ours * 1e9, peer * 1e9);
    mb::dispose_balls(balls, pool);
    mb::term_rectab(pool);
}
BENCHMARK(BM_MetalRenderVersusMemcpy)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(20));

}  // namespace
