// TIFF row decoding: files libtiff wrote in every supported form (no compression, LZW with and
// without differencing, PackBits, CCITT runs; RGB, grey, bilevel WhiteIsZero, palette,
// separated, planar and with an extra sample) decoded into the pixels their samples give, and
// hand-built strips for each decoder's edges, damaged strips ending the image's rows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "fileio/formats/TIFFRows.h"

#if LUMIVAR_HAVE_LIBTIFF
#include <tiffio.h>
#endif

namespace {

// These tests feed strips to the TIFF row decoder and compare the rows it returns with pixels
// worked out independently. The decoder works on one shared global, tiff_rows, so a test first
// fills in that state and allocates its buffers, then asks for rows in order from the top.
// Hand-built strips go through Strip and Row, bare LZW code lists go straight to LZW_uncompress,
// and files written by libtiff go through WriteForm, Prepare and Expected. The fixture resets the
// global around each test, so one test's flags and palette do not reach the next.
class TIFFRows : public testing::Test {
protected:
    void SetUp() override { tiff_rows = TIFFRowState{}; }
    // The release comes first because it works on the buffers that tiff_rows still refers to;
    // resetting the state before it would lose them.
    void TearDown() override {
        release_TIFF_rows();
        tiff_rows = TIFFRowState{};
    }
    // One strip of bytes at offset 8 of an input, the image a single plane of one sample.
    void Strip(const std::string& bytes, UInt16 compression, SInt32 width, SInt32 height,
               UInt16 bits, UInt16 photometric = 1) {
        // Eight zero bytes stand where a file's header would be, so the strip starts at offset 8.
        // The offset in s_sptr and the extra 8 in file_length must both agree with this padding.
        input.str(std::string(8, '\0') + bytes);
        TIFFRowState& s = tiff_rows;
        s.imagewidth = width;
        s.imagelength = height;
        s.samplesperpixel = 1;
        s.bitspixel = bits;
        s.photometricinterpretation = photometric;
        // Photometric 0 is WhiteIsZero, the one value that sets the inverted flag; Prepare derives
        // it the same way.
        s.inverted = photometric == 0;
        s.compression = compression;
        s.nstrips = 1;
        s.s_sptr[0] = {8};
        s.strip_bytes[0] = {UInt32(bytes.size())};
        s.packsize = UInt32(bytes.size());
        s.file_length = (long long)bytes.size() + 8;
        // A failed ASSERT here leaves only Strip, not the test that called it. Allocation comes
        // last because the fields above describe the image it allocates for.
        ASSERT_TRUE(allocate_TIFF_rows());
    }
    // Decodes the next row. The position in the image lives in tiff_rows and the stream, so
    // successive calls give successive rows, and a test that wants row 1 has to take row 0 first.
    std::vector<UInt32> Row() {
        std::vector<UInt32> out(size_t(tiff_rows.imagewidth));
        gettiffscan(nullptr, input, out.data());
        return out;
    }
    // Packs pairs of code and width into bytes, highest bit first, as TIFF's LZW does. Codes 256
    // and 'A' at 9 bits are 100000000 001000001, which give 0x80, 0x10 and, after padding, 0x40.
    // The caller chooses each width, so a list must widen its codes itself where the decoder
    // would.
    static std::string Codes(const std::vector<std::pair<int, int>>& codes) {
        std::string out;
        UInt32 acc = 0;
        int n = 0;
        for (auto [code, width] : codes) {
            // Bits already written are shifted out at the top of acc. That does no harm, because
            // at most 7 bits are pending before a code is added.
            acc = (acc << width) | UInt32(code);
            n += width;
            while (n >= 8) {
                out += char((acc >> (n - 8)) & 255);
                n -= 8;
            }
        }
        // A partly filled last byte is padded with zeros on the right.
        if (n) out += char((acc << (8 - n)) & 255);
        return out;
    }
    // Turns a string of binary digits into bytes, first digit in the top bit. Digits missing from
    // the last group count as 0, so "1111" gives 0xF0.
    static std::string Bits(const std::string& ones_and_zeros) {
        std::string out;
        for (size_t i = 0; i < ones_and_zeros.size(); i += 8) {
            UInt8 b = 0;
            for (size_t k = 0; k < 8; ++k)
                b = UInt8(b << 1 | (i + k < ones_and_zeros.size() && ones_and_zeros[i + k] == '1'));
            out += char(b);
        }
        return out;
    }
    // Repeats one level in red, green and blue under a full mask byte: Grey(10) is 0xFF0A0A0A.
    static UInt32 Grey(UInt32 v) { return 0xFF000000u | v * 0x010101u; }
    std::stringstream input{std::ios::in | std::ios::out | std::ios::binary};
};

TEST_F(TIFFRows, LZWStripsDecodeTheirCodes) {
    // Code 256 clears the table, 257 ends the strip and 258 is the first free entry. In the first
    // case 258 is "AB", made when B arrives. In the second, 258 is used before it exists and means
    // the previous string plus its own first byte, "XX". In the third, the second clear frees 258
    // again, so it becomes "CD".
    const struct {
        const char* name;
        std::vector<std::pair<int, int>> codes;
        std::string bytes;
    } cases[] = {
        {"a string code", {{256, 9}, {'A', 9}, {'B', 9}, {258, 9}, {257, 9}}, "ABAB"},
        {"the next free code after a clear", {{256, 9}, {'X', 9}, {258, 9}, {257, 9}}, "XXX"},
        {"a clear in the middle",
         {{256, 9}, {'A', 9}, {256, 9}, {'C', 9}, {'D', 9}, {258, 9}, {257, 9}},
         "ACDCD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = Codes(c.codes);
        std::vector<UInt8> out(c.bytes.size() + 2000);
        ASSERT_TRUE(LZW_uncompress(reinterpret_cast<const UInt8*>(in.data()), in.size(), out.data(),
                                   out.size()));
        // The buffer is 2000 bytes longer than the expected text, so only the prefix is compared.
        EXPECT_EQ(std::string(out.begin(), out.begin() + long(c.bytes.size())), c.bytes);
    }
}

TEST_F(TIFFRows, LZWCodesWidenAtTheTablesBoundaries) {
    // 254 literals fill entries 258 to 510; the next code is 10 bits wide.
    std::vector<std::pair<int, int>> codes{{256, 9}};
    std::string want;
    // The first literal after a clear adds no entry, so 254 literals make 253 entries. From the
    // second on, literal i creates entry 257 + i out of i - 1 and i, which is why entry 300 holds
    // 42 and 43.
    for (int i = 0; i < 254; ++i) {
        codes.push_back({i, 9});
        want += char(i);
    }
    codes.push_back({300, 10});  // entry 300: literal 42 then 43
    want += std::string{42, 43};
    // The end code must be 10 bits wide as well, since the table does not shrink without a clear.
    codes.push_back({257, 10});
    const std::string in = Codes(codes);
    std::vector<UInt8> out(want.size() + 2000);
    ASSERT_TRUE(LZW_uncompress(reinterpret_cast<const UInt8*>(in.data()), in.size(), out.data(),
                               out.size()));
    EXPECT_EQ(std::string(out.begin(), out.begin() + long(want.size())), want);
}

TEST_F(TIFFRows, DamagedLZWStripsFail) {
    const std::vector<std::vector<std::pair<int, int>>> cases = {
        {{'A', 9}, {257, 9}},                      // no clear code first
        {{256, 9}, {'A', 9}, {300, 9}, {257, 9}},  // a code beyond the next free one
        {{256, 9}, {'A', 9}, {'B', 9}},            // no end code before the input ends
        {{256, 9}, {260, 9}},                      // after a clear, a code that is no byte
    };
    for (const auto& codes : cases) {
        const std::string in = Codes(codes);
        // These strips get at least as much room as the good ones above, while their codes stand
        // for two bytes at most, so the failure comes from the codes and not from a lack of space.
        std::vector<UInt8> out(2100);
        EXPECT_FALSE(LZW_uncompress(reinterpret_cast<const UInt8*>(in.data()), in.size(),
                                    out.data(), out.size()));
    }
    // A strip that decodes beyond its buffer fails as well.
    std::vector<std::pair<int, int>> codes{{256, 9}};
    for (int i = 0; i < 300; ++i) codes.push_back({'Z', 9});
    const std::string in = Codes(codes);
    std::vector<UInt8> small(1100);
    EXPECT_FALSE(LZW_uncompress(reinterpret_cast<const UInt8*>(in.data()), in.size(), small.data(),
                                small.size()));
}

TEST_F(TIFFRows, PackBitsRowsStayWithinTheirStrip) {
    Strip(std::string{2, 10, 20, 30, char(0xFE), 40, char(0x80), 0, 50}, kTIFFPackBits, 6, 3, 8);
    // The count 2 copies three literals and 0xFE, which is -2, repeats 40 three times, filling the
    // six pixels exactly. What follows, a no-op 0x80 and a single literal 50, is left for the
    // second row.
    EXPECT_EQ(Row(),
              (std::vector<UInt32>{Grey(10), Grey(20), Grey(30), Grey(40), Grey(40), Grey(40)}));
    // The second row wants six bytes and the strip holds two: this row and the rest are damaged.
    EXPECT_EQ(Row(), std::vector<UInt32>(6, 0x00FFFFFFu));
    // The abort flag stays set, so the third row is filled with 0x00FFFFFF too. The literal 50
    // that could be read does not appear in the damaged row.
    EXPECT_TRUE(tiff_rows.tiff_abort);
    EXPECT_EQ(Row(), std::vector<UInt32>(6, 0x00FFFFFFu));
}

TEST_F(TIFFRows, ThunderScanRunsAndDeltasGiveFourBitGreys) {
    // The value 5, three more of it, deltas +0 +1 (and a no-pixel), +1 (and a no-pixel).
    Strip(std::string{char(0xC5), 0x03, 0x46, char(0x8C)}, kTIFFThunderScan, 7, 1, 4);
    // 0xC5 sets the value 5, 0x03 repeats it three times, 0x46 holds two-bit deltas and 0x8C
    // three-bit ones, giving 5 5 5 5 5 6 7. A four-bit value is scaled by 16, so 5 becomes 80 and
    // 7 becomes 112.
    EXPECT_EQ(Row(), (std::vector<UInt32>{Grey(80), Grey(80), Grey(80), Grey(80), Grey(80),
                                          Grey(96), Grey(112)}));
    // One pixel for a row of seven: running out of data counts as damage in this coding.
    Strip(std::string{char(0xC5)}, kTIFFThunderScan, 7, 1, 4);
    Row();
    EXPECT_TRUE(tiff_rows.tiff_abort);
}

// A row starts with a white run, possibly of length 0, and colours then alternate. A make-up code
// is followed by a terminating code of the same colour, even when that adds 0: black 64 plus black
// 0, between two white runs of 4, gives the 72 pixels of the fourth case.
TEST_F(TIFFRows, CCITTRunsAlternateFromWhiteAndEndWithTheStrip) {
    const struct {
        const char* name;
        std::string bits;
        SInt32 width;
        std::string row;  // 1 black
    } cases[] = {
        {"white 3, black 2, white 5",
         "1000"
         "11"
         "1100",
         10, "0001100000"},
        {"a white run longer than the row", "1111", 4, "0000"},
        {"make-up and terminating codes",
         "010011011"
         "00110101",
         1728, std::string(1728, '0')},
        {"black make-up 64 and 0",
         "1011"
         "0000001111"
         "0000110111"
         "1011",
         72, "0000" + std::string(64, '1') + "0000"},
        {"an end of line passed over",
         "000000000001"
         "1000"
         "11",
         5, "00011"},
        {"the strip used up", "1000", 100, std::string(100, '0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Strip(Bits(c.bits), kTIFFCCITT, c.width, 1, 1, 1);
        const std::vector<UInt32> row = Row();
        std::string got;
        // A black run sets its bits to 1, and Strip is called with photometric 1, where a 1 bit
        // decodes to level 255. Grey(255) therefore marks a pixel of a black run here, although it
        // is the lighter colour.
        for (UInt32 p : row) got += p == Grey(255) ? '1' : '0';
        EXPECT_EQ(got, c.row);
        // Unlike PackBits and ThunderScan, a CCITT strip that runs out inside a row is not treated
        // as damaged; the rest of the row stays white. The case with three coded pixels for a
        // width of 100 depends on this.
        EXPECT_FALSE(tiff_rows.tiff_abort);
    }
}

TEST_F(TIFFRows, BilevelAndRowsBeyondTheStrips) {
    // WhiteIsZero: 0 bits are white; with the mask byte cleared white is 0x00FFFFFF.
    Strip(std::string{char(0x0F)}, kTIFFNone, 8, 2, 1, 0);
    // Both fields are cleared so that decoded pixels carry a zero mask byte. 0x0F then gives four
    // pixels of 0x00FFFFFF for its 0 bits and four of 0 for its 1 bits.
    tiff_rows.f_byte = 0;
    tiff_rows.f_mask = 0;
    std::vector<UInt32> want(8, 0x00FFFFFFu);
    std::fill(want.begin() + 4, want.end(), 0u);
    EXPECT_EQ(Row(), want);
    // The second row lies past the strip's bytes: the file is damaged.
    EXPECT_EQ(Row(), std::vector<UInt32>(8, 0x00FFFFFFu));
    EXPECT_TRUE(tiff_rows.tiff_abort);
    // An image whose strips end before its rows: the rest are 0xFF bytes, white greys.
    tiff_rows = TIFFRowState{};
    Strip(std::string{0x10, 0x20}, kTIFFNone, 2, 3, 8, 1);
    // With one row to a strip, the only strip belongs to row 0 and rows 1 and 2 have none.
    tiff_rows.rowsperstrip = 1;
    Row();
    // The mask byte tells the two outcomes apart: a row without a strip is ordinary white,
    // 0xFFFFFFFF, while a damaged row is 0x00FFFFFF.
    EXPECT_EQ(Row(), std::vector<UInt32>(2, Grey(255)));
}

// Differences run per channel, from the same sample of the pixel before: 10, 20, 30 followed by 1,
// 1, 1 gives 11, 21, 31, or 0x0B151F. Adding neighbouring bytes regardless of channel would give
// other values from the second byte on.
TEST_F(TIFFRows, DifferencingAddsEachSampleToTheOneBefore) {
    Strip(std::string{10, 20, 30, 1, 1, 1}, kTIFFNone, 2, 1, 8, 2);
    tiff_rows.samplesperpixel = 3;
    tiff_rows.color_tiff = true;
    tiff_rows.horiz_diff = true;
    // Strip allocated for a single sample per pixel, so the allocation is repeated once the state
    // says three.
    ASSERT_TRUE(allocate_TIFF_rows());
    EXPECT_EQ(Row(), (std::vector<UInt32>{0xFF0A141Eu, 0xFF0B151Fu}));
}

// The expected values fit 255 - k - ink for each channel, held at 0. For inks 100, 50, 25 and
// black 200, 55 remains, so red is 0, green 5 and blue 30, or 0x00051E.
TEST(CMYKPixels, InksWithoutSeparationTablesByTheirFormula) {
    const struct {
        int c, m, y, k;
        UInt32 rgb;
    } cases[] = {{0, 0, 0, 0, 0xFFFFFF},
                 {0, 0, 0, 255, 0},
                 {255, 0, 0, 0, 0x00FFFF},
                 {100, 50, 25, 200, 0x00051E}};
    for (const auto& c : cases) {
        // Starting from 0 also shows that the conversion leaves the mask byte at 0; Expected adds
        // it afterwards for separated files.
        UInt32 out = 0;
        make_RGB_pixel_from_CMYK(&out, c.c, c.m, c.y, c.k);
        EXPECT_EQ(out, c.rgb);
    }
}

#if LUMIVAR_HAVE_LIBTIFF
// One way of storing the test image. WriteForm turns it into tags and samples, and Expected
// derives the pixels from it without looking at the file, so the two meet only through the
// decoder.
struct Form {
    const char* name;
    uint16_t compression, photometric, spp, bits, planar, predictor;
    UInt32 rows_per_strip;
};

// The samples of pixel (y, x), and the document pixel they give.
UInt8 Sample(int y, int x, int k) { return UInt8((x * 29 + y * 13 + k * 71) ^ (x * y)); }

// Computes the pixel the decoder should give at row y, column x. The map is read only for palette
// forms and may be null for others.
UInt32 Expected(const Form& f, int y, int x, const uint16_t* map) {
    auto s = [&](int k) { return Sample(y, x, k); };
    switch (f.photometric) {
        case PHOTOMETRIC_RGB:
            // A fourth sample is stored in the mask byte inverted: a sample of 200 gives 55.
            // Without one the byte is 255.
            return UInt32(f.spp > 3 ? 255 - s(3) : 255) << 24 | UInt32(s(0)) << 16 |
                   UInt32(s(1)) << 8 | s(2);
        case PHOTOMETRIC_SEPARATED: {
            UInt32 out = 0;
            make_RGB_pixel_from_CMYK(&out, s(0), s(1), s(2), s(3));
            return out | 0xFF000000u;
        }
        case PHOTOMETRIC_PALETTE: {
            // Only the low four bits of the sample reach the file, so the index is cut the same
            // way. The map holds 16 reds, then 16 greens, then 16 blues, each 16 bits wide, of
            // which the top 8 are kept.
            const int i = s(0) & 15;
            return 0xFF000000u | UInt32(map[i] >> 8) << 16 | UInt32(map[16 + i] >> 8) << 8 |
                   UInt32(map[32 + i] >> 8);
        }
        case PHOTOMETRIC_MINISWHITE:
            return (s(0) & 1) ? 0xFF000000u : 0xFFFFFFFFu;
        default:
            // Four-bit greys are multiplied by 16, not stretched to the full range, so 15 becomes
            // 240.
            return 0xFF000000u | (f.bits == 4 ? (s(0) & 15) * 16u : s(0)) * 0x010101u;
    }
}

// Writes the form's image of w x h with libtiff; false when libtiff cannot write it.
bool WriteForm(const std::string& path, const Form& f, UInt32 w, UInt32 h, const uint16_t* map) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t) return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, f.spp);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, f.bits);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, f.photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, f.planar);
    TIFFSetField(t, TIFFTAG_COMPRESSION, f.compression);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, f.rows_per_strip);
    // In libtiff the predictor tag belongs to codecs such as LZW, so it can be set only once the
    // compression is known.
    if (f.predictor > 1) TIFFSetField(t, TIFFTAG_PREDICTOR, f.predictor);
    if (f.spp == 4 && f.photometric == PHOTOMETRIC_RGB) {
        const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (map) TIFFSetField(t, TIFFTAG_COLORMAP, map, map + 16, map + 32);
    // In separate planes every row of one sample is written before the next sample starts, and a
    // row holds one value per pixel. Otherwise there is a single pass with the samples side by
    // side.
    const int planes = f.planar == PLANARCONFIG_SEPARATE ? f.spp : 1;
    const int per_row = f.planar == PLANARCONFIG_SEPARATE ? 1 : f.spp;
    std::vector<UInt8> row(size_t(TIFFScanlineSize(t)) + 16);
    bool ok = true;
    for (int p = 0; p < planes && ok; ++p)
        for (UInt32 y = 0; y < h && ok; ++y) {
            // Samples of four bits and of one bit are OR-ed into place, so bits left from the
            // previous row would show through.
            std::fill(row.begin(), row.end(), 0);
            for (UInt32 x = 0; x < w; ++x)
                for (int k = 0; k < per_row; ++k) {
                    const UInt8 v = Sample(int(y), int(x), planes > 1 ? p : k);
                    // Position of the sample within the row, counted in samples. The first sample
                    // takes the high bits of its byte: at four bits, i = 3 is the low half of byte
                    // 1; at one bit, i = 10 is bit 5 of byte 1.
                    const size_t i = size_t(x) * size_t(per_row) + size_t(k);
                    if (f.bits == 8)
                        row[i] = v;
                    else if (f.bits == 4)
                        row[i / 2] |= UInt8((v & 15) << (i % 2 ? 0 : 4));
                    else
                        row[i / 8] |= UInt8((v & 1) << (7 - i % 8));
                }
            ok = TIFFWriteScanline(t, row.data(), y, uint16_t(p)) == 1;
        }
    TIFFClose(t);
    return ok;
}

