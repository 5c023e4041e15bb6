// The road of a pen stroke in the program, from a pen event the window system delivers to the
// stroke's pixels in the screen window's image: the window system's delivery to the tablet
// layer and the event manager, the point spooler, the brush tool, the point processor, stroke
// drawing, the brush engine bound as the program binds it, undo, the redraw into the document's
// window with the drawing services start-up installs, and the screen window's push of the
// window to its image (Qt's offscreen platform unless another is set). A 2000 x 2000 document at
// 100 %, a round brush of radius 20, a spiral drawn at 200 packets a second.
//
// PenToPixelLatency: five 2-second strokes (after one not counted) whose pen events arrive on a
// real-time schedule. For every packet, the time from its event until the screen window's image
// changes at a place only the paint of that packet's stretch reaches (some pixels ahead of the pen
// along the spiral), read back from the window system; "picture_*" the time until the document's
// own pixel there changes (the part without the screen). Median, 95th and 99th percentile in ms
// over all the strokes' packets, and the median and spread of the strokes' own 95th percentiles;
// "seen" is the share of packets whose paint was found on the screen (the rest count at the 250 ms
// the benchmark waits). Stroke colours alternate, so each stroke changes what the one before left.
// The stroke reads its packets as the program does; where it sleeps for input, the next packet's
// time wakes it (as the window system's input would) and the packet comes then.
// PenToPixelLatencyBusy: the same while other programs keep two thirds of the cores this process
// may use busy (bench/BusyPrograms.h, in bursts), started by the benchmark before the first
// stroke and ended after the last, on the cores this process may use (they inherit its affinity;
// the display server is the one the run is given, under X an Xvfb on the same machine).
// busy_programs and the machine's load_average (the kernel's one-minute figure, other programs'
// work included) come with it.
// PenToPixelStartingBrush/R/B: the program's starting brush at radius R and 60 % opacity (a
// stroke its opacity cap holds), on a calm machine (B 0) and with two thirds busy (B 1).
// "push_pixels" is the mean size of the screen's pushes, "pushes_per_packet" how many a packet.
// PenToPixelPushFloor/S/B: the floor under the rows above, the same push without the program: a
// plain X client on the same display puts an S x S square of fresh pixels into a window of its
// own at every packet's time (200 a second) and reads one of them back, as the rows read the
// screen; p95_ms from the packet's time until the pixel is read. S 30, 56 and 133 give the
// pushes' sizes the rows measure (push_pixels) for the starting brush at radius 12, the round
// brush and the starting brush at radius 60; B as above, the same busy programs.
// RoadThroughput and EngineThroughput: the same strokes as fast as they go, through the whole
// road and through the engine's three entries alone with the points the road handed it (no
// screen updates); points and dabs per second. The road's overhead is the ratio of the two
// times (RoadThroughput / EngineThroughput).
#include <benchmark/benchmark.h>
#if LUMIVAR_HAVE_XCB_DAMAGE
#include <xcb/xcb.h>
#endif

#include <QImage>
#include <QInputDevice>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <functional>
#include <thread>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/contents/ContentsManager.h"
#include "app/hosts/BrushEngineHost.h"
#include "app/hosts/BrushServices.h"
#include "app/startup/ProgramRun.h"
#include "bench/AlternateRounds.h"
#include "bench/BusyPrograms.h"
#include "bench/SmokeRun.h"
#include "bench/VirtualXServer.h"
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
#include "document/view/DrawPicture.h"
#include "platform/core/Ticks.h"
#include "platform/events/Events.h"
#include "platform/tablet/PenInput.h"
#include "platform/tablet/TabletEvents.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/support/platform/TabletInjection.h"
#include "tests/support/platform/TestApplication.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Screen_qt.h"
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
int gPackets = 400;  // a stroke's: 2 s at 200 a second (the starting brush: see spiral_at)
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
        // Without a display of its own the screen window is Qt's offscreen one.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        StartTestApplication();
        WMResetForTests();
        InitWindows();
        install_composite_model_services();
        RIP_init();
        ContentsManager::GetInstance().SetInstallFolder(std::string(LUMIVAR_SOURCE_DIR) +
                                                        "/resources");
        open_brush_resources();
        auto* made = new Road;
        made->doc = make_picture(kSide, kSide, "/tmp/pen-to-pixel.lmv", 0x00FFFFFF, false);
        Rect content{40, 20, 40 + 815, 20 + 1015};
        CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes, &content,
                        &made->window);
        ShowWindow(made->window);
        made->area = new LmvrEditArea(TKVRect{0, 0, 1015, 815}, *made->doc, made->window, false);
        Lumivar_draw_picture(made->doc, nullptr, nullptr);
        // At exit the window and its edit area go first, then the application, all before the
        // statics they reach (the edit areas' own table, the toolkit's device registry, made
        // here if the pen has not made it yet) are destroyed; left to the statics' destruction,
        // the application's end crashed.
        (void)QInputDevice::devices();
        std::atexit([] {
            Road& shown = road();
            if (LmvrEditArea::GetCurrent() == shown.area) LmvrEditArea::SetCurrent(nullptr);
            delete shown.area;
            shown.area = nullptr;
            DisposeWindow(shown.window);
            shown.window = nullptr;
            PlatformEndApplication();
        });
        return made;
    }();
    return *r;
}

