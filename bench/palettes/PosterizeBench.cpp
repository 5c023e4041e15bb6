// Posterizing a 4000 x 3000 picture to a colour set against the peer's remapping to the same
// fixed palette, one thread. Ours: every row through the set's nearest search and its cache,
// as Posterize Using Color Set runs it. The peer: the picture and the fixed palette handed to
// the quantiser without dithering, remapped, and its indexes turned back into colours. The
// peer holds at most 256 colours, so the 16,000-colour set is timed on our side only. Before
// timing, a sample of our pixels is checked against the plain nearest search. The counter
// ratio is our time over the peer's (below 1: faster than the peer).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/OursOverPeer.h"
#include "bench/SmokeRun.h"
#include "palettes/panels/ColorSetImages.h"

#if LUMIVAR_HAVE_IMAGEQUANT
#include <libimagequant.h>
#endif

namespace {

constexpr long kWidth = 4000, kHeight = 3000;

double elapsed(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

UInt32 mix(UInt32 v) {
    v ^= v >> 16;
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    v *= 0x846CA68Bu;
    return v ^ (v >> 16);
}

// A painting-like picture: broad gradients with a little grain, opaque.
const std::vector<UInt32>& picture() {
    static const std::vector<UInt32> p = [] {
        std::vector<UInt32> out(size_t(kWidth * kHeight));
        for (long y = 0; y < kHeight; ++y)
            for (long x = 0; x < kWidth; ++x) {
                const UInt32 n = mix(UInt32(y * kWidth + x)) & 7;
                const UInt32 r = UInt32(x * 255 / kWidth), g = UInt32(y * 255 / kHeight),
                             b = UInt32((x + y) * 255 / (kWidth + kHeight));
                out[size_t(y * kWidth + x)] = 0xFF000000u | std::min<UInt32>(r + n, 255) << 16 |
                                              std::min<UInt32>(g + n, 255) << 8 | std::min<UInt32>(b + n, 255);
            }
        return out;
    }();
    return p;
}

std::vector<UInt32> set_of(long count) {
    std::vector<UInt32> out;
    for (UInt32 i = 0; long(out.size()) < count; ++i) out.push_back(mix(i * 2654435761u + 17) & 0xFFFFFF);
    return out;
}

void ours(const std::vector<UInt32>& colours, std::vector<UInt32>& pixels) {
    PosterizeCache cache;
    for (long y = 0; y < kHeight; ++y)
        posterize_row_to_set(colours.data(), long(colours.size()), cache, pixels.data() + y * kWidth, kWidth);
}

bool equals_plain_search(const std::vector<UInt32>& colours, const std::vector<UInt32>& done) {
    const std::vector<UInt32>& source = picture();
    for (size_t i = 0; i < source.size(); i += 997)
        if ((done[i] & 0xFFFFFF) != nearest_set_color(colours.data(), long(colours.size()), source[i]) ||
            (done[i] >> 24) != (source[i] >> 24))
            return false;
    return true;
}

#if LUMIVAR_HAVE_IMAGEQUANT
// The peer's whole road: the image, the fixed palette, the remap, the colours back.
bool peer(const std::vector<UInt32>& colours, std::vector<UInt32>& out, std::vector<UInt8>& rgba,
          std::vector<UInt8>& indexes) {
    const std::vector<UInt32>& source = picture();
    for (size_t i = 0; i < source.size(); ++i) {
        rgba[4 * i] = UInt8(source[i] >> 16), rgba[4 * i + 1] = UInt8(source[i] >> 8);
        rgba[4 * i + 2] = UInt8(source[i]), rgba[4 * i + 3] = 255;
    }
    liq_attr* attr = liq_attr_create();
    liq_set_max_colors(attr, int(colours.size()));
    liq_image* image = liq_image_create_rgba(attr, rgba.data(), int(kWidth), int(kHeight), 0);
    for (UInt32 c : colours) liq_image_add_fixed_color(image, liq_color{UInt8(c >> 16), UInt8(c >> 8), UInt8(c), 255});
    liq_result* result = nullptr;
    bool ok = liq_image_quantize(image, attr, &result) == LIQ_OK;
    if (ok) {
        liq_set_dithering_level(result, 0);
        ok = liq_write_remapped_image(result, image, indexes.data(), indexes.size()) == LIQ_OK;
        const liq_palette* palette = liq_get_palette(result);
        UInt32 table[256] = {};
        for (unsigned k = 0; k < palette->count && k < 256; ++k)
            table[k] = 0xFF000000u | UInt32(palette->entries[k].r) << 16 | UInt32(palette->entries[k].g) << 8 |
                       palette->entries[k].b;
        for (size_t i = 0; i < indexes.size(); ++i) out[i] = table[indexes[i]];
        liq_result_destroy(result);
    }
    liq_image_destroy(image);
    liq_attr_destroy(attr);
    return ok;
}
#endif

void BM_PosterizeToColorSet(benchmark::State& state) {
    const std::vector<UInt32> colours = set_of(state.range(0));
    std::vector<UInt32> pixels = picture();
    ours(colours, pixels);
    if (!equals_plain_search(colours, pixels)) {
        state.SkipWithError("our posterized pixels are not the plain nearest search's");
        return;
    }
#if LUMIVAR_HAVE_IMAGEQUANT
    const bool with_peer = colours.size() <= 256;
    std::vector<UInt32> peer_out(pixels.size());
    std::vector<UInt8> rgba(pixels.size() * 4), indexes(pixels.size());
#else
    const bool with_peer = false;
#endif
    double t_ours = 0, t_peer = 0;
    for (auto _ : state) {
        pixels = picture();
        auto t0 = std::chrono::steady_clock::now();
        ours(colours, pixels);
        t_ours += elapsed(t0);
        benchmark::DoNotOptimize(pixels.data());
#if LUMIVAR_HAVE_IMAGEQUANT
        if (with_peer) {
            t0 = std::chrono::steady_clock::now();
            if (!peer(colours, peer_out, rgba, indexes)) {
                state.SkipWithError("the peer's remapping failed");
                return;
            }
            t_peer += elapsed(t0);
            benchmark::DoNotOptimize(peer_out.data());
        }
#endif
    }
    if (with_peer) report_ours_over_peer(state, t_ours * 1e9, t_peer * 1e9);
    else state.counters["ours_ns"] = t_ours * 1e9 / double(state.iterations());
}
BENCHMARK(BM_PosterizeToColorSet)
    ->Arg(256)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(2));

}  // namespace
