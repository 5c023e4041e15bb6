// The scripts palette's list of a script of 10,000 tokens, which is never kept: every draw walks
// the script again through its tokens' handlers. Each against reading the script's bytes once
// through a channel (the least any walk of the stream costs), in the same round, and against the
// 16.7 ms of a 60 Hz frame.
//   BM_ScriptListFirstPage   the first page of rows drawn into a port (rows counted, then drawn)
//   BM_ScriptListScrollEnd   the scroll bar's thumb dragged to the end and that page drawn
// Counters: ours_over_peer, and frame_ratio (one draw over 16.7 ms; below 1 fits in a frame).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/OursOverPeer.h"
#include "bench/BenchTiming.h"
#include "palettes/panels/ScriptsPanel.h"
#include "bench/scripts/BenchScriptLibrary.h"
#include "platform/files/Files.h"
#include "platform/qd/QDPorts.h"
#include "tests/support/platform/TempFolder.h"
#include "scripts/ScriptServices.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/files/ScriptFile.h"
#include "scripts/list/ScriptList.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/sessions/HeaderTokens.h"

namespace {

constexpr int kTokens = 10000;
constexpr double kFrameSeconds = 1.0 / 60.0;

struct ListBench {
    TestTempFolder tmp;
    scr_file* file = nullptr;
    short slot = -1;
    GWorldPtr world = nullptr;
    Rect area{0, 0, 20 * 20, 200};
    std::vector<UInt8> bytes;
    ListBench() {
        install_script_services(nullptr);
        clear_script_handlers();
        install_header_token_scripts();
        initialize_scripts();
        file = open_bench_script_library(tmp / "Scripts");
        // Commands, strings and parameter changes in turn, as a recording holds them.
        session_channel* c = token_start(1, 1);
        unsigned char artist[] = "\x05" "Ann B";
        for (int i = 0; i < kTokens; ++i) {
            if (i % 3 == 0) rec_token_direct(c, 20);
            if (i % 3 == 1) rec_pascal_string_direct(c, 13, artist);
            if (i % 3 == 2) rec_short_parameter_change_direct(c, 4, short(i & 1));
        }
        token_end(c);
        slot = c->slot;
        session_free(c);
        bytes.resize(size_t(get_script_size(file, slot)));
        current_script = slot;
        scr_start_index = 0;
        NewGWorld(&world, 32, &area);
        SetPort(world);
    }
    ~ListBench() {
        current_script = -1;
        DisposeGWorld(world);
        kill_all_sessions();
        SetSessionScriptFile(nullptr);
        if (file) close_script_file(file);
        clear_script_handlers();
        terminate_script_tables();
    }
    void ReadOnce() {
        session_channel* r = session_init(1, slot, 1, nullptr);
        script_session_get_bytes(r, bytes.data(), SInt32(bytes.size()));
        session_term(r);
        session_free(r);
        benchmark::DoNotOptimize(bytes.data());
    }
};

template <class Draw>
void run(benchmark::State& state, Draw draw) {
    ListBench b;
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ours += nanoseconds([&] { draw(b); });
        peer += nanoseconds([&] { b.ReadOnce(); });
    }
    report_ours_over_peer(state, ours, peer);
    state.counters["frame_ratio"] = ours / 1e9 / double(state.iterations()) / kFrameSeconds;
}

void BM_ScriptListFirstPage(benchmark::State& state) {
    run(state, [](ListBench& b) {
        scr_start_index = 0;
        draw_script_list_area(b.area);
    });
}
BENCHMARK(BM_ScriptListFirstPage)->Unit(benchmark::kMillisecond);

void BM_ScriptListScrollEnd(benchmark::State& state) {
    run(state, [](ListBench& b) {
        scr_start_index = 0;
        scr_n_displayed = 20;
        scr_scroll_step(129, 32767);
        draw_script_list_area(b.area);
    });
}
BENCHMARK(BM_ScriptListScrollEnd)->Unit(benchmark::kMillisecond);

}  // namespace
