// What recording and replaying a stroke costs, measured against the same stroke painted live,
// the two timed in turn in every iteration so that a shared machine's load falls on both alike.
// A 1000 x 1000 document, the program's round brush of radius 12 bound as the program binds it,
// a stroke of 2,000 points along a spiral through stroke drawing.
//   RecordingOverLive  the stroke with a recording open (its points packed into tokens and
//                      written to the recording) against the same stroke without one
//   ReplayOverLive     the recorded tokens played back through their script handlers onto the
//                      document against the live stroke
//   MappedOverUnmapped a recording of at least 10,000 tokens (strokes of 40 points each) played
//                      with the playback state's mapping on (a reference of the whole document
//                      onto the whole document, so every point goes through the transforms and
//                      lands where it was recorded) against the same recording with it off
//   ReplayOverPeer     the recorded stroke played back (as in ReplayOverLive) against the peer,
//                      libmypaint's default brush of radius 12 in the same colour stroked through
//                      the same 2,000 points (their pressure and times, a quarter tick apart) onto
//                      a fresh 1000 x 1000 fixed tiled surface, spacing its own dabs; one thread
//                      each
// Every timed stroke starts on a white document and must paint: one that painted nothing stops
// the run with an error (the peer's: one that left its surface untouched).
// Counters: ours_ns (the recorded, replayed or mapped stroke), peer_ns (the live stroke or the
// unmapped replay, per iteration) and ours_over_peer (1 costs nothing more).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/contents/ContentsManager.h"
#include "app/hosts/BrushEngineHost.h"
#include "app/hosts/BrushServices.h"
#include "bench/OursOverPeer.h"
#include "bench/SmokeRun.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/library/CurrentBrush.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/playback/Playback.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/tokens/ScriptTokens.h"
#include "tests/brushes/engine/EngineHost.h"
#include "tools/stroke/StrokeDrawing.h"
#include "tools/stroke/StrokeTokens.h"

#ifdef LUMIVAR_HAVE_MYPAINT
extern "C" {
#include <libmypaint/mypaint-brush.h>
#include <libmypaint/mypaint-fixed-tiled-surface.h>
#include <libmypaint/mypaint-surface.h>
}
#endif

