// Tracing, flipping and turning against peers, ours and the peer timed in turn in every
// iteration so that a shared machine's load falls on both alike; one thread throughout.
//   BM_TraceInTurn     a 4000 x 3000 selection mask of 1,000 islands (rings and discs) traced
//                      into paths, and the paths also fitted with curves, against the peer
//                      tracer's default trace (it fits curves too) of the same bitmap
//   BM_FlipCanvasInTurn/T  Flip Canvas Horizontal of a document of 4000 x 3000 with ten layers of
//                      its size (with the undo it keeps), against one copy of the same bytes on
//                      one thread; ours on T threads (0: every processor), six alternate rounds
//   BM_FlipCanvasFirstRoundInTurn  the same flip's first round on a freshly made document
//                      against its next round on that document (the goal: at most 1.5)
//   BM_RotateDocumentFirstRoundInTurn, BM_DistortFirstRoundInTurn  the same for Rotate Canvas
//                      by 30 degrees of that document and the distort's commit (one sample a
//                      pixel) of a 4000 x 3000 floating layer onto four corners
//   BM_RotateChannelInTurn  a 4000 x 3000 channel turned by 30 degrees with three shears,
//                      against the peer's affine warp with linear interpolation into the same size
//   BM_OversampledDistortInTurn/threads:T  a 4000 x 3000 layer mapped onto four corners with
//                      3 x 3 oversampling (nine samples a pixel) on T threads (0: every
//                      processor), against the peer's perspective warp with linear interpolation
//                      (one sample a pixel) into the same size on as many, five alternate rounds
//                      (an untimed undo after ours)
//   BM_RotateDocumentInTurn  Rotate Canvas by 30 degrees of a document of 4000 x 3000 with ten
//                      layers of its size (three shears, linear interpolation, with the undo it
//                      keeps), against the peer's affine warp with linear interpolation of the
//                      same eleven planes into the turned size
//   BM_CanvasSizeInTurn  Canvas Size adding 100 pixels on each side of the same document, against
//                      one copy of the same bytes
// Counters: ours_ms and peer_ms (per run) and ours_over_peer (below 1: ours is faster; the flip
// and the oversampled distort give the alternate rounds' ours_ns, peer_ns, spreads and threads
// instead); for the trace also fit_ms and traced_and_fitted_over_peer, and the contours found.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "bench/AlternateRounds.h"
#include "bench/SmokeRun.h"
#include "bench/editing/TileReserve.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "editing/fill/Flips.h"
#include "editing/resample/DocumentPictureAccess.h"
#include "editing/resample/ResampleKernels.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/FrisketCurves.h"
#include "editing/selection/MaskTrace.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/transform/CanvasSize.h"
#include "editing/transform/Rotate.h"
#include "editing/transform/ScaleDistort.h"

#ifdef LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#ifdef LUMIVAR_HAVE_POTRACE
#include <potracelib.h>
#endif

namespace {

constexpr int kW = 4000, kH = 3000;
using Clock = std::chrono::steady_clock;
constexpr double kPi = 3.14159265358979323846;

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The counters per run; the peer's only when it ran.
void report_ms(benchmark::State& state, double ours, double peer) {
    const double runs = double(state.iterations());
    state.counters["ours_ms"] = ours * 1e3 / runs;
    if (peer > 0) {
        state.counters["peer_ms"] = peer * 1e3 / runs;
        state.counters["ours_over_peer"] = ours / peer;
    }
}

void fresh_tiles() {
    ITileManager::finalize();
    ITileManager::instance()->init_tiles();
}

// 40 x 25 islands on a 100-pixel grid: every other one a ring (a disc with a hole).
bool selected(int x, int y) {
    const int cx = (x / 100) * 100 + 50, cy = (y / 120) * 120 + 60;
    const double d = std::hypot(x - cx, y - cy);
    const bool ring = ((x / 100) + (y / 120)) % 2 == 0;
    return d < 40 && !(ring && d < 18);
}

void fit_all(queue* list) {
    for (queue* q = list->next; q != list; q = q->next) {
        frisket* f = frisket_of(q);
        if (f->group)
            fit_all(&f->holes);
        else
            frisket_to_bezier(f, nullptr, false);
    }
}

void BM_TraceInTurn(benchmark::State& state) {
    fresh_tiles();
    layer* p = make_picture_scrap(kH, kW, 0xFFFFFFFF);
    std::vector<UInt32> row(kW);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) row[size_t(x)] = selected(x, y) ? 0x00FFFFFF : 0xFFFFFFFF;
        RIP_pb_put(p->pd, short(y), 0, kW, row.data());
    }
