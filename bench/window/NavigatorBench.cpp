// The image navigator on a 4,000 × 3,000 document of twenty layers: building its thumbnail
// (canvas_to_pixmap) against reading the composited rows the thumbnail samples, the cost of
// sampling them; and one drag step in it (the view centre moved, the document view redrawn and
// the navigator drawn and shown) against a 16.7 ms display frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/startup/ProgramRun.h"
#include "bench/BenchTiming.h"
#include "bench/OursOverPeer.h"
#include "bench/SmokeRun.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/pictures/PictureMaker.h"
#include "document/view/DrawPicture.h"
#include "tests/support/platform/TestApplication.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/WindowsInternal.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"
#include "window/frame/Navigator.h"

namespace {

constexpr short kWidth = 4000, kHeight = 3000;
constexpr long kNavigatorBytes = 300000;  // as the navigator asks
constexpr double kFrameNs = 16.7e6;

struct Navigated {
    canvas* doc = nullptr;
    WindowRef window = nullptr;
    LmvrEditArea* area = nullptr;
};

// The document with twenty painted layers over it, each a third of it across, shown at 100 % in
// an 800 × 600 window.
Navigated& navigated() {
    static Navigated* n = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        StartTestApplication();
        WMResetForTests();
        SetScreenSize(1600, 1200, 20);
        InitWindows();
        install_composite_model_services();
        RIP_init();
        auto* made = new Navigated;
        // Made as File > New makes it, its window and the objects that draw it included.
        if (!new_file(kWidth, kHeight, 72.0, 1, 1, 1, 0xFFFFFF, 0, nullptr) || buffers.empty()) std::abort();
        made->doc = buffers.back();
        for (int i = 0; i < 20; ++i) {
            const short top = short(i * 120), left = short(i * 150);
            Rect r{top, left, short(top + 1000), short(left + 1300)};
            layer* l = make_floating_picture(made->doc, &r, 0xFF000000u);
            if (!l) std::abort();
            l->bounds = r;
            // Painted pixels, every one its own, half of them see-through to the layers below.
            std::vector<UInt32> row(1300);
            for (short y = 0; y < 1000; ++y) {
                for (short x = 0; x < 1300; ++x)
                    row[size_t(x)] = (UInt32((x + y) & 1) ? 0x80000000u : 0u) |
                                     (UInt32(x * 7 + i * 40) & 0xFF) << 16 | (UInt32(y * 5) & 0xFF) << 8 | UInt32(i * 12);
                RIP_pb_put(l->pd, short(top - l->origin_v + y), short(left - l->origin_h), 1300, row.data());
            }
            insqueue(made->doc->children.previous, &l->link);
        }
        made->window = made->doc->window;
        MoveWindow(made->window, 20, 40, false);
        SizeWindow(made->window, 800, 600, true);
        made->area = made->doc->edit_area;
        canvas::main_buffer = made->doc;
        LmvrEditArea::SetCurrent(made->area);
        Lumivar_draw_picture(made->doc, nullptr, nullptr);
        return made;
    }();
    return *n;
}

long round_half_up(double v) { return long(std::floor(v + 0.5)); }

void NavigatorThumbnail(benchmark::State& state) {
    canvas* doc = navigated().doc;
    short rows = 0, columns = 0;
    double step = 1;
    thumbnail_size(kHeight, kWidth, kNavigatorBytes, &rows, &columns, &step);
    std::vector<UInt32> row(kWidth);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ours += nanoseconds([&] {
            PixMapHandle pm = canvas_to_pixmap(doc, &rows, &columns, &step, kNavigatorBytes);
            if (!pm) std::abort();
            dispose_thumbnail(pm);
        });
        // The same rows read, as the thumbnail samples them.
        peer += nanoseconds([&] {
            double y = 0;
            int last = -1;
            for (short r = 0; r < rows; ++r, y += step) {
                const int cy = int(std::min<long>(kHeight - 1, round_half_up(y)));
                if (cy == last) continue;
                pb_get_composited(doc, short(cy), 0, kWidth, row.data(), false, false, true);
                last = cy;
            }
            benchmark::DoNotOptimize(row.data());
        });
    }
    state.counters["rows"] = rows;
    state.counters["columns"] = columns;
    report_ours_over_peer(state, ours, peer);
}
BENCHMARK(NavigatorThumbnail)
    ->Iterations(SmokeIterations(3))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void NavigatorDragStep(benchmark::State& state) {
    Navigated& n = navigated();
    short rows = 0, columns = 0;
    double step = 1;
    PixMapHandle pm = canvas_to_pixmap(n.doc, &rows, &columns, &step, kNavigatorBytes);
    if (!pm) std::abort();
    Rect content{0, 0, 0, 0};
    GetWindowBounds(n.window, kWindowContentRgn, &content);
    Rect place{short(content.bottom - rows), content.left, content.bottom, short(content.left + columns)};
    WindowRef navigator = nullptr;
    CreateNewWindow(kOverlayWindowClass, kWindowNoShadowAttribute, &place, &navigator);
    ShowWindow(navigator);
    Rect view = navigator_view_rect(*n.doc, step);
    update_navigator(navigator, pm, view);
    double ours = 0;
    int i = 0;
    for (auto _ : state) {
        // Back and forth, a few thumbnail pixels a step, as a hand drags.
        const short d = short((i++ & 1) ? -3 : 3);
        ours += nanoseconds([&] { navigator_drag_step(n.area, navigator, pm, step, &view, d, d); });
    }
    DisposeWindow(navigator);
    dispose_thumbnail(pm);
    report_ours_over_peer(state, ours, kFrameNs * double(state.iterations()));
}
BENCHMARK(NavigatorDragStep)
    ->Iterations(SmokeIterations(20))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
