// The clipboard and Feather against peers, one thread, ours and the peer timed in turn in every
// iteration so that a shared machine's load falls on both alike.
//   BM_CopyPasteInTurn  Copy of a 4000 x 3000 selection into the scrap and Paste of it as a new
//                       layer, against one plain copy of the selection's colour plane
//   BM_KeeperInTurn     the promise keeper's PNG of a 4000 x 3000 scrap (read in bands, made
//                       opaque over white), against plain libpng encoding of the same pixels
//                       held flat, at the same compression level
//   BM_FeatherInTurn    Feather at radii 1 to 100 over a 4000 x 3000 selection, against OpenCV's
//                       boxFilter run with the same windows (twice above radius 2) on the same mask bytes
// Counters: ours_ns and peer_ns (per pixel) and ours_over_peer (below 1: ours is faster).
#include <benchmark/benchmark.h>
#include <png.h>

#include <chrono>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "bench/SmokeRun.h"
#include "bench/editing/BenchDocument.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "editing/fill/Feather.h"
#include "editing/selection/Clipboard.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionRecords.h"

#ifdef LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr short kW = 4000, kH = 3000;

void Report(benchmark::State& state, double ours, double peer) {
    const double n = double(state.iterations()) * double(kW) * double(kH);
    state.counters["ours_ns"] = ours * 1e9 / n;
    if (peer > 0) {
        state.counters["peer_ns"] = peer * 1e9 / n;
        state.counters["ours_over_peer"] = ours / peer;
    }
}

UInt32 Colour(int x, int y) { return UInt32(x * 7 + y * 3) & 0x00FFFFFF; }

// A current 4000 x 3000 document of a gradient, without undo.
struct Document {
    Document() {
        doc = make_bench_document(kH, kW);
        std::vector<UInt32> row(kW);
        for (short y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) row[size_t(x)] = Colour(x, y);
            RIP_pb_put(doc->pd, y, 0, kW, row.data());
        }
    }
    ~Document() {
        dispose_cruiser(scrap_cruiser);
        scrap_cruiser = nullptr;
        canvas::main_buffer = nullptr;
        doc->edit_area = nullptr;
        dispose_picture(doc);
        install_document_services(nullptr);
    }
    canvas* doc = nullptr;
};

void BM_CopyPasteInTurn(benchmark::State& state) {
    Document d;
    canvas* doc = d.doc;
    make_rect_selection(doc, Rect{0, 0, kH, kW}, 0, false);
    std::vector<UInt32> flat(size_t(kW) * kH), plain(size_t(kW) * kH);
    for (short y = 0; y < kH; ++y) RIP_pb_get(doc->pd, y, 0, kW, flat.data() + size_t(y) * kW);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(copy());
        benchmark::DoNotOptimize(paste(true, 0, 0));
        const auto t1 = Clock::now();
        std::memcpy(plain.data(), flat.data(), flat.size() * sizeof(UInt32));
        benchmark::ClobberMemory();
        peer += std::chrono::duration<double>(Clock::now() - t1).count();
        ours += std::chrono::duration<double>(t1 - t0).count();
        state.PauseTiming();
        if (cruiser* n = doc->floating_picture) {
            remqueue(&n->link);
            n->link = {nullptr, nullptr};
            set_floating_picture(doc, nullptr);
            dispose_cruiser(n);
        }
        make_rect_selection(doc, Rect{0, 0, kH, kW}, 0, false);
        state.ResumeTiming();
    }
    Report(state, ours, peer);
}
BENCHMARK(BM_CopyPasteInTurn)->Iterations(SmokeIterations(3))->Unit(benchmark::kMillisecond);

