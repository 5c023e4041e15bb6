// Paging throughput of the tile pool under pressure (a database four times the pool, every
// tile dirty, swept in order so that each load pages one tile out and one in), against plain
// sequential pwrite/pread of the same bytes in the same folder, in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/PicDB/IPictureDatabase.h"
#include "LumivarRIPLib/Source/Tiles/ITile.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "platform/files/TemporaryItems.h"
#include "platform/testing/MemoryTesting.h"

namespace {

constexpr int kPoolPercent = 11;      // of 256 MiB: 32 tiles
constexpr int kCols = 16, kRows = 8;  // 128 tiles, four times the pool
constexpr int kTiles = kCols * kRows;
constexpr double kBytesPerSweep = 2.0 * kTiles * kTileBytes;  // one tile out, one in, per load

double gPlainBytesPerSecond = 0;

double secondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_PlainPwritePread(benchmark::State& state) {
    std::string folder, path;
    int fd = -1;
    if (FindTemporaryItemsFolder(folder) != noErr ||
        CreateUniqueTemporaryFile(folder, "PlainBench", path, fd) != noErr) {
        state.SkipWithError("no temporary file");
        return;
    }
    std::vector<UInt32> buf(kTileElements);
    for (int i = 0; i < kTileElements; ++i) buf[size_t(i)] = UInt32(i) * 2654435761u;
    double seconds = 0, bytes = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int s = 0; s < kTiles; ++s) {
            buf[0] = UInt32(s);
            if (pwrite(fd, buf.data(), kTileBytes, off_t(s + 1) * kTileBytes) != kTileBytes)
                state.SkipWithError("pwrite");
        }
        for (int s = 0; s < kTiles; ++s)
            if (pread(fd, buf.data(), kTileBytes, off_t(s + 1) * kTileBytes) != kTileBytes)
                state.SkipWithError("pread");
        benchmark::DoNotOptimize(buf.data());
        seconds += secondsSince(t0);
        bytes += kBytesPerSweep;
    }
    close(fd);
    unlink(path.c_str());
    gPlainBytesPerSecond = seconds > 0 ? bytes / seconds : 0;
    state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_PlainPwritePread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TilePoolPaging(benchmark::State& state) {
    TestSetPhysicalMemorySize(256L << 20);
    ITileManager::finalize();
    ITileManager* pool = ITileManager::instance();
    pool->init_tiles();
    pool->SetPhysicalMemoryUsage(kPoolPercent);
    auto* db = new IPictureDatabase();
    db->new_database(kCols * kTileSize, kRows * kTileSize, 0, 0, 0, 0);
    // Every tile holds data of its own, so none is ever written as a constant.
    for (int i = 0; i < kTiles; ++i) {
        ITile* t = db->load_tile(short(i % kCols), short(i / kCols), true, true);
        for (int e = 0; e < kTileElements; ++e) t->RGetData()[e] = UInt32(e + i) * 2654435761u;
    }
    double seconds = 0, bytes = 0;
    UInt32 stamp = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kTiles; ++i) {
            ITile* t = db->load_tile(short(i % kCols), short(i / kCols), true, false);
            if (!t) {
                state.SkipWithError("no tile");
                break;
            }
            t->RGetData()[0] = ++stamp;
        }
        seconds += secondsSince(t0);
        bytes += kBytesPerSweep;
    }
    const double bps = seconds > 0 ? bytes / seconds : 0;
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["pool_tiles"] = pool->get_n_tiles();
    state.counters["database_tiles"] = kTiles;
    if (gPlainBytesPerSecond > 0) state.counters["ratio_to_plain"] = bps / gPlainBytesPerSecond;
    if (pool->GetDiskError()) state.SkipWithError("paging file error");
    db->dispose_database();
    pool->cleanupTiles();
    ITileManager::finalize();
    TestSetPhysicalMemorySize(-1);
}
BENCHMARK(BM_TilePoolPaging)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
