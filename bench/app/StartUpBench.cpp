// The program's start-up and quit, measured on the program itself run again and again (the file
// cache warm after the first run): the time from starting it to its main loop's first wait, and
// from the quit it asks for there to its exit, with the slowest start-up steps its trace tells.
// The peers, in the same run: a bare Qt 6 window program (bench/app/peers/BareWindow.cpp) timed
// the same way, to its event loop's first wait; and the same program started only to print its
// usage and end, which costs the process, its libraries and nothing of the start-up. Counters:
//   times_bare_window   our start-up over the bare window program's (the goal: at most 2)
//   times_usage         our start-up over the usage run's
//   workspace_steps_ms  the five workspace steps (files, preferences, palettes, interface,
//                       presets) together, and workspace_steps_share their part of start-up
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/AlternateRounds.h"
#include "bench/OursOverPeer.h"
#include "bench/SmokeRun.h"
#include "bench/app/BenchHomeEnvironment.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    double to_first_wait = 0;  // seconds
    double quit_to_exit = 0;
    bool ok = false;
    std::string output;
};

// A home of its own for the runs, so that they never touch the user's settings, in the
// temporary folder; it goes, with everything the runs wrote there, when the benchmarks end.
class BenchHome {
public:
    BenchHome() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lumivar-bench-XXXXXX";
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~BenchHome() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    BenchHome(const BenchHome&) = delete;
    BenchHome& operator=(const BenchHome&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

const std::string& bench_home() {
    static BenchHome home;
    return home.path();
}

// Starts the program with the arguments and reads what it says; `marker` is the line after
// which the remaining time counts as quitting.
Run run_program(const char* program, const std::vector<const char*>& args, const char* marker) {
    Run run;
    int out[2];
    if (pipe(out) != 0) return run;
    // Made here, before the fork: a child's own would outlive it.
    const std::string home = bench_home();
    if (home.empty()) return run;
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) exec_offscreen_in_home(program, args, home, out);
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        return run;
    }
    Clock::time_point waited{};
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        run.output.append(buffer, size_t(n));
        if (marker && waited == Clock::time_point{} && run.output.find(marker) != std::string::npos)
            waited = Clock::now();
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = Clock::now();
    if (waited == Clock::time_point{}) waited = end;
    run.to_first_wait = std::chrono::duration<double>(waited - start).count();
    run.quit_to_exit = std::chrono::duration<double>(end - waited).count();
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// Adds each step's time, in milliseconds, from the trace lines "step S.N name: done in T ms".
void add_step_times(const std::string& output, std::map<std::string, double>& totals) {
    size_t at = 0;
    while ((at = output.find("step ", at)) != std::string::npos) {
        const size_t eol = output.find('\n', at);
        const std::string line = output.substr(at, eol == std::string::npos ? eol : eol - at);
        at = eol == std::string::npos ? output.size() : eol;
        const size_t colon = line.rfind(": done in ");
        if (colon == std::string::npos) continue;
        const double ms = std::atof(line.c_str() + colon + std::strlen(": done in "));
        totals[line.substr(5, colon - 5)] += ms;
    }
}

constexpr const char* kFirstWait = "quitting at the main loop's first wait";

// LUMIVAR_BENCH_START_UP_PROGRAM names another build's check program to time in its place
// (another commit's, to set beside this one's).
Run run_program(const std::vector<const char*>& args, const char* marker) {
    const char* other = std::getenv("LUMIVAR_BENCH_START_UP_PROGRAM");
    return run_program(other && *other ? other : LUMIVAR_PROGRAM, args, marker);
}

Run run_bare_window() { return run_program(LUMIVAR_BARE_WINDOW, {}, kFirstWait); }

// The slowest of the traced steps, each its mean over the runs, for a benchmark's label.
std::string slowest_steps(const std::map<std::string, double>& steps, double runs, size_t count) {
    std::vector<std::pair<double, std::string>> slowest;
    for (const auto& [name, ms] : steps) slowest.push_back({ms / runs, name});
    std::sort(slowest.rbegin(), slowest.rend());
    std::string label;
    for (size_t i = 0; i < slowest.size() && i < count; ++i) {
        char part[160];
        std::snprintf(part, sizeof part, "%s%s %.2f ms", i ? ", " : "slowest: ",
                      slowest[i].second.c_str(), slowest[i].first);
        label += part;
    }
    return label;
}

void BM_ProgramStartUpAndQuit(benchmark::State& state) {
    std::map<std::string, double> steps;
    double quit_total = 0, start_total = 0, usage_total = 0, bare_total = 0;
    int runs = 0;
    run_program({"--quit-after-start"}, kFirstWait);  // warms the file cache
    run_bare_window();
    for (auto _ : state) {
        const Run run = run_program({"--quit-after-start", "--trace-start-up"}, kFirstWait);
        if (!run.ok) {
            state.SkipWithError("the program did not start and quit cleanly");
            return;
        }
        state.SetIterationTime(run.to_first_wait);
        start_total += run.to_first_wait;
        quit_total += run.quit_to_exit;
        state.PauseTiming();
        usage_total += run_program({"--help"}, nullptr).to_first_wait;
        const Run bare = run_bare_window();
        if (!bare.ok) {
            state.SkipWithError("the bare window program did not start and quit cleanly");
            return;
        }
        bare_total += bare.to_first_wait;
        state.ResumeTiming();
        add_step_times(run.output, steps);
        ++runs;
    }
    if (!runs) return;
    state.counters["quit_to_exit_ms"] = quit_total * 1000.0 / runs;
    // Start-up to the first wait against the bare process of the peer run beside it.
    state.counters["times_usage"] = usage_total > 0 ? start_total / usage_total : 0;
    state.counters["times_bare_window"] = bare_total > 0 ? start_total / bare_total : 0;
    state.counters["bare_window_ms"] = bare_total * 1000.0 / runs;
    // The workspace's own steps, whatever their stage numbers.
    double workspace_ms = 0;
    for (const auto& [name, ms] : steps)
        for (const char* step : {"workspace files", "workspace preferences", "workspace palettes",
                                 "workspace interface", "workspace presets"})
            if (name.size() >= std::strlen(step) && name.compare(name.size() - std::strlen(step), std::string::npos, step) == 0)
                workspace_ms += ms;
    state.counters["workspace_steps_ms"] = workspace_ms / runs;
    state.counters["workspace_steps_share"] = start_total > 0 ? workspace_ms / 1000.0 / start_total : 0;
    state.SetLabel(slowest_steps(steps, runs, 5));
}
BENCHMARK(BM_ProgramStartUpAndQuit)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(10));

