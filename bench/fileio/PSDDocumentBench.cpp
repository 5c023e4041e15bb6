// Saving and opening a 4000 x 3000 document with ten image layers as a layered '8BPS' file
// (PackBits rows, lengths patched in place): ours against the bound, the plain write and read
// of the same bytes, and against our native format on the same document, in turn in every
// iteration. Counters: save_over_write and open_over_read (ours over the bound), save_over_native
// and open_over_native (ours over the native format), lower is better.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "bench/BenchTiming.h"
#include "bench/SmokeRun.h"
#include "bench/fileio/LayeredDocument.h"
#include "bench/fileio/PhotoLikePlane.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "fileio/formats/PSDFiles.h"
#include "fileio/native/NativeDocument.h"
#include "fileio/native/RiffCodec.h"

namespace {

constexpr short kWidth = 4000, kRows = 3000;
constexpr int kLayers = 10;

}  // namespace

// Six spans are summed over the iterations and divided only after the loop, so the counters are
// ratios of totals. The one document feeds both savers, and each opener reads the file its own
// saver has just written.
static void BM_PSDDocumentInTurn(benchmark::State& state) {
    ITileManager::finalize();
    ITileManager::instance()->init_tiles();
    riff_init();
    // The fixed seed gives the same pixels in every run. The grain adds -4 to 3 to each channel,
    // which breaks up the runs of equal bytes that PackBits shortens.
    const std::vector<UInt32> plane = photo_like_plane(12345, kWidth, kRows);
    canvas* doc = layered_bench_document(plane, kWidth, kRows, kLayers, "/tmp/bench-psd.psd");
    const std::string ours = "/tmp/bench-psd-ours.psd", bound = "/tmp/bench-psd-bound",
                      native = "/tmp/bench-psd-native.rif";
    double save = 0, open = 0, write = 0, read = 0, native_save = 0, native_open = 0;
    for (auto _ : state) {
        // The stream lives inside the timed lambda, so its closing flush is counted and the open
        // that follows finds the whole file.
        save += seconds([&] {
            std::ofstream out(ours, std::ios::binary | std::ios::trunc);
            if (write_PhotoShop(out, doc, false, false) != 0) state.SkipWithError("save failed");
        });
        // Disposing of the opened document is part of the open time, here and for the native
        // format.
        open += seconds([&] {
            std::ifstream in(ours, std::ios::binary);
            canvas* back = open_PhotoShop(in, TKVStringUTF8("bench"), false, true, false, false, false);
            if (!back) state.SkipWithError("open failed");
            dispose_picture(back);
        });
        // This reload is in none of the six sums, but the library's own time per iteration
        // includes it.
        std::string bytes;
        {
            std::ifstream in(ours, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        write += seconds([&] {
            std::ofstream out(bound, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), std::streamsize(bytes.size()));
        });
        // Allocating and zero-filling the buffer counts towards the bound. DoNotOptimize keeps the
        // compiler from treating the bytes read as unused.
        read += seconds([&] {
            std::ifstream in(bound, std::ios::binary);
            std::string back(bytes.size(), '\0');
            in.read(back.data(), std::streamsize(back.size()));
            benchmark::DoNotOptimize(back.data());
        });
        native_save += seconds([&] {
            // Opening for both in and out fails on a missing file unless trunc is given; trunc
            // also drops the previous iteration's bytes.
            std::fstream out(native, std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
            if (write_RIFF(&out, doc, false, false) != 0) state.SkipWithError("native save failed");
        });
        native_open += seconds([&] {
            std::fstream in(native, std::ios::in | std::ios::binary);
            canvas* back = open_RIFF(in, "bench", false, false, false, false, false, false, false);
            if (!back) state.SkipWithError("native open failed");
            dispose_picture(back);
        });
    }
    std::remove(ours.c_str());
    std::remove(bound.c_str());
    std::remove(native.c_str());
    dispose_picture(doc);
    // Saves totalling 3 s over writes totalling 1.5 s give 2. A counter of 0 means that its
    // divisor measured no time.
    state.counters["save_over_write"] = write > 0 ? save / write : 0;
    state.counters["open_over_read"] = read > 0 ? open / read : 0;
    state.counters["save_over_native"] = native_save > 0 ? save / native_save : 0;
    state.counters["open_over_native"] = native_open > 0 ? open / native_open : 0;
}
BENCHMARK(BM_PSDDocumentInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(2));