float gRadius = 20;            // the brush's, in pixels
bool gStartingBrush = false;   // the program's starting brush rather than the round one
double packet_step();

// The brush: a round one of radius 20 at full opacity, or (radius > 0) the program's starting
// brush at the given radius and 60 % opacity, a stroke its opacity cap holds.
void bind_program(float starting_radius = 0) {
    init_brush_engine();
    bdef = BrushDefinition();
    starting_brush(bdef);
    bdef.radius = starting_radius > 0 ? starting_radius : 20.0f;
    if (starting_radius > 0) bdef.opacity = 0.6f;
    bdef.radius_animator = kAnimatorNone;  // the size stays at the radius
    gRadius = bdef.radius;
    gStartingBrush = starting_radius > 0;
    // The starting brush's strokes keep within the window's view: about 3200 pixels long.
    gPackets = gStartingBrush ? std::min(400, int(3200 / packet_step())) : 400;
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
    // The strokes' undo steps go now, while the tile store they hold tiles of is the one they
    // knew: a later benchmark that frees every step would free them in another.
    if (canvas* doc = road().doc) {
        dispose_undo_queue(&doc->undo_queue);
        dispose_undo_queue(&doc->redo_queue);
    }
    set_stroke_engine(nullptr);
    if (EngineTestHost::current) EngineTestHost::current->bind();
}

// A spiral around the document's centre, in picture pixels. The round brush's: 150 packets a
// turn, its turns 45 pixels apart (more than the brush is wide). The starting brush's: packets
// packet_step() apart along the spiral, its turns the brush's width and 10 pixels apart, so that
// no packet's paint falls where the stroke has already been (a capped stroke would leave such
// pixels as they are).
// The starting brush's dabs lie about 0.3 of its radius apart; a packet's stretch is longer,
// so that each stretch lays at least one dab of its own.
double packet_step() { return std::max(std::min(7.0, gRadius / 2.0), 0.4 * gRadius); }
void spiral_at(double i, double* x, double* y) {
    if (!gStartingBrush) {
        const double a = 2 * M_PI * i / 150.0, radius = 230 + 45 * i / 150.0;
        *x = 1000 + radius * std::sin(a);
        *y = 1000 + radius * std::cos(a);
        return;
    }
    static std::vector<double> angles;
    static float made_for = 0;
    const double step = packet_step(), apart = 2.0 * gRadius + 10, first = gRadius + 10;
    if (made_for != gRadius) {
        angles.assign(1, 0.0);
        for (int k = 0; k <= gPackets; ++k) {
            const double at = angles.back();
            angles.push_back(at + step / (first + apart * at / (2 * M_PI)));
        }
        made_for = gRadius;
    }
    const int k = std::clamp(int(i), 0, gPackets);
    const double a = angles[size_t(k)] + (i - k) * (angles[size_t(k) + 1] - angles[size_t(k)]);
    const double radius = first + apart * a / (2 * M_PI);
    *x = 1000 + radius * std::sin(a);
    *y = 1000 + radius * std::cos(a);
}

// How far ahead of its packet along the spiral a packet's paint is looked for: within the brush
// of the packet's own stretch, beyond that of the stretches before it.
double ahead_distance() {
    return gStartingBrush ? gRadius - (packet_step() + 0.3 * gRadius) / 2 : 15;
}

Point global_of_picture(double x, double y) {
    Point picture{SInt16(std::lround(y)), SInt16(std::lround(x))};
    Point w;
    road().area->picture_point_to_window_point(&picture, &w);
    SetPortWindowPort(road().window);
    LocalToGlobal(&w);
    return w;
}

