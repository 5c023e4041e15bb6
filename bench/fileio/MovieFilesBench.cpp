// Opening and saving a movie of 120 frames of 1920 × 1080: ours reads the MP4 into a frame stack
// (every frame decoded and stored) and writes the stack out as an MP4 again (every frame read
// and encoded), against the ffmpeg command line converting the same file to the same codec in
// one go. The encoder's settings are the same on both sides: libx264, preset medium, the same
// constant rate factor, a key frame every 50 frames (two seconds at 25 a second, ours), 4:2:0
// colour in the limited range, and both leave the encoder (and the decoder) their own threads
// ("auto": as many as the cores they may run on). Both on the same cores: every thread of the
// benchmark is pinned to the argument's count (SameCores.h, sched_setaffinity), and the ffmpeg it
// starts inherits the mask. Both in five alternate rounds, so that a shared machine's load falls
// on both alike (medians, spreads and their ratio). Ours takes the frames through 8-bit RGB, as
// the frame stack holds them, which changes them a little and leaves the encoder more to code:
// the same peer taking the same way (same_work_ns) is the floor of ours' work.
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
#include "bench/SameCores.h"
#include "core/KVStringUTF8.h"
#include "fileio/movies/FrameStackFile.h"
#include "fileio/movies/MovieFiles.h"
#include "tests/support/platform/TempFolder.h"

extern char** environ;

namespace {

constexpr short kWidth = 1920, kRows = 1080;
constexpr int kFrames = 120;
constexpr int kQuality = 75;
constexpr int kFramesPerSecond = 25;
// Ours puts a key frame every two seconds.
constexpr int kKeyFrames = 2 * kFramesPerSecond;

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
    const SameCores cores(int(state.range(0)));
    state.counters["cores"] = cores.cores();
    // A folder of the run's own: two runs on one machine would remove each other's files.
    const TestTempFolder folder;
    const std::string source = folder / "movie-in.mp4", stack = folder / "movie.frm",
                      ours_out = folder / "movie-ours.mp4", peer_out = folder / "movie-peer.mp4",
                      rgb_out = folder / "movie-peer-rgb.mp4";
    const std::string ffmpeg = "/usr/bin/ffmpeg";
    if (access(ffmpeg.c_str(), X_OK) != 0) {
        state.SkipWithError("ffmpeg is missing: install ffmpeg");
        return;
    }
    MovieOptions options;
    options.kind = MovieKind::MP4;
    options.frames_per_second = kFramesPerSecond;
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
    // The peer; through_rgb, with the frames taken through 8-bit RGB and back on the way, as the
    // frame stack holds them (the same conversions as ours: bicubic, limited range).
    auto peer = [&](const std::string& out, bool through_rgb) {
        std::vector<std::string> args = {ffmpeg, "-v", "error", "-y", "-i", source};
        if (through_rgb)
            for (const char* a : {"-sws_flags", "bicubic", "-vf", "format=bgra,format=yuv420p"}) args.push_back(a);
        for (const std::string& a : {std::string("-c:v"), std::string("libx264"), std::string("-preset"),
                                     std::string("medium"), std::string("-crf"), crf, std::string("-g"),
                                     std::to_string(kKeyFrames), std::string("-pix_fmt"), std::string("yuv420p"),
                                     std::string("-color_range"), std::string("tv"), out})
            args.push_back(a);
        if (!run_peer(args)) state.SkipWithError("ffmpeg failed");
    };
    // Ours' open and save apart as well (ours_open_ns, ours_save_ns: medians), and between the
    // pair, untimed by it, the peer doing ours' work (same_work_ns: its median).
    std::vector<double> opened, saved, through_rgb;
    alternate_rounds_between(
        state,
        [&] {
            std::ifstream in(source, std::ios::binary);
            long frames = 0;
            MovieError e = MovieError::None;
            opened.push_back(nanoseconds([&] { e = import_movie(in, TKVStringUTF8(stack.c_str()), &frames); }));
            if (e != MovieError::None || frames != kFrames) {
                state.SkipWithError("the movie did not open whole");
                return;
            }
            saved.push_back(nanoseconds([&] {
                multiframe_file* file = open_multiframe_file(TKVStringUTF8(stack.c_str()), false, 1, 0);
                if (!file || export_frame_stack(file, ours_out, options) != MovieError::None)
                    state.SkipWithError("the frame stack was not saved");
                if (file) close_multiframe_file(file);
                delete file;
            }));
        },
        [&] { peer(peer_out, false); },
        [&] {
            through_rgb.push_back(nanoseconds([&] { peer(rgb_out, true); }));
            for (const std::string& f : {stack, ours_out, peer_out, rgb_out}) ::unlink(f.c_str());
        });
    state.counters["ours_open_ns"] = summarise_rounds(opened).median;
    state.counters["ours_save_ns"] = summarise_rounds(saved).median;
    const double same = summarise_rounds(through_rgb).median;
    state.counters["same_work_ns"] = same;
    state.counters["same_work_over_ours"] = same / state.counters["ours_ns"];
}
BENCHMARK(BM_MovieOpenAndSave)
    ->Arg(3)
    ->Arg(6)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
