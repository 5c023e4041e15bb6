// Saving a 4000 x 3000 document as an uncompressed TIFF file: ours (the composited rows turned
// into samples and written in strips, the file made beside the document and put in its place)
// against libtiff writing the same pixels (the document's rows read from its plane) as the same
// strips, in turn in every iteration. Ours also flushes the new file to the disk before it
// replaces the old one, so libtiff is timed a second time with its file flushed. Counters: ours_ns,
// peer_ns and ours_over_peer (lower is better), and ours_over_libtiff_flushed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#if LUMIVAR_HAVE_LIBTIFF
#include <tiffio.h>
#endif

#include <chrono>
#include <cmath>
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
#include "fileio/formats/TIFFFiles.h"

#if LUMIVAR_HAVE_LIBTIFF
namespace {

constexpr short kWidth = 4000, kRows = 3000;

bool libtiff_save(const std::string& path, canvas* doc) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t) return false;
    const TIFFLayout l = tiff_layout(kWidth, kRows, false, 0);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, UInt32(kWidth));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, UInt32(kRows));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, l.rows_per_strip);
    std::vector<UInt32> row(kWidth);
    std::vector<UInt8> samples(size_t(kWidth) * 3);
    bool ok = true;
    for (short y = 0; y < kRows && ok; ++y) {
        RIP_pb_get(doc->pd, y, 0, kWidth, row.data());
        for (int x = 0; x < kWidth; ++x) {
            samples[3 * size_t(x)] = UInt8(row[size_t(x)] >> 16);
            samples[3 * size_t(x) + 1] = UInt8(row[size_t(x)] >> 8);
            samples[3 * size_t(x) + 2] = UInt8(row[size_t(x)]);
        }
        ok = TIFFWriteScanline(t, samples.data(), UInt32(y), 0) == 1;
    }
    TIFFClose(t);
    return ok;
}

}  // namespace

static void BM_TIFFSaveInTurn(benchmark::State& state) {
    ITileManager::finalize();
    ITileManager::instance()->init_tiles();
    ITileManager::instance()->SetPhysicalMemoryUsage(80);
    const std::string ours = "/tmp/bench-tiff-ours-" + std::to_string(::getpid()) + ".tif";
    const std::string peer = "/tmp/bench-tiff-peer-" + std::to_string(::getpid()) + ".tif";
    canvas* doc = shaded_bench_document(ours, kWidth, kRows);
    double ours_ns = 0, peer_ns = 0, flushed_ns = 0;
    for (auto _ : state) {
        ours_ns += nanoseconds([&] {
            if (create_TIFF(doc, false, false)) state.SkipWithError("our save failed");
        });
        peer_ns += nanoseconds([&] {
            if (!libtiff_save(peer, doc)) state.SkipWithError("libtiff's save failed");
        });
        flushed_ns += nanoseconds([&] {
            if (!libtiff_save(peer, doc)) state.SkipWithError("libtiff's save failed");
            const int fd = ::open(peer.c_str(), O_RDONLY);
            if (fd < 0 || ::fsync(fd) != 0) state.SkipWithError("libtiff's file not flushed");
            if (fd >= 0) ::close(fd);
        });
    }
    ::unlink(ours.c_str());
    ::unlink(peer.c_str());
    dispose_picture(doc);
    report_ours_over_peer(state, ours_ns, peer_ns);
    state.counters["ours_over_libtiff_flushed"] = flushed_ns > 0 ? ours_ns / flushed_ns : 0;
}
BENCHMARK(BM_TIFFSaveInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(5));
#endif
