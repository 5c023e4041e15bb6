// Targa, PCX and BMP pictures: the bytes written against files built by hand from the formats'
// tables, every file written read back by ImageMagick and Pillow with the same size and pixels,
// files those tools (and a writer of hand-laid layouts) made opened by ours, and damaged files
// refused with their alerts and no document left.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "FormatFixture.h"
#include "LumivarRIPLib/Source/Blend/BlendWide.h"
#include "editing/selection/MaskCommands.h"
#include "fileio/documents/FileKinds.h"
#include "fileio/documents/SavingDocuments.h"
#include "fileio/formats/FlatImageFiles.h"
#include "fileio/formats/FormatSupport.h"

namespace {

// The tests spell out expected or input files byte by byte with small little-endian and header
// helpers, then compare them with what the writers produce or hand them to the readers. Pictures
// come from the fixture's pattern, and a listing of size and hex pixels is the common form in
// which documents, outside tools and hand-laid files are compared. Open registers each document a
// reader returns, so the fixture's TearDown disposes of it even after a failed assertion. Later
// tests go through write_out_file and open_and_read_buffer instead, which need the file kind
// services that the second fixture installs and removes. Two settings outlive a single test and
// have to be put back: the wide path's level and the process's descriptor limit.
std::string le16(unsigned v) { return std::string{char(v & 255), char((v >> 8) & 255)}; }
// Splits the value into two 16-bit halves, low half first. A negative int cast to unsigned keeps
// its two's complement bits, so a height of -8 comes out as F8 FF FF FF.
std::string le32(unsigned v) { return le16(v & 0xFFFF) + le16(v >> 16); }

class FlatImages : public FormatTest {
protected:
    // The stream lives only as long as this call, so the reader has to take what it needs from it
    // before returning. A null result passes through Keep unrecorded, which lets the refusal tests
    // call this too.
    canvas* Open(const std::string& path,
                 canvas* (*reader)(std::istream&, const TKVStringUTF8&, bool, bool),
                 bool clear_mask_byte = false) {
        std::ifstream in(path, std::ios::binary);
        return Keep(reader(in, TKVStringUTF8(path.c_str()), false, clear_mask_byte));
    }
    // Fields add up to 18 bytes: 3 single bytes, the map's first index and length (2 + 2), its
    // entry size (1), a zero origin (2 + 2), width and height (2 + 2), depth and descriptor (1 +
    // 1). Width comes before height here, the reverse of Picture.
    static std::string Header18(int id, int map_type, int type, int first, int length,
                                int entry_bits, int w, int h, int depth, int descriptor) {
        return std::string{char(id), char(map_type), char(type)} + le16(unsigned(first)) +
               le16(unsigned(length)) + char(entry_bits) + le16(0) + le16(0) + le16(unsigned(w)) +
               le16(unsigned(h)) + char(depth) + char(descriptor);
    }
    // The listing of an opened document, with the alpha of its channel when it has one.
    static std::string OpenedListing(canvas* doc) {
        const std::vector<UInt32> px = Pixels(doc);
        std::vector<UInt8> alpha;
        user_mask* m = first_channel(doc);
        // Without a channel the listing has six hex digits a pixel; with one it has eight. A
        // reader that makes a channel where none is expected, or drops one, therefore changes the
        // text even when the colours agree.
        if (m) {
            alpha.resize(px.size());
            for (short y = 0; y < doc->height; ++y)
                RIP_pb_get_mask_packed(m->pixels, y, 0, doc->width,
                                       alpha.data() + size_t(y) * size_t(doc->width), false);
        }
        return Listing(doc->width, doc->height, px, m ? alpha.data() : nullptr);
    }
};

// A row of three pixels takes 9 bytes and is padded to a multiple of four, 12. Three rows make 36,
// and 54 bytes of headers bring the file to 90.
TEST_F(FlatImages, ABMPOfThreeByThreeHasRowsOfTwelveBytesAndNinetyInAll) {
    canvas* doc = Picture(3, 3, "small.bmp", 72.0f);
    ASSERT_FALSE(create_Bitmap(doc, false));
    // The 2835 is the resolution in pixels per metre: 72 / 0.0254 = 2834.6, rounded. The 54 is
    // where the pixel data starts, after a 14-byte file header and the 40-byte info header counted
    // in the next field.
    std::string want = "BM" + le32(90) + le32(0) + le32(54) + le32(40) + le32(3) + le32(3) +
                       le16(1) + le16(24) + le32(0) + le32(36) + le32(2835) + le32(2835) + le32(0) +
                       le32(0);
    // A positive height means rows are stored bottom-up, so row 2 comes first; within a pixel the
    // order is blue, green, red.
    for (int y = 2; y >= 0; --y) {
        for (int x = 0; x < 3; ++x) {
            const UInt32 p = Pattern(y, x);
            want += std::string{char(p & 255), char((p >> 8) & 255), char((p >> 16) & 255)};
        }
        want += std::string(3, '\0');
    }
    EXPECT_EQ(Bytes(At("small.bmp")), want);
}

TEST_F(FlatImages, APCXOfOddWidthPadsEachPlaneToAnEvenLine) {
    canvas* doc = Picture(2, 3, "odd.pcx", 150.4f);
    ASSERT_FALSE(save_PCX(doc, false));
    // The window is stored as inclusive corners, so 3 x 2 pixels appear as a right edge of 2 and a
    // bottom edge of 1. The resolution of 150.4 is expected as the whole number 150, and the 4 is
    // the padded length of one plane's line.
    std::string want = std::string{10, 5, 1, 8} + le16(0) + le16(0) + le16(2) + le16(1) +
                       le16(150) + le16(150) + std::string(48, '\0') + std::string{0, 3} + le16(4) +
                       le16(1) + le16(640) + le16(480) + std::string(54, '\0');
    for (int y = 0; y < 2; ++y) {
        std::vector<UInt8> plain;
        for (int k = 0; k < 3; ++k) {
            // Planes follow one another within a row, red then green then blue: k of 0, 1 and 2
            // shifts by 16, 8 and 0.
            for (int x = 0; x < 3; ++x) plain.push_back(UInt8(Pattern(y, x) >> (16 - 8 * k)));
            plain.push_back(0);
        }
        // A lone byte may need a count in front of it, so twice the input is the worst case. One
        // call encodes all three planes of a row, so a run may cross planes but not rows: in row 0
        // red's padding 0 is followed by green's first 0. The expected bytes use the encoder
        // itself, so this test pins the layout and leaves the packets to PCXRuns.
        std::vector<UInt8> code(plain.size() * 2);
        code.resize(encode_pcx_runs(plain.data(), plain.size(), code.data()));
        want += std::string(code.begin(), code.end());
    }
    EXPECT_EQ(Bytes(At("odd.pcx")), want);
}

// A packet is a count byte with its top two bits set, then the value, which leaves six bits for
// the count. Seventy nines thus become 63 (FF) and 7 (C7). A single C0 has to be written as C1 C0,
// or a reader would take it for a count; the cases also expect a count before a single 64, but
// none before 63.
TEST(PCXRuns, RunsPacketsOfAtMostSixtyThreeAndMarkHighSingleBytes) {
    const struct {
        std::vector<UInt8> in, out;
    } cases[] = {
        {std::vector<UInt8>(70, 9), {0xFF, 9, 0xC7, 9}},
        {{64}, {0xC1, 64}},
        {{63}, {63}},
        {{200, 200}, {0xC2, 200}},
        {{1, 2, 2, 0xC0}, {1, 0xC2, 2, 0xC1, 0xC0}},
    };
    for (const auto& c : cases) {
        std::vector<UInt8> out(c.in.size() * 2 + 2);
        // The encoder returns the number of bytes it wrote; trimming to it makes the comparison
        // check the length as well as the contents.
        out.resize(encode_pcx_runs(c.in.data(), c.in.size(), out.data()));
        EXPECT_EQ(out, c.out);
    }
}

// The rows' samples on the common loop and the processor's widest path against the plain rule,
// for widths around the wide path's four pixels; nothing past the samples but the slack changes.
TEST(RGBSamples, BothPathsPackEveryWidthInEitherOrder) {
    std::vector<UInt32> row(40);
    // The multiplier spreads the values so that neighbouring pixels and the bytes within a pixel
    // differ. The top byte is filled too, so one leaking into the samples would show.
    for (size_t i = 0; i < row.size(); ++i) row[i] = UInt32(0x9E3779B9u * (i + 1));
    // The level is a global that other tests in the process share. The checks below are EXPECTs,
    // which do not leave the test, so the line restoring it is always reached after a mismatch.
    const int taken = rip_blend::wide::gLevel;
    for (const int level : {0, taken})
        for (const bool blue_first : {false, true})
            for (long width = 0; width <= 37; ++width) {
                rip_blend::wide::gLevel = level;
                // The buffer holds the samples, 16 bytes of slack that may be overwritten, and 4
                // guard bytes that may not. For width 37 that is 111 + 16 + 4 = 131 bytes, with
                // the guard at 127 to 130.
                std::vector<UInt8> out(size_t(3 * width + 16 + 4), 0xAB), want = out;
                for (long x = 0; x < width; ++x) {
                    const UInt32 p = row[size_t(x)];
                    want[size_t(3 * x)] = UInt8(blue_first ? p : p >> 16);
                    want[size_t(3 * x + 1)] = UInt8(p >> 8);
                    want[size_t(3 * x + 2)] = UInt8(blue_first ? p >> 16 : p);
                }
                const UInt8* end = pack_rgb_samples(row.data(), width, out.data(), blue_first);
                // The returned pointer is just past the last sample, not past the slack, so a
                // caller can carry on writing from there.
                EXPECT_EQ(end, out.data() + 3 * width);
                EXPECT_TRUE(std::equal(out.begin(), out.begin() + 3 * width, want.begin()))
                    << "width " << width << ", level " << level;
                // Only the guard bytes are compared; what the slack holds afterwards is left open.
                EXPECT_TRUE(std::equal(out.end() - 4, out.end(), want.end() - 4));
            }
    rip_blend::wide::gLevel = taken;
}

TEST_F(FlatImages, ATargaWithAlphaTakesTheChannelAsItsFourthBytesAndItsNameAsItsID) {
    canvas* doc = Picture(5, 6, "alpha.tga");
    Channel(doc, [](int y, int x) { return x * 40 + y; });
    ASSERT_FALSE(create_Targa(doc, true, false, "alpha.tga"));
    // The 9 is the length of the ID, "alpha.tga", which sits between the header and the pixels.
    // Type 2 is uncompressed true colour, and 32 bits leave room for the fourth byte.
    std::string want = Header18(9, 0, 2, 0, 0, 0, 6, 5, 32, 0) + "alpha.tga";
    // With descriptor 0 the rows run bottom-up and left to right. The channel's values reach at
    // most 5 * 40 + 4 = 204, so none wraps in its byte.
    for (int y = 4; y >= 0; --y)
        for (int x = 0; x < 6; ++x) {
            const UInt32 p = Pattern(y, x);
            want += std::string{char(p & 255), char((p >> 8) & 255), char((p >> 16) & 255),
                                char(x * 40 + y)};
        }
    EXPECT_EQ(Bytes(At("alpha.tga")), want);
}

TEST_F(FlatImages, WrittenFilesReadBackAlikeHereAndInImageMagickAndPillow) {
    const struct {
        const char* name;
        bool (*write)(canvas*);
        canvas* (*read)(std::istream&, const TKVStringUTF8&, bool, bool);
        void (*size)(std::istream&, short*, short*, bool*);
        bool alpha;
    } kinds[] = {
        {"w.bmp", [](canvas* d) { return create_Bitmap(d, false); }, open_BMP, read_BMP_size,
         false},
        {"w.pcx", [](canvas* d) { return save_PCX(d, false); }, open_PCX, read_PCX_size, false},
        {"w.tga", [](canvas* d) { return create_Targa(d, false, false, "w.tga"); }, open_Targa,
         read_Targa_size, false},
        {"a.tga", [](canvas* d) { return create_Targa(d, true, false, "a.tga"); }, open_Targa,
         read_Targa_size, true},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        // The odd width brings padding into play: a BMP row of 71 * 3 = 213 bytes grows to 216,
        // and a PCX plane line to 72. Unequal sides also expose a swapped width and height.
        canvas* doc = Picture(33, 71, k.name, 300.0f);
        std::vector<UInt8> alpha(33 * 71);
        // The sum goes up to 70 * 3 + 32 * 7 = 434 and wraps in the byte, so the alpha covers low
        // and high values without following the colours.
        for (int y = 0; y < 33; ++y)
            for (int x = 0; x < 71; ++x) alpha[size_t(y) * 71 + size_t(x)] = UInt8(x * 3 + y * 7);
        if (k.alpha) Channel(doc, [&](int y, int x) { return alpha[size_t(y) * 71 + size_t(x)]; });
        ASSERT_FALSE(k.write(doc));
        const std::vector<UInt32> want = Pixels(doc);
        const std::string listing = Listing(71, 33, want, k.alpha ? alpha.data() : nullptr);
        // The outside tools are asked before our own reader, so a mistake shared by our writer and
        // reader cannot hide behind a matching round trip.
        for (const char* tool : {"magick", "pil"})
            EXPECT_EQ(
                Tool(std::string("read ") + tool + " " + At(k.name) + (k.alpha ? " alpha" : "")),
                listing)
                << tool;
        canvas* back = Open(At(k.name), k.read);
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->width, 71);
        ASSERT_EQ(back->height, 33);
        EXPECT_EQ(OpenedListing(back), listing);
        short h = 0, w = 0;
        std::ifstream in(At(k.name), std::ios::binary);
        // The size readers get a fresh stream, since the one used for opening has already been
        // consumed. They fill the height first, and the last pointer may be null when its flag is
        // not wanted.
        k.size(in, &h, &w, nullptr);
        EXPECT_EQ(h, 33);
        EXPECT_EQ(w, 71);
    }
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(FlatImages, FilesImageMagickAndPillowWroteOpenWithTheirPixels) {
    const struct {
        const char* tool;
        const char* kind;
        canvas* (*read)(std::istream&, const TKVStringUTF8&, bool, bool);
    } kinds[] = {
        {"magick", "bmp24", open_BMP},     {"magick", "bmpv5", open_BMP},
        {"magick", "bmp8", open_BMP},      {"magick", "bmp4", open_BMP},
        {"magick", "tga24", open_Targa},   {"magick", "tga24rle", open_Targa},
        {"magick", "tgagrey", open_Targa}, {"magick", "tgamapped", open_Targa},
        {"magick", "tga32", open_Targa},   {"magick", "pcx24", open_PCX},
        {"magick", "pcx8", open_PCX},      {"pil", "bmp24", open_BMP},
        {"pil", "bmp8", open_BMP},         {"pil", "bmpgrey", open_BMP},
        {"pil", "tga24", open_Targa},      {"pil", "tga24rle", open_Targa},
        {"pil", "tgagrey", open_Targa},    {"pil", "tgamapped", open_Targa},
        {"pil", "tga32", open_Targa},      {"pil", "pcx24", open_PCX},
        {"pil", "pcx8", open_PCX},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(std::string(k.tool) + " " + k.kind);
        // The extension is the first three letters of the kind, so "tga24rle" goes to
        // "magick.tga". Kinds of one tool that share an extension overwrite each other, which is
        // fine because each is opened before the next is written.
        const std::string path = At(std::string(k.tool) + "." + std::string(k.kind).substr(0, 3));
        const std::string listing =
            Tool(std::string("write ") + k.tool + " " + k.kind + " " + path);
        // A tool that is not installed prints a notice instead of a listing; stopping here shows
        // that notice rather than a confusing failure to open.
        ASSERT_EQ(listing.find("missing"), std::string::npos) << listing;
        canvas* doc = Open(path, k.read);
        ASSERT_NE(doc, nullptr) << listing;
        EXPECT_EQ(OpenedListing(doc), listing);
        EXPECT_TRUE(Alerts().empty());
    }
}

TEST_F(FlatImages, ABitFieldBMPImageMagickWroteIsRefusedWithTheKindAlert) {
    const std::string path = At("magick.bmp32.bmp");
    const std::string listing = Tool("write magick bmp32 " + path);
    ASSERT_EQ(listing.find("missing"), std::string::npos) << listing;
    const std::string bytes = Bytes(path);
    // The fields read below end at byte 33, so a shorter file must stop the test before they are
    // touched. Checking them proves that the refusal is about bit fields and not some other
    // layout.
    ASSERT_GT(bytes.size(), 34u);
    // 32 bits a pixel, compression 3: bit fields.
    EXPECT_EQ(get_le16(reinterpret_cast<const UInt8*>(bytes.data()) + 28), 32);
    EXPECT_EQ(get_le32(reinterpret_cast<const UInt8*>(bytes.data()) + 30), 3u);
    calls.alerts.clear();
    EXPECT_EQ(Open(path, open_BMP), nullptr);
    EXPECT_EQ(Alerts(), std::vector<short>{kBMPKindAlert});
}

TEST_F(FlatImages, FilesLaidOutByHandOpenWithTheirPixels) {
    const struct {
        const char* kind;
        canvas* (*read)(std::istream&, const TKVStringUTF8&, bool, bool);
    } kinds[] = {{"bmp24", open_BMP},       {"bmp8", open_BMP},       {"bmp4", open_BMP},
                 {"tga24", open_Targa},     {"tga24rle", open_Targa}, {"tgagrey", open_Targa},
                 {"tgamapped", open_Targa}, {"tga32top", open_Targa}, {"pcx24", open_PCX},
                 {"pcx8", open_PCX}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        const std::string path = At(std::string("made.") + std::string(k.kind).substr(0, 3));
        const std::string listing = Independent(std::string("write ") + k.kind + " " + path);
        canvas* doc = Open(path, k.read);
        ASSERT_NE(doc, nullptr);
        const std::vector<UInt32> px = Pixels(doc);
        user_mask* m = first_channel(doc);
        // Of these kinds only the 32-bit one carries a fourth byte, so only it may produce a
        // channel.
        EXPECT_EQ(m != nullptr, std::string(k.kind) == "tga32top");
        EXPECT_EQ(OpenedListing(doc), listing);
        // The pixel's own top byte is checked as well, because the listing masks it off. With a
        // channel it is 255 less the low byte of red plus green: red 200 and green 100 give 300,
        // low byte 44, so 211. Without one it is 255.
        for (UInt32 p : px)
            ASSERT_EQ(p >> 24,
                      UInt32(m ? 255 - ((((p >> 16) & 255) + ((p >> 8) & 255)) & 255) : 255));
    }
}

TEST_F(FlatImages, TargaMapsTopDownMirroredAndRunsAcrossRows) {
    // 5 x 5, colour map of 3 entries from index 16, pixels 16..18,
    // one index outside the map; rows stored top-down and right to left; one run crossing rows.
    std::string file = Header18(0, 1, 9, 16, 3, 24, 5, 5, 8, 0x30);
    // Map entries are blue, green, red, so index 16 is red, 17 green and 18 blue.
    file +=
        std::string{0, 0, char(255)} + std::string{0, char(255), 0} + std::string{char(255), 0, 0};
    // The low seven bits hold the count less one, so 5 stands for six pixels. The packets give 6 +
    // 4 + 15 = 25, exactly 5 x 5, and the first ends one pixel into the second row.
    file += std::string{char(0x80 | 5), 17};   // six pixels of 17: a row and one more
    file += std::string{3, 16, 18, 16, 99};    // four raw pixels, 99 outside the map
    file += std::string{char(0x80 | 14), 18};  // the three rows left
    Write(At("mapped.tga"), file);
    canvas* doc = Open(At("mapped.tga"), open_Targa);
    ASSERT_NE(doc, nullptr);
    // Black is what the index outside the map, 99, is expected to show as; it does not make the
    // reader refuse the file.
    const UInt32 red = 0xFFFF0000u, green = 0xFF00FF00u, blue = 0xFF0000FFu, black = 0xFF000000u;
    const std::vector<UInt32> px = Pixels(doc);
    EXPECT_EQ(std::vector<UInt32>(px.begin(), px.begin() + 5), std::vector<UInt32>(5, green));
    // Stored right to left: 17, 16, 18, 16, 99 shows as 99, 16, 18, 16, 17.
    EXPECT_EQ(std::vector<UInt32>(px.begin() + 5, px.begin() + 10),
              (std::vector<UInt32>{black, red, blue, red, green}));
    EXPECT_EQ(px.back(), blue);
}

TEST_F(FlatImages, DamagedFilesAreRefusedWithTheirAlertsAndNoDocument) {
    const std::string bmp_head = "BM" + le32(0) + le32(0) + le32(54) + le32(40);
    // The rows present are given apart from the height claimed, so a file can promise 8 rows and
    // hold 7. A negative height marks rows stored top-down.
    auto bmp = [&](int w, int h, int bits, int compression, int rows) {
        std::string f = bmp_head + le32(unsigned(w)) + le32(unsigned(h)) + le16(1) +
                        le16(unsigned(bits)) + le32(unsigned(compression)) + std::string(20, '\0');
        // Rows are rounded up to whole 32-bit words: 8 pixels of 24 bits are 192 bits, (192 + 31)
        // / 32 = 6 words, 24 bytes.
        return f + std::string(size_t(rows) * size_t((w * bits + 31) / 32 * 4), '\x40');
    };
    std::string pcx_head = std::string{10, 5, 1, 8} + le16(0) + le16(0) + le16(9) + le16(9) +
                           le16(72) + le16(72) + std::string(48, '\0');
    // The window 0 to 9 makes the picture 10 pixels wide, so a plane line of 4 bytes is too short
    // for it, and 400 is far beyond it. The filling byte 5 is below C0, so each one is a plain
    // sample and not a count.
    auto pcx = [&](int planes, int line) {
        return pcx_head + std::string{0, char(planes)} + le16(unsigned(line)) +
               std::string(58, '\0') + std::string(300, '\x05');
    };
    // Each case breaks one thing. The files of width 4 hold all their rows and are refused for the
    // width alone. The run in cut.tga covers 21 of 81 pixels before the file ends, and raw.tga has
    // 100 of the 243 bytes it needs. For BMP, a wrong signature raises the size alert, while an
    // unsupported depth or compression raises the kind alert.
    const struct {
        const char* name;
        std::string bytes;
        canvas* (*read)(std::istream&, const TKVStringUTF8&, bool, bool);
        short alert;
    } cases[] = {
        {"four.bmp", bmp(4, 8, 24, 0, 8), open_BMP, kBMPSizeAlert},
        {"topdown.bmp", bmp(8, -8, 24, 0, 8), open_BMP, kBMPSizeAlert},
        {"huge.bmp", bmp(70000, 8, 24, 0, 0), open_BMP, kBMPSizeAlert},
        {"short.bmp", bmp(8, 8, 24, 0, 7), open_BMP, kBMPSizeAlert},
        {"sixteen.bmp", bmp(8, 8, 16, 0, 8), open_BMP, kBMPKindAlert},
        {"rle.bmp", bmp(8, 8, 8, 1, 8), open_BMP, kBMPKindAlert},
        {"nobm.bmp", "XY" + bmp(8, 8, 24, 0, 8).substr(2), open_BMP, kBMPSizeAlert},
        {"four.tga", Header18(0, 0, 2, 0, 0, 0, 4, 9, 24, 0) + std::string(200, '\0'), open_Targa,
         kTargaHeaderAlert},
        {"depth.tga", Header18(0, 0, 2, 0, 0, 0, 9, 9, 8, 0) + std::string(200, '\0'), open_Targa,
         kTargaHeaderAlert},
        {"map.tga", Header18(0, 1, 1, 0, 2, 8, 9, 9, 8, 0) + std::string(200, '\0'), open_Targa,
         kTargaHeaderAlert},
        {"cut.tga",
         Header18(0, 0, 10, 0, 0, 0, 9, 9, 24, 0) + std::string{char(0x80 | 20), 1, 2, 3},
         open_Targa, kTargaHeaderAlert},
        {"raw.tga", Header18(0, 0, 2, 0, 0, 0, 9, 9, 24, 0) + std::string(100, '\0'), open_Targa,
         kTargaHeaderAlert},
        {"line.pcx", pcx(3, 4), open_PCX, kPCXHeaderAlert},
        {"wide.pcx", pcx(3, 400), open_PCX, kPCXHeaderAlert},
        {"planes.pcx", pcx(2, 10), open_PCX, kPCXHeaderAlert},
        {"maker.pcx", "\x0B" + pcx(3, 10).substr(1), open_PCX, kPCXHeaderAlert},
        {"cut.pcx", pcx(3, 10).substr(0, 200), open_PCX, kPCXHeaderAlert},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing here makes the comparison below exact: one alert for this file, neither a
        // second one nor one left from the case before.
        calls.alerts.clear();
        Write(At(c.name), c.bytes);
        canvas* doc = Open(At(c.name), c.read);
        EXPECT_EQ(doc, nullptr);
        EXPECT_EQ(Alerts(), std::vector<short>{c.alert});
    }
}

TEST_F(FlatImages, AnEmptyDocumentIsNotSaved) {
    canvas* doc = Picture(2, 2, "none.bmp");
    doc->width = 0;
    // The writers return true on failure, which is why the successful saves above are asserted
    // false.
    EXPECT_TRUE(create_Bitmap(doc, false));
    // The width goes back before TearDown disposes of the document, so disposal sees the size it
    // was made with.
    doc->width = 2;
    EXPECT_EQ(Alerts(), std::vector<short>{kFormatEmptyAlert});
    // Bytes gives an empty string for a file that does not exist as well as for one of no length,
    // so either outcome passes.
    EXPECT_TRUE(Bytes(At("none.bmp")).empty());
}

}  // namespace

