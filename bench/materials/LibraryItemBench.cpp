// A 4000 x 3000 layer kept in a library container and taken out again, against the plainest
// way to keep the same bytes; ours and the peer are timed in turn in every iteration.
//   BM_SaveItemInTurn      the layer saved as a listed item of an image portfolio (tiles taken,
//                          pixels moved tile by tile, preview drawn, records written, flushed),
//                          against one pwrite of its 48 MB of pixels into a file
//   BM_InstanceItemInTurn  the item rebuilt as a new layer, against one pread of those bytes
// Counters: ours_ns, peer_ns and ours_over_peer (1: as fast as the peer).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "bench/OursOverPeer.h"
#include "document/compositing/Composite.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "materials/FloatingItems.h"

namespace {

constexpr short kWidth = 4000, kRows = 3000;

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t) { return double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t).count()); }

std::string bench_folder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/lumivar-bench-XXXXXX";
    char* made = mkdtemp(pattern.data());
    return made ? made : "/tmp";
}

struct Fixture {
    std::string folder = bench_folder();
    layer* l = nullptr;
    std::vector<UInt32> pixels;
    Fixture() {
        ITileManager::finalize();
        ITileManager::instance()->init_tiles();
        composite_init();
        l = make_picture_scrap(kRows, kWidth, 0xFF000000);
        l->bounds = Rect{0, 0, kRows, kWidth};
        l->opacity = 0xFFFF;
        pixels.resize(size_t(kRows) * kWidth);
        UInt32 seed = 99;
        for (UInt32& p : pixels) p = (seed = seed * 1664525u + 1013904223u) & 0x00FFFFFF;
        for (short y = 0; y < kRows; ++y) RIP_pb_put(l->pd, y, 0, kWidth, &pixels[size_t(y) * kWidth]);
    }
    ~Fixture() {
        dispose_cruiser(l);
        std::remove((folder + "/items").c_str());
        std::remove((folder + "/peer").c_str());
        rmdir(folder.c_str());
    }
    // The peer: the same bytes in one positioned write and read.
    void peer_write() const {
        const int fd = open((folder + "/peer").c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        if (pwrite(fd, pixels.data(), pixels.size() * 4, 0) < 0) std::abort();
        fsync(fd);
        close(fd);
    }
    void peer_read(std::vector<UInt32>& into) const {
        const int fd = open((folder + "/peer").c_str(), O_RDONLY);
        if (pread(fd, into.data(), into.size() * 4, 0) < 0) std::abort();
        close(fd);
    }
};

void BM_SaveItemInTurn(benchmark::State& state) {
    Fixture f;
    double ours = 0, peer = 0;
    for (auto _ : state) {
        create_port_file(f.folder + "/items", kPortImagePortfolio);
        portfolio_port* port = open_port_file(f.folder + "/items");
        attr_pointer at;
        auto t = Clock::now();
        save_floating_item(port, f.l, reinterpret_cast<const UInt8*>("\x05Large"), true, 0, 0, &at);
        ours += since(t);
        close_port_file(port);
        if (at.null()) state.SkipWithError("not saved");
        t = Clock::now();
        f.peer_write();
        peer += since(t);
    }
    report_ours_over_peer(state, ours, peer);
}
BENCHMARK(BM_SaveItemInTurn)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_InstanceItemInTurn(benchmark::State& state) {
    Fixture f;
    create_port_file(f.folder + "/items", kPortImagePortfolio);
    portfolio_port* port = open_port_file(f.folder + "/items");
    attr_pointer at;
    save_floating_item(port, f.l, reinterpret_cast<const UInt8*>("\x05Large"), true, 0, 0, &at);
    f.peer_write();
    std::vector<UInt32> into(f.pixels.size());
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        cruiser* c = floating_item_instance(port, at, true, 0, true, nullptr);
        ours += since(t);
        if (!c) state.SkipWithError("not rebuilt");
        dispose_cruiser(c);
        t = Clock::now();
        f.peer_read(into);
        peer += since(t);
    }
    close_port_file(port);
    report_ours_over_peer(state, ours, peer);
}
BENCHMARK(BM_InstanceItemInTurn)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