namespace {

using Clock = std::chrono::steady_clock;
using namespace Vexlo::Lumivar::Tools;

constexpr int kPoints = 2000;
constexpr short kSide = 1000;

canvas* document() {
    static canvas* doc = [] {
        RIP_init();
        ContentsManager::GetInstance().SetInstallFolder(std::string(LUMIVAR_SOURCE_DIR) + "/resources");
        open_brush_resources();
        return make_picture(kSide, kSide, "/tmp/stroke-recording.lmv", 0x00FFFFFF, false);
    }();
    return doc;
}

void bind() {
    init_brush_engine();
    bdef = BrushDefinition();
    starting_brush(bdef);
    bdef.radius = 12.0f;
    build_current_variant(false);
    set_brush_colors(0x00304080, 0x00FFFFFF);
    canvas* doc = document();
    doc->undo_off = 1;
    canvas::main_buffer = doc;
    static StrokeServices services;
    services.rec_stroke_start = rec_stroke_start;
    services.rec_point = rec_point;
    services.rec_stroke_end = rec_stroke_end;
    install_stroke_services(&services);
    static bool scripts = [] {
        clear_script_handlers();
        install_stroke_token_scripts();
        return initialize_scripts();
    }();
    (void)scripts;
    // The engine's procedures for the brush, as a played stroke chooses them: without them the
    // live strokes paint nothing until a replay has chosen them.
    choose_pen_procedures();
}

void unbind() {
    install_stroke_services(nullptr);
    canvas::main_buffer = nullptr;
    if (EngineTestHost::current) EngineTestHost::current->bind();
}

BrushSavePnt spiral(int i) {
    const double t = double(i) / kPoints, a = t * 6 * M_PI, r = 80 + 320 * t;
    return {SInt32((500 + r * std::cos(a)) * 65536), SInt32((500 + r * std::sin(a)) * 65536), i / 4,
            SInt32((0.5 + 0.5 * std::sin(t * 9)) * 65536), 0, 0, 0x10000, 0};
}

// The document white again, so that what a stroke paints can be told.
void blank() {
    canvas* doc = document();
    std::vector<UInt32> row(size_t(kSide), 0xFFFFFFFFu);
    for (short y = 0; y < kSide; ++y) RIP_pb_put(doc->pd, y, 0, kSide, row.data());
}

// Whether the document holds a pixel other than white: a timed stroke that painted nothing
// would compare an empty stroke with another.
bool painted() {
    canvas* doc = document();
    std::vector<UInt32> row(static_cast<size_t>(kSide));
    for (short y = 0; y < kSide; ++y) {
        RIP_pb_get(doc->pd, y, 0, kSide, row.data());
        for (UInt32 v : row)
            if ((v & 0x00FFFFFF) != 0x00FFFFFF) return true;
    }
    return false;
}

// A timed stroke on a white document; the run stops with an error when it painted nothing.
template <typename F>
double checked(benchmark::State& state, const char* what, F stroke) {
    blank();
    const double ns = stroke();
    if (!painted()) state.SkipWithError((std::string(what) + " painted nothing").c_str());
    return ns;
}

double live_stroke() {
    const auto start = Clock::now();
    BrushSavePnt p = spiral(0);
    draw_first_point(&p);
    for (int i = 1; i < kPoints; ++i) {
        p = spiral(i);
        draw_next_point(&p);
    }
    draw_end();
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

// The script library's resource file the recording writes its chunks to.
struct Library {
    Library() {
        const std::string folder = "/tmp";
        FSSpec spec{};
        std::snprintf(spec.parentPath, sizeof spec.parentPath, "%s", folder.c_str());
        const char* name = "StrokeRecordingBench.rsrc";
        spec.name[0] = UInt8(std::strlen(name));
        std::memcpy(spec.name + 1, name, spec.name[0]);
        std::remove((folder + "/" + name).c_str());
        FSpCreateResFile(&spec, 'DED1', 'RSRC', 0);
        FSRef ref;
        const std::string path = folder + "/" + name;
        FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr);
        file = FSOpenResFile(&ref, fsRdWrPerm);
        SetSessionRsrcid(file);
        if (!session_channels.next) initqueue(&session_channels);
    }
    ~Library() {
        SetSessionRsrcid(-1);
        CloseResFile(file);
    }
    short file = -1;
};

// The stroke recorded into a channel of its own; the recording's first chunk id.
short record(double* ns) {
    session_channel* c = token_start(0, 1);
    c->flags |= kChannelReceivesBroadcast;
    *ns = live_stroke();
    token_end(c);
    const short id = c->first_id;
    session_free(c);
    return id;
}

// The recording's tokens through their handlers, with the playback state given as the driver
// gives it; the count of tokens played.
double replay(short id, playback_state* state = nullptr, long* tokens = nullptr) {
    const auto start = Clock::now();
    session_channel* r = session_init(0, id, 1, nullptr);
    token_header h{};
    long n = 0;
    while (r && !session_get_bytes(r, reinterpret_cast<char*>(&h), 8, kElementHeader)) {
        script_handler handler = script_handler_for(&h);
        if (!handler || !handler(kScriptPlay, r, &h, reinterpret_cast<char**>(state), false)) break;
        ++n;
    }
    if (tokens) *tokens = n;
    if (r) {
        session_term(r);
        session_free(r);
    }
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

void RecordingOverLive(benchmark::State& state) {
    bind();
    Library library;
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ours += checked(state, "the recorded stroke", [] {
            double recorded = 0;
            record(&recorded);
            return recorded;
        });
        peer += checked(state, "the live stroke", live_stroke);
    }
    report_ours_over_peer(state, ours, peer);
    unbind();
}
BENCHMARK(RecordingOverLive)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(8));

// The recorded stroke's replay against the peer's stroke, in turn in every iteration.
template <typename Peer>
void replay_against(benchmark::State& state, Peer peer_stroke) {
    bind();
    Library library;
    double unused = 0;
    const short id = record(&unused);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ours += checked(state, "the replayed stroke", [id] { return replay(id); });
        peer += peer_stroke();
    }
    report_ours_over_peer(state, ours, peer);
    unbind();
}

