// Saving and opening a 4000 × 3000 document of ten image layers through the native writer and
// reader, against zlib at level 1 over the same plane bytes written with a plain pwrite (and
// read with pread and inflate), and against the plain pwrite and pread alone, the bound of any
// writer; and, with libtiff, against a TIFF file of the same eleven planes (8-bit ARGB, 64-row
// strips, deflate at level 1, one directory a plane) written and read again whole. Each is
// timed in turn in every iteration so that a shared machine's load falls on all alike. Counters:
//   save_over_tiff_deflate1, open_over_tiff_deflate1     ours over libtiff's (lower is better)
//   save_over_deflate1_pwrite, open_over_pread_inflate   ours over zlib's (lower is better)
//   save_over_pwrite, open_over_pread                    ours over the plain file transfer
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#if LUMIVAR_HAVE_LIBTIFF
#include <tiffio.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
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
#include "fileio/native/NativeDocument.h"
#include "fileio/native/RiffCodec.h"

namespace {

constexpr short kWidth = 4000, kRows = 3000;
constexpr int kLayers = 10;

#if LUMIVAR_HAVE_LIBTIFF
// 3000 rows make 47 strips: 46 full ones and a last one of 56 rows.
constexpr int kTiffStripRows = 64;

// The planes the document holds: the picture, then each layer's shift of it.
const UInt32* plane_row(const std::vector<UInt32>& plane, int index, int y) {
    // Index 0 is the picture and index i + 1 is layer i of layered_bench_document, so the 97-row
    // step must match the one there. Index 3 is layer 2 with a shift of 194, and its row 2900 is
    // row 3094 % 3000 = 94 of the plane.
    const int shift = index == 0 ? 0 : 97 * (index - 1);
    return &plane[size_t((y + shift) % kRows) * kWidth];
}

bool tiff_write(const std::string& path, const std::vector<UInt32>& plane) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t) return false;
    std::vector<UInt32> strip(size_t(kWidth) * kTiffStripRows);
    bool ok = true;
    for (int i = 0; i <= kLayers && ok; ++i) {
        // TIFFWriteDirectory starts an empty directory, so every tag is set again for each plane.
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, UInt32(kWidth));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, UInt32(kRows));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
        // RGB accounts for three of the four samples; the fourth has to be declared as an extra
        // one, here alpha that is not premultiplied.
        const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        // This tag belongs to the deflate codec and is known to libtiff only once the compression
        // has been set, so it must come after it.
        TIFFSetField(t, TIFFTAG_ZIPQUALITY, 1);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, UInt32(kTiffStripRows));
        if (kLayers > 0) TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        for (int y0 = 0, s = 0; y0 < kRows && ok; y0 += kTiffStripRows, ++s) {
            const int n = std::min(kTiffStripRows, kRows - y0);
            for (int y = 0; y < n; ++y)
                std::copy_n(plane_row(plane, i, y0 + y), kWidth, &strip[size_t(y) * kWidth]);
            // The size follows n, so the last strip passes 56 * 4000 * 4 = 896,000 bytes and
            // leaves out the stale rows that the strip before left in the buffer.
            ok = TIFFWriteEncodedStrip(t, UInt32(s), strip.data(), tmsize_t(n) * kWidth * 4) >= 0;
        }
        // After a failed strip no directory is written and both loops end, but TIFFClose still
        // runs.
        ok = ok && TIFFWriteDirectory(t);
    }
    TIFFClose(t);
    return ok;
}

// Each directory is read over the one before, so into needs room for a single plane.
bool tiff_read(const std::string& path, std::vector<UInt32>& into) {
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t) return false;
    bool ok = true;
    int planes = 0;
    // TIFFOpen has already loaded the first directory, so the body runs before TIFFReadDirectory
    // moves on.
    do {
        const tstrip_t strips = TIFFNumberOfStrips(t);
        // A size of -1 asks for the whole strip. Strip 46 starts at pixel 46 * 64 * 4000 =
        // 11,776,000, and its 56 rows end exactly at the plane's 12,000,000.
        for (tstrip_t s = 0; s < strips && ok; ++s)
            ok = TIFFReadEncodedStrip(t, s, &into[size_t(s) * kTiffStripRows * kWidth], -1) >= 0;
        ++planes;
    } while (ok && TIFFReadDirectory(t));
    TIFFClose(t);
    // TIFFReadDirectory returns 0 both at the end of the file and on an error, so the count of
    // eleven tells a whole file from one cut short.
    return ok && planes == kLayers + 1;
}
#endif

}  // namespace

