// The image hose's turned and scaled cells: a 128 x 128 nozzle cell placed turned by 30 degrees
// at 1.5 times its size, resampled and composited into a document, against OpenCV's warpAffine
// of the same cell (bilinear, one thread) into a buffer of the cell's bounding box
// ("time_over_peer"); and the plain copied cell beside it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "LumivarRIPLib/Source/Mip/MipResampling.h"
#include "LumivarRIPLib/Source/Mip/PictureAccess.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "bench/SmokeRun.h"
#include "bench/brushes/LayerHost.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/output/StructuredClone.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "editing/resample/DocumentPictureAccess.h"
#include "tests/brushes/engine/DocumentHost.h"

#ifdef LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr short kCell = 128, kDoc = 1024;
// 65536 units make a full turn; 65536 / 12 is cut to 5461, which is about 29.998 degrees.
constexpr SInt32 kAngle = 0x1555;   // a twelfth of a turn
constexpr SInt32 kScale = 0x18000;  // 1.5
using Clock = std::chrono::steady_clock;

void BM_ImageHoseCell(benchmark::State& state) {
    const bool turned = state.range(0) != 0;
    EngineTestHost& h = layer_host(4096);
    // The host and glbFunc are shared with other benchmarks, so these three values are kept here
    // and put back at the end.
    const LumivarGlobalFunctions saved = glbFunc;
    picture* saved_picture = h.main_drawing_picture;
    picture* saved_buffer = h.main_drawing_buffer;
    InstallMipServices();
    use_document_pictures(nullptr);
    canvas* doc = make_picture(kDoc, kDoc, "", 0x00FFFFFF, false);
    layer* nozzle = make_picture_scrap(kCell, kCell, 0);
    std::vector<UInt32> cell(size_t(kCell) * kCell);
    // Noise from a multiplicative hash, with unsigned wrap-around and the top byte cleared. The
    // same array feeds the nozzle picture and the OpenCV source, so both sides resample identical
    // pixels.
    for (int r = 0; r < kCell; ++r) {
        for (int c = 0; c < kCell; ++c)
            cell[size_t(r) * kCell + size_t(c)] = (UInt32(c * 7 + r * 13) * 2654435761u) & 0x00FFFFFF;
        RIP_pb_put(nozzle->pd, SInt16(r), 0, kCell, &cell[size_t(r) * kCell]);
    }
    // Picture and buffer are both the document that the cells are painted into.
    h.main_drawing_picture = h.main_drawing_buffer = doc;
    h.main_drawing_undo = nullptr;
    h.bdef.opacity_animator = h.bdef.grain_animator = kAnimatorNone;
    set_brush_state_opacity(0x10000);
    set_brush_state_grain(0x10000);
    // The hose parameters hold pointers to these locals, so they must live until the last cell is
    // stored. Each buffer has room for one 128-pixel row, 512 bytes.
    SInt16 width = kCell, ranks[3] = {};
    UInt32* bufs[3] = {};
    for (UInt32*& b : bufs) b = static_cast<UInt32*>(std::malloc(kCell * sizeof(UInt32)));
    StructuredCloneParams hose{1, kCell, kCell, 1, 1, 1, 1, 0, &width, &bufs[0], &bufs[1], &bufs[2],
                               &ranks[0], &ranks[1], &ranks[2], nozzle};
    const SInt32 angle = turned ? kAngle : 0, scale = turned ? kScale : 0x10000;

#ifdef LUMIVAR_HAVE_OPENCV
    cv::setNumThreads(1);
    // The same map as ours: the cell's centre onto the box's, turned and scaled.
    const double theta = kAngle / 65536.0 * 6.283185307179586, s = kScale / 65536.0;
    // The side of the square that bounds the turned cell: 128 * 1.5 * (0.866 + 0.5) is about
    // 262.3, rounded up to 263.
    const int side = int(std::ceil(kCell * s * (std::fabs(std::cos(theta)) + std::fabs(std::sin(theta)))));
    // Both matrices wrap existing vectors without copying. As the output already has the requested
    // size and type, warpAffine writes straight into box.
    cv::Mat from(kCell, kCell, CV_8UC4, cell.data());
    std::vector<UInt32> box(size_t(side) * size_t(side));
    cv::Mat to(side, side, CV_8UC4, box.data());
    const double co = std::cos(theta) * s, si = std::sin(theta) * s, c0 = kCell / 2.0, b0 = side / 2.0;
    // The last column cancels the turn at the centre: the cell's (64, 64) lands on (131.5, 131.5).
    // warpAffine takes this as the forward map and inverts it itself.
    cv::Mat forward = (cv::Mat_<double>(2, 3) << co, si, b0 - co * c0 - si * c0, -si, co,
                       b0 + si * c0 - co * c0);
#endif
    double ours = 0, peer = 0;
    long cells = 0, painted = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // The 24 positions run diagonally from (120, 140) to (879, 807), in 16.16 fixed point, all
        // within the 1024-pixel document.
        for (int k = 0; k < 24; ++k) {
            SInt32 pos[2] = {SInt32((120 + 33 * k) << 16), SInt32((140 + 29 * k) << 16)};
            Rect r;
            // The results are summed so that the check after the loop can tell whether each call
            // reported one painted cell.
            painted += structured_clone_store(doc, pos, 0, 0, 0, angle, scale, &r, false, hose);
        }
        const auto t1 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
#ifdef LUMIVAR_HAVE_OPENCV
        // The plain copy has no peer, so peer stays 0 there and the ratio counters are left out.
        // The peer's time starts at t1, where ours ends.
        if (turned) {
            for (int k = 0; k < 24; ++k) cv::warpAffine(from, to, forward, to.size(), cv::INTER_LINEAR);
            peer += std::chrono::duration<double>(Clock::now() - t1).count();
            benchmark::DoNotOptimize(box.data());
        }
#endif
        cells += 24;
    }
    // A time for cells that were not painted would mean nothing, so the run is marked as failed
    // instead.
    if (painted != cells) state.SkipWithError("a cell was not painted");
    state.counters["ours_us_per_cell"] = ours / double(cells) * 1e6;
    if (peer > 0) {
        state.counters["peer_us_per_cell"] = peer / double(cells) * 1e6;
        state.counters["time_over_peer"] = ours / peer;
    }
    for (UInt32* b : bufs) std::free(b);
    // The pictures go while the services they were made under are still installed. The host still
    // points at the document until its saved pointers are restored below.
    dispose_picture_scrap(nozzle);
    dispose_picture(doc);
    RIP_SetPictureAccess(nullptr);
    RIP_SetMipResampling(MipResampling{nullptr, nullptr, nullptr});
    glbFunc = saved;
    h.main_drawing_picture = saved_picture;
    h.main_drawing_buffer = saved_buffer;
}
// The argument: 0 the cell copied, 1 turned and scaled.
BENCHMARK(BM_ImageHoseCell)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(20));

}  // namespace
