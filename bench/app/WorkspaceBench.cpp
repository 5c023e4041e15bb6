// A first start into an empty workspace: the content folders step of start-up (finding the
// current workspace, making its content and preferences folders and the folders above them,
// making its content items: the templates and presets folders and the presets resource file,
// opened) into empty data and configuration folders, in this process; against `cp -r` of the
// same files (the two trees that step made) into an empty folder, which is a process of its own
// started each time. The empty folders are on the disk the home is on. Counters:
//   times_cp_r        ours over `cp -r` of the same trees (lower is better)
//   times_cp_r_work   ours over `cp -r` less `cp -r` of an empty folder (its start-up alone)
//   cp_r_ms, cp_r_empty_ms
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/contents/ContentsManager.h"
#include "bench/SmokeRun.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Runs `cp -r` of the sources into the folder; its wall time, or a negative time on failure.
double copy_with_cp(const std::vector<std::string>& sources, const std::string& into) {
    std::vector<std::string> words = {"cp", "-r"};
    words.insert(words.end(), sources.begin(), sources.end());
    words.push_back(into);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const auto t0 = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double s = since(t0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

}  // namespace

static void BM_FirstStartIntoAnEmptyWorkspace(benchmark::State& state) {
    const char* home = std::getenv("HOME");
    std::string pattern = std::string(home && *home ? home : "/tmp") + "/.lumivar-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        state.SkipWithError("no folder for the workspaces");
        return;
    }
    const std::filesystem::path root(pattern);
    const char* keptData = std::getenv("XDG_DATA_HOME");
    const char* keptConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string savedData = keptData ? keptData : "", savedConfig = keptConfig ? keptConfig : "";
    ContentsManager& contents = ContentsManager::GetInstance();
    double ours = 0, cp = 0, cpEmpty = 0;
    int runs = 0;
    for (auto _ : state) {
        const std::filesystem::path run = root / std::to_string(runs);
        std::filesystem::create_directories(run / "copy");
        std::filesystem::create_directories(run / "empty");
        setenv("XDG_DATA_HOME", (run / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (run / "config").c_str(), 1);
        contents.SetUserFolder("");
        const auto t0 = Clock::now();
        const int err = contents.Initialize(0, 2);
        const double s = since(t0);
        contents.CloseContentFiles();
        if (err != 0) {
            state.SkipWithError("the workspace could not be made");
            break;
        }
        state.SetIterationTime(s);
        ours += s;
        const double c = copy_with_cp({(run / "data").string(), (run / "config").string()},
                                      (run / "copy").string());
        const double e = copy_with_cp({(run / "empty").string()}, (run / "copy").string());
        if (c < 0 || e < 0) {
            state.SkipWithError("cp -r failed");
            break;
        }
        cp += c;
        cpEmpty += e;
        ++runs;
    }
    if (savedData.empty()) unsetenv("XDG_DATA_HOME"); else setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    if (savedConfig.empty()) unsetenv("XDG_CONFIG_HOME"); else setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    contents.SetUserFolder("");
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    if (!runs) return;
    state.counters["times_cp_r"] = cp > 0 ? ours / cp : 0;
    state.counters["times_cp_r_work"] = cp > cpEmpty ? ours / (cp - cpEmpty) : 0;
    state.counters["cp_r_ms"] = cp * 1000.0 / runs;
    state.counters["cp_r_empty_ms"] = cpEmpty * 1000.0 / runs;
}
BENCHMARK(BM_FirstStartIntoAnEmptyWorkspace)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(SmokeIterations(50));
