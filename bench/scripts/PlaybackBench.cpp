// Playing a script of 10,000 tokens through the playback driver (each token read, its needs
// checked, its handler called) against calling the same handler 10,000 times directly; and
// recording 10,000 tokens into a script of the library against writing the same 8 bytes a token
// to a file with write(2).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "bench/scripts/BenchScriptLibrary.h"
#include "platform/files/Files.h"
#include "tests/support/platform/TempFolder.h"
#include "scripts/ScriptServices.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/files/ScriptFile.h"
#include "scripts/playback/Playback.h"
#include "scripts/registry/ScriptRegistry.h"

namespace {

// Measures what the script machinery adds to a trivial handler and to a trivial write. Library
// sets up the script tables and an open script file, and Record leaves a finished script in it,
// whose slot the playback benchmark plays. The two plain benchmarks need no Library: one calls the
// handler itself, the other writes raw bytes to a temporary file.
constexpr short kToken = 132;  // a token without data
constexpr int kTokens = 10000;
long gPlayed = 0;

// Called with kScriptRegister it ties itself to its keyword and to kToken; called with kScriptPlay
// it counts. Other modes return true and leave the count alone. It reads only the mode, so null
// pointers will do for the rest.
bool counting(short mode, session_channel*, token_header*, char**, bool) {
    if (mode == kScriptRegister) {
        register_keyword("is_lumivar_3", counting);
        register_token(kToken, counting, 0);
        return true;
    }
    if (mode == kScriptPlay) ++gPlayed;
    return true;
}

// A script file library in a folder of its own, with the counting handler registered.
struct Library {
    // Members are destroyed after the destructor's body, so the folder outlasts the open file
    // inside it.
    TestTempFolder tmp;
    scr_file* file = nullptr;
    Library() {
        install_script_services(nullptr);
        clear_script_handlers();
        const script_handler list[] = {counting};
        add_script_handlers(list, 1);
        initialize_scripts();
        file = open_bench_script_library(tmp / "Scripts");
    }
    ~Library() {
        // Sessions end and the session file is unset before the file closes, so neither is left
        // referring to a closed file.
        kill_all_sessions();
        SetSessionScriptFile(nullptr);
        if (file) close_script_file(file);
        clear_script_handlers();
        terminate_script_tables();
    }
    short Record(int tokens) {
        session_channel* c = token_start(1, 1);
        for (int i = 0; i < tokens; ++i) rec_token_direct(c, kToken);
        token_end(c);
        // Read while the session is still held; session_free comes next, and c must not be used
        // after it.
        const short slot = c->slot;
        session_free(c);
        return slot;
    }
};

}  // namespace

static void BM_PlaybackDriver10kTokens(benchmark::State& state) {
    Library lib;
    // Recorded before the loop, so only playback is on the clock.
    const short slot = lib.Record(kTokens);
    for (auto _ : state) {
        gPlayed = 0;
        playback_session(slot, 1);
        benchmark::DoNotOptimize(gPlayed);
    }
    state.SetItemsProcessed(state.iterations() * kTokens);
}
BENCHMARK(BM_PlaybackDriver10kTokens);

static void BM_DirectHandlerCalls10k(benchmark::State& state) {
    token_header h{kToken, 0, 8};
    script_handler handler = counting;
    for (auto _ : state) {
        gPlayed = 0;
        for (int i = 0; i < kTokens; ++i) {
            // Makes the compiler treat h as used and changed on every pass, so the 10,000 calls
            // cannot be folded into one addition.
            benchmark::DoNotOptimize(h);
            handler(kScriptPlay, nullptr, &h, nullptr, false);
        }
        benchmark::DoNotOptimize(gPlayed);
    }
    state.SetItemsProcessed(state.iterations() * kTokens);
}
BENCHMARK(BM_DirectHandlerCalls10k);

static void BM_RecordTokens10k(benchmark::State& state) {
    Library lib;
    for (auto _ : state) {
        session_channel* c = token_start(1, 1);
        for (int i = 0; i < kTokens; ++i) rec_token_direct(c, kToken);
        token_end(c);
        // Deleting each script keeps the library from growing with the iterations. It needs the
        // slot, so it comes before session_free, and its time counts in the result.
        delete_script(lib.file, c->slot);
        session_free(c);
    }
    state.SetBytesProcessed(state.iterations() * kTokens * 8);
}
BENCHMARK(BM_RecordTokens10k);

static void BM_WriteTokenBytes10k(benchmark::State& state) {
    TestTempFolder tmp;
    const std::string path = tmp / "tokens";
    // The values of h in the direct benchmark, 132, 0 and 8, with high bytes first. kToken must
    // stay at 255 or below to fit its single byte here.
    const unsigned char token[8] = {0, kToken, 0, 0, 0, 0, 0, 8};
    for (auto _ : state) {
        // Truncated on every pass, so each one writes a file of 80,000 bytes from empty; the open
        // and close are timed too.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        for (int i = 0; i < kTokens; ++i) benchmark::DoNotOptimize(::write(fd, token, sizeof token));
        ::close(fd);
    }
    state.SetBytesProcessed(state.iterations() * kTokens * 8);
}
BENCHMARK(BM_WriteTokenBytes10k);
