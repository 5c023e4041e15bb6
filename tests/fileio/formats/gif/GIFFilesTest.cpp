// GIF files: the blocks written laid out byte by byte, every written file decoded by ImageMagick,
// Pillow and giftext as our reader decodes it, files those tools wrote opened by ours, and
// hand-laid files (local tables, extensions, a second image, damage and truncation) read or
// refused with their alerts.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fileio/formats/FormatFixture.h"
#include "fileio/formats/FormatSupport.h"
#include "fileio/formats/gif/GIFColorTables.h"
#include "fileio/formats/gif/GIFFormat.h"
#include "fileio/formats/gif/GIFLZW.h"

namespace {

// These tests check the GIF writer and reader against the byte layout, against other tools and
// against each other. Save passes options to the writer and returns the path of the finished file,
// Open reads a file into a document or gives null when it is refused, and OpenedListing turns a
// document into text that can be compared with what the tools print. Hand and Image assemble files
// from parts, with sizes as little-endian words, for layouts the writer does not produce. Refusals
// are judged by the alerts the fixture collects, so tests that have already caused some clear the
// list first.
std::string le16(unsigned v) { return std::string{char(v & 255), char((v >> 8) & 255)}; }

// The table has two to the power of bits entries, so 3 means 8 colours. Tests fill this by
// position, which makes the order of the fields matter.
struct Options {
    short bits = 6;
    bool interlaced = false, transparent = false, dither = false;
};

class GIFFiles : public FormatTest {
protected:
    // The writer's options outlive a test, so they are put back to six bits with interlace, dither
    // and transparency off before the base fixture is torn down.
    void TearDown() override {
        set_GIF_options(6, false, false, false, true, true);
        FormatTest::TearDown();
    }
    std::string Save(canvas* doc, const Options& o) {
        // The call takes dither before transparency, the reverse of their order in Options.
        set_GIF_options(o.bits, o.interlaced, o.dither, o.transparent, true, true);
        EXPECT_EQ(create_GIF(doc, false, doc->getFileName()), kGIFSaved);
        return std::string(doc->getFullPathPOSIX().StrGet());
    }
    // Keep hands the document to the fixture. A refused file gives null, which the damage tests
    // rely on.
    canvas* Open(const std::string& path, bool clear_mask_byte = false) {
        std::ifstream in(path, std::ios::binary);
        return Keep(open_GIF(in, TKVStringUTF8(path.c_str()), false, clear_mask_byte));
    }
    static std::string OpenedListing(canvas* doc) { return Listing(doc->width, doc->height, Pixels(doc)); }
    // A document of smooth gradients and a few flat areas.
    canvas* Painting(short h, short w, const std::string& name) {
        canvas* doc = Keep(make_picture(h, w, TKVStringUTF8(At(name).c_str()), 0xFFFFFFFF, false));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Blocks of 20 by 20 pixels whose column and row numbers add up to a multiple of 3
                // are one flat colour. The rest have red rising with x, green with y and a fine
                // blue pattern from x ^ y, so a picture has far more colours than a table can
                // hold.
                const UInt32 p = (x / 20 + y / 20) % 3 == 0
                                     ? 0x336699u
                                     : UInt32((x * 255) / w) << 16 | UInt32((y * 255) / h) << 8 | UInt32((x ^ y) & 255);
                Put(doc->pd, y, x, p | 0xFF000000u);
            }
        return doc;
    }
    // A file by hand: header with a table of `table` entries (0: none), then `rest`.
    static std::string Hand(int w, int h, const std::vector<UInt32>& table, const std::string& rest,
                            const char* version = "GIF89a") {
        // Finds the number of bits that covers the table: 4 entries give 2 bits and the packed
        // byte 0x81, which says a table of 2 to the power 1 + 1. Entries are not padded, so a
        // table passed in should have a power of two as its size.
        int bits = 0;
        while (table.size() > (1u << bits)) ++bits;
        std::string s = std::string(version) + le16(unsigned(w)) + le16(unsigned(h)) +
                        char(table.empty() ? 0 : 0x80 | (bits - 1)) + '\0' + '\0';
        for (UInt32 c : table) s += std::string{char(c >> 16), char(c >> 8), char(c)};
        return s + rest;
    }
    // An image of w x h indices at code size 2 through our coder, in one sub-block run.
    static std::string Image(int w, int h, const std::vector<UInt8>& idx, char packed = 0,
                             const std::string& local = "", int left = 0, int top = 0) {
        // The descriptor is ten bytes, separator to packed byte, and the code size comes directly
        // after it unless a local table stands between. The damage cases cut and patch at these
        // positions.
        std::string s = std::string{char(0x2C)} + le16(unsigned(left)) + le16(unsigned(top)) +
                        le16(unsigned(w)) + le16(unsigned(h)) + packed + local + char(2);
        std::vector<UInt8> out(size_t(LZW_compress_bound(long(idx.size()))));
        long n = 0;
        // At code size 2 the indices must be 0 to 3. Their number need not match w times h, which
        // lets a test claim a large image while coding only a few pixels.
        EXPECT_TRUE(LZW_compress(idx.data(), long(idx.size()), out.data(), &n, 2, true, true));
        // A sub-block carries its length in one byte and so holds at most 255 bytes: 600 bytes
        // become blocks of 255, 255 and 90. The zero byte added at the end closes the run.
        for (long at = 0; at < n; at += 255) {
            const long k = std::min(255L, n - at);
            s += char(k);
            s.append(reinterpret_cast<const char*>(out.data() + at), size_t(k));
        }
        return s + '\0';
    }
};

