// Colour quantisation against peer libraries, one thread, ours and each peer timed in turn in
// every iteration so that a shared machine's load falls on all alike. Each time runs from the
// pixels in memory to the indices and palette; the peers' own pixel layouts are made in it too.
// The mean errors are measured outside the times.
//   BM_QuantizeInTurn   a 4000 x 3000 synthetic photograph (smooth colour fields, edges and
//                       grain) reduced to 256 colours and mapped onto them: ours counts the
//                       histogram at 5 bits, cuts it, fills the inverse table at resolution 5
//                       and diffuses every row; libimagequant quantises and remaps with full
//                       dithering; giflib's GifQuantizeBuffer cuts and maps without diffusion
// Counters: ours_ns, peer_ns (libimagequant) and gif_ns per pixel, ours_over_peer and
// ours_over_gif, the ratios of the times (below 1: ours is faster), and the mean colour error
// of each (ours_error, peer_error, gif_error: the mean Euclidean distance in 8-bit RGB between a
// pixel and the palette colour it became).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "bench/SmokeRun.h"
#include "bench/editing/InTurn.h"
#include "editing/resample/Quantize.h"
#include "platform/core/MacMemory.h"

#ifdef LUMIVAR_HAVE_IMAGEQUANT
#include <libimagequant.h>
#include <omp.h>
#endif
#ifdef LUMIVAR_HAVE_GIFLIB
#include <gif_lib.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 4000, kHeight = 3000;

// Smooth fields of colour crossed by a few hard edges, with grain: a photograph's statistics
// without a photograph.
std::vector<UInt32> photograph() {
    std::vector<UInt32> px(size_t(kWidth) * kHeight);
    UInt32 seed = 12345;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double u = double(x) / kWidth, v = double(y) / kHeight;
            double r = 128 + 90 * std::sin(6.1 * u + 2.3 * v) + 30 * std::sin(23 * u * v);
            double g = 120 + 80 * std::sin(4.3 * v - 1.7 * u + 1) + 25 * std::cos(17 * u);
            double b = 110 + 100 * std::cos(3.1 * u + 5.2 * v);
            if ((x - 2600) * (x - 2600) + (y - 1200) * (y - 1200) < 600 * 600) r = 0.6 * r + 90, g *= 0.5;
            if (y > 2300 + 200 * std::sin(u * 9)) b = 0.4 * b + 20, r = 0.8 * r;
            const double grain = double(int(NextRandom(seed) & 15) - 8);
            auto c = [grain](double s) { return UInt32(std::clamp(s + grain, 0.0, 255.0)); };
            px[size_t(y) * kWidth + size_t(x)] = 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
        }
    return px;
}

// The mean distance in 8-bit RGB between each pixel and the palette colour (0xRRGGBB) it became.
double mean_error(const std::vector<UInt32>& px, const std::vector<UInt8>& out, const std::vector<UInt32>& palette) {
    double error = 0;
    for (size_t i = 0; i < px.size(); ++i) {
        const UInt32 p = px[i], c = palette[out[i]];
        const int dr = int((p >> 16) & 0xFF) - int(c >> 16), dg = int((p >> 8) & 0xFF) - int((c >> 8) & 0xFF),
                  db = int(p & 0xFF) - int(c & 0xFF);
        error += std::sqrt(double(dr * dr + dg * dg + db * db));
    }
    return error / double(px.size());
}

// Ours: histogram, cut, inverse table and diffusion into out; the palette.
void ours(const std::vector<UInt32>& px, std::vector<UInt8>& out, std::vector<UInt32>& palette) {
    init_quantize(5);
    for (int y = 0; y < kHeight; ++y) add_popularity(px.data() + size_t(y) * kWidth, kWidth, 5);
    ColorTable table;
    table.ctSize = 255;
    ColorTable* t = &table;
    do_median_cut(&t, 0, 256, 5);
    term_quantize();
    Handle itab = NewHandle(0);
    compute_itable(&t, itab, 5);
    diffusion_setup(kWidth, &t, itab);
    for (int y = 0; y < kHeight; ++y)
        diffusion_calc(px.data() + size_t(y) * kWidth, out.data() + size_t(y) * kWidth, kWidth);
    diffusion_term();
    DisposeHandle(itab);
    for (int i = 0; i < 256; ++i) {
        const RGBColor& c = table.ctTable[i].rgb;
        palette[size_t(i)] = UInt32(c.red >> 8) << 16 | UInt32(c.green >> 8) << 8 | UInt32(c.blue >> 8);
    }
}

