// The paint bucket against a peer flood fill, one thread, ours and the peer timed in alternate
// rounds so that a shared machine's load falls on both alike. The picture is a
// 4000 x 3000 photograph-like field: a noisy smooth colour over the left half and a different
// one over the right, so the region under the click is about half the picture.
//   BM_BucketSearchInTurn  the search alone: our shadow flood search into the bit set against
//                          OpenCV's floodFill (4-connected, fixed range, mask only) at the same
//                          per-channel tolerance
//   BM_BucketClickInTurn   a whole click: the search, the anti-aliased coverage conversion and
//                          the undo save of the region, against floodFill into a mask and the
//                          colour painted through that mask
// Both run on one thread (the peer's flood fill has no threads of its own). Seven alternate
// rounds: ours_ms and peer_ms (medians), their spreads, and peer_over_ours (above 1: ours is
// faster). Our tolerance is the mean channel difference, the peer's the largest one; the noise
// stays within both, so both find the same region.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "bench/AlternateRounds.h"
#include "bench/SmokeRun.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "editing/fill/PaintBucket.h"
#include "editing/fill/SeedFill.h"
#include "editing/selection/SelectionRecords.h"

#ifdef LUMIVAR_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {


constexpr short kW = 4000, kH = 3000;
constexpr int kTolerance = 32;

UInt32 PixelAt(int x, int y) {
    const UInt32 noise = UInt32((x * 7 + y * 13) % 11);
    const UInt32 base = x < kW / 2 ? 0x00506070u : 0x00D0B030u;
    return base + noise * 0x010101u + UInt32((y / 200) % 4) * 0x020000u;
}

struct Scene {
    Scene() {
        ITileManager::finalize();
        ITileManager::instance()->init_tiles();
        ITileManager::instance()->SetPhysicalMemoryUsage(80);
        install_selection_document_services(services);
        install_document_services(&services);
        doc = make_picture(kH, kW, "", 0x00FFFFFF, false);
        canvas::main_buffer = doc;
        std::vector<UInt32> row(kW);
        for (short y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const UInt32 v = PixelAt(x, y);
                row[size_t(x)] = 0xFF000000u | v;
#ifdef LUMIVAR_HAVE_OPENCV
                image.at<cv::Vec3b>(y, x) = cv::Vec3b(UInt8(v), UInt8(v >> 8), UInt8(v >> 16));
#endif
            }
            RIP_pb_put(doc->pd, y, 0, kW, row.data());
        }
        pb_buffer = doc;
        pb_picture = doc;
        fill_tolerance = kTolerance;
        fill_feather = 0;
        fill_antialias = 1;
        fill_to_user_mask = fill_visible_layer = search_visibility_mask = false;
        what_to_fill = kFillColourRegion;
        fill_pix = 0x00C02040;
    }
    ~Scene() {
        pb_buffer = nullptr;
        pb_picture = nullptr;
        canvas::main_buffer = nullptr;
        dispose_picture(doc);
        install_document_services(nullptr);
    }
    DocumentServices services{};
    canvas* doc = nullptr;
#ifdef LUMIVAR_HAVE_OPENCV
    cv::Mat image = cv::Mat(kH, kW, CV_8UC3);
    cv::Mat mask = cv::Mat(kH + 2, kW + 2, CV_8UC1);
#endif
};

constexpr int kSeedX = 100, kSeedY = 1500;

#ifdef LUMIVAR_HAVE_OPENCV
int PeerFlags() {
    return 4 | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY | (255 << 8);
}
#endif

// Ours and the peer in alternate rounds; between rounds, untimed, put the picture back.
template <class Ours, class Peer, class Reset>
void InTurn(benchmark::State& state, Ours ours, Peer peer, Reset reset, int rounds = 7) {
    std::vector<double> o, p;
    for (auto _ : state)
        for (int r = 0; r < rounds; ++r) {
            o.push_back(nanoseconds(ours));
            p.push_back(nanoseconds(peer));
            benchmark::ClobberMemory();
            state.PauseTiming();
            reset();
            state.ResumeTiming();
        }
    const RoundsSummary so = summarise_rounds(std::move(o)), sp = summarise_rounds(std::move(p));
    state.counters["ours_ms"] = so.median / 1e6;
    state.counters["peer_ms"] = sp.median / 1e6;
    state.counters["ours_spread"] = so.spread;
    state.counters["peer_spread"] = sp.spread;
    state.counters["peer_over_ours"] = so.median > 0 ? sp.median / so.median : 0;
}

void BM_BucketSearchInTurn(benchmark::State& state) {
    Scene s;
    InTurn(
        state,
        [&] {
            rt_limit = Rect{0, 0, kH, kW};
            match_type = kMatchTolerance;
            zerobitset();
            flood_search(kSeedX, kSeedY);
            benchmark::DoNotOptimize(fill_totrect);
            disposebitset();
        },
        [&] {
#ifdef LUMIVAR_HAVE_OPENCV
            s.mask.setTo(0);
            const cv::Scalar d(kTolerance, kTolerance, kTolerance);
            cv::floodFill(s.image, s.mask, cv::Point(kSeedX, kSeedY), cv::Scalar(), nullptr, d,
                          d, PeerFlags());
#endif
        },
        [] {});
}
BENCHMARK(BM_BucketSearchInTurn)->Iterations(SmokeIterations(1))->Unit(benchmark::kMillisecond);

void BM_BucketClickInTurn(benchmark::State& state) {
    Scene s;
#ifdef LUMIVAR_HAVE_OPENCV
    cv::Mat painted = s.image.clone();
#endif
    InTurn(
        state,
        [&] {
            rt_limit = Rect{0, 0, kH, kW};
            benchmark::DoNotOptimize(fillmain(kSeedX, kSeedY, true));
        },
        [&] {
#ifdef LUMIVAR_HAVE_OPENCV
            s.mask.setTo(0);
            const cv::Scalar d(kTolerance, kTolerance, kTolerance);
            cv::floodFill(s.image, s.mask, cv::Point(kSeedX, kSeedY), cv::Scalar(), nullptr, d,
                          d, PeerFlags());
            painted.setTo(cv::Scalar(0x40, 0x20, 0xC0), s.mask(cv::Rect(1, 1, kW, kH)));
#endif
        },
        [] { undo(false); });  // the picture as it was for the next click
}
BENCHMARK(BM_BucketClickInTurn)->Iterations(SmokeIterations(1))->Unit(benchmark::kMillisecond);

}  // namespace
