/*
 * Encodes small JPEG pictures into string streams, reads them back from memory, and checks
 * markers, rows, sizes and error codes in both directions. A sample usually starts as a colour
 * gradient that goes through the writer a line at a time; the result is then walked marker by
 * marker, decoded, or changed before it is read. Creating a reader or writer gives a record even
 * when it is refused, so the tests look at its error field first and destroy it in either case.
 * The later tests cut the input short, limit its size or make the destination fail, and expect a
 * code that says so.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "fileio/formats/jpeg/JpegStream.h"

namespace {

// Four-byte rows: blue, green, red, unused.
std::vector<unsigned char> pattern(int width, int height) {
    std::vector<unsigned char> rows(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = rows.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
            // Blue rises with x and green with y, so a shifted or transposed picture shows. The
            // cast wraps from column or row 64 on (64 × 4 = 256 gives 0), which matters only to
            // the tests that compare pixels; those use 8 × 8.
            p[0] = static_cast<unsigned char>(x * 4);
            p[1] = static_cast<unsigned char>(y * 4);
            p[2] = static_cast<unsigned char>(200);
            // The fourth byte is a filler. The writer is told of 3 components although its rows
            // step by 4 bytes a pixel.
            p[3] = 0x5A;
        }
    return rows;
}

std::string encode(int width, int height, const std::vector<unsigned char>& profile = {},
                   float quality = 0.9f, bool progressive = false, uint16_t dpi = 72) {
    // The checks in this helper are EXPECT, not ASSERT, because a fatal gtest assertion can only
    // stand in a function returning void.
    const std::vector<unsigned char> rows = pattern(width, height);
    std::ostringstream out;
    JpegInfo* w = JpegWriteCreate(nullptr, &out, width, height, 3, kJpegRGB, progressive, quality, 0, dpi,
                                  uint32_t(profile.size()), profile.empty() ? nullptr : profile.data());
    EXPECT_EQ(w->error, kJpegFine);
    for (int y = 0; y < height; ++y) EXPECT_EQ(JpegWriteScanline(w, rows.data() + size_t(y) * width * 4), 0);
    EXPECT_EQ(JpegWriteScanline(w, rows.data()), 1);  // every line was written
    // The text is taken only after the destroy, which finishes the file and reports through its
    // result whether the end was written.
    EXPECT_EQ(JpegWriteDestroy(w), 0);
    return out.str();
}

struct Marker {
    unsigned code;
    std::string data;  // after the length
};

// The markers before the first scan.
std::vector<Marker> markers(const std::string& file) {
    std::vector<Marker> out;
    // The walk starts past the two bytes of the start-of-image marker, which carries no length.
    size_t i = 2;
    while (i + 4 <= file.size() && static_cast<unsigned char>(file[i]) == 0xFF) {
        const unsigned code = static_cast<unsigned char>(file[i + 1]);
        // The length is big-endian and counts its own two bytes. A length of 16 therefore means 14
        // bytes of data, and the next marker starts 18 bytes after this one.
        const size_t length = size_t(static_cast<unsigned char>(file[i + 2])) << 8 | static_cast<unsigned char>(file[i + 3]);
        out.push_back({code, file.substr(i + 4, length - 2)});
        // The compressed data after a scan header has no length to step by, so the walk ends here
        // with the scan's own marker as the last entry.
        if (code == 0xDA) break;
        i += 2 + length;
    }
    return out;
}

std::vector<unsigned char> bytes(size_t n, unsigned seed) {
    std::vector<unsigned char> v(n);
    // A linear congruential generator: the same seed gives the same bytes, and unsigned overflow
    // wraps by definition. Bits 16 to 23 are kept, as the lowest bits of such a generator repeat
    // after short periods.
    for (unsigned char& b : v) b = static_cast<unsigned char>((seed = seed * 1103515245u + 12345u) >> 16);
    return v;
}

std::string profile_read_back(const std::string& file) {
    // Handing over limits, even unchanged ones, is what makes a memory reader collect the profile.
    JpegReadLimits limits;
    JpegInfo* r = JpegReadCreate(file.data(), int(file.size()), &limits);
    EXPECT_EQ(r->error, kJpegFine);
    const unsigned char* data = nullptr;
    size_t size = 0;
    std::string out;
    // The bytes are copied before the reader is destroyed. An empty result means that no profile
    // was found.
    if (JpegReadGetColorProfileBuffer(r, &data, &size)) out.assign(reinterpret_cast<const char*>(data), size);
    JpegReadDestroy(r);
    return out;
}

TEST(JpegStream, AProfileIsWrittenAfterTheJFIFMarkerInChunksAndReadBackWhole) {
    // The sizes sit on both sides of the largest chunk, 64768 bytes: one byte more starts a second
    // chunk that holds just that byte, and 200000 = 3 × 64768 + 5696.
    struct Case {
        size_t size;
        std::vector<size_t> chunks;
    } cases[] = {{100, {100}}, {64768, {64768}}, {64769, {64768, 1}}, {200000, {64768, 64768, 64768, 5696}}};
    for (const Case& c : cases) {
        const std::vector<unsigned char> profile = bytes(c.size, unsigned(c.size));
        const std::string file = encode(16, 8, profile);
        const std::vector<Marker> m = markers(file);
        ASSERT_GE(m.size(), c.chunks.size() + 1);
        EXPECT_EQ(m[0].code, 0xE0u) << "JFIF first";
        for (size_t i = 0; i < c.chunks.size(); ++i) {
            const Marker& k = m[i + 1];
            EXPECT_EQ(k.code, 0xE2u);
            // The 14 extra bytes are the 12-byte name with its closing zero, the chunk's number
            // and the number of chunks.
            EXPECT_EQ(k.data.size(), c.chunks[i] + 14) << c.size;  // marker length = chunk + 16
            EXPECT_EQ(std::memcmp(k.data.data(), "ICC_PROFILE\0", 12), 0);
            // Chunk numbers count from 1, so the profile of 200000 bytes has chunks 1 to 4, each
            // giving 4 as the total.
            EXPECT_EQ(static_cast<unsigned char>(k.data[12]), i + 1);
            EXPECT_EQ(static_cast<unsigned char>(k.data[13]), c.chunks.size());
        }
        EXPECT_EQ(m[c.chunks.size() + 1].code, 0xDBu) << "the tables follow the profile";
        EXPECT_EQ(profile_read_back(file), std::string(profile.begin(), profile.end())) << c.size;
    }
    EXPECT_TRUE(profile_read_back(encode(16, 8)).empty());
}

// Markers put in right after the start of image.
std::string with_markers(const std::string& file, const std::string& inserted) {
    return file.substr(0, 2) + inserted + file.substr(2);
}
std::string app2(const std::string& payload) {
    // The length field includes itself: "ICC_PR" has 6 bytes and is written with length 8.
    const size_t n = payload.size() + 2;
    return std::string("\xFF\xE2", 2) + char(n >> 8) + char(n & 0xFF) + payload;
}

TEST(JpegStream, OtherAndShortAPP2MarkersArePassedOver) {
    const std::vector<unsigned char> profile = bytes(300, 7);
    const std::string file = encode(16, 8, profile);
    // The size 16 is passed because the literal holds a zero byte, where a plain C string would
    // end. The two bytes after it look like a chunk number and a count, so only the name tells
    // this marker from a profile.
    const std::string other = app2(std::string("NOT_A_PROFILE\0\1\1", 16) + std::string(40, 'x'));
    const std::string tiny = app2("ICC_PR");  // length 8
    const std::string mixed = with_markers(file, other + tiny);
    EXPECT_EQ(profile_read_back(mixed), std::string(profile.begin(), profile.end()));
    // The same bytes are read again without limits: the picture opens as before, but no profile is
    // gathered.
    JpegInfo* r = JpegReadCreate(mixed.data(), int(mixed.size()));
    ASSERT_EQ(r->error, kJpegFine);
    EXPECT_EQ(r->output_width, 16);
    EXPECT_EQ(r->output_height, 8);
    const unsigned char* data = nullptr;
    size_t size = 0;
    EXPECT_EQ(JpegReadGetColorProfileBuffer(r, &data, &size), 0) << "a memory reader collects none unless asked";
    JpegReadDestroy(r);
}

TEST(JpegStream, RowsAreBlueGreenRedAndTheFourthByteIsLeft) {
    // Full quality keeps the loss within the tolerance of 6 used below.
    const std::string file = encode(8, 8, {}, 1.0f);
    JpegInfo* r = JpegReadCreate(file.data(), int(file.size()));
    ASSERT_EQ(r->error, kJpegFine);
    EXPECT_EQ(r->row_bytes, 32);
    // This is the colour space stored in the file; the rows still come out as blue, green and red.
    EXPECT_EQ(r->color_space, kJpegYCbCr);
    EXPECT_EQ(r->density_unit, 1);
    EXPECT_EQ(r->x_density, 72);
    std::vector<unsigned char> row(32, 0xEE);
    ASSERT_EQ(JpegReadScanline(r, row.data()), 0);
    // Pixel 5 of row 0 was written as blue 5 × 4 = 20, green 0 × 4 = 0 and red 200.
    EXPECT_NEAR(row[4 * 5 + 0], 20, 6);   // blue
    EXPECT_NEAR(row[4 * 5 + 1], 0, 6);    // green
    EXPECT_NEAR(row[4 * 5 + 2], 200, 6);  // red
    JpegReadDestroy(r);  // lines left unread: quiet
}

TEST(JpegStream, TheSizeIsRefusedFromTheHeaderBeforeAnyDecoding) {
    const std::string file = encode(40, 20);
    JpegReadLimits limits;
    // One less than the picture's width refuses it, and 40 further down accepts it, so the limit
    // itself is still allowed.
    limits.max_width = 39;
    JpegInfo* r = JpegReadCreate(file.data(), int(file.size()), &limits);
    EXPECT_EQ(r->error, kJpegTooLarge);
    EXPECT_EQ(r->output_width, 0);
    std::vector<unsigned char> row(160);
    // A refused reader gives no lines, but it still has to be destroyed.
    EXPECT_EQ(JpegReadScanline(r, row.data()), 1);
    JpegReadDestroy(r);
    limits.max_width = 40;
    limits.header_only = true;
    r = JpegReadCreate(file.data(), int(file.size()), &limits);
    EXPECT_EQ(r->error, kJpegFine);
    EXPECT_EQ(r->output_width, 40);
    EXPECT_EQ(r->output_height, 20);
    EXPECT_EQ(JpegReadScanline(r, row.data()), 1) << "nothing is decoded for the size alone";
    JpegReadDestroy(r);
}

TEST(JpegStream, AFileEndingEarlyIsPaddedAndAnEmptyOneIsFatal) {
    for (bool progressive : {false, true}) {
        const std::string file = encode(64, 64, {}, 0.9f, progressive);
        // Cut inside the picture's data: halfway from the first scan to the end.
        const size_t scan = file.find("\xFF\xDA");
        ASSERT_NE(scan, std::string::npos);
        const std::string cut = file.substr(0, scan + (file.size() - scan) / 2);
        JpegInfo* r = JpegReadCreate(cut.data(), int(cut.size()));
        ASSERT_EQ(r->error, kJpegFine);
        std::vector<unsigned char> row(size_t(r->row_bytes));
        int lines = 0;
        while (JpegReadScanline(r, row.data()) == 0) ++lines;
        EXPECT_EQ(lines, 64) << "the rest decoded from the supplied end of image";
        // Padding yields the full 64 lines, so the line count cannot show the damage; this flag
        // does.
        EXPECT_TRUE(r->data_lost);
        JpegReadDestroy(r);
    }
    // Cut inside its profile: the source's filler is no profile, and the header is not whole.
    const std::string with_profile = encode(16, 8, bytes(5000, 3));
    const std::string cut = with_profile.substr(0, with_profile.find("ICC_PROFILE") + 2000);
    // Limits are passed so that a profile would be collected if a whole one were there.
    JpegReadLimits collect;
    JpegInfo* r = JpegReadCreate(cut.data(), int(cut.size()), &collect);
    EXPECT_EQ(r->error, kJpegFatal);
    const unsigned char* data = nullptr;
    size_t size = 0;
    EXPECT_EQ(JpegReadGetColorProfileBuffer(r, &data, &size), 0);
    JpegReadDestroy(r);
    r = JpegReadCreate("", 0);
    EXPECT_EQ(r->error, kJpegFatal);
    JpegReadDestroy(r);
    const std::string text = "not a picture at all";
    r = JpegReadCreate(text.data(), int(text.size()));
    EXPECT_EQ(r->error, kJpegFatal);
    JpegReadDestroy(r);
}

// A stream that takes so many bytes and then fails, as a full disk does.
class FullBuffer : public std::streambuf {
public:
    // The room counts for the whole life of the buffer, not for one write.
    explicit FullBuffer(size_t room) : room_(room) {}
    std::string taken;

protected:
    // Takes what still fits and returns that count. An ostream sets its bad bit when fewer
    // characters are taken than it offered, and that is how the writer can learn of the failure.
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        const std::streamsize k = std::min<std::streamsize>(n, std::streamsize(room_ - taken.size()));
        taken.append(s, size_t(k));
        return k;
    }
    // The buffer sets up no put area, so single characters arrive here and are refused as well.
    int_type overflow(int_type) override { return traits_type::eof(); }

private:
    size_t room_;
};

TEST(JpegStream, AFailingDestinationFailsTheLineOrTheTrailerNeverQuietly) {
    const std::vector<unsigned char> rows = pattern(256, 256);
    // Room for a few buffers: a line's write fails. Room for all but the end: the trailer fails.
    const size_t whole = encode(256, 256).size();
    for (size_t room : {size_t(100), whole - 10}) {
        FullBuffer buffer(room);
        std::ostream out(&buffer);
        JpegInfo* w = JpegWriteCreate(nullptr, &out, 256, 256, 3, kJpegRGB, false, 0.9f, 0, 72, 0, nullptr);
        ASSERT_EQ(w->error, kJpegFine);
        bool all = true;
        for (int y = 0; y < 256; ++y) all = JpegWriteScanline(w, rows.data() + size_t(y) * 1024) == 0 && all;
        // Only the one bit is tested, as other bits may be set beside it. With 10 bytes too few,
        // the failure comes at the very end of the file.
        EXPECT_NE(JpegWriteDestroy(w) & kJpegWriteUnfinished, 0) << room;
    }
    // Lines left unwritten make no whole file either.
    std::ostringstream out;
    JpegInfo* w = JpegWriteCreate(nullptr, &out, 16, 16, 3, kJpegRGB, false, 0.9f, 0, 72, 0, nullptr);
    // One line of 16 is written to a stream that works, so the missing lines alone make the result
    // unfinished.
    EXPECT_EQ(JpegWriteScanline(w, rows.data()), 0);
    EXPECT_EQ(JpegWriteDestroy(w), kJpegWriteUnfinished);
}

TEST(JpegStream, AWriterRefusesWhatItCannotWrite) {
    std::ostringstream out;
    // In turn: no width, four components called RGB, and a negative height.
    for (auto args : {std::vector<int>{0, 8, 3, kJpegRGB}, {8, 8, 4, kJpegRGB}, {8, -1, 1, kJpegGrey}}) {
        JpegInfo* w = JpegWriteCreate(nullptr, &out, args[0], args[1], args[2], args[3], false, 0.5f, 0, 72, 0, nullptr);
        EXPECT_EQ(w->error, kJpegFatal);
        EXPECT_EQ(JpegWriteDestroy(w), kJpegWriteUnfinished);
    }
    JpegInfo* w = JpegWriteCreate(nullptr, nullptr, 8, 8, 3, kJpegRGB, false, 0.5f, 0, 72, 0, nullptr);
    EXPECT_EQ(w->error, kJpegFatal) << "no destination";
    JpegWriteDestroy(w);
}

}  // namespace