TEST_F(GIFFiles, AStillFileHasItsHeaderTableDescriptorSubBlocksAndTrailerInOrder) {
    canvas* doc = Picture(9, 23, "still.gif");
    const std::string bytes = Bytes(Save(doc, Options{3}));
    // The least a complete file can take: 13 bytes of header and screen, 8 entries of 3 bytes, the
    // 10-byte descriptor and a few bytes of image data. The check keeps the fixed positions below
    // within the string.
    ASSERT_GT(bytes.size(), 13u + 24 + 10 + 3);
    EXPECT_EQ(bytes.substr(0, 6), "GIF87a");
    // Width comes before height. In the packed byte the low bits 2 mean a table of 2 to the power
    // 2 + 1, or 8 entries. The background index is 0, and the aspect byte 49 means square pixels,
    // since (49 + 15) / 64 is 1.
    EXPECT_EQ(bytes.substr(6, 7), le16(23) + le16(9) + char(0xF8 | 2) + '\0' + char(49));
    const size_t image = 13 + 3 * 8;
    EXPECT_EQ(bytes.substr(image, 11), std::string{char(0x2C)} + le16(0) + le16(0) + le16(23) + le16(9) + '\0' + char(3));
    // Walks from one length byte to the next until the zero that ends the image. The cast to UInt8
    // matters because a length above 127 would be negative in a signed char and move the position
    // backwards.
    size_t at = image + 11;
    while (at < bytes.size() && bytes[at] != 0) at += 1 + UInt8(bytes[at]);
    // After the closing zero there is room for exactly one more byte, the trailer, so nothing
    // follows the image.
    EXPECT_EQ(at + 2, bytes.size());
    EXPECT_EQ(bytes.back(), 0x3B);
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(GIFFiles, TheColourTableFillsTheFirstQuarterOfTheProgressRowByRow) {
    canvas* doc = Painting(40, 30, "progress.gif");
    // Recording has to start before Save, or the reports of the table pass would be missed.
    RecordProgress();
    Save(doc, Options{6});
    const std::vector<float>& seen = progress_seen.uncancelled;
    // Progress may repeat a value but must not go back, including at the step from gathering
    // colours to writing rows.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // One report for each row gathered into the table, then the rows written.
    EXPECT_GE(std::count_if(seen.begin(), seen.end(), [](float f) { return f < 0.25f; }), 40);
    ASSERT_FALSE(seen.empty());
    // The last report is compared exactly, so the writer must finish on 1 itself and not on a
    // fraction that rounds close to it.
    EXPECT_EQ(seen.back(), 1.0f);
}

TEST_F(GIFFiles, WrittenFilesDecodeAlikeInImageMagickPillowAndOurs) {
    struct Case {
        const char* name;
        Options o;
        short h, w;
    };
    const Case cases[] = {
        {"a.gif", {8}, 120, 333},                 // many sub-blocks, table resets
        {"b.gif", {6, true}, 37, 50},             // interlaced
        {"c.gif", {2, false, false, true}, 9, 9},  // four colours
        {"d.gif", {5, false, true}, 40, 41},      // dithered
        {"e.gif", {1}, 12, 17},                   // two colours at code size 2
    };
    for (const Case& c : cases) {
        canvas* doc = Painting(c.h, c.w, c.name);
        const std::string path = Save(doc, c.o);
        canvas* back = Open(path);
        ASSERT_TRUE(back) << c.name;
        const std::string ours = OpenedListing(back);
        // The tools print the same listing as OpenedListing, the size and then the rows in
        // hexadecimal, so plain string comparison covers size and every pixel.
        EXPECT_EQ(Tool("read magick " + path), ours) << c.name;
        EXPECT_EQ(Tool("read pil " + path), ours) << c.name;
        // Error output is joined to the text so that a failure message shows what giftext
        // complained about.
        const std::string text = Run("giftext " + path + " 2>&1");
        EXPECT_NE(text.find("Screen Size - Width = " + std::to_string(c.w) + ", Height = " + std::to_string(c.h)),
                  std::string::npos)
            << c.name << ": " << text;
    }
}

// Reducing to 256 colours loses detail, so the test limits the average error instead of asking for
// equal pixels.
TEST_F(GIFFiles, OurPaletteIsNearThePicturesColours) {
    canvas* doc = Painting(60, 80, "near.gif");
    canvas* back = Open(Save(doc, Options{8}));
    ASSERT_TRUE(back);
    const std::vector<UInt32> a = Pixels(doc), b = Pixels(back);
    double total = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int k : {0, 8, 16}) total += std::abs(int((a[i] >> k) & 255) - int((b[i] >> k) & 255));
    // The sum covers three channels for each pixel, hence the 3. With 80 by 60 pixels that is
    // 14400 differences, which may add up to just under 86400.
    EXPECT_LT(total / (3.0 * double(a.size())), 6.0);
}

