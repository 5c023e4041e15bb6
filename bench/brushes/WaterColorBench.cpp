// One watercolour simulation step (deposit and 5 x 5 diffusion) over a fully wet 2048 x 2048
// layer, beside two bounds measured in the same run over the same amount of data, one thread:
// the same step written as a plain stencil over flat arrays (no tiles, no row copies), and a
// STREAM-style triad over as many bytes as the three planes the step reads and writes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/wet/RandomBuffer.h"
#include "brushes/wet/WaterColorLayer.h"

namespace {

// The side has to fit a short, since the rows are counted in one and Rect is filled from it. It
// gives 4,194,304 pixels.
constexpr int kSide = 2048;
constexpr double kPixels = double(kSide) * kSide;

// Water moves but never evaporates, so every step sees the whole layer wet.
BrushDefinition& settings() {
    // Built once and kept for the run. FlatStencilStep takes its threshold, dry rate and wind
    // table from here but carries its halving of the water difference as a literal, so a new
    // diffusion amount does not reach it.
    static BrushDefinition* b = [] {
        auto* d = new BrushDefinition;
        d->wetness = 1.0f;
        d->pickup = 0.0f;
        d->dry_rate = 0.0f;
        d->evaporation_threshold = 0.0f;
        d->diffusion_amount = 0.5f;
        d->capillary_factor = 0.0f;
        d->diffuse_direction = 0.7f;
        d->diffuse_direction_amount = 0.01f;
        d->diffuse_accurate = 0;
        d->delayed_diffuse = 0;
        return d;
    }();
    return *b;
}

// The remainder runs from 0 to 16, so water lies between 0.5 and 1.3 and no pixel starts dry; at x
// = 1, y = 1 it is 20 % 17 = 3, giving 0.65.
float start_water(int y, int x) { return 0.5f + float((x * 7 + y * 13) % 17) * 0.05f; }
// Three 10-bit fields in one word, at bits 20, 10 and 0. They start at no more than 399, 299 and
// 199, well under the limit of 1023, so dye can gather before a field saturates.
UInt32 start_dye(int y, int x) {
    return (UInt32((x + y) % 400) << 20) | (UInt32(x % 300) << 10) | UInt32(y % 200);
}

water_color_layer* layer_2048() {
    // Filled on the first call only. Later calls get the layer as the steps so far have left it,
    // so the start pattern holds just for the first step.
    static water_color_layer* l = [] {
        RIP_init();
        const Rect r{0, 0, kSide, kSide};
        water_color_layer* w = water_color_layer::Create(nullptr, &r);
        std::vector<float> water(kSide);
        std::vector<UInt32> dye(kSide);
        for (short y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                water[size_t(x)] = start_water(y, x);
                dye[size_t(x)] = start_dye(y, x);
            }
            w->sus_water_put(y, 0, kSide, water.data());
            w->sus_dye_put(y, 0, kSide, dye.data());
            w->paper_dye_put(y, 0, kSide, dye.data());
        }
        return w;
    }();
    return l;
}