Point packet_point(int i) {
    double x, y;
    spiral_at(i, &x, &y);
    return global_of_picture(x, y);
}

// A picture pixel ahead_distance() ahead of a packet along the spiral.
Point ahead_of_packet(int i) {
    double x, y, nx, ny;
    spiral_at(i, &x, &y);
    spiral_at(i + 0.01, &nx, &ny);
    const double d = std::hypot(nx - x, ny - y), ahead = ahead_distance();
    return Point{SInt16(std::lround(y + ahead * (ny - y) / d)),
                 SInt16(std::lround(x + ahead * (nx - x) / d))};
}

PenDevice pen_device() {
    PenDevice d;
    d.systemId = 11;
    d.capabilities = kPenHasPressure | kPenHasTilt;
    return d;
}

double gBaseMs = 0;  // time base of the current stroke's packets
SInt32 gBaseTick = 0;

PenSample pen_sample(int i) {
    PenSample s;
    s.device = pen_device();
    s.phase = i == 0 ? kPenPress : i == gPackets - 1 ? kPenRelease : kPenMove;
    const Point g = packet_point(i);
    s.globalX = g.h;
    s.globalY = g.v;
    s.pressure = i == gPackets - 1 ? 0 : 0.8;
    s.buttons = i == gPackets - 1 ? 0 : 1;
    return s;
}

// The pen sample as the tablet layer takes it, its time naming the packet.
void deliver(int i) {
    PenSample s = pen_sample(i);
    s.timestampMs = gBaseMs + i * kTickMs;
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
    gBaseMs += 10 * gPackets * kTickMs;
    gBaseTick = EventTimeToTicks(gBaseMs / 1000.0);
}

// ---- latency

// The pixel the screen window's image holds at a point of the screen (a toolbox global point).
UInt32 screen_pixel(Point g) {
    QWindow* w = ScreenWindowHandle();
    if (!w || !w->screen()) return 0;
    const QImage one = w->screen()->grabWindow(w->winId(), g.h, g.v, 1, 1).toImage();
    return one.isNull() ? 0 : one.pixel(0, 0) & 0x00FFFFFF;
}

UInt32 picture_pixel(Point p) {
    UInt32 v = 0;
    RIP_pb_get(road().doc->pd, p.v, p.h, 1, &v);
    return v & 0x00FFFFFF;
}

constexpr double kWaitAfterMs = 250;           // for paint still on its way once the pen is lifted
int timed() { return gPackets - 1; }  // the release paints nothing of its own

// One stroke's pen events on a real-time schedule, and when each packet's paint was found. Paint
// is laid and pushed in the packets' order: once a packet's place has changed, so have those of
// the packets before it.
struct Latency {
    Clock::time_point start;
    std::vector<Clock::time_point> arrived, in_picture, on_screen;
    std::vector<Point> screen_at, picture_at;
    std::vector<UInt32> screen_before, picture_before;
    int delivered = 0, next_in_picture = 0, next_on_screen = 0;
    long paints = -1;
    void (*inject)(int i) = nullptr;
    void (*pump)() = nullptr;  // what reads the window system's input
    bool (*screen_painted)(long* paints) = nullptr;