#ifdef LUMIVAR_HAVE_POTRACE
    const int words_per_line = (kW + 63) / 64;
    std::vector<potrace_word> bits(size_t(words_per_line) * kH, 0);
    constexpr int kBits = 8 * int(sizeof(potrace_word));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (selected(x, y))
                bits[size_t(y) * words_per_line + size_t(x / kBits)] |= potrace_word(1) << (kBits - 1 - x % kBits);
    potrace_bitmap_t bitmap{kW, kH, words_per_line, bits.data()};
    potrace_param_t* param = potrace_param_default();
#endif
    const Rect area{0, 0, kH, kW};
    double ours = 0, fit = 0, peer = 0;
    long contours = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        frisket* g = generate_frisket_from_mask(p, &area);
        ours += since(t);
        t = Clock::now();
        if (g) fit_all(&g->holes);
        fit += since(t);
        contours = g ? long(countqueue(&g->holes)) : 0;
        if (g) freefrisket(g);
#ifdef LUMIVAR_HAVE_POTRACE
        t = Clock::now();
        potrace_state_t* st = potrace_trace(param, &bitmap);
        peer += since(t);
        potrace_state_free(st);
#endif
        benchmark::ClobberMemory();
    }
#ifdef LUMIVAR_HAVE_POTRACE
    potrace_param_free(param);
#endif
    dispose_picture_scrap(p);
    const double runs = double(state.iterations());
    state.counters["ours_ms"] = ours * 1e3 / runs;
    state.counters["fit_ms"] = fit * 1e3 / runs;
    state.counters["contours"] = double(contours);
    if (peer > 0) {
        state.counters["peer_ms"] = peer * 1e3 / runs;
        state.counters["ours_over_peer"] = ours / peer;
        state.counters["traced_and_fitted_over_peer"] = (ours + fit) / peer;
    }
}
BENCHMARK(BM_TraceInTurn)->Iterations(SmokeIterations(3))->Unit(benchmark::kMillisecond);

// The flip's and the turns' document, current with undo while held: ten layers of its size over
// the canvas.
struct TenLayerDocument {
    TenLayerDocument();
    ~TenLayerDocument() {
        canvas::main_buffer = nullptr;
        dispose_picture(doc);
        install_undo_services(nullptr);
    }
    canvas* doc = nullptr;
};
TenLayerDocument::TenLayerDocument() {
    fresh_tiles();
    UndoServices u = undo_services();
    u.copy_frisket_queue = copy_frisket_queue;
    install_undo_services(&u);
    doc = make_picture(kH, kW, "", 0xFF808080, false);
    canvas::main_buffer = doc;
    std::vector<UInt32> row(kW);
    for (int i = 0; i < 10; ++i) {
        layer* l = make_picture_scrap(kH, kW, 0xFF000000);
        l->bounds = {0, 0, kH, kW};
        for (int y = 0; y < kH; y += 1) {
            for (int x = 0; x < kW; ++x) row[size_t(x)] = UInt32(x * 7 + y * 13 + i) & 0x00FFFFFF;
            RIP_pb_put(l->pd, short(y), 0, kW, row.data());
        }
        doc->AppendChild(l);
    }
}

void BM_FlipCanvasInTurn(benchmark::State& state) {
    const TenLayerDocument held;
    canvas* doc = held.doc;
    const int threads = state.range(0) ? int(state.range(0)) : omp_get_num_procs();
    omp_set_num_threads(threads);
    // The peer: the same eleven planes' bytes copied once, plane by plane.
    std::vector<UInt32> flat(size_t(kW) * kH, 0x11223344u), copy(size_t(kW) * kH);
    alternate_rounds_between(
        state, [&] { do_flip_canvas_horizontal(false); },
        [&] {
            for (int i = 0; i < 11; ++i) {
                flat[size_t(i)] ^= 1;
                std::memcpy(copy.data(), flat.data(), flat.size() * sizeof(UInt32));
                benchmark::DoNotOptimize(copy.data());
            }
        },
        [&] {
            dispose_undo_queue(&doc->undo_queue);
            benchmark::ClobberMemory();
        },
        6);
    state.counters["threads"] = threads;
}
// One thread, then every processor.
BENCHMARK(BM_FlipCanvasInTurn)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(SmokeIterations(1))
    ->Unit(benchmark::kMillisecond);

// The first round of an edit on a freshly made document against a later one on the same
// document (first_and_later_rounds): each round makes the document afresh (untimed), edits it
// (ours: the first round), puts it back (untimed: the undo dropped, or undone and dropped for
// the turn and the distort, whose later round must start from the same pixels) and edits it
// again (the peer: a later round), five rounds, one thread. The label gives every round's pair:
// the medians hide the process's first round. reserve:0 keeps no freed tile pages (each goes
// back to the system at once, as before there was a reserve), reserve:1 the tile memory's own.
void BM_FlipCanvasFirstRoundInTurn(benchmark::State& state) {
    omp_set_num_threads(1);
    const TileReserveFor reserve(state.range(0) != 0);
    std::optional<TenLayerDocument> held;
    first_and_later_rounds(
        state, [&] { held.emplace(); }, [] { do_flip_canvas_horizontal(false); },
        [&] { dispose_undo_queue(&held->doc->undo_queue); },
        [&] {
            dispose_undo_queue(&held->doc->undo_queue);
            held.reset();
        });
}
BENCHMARK(BM_FlipCanvasFirstRoundInTurn)->Apply(reserve_off_and_on);

