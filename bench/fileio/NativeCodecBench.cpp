// The native file codec on a photo-like 4000 × 3000 plane of 32-bit pixels, against zlib at
// level 1 on the same bytes and a memory copy of them, each timed in turn in every iteration so
// that a shared machine's load falls on all alike. Counters:
//   encode_over_deflate1, decode_over_inflate   our time over zlib's (lower is better)
//   encode_over_memcpy, decode_over_memcpy      our time over copying the plane once
//   size_over_deflate1                          our block's bytes over zlib's
//   encode_ns_per_pixel, decode_ns_per_pixel
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "bench/SmokeRun.h"
#include "fileio/native/RiffCodec.h"

namespace {

constexpr short kWidth = 4000, kRows = 3000;

// Smooth light and shade with fine grain, as a photograph: gradients, a few soft shapes and a
// little noise per channel; the mask byte opaque.
std::vector<UInt32> photo_like_plane() {
    std::vector<UInt32> px(size_t(kWidth) * kRows);
    UInt32 seed = 12345;
    auto noise = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return int(seed >> 29) - 4;
    };
    auto clamp = [](double v) { return UInt32(v < 0 ? 0 : v > 255 ? 255 : v); };
    for (int y = 0; y < kRows; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double u = x / double(kWidth), v = y / double(kRows);
            const double shade = 0.5 + 0.5 * std::sin(6.0 * u + 3.0 * v) * std::cos(4.0 * v);
            const UInt32 r = clamp(255 * (0.3 + 0.5 * shade * u) + noise());
            const UInt32 g = clamp(255 * (0.2 + 0.6 * shade * (1 - v)) + noise());
            const UInt32 b = clamp(255 * (0.4 + 0.4 * shade) + noise());
            px[size_t(y) * kWidth + size_t(x)] = (r << 16) | (g << 8) | b;
        }
    }
    return px;
}

std::string encode(const std::vector<UInt32>& px) {
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    RIFF_IO_Block* b = ro_open(out, kRows, kWidth, 7, 0, false, -1);
    b->header.rows = kRows;
    b->header.width = kWidth;
    b->header.format = 7;
    ro_write_header(b);
    ro_write_value_table(b);
    long counts[256] = {};
    for (short y = 0; y < kRows; ++y) ro_compute(b, &px[size_t(y) * kWidth], counts);
    ro_write_dictionary(b, counts);
    ro_chunk(b, 7, 0);
    for (short y = 0; y < kRows; ++y) ro_scan(b, &px[size_t(y) * kWidth]);
    ro_close(b, true);
    return out.str();
}

bool decode(const std::string& file, std::vector<UInt32>& px) {
    std::stringstream in(file, std::ios::in | std::ios::binary);
    RIFF_IO_Block* b = ri_open(in, 256, 0);
    if (!b || !ri_chunk(b, 0)) return false;
    bool ok = true;
    for (short y = 0; y < kRows && ok; ++y) ok = ri_scan(b, &px[size_t(y) * kWidth]) == 0;
    ri_close(b);
    return ok;
}

}  // namespace

static void BM_NativeCodecInTurn(benchmark::State& state) {
    riff_init();
    const std::vector<UInt32> plane = photo_like_plane();
    const size_t bytes = plane.size() * 4;
    std::vector<UInt32> back(plane.size()), copy(plane.size());
    std::vector<Bytef> deflated(compressBound(uLong(bytes)));
    std::vector<Bytef> inflated(bytes);
    double enc = 0, dec = 0, def = 0, inf = 0, cpy = 0;
    size_t ours = 0, theirs = 0;
    for (auto _ : state) {
        std::string file;
        enc += seconds([&] { file = encode(plane); });
        dec += seconds([&] {
            if (!decode(file, back)) state.SkipWithError("the block did not read back");
        });
        uLongf n = uLongf(deflated.size());
        def += seconds([&] {
            compress2(deflated.data(), &n, reinterpret_cast<const Bytef*>(plane.data()),
                      uLong(bytes), 1);
        });
        uLongf m = uLongf(inflated.size());
        inf += seconds([&] { uncompress(inflated.data(), &m, deflated.data(), n); });
        cpy += seconds([&] { std::memcpy(copy.data(), plane.data(), bytes); });
        benchmark::DoNotOptimize(copy.data());
        ours = file.size();
        theirs = n;
    }
    if (back != plane) state.SkipWithError("the plane read back differs");
    const double pixels = double(plane.size()) * double(state.iterations());
    state.counters["encode_over_deflate1"] = enc / def;
    state.counters["decode_over_inflate"] = dec / inf;
    state.counters["encode_over_memcpy"] = enc / cpy;
    state.counters["decode_over_memcpy"] = dec / cpy;
    state.counters["size_over_deflate1"] = double(ours) / double(theirs);
    state.counters["encode_ns_per_pixel"] = 1e9 * enc / pixels;
    state.counters["decode_ns_per_pixel"] = 1e9 * dec / pixels;
}
BENCHMARK(BM_NativeCodecInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(3));
