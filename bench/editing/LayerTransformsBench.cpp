// The layer transforms and the document resize against a peer library, ours and the peer in
// alternate rounds of one run (bench/AlternateRounds.h: ours_ns and peer_ns medians a run, their
// spreads, ours_over_peer and peer_over_ours), what ours changed undone between rounds, untimed.
// The last argument is the threads: 1, both on one; 0, the peer on all and ours on the team
// WorkerTeam gives (the rotation's shears and the colour planes' resize).
//   BM_RotateLayerInTurn/cubic:c/masked:m  Layers > Transform > Rotate by 30 degrees of a
//                            4000 x 3000 image layer, up to the turned layer in the document with
//                            the undo it keeps: ours turns its colour plane by three shears with
//                            linear interpolation and, masked:1, its layer mask by the same
//                            shears; the peer warps the colour pixels (four channels) by the
//                            same angle into the same turned size and, masked:1, the mask as a
//                            one-channel image the same way, linear (cubic:0) or cubic (cubic:1;
//                            ours stays linear)
//   BM_DistortLayerInTurn    Layers > Transform > Distort of the same layer onto a perspective
//                            outline, one sample a pixel, against the peer's perspective warp
//                            with linear interpolation of the same pixels into the same size
//   BM_ResizeFiveLayersInTurn  Canvas > Resize by 2 of a 2000 x 1500 document with five layers
//                            of its size (bicubic, with the undo it keeps), against the peer's
//                            cubic resize of the same six planes
// The peers' kernels and sampling differ from ours: the pairing is of the same work, not the
// same pixels.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "bench/AlternateRounds.h"
#include "bench/SmokeRun.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "editing/resample/ResampleKernels.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/transform/LayerTransforms.h"
#include "editing/transform/ResizeImage.h"
#include "editing/transform/Rotate.h"

#ifdef LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// The threads of a run's last argument, 0 for all, given to ours' team and to the peer.
int use_threads(benchmark::State& state, int arg) {
    const int n = state.range(arg) > 0 ? int(state.range(arg)) : omp_get_num_procs();
    omp_set_num_threads(n);
#ifdef LUMIVAR_HAVE_OPENCV
    cv::setNumThreads(n);
#endif
    state.counters["threads"] = n;
    return n;
}

// A current document of w x h with undo, holding `layers` layers of its size, the first current
// and selected; with masked, that one has a layer mask showing its left half.
struct Document {
    Document(int w, int h, int layers, bool masked) {
        ITileManager::finalize();
        ITileManager::instance()->init_tiles();
        init_cubic_tables();
        UndoServices u = undo_services();
        u.copy_frisket_queue = copy_frisket_queue;
        install_undo_services(&u);
        // As the program has them: a layer disposed (the turned one, undone) takes its mask's
        // tiles back to the pool, rather than every round growing the pool by a new mask.
        DocumentServices d{};
        install_selection_document_services(d);
        install_document_services(&d);
        doc = make_picture(short(h), short(w), "", 0xFF808080, false);
        canvas::main_buffer = doc;
        std::vector<UInt32> row(static_cast<size_t>(w));
        for (int i = 0; i < layers; ++i) {
            const Rect r{0, 0, short(h), short(w)};
            layer* l = make_floating_picture(doc, &r, 0xFF000000);
            l->bounds = r;
            l->origin_h = short(-l->data_left);
            l->origin_v = short(-l->data_top);
            l->opacity = 0xFFFF;
            l->layer_flags[kLayerOwnMaskUsed] = 1;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x)
                    row[size_t(x)] = UInt32(x * 7 + y * 13 + i) & 0x00FFFFFF;
                RIP_pb_put(l->pd, short(y - l->origin_v), short(-l->origin_h), short(w),
                           row.data());
            }
            doc->AppendChild(l);
            if (i == 0) {
                first = l;
                if (masked && initialize_layer_mask(l, r, r, 0)) {
                    std::vector<UInt8> half(size_t(w), 0);
                    std::fill(half.begin(), half.begin() + w / 2, UInt8(255));
                    for (int y = 0; y < h; ++y)
                        RIP_pb_put_mask_packed(l->mask->pixels, short(y), 0, short(w), half.data());
                }
            }
        }
        first->selected = 1;
        set_floating_picture(doc, first);
    }
    ~Document() {
        dispose_undo_queue(&doc->undo_queue);
        dispose_undo_queue(&doc->redo_queue);
        canvas::main_buffer = nullptr;
        dispose_picture(doc);
        install_document_services(nullptr);
        install_undo_services(nullptr);
    }
    canvas* doc = nullptr;
    layer* first = nullptr;
};

