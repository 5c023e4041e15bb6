// One step of a hand scroll across a 2,000 × 1,500 document view with the rulers and 50 guides
// shown: the pixels moved, the strip scrolled in drawn, the guides and both rulers drawn and the
// window shown, against the same step drawing the scrolled strip alone (no rulers, no guides);
// and the step against a 60 Hz frame (16.7 ms): ours_over_frame.
#include <benchmark/benchmark.h>

#include "bench/BenchDocumentWindow.h"
#include "bench/BenchTiming.h"
#include "bench/OursOverPeer.h"
#include "bench/SmokeRun.h"
#include "document/canvas/Canvas.h"
#include "document/canvas/Guides.h"
#include "document/view/DrawPicture.h"
#include "platform/ui/WindowsInternal.h"
#include "window/document/EditArea.h"
#include "window/rulers/Rulers.h"

namespace {

constexpr double kFrameNs = 16.7e6;
constexpr long kStep = 24;  // window pixels a hand-scroll step moves

BenchView& view() {
    static BenchView* v = [] {
        BenchView* made = make_bench_view(2200, 1700, 1500, 2000, "/tmp/rulers-scroll.lmv");
        made->doc->edit_area = made->area;
        for (int i = 0; i < 25; ++i) {
            add_guide_direct(made->doc, Fixed((40 + i * 77) << 16), true);
            add_guide_direct(made->doc, Fixed((30 + i * 57) << 16), false);
        }
        return made;
    }();
    return *v;
}

// The scroll step: the pixels moved and the strip they uncover drawn, then what lies over them.
void step(BenchView& v, long dx, bool extras) {
    v.area->move_window(dx, 0);
    const Rect& r = v.doc->image_rect;
    Rect strip = dx > 0 ? Rect{r.top, short(r.right - dx), r.bottom, r.right}
                        : Rect{r.top, r.left, r.bottom, short(r.left - dx)};
    Rect picture;
    v.area->window_rect_to_picture_rect(&strip, &picture);
    Lumivar_draw_picture(v.doc, &picture, nullptr);
    if (extras) draw_rulers(*v.area);
    WMShowFlushed();
}

void RulersDuringHandScroll(benchmark::State& state) {
    BenchView& v = view();
    double ours = 0, peer = 0;
    long dx = kStep;
    for (auto _ : state) {
        dx = -dx;  // back and forth, so the view stays over the picture
        v.doc->ruler_info->shown = 1;
        v.doc->guide_info->shown = 1;
        v.area->set_view_transform();
        ours += nanoseconds([&] { step(v, dx, true); });
        v.doc->ruler_info->shown = 0;
        v.doc->guide_info->shown = 0;
        v.area->set_view_transform();
        peer += nanoseconds([&] { step(v, -dx, false); });
        dx = -dx;
    }
    report_ours_over_peer(state, ours, peer);
    state.counters["ours_over_frame"] = ours / double(state.iterations()) / kFrameNs;
}
BENCHMARK(RulersDuringHandScroll)
    ->Iterations(SmokeIterations(200))
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
