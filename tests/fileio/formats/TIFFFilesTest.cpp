// The TIFF writer and size probe: the bytes of small files against the layout built by hand,
// every file written read back by libtiff (and tiffinfo and tiffcp) with the same size, pixels
// and fourth sample and by ImageMagick and Pillow with the same size and pixels, and the probe
// walking directory chains of either byte order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FormatFixture.h"
#include "color/management/CMDocument.h"
#include "fileio/formats/FormatSupport.h"
#include "fileio/formats/TIFFFiles.h"

#if LUMIVAR_HAVE_LIBTIFF
#include <tiffio.h>
#endif

namespace {

// The braces build the string from two chars, so a zero byte is kept as data; the low byte goes
// first, and 300 becomes 2C 01.
std::string le16(unsigned v) { return std::string{char(v & 255), char((v >> 8) & 255)}; }
std::string le32(unsigned v) { return le16(v & 0xFFFF) + le16(v >> 16); }
std::string be16(unsigned v) { return std::string{char((v >> 8) & 255), char(v & 255)}; }
std::string be32(unsigned v) { return be16(v >> 16) + be16(v & 0xFFFF); }
// An entry is 12 bytes. Writing the value as a little-endian long puts a SHORT in the first two
// bytes of the field, where TIFF wants it; when the values need more than four bytes, the caller
// passes their file offset instead.
std::string entry(unsigned tag, unsigned type, unsigned count, unsigned value) {
    return le16(tag) + le16(type) + le32(count) + le32(value);
}

class TIFFFiles : public FormatTest {
protected:
    void SetUp() override {
        // The base set-up runs first; the services are then taken as they stand and just the pair
        // that makes and frees colour documents is replaced. The two must match, since what new
        // makes here delete has to free.
        FormatTest::SetUp();
        DocumentServices s = document_services();
        s.create_cm_document = [] { return new CMDocument; };
        s.destroy_cm_document = [](CMDocument* cm) { delete cm; };
        install_document_services(&s);
    }
    static void Size(const std::string& path, short& h, short& w) {
        std::ifstream in(path, std::ios::binary);
        read_TIFF_size(in, &h, &w);
    }
};

TEST_F(TIFFFiles, AHundredByFiftyPictureIsOneStripAfterFourteenEntries) {
    canvas* doc = Picture(50, 100, "one.tif", 300.0f);
    ASSERT_FALSE(create_TIFF(doc, true, false));  // no channel: three samples all the same
    // The directory takes 2 + 14 x 12 + 4 bytes from offset 8 and so ends at 182. The two
    // resolutions fill 182 to 198, the three sample sizes 198 to 204 and the strip's offset and
    // count 204 to 212, where the pixels begin.
    std::string want = "II" + le16(42) + le32(8) + le16(14);
    // With one strip its offset (212) and count (15000 = 50 x 100 x 3) are the entry values
    // themselves, yet the same two numbers are expected again after the sample sizes. Rows per
    // strip stays 106 although the picture has just 50 rows.
    want += entry(254, 4, 1, 0) + entry(256, 3, 1, 100) + entry(257, 3, 1, 50) +
            entry(258, 3, 3, 198) + entry(259, 3, 1, 1) + entry(262, 3, 1, 2) +
            entry(273, 4, 1, 212) + entry(277, 3, 1, 3) + entry(278, 4, 1, 106) +
            entry(279, 4, 1, 15000) + entry(282, 5, 1, 182) + entry(283, 5, 1, 190) +
            entry(284, 3, 1, 1) + entry(296, 3, 1, 2) + le32(0);
    // 300 dots an inch is the fraction 3000000 / 10000, once across and once down.
    want += le32(3000000) + le32(10000) + le32(3000000) + le32(10000);
    want += le16(8) + le16(8) + le16(8) + le32(212) + le32(15000);
    ASSERT_EQ(want.size(), 212u);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) {
            const UInt32 p = Pattern(y, x);
            want += std::string{char((p >> 16) & 255), char((p >> 8) & 255), char(p & 255)};
        }
    EXPECT_EQ(Bytes(At("one.tif")), want);
    short h = 0, w = 0;
    Size(At("one.tif"), h, w);
    EXPECT_EQ(h, 50);
    EXPECT_EQ(w, 100);
}