constexpr int kW = 4000, kH = 3000;

void BM_RotateLayerInTurn(benchmark::State& state) {
    const bool cubic = state.range(0) != 0, masked = state.range(1) != 0;
    use_threads(state, 2);
    const Document held(kW, kH, 1, masked);
    const ShearPlan plan = plan_rotation(kW, kH, 30 * 3.14159265358979323846 / 180);
#ifdef LUMIVAR_HAVE_OPENCV
    std::vector<UInt32> flat(size_t(kW) * kH, 0x11223344u);
    cv::Mat from(kH, kW, CV_8UC4, flat.data()), to(int(plan.h2), int(plan.w3), CV_8UC4);
    // The mask as the layer's: its left half shown.
    cv::Mat mask_from(kH, kW, CV_8UC1, cv::Scalar(0)), mask_to(to.size(), CV_8UC1);
    mask_from.colRange(0, kW / 2).setTo(cv::Scalar(255));
    cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(kW / 2.0f, kH / 2.0f), 30.0, 1.0);
    m.at<double>(0, 2) += (double(plan.w3) - kW) / 2.0;
    m.at<double>(1, 2) += (double(plan.h2) - kH) / 2.0;
    const int interpolation = cubic ? cv::INTER_CUBIC : cv::INTER_LINEAR;
    auto peer = [&] {
        cv::warpAffine(from, to, m, to.size(), interpolation, cv::BORDER_CONSTANT,
                       cv::Scalar(0, 0, 0, 255));
        if (masked)
            cv::warpAffine(mask_from, mask_to, m, mask_to.size(), interpolation,
                           cv::BORDER_CONSTANT, cv::Scalar(0));
    };
#else
    auto peer = [] {};
#endif
    // The first layer back for the next round.
    alternate_rounds_between(
        state, [] { perform_rotate(30); }, peer, [] { undo(true); });
}
BENCHMARK(BM_RotateLayerInTurn)
    ->ArgNames({"cubic", "masked", "threads"})
    ->ArgsProduct({{0, 1}, {1, 0}, {1, 0}})
    ->Iterations(SmokeIterations(1))
    ->Unit(benchmark::kMillisecond);

void BM_DistortLayerInTurn(benchmark::State& state) {
    use_threads(state, 0);
    const Document held(kW, kH, 1, false);
    const double corners[4][2] = {{200, 100}, {3900, 0}, {3700, 2900}, {0, 2600}};
#ifdef LUMIVAR_HAVE_OPENCV
    std::vector<UInt32> flat(size_t(kW) * kH, 0x11223344u);
    cv::Mat from(kH, kW, CV_8UC4, flat.data()), to(kH, kW, CV_8UC4);
    const cv::Point2f a[4] = {{0, 0}, {kW, 0}, {kW, kH}, {0, kH}};
    cv::Point2f b[4];
    for (int i = 0; i < 4; ++i) b[i] = cv::Point2f(float(corners[i][0]), float(corners[i][1]));
    const cv::Mat m = cv::getPerspectiveTransform(a, b);
    auto peer = [&] { cv::warpPerspective(from, to, m, to.size(), cv::INTER_LINEAR); };
#else
    auto peer = [] {};
#endif
    alternate_rounds_between(
        state, [&] { distort_layer_onto(corners); }, peer, [] { undo(true); });
}
BENCHMARK(BM_DistortLayerInTurn)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(SmokeIterations(1))
    ->Unit(benchmark::kMillisecond);

void BM_ResizeFiveLayersInTurn(benchmark::State& state) {
    use_threads(state, 0);
    constexpr int w = 2000, h = 1500;
    const Document held(w, h, 5, false);
#ifdef LUMIVAR_HAVE_OPENCV
    std::vector<UInt32> flat(size_t(w) * h, 0x11223344u);
    cv::Mat from(h, w, CV_8UC4, flat.data()), to(h * 2, w * 2, CV_8UC4);
    auto peer = [&] {
        for (int i = 0; i < 6; ++i) cv::resize(from, to, to.size(), 0, 0, cv::INTER_CUBIC);
    };
#else
    auto peer = [] {};
#endif
    alternate_rounds_between(
        state, [] { resize_the_image(2.0); }, peer, [] { undo(true); });
}
BENCHMARK(BM_ResizeFiveLayersInTurn)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(SmokeIterations(1))
    ->Unit(benchmark::kMillisecond);

}  // namespace
