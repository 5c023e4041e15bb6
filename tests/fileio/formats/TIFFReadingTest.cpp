// Opening TIFF files: our own files back with their pixels, channel and resolution; files
// ImageMagick and Pillow wrote in every form the reader takes, and those tiffcp rewrote in each
// compression and layout, opened with the pixels the tools read; directories, resolutions and
// damaged or unsupported files each as the reader settles them, refused ones with their alerts.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FormatFixture.h"
#include "color/management/CMDocument.h"
#include "fileio/formats/FormatSupport.h"
#include "fileio/formats/TIFFFiles.h"
#include "fileio/formats/TIFFReading.h"
#include "fileio/formats/TIFFRows.h"

namespace {

// These match the byte helpers of the writer's tests: the low byte comes first here and the high
// byte first in the be pair, with zero bytes kept.
std::string le16(unsigned v) { return std::string{char(v & 255), char((v >> 8) & 255)}; }
std::string le32(unsigned v) { return le16(v & 0xFFFF) + le16(v >> 16); }
std::string be16(unsigned v) { return std::string{char((v >> 8) & 255), char(v & 255)}; }
std::string be32(unsigned v) { return be16(v >> 16) + be16(v & 0xFFFF); }

// A little-endian file of one directory (and a second when given) built from entries; the
// directory's data follows it at offset 8 + 2 + 12 n + 4.
struct Built {
    // Finished entries of 12 bytes, written in the order they were added and not sorted by tag.
    // Tests overwrite one by its index, so the order in which a builder adds them matters.
    std::vector<std::string> entries;
    std::string data;
    void Add(unsigned tag, unsigned type, unsigned count, unsigned value) {
        entries.push_back(le16(tag) + le16(type) + le32(count) + le32(value));
    }
    // The result grows by 12 with each entry, so an offset into the data has to be worked out
    // after the last Add: 110 with eight entries, 122 with nine.
    UInt32 DataAt() const { return UInt32(8 + 2 + 12 * entries.size() + 4); }
    // The next offset counts from the start of the file, and 0 ends the chain. It has a fixed
    // width, so the length is the same whatever is passed.
    std::string Bytes(UInt32 next = 0) const {
        std::string out = "II" + le16(42) + le32(8) + le16(unsigned(entries.size()));
        for (const std::string& e : entries) out += e;
        return out + le32(next) + data;
    }
};

class TIFFReading : public FormatTest {
protected:
    void SetUp() override {
        FormatTest::SetUp();
        DocumentServices s = document_services();
        s.create_cm_document = [] { return new CMDocument; };
        s.destroy_cm_document = [](CMDocument* cm) { delete cm; };
        install_document_services(&s);
    }
    // A refused file comes back as null, and its alert is looked up separately through Alerts().
    canvas* Open(const std::string& path, bool clear_mask_byte = false) {
        std::ifstream in(path, std::ios::binary);
        return Keep(
            open_TIFF(in, TKVStringUTF8(path.c_str()), false, clear_mask_byte, false, true));
    }
    // The listing of an opened document, with the alpha of its channel when it has one.
    static std::string OpenedListing(canvas* doc) {
        // The channel is fetched row by row into a buffer without padding, the same order as the
        // pixels. A document without a channel is listed without alpha, so comparing with a tool's
        // listing that has alpha catches a lost channel as well as wrong values.
        const std::vector<UInt32> px = Pixels(doc);
        std::vector<UInt8> alpha;
        user_mask* m = first_channel(doc);
        if (m) {
            alpha.resize(px.size());
            for (short y = 0; y < doc->height; ++y)
                RIP_pb_get_mask_packed(m->pixels, y, 0, doc->width,
                                       alpha.data() + size_t(y) * size_t(doc->width), false);
        }
        return Listing(doc->width, doc->height, px, m ? alpha.data() : nullptr);
    }
    static UInt32 PixelAt(canvas* doc, int y, int x) {
        // The full pixel list is built again on each call, which is fine for the few pixels looked
        // at in these small pictures.
        return Pixels(doc)[size_t(y) * size_t(doc->width) + size_t(x)];
    }
    // A grey picture of w x h, 8 bits a sample, in one uncompressed strip: sample x + 10 y.
    static Built Grey(unsigned w, unsigned h) {
        // The tests replace entries by the order used here: 2 is the depth, 3 the compression, 4
        // the photometric kind, 5 the strip offset, 6 the samples per pixel and 7 the strip's byte
        // count.
        Built b;
        b.Add(256, 3, 1, w);
        b.Add(257, 3, 1, h);
        b.Add(258, 3, 1, 8);
        b.Add(259, 3, 1, 1);
        b.Add(262, 3, 1, 1);
        b.Add(273, 4, 1, 0);  // set below
        b.Add(277, 3, 1, 1);
        b.Add(279, 4, 1, w * h);
        const UInt32 at = b.DataAt();
        // The strip offset can be settled only now that all eight entries are in. A caller that
        // adds another and needs the pixels must set entry 5 again, because the data then starts
        // 12 bytes later.
        b.entries[5] = le16(273) + le16(4) + le32(1) + le32(at);
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x) b.data += char(x + 10 * y);
        return b;
    }
};