    void prepare(UInt32 (*screen_now)(Point)) {
        arrived.assign(gPackets, {});
        in_picture.assign(gPackets, {});
        on_screen.assign(gPackets, {});
        screen_at.resize(gPackets);
        picture_at.resize(gPackets);
        screen_before.resize(gPackets);
        picture_before.resize(gPackets);
        for (int i = 0; i < gPackets; ++i) {
            picture_at[size_t(i)] = ahead_of_packet(i);
            screen_at[size_t(i)] =
                global_of_picture(picture_at[size_t(i)].h, picture_at[size_t(i)].v);
            screen_before[size_t(i)] = screen_now(screen_at[size_t(i)]);
            if (road().doc) picture_before[size_t(i)] = picture_pixel(picture_at[size_t(i)]);
        }
    }
    // The newest packet delivered whose place changed marks it and those before it found.
    static void find(int& next, int delivered, std::vector<Clock::time_point>& when,
                     const std::function<bool(int)>& changed) {
        const auto now = Clock::now();
        for (int i = std::min(delivered, timed()) - 1; i >= next; --i) {
            if (!changed(i)) continue;
            for (int j = next; j <= i; ++j) when[size_t(j)] = now;
            next = i + 1;
            return;
        }
    }
    void look(bool picture) {
        if (picture)
            find(next_in_picture, delivered, in_picture, [&](int i) {
                return picture_pixel(picture_at[size_t(i)]) != picture_before[size_t(i)];
            });
        long now_paints = 0;
        if (screen_painted && screen_painted(&now_paints) && now_paints == paints) return;
        paints = now_paints;
        find(next_on_screen, delivered, on_screen,
             [&](int i) { return screen_pixel(screen_at[size_t(i)]) != screen_before[size_t(i)]; });
    }
    // Until the next packet is due (none: 0).
    double seconds_to_next() const {
        if (delivered >= gPackets) return 0;
        const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(delivered * kPacketSeconds));
        return std::max(0.0, std::chrono::duration<double>(due - Clock::now()).count());
    }
    void on_schedule() {
        const auto now = Clock::now();
        while (delivered < gPackets &&
               now - start >= std::chrono::duration<double>(delivered * kPacketSeconds)) {
            arrived[size_t(delivered)] = Clock::now();
            inject(delivered++);
        }
    }
    // After the stroke: input read and pushes made until every packet is found or the wait ends.
    void wait_after(bool picture) {
        const auto until = Clock::now() + std::chrono::duration<double, std::milli>(kWaitAfterMs);
        while (next_on_screen < timed() && Clock::now() < until) {
            if (pump) pump();
            look(picture);
        }
    }
    void add_to(std::vector<double>& screen_ms, std::vector<double>& picture_ms, long& seen) const {
        const auto late = [&](int i) {
            return arrived[size_t(i)] + std::chrono::duration<double, std::milli>(kWaitAfterMs);
        };
        for (int i = 0; i < timed(); ++i) {
            const auto shown = i < next_on_screen ? on_screen[size_t(i)] : late(i);
            seen += i < next_on_screen;
            screen_ms.push_back(
                std::chrono::duration<double, std::milli>(shown - arrived[size_t(i)]).count());
            const auto drawn = i < next_in_picture ? in_picture[size_t(i)] : late(i);
            picture_ms.push_back(
                std::chrono::duration<double, std::milli>(drawn - arrived[size_t(i)]).count());
        }
    }
};
Latency* gLatency = nullptr;

double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return 0;
    return v[size_t(std::min(double(v.size() - 1), std::floor(q * double(v.size() - 1) + 0.5)))];
}

// The pen event as the window system hands it to the screen window.
void inject_pen_event(int i) {
    PenSample s = pen_sample(i);
    s.timestampMs = ClockSeconds() * 1000;
    InjectPenEvent(s);
}

void (*gProgramPump)() = nullptr;
// The program's own reading of the window system's input, and a look at what it showed.
void pump_and_look() {
    gLatency->on_schedule();
    if (gProgramPump) gProgramPump();
    gLatency->look(true);
}

void (*gProgramWait)(double) = nullptr;
// The program's sleep for input: the next packet's time wakes it, as the window system's input
// would, and the packet comes then.
void wait_and_look(double maxSeconds) {
    const double due = gLatency->seconds_to_next();
    if (gProgramWait && due > 0) gProgramWait(std::min(maxSeconds, due));
    pump_and_look();
}

struct Percentiles {
    std::vector<double> screen_ms, picture_ms;
    std::vector<double> stroke_p95_ms;  // each stroke's own, on the screen
    long seen = 0;
};
Percentiles gOurs;

// The machine's load over the last minute, as the kernel counts it.
double load_average() {
    double one = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &one) != 1) one = 0;
        std::fclose(f);
    }
    return one;
}