// Start-up to the first input against the bare window program's, in alternate rounds (ours,
// then the peer, five rounds an iteration) so that both see the same load: each side's median
// and spread, and ours_over_peer (the goal: at most 2). The slowest steps of ours go in the
// label, as above.
void BM_StartUpToFirstInputInTurn(benchmark::State& state) {
    run_program({"--quit-after-start"}, kFirstWait);
    run_bare_window();
    std::vector<double> ours, peer;
    std::map<std::string, double> steps;
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            const Run run = run_program({"--quit-after-start", "--trace-start-up"}, kFirstWait);
            const Run bare = run_bare_window();
            if (!run.ok || !bare.ok) {
                state.SkipWithError("a program did not start and quit cleanly");
                return;
            }
            ours.push_back(run.to_first_wait * 1e9);
            peer.push_back(bare.to_first_wait * 1e9);
            add_step_times(run.output, steps);
        }
        state.SetIterationTime(0.001);
    }
    const double runs = double(ours.size());
    report_rounds(state, ours, peer);
    const std::string label = slowest_steps(steps, runs, 8);
    state.SetLabel(label);
}
BENCHMARK(BM_StartUpToFirstInputInTurn)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(3));

// The peers alone: the bare Qt window program, and the process and its libraries.
void BM_BareQtWindowStartUp(benchmark::State& state) {
    run_bare_window();
    for (auto _ : state) {
        const Run run = run_bare_window();
        if (!run.ok) {
            state.SkipWithError("the bare window program did not start and quit cleanly");
            return;
        }
        state.SetIterationTime(run.to_first_wait);
    }
}
BENCHMARK(BM_BareQtWindowStartUp)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(10));

void BM_ProgramPrintsItsUsage(benchmark::State& state) {
    run_program({"--help"}, nullptr);
    for (auto _ : state) {
        const Run run = run_program({"--help"}, nullptr);
        if (!run.ok) {
            state.SkipWithError("the program did not print its usage");
            return;
        }
        state.SetIterationTime(run.to_first_wait);
    }
}
BENCHMARK(BM_ProgramPrintsItsUsage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(10));

// Start-up until the work left for the main loop's first idle wait has run, the plug-ins' loading
// among it, with fifteen plug-in modules listed (each opened, its plug-in started and its three
// dynamic-layer kinds and format entered into the menus), against the same start-up with an
// empty list, in turn in the same round; both wait the same idle sleep of the loop before that
// work runs, so the ratio is the modules' share of that whole road. Counters:
//   ours_over_peer   start-up with the fifteen modules over start-up without
void BM_ProgramStartUpWithFifteenPluginModules(benchmark::State& state) {
    const std::vector<const char*> fifteen{"--quit-after-first-idle-work", "--plugin-folder",
                                          LUMIVAR_BENCH_PLUGINS_15};
    const std::vector<const char*> none{"--quit-after-first-idle-work", "--plugin-folder", LUMIVAR_BENCH_PLUGINS_0};
    run_program(fifteen, kFirstWait);
    run_program(none, kFirstWait);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        const Run with = run_program(fifteen, kFirstWait);
        const Run without = run_program(none, kFirstWait);
        if (!with.ok || !without.ok || with.output.find("bench plug-in: AI Startup Plug-in") == std::string::npos) {
            state.SkipWithError("the program did not start its plug-in modules and quit cleanly");
            return;
        }
        ours += with.to_first_wait * 1e9;
        peer += without.to_first_wait * 1e9;
        state.SetIterationTime(with.to_first_wait);
    }
    report_ours_over_peer(state, ours, peer);
}
BENCHMARK(BM_ProgramStartUpWithFifteenPluginModules)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(5));

// Start-up until the program is ready for the painter with the welcome screen on (its two
// pages laid out and drawn over its picture) against the same start-up with the screen off, to
// the main loop's first wait, in turn in the same round. Counters:
//   ours_over_peer   start-up with the welcome screen over start-up without
void BM_ProgramStartUpWithTheWelcomeScreen(benchmark::State& state) {
    constexpr const char* kShown = "the welcome screen showed; quitting";
    const std::vector<const char*> on{"--quit-when-welcome-shows"};
    const std::vector<const char*> off{"--quit-after-start"};
    run_program(on, kShown);
    run_program(off, kFirstWait);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        const Run with = run_program(on, kShown);
        const Run without = run_program(off, kFirstWait);
        if (!with.ok || !without.ok || with.output.find(kShown) == std::string::npos) {
            state.SkipWithError("the program did not show its welcome screen and quit cleanly");
            return;
        }
        ours += with.to_first_wait * 1e9;
        peer += without.to_first_wait * 1e9;
        state.SetIterationTime(with.to_first_wait);
    }
    report_ours_over_peer(state, ours, peer);
}
BENCHMARK(BM_ProgramStartUpWithTheWelcomeScreen)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(5));

}  // namespace
