// How long the painter's first clicks wait for the main loop once start-up has fallen idle: the
// check program's input-wait check (tests/checks/InputWaitCheck.h) clicks the desktop at every
// idle wait for two seconds, and the longest time a click waited to be taken is a run's figure.
// What start-up leaves for that time (the work after the first input) is what a click can wait
// for. Ours is this build's check program; the peer, LUMIVAR_BENCH_INPUT_WAIT_PEER, another
// build's (another commit's, from the same build folder so that it finds the same resources),
// the two alternating, five rounds each, on a first start (an empty home of its own each round)
// and on a second (a fresh copy of the home one start and quit left). Without a peer only ours
// runs. Counters as bench/AlternateRounds.h gives them, and:
//   ours_clicks         how many clicks ours took in the two seconds (median)
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/AlternateRounds.h"
#include "bench/SmokeRun.h"
#include "bench/app/BenchHomeEnvironment.h"
#include "tests/support/platform/TempFolder.h"

namespace {

struct WaitRun {
    bool ok = false;
    double longest_ns = 0;
    double clicks = 0;
};

// Runs the program in `home` with the arguments, offscreen, and returns what it wrote.
bool run_in_home(const std::string& program, const std::vector<const char*>& args,
                 const std::string& home, std::string& output) {
    int out[2];
    if (pipe(out) != 0) return false;
    const pid_t pid = fork();
    if (pid == 0) exec_offscreen_in_home(program.c_str(), args, home, out);
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        return false;
    }
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

WaitRun run_input_waits(const std::string& program, const std::string& home) {
    WaitRun run;
    std::string output;
    if (!run_in_home(program, {"--input-waits-at-start"}, home, output)) return run;
    const size_t taken = output.find(" clicks taken in ");
    const size_t longest = output.find("the longest waited ");
    if (taken == std::string::npos || longest == std::string::npos) return run;
    const size_t line = output.rfind('\n', taken);
    run.clicks = std::atof(output.c_str() + (line == std::string::npos ? 0 : line + 1) +
                           std::strlen("Lumivar: "));
    run.longest_ns = std::atof(output.c_str() + longest + std::strlen("the longest waited ")) * 1e6;
    run.ok = true;
    return run;
}

std::string peer_program() {
    const char* peer = std::getenv("LUMIVAR_BENCH_INPUT_WAIT_PEER");
    return peer && *peer ? peer : "";
}

// `prepare` fills each round's home (nothing: a first start).
template <class Prepare>
void waits_in_turn(benchmark::State& state, Prepare&& prepare) {
    TestTempFolder homes;
    int next_home = 0;
    const auto fresh_home = [&] {
        const std::string home = homes.path() + "/home-" + std::to_string(next_home++);
        std::filesystem::create_directories(home);
        prepare(home);
        return home;
    };
    const std::string peer = peer_program();
    // The file cache warm for both.
    run_input_waits(LUMIVAR_PROGRAM, fresh_home());
    if (!peer.empty()) run_input_waits(peer, fresh_home());
    std::vector<double> ours, theirs, clicks;
    const int rounds = int(SmokeIterations(5));
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            const WaitRun o = run_input_waits(LUMIVAR_PROGRAM, fresh_home());
            if (!o.ok) {
                state.SkipWithError("ours did not take every click and quit cleanly");
                return;
            }
            ours.push_back(o.longest_ns);
            clicks.push_back(o.clicks);
            if (peer.empty()) continue;
            const WaitRun p = run_input_waits(peer, fresh_home());
            if (!p.ok) {
                state.SkipWithError("the peer did not take every click and quit cleanly");
                return;
            }
            theirs.push_back(p.longest_ns);
        }
        state.SetIterationTime(0.001);
    }
    report_rounds(state, ours, theirs);
    state.counters["ours_clicks"] = summarise_rounds(clicks).median;
    if (peer.empty()) state.SetLabel("no peer given (LUMIVAR_BENCH_INPUT_WAIT_PEER)");
}

void BM_FirstInputWaitFirstStartInTurn(benchmark::State& state) {
    waits_in_turn(state, [](const std::string&) {});
}
BENCHMARK(BM_FirstInputWaitFirstStartInTurn)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The home a first start and its quit leave, made once and copied for every round.
void BM_FirstInputWaitSecondStartInTurn(benchmark::State& state) {
    TestTempFolder first;
    const std::string made = first.path() + "/home";
    std::filesystem::create_directories(made);
    std::string output;
    if (!run_in_home(LUMIVAR_PROGRAM, {"--quit-after-start"}, made, output)) {
        state.SkipWithError("the first start did not start and quit cleanly");
        return;
    }
    waits_in_turn(state, [&](const std::string& home) {
        std::filesystem::copy(made, home, std::filesystem::copy_options::recursive);
    });
}
BENCHMARK(BM_FirstInputWaitSecondStartInTurn)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
