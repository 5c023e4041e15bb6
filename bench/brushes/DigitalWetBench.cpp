// Digital wet paint, one thread: a diffusion pass over a fully wet 2048 x 2048 picture beside
// a flat 5 x 5 stencil over plain arrays and a STREAM-style triad over the same bytes; drying
// the picture beside memcpy of the bytes it reads and writes; and a lit redraw of a 20-layer
// stack beside the same redraw unlit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/wet/DigitalWet.h"
#include "brushes/wet/WetLayers.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/pictures/PictureMaker.h"
#include "platform/frameworks/ZoziruvaLighting.h"
#include "platform/frameworks/ZoziruvaPigments.h"

namespace {

// The side is even in every plane here, so one pass covers 4,194,304 pixels, or 16 MiB for a plane
// of 32-bit values. kPixels is that count as a double for the rate counters, kCount the same as a
// size_t for array sizes.
constexpr int kSide = 2048;
constexpr double kPixels = double(kSide) * kSide;
constexpr size_t kCount = size_t(kSide) * kSide;

// Packs a colour that depends only on the position, so the engine's picture and the flat plane
// start with the same paint. Channels wrap at 256 and step at different rates: y = 1, x = 2 gives
// 15, 3 and 3, that is 0x010F0303.
UInt32 start_paint(int y, int x) {
    return 0x01000000u | (UInt32((x * 7 + y) % 256) << 16) | (UInt32((y * 3) % 256) << 8) |
           UInt32((x + y) % 256);
}

// Built on the first call and then shared by the diffusion and drying benchmarks, so its state
// carries over from one to the other. RIP_init runs before the first picture is made.
layer* wet_picture() {
    static layer* l = [] {
        RIP_init();
        layer* p = make_picture_scrap(kSide, kSide, 0x00FFFFFF);
        picture_database::new_database(p->fd, p, kSide, kSide, 0, 0, true, 0, 4294967295.0);
        p->digital_wet = new DigitalWet(nullptr, 153, true);
        return p;
    }();
    return l;
}

// Puts the starting colours back into the picture's fd plane, one row at a time. The wet layer
// object itself is not touched here.
void fill_wet(layer* p) {
    std::vector<UInt32> row(kSide);
    for (short y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) row[size_t(x)] = start_paint(y, x);
        RIP_pb_put(p->fd, y, 0, kSide, row.data());
    }
}

