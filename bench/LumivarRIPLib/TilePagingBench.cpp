// Paging throughput of the tile pool under pressure (a database four times the pool, every
// tile dirty, swept in order so that each load pages one tile out and one in), against plain
// sequential pwrite/pread of the same bytes in the same folder, the two timed in turn inside each
// iteration; ratio_to_plain is our throughput over plain's. The argument
// 1 reads cold: before the reads the written bytes are flushed and dropped from the page cache
// (untimed, the same for both), so that they come from the disk.
// BM_TilesMadeReal/<n>: tiles of a fresh layer made real with n tiles already in the pool,
// against allocating and filling the same bytes: the pool's cost per tile must not grow with n.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/PicDB/IPictureDatabase.h"
#include "LumivarRIPLib/Source/Tiles/ITile.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "platform/files/TemporaryItems.h"
#include "tests/support/platform/MemoryTesting.h"

namespace {

constexpr int kPoolPercent = 11;      // of 256 MiB: 32 tiles
constexpr int kPoolTiles = 32;
constexpr int kCols = 16, kRows = 8;  // 128 tiles, four times the pool
constexpr int kTiles = kCols * kRows;
constexpr double kBytesPerSweep = 2.0 * kTiles * kTileBytes;  // one tile out, one in, per load

// The file's written bytes on the disk and out of the page cache.
void DropCache(int fd) {
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
}

double secondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The plain side: the same bytes written tile by tile and read back from one file of its own,
// out of and into as many tile buffers as the pool holds, so that both move the same memory
// through the caches (one buffer used over and over stays in the core's own cache).
struct PlainFile {
    std::string path;
    int fd = -1;
    std::vector<std::vector<UInt32>> bufs;
    explicit PlainFile(int buffers) : bufs(size_t(buffers), std::vector<UInt32>(kTileElements)) {
        std::string folder;
        if (FindTemporaryItemsFolder(folder) != noErr ||
            CreateUniqueTemporaryFile(folder, "PlainBench", path, fd) != noErr)
            fd = -1;
        for (auto& buf : bufs)
            for (int i = 0; i < kTileElements; ++i) buf[size_t(i)] = UInt32(i) * 2654435761u;
    }
    ~PlainFile() {
        if (fd < 0) return;
        close(fd);
        unlink(path.c_str());
    }
    // One sweep; the seconds it took, less the untimed cache drop, or -1 on an error.
    double sweep(bool cold) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int s = 0; s < kTiles; ++s) {
            std::vector<UInt32>& buf = bufs[size_t(s) % bufs.size()];
            buf[0] = UInt32(s);
            if (pwrite(fd, buf.data(), kTileBytes, off_t(s + 1) * kTileBytes) != kTileBytes)
                return -1;
        }
        double dropped = 0;
        if (cold) {
            const auto d0 = std::chrono::steady_clock::now();
            DropCache(fd);
            dropped = secondsSince(d0);
        }
        for (int s = 0; s < kTiles; ++s) {
            std::vector<UInt32>& buf = bufs[size_t(s) % bufs.size()];
            if (pread(fd, buf.data(), kTileBytes, off_t(s + 1) * kTileBytes) != kTileBytes)
                return -1;
            benchmark::DoNotOptimize(buf.data());
        }
        return secondsSince(t0) - dropped;
    }
};