TEST(TIFFLayouts, StripsFollowTheRowLength) {
    const struct {
        long width, height;
        bool alpha;
        // The expected rows per strip are the most that keep a strip within 32000 bytes, and at
        // least one: 66 rows of 480 bytes make 31680 and a 67th would pass the limit, while a row
        // of 80000 bytes still gets a strip to itself. For 300 rows that gives four strips of 66
        // and a last one of 36.
        UInt32 rows_per_strip, strips, last_count;
    } cases[] = {
        {120, 300, true, 66, 5, 36 * 480},  // the last strip partial
        {8000, 3, false, 1, 3, 24000},      // a row longer than half a strip
        {20000, 2, true, 1, 2, 80000},      // a row longer than a 16-bit count holds
        {7, 1, false, 1523, 1, 21},
    };
    for (const auto& c : cases) {
        const TIFFLayout l = tiff_layout(c.width, c.height, c.alpha, 0);
        EXPECT_EQ(l.rows_per_strip, c.rows_per_strip);
        EXPECT_EQ(l.strips, c.strips);
        EXPECT_EQ(l.strip_counts.back(), c.last_count);
        // The 30 is header 8, entry count 2, next offset 4 and two resolutions 16; after them come
        // 2 bytes a sample and, for each strip, 4 of offset and 4 of count.
        EXPECT_EQ(l.data_offset, 30 + 12 * 14 + 2 * l.sample_count + 8 * l.strips);
        // The end of the last strip must fall exactly one picture's worth of bytes after the data
        // starts, so a gap or an overlap between strips shows up here.
        EXPECT_EQ(l.strip_offsets.back() + l.strip_counts.back(),
                  l.data_offset + UInt32(c.width * c.height) * l.sample_count);
    }
}

TEST_F(TIFFFiles, AnEmbeddedProfileIsTheFifteenthEntryBeforeTheSampleSizes) {
    canvas* doc = Picture(4, 4, "profile.tif");
    std::vector<unsigned char> profile(560);
    // Multiplying by 7 runs through all 256 byte values before repeating, so a profile written one
    // byte out of place cannot compare equal.
    for (size_t i = 0; i < profile.size(); ++i) profile[i] = UInt8(i * 7);
    doc->getCMDoc()->setProfileContent(profile.data(), 560);
    doc->getCMDoc()->embedProfile() = true;
    ASSERT_FALSE(create_TIFF(doc, false, false));
    const std::string bytes = Bytes(At("profile.tif"));
    // The file should be 832 bytes long. Checking the length first keeps the substr calls below
    // from starting past the end, which would throw.
    ASSERT_GT(bytes.size(), 800u);
    EXPECT_EQ(bytes.substr(8, 2), le16(15));
    // The profile's tag is the highest, so it comes last in the ascending order TIFF asks for. The
    // extra entry moves the directory's end from 182 to 194; 16 bytes of resolutions follow, which
    // puts the profile at 210 and the sample sizes at 770.
    EXPECT_EQ(bytes.substr(10 + 12 * 14, 12), entry(34675, 7, 560, 210));
    EXPECT_EQ(bytes.substr(210, 560), std::string(profile.begin(), profile.end()));
    EXPECT_EQ(bytes.substr(770, 6), le16(8) + le16(8) + le16(8));
    // The content stays set and just the flag changes, so the flag alone decides whether the entry
    // is written.
    doc->getCMDoc()->embedProfile() = false;
    ASSERT_FALSE(create_TIFF(doc, false, false));
    EXPECT_EQ(Bytes(At("profile.tif")).substr(8, 2), le16(14));
}

#if LUMIVAR_HAVE_LIBTIFF
// The file's RGB samples and fourth samples as libtiff reads them, row by row.
bool ReadWithLibtiff(const std::string& path, UInt32& w, UInt32& h, std::vector<UInt8>& samples,
                     uint16_t& spp) {
    // The handler belongs to the whole process, so libtiff's warnings stay off for later tests
    // too.
    TIFFSetWarningHandler(nullptr);
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t) return false;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    // The defaulted call gives 1 when the file lacks the tag, where the plain one would leave spp
    // as the caller set it.
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    // This holds one byte a sample with the samples of a pixel together, the form the writer uses;
    // wider samples would overrun it.
    samples.assign(size_t(w) * h * spp, 0);
    bool ok = true;
    // A row that fails ends the loop, and the file is still closed before the result goes back.
    for (UInt32 y = 0; y < h && ok; ++y)
        ok = TIFFReadScanline(t, samples.data() + size_t(y) * w * spp, y, 0) == 1;
    TIFFClose(t);
    return ok;
}

