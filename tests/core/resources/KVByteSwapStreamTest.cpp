/*
 * Checks the byte format of an in-memory stream by writing values, comparing the raw buffer, and
 * reading them back through a second stream. Output streams are built without a buffer, while
 * input streams are laid over bytes the test already holds. The buffer that str() hands out is
 * released with KVfree once nothing reads it any more.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/KVMemory.h"
#include "core/KVString.h"
#include "core/resources/KVByteSwapStream.h"

namespace {

std::string Bytes(TKVByteSwapStream& s) { return std::string(s.str(), s.pcount()); }

TEST(KVByteSwapStream, NumbersAreBigEndianOnTheStream) {
    TKVByteSwapStream out;
    // Fills 4 + 2 + 4 + 8 + 1 = 19 bytes, since a long takes 4 on the stream even where the
    // platform's own long has 8.
    out << 100000l << (short)-2 << 1.5f << -0.25 << (unsigned char)7;
    char* data = out.str();
    const unsigned long n = out.pcount();
    const unsigned char expected[] = {0,    1,    134, 160, 0xFF, 0xFE, 0x3F, 0xC0, 0, 0,
                                      0xBF, 0xD0, 0,   0,   0,    0,    0,    0,    7};
    ASSERT_EQ(n, sizeof expected);
    EXPECT_EQ(std::memcmp(data, expected, n), 0);
    TKVByteSwapStream in(data, long(n));
    long l = 0;
    short s = 0;
    float f = 0;
    double d = 0;
    unsigned char c = 0;
    in >> l >> s >> f >> d >> c;
    EXPECT_EQ(l, 100000);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(d, -0.25);
    EXPECT_EQ(c, 7);
    KVfree(data);
}

TEST(KVByteSwapStream, StringLengthsHaveOneWidthPerKindOfString) {
    TKVByteSwapStream out;
    out << TKVString255("short") << TKVDynamicString("dynamic") << TKVString1023("wide");
    // The offsets below follow from the prefix widths: 1 + 5 = 6 bytes, then 4 + 7 = 11, then 4 +
    // 4 = 8.
    std::string bytes = Bytes(out);
    EXPECT_EQ(bytes.substr(0, 6), std::string("\x05short", 6));
    EXPECT_EQ(bytes.substr(6, 11), std::string("\0\0\0\x07"
                                               "dynamic",
                                               11));
    EXPECT_EQ(bytes.substr(17, 8), std::string("\0\0\0\x04wide", 8));
    TKVByteSwapStream in(bytes.data(), long(bytes.size()));
    TKVString255 a;
    TKVDynamicString b;  // empty: its capacity says nothing about the width
    TKVString1023 c;
    in >> a >> b >> c;
    EXPECT_EQ(std::string(a), "short");
    EXPECT_EQ(std::string(b), "dynamic");
    EXPECT_EQ(std::string(c), "wide");
    KVfree(out.str());
}

TEST(KVByteSwapStream, ALengthIsCutToTheBytesThatRemain) {
    const char bytes[] = {0, 0, 0x7F, (char)0xFF, 'a', 'b'};
    TKVByteSwapStream in(const_cast<char*>(bytes), sizeof bytes);
    TKVDynamicString s;
    in >> s;
    EXPECT_EQ(std::string(s), "ab");
    // The old text proves that a read at the end of the stream empties the string instead of
    // leaving it alone.
    TKVString255 t("left");
    in >> t;
    EXPECT_EQ(t.ByteLength(), 0u);
    TKVByteSwapStream empty(nullptr, 0);
    TKVString255 u("x");
    empty >> u;
    EXPECT_EQ(u.ByteLength(), 0u);
}

}  // namespace
