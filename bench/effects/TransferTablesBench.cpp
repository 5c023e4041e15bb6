// The effects that work through the transfer tables, over a 4,000 x 3,000 document on one thread:
//   BM_BrightnessContrastInTurn  a played Brightness/Contrast through the whole frame (target,
//                        undo record, row loop, finish) against OpenCV's cv::LUT of the same
//                        table over the same pixels in one contiguous image; the pixels must match
//   BM_EqualizeHistogramInTurn  Equalize's histogram of the luminance against cv::calcHist of
//                        the grey image cv::cvtColor makes (the conversion timed with it); the
//                        counts must total the pixels
//   BM_EqualizeWholeInTurn/T  the whole played Equalize (histogram, points, table applied with
//                        its undo) against cvtColor, calcHist and cv::LUT of the same stretch, in
//                        seven alternate rounds on T threads (0: every processor)
//   BM_RedrawThroughTablesInTurn  the display's drawing of a 1,000 x 1,000 view through edited
//                        tables against the same drawing with identity tables
// Counters: ours_ns and peer_ns per pixel, ours_over_peer.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/TileToView.h"
#include "bench/AlternateRounds.h"
#include "bench/SmokeRun.h"
#include "bench/editing/BenchDocument.h"
#include "document/compositing/CompositeServices.h"
#include "document/undo/UndoStore.h"
#include "document/view/DrawPicture.h"
#include "effects/tonal/BrightnessContrast.h"
#include "effects/tonal/Equalize.h"
#include "effects/tonal/TransferTables.h"

#if LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using Clock = std::chrono::steady_clock;
constexpr short kW = 4000, kH = 3000;
constexpr Fixed kBrightness = 30000, kContrast = 20000;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

canvas* document() {
    canvas* doc = make_bench_document(kH, kW);
    doc->undo_off = 0;
    setup_transfer_tables();
    reset_transfer_tables();
    std::vector<UInt32> row(kW);
    for (short y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) row[size_t(x)] = (UInt32(x * 7 + y * 3) * 2654435761u) & 0x00FFFFFFu;
        RIP_pb_put(doc->pd, y, 0, kW, row.data());
    }
    return doc;
}

std::vector<UInt32> pixels(canvas* doc) {
    std::vector<UInt32> out(size_t(kW) * kH);
    for (short y = 0; y < kH; ++y) RIP_pb_get(doc->pd, y, 0, kW, out.data() + size_t(y) * kW);
    return out;
}

void restore(canvas* doc, const std::vector<UInt32>& p) {
    for (short y = 0; y < kH; ++y) RIP_pb_put(doc->pd, y, 0, kW, const_cast<UInt32*>(p.data()) + size_t(y) * kW);
}

void finish(canvas* doc) {
    reset_transfer_tables();
    canvas::main_buffer = nullptr;
    dispose_picture(doc);
    install_document_services(nullptr);
}

void counters(benchmark::State& state, double ours, double peer, double pixels_each) {
    const double n = double(state.iterations()) * pixels_each;
    state.counters["ours_ns"] = ours * 1e9 / n;
    state.counters["peer_ns"] = peer * 1e9 / n;
    state.counters["ours_over_peer"] = peer > 0 ? ours / peer : 0;
}

void BM_BrightnessContrastInTurn(benchmark::State& state) {
#if LUMIVAR_HAVE_OPENCV
    cv::setNumThreads(1);
    omp_set_num_threads(1);
    canvas* doc = document();
    const std::vector<UInt32> start = pixels(doc);
    cv::Mat source(kH, kW, CV_8UC4, const_cast<UInt32*>(start.data())), result;
    bc_brightness = kBrightness;
    bc_contrast = kContrast;
    cw_changeproc();
    cv::Mat lut(1, 256, CV_8UC4);
    for (int i = 0; i < 256; ++i)  // blue, green, red, and the mask byte kept
        lut.at<cv::Vec4b>(0, i) =
            cv::Vec4b(transfer_table_blue[i], transfer_table_green[i], transfer_table_red[i], UInt8(i));
    reset_to_unity();
    double ours = 0, peer = 0;
    std::vector<UInt32> ours_pixels;
    for (auto _ : state) {
        restore(doc, start);
        const Fixed b = kBrightness, c = kContrast;
        auto t0 = Clock::now();
        bc_selection(true, &b, &c);
        auto t1 = Clock::now();
        cv::LUT(source, lut, result);
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(result.data);
        ours_pixels = pixels(doc);
        dispose_undo_queue(&doc->undo_queue);
        ours += seconds(t0, t1);
        peer += seconds(t1, t2);
    }
    const UInt32* theirs = reinterpret_cast<const UInt32*>(result.data);
    for (size_t i = 0; i < ours_pixels.size(); i += 997)
        if ((ours_pixels[i] & 0xFFFFFF) != (theirs[i] & 0xFFFFFF)) {
            state.SkipWithError("ours and the peer's pixels differ");
            break;
        }
    counters(state, ours, peer, double(kW) * kH);
    finish(doc);
#else
    state.SkipWithError("built without OpenCV");
#endif
}

