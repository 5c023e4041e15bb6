// Colour quantisation against peer libraries, one thread, ours and each peer timed in turn in
// every iteration so that a shared machine's load falls on all alike.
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

#include "bench/editing/InTurn.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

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

double distance(UInt32 p, int r, int g, int b) {
    const int dr = int((p >> 16) & 0xFF) - r, dg = int((p >> 8) & 0xFF) - g, db = int(p & 0xFF) - b;
    return std::sqrt(double(dr * dr + dg * dg + db * db));
}

// Ours: histogram, cut, inverse table and diffusion; the mean error of the result.
double ours(const std::vector<UInt32>& px, std::vector<UInt8>& out) {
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
    double error = 0;
    for (size_t i = 0; i < px.size(); ++i) {
        const RGBColor& c = table.ctTable[out[i]].rgb;
        error += distance(px[i], c.red >> 8, c.green >> 8, c.blue >> 8);
    }
    return error / double(px.size());
}

#ifdef LUMIVAR_HAVE_IMAGEQUANT
double imagequant(const std::vector<UInt32>& px, std::vector<UInt32>& rgba, std::vector<UInt8>& out) {
    for (size_t i = 0; i < px.size(); ++i) {
        const UInt32 p = px[i];
        // Memory order R, G, B, A.
        rgba[i] = ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16) | 0xFF000000u;
    }
    liq_attr* attr = liq_attr_create();
    liq_set_max_colors(attr, 256);
    liq_image* image = liq_image_create_rgba(attr, rgba.data(), kWidth, kHeight, 0);
    liq_result* result = nullptr;
    double error = -1;
    if (image && liq_image_quantize(image, attr, &result) == LIQ_OK) {
        liq_set_dithering_level(result, 1.0f);
        liq_write_remapped_image(result, image, out.data(), out.size());
        const liq_palette* pal = liq_get_palette(result);
        error = 0;
        for (size_t i = 0; i < px.size(); ++i) {
            const liq_color& c = pal->entries[out[i]];
            error += distance(px[i], c.r, c.g, c.b);
        }
        error /= double(px.size());
        liq_result_destroy(result);
    }
    if (image) liq_image_destroy(image);
    liq_attr_destroy(attr);
    return error;
}
#endif

#ifdef LUMIVAR_HAVE_GIFLIB
double gif(const std::vector<UInt32>& px, std::vector<GifByteType> (&planes)[3], std::vector<UInt8>& out) {
    for (size_t i = 0; i < px.size(); ++i) {
        planes[0][i] = GifByteType(px[i] >> 16);
        planes[1][i] = GifByteType(px[i] >> 8);
        planes[2][i] = GifByteType(px[i]);
    }
    int size = 256;
    GifColorType map[256];
    if (GifQuantizeBuffer(kWidth, kHeight, &size, planes[0].data(), planes[1].data(), planes[2].data(), out.data(),
                          map) != GIF_OK)
        return -1;
    double error = 0;
    for (size_t i = 0; i < px.size(); ++i) error += distance(px[i], map[out[i]].Red, map[out[i]].Green, map[out[i]].Blue);
    return error / double(px.size());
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
    double t_ours = 0, t_peer = 0, t_gif = 0, e_ours = 0, e_peer = 0, e_gif = 0;
    for (auto _ : state) {
        auto a = Clock::now();
        e_ours = ours(px, out);
        auto b = Clock::now();
        t_ours += std::chrono::duration<double>(b - a).count();
#ifdef LUMIVAR_HAVE_IMAGEQUANT
        a = Clock::now();
        e_peer = imagequant(px, rgba, out);
        b = Clock::now();
        t_peer += std::chrono::duration<double>(b - a).count();
#endif
#ifdef LUMIVAR_HAVE_GIFLIB
        a = Clock::now();
        e_gif = gif(px, planes, out);
        b = Clock::now();
        t_gif += std::chrono::duration<double>(b - a).count();
#endif
        benchmark::DoNotOptimize(out.data());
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
BENCHMARK(BM_QuantizeInTurn)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