TEST_F(GIFFiles, TransparencyOrInterlaceMakeVersion89aWithTheLastIndexTransparent) {
    canvas* doc = Picture(5, 6, "t.gif");
    const std::string bytes = Bytes(Save(doc, Options{4, true, true}));
    EXPECT_EQ(bytes.substr(0, 6), "GIF89a");
    // The graphic control extension follows the 16-entry table directly, at 13 + 48 = 61.
    const size_t gce = 13 + 3 * 16;
    // The flag byte 1 marks a transparent index, the delay is 0 and the index is 0x0F, the last of
    // 16 entries. The length 8 is given because the literal contains zero bytes.
    EXPECT_EQ(bytes.substr(gce, 8), std::string("\x21\xF9\x04\x01\x00\x00\x0F\x00", 8));
    // The image descriptor starts right after the 8-byte extension, and its last byte is the
    // packed one. 0x40 is the interlace bit alone, so there is no local table.
    EXPECT_EQ(UInt8(bytes[gce + 8 + 9]), 0x40);
    const std::string pil = Run("/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                                "print(im.info.get('transparency'))\" " + At("t.gif"));
    EXPECT_EQ(pil, "15\n");
    EXPECT_NE(Run("giftext " + At("t.gif")).find("Image is Interlaced."), std::string::npos);
}