namespace {

// Kept outside the fixture because the service that fills it is a lambda without captures, which
// cannot reach a member. It therefore survives from test to test and is cleared in SetUp.
std::vector<short> g_messages;

// Saving through the document's own kind and reading by type: each kind written by its writer
// beside the document and read back by its reader, the file's kind settled by its extension.
class ByKind : public FlatImages {
protected:
    void SetUp() override {
        FlatImages::SetUp();
        g_messages.clear();
        FileKindServices k{};
        k.stop_message = [](short n) -> short {
            g_messages.push_back(n);
            return 1;
        };
        // An extension not listed leaves the type as the caller set it. For a name without a dot,
        // rfind gives npos and adding 1 wraps to 0, so the whole name is compared.
        k.type_from_extension = [](const TKVStringUTF8& name, UInt32* type) {
            const std::string s(name.StrGet());
            const std::string ext = s.substr(s.rfind('.') + 1);
            if (ext == "bmp") *type = FOUR_CHAR_CODE("BMP ");
            if (ext == "pcx") *type = FOUR_CHAR_CODE("PCX ");
            if (ext == "tga") *type = FOUR_CHAR_CODE("TPIC");
            if (ext == "tif") *type = FOUR_CHAR_CODE("TIFF");
        };
        install_file_kind_services(&k);
    }
    // The services are removed before the base class tears down, the reverse of the order in
    // SetUp.
    void TearDown() override {
        install_file_kind_services(nullptr);
        FlatImages::TearDown();
    }
};

TEST_F(ByKind, EachKindIsSavedByItsWriterAndOpenedByItsReader) {
    const struct {
        const char* name;
        short type;
    } kinds[] = {{"k.bmp", 5}, {"k.pcx", 6}, {"k.tga", 7}, {"k.tif", 2}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        canvas* doc = Picture(12, 17, k.name, 144.0f);
        // The type set here selects the writer; the extension in the name only matters when the
        // file is read back. Both have to agree for the type checks at the end to hold.
        doc->file_type->SetFileType(k.type);
        ASSERT_EQ(write_out_file(doc, k.type == 2 ? 1 : 0, true, false, false), 0);
        EXPECT_FALSE(Bytes(At(k.name)).empty());
        canvas* back = nullptr;
        short type = 0;
        g_messages.clear();
        const bool read = open_and_read_buffer(TKVStringUTF8(At(k.name).c_str()), false, true,
                                               &back, &type, false, false, false, false, true);
        // Recorded before the assertion, so a document handed back along with a failure is still
        // disposed of.
        Keep(back);
        ASSERT_TRUE(read);
        EXPECT_EQ(type, k.type);
        EXPECT_EQ(back->file_type->GetFileType(), k.type);
        EXPECT_EQ(Pixels(back), Pixels(doc));
    }
}

// A file that cannot be opened says why: gone or not a file, or no descriptor left (the file
// is fine, the user has to close something). Nothing is read either way.
TEST_F(ByKind, AFileThatCannotBeOpenedSaysWhy) {
    canvas* doc = Picture(4, 4, "here.bmp");
    doc->file_type->SetFileType(5);
    ASSERT_EQ(write_out_file(doc, 0, true, false, false), 0);
    // The empty name makes the path the temporary folder itself, which exists but is not a file,
    // and is expected to give the same message as a file that is gone.
    const struct {
        const char* name;
        bool no_descriptors;
        short message;
    } cases[] = {{"gone.bmp", false, 2}, {"", false, 2}, {"here.bmp", true, 18}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.no_descriptors ? " without descriptors" : ""));
        g_messages.clear();
        canvas* back = nullptr;
        rlimit before{};
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
        if (c.no_descriptors) {
            // The lowest free descriptor becomes the limit: the next open finds none.
            const int probe = open("/dev/null", O_RDONLY | O_CLOEXEC);
            ASSERT_GE(probe, 0);
            // Closing the probe frees its number again. If descriptors 0 to 4 are in use, the
            // probe gets 5, and a limit of 5 allows only 0 to 4, all taken.
            close(probe);
            rlimit fewer = before;
            // Only the soft limit is lowered. The hard limit stays, so the process may raise the
            // soft one again without privileges.
            fewer.rlim_cur = rlim_t(probe);
            ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &fewer), 0);
        }
        const bool read = open_and_read_buffer(TKVStringUTF8(At(c.name).c_str()), false, true,
                                               &back, nullptr, false, false, false, false, true);
        // Restored before any result is checked, because an early return with the lowered limit
        // would leave later tests unable to open files.
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
        Keep(back);
        EXPECT_FALSE(read);
        EXPECT_EQ(back, nullptr);
        // Exactly one message is expected, so an attempt that reported both the missing descriptor
        // and a missing file would fail.
        EXPECT_EQ(g_messages, std::vector<short>{c.message});
    }
}

}  // namespace