void ReplayOverLive(benchmark::State& state) {
    replay_against(state, [&state] { return checked(state, "the live stroke", live_stroke); });
}
BENCHMARK(ReplayOverLive)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(8));

#ifdef LUMIVAR_HAVE_MYPAINT
// The peer's stroke through the spiral's points on a fresh surface: its nanoseconds, and in
// painted whether it touched the surface.
double peer_stroke(bool& painted_any) {
    MyPaintFixedTiledSurface* surface = mypaint_fixed_tiled_surface_new(kSide, kSide);
    MyPaintSurface* s = mypaint_fixed_tiled_surface_interface(surface);
    MyPaintBrush* brush = mypaint_brush_new();
    mypaint_brush_from_defaults(brush);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC,
                                 float(std::log(12.0)));
    // 0x304080 as hue, saturation and value.
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_COLOR_H, 220.0f / 360.0f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_COLOR_S, 0.625f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_COLOR_V, 0.5f);
    mypaint_brush_new_stroke(brush);
    const auto start = Clock::now();
    mypaint_surface_begin_atomic(s);
    for (int i = 0; i < kPoints; ++i) {
        const BrushSavePnt p = spiral(i);
        mypaint_brush_stroke_to(brush, s, float(p.h / 65536.0), float(p.v / 65536.0),
                                float(p.pressure / 65536.0), 0.0f, 0.0f, 1.0 / 240);
    }
    MyPaintRectangle roi{0, 0, 0, 0};
    mypaint_surface_end_atomic(s, &roi);
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    painted_any = roi.width > 0 && roi.height > 0;
    mypaint_brush_unref(brush);
    mypaint_surface_unref(s);
    return ns;
}

void ReplayOverPeer(benchmark::State& state) {
    replay_against(state, [&state] {
        bool touched = false;
        const double ns = peer_stroke(touched);
        if (!touched) state.SkipWithError("the peer's stroke painted nothing");
        return ns;
    });
}
BENCHMARK(ReplayOverPeer)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(8));
#endif

constexpr int kShortStroke = 40;

// Strokes of 40 points along the spiral, as many as make a recording of 10,000 tokens or more.
short record_strokes(int strokes) {
    session_channel* c = token_start(0, 1);
    c->flags |= kChannelReceivesBroadcast;
    for (int k = 0, first = 0; k < strokes; ++k, first = (first + kShortStroke) % (kPoints - kShortStroke)) {
        BrushSavePnt p = spiral(first);
        draw_first_point(&p);
        for (int i = 1; i < kShortStroke; ++i) {
            p = spiral(first + i);
            draw_next_point(&p);
        }
        draw_end();
    }
    token_end(c);
    const short id = c->first_id;
    session_free(c);
    return id;
}

short record_10k(long* tokens) {
    for (int strokes = 100;;) {
        const short id = record_strokes(strokes);
        replay(id, nullptr, tokens);
        if (*tokens >= 10000 || *tokens <= 0) return id;
        strokes = int(long(strokes) * 10000 / *tokens + 1);
    }
}

void MappedOverUnmapped(benchmark::State& state) {
    bind();
    Library library;
    long tokens = 0;
    const short id = record_10k(&tokens);
    canvas* doc = document();
    playback_state mapped, unmapped;
    mapped.mapping_active = true;
    mapped.scale_x = mapped.scale_y = 0x10000;
    double ours = 0, peer = 0;
    bool mapped_first = true;
    for (auto _ : state) {
        // Each goes first in every other iteration: the first replay of a round meets colder
        // caches.
        auto ours_replay = [&] {
            return checked(state, "the mapped replay", [&] { return replay(id, &mapped); });
        };
        auto peer_replay = [&] {
            return checked(state, "the unmapped replay", [&] { return replay(id, &unmapped); });
        };
        if (mapped_first) {
            ours += ours_replay();
            peer += peer_replay();
        } else {
            peer += peer_replay();
            ours += ours_replay();
        }
        mapped_first = !mapped_first;
    }
    benchmark::DoNotOptimize(doc);
    report_ours_over_peer(state, ours, peer);
    state.counters["tokens"] = double(tokens);
    unbind();
}
BENCHMARK(MappedOverUnmapped)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(8));

}  // namespace
