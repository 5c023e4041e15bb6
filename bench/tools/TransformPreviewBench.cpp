// One frame of a transform drag at 25 % as the painter waits on it, against the 16.7 ms of a
// display frame: the transform tool started on a 4000 x 3000 layer in a document window viewed
// at 25 %, then every frame the outline moved, the preview cleared and drawn, and the document
// window drawn to its port as its update does (composited, reduced to the view and copied).
//   BM_PreviewFrameToWindow  two perspective outlines in turn, after one untimed first frame
//                            (it makes the preview's tiles, as the tool's first drawing does)
// Counters: frame_ms, draw_ms and window_ms (the preview's drawing and the window's, per
// frame) and frame_over_16_7, the whole frame over a display frame; the label holds a hash of
// the frames' blocks, equal between builds that keep every pixel.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "LumivarRIPLib/Source/Tiles/TileGeometry.h"
#include "bench/ProgramThreads.h"
#include "bench/SmokeRun.h"
#include "bench/tools/TransformBench.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/compositing/CompositeServices.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/DisplayBuffers.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "document/view/DrawPicture.h"
#include "editing/resample/DocumentPictureAccess.h"
#include "editing/resample/ResampleKernels.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/WindowsInternal.h"
#include "tools/selector/ToolSelector.h"
#include "tools/transform/TransformTool.h"
#include "window/display/MacEditArea.h"
#include "window/document/EditArea.h"

using namespace Vexlo::Lumivar::Tools;

namespace {

constexpr short kW = 4000, kH = 3000;
// The whole document at 25 %, in a window that shows it all.
constexpr short kViewW = 1100, kViewH = 825;
constexpr Fixed kQuarter = 0x4000;
using Clock = std::chrono::steady_clock;
const CHandles::CNode kOutlines[2][4] = {
    {{200, 150}, {4100, 50}, {4300, 3200}, {0, 3000}},
    {{230, 170}, {4120, 80}, {4290, 3230}, {20, 3010}},
};

// FNV-1a over the preview's blocks, row by row across its whole tile grid.
UInt32 blocks_hash(IPictureDatabase* db) {
    if (!db) return 0;
    const short width = short(db->GetXTiles() * kTileSize), height = short(db->GetYTiles() * kTileSize);
    std::vector<UInt32> row(static_cast<size_t>(width));
    UInt32 h = 2166136261u;
    for (short r = 0; r < height; ++r) {
        RIP_pb_get(db, r, 0, width, row.data());
        for (UInt32 p : row)
            for (int shift = 0; shift < 32; shift += 8) h = (h ^ ((p >> shift) & 0xFF)) * 16777619u;
    }
    return h;
}

void BM_PreviewFrameToWindow(benchmark::State& state) {
    UseTheProgramsThreads();
    start_transform_bench();
    composite_init();
    CompositeServices drawing{};
    install_edit_area_composite_services(drawing);
    install_composite_services(&drawing);
    canvas* doc = make_picture(kH, kW, "", 0x00FFFFFF, false);
    const Rect content{40, 40, short(40 + kViewH), short(40 + kViewW)};
    WindowRef w = nullptr;
    CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes, &content, &w);
    ShowWindow(w);
    auto* area = new LmvrEditArea(TKVRect{0, 0, kViewW, kViewH}, *doc, w, false);
    LmvrEditArea::SetCurrent(area);
    canvas::main_buffer = doc;
    doc->window = w;
    const CFixedPoint2 origin{0, 0};
    const Fixed matrix[4] = {kQuarter, 0, 0, kQuarter};
    doc->view_scale = kQuarter;
    doc->transforms.Init(&origin, &origin, kQuarter, matrix);
    doc->image_rect = Rect{0, 0, kViewH, kViewW};
    doc->view_rect = doc->image_rect;
    add_noise_layer(doc, kH, kW, 98);
    CToolSelector::Instance().SetNewTool(kTransformTool);
    auto* t = dynamic_cast<CTransformTool*>(CToolSelector::GetCurrentTool());
    if (!t || t->getPreview().CellSize() != 4) {
        state.SkipWithError("the transform tool did not start at 25 %");
    } else {
        // A drag's frame: the outline as the pointer moved it, the preview drawn, the window
        // drawn.
        auto frame = [&](int n, double* draw, double* window) {
            const auto t0 = Clock::now();
            for (int i = 0; i < 4; ++i) t->getHandles().corners[i] = kOutlines[n & 1][i];
            t->getPreview().NoteTransformed();
            t->getPreview().Draw();
            const auto t1 = Clock::now();
            draw_picture(doc, nullptr, nullptr);
            const auto t2 = Clock::now();
            if (draw) *draw += std::chrono::duration<double>(t1 - t0).count();
            if (window) *window += std::chrono::duration<double>(t2 - t1).count();
        };
        frame(1, nullptr, nullptr);
        double draw = 0, window = 0;
        int n = 0;
        UInt32 hash = 0;
        for (auto _ : state) {
            frame(n++, &draw, &window);
            benchmark::ClobberMemory();
            state.PauseTiming();
            hash = hash * 31u + blocks_hash(t->getPreview().ViewScaleBlocks());
            state.ResumeTiming();
        }
        // What the frames drew, as a number a run of the same binary or of one that keeps every
        // pixel gives again.
        state.SetLabel("hash " + std::to_string(hash));
        const double runs = double(state.iterations());
        const double ms = (draw + window) * 1e3 / runs;
        state.counters["frame_ms"] = ms;
        state.counters["draw_ms"] = draw * 1e3 / runs;
        state.counters["window_ms"] = window * 1e3 / runs;
        state.counters["frame_over_16_7"] = ms / (1000.0 / 60.0);
    }
    CToolSelector::Instance().SetNewTool(1);
    dispose_undo_queue(&doc->undo_queue);
    dispose_undo_queue(&doc->redo_queue);
    LmvrEditArea::SetCurrent(nullptr);
    canvas::main_buffer = nullptr;
    doc->window = nullptr;
    delete area;
    DisposeWindow(w);
    dispose_picture(doc);
    dispose_undo_vector();
    install_composite_services(nullptr);
    deinitializeDisplayCode();
}
BENCHMARK(BM_PreviewFrameToWindow)->Iterations(SmokeIterations(8))->Unit(benchmark::kMillisecond);

}  // namespace
