// The brush ghost while the pointer moves over a 1,000 × 800 document: a move of the XOR ghost
// (the old outline off, the new one on, shown) at brush radii 10 and 200 against redrawing the
// same document rectangle and showing it; one frame of the enhanced ghost (new pen values, the
// window moved, its view drawn, shown) against QPainter::drawImage of its window's pixels. Each
// also against a 60 Hz frame (16.7 ms): ours_over_frame.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cstdlib>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/contents/ContentsManager.h"
#include "app/hosts/BrushEngineHost.h"
#include "app/hosts/BrushServices.h"
#include "app/startup/ProgramRun.h"
#include "bench/BenchDocumentWindow.h"
#include "bench/BenchTiming.h"
#include "bench/OursOverPeer.h"
#include "bench/SmokeRun.h"
#include "brushes/library/CurrentBrush.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/view/DrawPicture.h"
#include "tests/support/platform/TestApplication.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/WindowsInternal.h"
#include "tools/ghost/BrushGhost.h"
#include "tools/ghost/EnhancedBrushGhost.h"
#include "window/document/EditArea.h"

namespace {

using namespace Vexlo::Lumivar::Tools;

constexpr double kFrameNs = 16.7e6;

using View = BenchView;

// The XOR ghost's outline is the engine's dab: the engine bound as start-up binds it.
void bind_brush_engine() {
    ContentsManager::GetInstance().SetInstallFolder(std::string(LUMIVAR_SOURCE_DIR) + "/resources");
    open_brush_resources();
    init_brush_engine();
    bdef = BrushDefinition();
    starting_brush(bdef);
    build_current_variant(false);
}

View& view() {
    static View* v = make_bench_view(1400, 1100, 800, 1000, "/tmp/ghost-move.lmv", bind_brush_engine);
    return *v;
}

void report_frame(benchmark::State& state, double ours) {
    state.counters["ours_over_frame"] = ours / double(state.iterations()) / kFrameNs;
}

// Two points the pointer moves between, a few pixels apart, in the middle of the document.
constexpr SInt16 kX = 500, kY = 400, kStep = 7;

void GhostMove(benchmark::State& state) {
    View& v = view();
    const BrushDefinition saved = bdef;
    bdef.dab_type = 0;
    bdef.radius = float(state.range(0));
    CMacBrushGhost ghost(v.area);
    ghost.draw(WinPoint(kX, kY), false);  // the picture is made once, before the moves
    const short side = ghost.picture() ? ghost.picture()->width : 0;
    Rect same{short(kY - side / 2), short(kX - side / 2), short(kY - side / 2 + side), short(kX - side / 2 + side)};
    double ours = 0, peer = 0;
    int i = 0;
    for (auto _ : state) {
        const SInt16 x = SInt16(kX + (++i % 2) * kStep);
        ours += nanoseconds([&] {
            ghost.draw(WinPoint(x, kY), false);
            WMShowFlushed();
        });
        peer += nanoseconds([&] {
            Lumivar_draw_picture(v.doc, &same, nullptr);
            WMShowFlushed();
        });
    }
    ghost.erase();
    bdef = saved;
    state.counters["side"] = side;
    report_ours_over_peer(state, ours, peer);
    report_frame(state, ours);
}
BENCHMARK(GhostMove)
    ->Arg(10)
    ->Arg(200)
    ->Iterations(SmokeIterations(200))
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void EnhancedGhostFrame(benchmark::State& state) {
    View& v = view();
    const BrushDefinition saved = bdef;
    bdef.dab_type = 0;
    bdef.radius = 30;
    bdef.thinness = 1;
    CMacEnhancedBrushGhost ghost(v.area);
    ghost.draw(WinPoint(kX, kY), false);
    WindowRef w = ghost.window();
    const int side = ghost.windowWidth();
    QImage pixels(side, side, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(0x80808080u);
    QImage screen(1400, 1100, QImage::Format_ARGB32_Premultiplied);
    screen.fill(Qt::white);
    double ours = 0, peer = 0;
    int i = 0;
    for (auto _ : state) {
        ++i;
        CBrushGhost::GhostMetrics m;
        // Past the redraw steps every frame: the tilt, bearing and rotation all change.
        m.tilt = float(20 + 10 * (i % 4)) / 90.0f;
        m.bearing = float(10 * (i % 30)) / 360.0f + 0.01f;
        m.rotation = float(15 * (i % 20)) / 360.0f + 0.01f;
        ours += nanoseconds([&] {
            ghost.setBrushMetrics(m);
            ghost.draw(WinPoint(SInt16(kX + (i % 2) * kStep), kY), false);
            if (w) WMPaintWindow(w);
            WMShowFlushed();
        });
        peer += nanoseconds([&] {
            QPainter p(&screen);
            p.drawImage(QPoint(kX + (i % 2) * kStep, kY), pixels);
        });
    }
    bdef = saved;
    state.counters["side"] = side;
    report_ours_over_peer(state, ours, peer);
    report_frame(state, ours);
}
BENCHMARK(EnhancedGhostFrame)
    ->Iterations(SmokeIterations(200))
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