TEST_F(TIFFReading, OurFilesOpenWithTheirPixelsChannelAndResolution) {
    const struct {
        bool channel;
        float resolution;
    } cases[] = {{false, 300.0f}, {true, 72.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        canvas* doc = Picture(45, 67, "ours.tif", c.resolution);
        // The values step by 7 and wrap at 256, so neighbouring pixels differ and a shifted row or
        // column of the channel would show.
        std::vector<UInt8> alpha(45 * 67);
        for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = UInt8(i * 7);
        if (c.channel)
            Channel(doc, [&](int y, int x) { return alpha[size_t(y) * 67 + size_t(x)]; });
        ASSERT_FALSE(create_TIFF(doc, true, false));
        canvas* back = Open(At("ours.tif"));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(OpenedListing(back),
                  Listing(67, 45, Pixels(doc), c.channel ? alpha.data() : nullptr));
        EXPECT_FLOAT_EQ(back->resolution, c.resolution);
        // Unit 1 stands for inches in the document, while the file's own code for inches is 2.
        EXPECT_EQ(back->resolution_unit, 1);
        if (c.channel) {
            // The channel comes back without an active selection, though the selection rectangle
            // spans the whole picture.
            EXPECT_EQ(back->selection_state, 0);
            EXPECT_EQ(back->selection_rect.bottom, 45);
            EXPECT_EQ(back->selection_rect.right, 67);
        }
        // The top byte of the pixels tells the two cases apart: 0 when the alpha went into a
        // channel, 255 when the file had none.
        for (UInt32 p : Pixels(back)) ASSERT_EQ(p >> 24, c.channel ? 0u : 255u);
    }
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(TIFFReading, AnEmbeddedProfileComesBackForTheDocumentToSettle) {
    canvas* doc = Picture(6, 9, "profile.tif");
    std::vector<unsigned char> profile(560);
    // These bytes are a counting pattern and no real profile, so their return unchanged shows that
    // the reader hands them on as found.
    for (size_t i = 0; i < profile.size(); ++i) profile[i] = UInt8(i * 7);
    doc->getCMDoc()->setProfileContent(profile.data(), 560);
    doc->getCMDoc()->embedProfile() = true;
    ASSERT_FALSE(create_TIFF(doc, false, false));
    canvas* back = Open(At("profile.tif"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getCMDoc()->profileBytes(), profile);
    EXPECT_EQ(Pixels(back), Pixels(doc));
}

TEST_F(TIFFReading, FilesImageMagickAndPillowWroteOpenWithTheirPixels) {
    const struct {
        const char* tool;
        const char* kind;
    } kinds[] = {
        {"magick", "tifrgb"},   {"magick", "tiflzw"},     {"magick", "tifpackbits"},
        {"magick", "tifmsb"},   {"magick", "tifgrey"},    {"magick", "tifpalette"},
        {"magick", "tifalpha"}, {"magick", "tifbilevel"}, {"pil", "tifrgb"},
        {"pil", "tiflzw"},      {"pil", "tifpackbits"},   {"pil", "tifgrey"},
        {"pil", "tifpalette"},  {"pil", "tifalpha"},      {"pil", "tifbilevel"},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(std::string(k.tool) + " " + k.kind);
        const std::string path = At(std::string(k.tool) + "-" + k.kind + ".tif");
        // The tool writes the picture and returns the listing of its pixels, which is what the
        // opened document must match.
        const std::string listing =
            Tool(std::string("write ") + k.tool + " " + k.kind + " " + path);
        ASSERT_EQ(listing.find("missing"), std::string::npos) << listing;
        // Alerts are cleared for each file, so the check at the end of the loop speaks for this
        // one alone.
        calls.alerts.clear();
        canvas* doc = Open(path);
        ASSERT_NE(doc, nullptr) << listing;
        const std::string kind(k.kind);
        // A palette picture gets a channel too, covered throughout: a palette has no
        // transparency.
        if (kind == "tifpalette") {
            user_mask* m = first_channel(doc);
            ASSERT_NE(m, nullptr);
            std::vector<UInt8> row(size_t(doc->width));
            // Row 3 stands for the whole channel here. The tool's listing has no alpha for a
            // palette picture, so the pixels are compared without the channel below.
            RIP_pb_get_mask_packed(m->pixels, 3, 0, doc->width, row.data(), false);
            EXPECT_EQ(row, std::vector<UInt8>(row.size(), 255));
            EXPECT_EQ(Listing(doc->width, doc->height, Pixels(doc)), listing);
        } else {
            EXPECT_EQ(OpenedListing(doc), listing);
        }
        EXPECT_TRUE(Alerts().empty());
    }
}

// A palette picture saved with its channel as the fourth sample is opaque to other readers,
// whether the file's palette had 16 colours or 256, and with either fourth-byte option.
TEST_F(TIFFReading, APalettePictureSavedWithItsChannelReadsOpaqueElsewhere) {
    for (const char* kind : {"tifpalette16", "tifpalette"}) {
        for (const bool clear_mask_byte : {false, true}) {
            SCOPED_TRACE(std::string(kind) + (clear_mask_byte ? " clear" : ""));
            const std::string path = At(std::string(kind) + ".tif");
            const std::string listing = Tool(std::string("write magick ") + kind + " " + path);
            ASSERT_EQ(listing.find("missing"), std::string::npos) << listing;
            // The file is opened from the path it will be saved over, so the listing taken
            // beforehand is the only record of the original colours.
            canvas* doc = Open(path, clear_mask_byte);
            ASSERT_NE(doc, nullptr);
            // Saved in its own file's place, with the channel as the fourth sample.
            ASSERT_FALSE(create_TIFF(doc, true, false));
            const std::string read = Tool("read pil " + path + " alpha");
            // An empty string would equal a run of no F's and let the next check pass without
            // testing anything.
            ASSERT_FALSE(AlphaOf(read).empty()) << read;
            // The alpha is written as hex digits, so a run of F's means that each pixel is 255.
            EXPECT_EQ(AlphaOf(read), std::string(AlphaOf(read).size(), 'F'));
            EXPECT_EQ(Tool("read pil " + path), listing);
        }
    }
    EXPECT_TRUE(Alerts().empty());
}

// Grey with an extra sample: BitsPerSample's two values lie in the entry itself (as may
// Compression's). Such files open with the sample as the channel, in each layout tiffcp
// writes and in either byte order; depths that differ are refused as a depth not read.
TEST_F(TIFFReading, GreyWithAlphaOpensWithItsAlphaAsTheChannel) {
    const std::string pil = At("pil-greyalpha.tif"), magick = At("magick-greyalpha.tif");
    const std::string listing = Tool("write pil tifgreyalpha " + pil);
    ASSERT_EQ(listing.find("missing"), std::string::npos) << listing;
    // Both tools must give the same listing, which lets one expected text serve for all five files
    // below.
    ASSERT_EQ(Tool("write magick tifgreyalpha " + magick), listing);
    const struct {
        const char* name;
        const char* tiffcp;  // the options tiffcp rewrites Pillow's file with, or none
        const std::string* path;
    } files[] = {
        {"Pillow", nullptr, &pil},
        {"ImageMagick", nullptr, &magick},
        {"LZW with differences", "-c lzw:2 -r 4", &pil},
        {"PackBits", "-c packbits -r 3", &pil},
        {"big-endian", "-B -c none", &pil},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        std::string path = *f.path, said;
        if (f.tiffcp) {
            path = At("copied.tif");
            // With the last copy gone, a tiffcp run that writes nothing cannot pass by leaving the
            // earlier file to be opened.
            std::remove(path.c_str());
            said = Run(std::string("/usr/bin/tiffcp ") + f.tiffcp + " " + pil + " " + path + " 2>&1");
            ASSERT_EQ(said.find("failed"), std::string::npos) << said;
        }
        calls.alerts.clear();
        canvas* doc = Open(path);
        ASSERT_NE(doc, nullptr) << said;
        EXPECT_EQ(OpenedListing(doc), listing);
        EXPECT_TRUE(Alerts().empty());
    }
    // Laid by hand: min-is-white, two SHORTs of Compression in the entry, grey then alpha.
    auto grey_alpha = [](unsigned photometric, unsigned second_depth) {
        Built b;
        b.Add(256, 3, 1, 2);
        b.Add(257, 3, 1, 1);
        // Two SHORTs share the value field with the first in the low half: depths 8 and 8 give
        // 0x00080008, and 8 and 16 give 0x00100008. Reading the field as an offset would look far
        // past the end of the file.
        b.Add(258, 3, 2, 8 | second_depth << 16);
        b.Add(259, 3, 2, 1 | 1 << 16);
        b.Add(262, 3, 1, photometric);
        b.Add(273, 4, 1, 0);
        b.Add(277, 3, 1, 2);
        b.Add(279, 4, 1, 4);
        // The 2 marks the extra sample as alpha that has not been multiplied into the grey.
        b.Add(338, 3, 1, 2);
        // All nine entries are in by now, so the data starts at 122; the zero given to entry 5
        // above just held its place.
        b.entries[5] = le16(273) + le16(4) + le32(1) + le32(b.DataAt());
        // Two pixels of two bytes: grey 30 with alpha C0, then grey F0 with alpha 40.
        b.data = std::string("\x30\xC0\xF0\x40", 4);
        return b.Bytes();
    };
    Write(At("white.tif"), grey_alpha(0, 8));
    calls.alerts.clear();
    canvas* doc = Open(At("white.tif"));
    ASSERT_NE(doc, nullptr);
    // Min-is-white turns over the grey but not the alpha: 255 - 0x30 is CF and 255 - 0xF0 is 0F,
    // while C0 and 40 stay as they were.
    EXPECT_EQ(OpenedListing(doc), "2 1\nCFCFCFC00F0F0F40\n");
    Write(At("depths.tif"), grey_alpha(1, 16));
    EXPECT_EQ(Open(At("depths.tif")), nullptr);
    EXPECT_EQ(Alerts(), std::vector<short>{kTIFFDepthAlert});
}

TEST_F(TIFFReading, ASixteenBitFileImageMagickWroteIsRefusedWithTheDepthAlert) {
    const std::string path = At("magick-tif16.tif");
    const std::string listing = Tool("write magick tif16 " + path);
    ASSERT_EQ(listing.find("missing"), std::string::npos) << listing;
    calls.alerts.clear();
    // The depth is refused outright: no document comes back and the user gets the one alert.
    EXPECT_EQ(Open(path), nullptr);
    EXPECT_EQ(Alerts(), std::vector<short>{kTIFFDepthAlert});
}

TEST_F(TIFFReading, ASeparatedFileOpensInRGBByTheFormulaWhileNoSeparationTablesLoad) {
    const std::string path = At("cmyk.tif");
    const std::string listing = Tool("write pil tifcmyk " + path);
    ASSERT_EQ(listing.find("missing"), std::string::npos) << listing;
    canvas* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    // The listing starts with the width and height, followed by one word for each row.
    std::istringstream rows(listing);
    int w = 0, h = 0;
    rows >> w >> h;
    ASSERT_EQ(doc->width, w);
    ASSERT_EQ(doc->height, h);
    const std::vector<UInt32> px = Pixels(doc);
    for (int y = 0; y < h; ++y) {
        std::string line;
        rows >> line;
        for (int x = 0; x < w; ++x) {
            // Each pixel takes eight hex digits, cyan first and black last, so pixel 2 starts at
            // digit 16.
            const UInt32 cmyk = UInt32(std::stoul(line.substr(size_t(x) * 8, 8), nullptr, 16));
            UInt32 want = 0;
            // The expected colour comes from the formula itself, pixel by pixel. The top byte is
            // then set to 255, since the file has no channel.
            make_RGB_pixel_from_CMYK(&want, int(cmyk >> 24), int((cmyk >> 16) & 255),
                                     int((cmyk >> 8) & 255), int(cmyk & 255));
            ASSERT_EQ(px[size_t(y) * size_t(w) + size_t(x)], want | 0xFF000000u) << x << ", " << y;
        }
    }
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(TIFFReading, FilesTiffcpRewroteOpenInEachCompressionAndLayout) {
    const std::string source = At("source.tif");
    const std::string listing = Tool("write magick tifalpha " + source);
    ASSERT_EQ(listing.find("missing"), std::string::npos) << listing;
    const std::string rgb = At("rgb.tif");
    const std::string rgb_listing = Tool("write magick tifrgb " + rgb);
    const std::string grey = At("grey.tif");
    const std::string grey_listing = Tool("write magick tifgrey " + grey);
    const struct {
        const char* options;
        // Separate planes are tried with plain RGB alone, because planes with an extra sample and
        // planar grey are both refused, as the damaged files below show.
        int source;  // 0 RGB with alpha, 1 RGB, 2 grey
    } forms[] = {
        {"-c none", 0},
        {"-c lzw", 0},
        {"-c lzw:2", 0},
        {"-c packbits", 0},
        {"-c none -r 2", 0},
        {"-c lzw -r 3", 0},
        {"-c none -p separate", 1},
        {"-c lzw -p separate -r 4", 1},
        {"-c lzw:2 -p separate -r 3", 1},
        {"-c packbits -r 1", 2},
        {"-c lzw:2 -r 5", 2},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.options);
        const std::string out = At("copied.tif");
        // Removing the previous form's output keeps a failed rewrite from being hidden by a file
        // that is still there.
        std::remove(out.c_str());
        const std::string said = Run(std::string("/usr/bin/tiffcp ") + f.options + " " +
                                     (f.source == 0   ? source
                                      : f.source == 1 ? rgb
                                                      : grey) +
                                     " " + out + " 2>&1");
        ASSERT_EQ(said.find("failed"), std::string::npos) << said;
        calls.alerts.clear();
        canvas* doc = Open(out);
        ASSERT_NE(doc, nullptr);
        // The expected listing follows the source: RGB with alpha is compared together with its
        // channel, the other two without one.
        EXPECT_EQ(OpenedListing(doc), f.source == 0   ? listing
                                      : f.source == 1 ? rgb_listing
                                                      : grey_listing);
        EXPECT_TRUE(Alerts().empty());
    }
}

TEST_F(TIFFReading, DirectoriesAndResolutionsAreTakenAsTheFileSays) {
    // A thumbnail first: the full image is the second directory.
    {
        Built thumb = Grey(5, 5);
        // Value 1 in this tag marks a reduced-resolution image, which makes the reader pass on to
        // the next directory. The thumbnail's strip offset is left as it was, since its pixels
        // play no part.
        thumb.Add(254, 4, 1, 1);
        Built full = Grey(9, 7);
        const std::string first = thumb.Bytes();
        // The second directory follows the first file's bytes; offsets moved by its length.
        Built moved = full;
        // The second directory moves from offset 8 to the end of the first part. That part is 122
        // + 25 = 147 bytes long, so everything moves by 139 and the grey data goes from 110 to
        // 249.
        const UInt32 base = UInt32(first.size()) - 8;
        moved.entries[5] = le16(273) + le16(4) + le32(1) + le32(full.DataAt() + base);
        // The second picture's header is cut off, as the file has just the one at its start.
        std::string second = moved.Bytes().substr(8);
        // The first part is built again with the next offset filled in; its length has not
        // changed, so the offset still points at its end.
        std::string file = thumb.Bytes(UInt32(first.size()));
        file += second;
        Write(At("thumb.tif"), file);
        canvas* doc = Open(At("thumb.tif"));
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->width, 9);
        EXPECT_EQ(doc->height, 7);
        // Row 2, column 3 holds 3 + 10 x 2 = 23, repeated in red, green and blue; the thumbnail's
        // size or a wrong offset would give something else.
        EXPECT_EQ(PixelAt(doc, 2, 3), 0xFF000000u | 23u * 0x010101u);
    }
    const struct {
        UInt32 numerator, denominator;
        unsigned unit;
        float resolution;
        short unit_after;
    } cases[] = {{725, 10, 2, 72.0f, 1}, {300, 1, 3, 762.0f, 2}, {5, 0, 2, 72.0f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.numerator);
        Built b = Grey(6, 6);
        b.Add(282, 5, 1, 0);
        b.Add(296, 3, 1, c.unit);
        const UInt32 at = b.DataAt();
        // The fraction lies behind the 36 grey bytes, and the strip offset has to be set again
        // because two entries were added. With ten entries the grey starts at 134 and the fraction
        // at 170.
        b.entries[8] = le16(282) + le16(5) + le32(1) + le32(at + 36);
        b.entries[5] = le16(273) + le16(4) + le32(1) + le32(at);
        b.data += le32(c.numerator) + le32(c.denominator);
        Write(At("res.tif"), b.Bytes());
        canvas* doc = Open(At("res.tif"));
        ASSERT_NE(doc, nullptr);
        EXPECT_NEAR(doc->resolution, c.resolution, 0.01);
        EXPECT_EQ(doc->resolution_unit, c.unit_after);
    }
    // Big-endian, bilevel WhiteIsZero: bits of 0 are white.
    std::string be = "MM" + be16(42) + be32(8) + be16(6);
    auto e = [](unsigned tag, unsigned type, unsigned value) {
        // A big-endian SHORT has to be followed by its two zero bytes; written as a long, its
        // value would land in the wrong half of the field.
        return be16(tag) + be16(type) + be32(1) + (type == 3 ? be16(value) + be16(0) : be32(value));
    };
    // Six entries put the data at 86. Compression, rows per strip and the strip's byte count are
    // left out, so the reader has to manage without them.
    be += e(256, 3, 16) + e(257, 3, 2) + e(258, 3, 1) + e(262, 3, 0) + e(273, 4, 8 + 2 + 72 + 4) +
          e(277, 3, 1) + be32(0);
    // Each row of 16 pixels takes two bytes, highest bit first. Row 0 has four white pixels, four
    // black and eight white; row 1 has nine black and seven white, so the colour turns at column
    // 9.
    be += std::string{char(0x0F), char(0x00), char(0xFF), char(0x80)};
    Write(At("be.tif"), be);
    canvas* doc = Open(At("be.tif"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(PixelAt(doc, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(PixelAt(doc, 0, 4), 0xFF000000u);
    EXPECT_EQ(PixelAt(doc, 1, 0), 0xFF000000u);
    EXPECT_EQ(PixelAt(doc, 1, 9), 0xFFFFFFFFu);
    EXPECT_TRUE(Alerts().empty());
}

// Samples past the one the channel takes are passed over after a caution: the file still opens.
TEST_F(TIFFReading, SamplesPastTheChannelAreSkippedAfterACaution) {
    // Being static, the vector can be used by a lambda that captures nothing; it also outlives a
    // run, hence the clear.
    static std::vector<short> cautions;
    cautions.clear();
    DocumentServices s = document_services();
    s.caution_alert = [](short n) -> short {
        cautions.push_back(n);
        // The caution is answered with 1, and after that answer the reading goes on.
        return 1;
    };
    install_document_services(&s);
    Built b = Grey(3, 2);
    // The entries are replaced and none is added, so the data still starts at 110 and the strip
    // offset set by Grey holds.
    b.entries[4] = le16(262) + le16(3) + le32(1) + le32(2);  // RGB
    b.entries[6] = le16(277) + le16(3) + le32(1) + le32(5);  // red, green, blue, alpha and one more
    b.entries[7] = le16(279) + le16(4) + le32(1) + le32(3 * 2 * 5);
    b.data.clear();
    // Six pixels of five bytes, the last always 0x77. If that byte were not passed over, the next
    // pixel would take it as its red and all later ones would slip further.
    for (int i = 0; i < 6; ++i) b.data += std::string{char(0x10 + i), char(0x20 + i), char(0x30 + i), char(0x40 + i), char(0x77)};
    Write(At("five.tif"), b.Bytes());
    canvas* doc = Open(At("five.tif"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(cautions, std::vector<short>{kTIFFExtraSamplesAlert});
    EXPECT_TRUE(Alerts().empty());
    // Row 1, column 2 is pixel 5, so its colour is 15 25 35. The top byte is masked off because
    // the channel affects it.
    EXPECT_EQ(PixelAt(doc, 1, 2) & 0xFFFFFF, 0x152535u);
    ASSERT_NE(first_channel(doc), nullptr);
}

TEST_F(TIFFReading, DamagedAndUnsupportedFilesAreRefusedWithTheirAlerts) {
    // Starts from a good 8 x 8 grey picture and changes a single tag, so the alert can be put down
    // to that tag. A tag the picture already has is replaced in place, as a second entry with the
    // same tag would leave two values in the directory; a new one is added at the end.
    auto with = [](unsigned tag, unsigned type, unsigned value) {
        Built b = Grey(8, 8);
        bool found = false;
        for (std::string& e : b.entries)
            if (e.substr(0, 2) == le16(tag)) {
                e = le16(tag) + le16(type) + le32(1) + le32(value);
                found = true;
            }
        if (!found) b.Add(tag, type, 1, value);
        return b.Bytes();
    };
    Built cut = Grey(8, 8);
    // The strip is still plain grey bytes, so the directory reads well and the fault comes out
    // when the strip is decoded.
    cut.entries[3] = le16(259) + le16(3) + le32(1) + le32(5);  // LZW strip of grey bytes
    Built predictor = cut;
    // Predictor 3 is the floating-point one, added to the LZW file. It is refused as a
    // compression, before the bad strip could bring up the decode alert.
    predictor.Add(317, 3, 1, 3);
    const struct {
        const char* name;
        std::string bytes;
        short alert;
    } cases[] = {
        {"header", "IX" + Grey(8, 8).Bytes().substr(2), kTIFFHeaderAlert},
        {"version", "II" + le16(43) + Grey(8, 8).Bytes().substr(4), kTIFFHeaderAlert},
        {"short", "II*", kTIFFHeaderAlert},
        {"only a thumbnail", with(254, 4, 1), kTIFFNoImageAlert},
        {"rows per strip of 0", with(278, 4, 0), kTIFFNoImageAlert},
        {"too wide", with(256, 4, 70000), kTIFFNoImageAlert},
        {"JPEG", with(259, 3, 7), kTIFFCompressionAlert},
        {"two-bit runs", with(259, 3, 32865), kTIFFTwoBitAlert},
        {"floating-point predictor", predictor.Bytes(), kTIFFCompressionAlert},
        {"CIELab", with(262, 3, 8), kTIFFPhotometricAlert},
        {"sixteen bits", with(258, 3, 16), kTIFFDepthAlert},
        {"planar grey", with(284, 3, 2), kTIFFPlanarAlert},
        {"palette without a map", with(262, 3, 3), kTIFFNoImageAlert},
        {"strip offsets past the end", with(273, 4, 0x7FFFFFF0), kTIFFDecodeAlert},
        {"LZW strip that is no LZW", cut.Bytes(), kTIFFDecodeAlert},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calls.alerts.clear();
        Write(At("bad.tif"), c.bytes);
        EXPECT_EQ(Open(At("bad.tif")), nullptr);
        // The whole list is compared, so a second alert for the same file would fail as much as a
        // wrong one.
        EXPECT_EQ(Alerts(), std::vector<short>{c.alert});
    }
    // Planes with an extra sample are refused rather than read mixed up.
    const std::string source = At("alpha.tif"), planar = At("planar.tif");
    Tool("write magick tifalpha " + source);
    Run("/usr/bin/tiffcp -p separate " + source + " " + planar + " 2>&1");
    calls.alerts.clear();
    EXPECT_EQ(Open(planar), nullptr);
    EXPECT_EQ(Alerts(), std::vector<short>{kTIFFPlanarAlert});
}

// A file half written or read is of no use: the save and the read report their progress row by
// row without offering a cancel, so a user asking to stop is not taken up (and the request is
// left waiting) and every row is done.
TEST_F(TIFFReading, TheSaveAndTheReadReportEveryRowWithoutTakingACancel) {
    RecordProgress();
    canvas* doc = Picture(30, 12, "busy.tif");
    // The save has to come first, since the read opens the file it wrote.
    for (bool save : {true, false}) {
        SCOPED_TRACE(save ? "the save" : "the read");
        // The record is emptied before each direction, otherwise the save's rows would be counted
        // with the read's.
        progress_seen = {};
        if (save) {
            EXPECT_FALSE(create_TIFF(doc, false, false));
        } else {
            canvas* back = Open(At("busy.tif"));
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(OpenedListing(back), Listing(12, 30, Pixels(doc)));
        }
        // No report may offer a cancel, and the 30 reports without one match the picture's 30
        // rows, not its 12 columns.
        EXPECT_EQ(progress_seen.cancellable, 0);
        EXPECT_EQ(progress_seen.uncancelled.size(), 30u);
    }
}

}  // namespace