void BM_EqualizeHistogramInTurn(benchmark::State& state) {
#if LUMIVAR_HAVE_OPENCV
    cv::setNumThreads(1);
    omp_set_num_threads(1);
    canvas* doc = document();
    const std::vector<UInt32> start = pixels(doc);
    cv::Mat source(kH, kW, CV_8UC4, const_cast<UInt32*>(start.data())), grey, hist;
    if (!popularity) popularity = new UInt32[256]();
    const Rect whole{0, 0, kH, kW};
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        compute_histogram(doc, whole);
        auto t1 = Clock::now();
        cv::cvtColor(source, grey, cv::COLOR_BGRA2GRAY);
        const int channels[] = {0}, sizes[] = {256};
        const float range[] = {0, 256};
        const float* ranges[] = {range};
        cv::calcHist(&grey, 1, channels, cv::Mat(), hist, 1, sizes, ranges);
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(hist.data);
        ours += seconds(t0, t1);
        peer += seconds(t1, t2);
    }
    UInt64 total = 0;
    double theirs = 0;
    for (int i = 0; i < 256; ++i) total += popularity[i], theirs += hist.at<float>(i);
    if (total != UInt64(kW) * kH || UInt64(theirs) != total) state.SkipWithError("the counts do not total the pixels");
    counters(state, ours, peer, double(kW) * kH);
    finish(doc);
#else
    state.SkipWithError("built without OpenCV");
#endif
}

// The whole of a played Equalize of the document: its histogram, the points proposed from it and
// the table applied with its undo record, against the peer's grey conversion, cv::calcHist and
// cv::LUT of the table it gives over the same pixels; T threads for both (0: every processor).
void BM_EqualizeWholeInTurn(benchmark::State& state) {
#if LUMIVAR_HAVE_OPENCV
    const int threads = state.range(0) ? int(state.range(0)) : omp_get_num_procs();
    cv::setNumThreads(threads);
    omp_set_num_threads(threads);
    canvas* doc = document();
    const std::vector<UInt32> start = pixels(doc);
    cv::Mat source(kH, kW, CV_8UC4, const_cast<UInt32*>(start.data())), grey, hist, result;
    if (!popularity) popularity = new UInt32[256]();
    const Rect whole{0, 0, kH, kW};
    alternate_rounds_between(
        state,
        [&] {
            compute_histogram(doc, whole);
            apply_equalization(true);
        },
        [&] {
            cv::cvtColor(source, grey, cv::COLOR_BGRA2GRAY);
            const int channels[] = {0}, sizes[] = {256};
            const float range[] = {0, 256};
            const float* ranges[] = {range};
            cv::calcHist(&grey, 1, channels, cv::Mat(), hist, 1, sizes, ranges);
            // The table from the counts: the same stretch between the hundredths at each end.
            cv::Mat lut(1, 256, CV_8U);
            float below = 0;
            int black = 0, white = 255;
            const float clip = float(kW) * kH / 100;
            for (int i = 0; i < 256 && (below += hist.at<float>(i)) <= clip; ++i) black = i + 1;
            below = 0;
            for (int i = 255; i >= 0 && (below += hist.at<float>(i)) <= clip; --i) white = i - 1;
            for (int i = 0; i < 256; ++i)
                lut.at<UInt8>(i) =
                    UInt8(std::clamp((i - black) * 255 / std::max(1, white - black), 0, 255));
            cv::LUT(source, lut, result);
            benchmark::DoNotOptimize(result.data);
        },
        [&] {
            restore(doc, start);
            dispose_undo_queue(&doc->undo_queue);
        },
        7);
    state.counters["threads"] = threads;
    finish(doc);
#else
    state.SkipWithError("built without OpenCV");
#endif
}

// The display's drawing of a view at 100 %, band by band as the window's span buffer holds them.
void BM_RedrawThroughTablesInTurn(benchmark::State& state) {
    constexpr short kView = 1000;
    canvas* doc = document();
    const CFixedPoint2 zero{0, 0};
    const Fixed unit[4] = {0x10000, 0, 0, 0x10000};
    doc->transforms.Init(&zero, &zero, 0x10000, unit);
    doc->view_scale = 0x10000;
    CompositeServices services = composite_services();
    install_effects_composite_services(services);
    install_composite_services(&services);
    UInt32* band = new (std::align_val_t(64)) UInt32[kSpanBufferPixels];
    constexpr short kBand = short(kSpanBufferPixels / kView);
    auto redraw = [&] {
        for (short top = 0; top < kView; top = short(top + kBand)) {
            const Rect r{top, 0, short(std::min<int>(top + kBand, kView)), kView};
            doc->Image(band, r, doc->transforms, false, nullptr, doc);
            benchmark::DoNotOptimize(band[0]);
        }
    };
    double edited = 0, identity = 0;
    for (auto _ : state) {
        bc_brightness = kBrightness;
        bc_contrast = kContrast;
        cw_changeproc();
        auto t0 = Clock::now();
        redraw();
        auto t1 = Clock::now();
        reset_to_unity();
        auto t2 = Clock::now();
        redraw();
        auto t3 = Clock::now();
        edited += seconds(t0, t1);
        identity += seconds(t2, t3);
    }
    counters(state, edited, identity, double(kView) * kView);
    operator delete[](band, std::align_val_t(64));
    finish(doc);
}

BENCHMARK(BM_BrightnessContrastInTurn)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(3));
BENCHMARK(BM_EqualizeHistogramInTurn)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(3));
BENCHMARK(BM_EqualizeWholeInTurn)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(1));
BENCHMARK(BM_RedrawThroughTablesInTurn)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(5));

}  // namespace