void WaterColorStep(benchmark::State& state) {
    water_color_layer* l = layer_2048();
    // The step runs under the benchmark's settings through the global pointer, which is put back
    // after the loop.
    BrushDefinition* saved = glbLumivar.bdef;
    glbLumivar.bdef = &settings();
    // The flat stencil resets to the same seed, so both start from the same random sequence.
    RandomBuffer::Reset(99);
    Rect changed;
    for (auto _ : state) {
        // Set again before each step, so that every iteration is asked for the whole layer
        // whatever the previous one left in these fields.
        l->idle = 0;
        l->active_rect = Rect{0, 0, kSide, kSide};
        l->suspension_loop(&changed);
        benchmark::DoNotOptimize(changed);
    }
    glbLumivar.bdef = saved;
    // The library multiplies by the iterations and divides by the time: a step of 10 ms reads as
    // about 419 million pixels a second.
    state.counters["px_per_s"] =
        benchmark::Counter(kPixels, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(WaterColorStep)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same step over flat planes with a border of 2: the deposit, then each wet pixel weighs
// its 16 ring neighbours and moves water and dye to the winner, reading a copy of the rows as
// the step found them.
struct FlatPlanes {
    // Two spare cells on each side let the ring reach out from an edge pixel without a bounds
    // test. Pixel (0, 0) sits at 2 * 2052 + 2 = 4106, and its farthest neighbour up and left at
    // index 0.
    static constexpr int kStride = kSide + 4;
    // Water must stay the first member: members are initialised in the order declared, and the
    // other planes take their size from it.
    std::vector<float> water, water_copy;
    std::vector<UInt32> dye, dye_copy, paper;
    FlatPlanes()
        : water(size_t(kStride) * kStride, 0.0f),
          water_copy(water.size()),
          dye(water.size(), 0),
          dye_copy(water.size()),
          paper(water.size(), 0) {
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const size_t i = size_t(y + 2) * kStride + size_t(x + 2);
                water[i] = start_water(y, x);
                dye[i] = paper[i] = start_dye(y, x);
            }
    }
};

// The outer cells of a 5 x 5 square as {across, up}, counter-clockwise from the right. The order
// matters, because the wind table is read with the same index.
constexpr int kRing[16][2] = {{2, 0},  {2, 1},  {2, 2},  {1, 2},   {0, 2},   {-1, 2},
                              {-2, 2}, {-2, 1}, {-2, 0}, {-2, -1}, {-2, -2}, {-1, -2},
                              {0, -2}, {1, -2}, {2, -2}, {2, -1}};

void FlatStencilStep(benchmark::State& state) {
    static FlatPlanes* p = new FlatPlanes;
    const float* wind =
        water_color_layer::use_directional_diffusion_tables(WaterColorSettings::From(settings()));
    RandomBuffer::Reset(99);
    constexpr int S = FlatPlanes::kStride;
    int offset[16];
    // Up is positive in the ring while rows grow downwards, hence the minus: {2, 2} becomes -2 *
    // 2052 + 2 = -4102.
    for (int k = 0; k < 16; ++k) offset[k] = -kRing[k][1] * S + kRing[k][0];
    for (auto _ : state) {
        // Deposit with the same settings: evaporation and settling of nothing.
        const float T = settings().evaporation_threshold, dry = settings().dry_rate;
        for (int y = 0; y < kSide; ++y) {
            const size_t row = size_t(y + 2) * S + 2;
            for (int x = 0; x < kSide; ++x) {
                const size_t i = row + size_t(x);
                const float W = p->water[i];
                // Skipping dry pixels also keeps the division by W below defined.
                if (!(W > 0)) continue;
                // Above the threshold, a share of the excess leaves; below it, all the water does.
                // With T and dry both 0, E and settle are 0 and the dye block is skipped. With T =
                // 0.2, dry = 0.5 and W = 1, both would be 0.6.
                const float E = T > W ? W : T + (W - T) * dry;
                const float settle = T > W ? 1.0f : std::clamp(E / W, 0.0f, 1.0f);
                if (settle > 0) {
                    const UInt32 d = p->dye[i];
                    const UInt32 share = UInt32(float(d >> 20) * settle);
                    p->dye[i] = d - (share << 20);
                    p->paper[i] += share << 20;
                }
                p->water[i] = W - E;
            }
        }
        // Copied after the deposit, border included. Choices and amounts are taken from the copies
        // and only the results go to the live planes, so what a pixel gives does not depend on
        // which neighbours were visited before it.
        std::memcpy(p->water_copy.data(), p->water.data(), p->water.size() * sizeof(float));
        std::memcpy(p->dye_copy.data(), p->dye.data(), p->dye.size() * sizeof(UInt32));
        for (int y = 0; y < kSide; ++y) {
            const size_t row = size_t(y + 2) * S + 2;
            for (int x = 0; x < kSide; ++x) {
                const size_t i = row + size_t(x);
                const float Wc = p->water_copy[i];
                if (!(Wc > 0)) continue;
                float best = 0;
                int bk = -1;
                for (int k = 0; k < 16; ++k) {
                    const float r = RandomBuffer::Next();
                    // A negative offset wraps when made unsigned, and the addition wraps back to
                    // the right index.
                    float v = Wc - p->water_copy[i + size_t(offset[k])];
                    // The one draw serves twice: it decides whether the wind's bonus applies and
                    // then adds its own noise to the score.
                    if (wind[k] > 0 && wind[k] > r) v += 0.4f;
                    v += r;
                    // The first neighbour is taken whatever its score, so bk is always valid
                    // afterwards; on a tie the earlier one stays.
                    if (bk < 0 || v > best) {
                        best = v;
                        bk = k;
                    }
                }
                const size_t n = i + size_t(offset[bk]);
                // Noise and wind choose the direction but not the amount. A winner with as much
                // water or more gives nothing. From 1.3 to 0.5, 0.4 moves; a pixel never gives
                // more than half its water.
                const float moved = (Wc - p->water_copy[n]) * 0.5f;
                if (!(moved > 0)) continue;
                // The share of the water that leaves, in 65536ths: 0.4 of 1.3 gives 20165, and a
                // dye field of 100 then sends 30.
                const UInt32 f = UInt32(moved / Wc * 65536.0f + 0.5f);
                const UInt32 d = p->dye_copy[i];
                const UInt32 sc = (f * ((d >> 20) & 0x3FF)) >> 16,
                             sm = (f * ((d >> 10) & 0x3FF)) >> 16, sy = (f * (d & 0x3FF)) >> 16;
                const UInt32 c = p->dye[i], m = p->dye[n];
                // Each field is clamped by itself, so none borrows from or carries into the next.
                // The subtraction is signed because an unsigned one would wrap before the clamp at
                // 0.
                p->dye[i] = (std::max<SInt32>(SInt32((c >> 20) & 0x3FF) - SInt32(sc), 0) << 20) |
                            (std::max<SInt32>(SInt32((c >> 10) & 0x3FF) - SInt32(sm), 0) << 10) |
                            UInt32(std::max<SInt32>(SInt32(c & 0x3FF) - SInt32(sy), 0));
                p->dye[n] = (std::min<UInt32>(((m >> 20) & 0x3FF) + sc, 1023) << 20) |
                            (std::min<UInt32>(((m >> 10) & 0x3FF) + sm, 1023) << 10) |
                            std::min<UInt32>((m & 0x3FF) + sy, 1023);
                p->water[i] -= moved;
                p->water[n] += moved;
            }
        }
        // Makes the compiler treat the planes as read and changed, so the stores of each step are
        // really carried out.
        benchmark::DoNotOptimize(p->water.data());
        benchmark::ClobberMemory();
    }
    state.counters["px_per_s"] =
        benchmark::Counter(kPixels, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(FlatStencilStep)->Unit(benchmark::kMillisecond)->UseRealTime();

// a = b + s c over three arrays as large as the step's three planes: the memory bound.
void TriadSameBytes(benchmark::State& state) {
    // Each array holds 4,194,304 four-byte floats, 16 MiB, as much as a plane of water or dye.
    // They are allocated and filled before the timing, so first-touch page costs stay out of it.
    static std::vector<float>* arrays = new std::vector<float>[3] {
        std::vector<float>(size_t(kPixels), 1.0f), std::vector<float>(size_t(kPixels), 2.0f),
            std::vector<float>(size_t(kPixels), 0.0f)
    };
    float* a = arrays[2].data();
    const float* b = arrays[0].data();
    const float* c = arrays[1].data();
    const size_t n = size_t(kPixels);
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i) a[i] = b[i] + 0.5f * c[i];
        benchmark::DoNotOptimize(a);
        benchmark::ClobberMemory();
    }
    // One array element counts as one pixel, which puts this rate on the same scale as the two
    // steps.
    state.counters["px_per_s"] =
        benchmark::Counter(kPixels, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(TriadSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