// Each iteration sweeps the pool and then does the plain writes and reads of the same bytes, so
// the two are timed at the same moments.
void BM_TilePoolPaging(benchmark::State& state) {
    const bool cold = state.range(0) != 0;
    TestSetPhysicalMemorySize(256L << 20);
    ITileManager::finalize();
    ITileManager* pool = ITileManager::instance();
    pool->init_tiles();
    pool->SetPhysicalMemoryUsage(kPoolPercent);
    PlainFile plain(kPoolTiles);
    if (plain.fd < 0) {
        state.SkipWithError("no temporary file");
        return;
    }
    auto* db = new IPictureDatabase();
    db->new_database(kCols * kTileSize, kRows * kTileSize, 0, 0, 0, 0);
    // Every tile holds data of its own, so none is ever written as a constant.
    for (int i = 0; i < kTiles; ++i) {
        ITile* t = db->load_tile(short(i % kCols), short(i / kCols), true, true);
        for (int e = 0; e < kTileElements; ++e) t->RGetData()[e] = UInt32(e + i) * 2654435761u;
    }
    double ours = 0, theirs = 0, bytes = 0;
    UInt32 stamp = 0;
    for (auto _ : state) {
        // The tiles this sweep pages in were written by the one before.
        if (cold && pool->GetTempFileDescriptor() >= 0) {
            state.PauseTiming();
            DropCache(pool->GetTempFileDescriptor());
            state.ResumeTiming();
        }
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kTiles; ++i) {
            ITile* t = db->load_tile(short(i % kCols), short(i / kCols), true, false);
            if (!t) {
                state.SkipWithError("no tile");
                break;
            }
            t->RGetData()[0] = ++stamp;
        }
        ours += secondsSince(t0);
        const double p = plain.sweep(cold);
        if (p < 0) state.SkipWithError("pwrite or pread");
        theirs += p;
        bytes += kBytesPerSweep;
    }
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["pool_tiles"] = pool->get_n_tiles();
    state.counters["database_tiles"] = kTiles;
    state.counters["ours_MBps"] = ours > 0 ? bytes / ours / 1e6 : 0;
    state.counters["plain_MBps"] = theirs > 0 ? bytes / theirs / 1e6 : 0;
    // Throughput over plain's: 1 is as fast.
    if (ours > 0) state.counters["ratio_to_plain"] = theirs / ours;
    if (pool->GetDiskError()) state.SkipWithError("paging file error");
    db->dispose_database();
    pool->cleanupTiles();
    ITileManager::finalize();
    TestSetPhysicalMemorySize(-1);
}
BENCHMARK(BM_TilePoolPaging)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every tile of a fresh 10 x 10 layer made real and dirty, with n tiles of another layer in
// use; the plain side allocates and fills the same bytes. Both timed in turn.
void BM_TilesMadeReal(benchmark::State& state) {
    constexpr int kSide = 10;
    const int background = int(state.range(0));
    ITileManager::finalize();
    ITileManager* pool = ITileManager::instance();
    pool->init_tiles();
    auto* held = new IPictureDatabase();
    constexpr int kHeldColumns = 100;
    held->new_database(short(kHeldColumns * kTileSize),
                       short((background / kHeldColumns + 1) * kTileSize), 0, 0, 0, 0);
    for (int i = 0; i < background; ++i)
        held->load_tile(short(i % kHeldColumns), short(i / kHeldColumns), true, true);
    double ours = 0, plain = 0;
    using Clock = std::chrono::steady_clock;
    std::vector<void*> blocks(kSide * kSide);
    for (auto _ : state) {
        auto* db = new IPictureDatabase();
        db->new_database(kSide * kTileSize, kSide * kTileSize, 0x00FFFFFF, 0, 0, 0);
        const auto t0 = Clock::now();
        for (int i = 0; i < kSide * kSide; ++i)
            benchmark::DoNotOptimize(
                db->load_tile(short(i % kSide), short(i / kSide), true, false));
        const auto t1 = Clock::now();
        for (void*& b : blocks) {
            b = std::malloc(kTileBytes);
            std::memset(b, 0xFF, kTileBytes);
            benchmark::DoNotOptimize(b);
        }
        const auto t2 = Clock::now();
        state.PauseTiming();
        // Both give their memory back, so that every pass grows the pool afresh.
        for (void* b : blocks) std::free(b);
        db->dispose_database();
        pool->free_mem(long(kSide * kSide) * kTileMemoryUnit);
        state.ResumeTiming();
        ours += std::chrono::duration<double>(t1 - t0).count();
        plain += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = double(state.iterations()) * kSide * kSide;
    state.counters["pool_tiles"] = pool->get_n_tiles();
    state.counters["ours_ns_per_tile"] = ours / n * 1e9;
    state.counters["plain_ns_per_tile"] = plain / n * 1e9;
    state.counters["ours_over_plain"] = plain / ours;
    held->dispose_database();
    ITileManager::finalize();
}
BENCHMARK(BM_TilesMadeReal)->Arg(0)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
