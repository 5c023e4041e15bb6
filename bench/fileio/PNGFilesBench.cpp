// A 4000 x 3000 document saved as PNG and opened again: ours (the composited rows written row
// by row through libpng into a file made beside the document and put in its place; the file
// read into a new document, its alpha making a layer over a hidden background) against libpng
// alone on the same pixels with the same filters and zlib level (the document's rows read from
// its plane and written to a file; the file read into a new document's plane), in turn in every
// iteration. Counters: ours_ns, peer_ns and ours_over_peer (lower is better) for each.
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "bench/BenchTiming.h"
#include "bench/OursOverPeer.h"
#include "bench/SmokeRun.h"
#include "bench/fileio/LayeredDocument.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "fileio/formats/PNGFiles.h"

namespace {

constexpr short kWidth = 4000, kRows = 3000;

// No objects with destructors in the frames libpng may leave by long jump.
bool libpng_write(FILE* f, canvas* doc, UInt32* row) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) return false;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, kWidth, kRows, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(png, info, 2834, 2834, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    png_set_bgr(png);
    for (short y = 0; y < kRows; ++y) {
        RIP_pb_get(doc->pd, y, 0, kWidth, row);
        png_write_row(png, reinterpret_cast<png_const_bytep>(row));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool libpng_read(FILE* f, canvas* doc, UInt32* row) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) return false;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    png_set_bgr(png);
    png_read_update_info(png, info);
    for (short y = 0; y < kRows; ++y) {
        png_read_row(png, reinterpret_cast<png_bytep>(row), nullptr);
        RIP_pb_put(doc->pd, y, 0, kWidth, row);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

canvas* make_document(const std::string& path) { return shaded_bench_document(path, kWidth, kRows); }

void start_tiles() {
    ITileManager::finalize();
    ITileManager::instance()->init_tiles();
    ITileManager::instance()->SetPhysicalMemoryUsage(80);
}

}  // namespace

static void BM_PNGSaveInTurn(benchmark::State& state) {
    start_tiles();
    const std::string ours = "/tmp/bench-png-ours-" + std::to_string(::getpid()) + ".png";
    const std::string peer = "/tmp/bench-png-peer-" + std::to_string(::getpid()) + ".png";
    canvas* doc = make_document(ours);
    std::vector<UInt32> row(kWidth);
    double ours_ns = 0, peer_ns = 0;
    for (auto _ : state) {
        ours_ns += nanoseconds([&] {
            if (create_PNG(doc, false, false)) state.SkipWithError("our save failed");
        });
        peer_ns += nanoseconds([&] {
            FILE* f = std::fopen(peer.c_str(), "wb");
            const bool ok = f && libpng_write(f, doc, row.data());
            if (f) std::fclose(f);
            if (!ok) state.SkipWithError("libpng's save failed");
        });
    }
    ::unlink(ours.c_str());
    ::unlink(peer.c_str());
    dispose_picture(doc);
    report_ours_over_peer(state, ours_ns, peer_ns);
}
BENCHMARK(BM_PNGSaveInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(3));

static void BM_PNGOpenInTurn(benchmark::State& state) {
    start_tiles();
    const std::string path = "/tmp/bench-png-open-" + std::to_string(::getpid()) + ".png";
    {
        canvas* doc = make_document(path);
        if (create_PNG(doc, false, false)) state.SkipWithError("the file was not made");
        dispose_picture(doc);
    }
    std::vector<UInt32> row(kWidth);
    double ours_ns = 0, peer_ns = 0;
    for (auto _ : state) {
        ours_ns += nanoseconds([&] {
            std::ifstream in(path, std::ios::binary);
            canvas* doc = open_PNG(in, TKVStringUTF8(path.c_str()), false, false, false, false);
            if (!doc) state.SkipWithError("our open failed");
            else dispose_picture(doc);
        });
        peer_ns += nanoseconds([&] {
            FILE* f = std::fopen(path.c_str(), "rb");
            canvas* doc = make_picture(kRows, kWidth, TKVStringUTF8(path.c_str()), 0xFFFFFFFF, false);
            const bool ok = f && doc && libpng_read(f, doc, row.data());
            if (f) std::fclose(f);
            if (doc) dispose_picture(doc);
            if (!ok) state.SkipWithError("libpng's open failed");
        });
    }
    ::unlink(path.c_str());
    report_ours_over_peer(state, ours_ns, peer_ns);
}
BENCHMARK(BM_PNGOpenInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(3));
