// The road of a pen stroke in the program, from a packet entering the tablet layer to the
// screen flush that shows its dab: the tablet's capture, the point spooler, the brush tool, the
// point processor, stroke drawing, the brush engine bound as the program binds it, undo and the
// throttled redraw into the document's window. A 2000 x 2000 document at 100 %, a round brush
// of radius 20, circles drawn at 200 packets a second.
//
// PenToPixelLatency: five 2-second strokes whose packets arrive on a real-time schedule. For
// every packet, the time until the first flush after its point reached the engine (at most one
// flush every two ticks) and, apart, the time until its point reached the engine ("engine_*",
// the latency without the two-tick throttle); median, 95th and 99th percentile in ms.
// RoadThroughput and EngineThroughput: the same strokes as fast as they go, through the whole
// road and through the engine's three entries alone with the points the road handed it (no
// screen updates); points and dabs per second. The road's overhead is the ratio of the two
// times (RoadThroughput / EngineThroughput).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/contents/ContentsManager.h"
#include "app/hosts/BrushEngineHost.h"
#include "app/hosts/BrushServices.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/StrokeEntries.h"
#include "brushes/engine/output/PaintWells.h"
#include "brushes/library/CurrentBrush.h"
#include "core/tablet/KVTablet.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoStore.h"
#include "platform/core/Ticks.h"
#include "platform/tablet/PenInput.h"
#include "platform/tablet/TabletEvents.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/WindowsInternal.h"
#include "tests/brushes/engine/EngineHost.h"
#include "tools/selector/ToolSelector.h"
#include "tools/stroke/PointSpooler.h"
#include "tools/stroke/StrokeDrawing.h"
#include "window/document/DocEvent.h"
#include "window/document/EditArea.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace Vexlo::Lumivar::Tools;

constexpr short kSide = 2000;
constexpr int kPacketsPerStroke = 400;  // 2 s at 200 a second
constexpr int kStrokes = 5;
constexpr double kPacketSeconds = 1.0 / 200.0;
// Packets carry one tick each in their own time base, so that a point's time names its packet.
constexpr double kTickMs = 1000.0 / 60.0;

struct Road {
    canvas* doc = nullptr;
    WindowRef window = nullptr;
    LmvrEditArea* area = nullptr;
};

Road& road() {
    static Road* r = [] {
        RIP_init();
        ContentsManager::GetInstance().SetInstallFolder(std::string(LUMIVAR_SOURCE_DIR) +
                                                        "/resources");
        open_brush_resources();
        WMResetForTests();
        SetScreenSize(1280, 1024, 20);
        auto* made = new Road;
        made->doc = make_picture(kSide, kSide, "/tmp/pen-to-pixel.lmv", 0x00FFFFFF, false);
        Rect content{40, 20, 40 + 815, 20 + 1015};
        CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes, &content,
                        &made->window);
        ShowWindow(made->window);
        made->area = new LmvrEditArea(TKVRect{0, 0, 1015, 815}, *made->doc, made->window, false);
        return made;
    }();
    return *r;
}

void bind_program() {
    init_brush_engine();
    bdef = BrushDefinition();
    starting_brush(bdef);
    bdef.radius = 20.0f;
    bdef.radius_animator = kAnimatorNone;  // the size stays at the radius
    build_current_variant(false);
    set_brush_colors(0x00203080, 0x00FFFFFF);
    Road& r = road();
    canvas::main_buffer = r.doc;
    LmvrEditArea::SetCurrent(r.area);
    ResetPenInput();
    if (!tablet) tablet = TKVTablet::Create(250, 10000);
    wacom_available = tablet && tablet->HasTablet();
    CSpooler::init();
    CToolSelector::Instance().SetNewTool(1);
}

// The other brush benchmarks bind the tests' own application; give it back to them.
void unbind_program() {
    set_stroke_engine(nullptr);
    if (EngineTestHost::current) EngineTestHost::current->bind();
}

// Circles of radius 300 around the document's centre, 150 packets a turn.
Point packet_point(int i) {
    const double a = 2 * M_PI * i / 150.0;
    Point picture{SInt16(std::lround(1000 + 300 * std::sin(a))),
                  SInt16(std::lround(1000 + 300 * std::cos(a)))};
    Point w;
    road().area->picture_point_to_window_point(&picture, &w);
    SetPortWindowPort(road().window);
    LocalToGlobal(&w);
    return w;
}

PenDevice pen_device() {
    PenDevice d;
    d.systemId = 11;
    d.capabilities = kPenHasPressure | kPenHasTilt;
    return d;
}

double gBaseMs = 0;  // time base of the current stroke's packets
SInt32 gBaseTick = 0;

