// The settings written at quit (the undo levels, the preference and library records and the
// grid: four writes of the settings file, each made durable before the next), through our own
// road, against the bare floor of the same work: the same file's bytes written four times with
// write() and made durable with fsync() of the file and of its folder. A third side writes the
// same bytes and syncs the whole file system with syncfs() after each, as the settings did
// before; another program writing to the disk meanwhile makes that side wait on its data too.
// Each side is timed in turn in every iteration, in a folder on the disk the home is on (not a
// memory file system, where a sync costs nothing). Counters:
//   ours_over_fsync     ours over the plain write + fsync of file and folder (lower is better)
//   syncfs_over_fsync   the old whole-file-system sync over the same floor
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/contents/ContentsManager.h"
#include "app/resources/ResourceFlippers.h"
#include "app/workspace/PreferenceRecords.h"
#include "bench/BenchTiming.h"
#include "bench/SmokeRun.h"
#include "platform/resources/Resources.h"

namespace {

constexpr int kWrites = 4;  // the settings file writes of one quit

// Writes the bytes over the file, then makes them durable: fsync of the file and its folder,
// or, with whole_volume, syncfs of the file system they are on.
void plain_write(const std::string& path, const std::string& folder, const std::string& bytes,
                 bool whole_volume) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    if (::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) std::abort();
    if (whole_volume) {
        ::syncfs(fd);
    } else {
        ::fsync(fd);
        const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    }
    ::close(fd);
}

}  // namespace

static void BM_SettingsSavedAtQuitInTurn(benchmark::State& state) {
    const char* home = std::getenv("HOME");
    std::string pattern = std::string(home && *home ? home : "/tmp") + "/.lumivar-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        state.SkipWithError("no folder for the settings");
        return;
    }
    const std::filesystem::path root(pattern);
    InstallFlippers();
    ContentsManager::GetInstance().SetUserFolder((root / "Lumivar").string());
    const std::string settings = ContentsManager::GetInstance().GetLumivarSettingsPath();
    auto ours_save = [] {
        write_undo_max_level(32);
        write_prefs_records();  // the preference and library records and the grid
    };
    ours_save();
    std::string bytes;
    {
        std::ifstream in(settings, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    if (bytes.empty()) {
        state.SkipWithError("the settings file was not written");
        return;
    }
    const std::string peer = (root / "peer-settings").string(), folder = root.string();
    double ours = 0, fsynced = 0, synced = 0;
    for (auto _ : state) {
        ours += seconds(ours_save);
        fsynced += seconds([&] {
            for (int i = 0; i < kWrites; ++i) plain_write(peer, folder, bytes, false);
        });
        synced += seconds([&] {
            for (int i = 0; i < kWrites; ++i) plain_write(peer, folder, bytes, true);
        });
    }
    CloseAllResFiles();
    ContentsManager::GetInstance().SetUserFolder("");
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    state.counters["ours_ms"] = ours * 1000.0 / double(state.iterations());
    state.counters["ours_over_fsync"] = ours / fsynced;
    state.counters["syncfs_over_fsync"] = synced / fsynced;
    state.SetLabel(std::to_string(bytes.size()) + " bytes a write");
}
BENCHMARK(BM_SettingsSavedAtQuitInTurn)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(20));
