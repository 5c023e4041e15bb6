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
#include "bench/SmokeRun.h"
#include "bench/materials/MaterialsBench.h"
#include "document/compositing/Composite.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "materials/FloatingItems.h"

namespace {

constexpr short kWidth = 4000, kRows = 3000;

using namespace materials_bench;

struct Fixture {
    std::string folder = bench_folder();
    layer* l = nullptr;
    std::vector<UInt32> pixels;
    Fixture() {
        start_tiles();
        l = random_layer(kRows, kWidth, 99, pixels);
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
BENCHMARK(BM_SaveItemInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(5));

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
BENCHMARK(BM_InstanceItemInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(5));

}  // namespace
