// Workspace archives of a 50 MB workspace, against the zip tools on the same files, the two timed
// in turn in every iteration so that a shared machine's load falls on both alike. The workspace
// (made once, on the disk the home is on) holds what a used one does: 1,600 small brush and
// layout texts in 40 category folders, 160 grain and nib pictures of 120 KB (smooth ramps with
// noise) and 20 already-compressed 1.2 MB files (noise), and its two preference files.
//   Export  WriteWorkspaceArchive of the content and preference folders to a new ".pws" (every
//           file read, deflated, written beside the archive and renamed over it) against
//           `zip -r -q` of the same folder and the same two files to a new archive, a process of
//           its own started each time
//   Import  ExtractWorkspaceArchive of that ".pws" (opened with its consistency checked, every
//           entry's name, kind and size checked before a byte is extracted, extracted into a
//           hidden staging folder, the preference files moved to their folder, the staging
//           folder renamed to the workspace) against `unzip -q` of the same archive into an
//           empty folder
// What the user waits on beyond these, the file dialog and the switch into the imported
// workspace, has its own measures. Counters: ours_ns, peer_ns per iteration and ours_over_peer
// (below 1: ours is faster); archive_mb, the archive's size.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "app/workspace/WorkspaceArchive.h"
#include "bench/OursOverPeer.h"
#include "bench/SmokeRun.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void write_file(const fs::path& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// The workspace's content and preference folders below root; false when they could not be made.
bool make_workspace(const fs::path& content, const fs::path& preferences) {
    std::error_code ec;
    fs::create_directories(content, ec);
    fs::create_directories(preferences, ec);
    std::mt19937 random(171);
    std::uniform_int_distribution<int> byte(0, 255);
    // Brush variants and layouts: XML-like texts of about 4 KB.
    for (int category = 0; category < 40; ++category) {
        const fs::path folder = content / "Brushes" / ("Category " + std::to_string(category));
        fs::create_directories(folder, ec);
        for (int variant = 0; variant < 40; ++variant) {
            std::string text = "<?xml version=\"1.0\"?>\n<variant>\n";
            for (int line = 0; text.size() < 4000; ++line)
                text += "  <value key=\"control-" + std::to_string(line) + "\" value=\"" +
                        std::to_string(random() % 100000) + "\"/>\n";
            text += "</variant>\n";
            write_file(folder / ("Variant " + std::to_string(variant) + ".xml"), {text.begin(), text.end()});
        }
    }
    // Grains and nibs: ramps with a little noise, which deflate somewhat.
    fs::create_directories(content / "Papers", ec);
    for (int picture = 0; picture < 160; ++picture) {
        std::vector<char> bytes(120 * 1024);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = char(((i / 4) % 256 + size_t(byte(random) % 8)) & 0xFF);
        write_file(content / "Papers" / ("Grain " + std::to_string(picture) + ".pap"), bytes);
    }
    // Already compressed pictures: noise.
    fs::create_directories(content / "Images", ec);
    for (int picture = 0; picture < 20; ++picture) {
        std::vector<char> bytes(1200 * 1024);
        for (char& b : bytes) b = char(byte(random));
        write_file(content / "Images" / ("Picture " + std::to_string(picture) + ".png"), bytes);
    }
    const std::string prefs(6000, 'p');
    write_file(preferences / "Lumivar Settings", {prefs.begin(), prefs.end()});
    write_file(preferences / "UserPrefs.xml", {prefs.begin(), prefs.end()});
    return fs::is_directory(content) && fs::is_regular_file(preferences / "UserPrefs.xml");
}