// The strokes of one latency row: `starting_radius` as bind_program's, with `busy` other programs
// working beside the benchmark (BusyPrograms) from before the first stroke to after the last.
void pen_to_pixel(benchmark::State& state, float starting_radius, int busy) {
    bind_program(starting_radius);
    std::unique_ptr<BusyPrograms> load;
    if (busy > 0) load = std::make_unique<BusyPrograms>(busy, BusyPrograms::kInBursts);
    InjectPenProximity(pen_device(), true);
    gProgramPump = GetTabletInputPump();
    gProgramWait = GetTabletInputWait();
    gOurs = Percentiles{};
    long paints_before = 0;
    long long area_before = 0;
    GetScreenPaints(&paints_before, &area_before);
    for (auto _ : state) {
        // A first stroke not counted: the window system and the caches warm up.
        for (int s = -1; s < kStrokes; ++s) {
            // Each stroke in the other colour, over what the one before left.
            set_brush_colors(s & 1 ? 0x00902818 : 0x00203080, 0x00FFFFFF);
            FlushEvents(everyEvent, 0);
            for (int i = 0; i < 20; ++i) gProgramPump();
            Latency l;
            l.inject = inject_pen_event;
            l.pump = gProgramPump;
            l.screen_painted = [](long* paints) {
                long long area = 0;
                return GetScreenPaints(paints, &area);
            };
            l.prepare(screen_pixel);
            gLatency = &l;
            l.start = Clock::now();
            l.on_schedule();
            // The press as the event manager has it, found by the brush tool's spooler.
            EventRecord down{};
            for (int tries = 0; tries < 100 && !WaitNextEvent(mDownMask, &down, 0, nullptr);)
                ++tries;
            DocEvent press(road().window, WinPoint(down.where), false, down.modifiers & 0xFF00);
            press.when = down.when;
            SetTabletInputPump(pump_and_look);
            SetTabletInputWait(wait_and_look);
            CTool* tool = CToolSelector::GetCurrentTool();
            tool->OnMouseDown(press);
            tool->OnMouseMove(press);
            tool->OnMouseUp(press);
            SetTabletInputPump(gProgramPump);
            SetTabletInputWait(gProgramWait);
            l.wait_after(true);
            if (s >= 0) {
                std::vector<double> stroke, picture;
                long seen = 0;
                l.add_to(stroke, picture, seen);
                gOurs.stroke_p95_ms.push_back(percentile(stroke, 0.95));
                gOurs.screen_ms.insert(gOurs.screen_ms.end(), stroke.begin(), stroke.end());
                gOurs.picture_ms.insert(gOurs.picture_ms.end(), picture.begin(), picture.end());
                gOurs.seen += seen;
            }
            gLatency = nullptr;
        }
    }
    FlushEvents(everyEvent, 0);
    InjectPenProximity(pen_device(), false);
    const auto& o = gOurs;
    state.counters["median_ms"] = percentile(o.screen_ms, 0.5);
    state.counters["p95_ms"] = percentile(o.screen_ms, 0.95);
    state.counters["p99_ms"] = percentile(o.screen_ms, 0.99);
    state.counters["picture_median_ms"] = percentile(o.picture_ms, 0.5);
    state.counters["picture_p95_ms"] = percentile(o.picture_ms, 0.95);
    state.counters["picture_p99_ms"] = percentile(o.picture_ms, 0.99);
    state.counters["seen"] = o.screen_ms.empty() ? 0 : double(o.seen) / double(o.screen_ms.size());
    state.counters["packets"] = double(o.screen_ms.size());
    // The screen's pushes over the run (the strokes' and the uncounted first one's): how many a
    // packet and how large each, in pixels.
    long paints_after = 0;
    long long area_after = 0;
    GetScreenPaints(&paints_after, &area_after);
    const double pushes = double(paints_after - paints_before);
    state.counters["pushes_per_packet"] = pushes / double(gPackets * (kStrokes + 1));
    state.counters["push_pixels"] = pushes > 0 ? double(area_after - area_before) / pushes : 0;
    // The strokes' own 95th percentiles: their median and spread ((slowest - fastest) / median).
    const RoundsSummary strokes = summarise_rounds(o.stroke_p95_ms);
    state.counters["stroke_p95_median_ms"] = strokes.median;
    state.counters["stroke_p95_spread"] = strokes.spread;
    state.counters["busy_programs"] = load ? load->Count() : 0;
    state.counters["load_average"] = load_average();
    load.reset();
    unbind_program();
}

// Two thirds of the cores this process may use, kept busy by other programs.
int two_thirds_busy() { return std::max(1, 2 * BusyPrograms::AllowedCount() / 3); }

void PenToPixelLatency(benchmark::State& state) { pen_to_pixel(state, 0, 0); }
BENCHMARK(PenToPixelLatency)
    ->Iterations(SmokeIterations(1))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void PenToPixelLatencyBusy(benchmark::State& state) { pen_to_pixel(state, 0, two_thirds_busy()); }
BENCHMARK(PenToPixelLatencyBusy)
    ->Iterations(SmokeIterations(1))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The starting brush at radius range(0); range(1) 1 with two thirds of the cores busy.
