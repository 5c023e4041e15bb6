// A full redraw of a 2,000 × 1,500 document view with the grid overlays shown (the rectangular
// grid, then the perspective grid), against the same redraws with no grid: the cost the grids add
// to every repaint the user waits on; the same with 100 annotations drawn over them; and the
// document's golden-ratio and layout grids shown against the same redraw without them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/hosts/CompositionGridsHost.h"
#include "app/startup/ProgramRun.h"
#include "bench/BenchDocumentWindow.h"
#include "bench/OursOverPeer.h"
#include "bench/SmokeRun.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/view/DrawPicture.h"
#include "painting-aids/grids/GridDefinition.h"
#include "painting-aids/grids/GridSnapping.h"
#include "tests/support/platform/TestApplication.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/WindowsInternal.h"
#include "tools/view/Annotations.h"
#include "window/document/EditArea.h"

namespace {

using Clock = std::chrono::steady_clock;

using View = BenchView;

View& view() {
    static View* v = make_bench_view(2200, 1700, 1500, 2000, "/tmp/grid-redraw.lmv");
    return *v;
}

double redraw_ns() {
    const auto t0 = Clock::now();
    Lumivar_draw_picture(view().doc, nullptr, nullptr);
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count());
}

void GridRedraw(benchmark::State& state) {
    View& v = view();
    global_grid_definition = grid_def{};
    double ours = 0, peer = 0;
    for (auto _ : state) {
        grid_tracing = true;
        global_grid_definition.perspective_shown = 0;
        ours += redraw_ns();
        global_grid_definition.perspective_shown = 1;
        ours += redraw_ns();
        grid_tracing = false;
        peer += redraw_ns();
        peer += redraw_ns();
    }
    (void)v;
    global_grid_definition = grid_def{};
    report_ours_over_peer(state, ours, peer);
}
BENCHMARK(GridRedraw)->Iterations(SmokeIterations(5))->Unit(benchmark::kMillisecond)->UseRealTime();

// The grid, the perspective grid and 100 annotations shown, against the same redraw with none.
void GridAndAnnotationsRedraw(benchmark::State& state) {
    View& v = view();
    global_grid_definition = grid_def{};
    v.doc->annotations.clear();
    for (int i = 0; i < 100; ++i) {
        Annotation a;
        a.src_v = SInt16(15 * i), a.src_h = SInt16(20 * i);
        a.dst_v = SInt16(15 * i + 40), a.dst_h = SInt16(20 * i + 90);
        set_annotation_label(a, "Cadmium Yellow Deep*");
        v.doc->annotations.push_back(a);
    }
    // The labels are drawn into the document's window.
    WindowRef was = v.doc->window;
    v.doc->window = v.window;
    double ours = 0, peer = 0;
    for (auto _ : state) {
        grid_tracing = true;
        annotations_shown = true;
        global_grid_definition.perspective_shown = 0;
        ours += redraw_ns();
        global_grid_definition.perspective_shown = 1;
        ours += redraw_ns();
        grid_tracing = false;
        annotations_shown = false;
        peer += redraw_ns();
        peer += redraw_ns();
    }
    v.doc->annotations.clear();
    v.doc->window = was;
    annotations_shown = true;
    global_grid_definition = grid_def{};
    report_ours_over_peer(state, ours, peer);
}
BENCHMARK(GridAndAnnotationsRedraw)
    ->Iterations(SmokeIterations(5))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Both composition grids shown (the golden rectangle at its default 15 levels with spiral and
// axes, the layout grid's three columns and rows), against the same redraw without them.
void CompositionGridsRedraw(benchmark::State& state) {
    View& v = view();
    install_composition_grids_host();
    global_grid_definition = grid_def{};
    grid_tracing = false;
    double ours = 0, peer = 0;
    for (auto _ : state) {
        v.doc->golden_grid.shown = v.doc->layout_grid.shown = 1;
        ours += redraw_ns();
        v.doc->golden_grid.shown = v.doc->layout_grid.shown = 0;
        peer += redraw_ns();
    }
    report_ours_over_peer(state, ours, peer);
}
BENCHMARK(CompositionGridsRedraw)
    ->Iterations(SmokeIterations(5))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
