// Capture Pattern's tiled preview: a 512 x 512 view filled row by row from the 48 x 24 reduced
// copy, as the dialog draws it at each change of type or offset, against pixman compositing the
// same tile with repeat into a buffer of that size. Rectangular tiling, which the peer can do.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/BenchTiming.h"
#include "bench/OursOverPeer.h"
#include "materials/CurrentPattern.h"
#include "materials/PatternCapture.h"

#ifdef LUMIVAR_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int kView = 512;
constexpr short kTileW = 48, kTileH = 24;

void BM_CapturePreview(benchmark::State& state) {
    std::vector<UInt32> tile(size_t(kTileW) * kTileH);
    for (size_t i = 0; i < tile.size(); ++i) tile[i] = 0xFF000000u | UInt32(i * 2654435761u >> 8);
    std::vector<UInt32> view(size_t(kView) * kView);
    const PatternTiling tiling{tile.data(), kTileW, kTileH, 0, kPatternRectangular};
    double ours = 0, peer = 0;
#ifdef LUMIVAR_HAVE_PIXMAN
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kTileW, kTileH, tile.data(), kTileW * 4);
    pixman_image_set_repeat(src, PIXMAN_REPEAT_NORMAL);
    pixman_image_t* out = pixman_image_create_bits(PIXMAN_a8r8g8b8, kView, kView, view.data(), kView * 4);
#endif
    for (auto _ : state) {
        // Panned above and left of the rectangle, as the preview may be.
        ours += nanoseconds([&] {
            for (int r = 0; r < kView; ++r) preview_pattern_get(tiling, r - 100, -37, kView, view.data() + size_t(r) * kView);
        });
        benchmark::DoNotOptimize(view.data());
#ifdef LUMIVAR_HAVE_PIXMAN
        peer += nanoseconds([&] {
            pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, out, -37, -100, 0, 0, 0, 0, kView, kView);
        });
        benchmark::DoNotOptimize(view.data());
#endif
    }
#ifdef LUMIVAR_HAVE_PIXMAN
    pixman_image_unref(out);
    pixman_image_unref(src);
#endif
    report_ours_over_peer(state, ours, peer);
}
BENCHMARK(BM_CapturePreview)->Unit(benchmark::kMicrosecond);

}  // namespace