static void BM_NativeDocumentInTurn(benchmark::State& state) {
    // The tile manager and the codec are set up before the document is made and outside every
    // timing.
    ITileManager::finalize();
    ITileManager::instance()->init_tiles();
    riff_init();
    const std::vector<UInt32> plane = photo_like_plane(12345, kWidth, kRows);
    canvas* doc = layered_bench_document(plane, kWidth, kRows, kLayers, "/tmp/bench-native.rif");
    const std::string ours_path = "/tmp/bench-native-ours.rif", peer_path = "/tmp/bench-native-peer";
    const size_t bytes = plane.size() * 4;
    // compressBound gives the worst case for one plane, so compress2 cannot run out of room, and
    // the buffer serves all eleven planes in turn.
    std::vector<Bytef> deflated(compressBound(uLong(bytes)));
    std::vector<Bytef> inflated(bytes);
    double save = 0, open = 0, def = 0, inf = 0, wr = 0, rd = 0, tiff_save = 0, tiff_open = 0;
#if LUMIVAR_HAVE_LIBTIFF
    const std::string tiff_path = "/tmp/bench-native-peer.tif";
    std::vector<UInt32> tiff_plane(plane.size());
#endif
    for (auto _ : state) {
        save += seconds([&] {
            // With in and out together, trunc is what creates a file that does not exist yet. The
            // stream closes at the end of the lambda, so its last flush is part of the save time.
            std::fstream out(ours_path, std::ios::in | std::ios::out | std::ios::binary |
                                            std::ios::trunc);
            if (write_RIFF(&out, doc, false, false) != 0) state.SkipWithError("save failed");
        });
        open += seconds([&] {
            std::fstream in(ours_path, std::ios::in | std::ios::binary);
            canvas* back = open_RIFF(in, "bench", false, false, false, false, false, false, false);
            if (!back) state.SkipWithError("open failed");
            // Disposing of the document is timed as part of the open.
            dispose_picture(back);
        });
        // The peer file holds no lengths, so the sizes found while deflating are kept here for the
        // read. That read must come before the plain pwrite below, which truncates the same file.
        std::vector<uLongf> sizes(kLayers + 1);
        def += seconds([&] {
            const int fd = ::open(peer_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            off_t at = 0;
            for (int i = 0; i <= kLayers; ++i) {
                uLongf n = uLongf(deflated.size());
                // The same unshifted plane is deflated eleven times. A layer only rotates its
                // rows, so the number of bytes to code is the same as in the document.
                compress2(deflated.data(), &n, reinterpret_cast<const Bytef*>(plane.data()),
                          uLong(bytes), 1);
                sizes[size_t(i)] = n;
                at += ::pwrite(fd, deflated.data(), n, at);
            }
            ::close(fd);
        });
        inf += seconds([&] {
            const int fd = ::open(peer_path.c_str(), O_RDONLY);
            off_t at = 0;
            for (int i = 0; i <= kLayers; ++i) {
                at += ::pread(fd, deflated.data(), sizes[size_t(i)], at);
                // uncompress takes the capacity in m and leaves the length there, so m is set
                // afresh for each plane, as n is above.
                uLongf m = uLongf(inflated.size());
                uncompress(inflated.data(), &m, deflated.data(), sizes[size_t(i)]);
            }
            ::close(fd);
        });
        // Plane i lies at i * 48,000,000 bytes, and the file grows to 528,000,000. The read after
        // it relies on this file and these offsets.
        wr += seconds([&] {
            const int fd = ::open(peer_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            for (int i = 0; i <= kLayers; ++i)
                ::pwrite(fd, plane.data(), bytes, off_t(i) * off_t(bytes));
            ::close(fd);
        });
        rd += seconds([&] {
            const int fd = ::open(peer_path.c_str(), O_RDONLY);
            for (int i = 0; i <= kLayers; ++i)
                ::pread(fd, inflated.data(), bytes, off_t(i) * off_t(bytes));
            ::close(fd);
        });
        // Makes the result count as used, so the compiler cannot drop the work that filled the
        // buffer.
        benchmark::DoNotOptimize(inflated.data());
#if LUMIVAR_HAVE_LIBTIFF
        tiff_save += seconds([&] {
            if (!tiff_write(tiff_path, plane)) state.SkipWithError("TIFF save failed");
        });
        tiff_open += seconds([&] {
            if (!tiff_read(tiff_path, tiff_plane)) state.SkipWithError("TIFF open failed");
        });
        benchmark::DoNotOptimize(tiff_plane.data());
#endif
    }
#if LUMIVAR_HAVE_LIBTIFF
    ::unlink(tiff_path.c_str());
    state.counters["tiff_save_ms"] = tiff_save * 1000.0 / double(state.iterations());
    state.counters["tiff_open_ms"] = tiff_open * 1000.0 / double(state.iterations());
    // Both totals cover the same iterations, so the ratios need no division by their number,
    // unlike the times in milliseconds.
    state.counters["save_over_tiff_deflate1"] = save / tiff_save;
    state.counters["open_over_tiff_deflate1"] = open / tiff_open;
#endif
    ::unlink(ours_path.c_str());
    ::unlink(peer_path.c_str());
    // The document lives through all iterations, since every save writes it again; each reopened
    // copy was disposed of within its own.
    dispose_picture(doc);
    state.counters["save_ms"] = save * 1000.0 / double(state.iterations());
    state.counters["open_ms"] = open * 1000.0 / double(state.iterations());
    state.counters["save_over_deflate1_pwrite"] = save / def;
    state.counters["open_over_pread_inflate"] = open / inf;
    state.counters["save_over_pwrite"] = save / wr;
    state.counters["open_over_pread"] = open / rd;
}
BENCHMARK(BM_NativeDocumentInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(1));
