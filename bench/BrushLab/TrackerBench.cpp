// What the brush tracker's pieces cost against what they stand beside, the two timed in turn in
// every iteration so that a shared machine's load falls on both alike.
//   PreviewOverReplay      one stroke preview of a tracker entry (135 x 24, the sample stroke 4
//                          every tenth point, the program's round brush of radius 6): a fresh
//                          offscreen document, the stroke played into it, the painting state
//                          put back and the pixels composited, against playing the same stroke
//                          into a document of the same size that is open already
//   Base64EncodeOverPeer   a 1 MB captured dab's picture as the list file writes it (line breaks
//                          every 76 characters) against the peer's EVP_EncodeBlock (no breaks)
//   Base64DecodeOverPeer   that text read back against EVP_DecodeBlock of the peer's own text
//   TrackerStrokeScroll    the Tracker palette's list of 25 brushes in stroke mode scrolled one
//                          row a step and its page drawn again, against the 16.7 ms of a 60 Hz
//                          frame (the entries' pictures made before timing, as the first draw
//                          makes them)
// Counters: ours_ns and peer_ns (per iteration) and ours_over_peer (1: as fast as the peer);
// the preview's painted_pixels, of 3,240; the scroll's frame_ratio (below 1 fits in a frame).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "BrushLab/creator/StrokePreview.h"
#include "BrushLab/tracker/BrushTracker.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/contents/ContentsManager.h"
#include "app/hosts/BrushEngineHost.h"
#include "app/hosts/BrushServices.h"
#include "bench/BrushLab/BrushLabBench.h"
#include "bench/OursOverPeer.h"
#include "bench/SmokeRun.h"
#include "brushes/library/CurrentBrush.h"
#include "core/Base64.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/QDPorts.h"
#include "tests/brushes/engine/EngineHost.h"
#include "tools/stroke/StoredStrokes.h"
#include "tools/stroke/StrokeDrawing.h"
#include "tools/stroke/StrokePlayback.h"
#include "tools/stroke/StrokeTokens.h"

#if LUMIVAR_HAVE_OPENSSL
#include <openssl/evp.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;
namespace T = Vexlo::Lumivar::Tools;

constexpr short kWidth = 135, kHeight = 24, kStroke = 4;

double since(Clock::time_point start) {
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

// The sample stroke played into the open document as the preview plays it, without its own
// document, state keeping or compositing.
double replay(canvas* doc, short step) {
    const auto start = Clock::now();
    canvas::main_buffer = doc;
    Handle h = stroke_preview_sample(kStroke);
    short count = 0;
    if (h && T::set_stroke_array(h, &count, T::stroke_array) && count > 0) {
        T::nstroke = count;
        T::center_stroke();
        if (set_drawing_buffer()) {
            T::choose_pen_procedures();
            T::stroke_playback = true;
            SInt32 origin[2] = {SInt32(kWidth / 2) * 65536, SInt32(kHeight / 2) * 65536};
            T::play_stroke(origin, true, true, step, 30);
            T::stroke_playback = false;
        }
    }
    if (h) DisposeHandle(h);
    canvas::main_buffer = nullptr;
    return since(start);
}

void PreviewOverReplay(benchmark::State& state) {
    bind_bench_brush();
    canvas* doc = make_picture(kHeight, kWidth, "/tmp/tracker-bench.lmv", 0x00FFFFFF, false);
    if (!doc) return state.SkipWithError("no document");
    doc->undo_off = 1;
    StrokePreview preview(kWidth, kHeight, 72.0f, 0xFFFFFFFF);
    preview.set_checkerboard(kPreviewCheckerLight, kPreviewCheckerDark, kPreviewCheckerSide);
    preview.set_stroke(kStroke, nullptr, true, 1);
    const short step = short(std::max(1, preview.get_stroke_number() / 10));
    preview.set_stroke_sample(step);
    double ours = 0, peer = 0;
    size_t painted = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        preview.playback_stroke();
        const std::vector<UInt32>& pixels = preview.get_pixmap();
        ours += since(start);
        painted = size_t(std::count_if(pixels.begin(), pixels.end(),
                                       [](UInt32 p) {
                                           p &= 0x00FFFFFF;
                                           return p != kPreviewCheckerLight && p != kPreviewCheckerDark;
                                       }));
        peer += replay(doc, step);
    }
    // A preview that paints nothing would time nothing worth comparing.
    if (painted == 0) state.SkipWithError("the preview painted nothing");
    state.counters["painted_pixels"] = double(painted);
    report_ours_over_peer(state, ours, peer);
    dispose_picture(doc);
    if (EngineTestHost::current) EngineTestHost::current->bind();
}
BENCHMARK(PreviewOverReplay)->Unit(benchmark::kMicrosecond)->Iterations(SmokeIterations(200));