void deliver(int i) {
    PenSample s;
    s.device = pen_device();
    s.phase = i == 0 ? kPenPress : i == kPacketsPerStroke - 1 ? kPenRelease : kPenMove;
    const Point g = packet_point(i);
    s.globalX = g.h;
    s.globalY = g.v;
    s.timestampMs = gBaseMs + i * kTickMs;
    s.pressure = 0.8;
    s.buttons = i == kPacketsPerStroke - 1 ? 0 : 1;
    DeliverPenSample(s);
}

// One stroke through the brush tool; its packets are already delivered or come from the pump.
void run_tool_stroke() {
    const Point g = packet_point(0);
    DocEvent press(road().window, WinPoint(g), false, 0);
    press.when = UInt32(gBaseTick);
    CTool* tool = CToolSelector::GetCurrentTool();
    tool->OnMouseDown(press);
    tool->OnMouseMove(press);
    tool->OnMouseUp(press);
}

void next_time_base() {
    gBaseMs += 10 * kPacketsPerStroke * kTickMs;
    gBaseTick = EventTimeToTicks(gBaseMs / 1000.0);
}

// ---- latency

struct Latency {
    Clock::time_point start;
    std::vector<Clock::time_point> arrived, handed, shown;
    int delivered = 0;
    SInt32 newest_handed = -1;  // packet index of the newest point the engine was given
};
Latency* gLatency = nullptr;

void note_shown();

void pump_on_schedule() {
    Latency& l = *gLatency;
    note_shown();
    const auto now = Clock::now();
    while (l.delivered < kPacketsPerStroke &&
           now - l.start >= std::chrono::duration<double>(l.delivered * kPacketSeconds)) {
        l.arrived[size_t(l.delivered)] = Clock::now();
        deliver(l.delivered++);
    }
}

void note_handed(const BrushSavePnt* p) {
    Latency& l = *gLatency;
    const SInt32 index = std::min(p->time - gBaseTick, SInt32(kPacketsPerStroke - 1));
    const auto now = Clock::now();
    for (SInt32 i = l.newest_handed + 1; i <= index; ++i) l.handed[size_t(i)] = now;
    l.newest_handed = std::max(l.newest_handed, index);
}
void latency_first(BrushSavePnt* p, StrokeParams& s, StructuredCloneParams& c, bool o) {
    BrushEngine_brush_first_point(p, s, c, o);
    note_handed(p);
}
void latency_next(BrushSavePnt* p, StrokeParams& s, StructuredCloneParams& c, bool o) {
    BrushEngine_brush_next_point(p, s, c, o);
    note_handed(p);
}
const StrokeEngine kLatencyEngine{latency_first, latency_next, BrushEngine_brush_draw_end,
                                  well_init};

SInt32 gNewestShown = -1;
void (*gProgramUpdate)(Rect*, SInt16, bool) = nullptr;
// Nothing painted waits for the window: every point the engine was given is on screen.
void note_shown() {
    if (!draw_extents_virgin) return;
    Latency& l = *gLatency;
    const auto now = Clock::now();
    for (SInt32 i = gNewestShown + 1; i <= l.newest_handed; ++i) l.shown[size_t(i)] = now;
    gNewestShown = l.newest_handed;
}
// Updates come from the engine's own calls and from the tool when the pointer rests; the first
// are seen here, the second at the next read of the tablet.
void flush_watch(Rect* r, SInt16 flag, bool force) {
    gProgramUpdate(r, flag, force);
    note_shown();
}

double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return 0;
    return v[size_t(std::min(double(v.size() - 1), std::floor(q * double(v.size() - 1) + 0.5)))];
}

