/*
 * Checks the Base64 encoder and decoder by exact text, sizes and return values. Encode and Decode
 * wrap the buffer-and-count calls in strings and turn a false return into "(failed)", so a test
 * can compare a whole result in one expression. The count argument runs both ways through these
 * calls: it brings the capacity in and takes the length out. Fixed vectors and line breaks come
 * first, then 400 sizes under four flag values, then refused input and single characters.
 */
#include "core/Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Sizes the buffer from the required length plus one, so the pointer handed over is not null even
// when nothing is to be encoded.
std::string Encode(const std::string& bytes, unsigned long flags) {
    std::vector<char> out(size_t(Base64EncodeGetRequiredLength(int(bytes.size()), flags)) + 1);
    int n = int(out.size());
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    if (!Base64Encode(in, int(bytes.size()), out.data(), &n, flags)) return "(failed)";
    return std::string(out.data(), size_t(n));
}

std::string Decode(const std::string& text) {
    // The text length is capacity enough, since four characters carry at most three bytes.
    int n = int(text.size());
    std::vector<unsigned char> out(text.size() + 1);
    if (!Base64Decode(text.data(), int(text.size()), out.data(), &n)) return "(failed)";
    return std::string(reinterpret_cast<const char*>(out.data()), size_t(n));
}

TEST(Base64, EncodesTheStandardVectorsWithEachFlag) {
    struct Row {
        const char* bytes;
        const char* padded;
        const char* bare;
    };
    // The last row reaches the end of the alphabet: FF FE splits into the six-bit values 63, 63
    // and 56, which are '/', '/' and '4'.
    const Row rows[] = {{"", "", ""},         {"f", "Zg==", "Zg"},          {"fo", "Zm8=", "Zm8"},
                        {"foo", "Zm9v", "Zm9v"}, {"foob", "Zm9vYg==", "Zm9vYg"},
                        {"foobar", "Zm9vYmFy", "Zm9vYmFy"}, {"\xFF\xFE", "//4=", "//4"}};
    for (const Row& r : rows) {
        EXPECT_EQ(Encode(r.bytes, 0), r.padded) << r.bytes;
        EXPECT_EQ(Encode(r.bytes, kBase64NoPad | kBase64NoCRLF), r.bare) << r.bytes;
        EXPECT_EQ(Decode(r.padded), r.bytes);
        // Padding is optional on input: "Zg" holds 12 bits, which give one whole byte and four
        // bits that are dropped.
        EXPECT_EQ(Decode(r.bare), r.bytes);
    }
}

TEST(Base64, BreaksLinesAfterSeventySixCharacters) {
    // 57 bytes are 19 groups of three, so 76 characters, and the CR LF brings the line to 78.
    const std::string line = Encode(std::string(57, 'a'), 0);
    // A full last line keeps its break; the shorter line after it has none.
    ASSERT_EQ(line.size(), 78u);
    EXPECT_EQ(line.substr(76), "\r\n");
    const std::string more = Encode(std::string(58, 'a'), 0);
    EXPECT_EQ(more.substr(0, 78), line);
    EXPECT_EQ(more.substr(78), "YQ==");
    // 117 bytes fill two lines of 57 and leave three, whose four characters get no break: 160 in
    // all.
    const std::string two = Encode(std::string(57 * 2 + 3, 'a'), 0);
    EXPECT_EQ(two.size(), 76u + 2 + 76 + 2 + 4);
    EXPECT_EQ(two.find('\r'), 76u);
    EXPECT_EQ(Encode(std::string(58, 'a'), kBase64NoCRLF).find('\r'), std::string::npos);
}

// The required length is an upper bound for every size and flag; a buffer one short of it is
// refused, and every text decodes back to its bytes.
TEST(Base64, RequiredLengthBoundsEveryOutputAndRoundTrips) {
    for (unsigned long flags = 0; flags < 4; ++flags)
        for (int n = 0; n < 400; ++n) {
            std::string bytes(size_t(n), '\0');
            // 37 is odd, so i * 37 takes all 256 byte values before it repeats, and n shifts the
            // starting value.
            for (int i = 0; i < n; ++i) bytes[size_t(i)] = char((i * 37 + n) & 0xFF);
            const std::string text = Encode(bytes, flags);
            ASSERT_NE(text, "(failed)") << n << " " << flags;
            EXPECT_LE(int(text.size()), Base64EncodeGetRequiredLength(n, flags));
            EXPECT_EQ(Decode(text), bytes) << n << " " << flags;
            std::vector<char> small(size_t(Base64EncodeGetRequiredLength(n, flags)));
            int capacity = int(small.size()) - 1;
            EXPECT_FALSE(Base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), n,
                                      small.data(), &capacity, flags));
        }
}

TEST(Base64, DecodingSkipsForeignCharactersAndCountsWithoutWriting) {
    // The '=' in the middle is skipped like the blanks and does not end the decoding.
    EXPECT_EQ(Decode(" Zm\t9v\r\nYm\n=Fy== ~"), "foobar");
    // A lone last character carries no whole byte.
    EXPECT_EQ(Decode("Zm9vY"), "foo");
    unsigned char out[4] = {1, 2, 3, 4};
    // Three bytes are needed but two are offered: the call fails and replaces the capacity with
    // the needed count.
    int n = 2;
    EXPECT_FALSE(Base64Decode("Zm9v", 4, out, &n));
    EXPECT_EQ(n, 3);
    EXPECT_EQ(out[0], 1);  // nothing written into a buffer too small
    // A null output with capacity 0 asks for the size: the return is false, yet the count is set.
    n = 0;
    EXPECT_FALSE(Base64Decode("Zm9v", 4, nullptr, &n));
    EXPECT_EQ(n, 3);
    // Only the characters counted are read: the rest of the text is not.
    n = 4;
    EXPECT_TRUE(Base64Decode("Zm9vYmFy", 4, out, &n));
    EXPECT_EQ(n, 3);
}

TEST(Base64, RefusesNullPointersAndNegativeLengths) {
    char text[16];
    unsigned char bytes[16] = {0};
    int n = 16;
    // Each call spoils one argument, so a check that is dropped shows up in its own line.
    EXPECT_FALSE(Base64Encode(nullptr, 3, text, &n, 0));
    EXPECT_FALSE(Base64Encode(bytes, 3, nullptr, &n, 0));
    EXPECT_FALSE(Base64Encode(bytes, 3, text, nullptr, 0));
    EXPECT_FALSE(Base64Encode(bytes, -1, text, &n, 0));
    EXPECT_FALSE(Base64Decode(nullptr, 4, bytes, &n));
    EXPECT_FALSE(Base64Decode("Zm9v", 4, bytes, nullptr));
    EXPECT_FALSE(Base64Decode("Zm9v", -4, bytes, &n));
    EXPECT_EQ(Base64EncodeGetRequiredLength(-5, 0), 0);
    // Two billion bytes need about 2.67 billion characters, above the int limit of 2,147,483,647.
    EXPECT_EQ(Base64EncodeGetRequiredLength(2000000000, 0), 0);  // would not fit an int
}

TEST(Base64, DecodesEachAlphabetCharacterAndNothingElse) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (unsigned c = 0; c < 256; ++c) {
        const size_t at = alphabet.find(char(c));
        EXPECT_EQ(DecodeBase64Char(c), at == std::string::npos || c == 0 ? -1 : int(at)) << c;
    }
    // The low byte of 0x141 is 'A', so a lookup that cut its argument to eight bits would return
    // 0.
    EXPECT_EQ(DecodeBase64Char(0x141), -1);
}

}  // namespace
