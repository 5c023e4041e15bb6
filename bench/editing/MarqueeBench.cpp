// The marching ants: tracing the outline of a 4000 x 3000 selection of 5,000 islands (50 rows of
// 100 discs of radius 12) against OpenCV's findContours on the same mask as 8-bit pixels, and
// against one read of the mask's rows (the least any tracer must do); and one frame of a 2000 x
// 1500 edit area (the 1-bit maps built from the outline, then the banded copy onto a 32-bit
// port), with its share of the 4-tick budget. Same process, one thread each.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "bench/SmokeRun.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/Marquee.h"
#include "platform/qd/QDPorts.h"

#ifdef LUMIVAR_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr short kWidth = 4000, kHeight = 3000;
constexpr int kColumns = 100, kRows = 50, kRadius = 12;

bool in_island(int x, int y) {
    const int cx = (x / (kWidth / kColumns)) * (kWidth / kColumns) + kWidth / kColumns / 2;
    const int cy = (y / (kHeight / kRows)) * (kHeight / kRows) + kHeight / kRows / 2;
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= kRadius * kRadius;
}

struct Document {
    canvas* doc = nullptr;
    std::vector<UInt8> bytes;  // the peer's mask: 255 selected
    Document() {
        ITileManager::finalize();
        ITileManager::instance()->init_tiles();
        doc = make_picture(kHeight, kWidth, "/tmp/bench-marquee.lmv", 0xFFFFFFFF, false);
        canvas::main_buffer = doc;
        bytes.assign(size_t(kWidth) * kHeight, 0);
        std::vector<UInt32> row(kWidth);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const bool in = in_island(x, y);
                row[size_t(x)] = in ? 0x00FFFFFF : 0xFFFFFFFF;
                bytes[size_t(y) * kWidth + size_t(x)] = in ? 255 : 0;
            }
            RIP_pb_put(doc->pd, short(y), 0, kWidth, row.data());
        }
    }
};

Document& document() {
    static Document d;
    return d;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double trace_ours() {
    canvas* c = document().doc;
    invalidate_marquee(nullptr, &c->marquee_edges);
    const auto t0 = std::chrono::steady_clock::now();
    trace_marquee(c->pd, Rect{0, 0, kHeight, kWidth}, &c->marquee_edges);
    return seconds_since(t0);
}

double read_mask() {
    canvas* c = document().doc;
    std::vector<UInt32> row(kWidth);
    UInt32 sum = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (short y = 0; y < kHeight; ++y) {
        RIP_pb_get(c->pd, y, 0, kWidth, row.data());
        sum += row[size_t(y)] >> 24;
    }
    benchmark::DoNotOptimize(sum);
    return seconds_since(t0);
}

#ifdef LUMIVAR_HAVE_OPENCV
double trace_peer() {
    // findContours may change its input: each run traces a fresh copy, copied before the clock.
    cv::Mat mask(kHeight, kWidth, CV_8UC1, document().bytes.data());
    cv::Mat work = mask.clone();
    std::vector<std::vector<cv::Point>> contours;
    const auto t0 = std::chrono::steady_clock::now();
    cv::findContours(work, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    const double t = seconds_since(t0);
    if (contours.size() != size_t(kColumns) * kRows) std::abort();
    return t;
}
#endif

void BM_MarqueeTraceVersusPeer(benchmark::State& state) {
    omp_set_num_threads(1);
    double ours = 0, peer = 0, read = 0;
    for (auto _ : state) {
        ours += trace_ours();
        read += read_mask();
#ifdef LUMIVAR_HAVE_OPENCV
        peer += trace_peer();
#endif
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = 1000 * ours / n;
    state.counters["read_ms"] = 1000 * read / n;
    state.counters["time_ours_over_read"] = ours / read;
    if (peer > 0) {
        state.counters["peer_ms"] = 1000 * peer / n;
        state.counters["time_ours_over_peer"] = ours / peer;
    }
}

// One frame that builds the maps for a new view and copies them, then one that only copies.
void BM_MarqueeFrame(benchmark::State& state) {
    omp_set_num_threads(1);
    canvas* c = document().doc;
    invalidate_marquee(nullptr, &c->marquee_edges);
    trace_marquee(c->pd, Rect{0, 0, kHeight, kWidth}, &c->marquee_edges);
    const Rect area{0, 0, 1500, 2000};
    GWorldPtr world = nullptr;
    NewGWorld(&world, 32, &area);
    const BitMap* target = *GetGWorldPixMap(world);
    c->view_rect = area;
    double built = 0, copied = 0;
    for (auto _ : state) {
        inval_marquee_bits();
        auto t0 = std::chrono::steady_clock::now();
        marquee_frame(c, target, area);
        built += seconds_since(t0);
        t0 = std::chrono::steady_clock::now();
        marquee_frame(c, target, area);
        copied += seconds_since(t0);
    }
    DisposeGWorld(world);
    const double n = double(state.iterations()), budget = 4.0 / 60.0;
    state.counters["built_ms"] = 1000 * built / n;
    state.counters["copied_ms"] = 1000 * copied / n;
    state.counters["built_share_of_4_ticks"] = built / n / budget;
    state.counters["copied_share_of_4_ticks"] = copied / n / budget;
}

}  // namespace

BENCHMARK(BM_MarqueeTraceVersusPeer)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(3));
BENCHMARK(BM_MarqueeFrame)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(3));