// Rotate Canvas by 30 degrees of the ten-layer document.
void BM_RotateDocumentFirstRoundInTurn(benchmark::State& state) {
    omp_set_num_threads(1);
    const TileReserveFor reserve(state.range(0) != 0);
    std::optional<TenLayerDocument> held;
    const auto back = [&] {
        undo(true);
        dispose_undo_queue(&held->doc->undo_queue);
    };
    first_and_later_rounds(
        state, [&] { held.emplace(); }, [] { do_rotate_document(30, false); }, back,
        [&] {
            back();
            held.reset();
        });
}
BENCHMARK(BM_RotateDocumentFirstRoundInTurn)->Apply(reserve_off_and_on);

void BM_RotateDocumentInTurn(benchmark::State& state) {
    const TenLayerDocument held;
    const ShearPlan plan = plan_rotation(kW, kH, kPi / 6);
#ifdef LUMIVAR_HAVE_OPENCV
    cv::setNumThreads(1);
    std::vector<UInt32> flat(size_t(kW) * kH, 0x11223344u);
    cv::Mat from(kH, kW, CV_8UC4, flat.data()), to(int(plan.h2), int(plan.w3), CV_8UC4);
    cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(kW / 2.0f, kH / 2.0f), 30.0, 1.0);
    m.at<double>(0, 2) += (double(plan.w3) - kW) / 2.0;
    m.at<double>(1, 2) += (double(plan.h2) - kH) / 2.0;
#endif
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        do_rotate_document(30, false);
        ours += since(t);
#ifdef LUMIVAR_HAVE_OPENCV
        t = Clock::now();
        for (int i = 0; i < 11; ++i)
            cv::warpAffine(from, to, m, to.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0, 255));
        peer += since(t);
#endif
        undo(true);  // back to the first document for the next run, untimed
        benchmark::ClobberMemory();
    }
    const double runs = double(state.iterations());
    state.counters["ours_ms"] = ours * 1e3 / runs;
    if (peer > 0) {
        state.counters["peer_ms"] = peer * 1e3 / runs;
        state.counters["ours_over_peer"] = ours / peer;
    }
}
BENCHMARK(BM_RotateDocumentInTurn)->Iterations(SmokeIterations(2))->Unit(benchmark::kMillisecond);

void BM_CanvasSizeInTurn(benchmark::State& state) {
    const TenLayerDocument held;
    // The peer: the document's bytes copied once into the larger size.
    std::vector<UInt32> flat(size_t(kW) * kH, 0x11223344u), copy(size_t(kW + 200) * (kH + 200));
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        canvas_size(true, 100, 100, 100, 100);
        ours += since(t);
        t = Clock::now();
        flat[0] ^= 1;
        for (int y = 0; y < kH; ++y)
            std::memcpy(&copy[size_t(y + 100) * (kW + 200) + 100], &flat[size_t(y) * kW], kW * sizeof(UInt32));
        benchmark::DoNotOptimize(copy.data());
        peer += since(t);
        undo(true);
        benchmark::ClobberMemory();
    }
    const double runs = double(state.iterations());
    state.counters["ours_ms"] = ours * 1e3 / runs;
    state.counters["peer_ms"] = peer * 1e3 / runs;
    state.counters["ours_over_peer"] = ours / peer;
}
BENCHMARK(BM_CanvasSizeInTurn)->Iterations(SmokeIterations(2))->Unit(benchmark::kMillisecond);

void BM_RotateChannelInTurn(benchmark::State& state) {
    fresh_tiles();
    canvas* doc = make_picture(kH, kW, "", 0xFFFFFFFF, false);
    canvas::main_buffer = doc;
    std::vector<UInt8> values(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) values[size_t(y) * kW + size_t(x)] = UInt8((x ^ y) & 0xFF);
    const double angle = kPi / 6;
    const int w2 = int(kW * std::cos(angle) + kH * std::sin(angle) + 1);
    const int h2 = int(kW * std::sin(angle) + kH * std::cos(angle) + 1);
#ifdef LUMIVAR_HAVE_OPENCV
    cv::setNumThreads(1);
    cv::Mat from(kH, kW, CV_8UC1, values.data()), to(h2, w2, CV_8UC1);
    cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(kW / 2.0f, kH / 2.0f), 30.0, 1.0);
    m.at<double>(0, 2) += (w2 - kW) / 2.0;
    m.at<double>(1, 2) += (h2 - kH) / 2.0;
