/*
 * Round trips, damaged files and oversized claims are run through the JPEG map functions, with
 * every file written into a temporary folder owned by the test's fixture. Pictures come either
 * from the compress calls or from libjpeg directly, and are then cut short or given a false size
 * before being decoded. Output variables often start with odd values, so that a failed decode can
 * be shown to leave them alone. The last test decodes each file a second time through a plain
 * row-by-row reader and requires both results to agree.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "core/files/KVFile.h"
#include "fileio/formats/JPEGMaps.h"
#include "fileio/formats/jpeg/JpegStream.h"
#include "tests/support/platform/TempFolder.h"

namespace {

class JPEGMaps : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so names such as "cut.jpg" can be reused
    // between tests without clashing.
    TestTempFolder tmp;
};

TEST_F(JPEGMaps, AGreyMapReadsBackWithItsSizeAndNearlyItsValues) {
    // Unequal sides expose a swap of height and width: the compress call takes columns first,
    // while the decompress call gives back height first.
    const short rows = 7, columns = 13;
    std::vector<UInt8> grey(size_t(rows) * columns);
    // Of the 91 values the first 45 are 40 and the rest 200. The edge falls inside row 3, far from
    // the first and last values checked below, so the ringing JPEG leaves around an edge hardly
    // reaches them.
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = UInt8(i < grey.size() / 2 ? 40 : 200);
    const std::string path = tmp / "pen.jpg";
    ASSERT_EQ(jCompressByteMap(path, columns, rows, grey.data()), kJPEGNoErr);
    short h = 0, w = 0;
    std::vector<UInt8> back;
    ASSERT_EQ(jDecompressByteMap(path, h, w, back, 32, 32), kJPEGNoErr);
    EXPECT_EQ(h, rows);
    EXPECT_EQ(w, columns);
    ASSERT_EQ(back.size(), grey.size());
    // JPEG is lossy, so values are compared within a tolerance and only the size exactly.
    EXPECT_NEAR(back.front(), 40, 12);
    EXPECT_NEAR(back.back(), 200, 12);
}

TEST_F(JPEGMaps, APixelMapKeepsItsChannelsAndAColourOneTurnsGrey) {
    const std::string path = tmp / "icon.jpg";
    std::vector<UInt32> pixels(30 * 30, 0xFF0000u);
    ASSERT_EQ(jCompressPixMap(path, 30, 30, pixels.data()), kJPEGNoErr);
    short h = 0, w = 0;
    std::vector<UInt32> back;
    ASSERT_EQ(jDecompressPixMap(path, h, w, back, false, 32, 32), kJPEGNoErr);
    ASSERT_EQ(back.size(), 900u);
    // Index 450 is row 15, column 0. Red belongs in bits 16 to 23, so a decoder that swapped red
    // and blue would fail here.
    EXPECT_GT((back[450] >> 16) & 0xFF, 230u);
    EXPECT_LT(back[450] & 0xFFFF, 0x2020u);
    EXPECT_EQ(back[450] >> 24, 0u);
    std::vector<UInt8> grey;
    ASSERT_EQ(jDecompressByteMap(path, h, w, grey, 32, 32), kJPEGNoErr);
    // Red carries about 30 percent of JPEG luminance: 255 * 30 / 100 is 76 in whole numbers, so 68
    // to 84 passes.
    EXPECT_NEAR(grey[450], 255 * 30 / 100, 8);
}

TEST_F(JPEGMaps, MissingTruncatedAndForeignFilesAreErrorsAndChangeNothing) {
    // These values match none of the pictures used here, so the checks on h, w and pixels further
    // down show that no failed call wrote to them.
    short h = 5, w = 6;
    std::vector<UInt32> pixels(3, 7);
    EXPECT_EQ(jDecompressPixMap(tmp / "none.jpg", h, w, pixels, false, 100, 100), kJPEGFileErr);
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the decoder opens it.
    std::ofstream(tmp / "text.jpg") << "not a picture";
    EXPECT_EQ(jDecompressPixMap(tmp / "text.jpg", h, w, pixels, false, 100, 100), kJPEGCodecErr);
    const std::string path = tmp / "cut.jpg";
    std::vector<UInt32> big(64 * 64, 0x336699u);
    ASSERT_EQ(jCompressPixMap(path, 64, 64, big.data()), kJPEGNoErr);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::ofstream(tmp / "head.jpg", std::ios::binary) << bytes.substr(0, 20);
    EXPECT_EQ(jDecompressPixMap(tmp / "head.jpg", h, w, pixels, false, 100, 100), kJPEGCodecErr);
    EXPECT_EQ(h, 5);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(pixels.size(), 3u);
    EXPECT_EQ(jCompressPixMap(tmp / "x.jpg", 0, 3, big.data()), kJPEGCodecErr);
    // A bad size and an unwritable path give different errors: the zero width above is a codec
    // error, the absent folder here a file error.
    EXPECT_EQ(jCompressPixMap(tmp / "no/such/x.jpg", 2, 2, big.data()), kJPEGFileErr);
}

// Binary mode keeps each byte as it is. A file that can't be opened gives an empty string, not an
// error.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A picture whose header claims another size: the frame header's height and width.
std::string Claiming(std::string jpeg, unsigned height, unsigned width) {
    // Stopping while i + 9 is below the size keeps the furthest byte touched, i + 8, inside the
    // string.
    for (size_t i = 0; i + 9 < jpeg.size(); ++i) {
        const auto marker = UInt8(jpeg[i + 1]);
        // The casts matter because char may be signed, and a plain 0xFF byte would then compare as
        // -1. 0xC0 marks a baseline frame, 0xC2 a progressive one.
        if (UInt8(jpeg[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
            // After the two marker bytes come two of length and one of precision, so the height
            // starts at i + 5 and the width at i + 7, high byte first. A height of 32767 is stored
            // as 7F FF.
            jpeg[i + 5] = char(height >> 8), jpeg[i + 6] = char(height);
            jpeg[i + 7] = char(width >> 8), jpeg[i + 8] = char(width);
            return jpeg;
        }
    }
    // ASSERT macros can't be used in a function that returns a value, so the failure is recorded
    // and the picture goes back unchanged.
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

// What a file claims is checked against what the caller can use before anything is decoded: a
// few hundred bytes must not make the reader take gigabytes.
TEST_F(JPEGMaps, ASizeAboveTheCallersLimitIsRefusedUnread) {
    const std::string path = tmp / "small.jpg";
    std::vector<UInt32> pixels(16 * 16, 0x336699u);
    ASSERT_EQ(jCompressPixMap(path, 16, 16, pixels.data()), kJPEGNoErr);
    const std::string small = Bytes(path);
    struct Case {
        unsigned height, width;
        short limit;
        short result;
    };
    // The limit is inclusive: 16 passes at 16 and fails at 15. 32767 x 32767 would need about 4 GB
    // of pixels. 65000 would become -536 in a short, so a comparison made after narrowing would
    // let it through. In 30 x 33 only one side is over, and a height of zero is a codec error, not
    // a size error.
    for (Case c : {Case{16, 16, 16, kJPEGNoErr}, Case{16, 16, 15, kJPEGTooLargeErr},
                   Case{32767, 32767, 32, kJPEGTooLargeErr}, Case{65000, 1, 32, kJPEGTooLargeErr},
                   Case{30, 33, 32, kJPEGTooLargeErr}, Case{0, 16, 32, kJPEGCodecErr}}) {
        const std::string claimed = tmp / "claimed.jpg";
        std::ofstream(claimed, std::ios::binary) << Claiming(small, c.height, c.width);
        short h = 5, w = 6;
        std::vector<UInt32> out(3, 7);
        EXPECT_EQ(jDecompressPixMap(claimed, h, w, out, false, c.limit, c.limit), c.result)
            << c.height << " x " << c.width;
        std::vector<UInt8> grey;
        EXPECT_EQ(jDecompressByteMap(claimed, h, w, grey, c.limit, c.limit), c.result);
        if (c.result != kJPEGNoErr) {
            EXPECT_EQ(h, 5);
            EXPECT_EQ(out.size(), 3u);
        }
    }
}

// A FIFO (or any file that is not a regular one) named like a picture is refused at once,
// instead of waiting for a writer that never comes.
TEST_F(JPEGMaps, APictureThatIsNotARegularFileIsRefusedWithoutWaiting) {
    const std::string fifo = tmp / "fifo.jpg";
    // Mode 0600 lets the owner read and write, so the refusal can't come from missing permission.
    // A decoder that simply opened the FIFO for reading would hang the test here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    short h = 0, w = 0;
    std::vector<UInt32> pixels;
    EXPECT_EQ(jDecompressPixMap(fifo, h, w, pixels, false, 32, 32), kJPEGFileErr);
    std::vector<UInt8> grey;
    EXPECT_EQ(jDecompressByteMap(tmp.path(), h, w, grey, 32, 32), kJPEGFileErr);
}

// A file written through libjpeg itself: progressive or not, with a colour profile of
// profileBytes bytes when that is not 0.
std::string LibjpegFile(const std::string& path, unsigned width, unsigned height, bool progressive,
                        unsigned profileBytes = 0) {
    FILE* f = std::fopen(path.c_str(), "wb");
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error manager must be in place before the compressor is created, since creation can
    // already report errors. The standard one ends the process on a fatal error, so no return
    // codes are checked here.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, f);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first, and they reset the scan script,
    // so progression is chosen afterwards.
    jpeg_set_defaults(&info);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JOCTET> profile(profileBytes);
    // The multiplier is odd, so the bytes run through all 256 values before repeating. They form
    // no real colour profile.
    for (size_t i = 0; i < profile.size(); ++i) profile[i] = JOCTET(i * 31);
    // libjpeg accepts a profile only after compression has started and before the first row is
    // written.
    if (profileBytes) jpeg_write_icc_profile(&info, profile.data(), profileBytes);
    std::vector<JSAMPLE> row(3 * size_t(width));
    while (info.next_scanline < info.image_height) {
        // Here x counts samples, not pixels, so the three channels of one pixel differ by 7 and
        // 14, wrapping at 256.
        for (size_t x = 0; x < row.size(); ++x) row[x] = JSAMPLE(x * 7 + info.next_scanline * 3);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Finishing writes out what libjpeg still buffers, and fclose what the stream holds. Both must
    // come before Bytes reads the file.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(f);
    return Bytes(path);
}

// A progressive file of a 200 x 150 picture.
std::string ProgressiveJPEG(const std::string& path) { return LibjpegFile(path, 200, 150, true); }

// A file that ends inside its picture data, baseline or progressive, is damaged: it is not
// padded out into a whole picture of grey.
TEST_F(JPEGMaps, AFileThatEndsInsideItsScansIsRefused) {
    std::vector<UInt32> pixels(200 * 150);
    // Noise-like colours compress badly, which leaves plenty of scan data for the cuts to land in.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = UInt32(i * 2654435761u) & 0xFFFFFF;
    ASSERT_EQ(jCompressPixMap(tmp / "whole.jpg", 200, 150, pixels.data()), kJPEGNoErr);
    for (const std::string& whole : {Bytes(tmp / "whole.jpg"), ProgressiveJPEG(tmp / "p.jpg")}) {
        short h = 0, w = 0;
        std::vector<UInt32> back;
        std::ofstream(tmp / "all.jpg", std::ios::binary) << whole;
        // The whole file has to decode first, otherwise a failure of the cut copy would prove
        // nothing about the cut.
        ASSERT_EQ(jDecompressPixMap(tmp / "all.jpg", h, w, back, false, 256, 256), kJPEGNoErr);
        // One cut loses half the file, the other only its last 40 bytes, so damage confined to the
        // end must be noticed too.
        for (size_t keep : {whole.size() / 2, whole.size() - 40}) {
            std::ofstream(tmp / "cut.jpg", std::ios::binary) << whole.substr(0, keep);
            EXPECT_EQ(jDecompressPixMap(tmp / "cut.jpg", h, w, back, false, 256, 256), kJPEGCodecErr)
                << keep << " of " << whole.size();
            // Claimed large, the same cut file fails as soon as its data ends.
            std::ofstream(tmp / "cut.jpg", std::ios::binary) << Claiming(whole.substr(0, keep), 16382, 16382);
            // The limit equals the claimed side, so the size check passes and the error has to
            // come from the data running out. All the rows would come to about 1 GB of pixels.
            EXPECT_EQ(jDecompressPixMap(tmp / "cut.jpg", h, w, back, false, 16382, 16382), kJPEGCodecErr);
        }
    }
}

struct Decoded {
    short result = kJPEGNoErr;
    short height = 0, width = 0;
    std::vector<UInt32> pixels;
    // Result, both sizes and all pixels must match, so two failures are equal only if they left
    // the same sizes and pixels behind.
    bool operator==(const Decoded&) const = default;
};

// The plain reference: the picture streamed from the file object, row by row, with the errors a
// picture reader gives.
Decoded Streamed(const std::string& path, short limit) {
    Decoded d;
    struct stat st;
    // The type is checked before opening, so a FIFO can't block this reader. The fields not named
    // keep their defaults: zero sizes and no pixels.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {kJPEGFileErr};
    TKVFile* file = nullptr;
    TKVFile::Create(&file);
    file->SetPermissions(TKVFile::kFilePermRead);
    if (file->SetWithFullPathName(TKVStringUTF8(path.c_str()), false) != 0 || file->Open() != 0) {
        file->Release();
        return {kJPEGFileErr};
    }
    JpegReadLimits limits;
    limits.max_width = limits.max_height = limit;
    JpegInfo* r = JpegReadCreateTFile(file, &limits);
    const bool grey = r->color_space == kJpegGrey;
    // Too large is tested ahead of the general error check, which would otherwise report it as a
    // codec error.
    if (r->error == kJpegTooLarge) {
        d.result = kJPEGTooLargeErr;
    } else if (r->error || (!grey && r->color_space != kJpegRGB && r->color_space != kJpegYCbCr) ||
               r->output_width <= 0 || r->output_height <= 0) {
        d.result = kJPEGCodecErr;
    } else {
        d.height = short(r->output_height);
        d.width = short(r->output_width);
        std::vector<unsigned char> row(size_t(r->row_bytes));
        for (short y = 0; y < d.height && d.result == kJPEGNoErr; ++y) {
            // A row can be returned without an error and still be incomplete, so data_lost is
            // looked at after every row.
            if (JpegReadScanline(r, row.data()) != 0 || r->data_lost) d.result = kJPEGCodecErr;
            for (short x = 0; x < d.width; ++x) {
                const unsigned char* p = row.data() + (grey ? size_t(x) : 4 * size_t(x));
                // Grey rows hold one byte a pixel, spread to three channels: 90 becomes 0x5A5A5A.
                // Colour rows hold four, in the order blue, green, red and one that is ignored.
                d.pixels.push_back(grey ? p[0] * 0x010101u : UInt32(p[2]) << 16 | UInt32(p[1]) << 8 | p[0]);
            }
        }
    }
    // Rows gathered before a failure are dropped along with the size, to match a decoder that
    // changes nothing when it fails.
    if (d.result != kJPEGNoErr) d = {d.result};
    // The reader draws on the file, so it is destroyed before the file is closed and released.
    JpegReadDestroy(r);
    file->Close();
    file->Release();
    return d;
}

// Every kind of icon a list may name decodes to the pixels, or fails with the error, that the
// streamed reader gives: small files are read whole, larger ones streamed.
TEST_F(JPEGMaps, EveryIconDecodesAsTheStreamedReaderDoes) {
    std::vector<UInt32> colour(64 * 48);
    for (size_t i = 0; i < colour.size(); ++i) colour[i] = UInt32(i * 2654435761u) & 0xFFFFFF;
    ASSERT_EQ(jCompressPixMap(tmp / "colour.jpg", 64, 48, colour.data()), kJPEGNoErr);
    const std::string good = Bytes(tmp / "colour.jpg");
    // Neither 33 nor 17 is a multiple of 8, so the blocks at the right and bottom edges are only
    // partly used.
    std::vector<UInt8> shade(33 * 17, 90);
    ASSERT_EQ(jCompressByteMap(tmp / "grey.jpg", 33, 17, shade.data()), kJPEGNoErr);
    const std::string profiled = LibjpegFile(tmp / "profiled.jpg", 40, 30, false, 3000);
    const std::string progressive = ProgressiveJPEG(tmp / "progressive.jpg");
    struct Case {
        const char* name;
        std::string bytes;  // none: no file of that name
        short limit = 256;
        short expected = kJPEGNoErr;
    };
    const Case cases[] = {
        {"colour", good},
        {"grey", Bytes(tmp / "grey.jpg")},
        {"progressive", progressive},
        {"profiled", profiled},
        // Past the size read whole: trailing bytes after the picture's end are never looked at.
        {"padded", good + std::string(5u << 20, '\x55')},
        {"too large", good, 40, kJPEGTooLargeErr},
        {"cut in its scans", good.substr(0, good.size() / 2), 256, kJPEGCodecErr},
        {"cut in its header", good.substr(0, 20), 256, kJPEGCodecErr},
        {"cut in its profile", profiled.substr(0, 1200), 256, kJPEGCodecErr},
        {"cut progressive", progressive.substr(0, progressive.size() - 40), 256, kJPEGCodecErr},
        {"empty", "", 256, kJPEGCodecErr},
        {"text named as a picture", "not a picture", 256, kJPEGCodecErr},
        {"a picture of another kind", "\x89PNG\r\n\x1a\n0000IHDR", 256, kJPEGCodecErr},
    };
    for (const Case& c : cases) {
        const std::string path = tmp / (std::string(c.name) + ".icon");
        // An empty string still creates a file, of zero length, so that case expects a codec error
        // and not a file error.
        std::ofstream(path, std::ios::binary) << c.bytes;
        Decoded ours;
        ours.result = jDecompressPixMap(path, ours.height, ours.width, ours.pixels, false, c.limit, c.limit);
        // The fixed expectation is needed beside the comparison, which would also hold if both
        // readers failed in the same wrong way.
        EXPECT_EQ(ours.result, c.expected) << c.name;
        EXPECT_TRUE(ours == Streamed(path, c.limit)) << c.name;
    }
    for (const std::string& path : {tmp / "missing.jpg", tmp.path()}) {
        Decoded ours;
        ours.result = jDecompressPixMap(path, ours.height, ours.width, ours.pixels, false, 256, 256);
        EXPECT_EQ(ours.result, kJPEGFileErr) << path;
        EXPECT_TRUE(ours == Streamed(path, 256)) << path;
    }
}

}  // namespace
