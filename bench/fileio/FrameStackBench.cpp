// Stepping through a frame stack of 100 frames of 1920 × 1080 at 32 bits, as the step buttons do:
// every step commits the document to the frame it shows (a painted frame is written back) and
// loads the next one into it, against pwrite of the frame left and pread of the next (the same
// bytes at the same offsets of a file of the same size), the bound of any frame store. Both are
// timed in turn in every iteration so that a shared machine's load falls on both alike.
// Counters: ours_ns and peer_ns per pass of 100 steps, ours_over_peer.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "bench/OursOverPeer.h"
#include "bench/SmokeRun.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "fileio/movies/FrameStackFile.h"
#include "fileio/movies/FrameStackWindow.h"

namespace {

constexpr short kWidth = 1920, kRows = 1080;
constexpr SInt32 kFrames = 100;

double seconds_of(const auto& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

static void BM_FrameStackSteps(benchmark::State& state) {
    ITileManager::finalize();
    ITileManager::instance()->init_tiles();
    movie_auto_drop = false;
    const std::string ours_path = "/tmp/bench-frame-stack.fs", peer_path = "/tmp/bench-frame-stack.raw";
    canvas* doc = make_picture(kRows, kWidth, "", 0xFFFFFFFF, false);
    canvas::main_buffer = doc;
    std::vector<UInt32> row(kWidth);
    for (short y = 0; y < kRows; ++y) {
        for (short x = 0; x < kWidth; ++x) row[size_t(x)] = 0xFF000000u | UInt32(x * 7 + y) << 8 | UInt32(y & 0xFF);
        RIP_pb_put(doc->pd, y, 0, kWidth, row.data());
    }
    make_multiframe_file(TKVStringUTF8(ours_path.c_str()), kRows, kWidth, kDepth32, 0, false);
    multiframe_file* file = open_multiframe_file(TKVStringUTF8(ours_path.c_str()), true, 1, 0);
    if (!file || !alloc_sheets(file)) {
        state.SkipWithError("no frame stack");
        return;
    }
    init_sheets(file, doc);
    doc->frame_stack = file;
    frame_chan = file;
    // The stack filled as New fills it: every step onto the new-frame slot appends a frame.
    for (SInt32 i = 1; i <= kFrames; ++i) {
        doc->changed = true;
        goto_frame(file, i, false);
    }
    goto_frame(file, 0, false);
    const size_t frame_bytes = size_t(kWidth) * kRows * 4;
    const int peer = open(peer_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    std::vector<UInt8> buffer(frame_bytes, 0x5A);
    for (SInt32 i = 0; i < kFrames; ++i)
        if (pwrite(peer, buffer.data(), frame_bytes, off_t(20 + SInt64(i) * SInt64(frame_bytes))) < 0)
            state.SkipWithError("peer file not written");
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        ours += seconds_of([&] {
            for (SInt32 i = 1; i < kFrames; ++i) {
                doc->changed = true;  // painted: the frame left is written back
                goto_frame(file, i, false);
            }
            doc->changed = true;
            goto_frame(file, 0, false);
        });
        theirs += seconds_of([&] {
            for (SInt32 i = 1; i <= kFrames; ++i) {
                const off_t left = off_t(20 + SInt64(i - 1) * SInt64(frame_bytes));
                const off_t next = off_t(20 + SInt64(i % kFrames) * SInt64(frame_bytes));
                if (pwrite(peer, buffer.data(), frame_bytes, left) < 0 || pread(peer, buffer.data(), frame_bytes, next) < 0)
                    state.SkipWithError("peer failed");
            }
        });
    }
    report_ours_over_peer(state, ours * 1e9, theirs * 1e9);
    close(peer);
    doc->frame_stack = nullptr;
    close_multiframe_file(file);
    free_sheets(file);
    delete file;
    frame_chan = nullptr;
    canvas::main_buffer = nullptr;
    dispose_picture(doc);
    ::unlink(ours_path.c_str());
    ::unlink(peer_path.c_str());
    movie_auto_drop = true;
}
BENCHMARK(BM_FrameStackSteps)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(3));