#endif
    double ours = 0, peer = 0;
    for (auto _ : state) {
        state.PauseTiming();
        user_mask channel;
        new_mask_plane(channel.pixels, kW, kH, 0);
        for (int y = 0; y < kH; ++y)
            RIP_pb_put_mask_packed(channel.pixels, short(y), 0, kW, values.data() + size_t(y) * kW);
        state.ResumeTiming();
        Rect r{0, 0, kH, kW};
        auto t = Clock::now();
        channel.Rotate(angle, r, 255);
        ours += since(t);
#ifdef LUMIVAR_HAVE_OPENCV
        t = Clock::now();
        cv::warpAffine(from, to, m, to.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255));
        peer += since(t);
#endif
        channel.pixels = picture_database();
        benchmark::ClobberMemory();
    }
    canvas::main_buffer = nullptr;
    dispose_picture(doc);
    report_ms(state, ours, peer);
}
BENCHMARK(BM_RotateChannelInTurn)->Iterations(SmokeIterations(3))->Unit(benchmark::kMillisecond);

// The distort's document, current while held: a 4000 x 3000 floating layer over the canvas,
// selected, and the corners it is mapped onto (the far edge drawn in, as a plane seen at a
// slant).
struct FloatingDocument {
    FloatingDocument();
    ~FloatingDocument() {
        canvas::main_buffer = nullptr;
        dispose_undo_queue(&doc->undo_queue);
        dispose_picture(doc);
        RIP_SetPictureAccess(nullptr);
    }
    bool distort(bool oversampled, int threads) const {
        quad q;
        for (int i = 0; i < 4; ++i)
            q.corner[i][0] = corners[2 * i], q.corner[i][1] = corners[2 * i + 1];
        return perform_distort(q, oversampled, threads);
    }
    canvas* doc = nullptr;
    std::vector<UInt32> pixels;
    static constexpr double corners[8] = {0, 0, kW, 0, kW - 600, kH, 600, kH};
};
FloatingDocument::FloatingDocument() {
    fresh_tiles();
    init_cubic_tables();
    InstallMipServices();
    doc = make_picture(kH, kW, "", 0xFFFFFFFF, false);
    canvas::main_buffer = doc;
    const Rect r{0, 0, kH, kW};
    layer* l = make_floating_picture(doc, &r, 0xFF000000u);
    l->bounds = r;
    l->origin_h = short(-l->data_left);
    l->origin_v = short(-l->data_top);
    pixels.resize(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) pixels[size_t(y) * kW + size_t(x)] = UInt32(x * 7 + y * 13) & 0x00FFFFFF;
        RIP_pb_put(l->pd, short(l->data_top + y), l->data_left, kW, pixels.data() + size_t(y) * kW);
    }
    doc->AppendChild(l);
    l->selected = 1;
    set_floating_picture(doc, l);
}

void BM_OversampledDistortInTurn(benchmark::State& state) {
    const int threads = int(state.range(0));
    const int n = threads > 0 ? threads : omp_get_num_procs();
    const FloatingDocument held;
#ifdef LUMIVAR_HAVE_OPENCV
    cv::setNumThreads(n);
    cv::Mat from(kH, kW, CV_8UC4, const_cast<UInt32*>(held.pixels.data())), to(kH, kW, CV_8UC4);
    const cv::Point2f a[4] = {{0, 0}, {kW, 0}, {kW, kH}, {0, kH}};
    const cv::Point2f b[4] = {{0, 0}, {kW, 0}, {kW - 600, kH}, {600, kH}};
    const cv::Mat m = cv::getPerspectiveTransform(a, b);
#endif
    auto ours = [&] { held.distort(true, n); };
#ifdef LUMIVAR_HAVE_OPENCV
    auto peer = [&] {
        cv::warpPerspective(from, to, m, to.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    };
#else
    auto peer = [] {};
#endif
    // The old layer back for the next round.
    alternate_rounds_between(
        state, ours, peer, [] { undo(false); }, 5);
    state.counters["threads"] = n;
}
BENCHMARK(BM_OversampledDistortInTurn)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(SmokeIterations(1))
    ->Unit(benchmark::kMillisecond);

// The distort's commit (one sample a pixel) of the floating layer, first and later rounds as
// the flip's.
void BM_DistortFirstRoundInTurn(benchmark::State& state) {
    omp_set_num_threads(1);
    const TileReserveFor reserve(state.range(0) != 0);
    std::optional<FloatingDocument> held;
    first_and_later_rounds(
        state, [&] { held.emplace(); }, [&] { held->distort(false, 1); }, [] { undo(false); },
        [&] { held.reset(); });
}
BENCHMARK(BM_DistortFirstRoundInTurn)->Apply(reserve_off_and_on);

}  // namespace