// Runs the words in the folder; its wall time, or a negative time on failure.
double run_in(const fs::path& folder, std::vector<std::string> words) {
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    const auto t0 = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double s = since(t0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

// A folder of its own below the home, removed when it goes.
struct BenchFolder {
    fs::path root;
    BenchFolder() {
        const char* home = std::getenv("HOME");
        std::string pattern = std::string(home && *home ? home : "/tmp") + "/.lumivar-bench-XXXXXX";
        if (mkdtemp(pattern.data())) root = pattern;
    }
    ~BenchFolder() {
        std::error_code ec;
        if (!root.empty()) fs::remove_all(root, ec);
    }
};

// Ours and the peer's times of the iterations so far.
struct Turns {
    double ours = 0, peer = 0;
    // One iteration's times (the peer's negative when it failed); false, the benchmark stopped
    // with the reason, when either failed.
    bool add(benchmark::State& state, bool ok, double s, double z, const char* failed) {
        if (!ok || z < 0) {
            state.SkipWithError(!ok ? failed : "the peer failed");
            return false;
        }
        state.SetIterationTime(s);
        ours += s * 1e9;
        peer += z * 1e9;
        return true;
    }
    void report(benchmark::State& state, const fs::path& archive) const {
        report_ours_over_peer(state, ours, peer);
        std::error_code ec;
        const auto bytes = fs::file_size(archive, ec);
        state.counters["archive_mb"] = ec ? 0 : double(bytes) / (1024.0 * 1024.0);
    }
};

}  // namespace

static void BM_WorkspaceExportAgainstZip(benchmark::State& state) {
    BenchFolder f;
    const fs::path content = f.root / "Workspaces" / "Bench", preferences = f.root / "Preferences" / "Bench";
    if (f.root.empty() || !make_workspace(content, preferences)) {
        state.SkipWithError("no workspace to archive");
        return;
    }
    const fs::path ours = f.root / "Bench.pws", peer = f.root / "peer.zip";
    Turns turns;
    for (auto _ : state) {
        std::error_code ec;
        fs::remove(ours, ec);
        fs::remove(peer, ec);
        const auto t0 = Clock::now();
        const ArchiveResult r = WriteWorkspaceArchive(content.string(), preferences.string(), ours.string());
        const double s = since(t0);
        const double z = run_in(content, {"zip", "-r", "-q", peer.string(), ".",
                                          (preferences / "Lumivar Settings").string(),
                                          (preferences / "UserPrefs.xml").string()});
        if (!turns.add(state, r == ArchiveResult::ok, s, z, "the export failed")) return;
    }
    turns.report(state, ours);
}
BENCHMARK(BM_WorkspaceExportAgainstZip)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(5));

static void BM_WorkspaceImportAgainstUnzip(benchmark::State& state) {
    BenchFolder f;
    const fs::path content = f.root / "Source", preferences = f.root / "Source Preferences";
    const fs::path archive = f.root / "Bench.pws";
    const fs::path workspaces = f.root / "Workspaces", preferencesRoot = f.root / "Preferences";
    const fs::path unzipped = f.root / "Unzipped";
    if (f.root.empty() || !make_workspace(content, preferences) ||
        WriteWorkspaceArchive(content.string(), preferences.string(), archive.string()) != ArchiveResult::ok) {
        state.SkipWithError("no archive to import");
        return;
    }
    Turns turns;
    for (auto _ : state) {
        std::error_code ec;
        fs::remove_all(workspaces, ec);
        fs::remove_all(preferencesRoot, ec);
        fs::remove_all(unzipped, ec);
        fs::create_directories(workspaces, ec);
        fs::create_directories(preferencesRoot, ec);
        fs::create_directories(unzipped, ec);
        std::string name;
        const auto t0 = Clock::now();
        const ArchiveResult r = ExtractWorkspaceArchive(archive.string(), workspaces.string(),
                                                        preferencesRoot.string(), "Bench", name);
        const double s = since(t0);
        const double z = run_in(f.root, {"unzip", "-q", archive.string(), "-d", unzipped.string()});
        if (!turns.add(state, r == ArchiveResult::ok && name == "Bench", s, z, "the import failed")) return;
    }
    turns.report(state, archive);
}
BENCHMARK(BM_WorkspaceImportAgainstUnzip)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(5));