// Plain libpng: RGB rows of flat pixels at the keeper's compression level.
bool PlainPNG(const std::vector<UInt32>& pixels, std::vector<UInt8>& out) {
    out.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row(size_t(kW) * 3);
    bool ok = false;
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, &out, [](png_structp p, png_bytep data, png_size_t n) {
            auto* o = static_cast<std::vector<UInt8>*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        }, [](png_structp) {});
        png_set_compression_level(png, 1);
        png_set_IHDR(png, info, kW, kH, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < kH; ++y) {
            const UInt32* from = pixels.data() + size_t(y) * kW;
            for (int x = 0; x < kW; ++x) {
                row[3 * size_t(x)] = png_byte(from[x] >> 16);
                row[3 * size_t(x) + 1] = png_byte(from[x] >> 8);
                row[3 * size_t(x) + 2] = png_byte(from[x]);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, info);
        ok = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    return ok;
}

void BM_KeeperInTurn(benchmark::State& state) {
    Document d;
    layer* scrap = make_picture_scrap(kH, kW, 0);
    std::vector<UInt32> flat(size_t(kW) * kH);
    for (short y = 0; y < kH; ++y) {
        RIP_pb_get(d.doc->pd, y, 0, kW, flat.data() + size_t(y) * kW);
        RIP_pb_put(scrap->pd, y, 0, kW, flat.data() + size_t(y) * kW);
    }
    std::vector<UInt8> ours_png, peer_png;
    double ours = 0, peer = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(encode_scrap_png(scrap, false, ours_png));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(PlainPNG(flat, peer_png));
        peer += std::chrono::duration<double>(Clock::now() - t1).count();
        ours += std::chrono::duration<double>(t1 - t0).count();
    }
    state.counters["ours_bytes"] = double(ours_png.size());
    state.counters["peer_bytes"] = double(peer_png.size());
    Report(state, ours, peer);
    dispose_picture_scrap(scrap);
}
BENCHMARK(BM_KeeperInTurn)->Iterations(SmokeIterations(3))->Unit(benchmark::kMillisecond);

void BM_FeatherInTurn(benchmark::State& state) {
    // Above radius 2 two passes of windows 0.71 of the radius each side; else one of the radius.
    const long radius = long(state.range(0));
    const long side = radius > 2 ? radius * 71 / 100 : radius;
    const long window = 2 * side + 1;
    const int passes = radius > 2 ? 2 : 1;
    Document d;
    canvas* doc = d.doc;
    // A selected rectangle in the middle: the mask bytes 0 inside, 255 outside.
    std::vector<UInt8> mask(size_t(kW) * kH);
    auto select = [&] {
        std::vector<UInt32> row(kW);
        for (short y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const UInt8 m = (x > 1000 && x < 3000 && y > 700 && y < 2300) ? 0 : 255;
                mask[size_t(y) * kW + size_t(x)] = m;
                row[size_t(x)] = Colour(x, y) | UInt32(m) << 24;
            }
            RIP_pb_put(doc->pd, y, 0, kW, row.data());
        }
    };
#ifdef LUMIVAR_HAVE_OPENCV
    cv::setNumThreads(1);
#endif
    double ours = 0, peer = 0;
    for (auto _ : state) {
        state.PauseTiming();
        select();
        state.ResumeTiming();
        Rect r{0, 0, kH, kW};
        const auto t0 = Clock::now();
        feather_frisket_rendering(&r, radius << 16, doc, false, false);
        const auto t1 = Clock::now();
#ifdef LUMIVAR_HAVE_OPENCV
        cv::Mat m(kH, kW, CV_8UC1, mask.data()), once, twice;
        cv::boxFilter(m, once, -1, cv::Size(int(window), int(window)), cv::Point(-1, -1), true,
                      cv::BORDER_REPLICATE);
        if (passes == 2)
            cv::boxFilter(once, twice, -1, cv::Size(int(window), int(window)), cv::Point(-1, -1), true,
                          cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(passes == 2 ? twice.data : once.data);
#endif
        peer += std::chrono::duration<double>(Clock::now() - t1).count();
        ours += std::chrono::duration<double>(t1 - t0).count();
    }
    Report(state, ours, peer);
}
BENCHMARK(BM_FeatherInTurn)
    ->Arg(1)
    ->Arg(3)
    ->Arg(5)
    ->Arg(20)
    ->Arg(50)
    ->Arg(100)
    ->Iterations(SmokeIterations(3))
    ->Unit(benchmark::kMillisecond);

}  // namespace