void TrackerStrokeScroll(benchmark::State& state) {
    bind_bench_brush();
    BLTrackerBuddy list("", nullptr);
    for (int n = 0; n < int(BLTrackerBuddy::kMaxItems); ++n) {
        bdef.opacity = 0.2f + 0.03f * float(n);
        list.addTrackerItem(new BLTrackerItem, true, true, false);
    }
    for (unsigned long i = 1; i <= 3; ++i) list.GetItem(i)->Lock();
    list.ChangeMode(BLTrackerBuddy::kStrokeMode);
    // The Tracker section's list: 150 pixels high, five stroke rows.
    const Rect area{0, 0, 150, 196};
    GWorldPtr world = nullptr;
    NewGWorld(&world, 32, &area);
    if (!world) return state.SkipWithError("no offscreen port");
    // The port before is put back before the world goes: one left current when disposed sent
    // a later family's drawing (the pen road's strokes) into freed memory, or nowhere.
    GrafPtr before = nullptr;
    GetPort(&before);
    SetPort(world);
    list.OnDraw(nullptr, area);  // every entry's pictures made once
    unsigned long max = 0, visible = 0;
    list.GetScrollMetrics(nullptr, &max, nullptr, &visible);
    const unsigned long last = max > visible ? max - visible : 0;
    double seconds = 0;
    long draws = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        list.SetCurrent(list.FirstRow() >= last ? 0 : list.FirstRow() + 1);
        list.OnDraw(nullptr, area);
        seconds += since(start) * 1e-9;
        ++draws;
    }
    state.counters["frame_ratio"] = seconds / double(std::max(1L, draws)) / (1.0 / 60.0);
    SetPort(before);
    DisposeGWorld(world);
    if (EngineTestHost::current) EngineTestHost::current->bind();
}
BENCHMARK(TrackerStrokeScroll)->Unit(benchmark::kMicrosecond);

// A 1 MB dab: soft noise over a gradient, as a captured picture's bytes are far from uniform.
const std::vector<unsigned char>& dab() {
    static const std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> b(1u << 20);
        unsigned long x = 12345;
        for (size_t i = 0; i < b.size(); ++i) {
            x = x * 1103515245ul + 12345ul;
            b[i] = (unsigned char)((i / 4096) + ((x >> 16) & 31));
        }
        return b;
    }();
    return bytes;
}

#if LUMIVAR_HAVE_OPENSSL
void Base64EncodeOverPeer(benchmark::State& state) {
    const std::vector<unsigned char>& in = dab();
    std::vector<char> ours_text(size_t(Base64EncodeGetRequiredLength(int(in.size()), 0)) + 1);
    std::vector<unsigned char> peer_text((in.size() + 2) / 3 * 4 + 1);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        int n = int(ours_text.size());
        Base64Encode(in.data(), int(in.size()), ours_text.data(), &n, 0);
        benchmark::DoNotOptimize(n);
        ours += since(start);
        start = Clock::now();
        benchmark::DoNotOptimize(EVP_EncodeBlock(peer_text.data(), in.data(), int(in.size())));
        peer += since(start);
    }
    report_ours_over_peer(state, ours, peer);
}
BENCHMARK(Base64EncodeOverPeer)->Unit(benchmark::kMicrosecond);

void Base64DecodeOverPeer(benchmark::State& state) {
    const std::vector<unsigned char>& in = dab();
    std::vector<char> ours_text(size_t(Base64EncodeGetRequiredLength(int(in.size()), 0)) + 1);
    int length = int(ours_text.size());
    Base64Encode(in.data(), int(in.size()), ours_text.data(), &length, 0);
    std::vector<unsigned char> peer_text((in.size() + 2) / 3 * 4 + 1);
    const int peer_length = EVP_EncodeBlock(peer_text.data(), in.data(), int(in.size()));
    std::vector<unsigned char> out(in.size() + 3);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        int n = int(out.size());
        Base64Decode(ours_text.data(), length, out.data(), &n);
        benchmark::DoNotOptimize(n);
        ours += since(start);
        start = Clock::now();
        benchmark::DoNotOptimize(EVP_DecodeBlock(out.data(), peer_text.data(), peer_length));
        peer += since(start);
    }
    report_ours_over_peer(state, ours, peer);
}
BENCHMARK(Base64DecodeOverPeer)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
