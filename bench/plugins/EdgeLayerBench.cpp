// Renders of the edge layers over a 2000 x 2000 opaque square on a clear ground, the whole render
// a painter waits on after a change in the options dialog: the base rows read, the outline found
// and shaped, the blend or the lighting, and the rows written. Bevel Edge with a wide bevel (a
// quarter of the side) against OpenCV's cv::distanceTransform of the same shape for its distance
// stage alone; Burn with its defaults against a distance transform and a Gaussian blur of the same
// mask, and against a memcpy of the layer's bytes, the floor of any render. One thread; ours and
// the peer in five alternate rounds (medians, spreads and their ratio).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/AlternateRounds.h"
#include "plugins/builtin/BurnAndTear/EdgeEffect.h"
#include "tests/plugins/builtin/EdgePictureIO.h"

#ifdef LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace edge_layers;
constexpr int kSide = 2000, kInset = 100;

std::vector<uint32_t> square() {
    std::vector<uint32_t> px(size_t(kSide) * kSide, edge_test::kClear);
    for (int y = kInset; y < kSide - kInset; ++y)
        for (int x = kInset; x < kSide - kInset; ++x) px[size_t(y) * kSide + size_t(x)] = 0x00806040;
    return px;
}

edge_record record_of(int kind) {
    edge_record r;
    r.put<int32_t>(kKind, kind);
    r.put<int16_t>(kRows, kSide);
    r.put<int16_t>(kCols, kSide);
    r.put<int16_t>(kSize, kSide);
    set_builtin_defaults(r);
    return r;
}

// Ours against the peer in five alternate rounds; each round renders into a fresh picture made
// off the clock.
template <class Peer>
void render_in_rounds(benchmark::State& state, const edge_record& r, const std::vector<uint32_t>& base, Peer&& peer) {
    auto io = std::make_unique<edge_test::picture_io>(kSide, kSide, base);
    alternate_rounds_between(
        state,
        [&] {
            do_edge_effect(r, *io);
            benchmark::DoNotOptimize(io->result.data());
        },
        peer, [&] { io = std::make_unique<edge_test::picture_io>(kSide, kSide, base); });
}

#ifdef LUMIVAR_HAVE_OPENCV
void BM_BevelRenderVersusDistanceTransform(benchmark::State& state) {
    cv::setNumThreads(1);
    const std::vector<uint32_t> base = square();
    const edge_record r = record_of(kBevel);  // bevel width 0.25: 500 pixels
    cv::Mat shape(kSide, kSide, CV_8UC1);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) shape.at<uint8_t>(y, x) = base[size_t(y) * kSide + size_t(x)] == edge_test::kClear ? 0 : 255;
    cv::Mat distance;
    render_in_rounds(state, r, base, [&] {
        cv::distanceTransform(shape, distance, cv::DIST_L2, cv::DIST_MASK_PRECISE);
        benchmark::DoNotOptimize(distance.data);
    });
}
BENCHMARK(BM_BevelRenderVersusDistanceTransform)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Burn with its defaults against the nearest peer of its band: the distance to the outline of the
// same mask, softened by a Gaussian as wide as the burn margin (a fifth of the side's 2000 at the
// defaults' margin 0.2, taken as 400 pixels).
void BM_BurnRenderVersusDistanceAndBlur(benchmark::State& state) {
    cv::setNumThreads(1);
    const std::vector<uint32_t> base = square();
    edge_record r = record_of(kBurn);
    r.put<int32_t>(kSeed, 1);
    cv::Mat shape(kSide, kSide, CV_8UC1);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            shape.at<uint8_t>(y, x) =
                base[size_t(y) * kSide + size_t(x)] == edge_test::kClear ? 0 : 255;
    cv::Mat distance, band;
    render_in_rounds(state, r, base, [&] {
        cv::distanceTransform(shape, distance, cv::DIST_L2, cv::DIST_MASK_PRECISE);
        cv::GaussianBlur(distance, band, cv::Size(0, 0), 400.0 / 6);
        benchmark::DoNotOptimize(band.data);
    });
}
BENCHMARK(BM_BurnRenderVersusDistanceAndBlur)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
#endif

void BM_BurnRenderVersusMemcpy(benchmark::State& state) {
    const std::vector<uint32_t> base = square();
    edge_record r = record_of(kBurn);
    r.put<int32_t>(kSeed, 1);
    std::vector<uint32_t> copy(base.size());
    render_in_rounds(state, r, base, [&] {
        std::memcpy(copy.data(), base.data(), base.size() * 4);
        benchmark::DoNotOptimize(copy.data());
    });
}
BENCHMARK(BM_BurnRenderVersusMemcpy)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