void PenToPixelStartingBrush(benchmark::State& state) {
    pen_to_pixel(state, float(state.range(0)), state.range(1) ? two_thirds_busy() : 0);
}
BENCHMARK(PenToPixelStartingBrush)
    ->ArgsProduct({{12, 60}, {0, 1}})
    ->Iterations(SmokeIterations(1))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#if LUMIVAR_HAVE_XCB_DAMAGE
// The push floor's plain client: a window of its own on the display the run is given.
void PenToPixelPushFloor(benchmark::State& state) {
    const int side = int(state.range(0));
    // The display the run is given, else (off screen) one of its own.
    std::unique_ptr<VirtualXServer> own;
    const char* given = std::getenv("DISPLAY");
    if (!given || !*given) {
        own = std::make_unique<VirtualXServer>();
        if (own->name().empty()) {
            state.SkipWithError(own->why().c_str());
            return;
        }
    }
    xcb_connection_t* c = xcb_connect(own ? own->name().c_str() : given, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        state.SkipWithError("no connection to the X display");
        return;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {screen->white_pixel, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 40, 40, 1015, 815, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, window, 0, nullptr);
    xcb_map_window(c, window);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::unique_ptr<BusyPrograms> load;
    if (state.range(1)) load = std::make_unique<BusyPrograms>(two_thirds_busy(), BusyPrograms::kInBursts);
    std::vector<uint32_t> pixels(size_t(side) * size_t(side));
    std::vector<double> ms;
    const int pushes = SmokeRun() ? 20 : 800;  // 4 s
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int k = 0; k < pushes; ++k) {
            std::this_thread::sleep_until(
                start + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>(k * kPacketSeconds)));
            const auto arrived = Clock::now();
            std::fill(pixels.begin(), pixels.end(), k & 1 ? 0x00902818u : 0x00203080u);
            // Squares along a row of the window, each where the one before is not.
            const int16_t x = int16_t((k * side) % (1015 - side)), y = int16_t(100 + k % 2 * side);
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, uint16_t(side), uint16_t(side),
                          x, y, 0, screen->root_depth, uint32_t(pixels.size() * 4),
                          reinterpret_cast<const uint8_t*>(pixels.data()));
            free(xcb_get_image_reply(
                c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, int16_t(x + side / 2),
                                 int16_t(y + side / 2), 1, 1, ~0u),
                nullptr));
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - arrived).count());
        }
    }
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["p95_ms"] = percentile(ms, 0.95);
    state.counters["p99_ms"] = percentile(ms, 0.99);
    state.counters["push_pixels"] = double(side) * side;
    state.counters["busy_programs"] = load ? load->Count() : 0;
    state.counters["load_average"] = load_average();
    load.reset();
    xcb_disconnect(c);
}
BENCHMARK(PenToPixelPushFloor)
    ->ArgsProduct({{30, 56, 133}, {0, 1}})
    ->Iterations(SmokeIterations(1))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

// ---- throughput

void (*gProgramUpdate)(Rect*, SInt16, bool) = nullptr;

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

// The pen packets of the next stroke, delivered to the tablet layer ahead of the tool.
void deliver_stroke() {
    next_time_base();
    for (int i = 0; i < gPackets; ++i) deliver(i);
}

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
            deliver_stroke();
            state.ResumeTiming();
            const size_t before = gHanded.size();
            run_tool_stroke();
            if (gHanded.size() == before) {
                state.SkipWithError("the road handed the engine no stroke");
                break;
            }
            points += long(gHanded.back().size());
        }
    }
    set_stroke_engine(nullptr);
    glbFunc.output_point_update = gProgramUpdate;
    state.counters["points_per_s"] =
        benchmark::Counter(double(points), benchmark::Counter::kIsRate);
    state.counters["dabs_per_s"] = benchmark::Counter(double(gDabs), benchmark::Counter::kIsRate);
    unbind_program();
}
BENCHMARK(RoadThroughput)
    ->Iterations(SmokeIterations(3))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void EngineThroughput(benchmark::State& state) {
    bind_program();
    // The points the road hands the engine, taken from the road's own strokes (untimed) where
    // its benchmark has not run before in this process.
    if (gHanded.empty()) {
        set_stroke_engine(&kRecordingEngine);
        for (int s = 0; s < kStrokes; ++s) {
            deliver_stroke();
            run_tool_stroke();
        }
        set_stroke_engine(nullptr);
    }
    if (gHanded.empty()) {
        state.SkipWithError("the road handed the engine no stroke");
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
BENCHMARK(EngineThroughput)
    ->Iterations(SmokeIterations(3))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
