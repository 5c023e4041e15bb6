// What the Brush Creator's views cost the user while they draw, each against what it stands
// beside, the two timed in turn in every iteration:
//   PreviewFillLongestTurn  a grid of 16 preview cells (88 x 58, the sample stroke 4, the round
//                           brush at four radii) filled the way the window fills it, one cell a
//                           main-loop turn: the longest such turn (the brush set aside and given
//                           back, the stroke played, the pixels composited) against the
//                           preview's own time budget, one offscreen stroke preview of that
//                           size played on its own
//   TreeRedraw              a full redraw of a view tree (tabs with two pages, the size slider,
//                           16 filled cells in their wells) in a 400 x 360 window against one
//                           QPainter fill of an image of that size
// Counters: ours_ns and peer_ns (per iteration) and ours_over_peer (1: as fast as the peer);
// the redraw's flush_ns, the part of it that shows the window's port on the screen.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BrushLab/creator/StrokePreview.h"
#include "BrushLab/views/BLControls.h"
#include "BrushLab/views/BLPreviewButton.h"
#include "BrushLab/views/BLPreviews.h"
#include "BrushLab/views/BLView.h"
#include "bench/BenchTiming.h"
#include "bench/BrushLab/BrushLabBench.h"
#include "bench/OursOverPeer.h"
#include "bench/SmokeRun.h"
#include "platform/qd/QDPorts.h"
#include "tests/support/platform/TestApplication.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/WindowsInternal.h"
#include "tests/brushes/engine/EngineHost.h"

namespace {

constexpr int kCells = 16;
constexpr short kWidth = 400, kHeight = 360;

// A window of its own for each benchmark, disposed of at its end.
WindowRef bench_window() {
    static const bool ready = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        StartTestApplication();
        WMResetForTests();
        SetScreenSize(1200, 900, 20);
        InitWindows();
        return true;
    }();
    (void)ready;
    Rect content{60, 60, short(60 + kHeight), short(60 + kWidth)};
    WindowRef made = nullptr;
    CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes, &content, &made);
    ShowWindow(made);
    return made;
}

// The tree: tabs over two pages, the size slider and a 4 x 4 grid of cells.
struct Tree {
    std::unique_ptr<BLWindow> root;
    std::vector<BLGridItem*> cells;
    explicit Tree(WindowRef w) : root(std::make_unique<BLWindow>(w)) {
        auto* tabs = new BLTabControl(Rect{4, 4, 60, 396});
        root->addView(tabs);
        tabs->addTab(reinterpret_cast<const unsigned char*>("\x03One"), new BLView(tabs->getInternalRect()));
        tabs->addTab(reinterpret_cast<const unsigned char*>("\x03Two"), new BLView(tabs->getInternalRect()));
        auto* size = new BLSlider(Rect{64, 4, 84, 396}, 0, 100, 40);
        root->addView(size);
        for (int i = 0; i < kCells; ++i) {
            const short left = short(4 + (i % 4) * 98), top = short(90 + (i / 4) * 66);
            auto* cell = new BLGridItem(Rect{top, left, short(top + 60), short(left + 90)});
            root->addView(cell);
            cells.push_back(cell);
        }
    }
    void ask() {
        for (int i = 0; i < kCells; ++i) {
            BrushDefinition v = bdef;
            v.radius = 2.0f + float(i % 4);
            cells[size_t(i)]->setStrokeResourceID(4);
            cells[size_t(i)]->setBrush(v);
        }
    }
};

void PreviewFillLongestTurn(benchmark::State& state) {
    bind_bench_brush();
    WindowRef w = bench_window();
    auto tree = std::make_unique<Tree>(w);
    const Rect r = tree->cells[0]->getStrokeRect();
    StrokePreview alone(r.right - r.left, r.bottom - r.top, 72.0f, 0xFFFFFFFF);
    alone.set_checkerboard(kPreviewCheckerLight, kPreviewCheckerDark, kPreviewCheckerSide);
    alone.set_stroke(4, nullptr, true, 1);
    alone.set_stroke_sample(short(alone.get_stroke_number() / 40));
    double ours = 0, peer = 0;
    for (auto _ : state) {
        tree->ask();
        double longest = 0;
        while (!BLPreviewButton::dirtyPreviews().empty())
            longest = std::max(longest, nanoseconds([] { BLPreviewButton::DrawNextTimer(nullptr, nullptr); }));
        ours += longest;
        peer += nanoseconds([&] {
            alone.playback_stroke();
            alone.get_pixmap();
        });
    }
    report_ours_over_peer(state, ours, peer);
    tree.reset();
    DisposeWindow(w);
    if (EngineTestHost::current) EngineTestHost::current->bind();
}
BENCHMARK(PreviewFillLongestTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(5));

void TreeRedraw(benchmark::State& state) {
    bind_bench_brush();
    WindowRef w = bench_window();
    auto tree = std::make_unique<Tree>(w);
    tree->ask();
    while (!BLPreviewButton::dirtyPreviews().empty()) BLPreviewButton::DrawNextTimer(nullptr, nullptr);
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    double ours = 0, peer = 0, flush = 0;
    for (auto _ : state) {
        ours += nanoseconds([&] { tree->root->update_event(nullptr); });
        const double f = nanoseconds([&] { QDFlushPortBuffer(GetWindowPort(w), nullptr); });
        ours += f;
        flush += f;
        peer += nanoseconds([&] {
            QPainter p(&image);
            p.fillRect(image.rect(), QColor(236, 236, 236));
        });
    }
    report_ours_over_peer(state, ours, peer);
    state.counters["flush_ns"] = flush / double(state.iterations());
    tree.reset();
    DisposeWindow(w);
    if (EngineTestHost::current) EngineTestHost::current->bind();
}
BENCHMARK(TreeRedraw)->Unit(benchmark::kMicrosecond)->Iterations(SmokeIterations(50));

}  // namespace