#ifdef LUMIVAR_HAVE_IMAGEQUANT
void imagequant(const std::vector<UInt32>& px, std::vector<UInt32>& rgba, std::vector<UInt8>& out,
                std::vector<UInt32>& palette) {
    for (size_t i = 0; i < px.size(); ++i) {
        const UInt32 p = px[i];
        // Memory order R, G, B, A.
        rgba[i] = ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16) | 0xFF000000u;
    }
    liq_attr* attr = liq_attr_create();
    liq_set_max_colors(attr, 256);
    liq_image* image = liq_image_create_rgba(attr, rgba.data(), kWidth, kHeight, 0);
    liq_result* result = nullptr;
    if (image && liq_image_quantize(image, attr, &result) == LIQ_OK) {
        liq_set_dithering_level(result, 1.0f);
        liq_write_remapped_image(result, image, out.data(), out.size());
        const liq_palette* pal = liq_get_palette(result);
        for (unsigned i = 0; i < pal->count; ++i)
            palette[i] = UInt32(pal->entries[i].r) << 16 | UInt32(pal->entries[i].g) << 8 | pal->entries[i].b;
        liq_result_destroy(result);
    }
    if (image) liq_image_destroy(image);
    liq_attr_destroy(attr);
}
#endif

#ifdef LUMIVAR_HAVE_GIFLIB
void gif(const std::vector<UInt32>& px, std::vector<GifByteType> (&planes)[3], std::vector<UInt8>& out,
         std::vector<UInt32>& palette) {
    for (size_t i = 0; i < px.size(); ++i) {
        planes[0][i] = GifByteType(px[i] >> 16);
        planes[1][i] = GifByteType(px[i] >> 8);
        planes[2][i] = GifByteType(px[i]);
    }
    int size = 256;
    GifColorType map[256];
    if (GifQuantizeBuffer(kWidth, kHeight, &size, planes[0].data(), planes[1].data(), planes[2].data(), out.data(),
                          map) != GIF_OK)
        return;
    for (int i = 0; i < size; ++i) palette[size_t(i)] = UInt32(map[i].Red) << 16 | UInt32(map[i].Green) << 8 | map[i].Blue;
}
#endif

void BM_QuantizeInTurn(benchmark::State& state) {
    const std::vector<UInt32> px = photograph();
    std::vector<UInt8> out(px.size());
#ifdef LUMIVAR_HAVE_IMAGEQUANT
    omp_set_num_threads(1);
    std::vector<UInt32> rgba(px.size());
#endif
#ifdef LUMIVAR_HAVE_GIFLIB
    std::vector<GifByteType> planes[3] = {std::vector<GifByteType>(px.size()), std::vector<GifByteType>(px.size()),
                                          std::vector<GifByteType>(px.size())};
#endif
    std::vector<UInt32> palette(256, 0);
    double t_ours = 0, t_peer = 0, t_gif = 0, e_ours = 0, e_peer = 0, e_gif = 0;
    // Each run in turn, timed from the pixels to the indices; its error measured after.
    auto run = [&](auto quantise, double& time, double& error) {
        std::fill(palette.begin(), palette.end(), 0u);
        const auto a = Clock::now();
        quantise();
        time += std::chrono::duration<double>(Clock::now() - a).count();
        error = mean_error(px, out, palette);
        benchmark::DoNotOptimize(out.data());
    };
    for (auto _ : state) {
        run([&] { ours(px, out, palette); }, t_ours, e_ours);
#ifdef LUMIVAR_HAVE_IMAGEQUANT
        run([&] { imagequant(px, rgba, out, palette); }, t_peer, e_peer);
#endif
#ifdef LUMIVAR_HAVE_GIFLIB
        run([&] { gif(px, planes, out, palette); }, t_gif, e_gif);
#endif
    }
    const double pixels = double(px.size());
    Report(state, t_ours, t_peer, pixels);
    if (t_gif > 0) {
        state.counters["gif_ns"] = t_gif * 1e9 / (double(state.iterations()) * pixels);
        state.counters["ours_over_gif"] = t_ours / t_gif;
        state.counters["gif_error"] = e_gif;
    }
    state.counters["ours_error"] = e_ours;
    if (t_peer > 0) state.counters["peer_error"] = e_peer;
}
BENCHMARK(BM_QuantizeInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(3));

}  // namespace
