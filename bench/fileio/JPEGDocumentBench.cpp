// Saving and opening a 4000 × 3000 document as JPEG at the default quality (65) through the
// program's writer and reader (the composite of the document read row by row, the file made
// beside the document's path and put in its place, the document made from the decoded rows),
// against libjpeg-turbo alone on the same pixels: the same settings from rows held in memory to a
// stdio file, and back into rows in memory. Each is timed in turn in every iteration so that a
// shared machine's load falls on both alike. Counters:
//   save_over_libjpeg, open_over_libjpeg   ours over the codec alone (lower is better)
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "bench/SmokeRun.h"
#include "bench/fileio/PhotoLikePlane.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "fileio/formats/jpeg/JPEGFormat.h"

namespace {

constexpr short kWidth = 4000, kRows = 3000;

void peer_save(const std::string& path, const std::vector<UInt32>& plane) {
    FILE* f = std::fopen(path.c_str(), "wb");
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = kWidth;
    c.image_height = kRows;
    c.input_components = 4;
    c.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 65, TRUE);
    c.dct_method = JDCT_ISLOW;
    c.optimize_coding = TRUE;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row[1] = {reinterpret_cast<JSAMPLE*>(const_cast<UInt32*>(&plane[size_t(c.next_scanline) * kWidth]))};
        jpeg_write_scanlines(&c, row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

// Into a new buffer each time, as each open makes a new document.
std::vector<UInt32> peer_open(const std::string& path) {
    std::vector<UInt32> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    jpeg_decompress_struct d;
    jpeg_error_mgr e;
    d.err = jpeg_std_error(&e);
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, f);
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&d);
    out.resize(size_t(d.output_width) * d.output_height);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row[1] = {reinterpret_cast<JSAMPLE*>(&out[size_t(d.output_scanline) * d.output_width])};
        jpeg_read_scanlines(&d, row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::fclose(f);
    return out;
}

double seconds_of(const std::chrono::steady_clock::time_point& t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

static void BM_JPEGDocumentInTurn(benchmark::State& state) {
    ITileManager::finalize();
    ITileManager::instance()->init_tiles();
    composite_init();
    std::vector<UInt32> plane = photo_like_plane(4242, kWidth, kRows);
    for (UInt32& p : plane) p |= 0xFF000000u;
    const std::string ours_path = "/tmp/bench-jpeg-ours.jpg", peer_path = "/tmp/bench-jpeg-peer.jpg";
    canvas* doc = make_picture(kRows, kWidth, TKVStringUTF8(ours_path.c_str()), 0xFFFFFFFF, false);
    for (short y = 0; y < kRows; ++y) RIP_pb_put(doc->pd, y, 0, kWidth, &plane[size_t(y) * kWidth]);
    std::vector<UInt32> decoded;
    double save = 0, open = 0, peer_s = 0, peer_o = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (create_JPEG(doc, false, doc->getFileName()) != kJPEGSaved) state.SkipWithError("our save failed");
        save += seconds_of(t0);
        t0 = std::chrono::steady_clock::now();
        peer_save(peer_path, plane);
        peer_s += seconds_of(t0);
        t0 = std::chrono::steady_clock::now();
        canvas* back = open_JPEG(TKVStringUTF8(ours_path.c_str()), false, false, false, false);
        open += seconds_of(t0);
        if (!back) state.SkipWithError("our open failed");
        dispose_picture(back);
        t0 = std::chrono::steady_clock::now();
        decoded = peer_open(peer_path);
        peer_o += seconds_of(t0);
        benchmark::DoNotOptimize(decoded.data());
        decoded = {};
    }
    dispose_picture(doc);
    const double n = double(state.iterations());
    state.counters["save_ms"] = save * 1000.0 / n;
    state.counters["open_ms"] = open * 1000.0 / n;
    state.counters["libjpeg_save_ms"] = peer_s * 1000.0 / n;
    state.counters["libjpeg_open_ms"] = peer_o * 1000.0 / n;
    state.counters["save_over_libjpeg"] = save / peer_s;
    state.counters["open_over_libjpeg"] = open / peer_o;
    std::remove(ours_path.c_str());
    std::remove(peer_path.c_str());
}
BENCHMARK(BM_JPEGDocumentInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(3));