// The reader's state as the file's tags give it (what the TIFF reader sets up from them).
bool Prepare(const std::string& path, std::stringstream& input) {
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t) return false;
    TIFFRowState& s = tiff_rows;
    s = TIFFRowState{};
    UInt32 w = 0, h = 0, rows = 0;
    uint16_t spp = 1, bits = 1, photometric = 0, compression = 1, planar = 1, predictor = 1;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rows);
    // Asked for only under LZW, because libtiff does not know the predictor tag for the
    // uncompressed, PackBits or CCITT files here.
    if (compression == COMPRESSION_LZW) TIFFGetFieldDefaulted(t, TIFFTAG_PREDICTOR, &predictor);
    s.imagewidth = SInt32(w);
    s.imagelength = SInt32(h);
    s.samplesperpixel = spp;
    s.bitspixel = bits;
    s.photometricinterpretation = photometric;
    s.compression = compression;
    s.rowsperstrip = SInt32(rows);
    s.tiff_planar = planar == 2;
    // This is the index of the last plane, not a count, so the strip loop below runs to it
    // inclusively. Planar files are taken to have three planes.
    s.maxcolor = s.tiff_planar ? 2 : 0;
    s.horiz_diff = compression == kTIFFLZW && predictor == 2;
    s.inverted = photometric == 0;
    s.tiff_palette = photometric == 3;
    s.color_tiff =
        (photometric == 2 && spp == 3) || photometric == 3 || (photometric == 5 && spp == 4);
    // Palette images set both this flag and color_tiff, while RGB with a fourth sample sets only
    // this one.
    s.color_masked =
        (photometric == 2 && spp >= 4) || photometric == 3 || (photometric == 5 && spp >= 5);
    uint64_t *offsets = nullptr, *counts = nullptr;
    TIFFGetField(t, TIFFTAG_STRIPOFFSETS, &offsets);
    TIFFGetField(t, TIFFTAG_STRIPBYTECOUNTS, &counts);
    // For separate planes libtiff counts the strips of all planes together. With 45 rows, 9 to a
    // strip and 3 planes it reports 15, so nstrips is 5 and the second plane's strips start at
    // index 5.
    const UInt32 all = TIFFNumberOfStrips(t);
    s.nstrips = s.tiff_planar ? all / spp : all;
    for (int p = 0; p <= s.maxcolor; ++p)
        for (UInt32 i = 0; i < s.nstrips; ++i) {
            s.s_sptr[p].push_back(UInt32(offsets[size_t(p) * s.nstrips + i]));
            s.strip_bytes[p].push_back(UInt32(counts[size_t(p) * s.nstrips + i]));
            // Ends as the size of the largest compressed strip in any plane.
            s.packsize = std::max(s.packsize, UInt32(counts[size_t(p) * s.nstrips + i]));
        }
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (s.tiff_palette && TIFFGetField(t, TIFFTAG_COLORMAP, &r, &g, &b))
        for (int i = 0; i < (1 << bits); ++i)
            s.palette_map[i] =
                UInt32(r[i] >> 8) << 16 | UInt32(g[i] >> 8) << 8 | UInt32(b[i] >> 8) | s.f_mask;
    // The offsets, byte counts and colour map point into memory the TIFF handle owns, so closing
    // waits until they have been copied.
    TIFFClose(t);
    std::ifstream in(path, std::ios::binary);
    input.str(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    s.file_length = (long long)input.str().size();
    // Allocation needs the finished state, so it is the last step.
    return allocate_TIFF_rows();
}