TEST_F(GIFFiles, FilesImageMagickAndPillowWroteOpenWithTheirPixels) {
    for (const char* tool : {"magick", "pil"})
        for (const char* kind : {"gif", "gifinterlaced"}) {
            const std::string path = At(std::string(tool) + kind + ".gif");
            // The tool writes the file and prints the pixels it put there, which become the
            // expected listing.
            const std::string want = Tool(std::string("write ") + tool + " " + kind + " " + path);
            canvas* doc = Open(path);
            ASSERT_TRUE(doc) << tool << " " << kind;
            EXPECT_EQ(OpenedListing(doc), want) << tool << " " << kind;
            short h = 0, w = 0;
            std::ifstream in(path, std::ios::binary);
            // The size probe reads from a fresh stream at the start of the file and returns height
            // before width.
            read_GIF_size(in, &h, &w);
            EXPECT_EQ(h, 9);
            EXPECT_EQ(w, 23);
        }
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(GIFFiles, ExtensionsBeforeTheImageALocalTableAndASecondImageAreReadAsTheyShould) {
    // Six indices for a 3 by 2 image, looked up in the local table since the file has no global
    // one. Index 3 is A0B0C0, so the second row lists that colour twice and then 708090.
    const std::vector<UInt8> idx = {0, 1, 2, 3, 3, 2};
    const std::string local = std::string("\x10\x20\x30\x40\x50\x60\x70\x80\x90\xA0\xB0\xC0", 12);
    const std::string file =
        Hand(3, 2, {}, std::string("\x21\xFE\x05hello\x00", 9) + std::string("\x21\xFF\x0B", 3) + "NETSCAPE2.0" +
                           std::string("\x03\x01\x00\x00\x00", 5) + Image(3, 2, idx, char(0x81), local) +
                           Image(3, 2, {3, 3, 3, 3, 3, 3}) + ";");
    Write(At("hand.gif"), file);
    canvas* doc = Open(At("hand.gif"));
    ASSERT_TRUE(doc);
    // The second image would paint every pixel A0B0C0. The result shows only the first, so reading
    // stops after one image has been drawn.
    EXPECT_EQ(OpenedListing(doc), "3 2\n102030405060708090\nA0B0C0A0B0C0708090\n");
    EXPECT_FLOAT_EQ(doc->resolution, 72.0f);
}

TEST_F(GIFFiles, ATransparentIndexClearsEveryOtherEntrysMaskByte) {
    const std::string file = Hand(2, 2, {0x111111, 0x222222, 0x333333, 0x444444},
                                  std::string("\x21\xF9\x04\x01\x00\x00\x02\x00", 8) + Image(2, 2, {0, 1, 2, 3}) + ";");
    Write(At("tr.gif"), file);
    canvas* doc = Open(At("tr.gif"));
    ASSERT_TRUE(doc);
    // Index 2 is the transparent one and keeps its mask byte of 0xFF, while the other entries have
    // theirs cleared to 0. The colours themselves do not change.
    EXPECT_EQ(Pixels(doc), (std::vector<UInt32>{0x111111, 0x222222, 0xFF333333, 0x444444}));
}

TEST_F(GIFFiles, ATruncatedFileOpensWithItsRowsAndIndicesPastTheTableAreBlack) {
    canvas* doc = Painting(64, 70, "whole.gif");
    const std::string bytes = Bytes(Save(doc, Options{8}));
    canvas* whole = Open(At("whole.gif"));
    ASSERT_TRUE(whole);
    Write(At("cut.gif"), bytes.substr(0, bytes.size() / 2));
    // Cleared so that the check below concerns the truncated file alone.
    calls.alerts.clear();
    canvas* cut = Open(At("cut.gif"));
    ASSERT_TRUE(cut);
    EXPECT_TRUE(Alerts().empty());
    const std::vector<UInt32> a = Pixels(whole), b = Pixels(cut);
    // Half of the data is enough for at least the first 10 rows of 70 pixels, which must match the
    // whole file exactly.
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + 70 * 10, b.begin())) << "the first rows differ";
    // The last two pixels were never decoded and must share one fill value.
    EXPECT_EQ(b.back(), b[b.size() - 2]);

    // Two table entries, indices 2 and 3 used.
    Write(At("short.gif"), Hand(2, 2, {0xFF0000, 0x00FF00}, Image(2, 2, {0, 1, 2, 3}) + ";"));
    canvas* s = Open(At("short.gif"));
    ASSERT_TRUE(s);
    // Indices 2 and 3 lie past the two-entry table and give opaque black, without the file being
    // refused.
    EXPECT_EQ(Pixels(s), (std::vector<UInt32>{0xFFFF0000, 0xFF00FF00, 0xFF000000, 0xFF000000}));
}