void PenToPixelLatency(benchmark::State& state) {
    bind_program();
    gProgramUpdate = glbFunc.output_point_update;
    glbFunc.output_point_update = flush_watch;
    set_stroke_engine(&kLatencyEngine);
    std::vector<double> shown_ms, engine_ms;
    for (auto _ : state) {
        for (int s = 0; s < kStrokes; ++s) {
            Latency l;
            l.arrived.resize(kPacketsPerStroke);
            l.handed.resize(kPacketsPerStroke);
            l.shown.resize(kPacketsPerStroke);
            gLatency = &l;
            gNewestShown = -1;
            next_time_base();
            l.start = Clock::now();
            l.arrived[0] = l.start;
            deliver(l.delivered++);
            SetTabletInputPump(pump_on_schedule);
            run_tool_stroke();
            SetTabletInputPump(nullptr);
            // The last points are shown by the flush at the stroke's end.
            const auto end = Clock::now();
            for (SInt32 i = gNewestShown + 1; i < kPacketsPerStroke; ++i) l.shown[size_t(i)] = end;
            for (int i = 0; i < kPacketsPerStroke; ++i) {
                const auto handed = i <= l.newest_handed ? l.handed[size_t(i)] : end;
                shown_ms.push_back(std::chrono::duration<double, std::milli>(l.shown[size_t(i)] -
                                                                             l.arrived[size_t(i)])
                                       .count());
                engine_ms.push_back(
                    std::chrono::duration<double, std::milli>(handed - l.arrived[size_t(i)])
                        .count());
            }
            gLatency = nullptr;
        }
    }
    glbFunc.output_point_update = gProgramUpdate;
    state.counters["median_ms"] = percentile(shown_ms, 0.5);
    state.counters["p95_ms"] = percentile(shown_ms, 0.95);
    state.counters["p99_ms"] = percentile(shown_ms, 0.99);
    state.counters["engine_median_ms"] = percentile(engine_ms, 0.5);
    state.counters["engine_p95_ms"] = percentile(engine_ms, 0.95);
    state.counters["engine_p99_ms"] = percentile(engine_ms, 0.99);
    state.counters["packets"] = double(shown_ms.size());
    unbind_program();
}
BENCHMARK(PenToPixelLatency)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- throughput

std::vector<std::vector<BrushSavePnt>> gHanded;  // per stroke, the points the engine was given
long gDabs = 0;
void record_first(BrushSavePnt* p, StrokeParams& s, StructuredCloneParams& c, bool o) {
    gHanded.emplace_back();
    gHanded.back().push_back(*p);
    BrushEngine_brush_first_point(p, s, c, o);
}
void record_next(BrushSavePnt* p, StrokeParams& s, StructuredCloneParams& c, bool o) {
    gHanded.back().push_back(*p);
    BrushEngine_brush_next_point(p, s, c, o);
}
const StrokeEngine kRecordingEngine{record_first, record_next, BrushEngine_brush_draw_end,
                                    well_init};
void counting_update(Rect* r, SInt16 flag, bool force) {
    ++gDabs;
    gProgramUpdate(r, flag, force);
}
void dab_only_update(Rect*, SInt16, bool) { ++gDabs; }

void RoadThroughput(benchmark::State& state) {
    bind_program();
    gProgramUpdate = glbFunc.output_point_update;
    glbFunc.output_point_update = counting_update;
    set_stroke_engine(&kRecordingEngine);
    gHanded.clear();
    gDabs = 0;
    long points = 0;
    for (auto _ : state) {
        for (int s = 0; s < kStrokes; ++s) {
            state.PauseTiming();
            next_time_base();
            for (int i = 0; i < kPacketsPerStroke; ++i) deliver(i);
            state.ResumeTiming();
            run_tool_stroke();
            points += long(gHanded.back().size());
        }
    }
    glbFunc.output_point_update = gProgramUpdate;
    state.counters["points_per_s"] =
        benchmark::Counter(double(points), benchmark::Counter::kIsRate);
    state.counters["dabs_per_s"] = benchmark::Counter(double(gDabs), benchmark::Counter::kIsRate);
    unbind_program();
}
BENCHMARK(RoadThroughput)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void EngineThroughput(benchmark::State& state) {
    bind_program();
    if (gHanded.empty()) {
        state.SkipWithError("RoadThroughput must run first");
        unbind_program();
        return;
    }
    gProgramUpdate = glbFunc.output_point_update;
    glbFunc.output_point_update = dab_only_update;
    gDabs = 0;
    long points = 0;
    for (auto _ : state) {
        for (size_t s = 0; s < size_t(kStrokes); ++s) {
            const auto& stroke = gHanded[s % gHanded.size()];
            set_drawing_buffer();
            set_pen_type();
            StrokeParams params{};
            params.direc = &stroke_direc;
            StructuredCloneParams clone{};
            for (size_t i = 0; i < stroke.size(); ++i) {
                BrushSavePnt p = stroke[i];
                if (i == 0) {
                    well_init(&p, *glbLumivar.fore_rgb_color, false, false);
                    BrushEngine_brush_first_point(&p, params, clone, false);
                } else {
                    BrushEngine_brush_next_point(&p, params, clone, false);
                }
            }
            BrushEngine_brush_draw_end();
            done_with_undo();
            points += long(stroke.size());
        }
    }
    glbFunc.output_point_update = gProgramUpdate;
    state.counters["points_per_s"] =
        benchmark::Counter(double(points), benchmark::Counter::kIsRate);
    state.counters["dabs_per_s"] = benchmark::Counter(double(gDabs), benchmark::Counter::kIsRate);
    unbind_program();
}
BENCHMARK(EngineThroughput)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