TEST_F(TIFFRows, FilesLibtiffWroteDecodeInEveryForm) {
    const Form forms[] = {
        {"RGB", COMPRESSION_NONE, PHOTOMETRIC_RGB, 3, 8, PLANARCONFIG_CONTIG, 1, 7},
        {"RGB in LZW", COMPRESSION_LZW, PHOTOMETRIC_RGB, 3, 8, PLANARCONFIG_CONTIG, 1, 16},
        {"RGB in LZW, differenced", COMPRESSION_LZW, PHOTOMETRIC_RGB, 3, 8, PLANARCONFIG_CONTIG, 2,
         40},
        {"RGB in PackBits", COMPRESSION_PACKBITS, PHOTOMETRIC_RGB, 3, 8, PLANARCONFIG_CONTIG, 1, 5},
        {"RGB planes", COMPRESSION_NONE, PHOTOMETRIC_RGB, 3, 8, PLANARCONFIG_SEPARATE, 1, 9},
        {"RGB planes in LZW", COMPRESSION_LZW, PHOTOMETRIC_RGB, 3, 8, PLANARCONFIG_SEPARATE, 1, 9},
        {"RGB with alpha in LZW", COMPRESSION_LZW, PHOTOMETRIC_RGB, 4, 8, PLANARCONFIG_CONTIG, 1,
         8},
        {"CMYK", COMPRESSION_NONE, PHOTOMETRIC_SEPARATED, 4, 8, PLANARCONFIG_CONTIG, 1, 11},
        {"CMYK in LZW", COMPRESSION_LZW, PHOTOMETRIC_SEPARATED, 4, 8, PLANARCONFIG_CONTIG, 1, 11},
        {"grey", COMPRESSION_NONE, PHOTOMETRIC_MINISBLACK, 1, 8, PLANARCONFIG_CONTIG, 1, 30},
        {"grey of four bits in PackBits", COMPRESSION_PACKBITS, PHOTOMETRIC_MINISBLACK, 1, 4,
         PLANARCONFIG_CONTIG, 1, 6},
        {"WhiteIsZero bilevel", COMPRESSION_NONE, PHOTOMETRIC_MINISWHITE, 1, 1, PLANARCONFIG_CONTIG,
         1, 12},
        {"WhiteIsZero bilevel in CCITT runs", COMPRESSION_CCITTRLE, PHOTOMETRIC_MINISWHITE, 1, 1,
         PLANARCONFIG_CONTIG, 1, 12},
        {"palette of four bits in LZW", COMPRESSION_LZW, PHOTOMETRIC_PALETTE, 1, 4,
         PLANARCONFIG_CONTIG, 1, 10},
    };
    uint16_t map[48];
    for (int i = 0; i < 16; ++i) {
        map[i] = uint16_t(i * 4369);
        map[16 + i] = uint16_t(65535 - i * 3000);
        map[32 + i] = uint16_t((i * 7919) & 0xFFFF);
    }
    const char* folder = std::getenv("TMPDIR");
    // The process id in the name keeps test processes running at the same time from overwriting
    // each other's file.
    const std::string path = std::string(folder && *folder ? folder : "/tmp") + "/lumivar-rows-" +
                             std::to_string(::getpid()) + ".tif";
    TIFFSetWarningHandler(nullptr);
    for (const Form& f : forms) {
        SCOPED_TRACE(f.name);
        // At one bit, 67 pixels take 9 bytes with only 3 bits of the last in use, and at four bits
        // the last byte is half used, so row padding is tested. With 40 rows to a strip, 45 rows
        // leave a short last strip of 5.
        const UInt32 w = 67, h = 45;
        const uint16_t* palette = f.photometric == PHOTOMETRIC_PALETTE ? map : nullptr;
        ASSERT_TRUE(WriteForm(path, f, w, h, palette));
        ASSERT_TRUE(Prepare(path, input));
        std::vector<UInt32> row(w);
        // Both loops stop at the first wrong pixel, so a broken form reports one place instead of
        // thousands.
        bool same = true;
        for (UInt32 y = 0; y < h && same; ++y) {
            gettiffscan(nullptr, input, row.data());
            for (UInt32 x = 0; x < w && same; ++x) {
                same = row[x] == Expected(f, int(y), int(x), map);
                if (!same)
                    ADD_FAILURE() << "at " << x << ", " << y << ": " << std::hex << row[x]
                                  << " not " << Expected(f, int(y), int(x), map);
            }
        }
        EXPECT_FALSE(tiff_rows.tiff_abort);
        // Released on each pass, because Prepare overwrites the state for the next form.
        release_TIFF_rows();
    }
    std::remove(path.c_str());
}
#endif

}  // namespace