TEST_F(GIFFiles, DamagedFilesAreRefusedWithTheirAlertsAndNoDocument) {
    const std::string image = Image(2, 2, {0, 1, 2, 3});
    // Codes here are 3 bits wide and read from the low end of each byte. In 0x3C the first three
    // bits are 4, the clear code, and the next three are 7. After a clear only the indices 0 to 3
    // and the end code 5 may follow.
    const std::string bad_code = std::string{char(0x2C)} + le16(0) + le16(0) + le16(2) + le16(2) + '\0' + char(2) +
                                 std::string("\x02\x3C\x00\x00", 4) + ";";  // clear, then 7
    struct Case {
        const char* what;
        std::string bytes;
        short alert;
    };
    const std::vector<UInt32> table = {0, 0xFFFFFF, 0xFF, 0xFF00};
    // In an image without a local table, byte 10 is the code size and bytes 5 and 6 are the width,
    // so the cases replace just those. The cut at 17 leaves 4 of the table's 12 bytes.
    const Case cases[] = {
        {"no GIF", "PNG89a" + std::string(20, '\0'), kGIFNotGIFAlert},
        {"version", Hand(2, 2, table, image + ";", "GIF88a"), kGIFVersionAlert},
        {"no image", Hand(2, 2, table, ";"), kGIFNotGIFAlert},
        {"code size 0", Hand(2, 2, table, image.substr(0, 10) + '\0' + image.substr(11)), kGIFNotGIFAlert},
        {"code size 12", Hand(2, 2, table, image.substr(0, 10) + char(12) + image.substr(11)), kGIFNotGIFAlert},
        {"cut in the table", Hand(2, 2, table, "").substr(0, 17), kGIFNotGIFAlert},
        {"cut in an extension", Hand(2, 2, table, std::string("\x21\xFE\x09hel", 6)), kGIFNotGIFAlert},
        {"zero width", Hand(0, 2, table, image.substr(0, 5) + le16(0) + image.substr(7) + ";"), 73},
        {"a code past the table", Hand(2, 2, table, bad_code), kGIFDecodeAlert},
    };
    for (const Case& c : cases) {
        calls.alerts.clear();
        Write(At("bad.gif"), c.bytes);
        EXPECT_EQ(Open(At("bad.gif")), nullptr) << c.what;
        // Comparing the whole list requires exactly one alert, so a second message for the same
        // damage would fail too.
        EXPECT_EQ(Alerts(), std::vector<short>{c.alert}) << c.what;
    }
    short h = 5, w = 6;
    std::istringstream not_gif("PNG89a" + std::string(20, '\0'));
    read_GIF_size(not_gif, &h, &w);
    // For a file that is no GIF the probe leaves both values as the caller set them.
    EXPECT_EQ(h, 5);
    EXPECT_EQ(w, 6);
}