void DigitalWetDiffusionPass(benchmark::State& state) {
    layer* p = wet_picture();
    // Painted once, outside the timed loop: each iteration diffuses what the one before left
    // behind.
    fill_wet(p);
    for (auto _ : state) {
        // Rebuilt for each pass because wet_diffuse gets it by pointer, so a changed rectangle
        // cannot shrink the next pass.
        Rect r{0, 0, kSide, kSide};
        p->digital_wet->wet_diffuse(p, nullptr, &r, 1, true);
        benchmark::DoNotOptimize(r);
    }
    // The invariant rate multiplies the value by the iterations and divides by the time, which
    // UseRealTime makes wall-clock time. Every benchmark of this group reports px_per_s this way,
    // so the figures compare directly.
    state.counters["px_per_s"] =
        benchmark::Counter(kPixels, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(DigitalWetDiffusionPass)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same pass over a flat plane with a border of 2: eight costs two steps away, the best
// straight or diagonal neighbour, and the density move into a copy.
void FlatStencilPass(benchmark::State& state) {
    // The stride is 2052: two spare cells on each side let the two-step neighbours of an edge
    // pixel be read and written without a bounds test. The border starts as 0xFFFFFFFF.
    constexpr int S = kSide + 4;
    static std::vector<UInt32>* in = [] {
        auto* v = new std::vector<UInt32>(size_t(S) * S, 0xFFFFFFFFu);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) (*v)[size_t(y + 2) * S + size_t(x + 2)] = start_paint(y, x);
        return v;
    }();
    static std::vector<UInt32> out(in->size());
    const short* abs = Zoziruva::getAbsorptionTable();
    const unsigned char* den = Zoziruva::getDensityTable();
    // Clockwise from straight up; two up and two right, for example, is -4104 + 2 = -4102. The
    // order matters on ties, because a later direction must be strictly better to win.
    const int offsets[8] = {-2 * S, -2 * S + 2, 2, 2 * S + 2, 2 * S, 2 * S - 2, -2, -2 * S - 2};
    for (auto _ : state) {
        // The copy is part of the timed pass and gives every iteration the same start. Neighbours
        // are chosen from the untouched input, while paint moves within the output, so the choice
        // of direction does not depend on the scan order, though the amounts moved do.
        std::memcpy(out.data(), in->data(), in->size() * sizeof(UInt32));
        for (int y = 0; y < kSide; ++y) {
            const size_t row = size_t(y + 2) * S + 2;
            for (int x = 0; x < kSide; ++x) {
                const size_t i = row + size_t(x);
                const UInt32 c = (*in)[i];
                int best = -256, bd = -1;
                for (int d = 0; d < 8; ++d) {
                    // A negative offset wraps when cast to size_t, and the unsigned sum wraps back
                    // to the intended index.
                    const UInt32 n = (*in)[i + size_t(std::ptrdiff_t(offsets[d]))];
                    int most = -256;
                    // A neighbour scores by its largest signed channel excess over the centre.
                    // Against 0x010F0303, a neighbour 0x011D0305 scores max(14, 0, 2) = 14. The
                    // smallest possible difference is -255, so the starting -256 loses to any real
                    // one.
                    for (int s = 0; s < 24; s += 8)
                        most = std::max(most, int((n >> s) & 0xFF) - int((c >> s) & 0xFF));
                    if (most > best) {
                        best = most;
                        bd = d;
                    }
                }
                if (bd < 0) continue;
                // The target may already hold paint moved by earlier pixels. It is held by
                // reference but stored only after all three channels are worked out, so each
                // channel reads the old value.
                UInt32& t = out[i + size_t(std::ptrdiff_t(offsets[bd]))];
                UInt32 to = 0x41000000u, from = 0x41000000u;
                for (int s = 0; s < 24; s += 8) {
                    // Six sixteenths of the absorption difference move, rounded down: a difference
                    // of 100 gives 600 >> 4 = 37. Nothing flows when the target absorbs as much or
                    // more, and the target's sum can never pass the centre's input absorption.
                    const int move = (std::max(0, abs[(c >> s) & 0xFF] - abs[(t >> s) & 0xFF]) * 6) >> 4;
                    to |= UInt32(den[abs[(t >> s) & 0xFF] + move]) << s;
                    // The subtraction starts from the output pixel, which may have changed since
                    // the input was read, so the result is clamped at 0 to keep the table index
                    // from going negative.
                    from |= UInt32(den[std::max(0, abs[(out[i] >> s) & 0xFF] - move)]) << s;
                }
                t = to;
                out[i] = from;
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["px_per_s"] =
        benchmark::Counter(kPixels, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(FlatStencilPass)->Unit(benchmark::kMillisecond)->UseRealTime();

// a = b + s × c over as many bytes as the pass reads and writes (one plane in, one out).
void WetTriad(benchmark::State& state) {
    // Floats are as wide as the pixels, so each array matches one 2048 x 2048 plane. Being static,
    // they are filled once and that cost stays out of the loop.
    static std::vector<float> a(kCount), b(kCount, 1.0f), c(kCount, 2.0f);
    for (auto _ : state) {
        for (size_t i = 0; i < a.size(); ++i) a[i] = b[i] + 3.0f * c[i];
        benchmark::DoNotOptimize(a.data());
    }
    state.counters["px_per_s"] =
        benchmark::Counter(kPixels, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(WetTriad)->Unit(benchmark::kMillisecond)->UseRealTime();

void DigitalWetDryAll(benchmark::State& state) {
    layer* p = wet_picture();
    // The repaint happens before timing starts, so the loop measures DryAll alone.
    fill_wet(p);
    for (auto _ : state) {
        p->digital_wet->DryAll(p, 0x8000);
        benchmark::DoNotOptimize(p->digital_wet->m_allDry);
    }
    state.counters["px_per_s"] =
        benchmark::Counter(kPixels, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(DigitalWetDryAll)->Unit(benchmark::kMillisecond)->UseRealTime();

// Drying reads the colour and wet planes and writes both back.
void DryMemcpy(benchmark::State& state) {
    // Two planes in and two out, so an iteration reads 32 MiB and writes 32 MiB. The vectors are
    // zero-filled on construction, which touches their memory before the timed copies.
    static std::vector<UInt32> colour(kCount), wet(kCount), c2(kCount), w2(kCount);
    for (auto _ : state) {
        std::memcpy(c2.data(), colour.data(), colour.size() * sizeof(UInt32));
        std::memcpy(w2.data(), wet.data(), wet.size() * sizeof(UInt32));
        benchmark::DoNotOptimize(c2.data());
        benchmark::DoNotOptimize(w2.data());
    }
    state.counters["px_per_s"] =
        benchmark::Counter(kPixels, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(DryMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 1024 x 1024 document of 20 normal layers with a ridged depth plane, composited whole.
constexpr short kStackSide = 1024;
// Made once and used by both redraws, so lit and unlit runs composite exactly the same layers and
// depths.
canvas* stack() {
    static canvas* doc = [] {
        RIP_init();
        composite_init();
        canvas* c = make_picture(kStackSide, kStackSide, "/tmp/bench-impasto.lmv", 0x00808080, false);
        for (int i = 0; i < 20; ++i) {
            layer* l = make_picture_scrap(kStackSide, kStackSide, i % 2 ? 0xFF000000 : 0x80406080);
            l->bounds = Rect{0, 0, kStackSide, kStackSide};
            l->opacity = 0x8000;
            c->AppendChild(l);
        }
        c->impasto_map = new emap_impasto;
        // The ridges below are written into c->dd, so this call comes first.
        create_impasto_db(c);
        std::vector<UInt32> row(kStackSide);
        for (short y = 0; y < kStackSide; ++y) {
            // Depth climbs by 64 per step along x + y and drops back every 64 steps, giving
            // diagonal ridges from 0 to 4032 above kNoDepth. At x = 60, y = 10 the offset is (70 %
            // 64) * 64 = 384.
            for (int x = 0; x < kStackSide; ++x)
                row[size_t(x)] = Zoziruva::kNoDepth + UInt32(((x + y) % 64) * 64);
            RIP_pb_put(c->dd, y, 0, kStackSide, row.data());
        }
        return c;
    }();
    return doc;
}

void Redraw(benchmark::State& state, bool lit) {
    canvas* c = stack();
    // Set on every run because the document is shared; neither benchmark depends on which ran
    // first.
    c->impasto_on = lit ? 1 : 0;
    std::vector<UInt32> row(kStackSide);
    for (auto _ : state) {
        // Called before the rows of each redraw, and inside the timed loop, so its cost counts in
        // both variants.
        composite_start();
        for (short y = 0; y < kStackSide; ++y)
            pb_get_composited(c, y, 0, kStackSide, row.data(), false, false, false);
        benchmark::DoNotOptimize(row.data());
    }
    state.counters["px_per_s"] = benchmark::Counter(double(kStackSide) * kStackSide,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}
void LitStackRedraw(benchmark::State& state) { Redraw(state, true); }
void UnlitStackRedraw(benchmark::State& state) { Redraw(state, false); }
BENCHMARK(LitStackRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(UnlitStackRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