TEST_F(TIFFFiles, LibtiffReadsTheSamplesAndTheChannelAsWritten) {
    // The sizes cover several strips with a partial last one, one strip filled exactly (31 rows of
    // 1028 bytes), three samples without a channel, and rows of 65528 bytes that each need a
    // strip.
    const struct {
        short h, w;
        bool channel, inverted;
    } cases[] = {{300, 120, true, false},
                 {31, 257, true, true},
                 {50, 100, false, false},
                 {2, 16382, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.w);
        canvas* doc = Picture(c.h, c.w, "lib.tif", 96.0f);
        if (c.channel)
            Channel(doc, [](int y, int x) { return (x * 3 + y * 5) & 255; })->view_masked =
                c.inverted;
        ASSERT_FALSE(create_TIFF(doc, true, false));
        UInt32 w = 0, h = 0;
        uint16_t spp = 0;
        std::vector<UInt8> samples;
        ASSERT_TRUE(ReadWithLibtiff(At("lib.tif"), w, h, samples, spp));
        ASSERT_EQ(w, UInt32(c.w));
        ASSERT_EQ(h, UInt32(c.h));
        ASSERT_EQ(spp, c.channel ? 4 : 3);
        // A single flag gathers the comparison, so a wrong file gives one failure instead of one
        // for each pixel.
        bool same = true;
        for (int y = 0; y < c.h && same; ++y)
            for (int x = 0; x < c.w && same; ++x) {
                const UInt8* s = samples.data() + (size_t(y) * size_t(c.w) + size_t(x)) * spp;
                const UInt32 p = Pattern(y, x);
                const int v = (x * 3 + y * 5) & 255;
                // An inverted channel is stored as 255 - v, so a value of 10 is read back as 245.
                same = s[0] == UInt8(p >> 16) && s[1] == UInt8(p >> 8) && s[2] == UInt8(p) &&
                       (!c.channel || s[3] == (c.inverted ? 255 - v : v));
            }
        EXPECT_TRUE(same);
        if (c.w < 1000) {
            std::vector<UInt32> want(size_t(c.w) * size_t(c.h));
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x)
                    want[size_t(y) * size_t(c.w) + size_t(x)] = Pattern(y, x);
            const std::string listing = Listing(c.w, c.h, want);
            for (const char* tool : {"magick", "pil"})
                EXPECT_EQ(Tool(std::string("read ") + tool + " " + At("lib.tif")), listing) << tool;
        }
        const std::string info = Run("tiffinfo " + At("lib.tif") + " 2>&1");
        EXPECT_NE(info.find("Image Width: " + std::to_string(c.w) +
                            " Image Length: " + std::to_string(c.h)),
                  std::string::npos)
            << info;
        // libtiff warns that the fourth sample is not said to be alpha, which it is left to be.
        const std::string copied_out =
            Run("tiffcp -c lzw " + At("lib.tif") + " " + At("copy.tif") + " 2>&1");
        // Leaving off the first letter matches both "Error" and "error".
        EXPECT_EQ(copied_out.find("rror"), std::string::npos) << copied_out;
        EXPECT_EQ(copied_out.find("failed"), std::string::npos) << copied_out;
        UInt32 w2 = 0, h2 = 0;
        uint16_t spp2 = 0;
        std::vector<UInt8> copied;
        ASSERT_TRUE(ReadWithLibtiff(At("copy.tif"), w2, h2, copied, spp2));
        // LZW loses nothing, so the copy must hold the very same samples, the fourth one included.
        EXPECT_EQ(copied, samples);
    }
}
#endif

TEST_F(TIFFFiles, TheProbeTakesTheFirstFullImageInEitherByteOrder) {
    // Big-endian: a reduced-resolution image of 8 x 6, then the full one of 300 x 200.
    std::string be = "MM" + be16(42) + be32(8);
    // The first directory takes 2 + 3 x 12 + 4 = 42 bytes from offset 8, so the next one is at 50.
    // A big-endian SHORT fills the front of its value field, hence the zero pair after it.
    be += be16(3) + be16(254) + be16(4) + be32(1) + be32(1) + be16(256) + be16(3) + be32(1) +
          be16(8) + be16(0) + be16(257) + be16(3) + be32(1) + be16(6) + be16(0) + be32(50);
    // The width is a SHORT and the height a LONG here, so the probe has to go by each entry's
    // type.
    be += be16(3) + be16(254) + be16(4) + be32(1) + be32(0) + be16(256) + be16(3) + be32(1) +
          be16(300) + be16(0) + be16(257) + be16(4) + be32(1) + be32(200) + be32(0);
    // A chain that comes back to its first directory, none of them a full image.
    std::string loop = "II" + le16(42) + le32(8) + le16(1) + entry(254, 4, 1, 1) + le32(8);
    const struct {
        const char* name;
        std::string bytes;
        short h, w;
    } cases[] = {
        {"be.tif", be, 200, 300},
        {"loop.tif", loop, 0, 0},
        {"short.tif", be.substr(0, 30), 0, 0},
        {"version.tif", "II" + le16(43) + le32(8), 0, 0},
        {"none.tif", "not a picture at all", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(At(c.name), c.bytes);
        // Starting from 1 shows that the probe itself sets both sizes to 0 when it finds no image.
        short h = 1, w = 1;
        Size(At(c.name), h, w);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(w, c.w);
    }
}

TEST_F(TIFFFiles, AnEmptyDocumentIsNotSaved) {
    canvas* doc = Picture(2, 2, "none.tif");
    doc->height = 0;
    // True means the save failed, the reverse of the ASSERT_FALSE on good saves above; the user
    // gets a single alert.
    EXPECT_TRUE(create_TIFF(doc, false, false));
    doc->height = 2;
    EXPECT_EQ(Alerts(), std::vector<short>{kFormatEmptyAlert});
}

}  // namespace
