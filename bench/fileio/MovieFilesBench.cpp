// Opening and saving a movie of 120 frames of 1920 × 1080: ours reads the MP4 into a frame stack
// (every frame decoded and stored) and writes the stack out as an MP4 again (every frame read
// and encoded), against the ffmpeg command line converting the same file to the same codec at
// the same quality in one go. Both in five alternate rounds, so that a shared machine's load
// falls on both alike (medians, spreads and their ratio); both leave the encoder its own threads.
// Each round's files (our frame stack and both movies written, in a folder of the benchmark's
// own) are removed between the rounds, untimed, so that each side writes fresh files instead of
// cutting the round before's short on the clock: a painter opens a movie into a new frame stack.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "bench/AlternateRounds.h"
#include "core/KVStringUTF8.h"
#include "fileio/movies/FrameStackFile.h"
#include "fileio/movies/MovieFiles.h"
#include "tests/support/platform/TempFolder.h"

extern char** environ;

namespace {

constexpr short kWidth = 1920, kRows = 1080;
constexpr int kFrames = 120;
constexpr int kQuality = 75;

bool run_peer(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int status = -1;
    return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 &&
           waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A moving gradient with a travelling square, so that frames differ as a film's do.
void film_frame(int k, std::vector<UInt32>& px) {
    px.resize(size_t(kWidth) * kRows);
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool square = x >= 100 + 12 * k && x < 400 + 12 * k && y >= 300 && y < 600;
            const UInt32 r = square ? 230 : UInt32((x + 3 * k) * 255 / (kWidth + 400)),
                         g = square ? 40 : UInt32((y + 2 * k) * 255 / (kRows + 300)), b = UInt32((x ^ y) & 63) + 96;
            px[size_t(y) * kWidth + size_t(x)] = 0xFF000000u | r << 16 | g << 8 | b;
        }
}

}  // namespace

static void BM_MovieOpenAndSave(benchmark::State& state) {
    // A folder of the run's own: two runs on one machine would remove each other's files.
    const TestTempFolder folder;
    const std::string source = folder / "movie-in.mp4", stack = folder / "movie.frm",
                      ours_out = folder / "movie-ours.mp4", peer_out = folder / "movie-peer.mp4";
    const std::string ffmpeg = "/usr/bin/ffmpeg";
    if (access(ffmpeg.c_str(), X_OK) != 0) {
        state.SkipWithError("ffmpeg is missing: install ffmpeg");
        return;
    }
    MovieOptions options;
    options.kind = MovieKind::MP4;
    options.frames_per_second = 25;
    options.quality = kQuality;
    {
        MovieWriter writer;
        std::vector<UInt32> px;
        bool ok = writer.open(source, kRows, kWidth, options);
        for (int k = 0; ok && k < kFrames; ++k) {
            film_frame(k, px);
            ok = writer.add_frame(px.data());
        }
        if (!ok || !writer.finish() || writer.codec() != "h264") {
            state.SkipWithError("the source movie could not be made with H.264");
            return;
        }
    }
    // The quality ours gives H.264, as its constant rate factor.
    const std::string crf = std::to_string(std::lround(51 - kQuality / 100.0 * 41));
    alternate_rounds_between(
        state,
        [&] {
            std::ifstream in(source, std::ios::binary);
            long frames = 0;
            if (import_movie(in, TKVStringUTF8(stack.c_str()), &frames) != MovieError::None || frames != kFrames) {
                state.SkipWithError("the movie did not open whole");
                return;
            }
            multiframe_file* file = open_multiframe_file(TKVStringUTF8(stack.c_str()), false, 1, 0);
            if (!file || export_frame_stack(file, ours_out, options) != MovieError::None)
                state.SkipWithError("the frame stack was not saved");
            if (file) close_multiframe_file(file);
            delete file;
        },
        [&] {
            if (!run_peer({ffmpeg, "-v", "error", "-y", "-i", source, "-c:v", "libx264", "-preset", "medium",
                           "-crf", crf, "-pix_fmt", "yuv420p", peer_out}))
                state.SkipWithError("ffmpeg failed");
        },
        [&] {
            for (const std::string& f : {stack, ours_out, peer_out}) ::unlink(f.c_str());
        });
}
BENCHMARK(BM_MovieOpenAndSave)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