// The document is the logical screen: an image is clipped to it, one wholly outside it is
// passed over, and a screen larger than the file can hold is refused before it is made. The
// size probe says the screen, and no size for one no document can have.
TEST_F(GIFFiles, TheScreenIsTheDocumentAndImagesAreClippedToIt) {
    const std::vector<UInt32> table = {0x111111, 0x222222, 0x333333, 0x444444};
    const std::vector<UInt8> idx = {1, 2, 3, 1, 2, 3};
    struct Case {
        const char* what;
        std::string bytes;
        std::string listing;  // empty: refused
        short alert;
    };
    // Pixels no image covers show entry 0, here 111111. An image placed at 1, 1 on a 3 by 2 screen
    // therefore keeps only its top left 2 by 1 part. The image claiming 11824 by 13620 starts at
    // column 6 of 8, and its two coded pixels fill the last two columns.
    const Case cases[] = {
        {"an image inside the screen", Hand(4, 3, table, Image(3, 2, idx, 0, "", 1, 1) + ";"),
         "4 3\n111111111111111111111111\n111111222222333333444444\n111111222222333333444444\n", 0},
        {"an image past the screen's corner",
         Hand(3, 2, table, Image(3, 2, idx, 0, "", 1, 1) + ";"),
         "3 2\n111111111111111111\n111111222222333333\n", 0},
        {"a first image outside the screen",
         Hand(2, 1, table,
              Image(3, 2, {3, 3, 3, 3, 3, 3}, 0, "", 100, 0) + Image(2, 1, {2, 1}) + ";"),
         "2 1\n333333222222\n", 0},
        {"an image that claims far more than the screen",
         Hand(8, 1, table, Image(11824, 13620, {2, 2}, 0, "", 6, 0) + ";"),
         "8 1\n111111111111111111111111111111111111333333333333\n", 0},
        {"a screen the file cannot hold", Hand(16000, 16000, table, Image(2, 1, {2, 1}) + ";"), "",
         kFormatClaimsTooMuchAlert},
        {"no image inside the screen", Hand(2, 2, table, Image(2, 2, idx, 0, "", 0, 9) + ";"), "",
         kGIFNotGIFAlert},
    };
    for (const Case& c : cases) {
        calls.alerts.clear();
        Write(At("screen.gif"), c.bytes);
        canvas* doc = Open(At("screen.gif"));
        // An empty listing marks a file that must be refused with its alert; the others must open
        // without one.
        if (c.listing.empty()) {
            EXPECT_EQ(doc, nullptr) << c.what;
            EXPECT_EQ(Alerts(), std::vector<short>{c.alert}) << c.what;
        } else {
            ASSERT_TRUE(doc) << c.what;
            // A document of the image's claimed size is not listed.
            ASSERT_LE(long(doc->width) * doc->height, 64) << c.what;
            EXPECT_EQ(OpenedListing(doc), c.listing) << c.what;
            EXPECT_TRUE(Alerts().empty()) << c.what;
        }
    }
    struct Size {
        std::string bytes;
        short h, w;
    };
    // The first size is the screen's, whatever the image claims. A screen of 0 by 0 takes its size
    // from the image's far corner: 4 + 3 wide and 5 + 2 high, so 7 by 7. The last two screens are
    // too large for a document, and the starting value -5 shows that nothing was written.
    const Size sizes[] = {
        {Hand(8, 6, table, Image(11824, 13620, {2}, 0, "", 9, 9) + ";"), 6, 8},
        {Hand(0, 0, table, Image(3, 2, idx, 0, "", 4, 5) + ";"), 7, 7},
        {Hand(65535, 65535, table, Image(2, 1, {2, 1}) + ";"), -5, -5},
        {Hand(16383, 2, table, Image(2, 1, {2, 1}) + ";"), -5, -5},
    };
    for (const Size& z : sizes) {
        std::istringstream in(z.bytes);
        short h = -5, w = -5;
        read_GIF_size(in, &h, &w);
        EXPECT_EQ(h, z.h);
        EXPECT_EQ(w, z.w);
    }
}

TEST_F(GIFFiles, InterlacedRowsComeInTheFourPasses) {
    std::vector<short> rows;
    // gif_next_row gives a negative value after the last row, which ends the loop.
    for (short r = 0; r >= 0; r = gif_next_row(r, 11, true)) rows.push_back(r);
    // Every 8th row from 0, every 8th from 4, every 4th from 2, then the odd rows. With 11 rows
    // that is 0 8, then 4, then 2 6 10, then 1 3 5 7 9.
    EXPECT_EQ(rows, (std::vector<short>{0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9}));
    rows.clear();
    // With 3 rows the second pass would start at row 4, past the end, so it has to be skipped
    // without ending the sequence.
    for (short r = 0; r >= 0; r = gif_next_row(r, 3, true)) rows.push_back(r);
    EXPECT_EQ(rows, (std::vector<short>{0, 2, 1}));
}

}  // namespace
