// The layer transforms and the document resize against a peer library, one thread, ours and the
// peer timed in turn in every iteration so that a shared machine's load falls on both alike.
//   BM_RotateLayerInTurn     Layers > Transform > Rotate by 30 degrees of a 4000 x 3000 image
//                            layer with its layer mask (three shears with linear interpolation
//                            of its colour plane and its mask, the undo it keeps), against the
//                            peer's affine warp with cubic interpolation of the colour pixels
//                            into the same turned size
//   BM_DistortLayerInTurn    Layers > Transform > Distort of the same layer onto a perspective
//                            outline, one sample a pixel, against the peer's perspective warp
//                            with linear interpolation of the same pixels into the same size
//   BM_ResizeFiveLayersInTurn  Canvas > Resize by 2 of a 2000 x 1500 document with five layers
//                            of its size (bicubic, with the undo it keeps), against the peer's
//                            cubic resize of the same six planes
// Counters: ours_ms and peer_ms (per run) and ours_over_peer (below 1: ours is faster). The peers'
// kernels and sampling differ from ours: the pairing is of the same work, not the same pixels.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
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

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

void report_ms(benchmark::State& state, double ours, double peer) {
    const double runs = double(state.iterations());
    state.counters["ours_ms"] = ours * 1e3 / runs;
    if (peer > 0) {
        state.counters["peer_ms"] = peer * 1e3 / runs;
        state.counters["ours_over_peer"] = ours / peer;
    }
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
        install_undo_services(nullptr);
    }
    canvas* doc = nullptr;
    layer* first = nullptr;
};

constexpr int kW = 4000, kH = 3000;

void BM_RotateLayerInTurn(benchmark::State& state) {
    const Document held(kW, kH, 1, true);
    const ShearPlan plan = plan_rotation(kW, kH, 30 * 3.14159265358979323846 / 180);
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
        perform_rotate(30);
        ours += since(t);
#ifdef LUMIVAR_HAVE_OPENCV
        t = Clock::now();
        cv::warpAffine(from, to, m, to.size(), cv::INTER_CUBIC, cv::BORDER_CONSTANT,
                       cv::Scalar(0, 0, 0, 255));
        peer += since(t);
#endif
        undo(true);  // the first layer back for the next run, untimed
        benchmark::ClobberMemory();
    }
    report_ms(state, ours, peer);
}
BENCHMARK(BM_RotateLayerInTurn)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_DistortLayerInTurn(benchmark::State& state) {
    const Document held(kW, kH, 1, false);
    const double corners[4][2] = {{200, 100}, {3900, 0}, {3700, 2900}, {0, 2600}};
#ifdef LUMIVAR_HAVE_OPENCV
    cv::setNumThreads(1);
    std::vector<UInt32> flat(size_t(kW) * kH, 0x11223344u);
    cv::Mat from(kH, kW, CV_8UC4, flat.data()), to(kH, kW, CV_8UC4);
    const cv::Point2f a[4] = {{0, 0}, {kW, 0}, {kW, kH}, {0, kH}};
    cv::Point2f b[4];
    for (int i = 0; i < 4; ++i) b[i] = cv::Point2f(float(corners[i][0]), float(corners[i][1]));
    const cv::Mat m = cv::getPerspectiveTransform(a, b);
#endif
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        distort_layer_onto(corners);
        ours += since(t);
#ifdef LUMIVAR_HAVE_OPENCV
        t = Clock::now();
        cv::warpPerspective(from, to, m, to.size(), cv::INTER_LINEAR);
        peer += since(t);
#endif
        undo(true);
        benchmark::ClobberMemory();
    }
    report_ms(state, ours, peer);
}
BENCHMARK(BM_DistortLayerInTurn)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_ResizeFiveLayersInTurn(benchmark::State& state) {
    constexpr int w = 2000, h = 1500;
    const Document held(w, h, 5, false);
#ifdef LUMIVAR_HAVE_OPENCV
    cv::setNumThreads(1);
    std::vector<UInt32> flat(size_t(w) * h, 0x11223344u);
    cv::Mat from(h, w, CV_8UC4, flat.data()), to(h * 2, w * 2, CV_8UC4);
#endif
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        resize_the_image(2.0);
        ours += since(t);
#ifdef LUMIVAR_HAVE_OPENCV
        t = Clock::now();
        for (int i = 0; i < 6; ++i) cv::resize(from, to, to.size(), 0, 0, cv::INTER_CUBIC);
        peer += since(t);
#endif
        undo(true);
        benchmark::ClobberMemory();
    }
    report_ms(state, ours, peer);
}
BENCHMARK(BM_ResizeFiveLayersInTurn)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
