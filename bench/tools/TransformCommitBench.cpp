// The transform tool's commit of a 4000 x 3000 layer end to end against the distortion alone,
// both on all threads and timed in turn in every iteration so that a shared machine's load
// falls on both alike.
//   BM_TransformCommitInTurn  the tool started on the layer (its pixels lifted), the outline
//                             set to a perspective quadrilateral, and Enter: the pixels put back
//                             and saved for undo, distorted into the layer at full resolution,
//                             smoothed and redrawn, the preview started again and the tool left
//                             (the pixels put back); the peer is the distortion alone of the same
//                             pixels onto the same outline.
// Counters: commit_ms, distort_ms and commit_over_distort, the overhead ratio of the whole commit
// over its distortion.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "LumivarRIPLib/Source/PicDB/IPictureDatabase.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "bench/SmokeRun.h"
#include "bench/tools/TransformBench.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "editing/resample/DocumentPictureAccess.h"
#include "editing/resample/ResampleKernels.h"
#include "editing/transform/Distortion.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/WindowsInternal.h"
#include "tools/selector/ToolSelector.h"
#include "tools/transform/TransformTool.h"
#include "window/document/EditArea.h"

using namespace Vexlo::Lumivar::Tools;

namespace {

constexpr short kW = 4000, kH = 3000;
using Clock = std::chrono::steady_clock;
const CDoublePoint kOutline[4] = {{200, 150}, {3900, 50}, {3950, 2950}, {0, 2900}};

void BM_TransformCommitInTurn(benchmark::State& state) {
    start_transform_bench();
    canvas* doc = make_picture(kH, kW, "", 0x00FFFFFF, false);
    Rect content{50, 100, 465, 715};
    WindowRef w = nullptr;
    CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes, &content, &w);
    auto* area = new LmvrEditArea(TKVRect{0, 0, 615, 415}, *doc, w, false);
    LmvrEditArea::SetCurrent(area);
    canvas::main_buffer = doc;
    layer* l = add_noise_layer(doc, kH, kW, 99);
    std::vector<UInt32> row(kW);
    // The peer's pictures: the same pixels lifted, distorted into a target of the same size.
    IPictureDatabase* source = new IPictureDatabase();
    IPictureDatabase* mask = new IPictureDatabase();
    IPictureDatabase* target = new IPictureDatabase();
    source->new_database(kW, kH, 0, 0, 0, 0);
    mask->new_database(kW, kH, 0, 0, 0, 0);
    target->new_database(kW, kH, 0xFF000000u, 0, 0, 0);
    for (short y = 0; y < kH; ++y) {
        RIP_pb_get(l->pd, y, 0, kW, row.data());
        source->pb_put(y, 0, kW, row.data());
    }
    DistortJob job;
    for (int i = 0; i < 4; ++i) job.corners[i] = kOutline[i];
    job.bounds = Rect{0, 0, kH, kW};
    job.source = {source, 0, 0, kH, kW};
    job.mask = {mask, 0, 0, kH, kW};
    job.target = {target, 0, 0, kH, kW};
    job.canvas_colour = {static_cast<IPictureDatabase*>(doc->pd), 0, 0, kH, kW};
    job.canvas_height = kH;
    job.canvas_width = kW;

    double commit = 0, distort = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        CToolSelector::Instance().SetNewTool(kTransformTool);
        auto* t = dynamic_cast<CTransformTool*>(CToolSelector::GetCurrentTool());
        if (!t) {
            state.SkipWithError("the transform tool did not start");
            break;
        }
        for (int i = 0; i < 4; ++i) t->getHandles().corners[i] = CHandles::CNode(kOutline[i].x, kOutline[i].y);
        t->getHandles().ResetCenter();
        t->setDirty(true);
        t->getPreview().NoteTransformed();
        t->OnEnterKey();
        CToolSelector::Instance().SetNewTool(1);
        const auto t1 = Clock::now();
        ApplyDistort(job);
        const auto t2 = Clock::now();
        commit += std::chrono::duration<double>(t1 - t0).count();
        distort += std::chrono::duration<double>(t2 - t1).count();
        state.PauseTiming();
        undo(false);
        state.ResumeTiming();
        benchmark::ClobberMemory();
    }
    const double runs = double(state.iterations());
    state.counters["commit_ms"] = commit * 1e3 / runs;
    state.counters["distort_ms"] = distort * 1e3 / runs;
    if (distort > 0) state.counters["commit_over_distort"] = commit / distort;

    dispose_undo_queue(&doc->undo_queue);
    dispose_undo_queue(&doc->redo_queue);
    for (IPictureDatabase* db : {source, mask, target}) db->dispose_database();
    LmvrEditArea::SetCurrent(nullptr);
    canvas::main_buffer = nullptr;
    delete area;
    DisposeWindow(w);
    dispose_picture(doc);
    dispose_undo_vector();
}
BENCHMARK(BM_TransformCommitInTurn)->Iterations(SmokeIterations(3))->Unit(benchmark::kMillisecond);

}  // namespace
