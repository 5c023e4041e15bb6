// Choosing patterns, against the peers a user might otherwise reach for; ours and the peer are
// timed in turn in every iteration.
//   BM_ChoosePatternHalfInTurn  a 2000 x 2000 pattern chosen at scale 0.5: its item read from the
//                               library, resampled to 1000 x 1000 and installed as the clone
//                               source, against cv::resize INTER_AREA of the same pixels already
//                               in memory
//   BM_OpenSelector500InTurn    the pattern selector's cells made from a library of 500 items
//                               (records walked, previews read, thumbnails cut, the selected item
//                               chosen), against QPainter::drawImage of 500 thumbnails
// Counters: ours_ns, peer_ns and ours_over_peer (1: as fast as the peer).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#if LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "bench/OursOverPeer.h"
#include "bench/SmokeRun.h"
#include "bench/materials/MaterialsBench.h"
#include "document/compositing/Composite.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "editing/resample/DocumentPictureAccess.h"
#include "materials/CurrentPattern.h"
#include "materials/FloatingItems.h"
#include "materials/PatternLibrary.h"
#include "materials/PatternSelector.h"

namespace {

using namespace materials_bench;

const UInt8* name_of(const std::string& s) {
    static Str255 n;
    n[0] = UInt8(s.size());
    std::memcpy(n + 1, s.data(), n[0]);
    return n;
}

// A pattern library of count items of side x side, random opaque pixels, in app/; user/ empty.
struct Fixture {
    std::string folder = bench_folder();
    std::vector<UInt32> pixels;
    Fixture(int count, short side) {
        start_tiles();
        InstallMipServices();
        std::filesystem::create_directories(folder + "/app");
        create_port_file(folder + "/app/Patterns", kPortPatterns);
        portfolio_port* port = open_port_file(folder + "/app/Patterns");
        layer* l = random_layer(side, side, 7, pixels);
        for (int i = 0; i < count; ++i) {
            attr_pointer at;
            save_floating_item(port, l, name_of("Pattern " + std::to_string(i)), true, 0, 0, &at);
        }
        dispose_cruiser(l);
        close_port_file(port);
        open_all_pattern_libraries(folder + "/app", folder + "/user");
    }
    ~Fixture() {
        CPatternSelector::finalize();
        dispose_current_pattern_and_nozzle();
        close_pattern_and_nozzle_libraries();
        std::error_code e;
        std::filesystem::remove_all(folder, e);
    }
};

void BM_ChoosePatternHalfInTurn(benchmark::State& state) {
    Fixture f(1, 2000);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        SetPatternScale(0x8000);
        auto t = Clock::now();
        const bool chosen = instantiate_pattern(name_of("Pattern 0"), kNullAttr, false);
        ours += since(t);
        if (!chosen || GetCurrentPatternFromLibrary()->width != 1000) state.SkipWithError("not chosen");
#if LUMIVAR_HAVE_OPENCV
        cv::Mat in(2000, 2000, CV_8UC4, f.pixels.data()), out;
        t = Clock::now();
        cv::resize(in, out, cv::Size(1000, 1000), 0, 0, cv::INTER_AREA);
        peer += since(t);
        benchmark::DoNotOptimize(out.data);
#else
        state.SkipWithError("OpenCV is not there");
#endif
    }
    report_ours_over_peer(state, ours, peer);
}
BENCHMARK(BM_ChoosePatternHalfInTurn)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(5));

void BM_OpenSelector500InTurn(benchmark::State& state) {
    Fixture f(500, 32);
    QImage thumb(30, 30, QImage::Format_RGB32);
    thumb.fill(Qt::darkCyan);
    QImage list(30 * 20, 30 * 25, QImage::Format_RGB32);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        CPatternSelector* s = CPatternSelector::getInstance();
        ours += since(t);
        if (!s || s->GetCellCount() != 500) state.SkipWithError("not listed");
        CPatternSelector::finalize();
        t = Clock::now();
        {
            QPainter p(&list);
            for (int i = 0; i < 500; ++i) p.drawImage(QPoint(30 * (i % 20), 30 * (i / 20)), thumb);
        }
        peer += since(t);
    }
    report_ours_over_peer(state, ours, peer);
}
BENCHMARK(BM_OpenSelector500InTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(5));

}  // namespace
