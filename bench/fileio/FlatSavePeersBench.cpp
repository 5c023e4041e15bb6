// Saving a 4000 x 3000 document as an uncompressed TIFF or BMP file: ours (the composited rows
// turned into samples, the file made beside the document, flushed to the disk with its folder and
// put in the old one's place) against Pillow and ImageMagick writing the same pixels to the same
// kind of file from a picture they already hold, in alternate rounds of one run. The peers run in
// one helper process (bench/fileio/peers/FlatFilePeers.py) that stays up between requests, so the
// interpreter's start is not timed; a request's round trip through its pipes is. The peers do not
// flush their files; the _flushed variants add one fsync of the peer's file and of its folder
// after it, as ours does. Ours lets the file it replaced go after the save has returned; that is
// waited for between the rounds, untimed, so that neither side's time holds it; and the peer's
// file of the round before is removed there too, so that each peer writes a fresh file instead of
// cutting its old one short on the clock. Ours composites
// and packs on one thread and hands the bytes to one writing thread; the peers use one.
//   BM_FlatSaveInTurn/<format>/<peer>/<flushed>  format 0 TIFF, 1 BMP; peer 0 Pillow, 1 ImageMagick
// Counters (AlternateRounds.h): ours_ns, peer_ns, spreads, peer_over_ours (above 1: ours faster).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "bench/AlternateRounds.h"
#include "bench/SmokeRun.h"
#include "bench/fileio/LayeredDocument.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "fileio/formats/FlatImageFiles.h"
#include "fileio/formats/TIFFFiles.h"
#include "platform/files/FileReplacement.h"

extern char** environ;

namespace {

constexpr short kWidth = 4000, kRows = 3000;

// The helper process and its pipes.
class Peers {
public:
    Peers() {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // Pillow comes with the system's interpreter; another may stand first on the path.
        const char* python = std::getenv("LUMIVAR_PEER_PYTHON");
        std::string interpreter = python ? python : "/usr/bin/python3";
        std::string script = LUMIVAR_BENCH_PEERS "/FlatFilePeers.py";
        char* argv[] = {interpreter.data(), script.data(), nullptr};
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        to_ = fdopen(in[1], "w");
        from_ = fdopen(out[0], "r");
    }
    ~Peers() {
        if (to_) std::fclose(to_);
        if (from_) std::fclose(from_);
        int status = 0;
        if (pid_ > 0) waitpid(pid_, &status, 0);
    }
    // The helper's answer to one request: empty when it said "ok".
    std::string ask(const std::string& request) {
        if (!to_ || !from_ || pid_ < 0) return "no helper";
        std::fputs((request + "\n").c_str(), to_);
        std::fflush(to_);
        char line[512];
        if (!std::fgets(line, sizeof line, from_)) return "the helper stopped";
        const std::string reply(line);
        return reply.rfind("ok", 0) == 0 ? std::string() : reply;
    }

private:
    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
};

// The document's composited rows as 8-bit RGB, for the peers to hold.
void write_raw(canvas* doc, const std::string& path) {
    std::vector<UInt32> row(size_t(kWidth) + 16);
    std::vector<char> rgb(size_t(kWidth) * 3);
    std::ofstream out(path, std::ios::binary);
    for (short y = 0; y < kRows; ++y) {
        RIP_pb_get(doc->pd, y, 0, kWidth, row.data());
        for (int x = 0; x < kWidth; ++x) {
            rgb[3 * size_t(x)] = char(row[size_t(x)] >> 16);
            rgb[3 * size_t(x) + 1] = char(row[size_t(x)] >> 8);
            rgb[3 * size_t(x) + 2] = char(row[size_t(x)]);
        }
        out.write(rgb.data(), std::streamsize(rgb.size()));
    }
}

bool flush_file_and_folder(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    const int dir = ::open(path.substr(0, path.rfind('/')).c_str(), O_RDONLY | O_DIRECTORY);
    const bool ok = fd >= 0 && dir >= 0 && ::fsync(fd) == 0 && ::fsync(dir) == 0;
    if (fd >= 0) ::close(fd);
    if (dir >= 0) ::close(dir);
    return ok;
}

void BM_FlatSaveInTurn(benchmark::State& state) {
    const bool bmp = state.range(0) == 1, magick = state.range(1) == 1, flushed = state.range(2);
    ITileManager::finalize();
    ITileManager::instance()->init_tiles();
    ITileManager::instance()->SetPhysicalMemoryUsage(80);
    const std::string stem = "/tmp/bench-flat-" + std::to_string(::getpid());
    const std::string ext = bmp ? ".bmp" : ".tif";
    const std::string ours = stem + "-ours" + ext, peer = stem + "-peer" + ext, raw = stem + ".rgb";
    canvas* doc = shaded_bench_document(ours, kWidth, kRows);
    write_raw(doc, raw);
    Peers peers;
    std::string error =
        peers.ask("load " + raw + " " + std::to_string(kWidth) + " " + std::to_string(kRows));
    const std::string request =
        magick ? "magick " + peer : std::string("pillow ") + (bmp ? "BMP " : "TIFF ") + peer;
    if (error.empty()) error = peers.ask(request);  // a first write, untimed
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
    } else {
        alternate_rounds_between(
            state,
            [&] {
                const bool failed =
                    bmp ? create_Bitmap(doc, false) : create_TIFF(doc, false, false);
                if (failed) state.SkipWithError("our save failed");
            },
            [&] {
                if (!peers.ask(request).empty()) state.SkipWithError("the peer's save failed");
                if (flushed && !flush_file_and_folder(peer))
                    state.SkipWithError("the peer's file was not flushed");
            },
            [&] {
                FSWaitForReplacedFiles();
                ::unlink(peer.c_str());
            },
            7);
    }
    for (const std::string& p : {ours, peer, raw}) ::unlink(p.c_str());
    dispose_picture(doc);
}
BENCHMARK(BM_FlatSaveInTurn)
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Iterations(SmokeIterations(1))
    ->Unit(benchmark::kMillisecond);

}  // namespace
