#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/KVString.h"

namespace {

std::string S(const TKVString& s) { return std::string(s); }

// Runs a test body with the user's locale set to one whose decimal separator is known.
struct Locale : testing::Test {
    void Use(const char* id) { setenv("LC_ALL", id, 1); }
    void SetUp() override {
        const char* v = std::getenv("LC_ALL");
        had = v != nullptr;
        if (had) saved = v;
        Use("en_US.UTF-8");
    }
    void TearDown() override {
        if (had)
            setenv("LC_ALL", saved.c_str(), 1);
        else
            unsetenv("LC_ALL");
    }
    bool had = false;
    std::string saved;
};

TEST_F(Locale, Integers) {
    struct Case {
        long v;
        const char* text;
    } out[] = {{-45, "-45"}, {0, "0"}, {2147483647, "2147483647"}, {-2147483648L, "-2147483648"}};
    for (const auto& c : out) {
        TKVString31 s;
        s.FromInt32(c.v);
        EXPECT_EQ(S(s), c.text);
    }
    struct In {
        const char* text;
        long v;
    } in[] = {{"1,234,567", 1234567}, {"-12", -12}, {"abc", 0}, {"12abc", 12}, {"  7", 7}};
    for (const auto& c : in) EXPECT_EQ(TKVString31(c.text).ToInt32(), c.v) << c.text;
    TKVString15 cut;
    cut.FromInt32(-1234567890123456789L);
    EXPECT_EQ(S(cut), "-12345678901234");
}

TEST_F(Locale, FourCharacterCodes) {
    TKVString15 s;
    s.FromFourCharT(0x54584554, true);
    EXPECT_EQ(S(s), "TEXT");
    s.FromFourCharT(1000, false);
    EXPECT_EQ(S(s), "1000");
    s.FromFourCharT(0x22004142, false);  // up to the first zero byte
    EXPECT_EQ(S(s), "BA");
    s.FromFourCharT(0x00414243, true);
    EXPECT_EQ(s.ByteLength(), 4u);
    TKVString15 a, b;
    a.FromFourCharT(0x41004243, true);
    b.FromFourCharT(0x42004243, true);
    EXPECT_FALSE(a == b);  // equality reads past the zero byte
    EXPECT_EQ(TKVString15("ABCD").ToFourCharT(), 0x44434241u);
    EXPECT_EQ(TKVString15("AB").ToFourCharT(), 0x4241u);
    // Codes with bytes of 0x80 and above come back byte for byte.
    s.FromFourCharT(0x41A9C341, true);
    EXPECT_EQ(s.ToFourCharT(), 0x41A9C341u);
}

TEST_F(Locale, SinglePrecisionText) {
    struct Case {
        float x;
        unsigned char digits;
        const char* text;
    } cases[] = {
        {1.29f, 2, "1.29"},    {-0.004f, 2, "0.00"},        {2.5f, 0, "3"},
        {-0.3f, 0, "-0"},      {-1.5f, 1, "-1.5"},          {0.999f, 2, "1.00"},
        {12.05f, 3, "12.050"}, {3e10f, 1, "30000001024.0"},
    };
    for (const auto& c : cases) {
        TKVString31 s;
        s.FromReal32(c.x, c.digits);
        EXPECT_EQ(S(s), c.text) << c.x << " " << int(c.digits);
    }
    struct In {
        const char* text;
        float v;
    } in[] = {{"1,000.25", 1000.25f}, {"-", 0}, {"", 0}, {"-2.5", -2.5f}, {"3.", 3},
              {"0.125x", 0.125f},     {"+7", 7}};
    for (const auto& c : in) EXPECT_FLOAT_EQ(TKVString31(c.text).ToReal32(), c.v) << c.text;
}

TEST_F(Locale, CommaSeparator) {
    Use("de_DE.UTF-8");
    EXPECT_EQ(KVGetDecimalPt(), ',');
    TKVString31 s;
    s.FromReal64(3.14159);
    EXPECT_EQ(S(s), "3,14");
    EXPECT_DOUBLE_EQ(TKVString31("3,5").ToReal64(), 3.5);
    s.FromReal32(1.25f, 2);
    EXPECT_EQ(S(s), "1,25");
    EXPECT_FLOAT_EQ(TKVString31("1,5").ToReal32(), 1.5f);  // the comma is no thousands mark
    EXPECT_TRUE(TKVString31("-1,5").IsNumericString());
    EXPECT_FALSE(TKVString31("1.5").IsNumericString());
}

TEST_F(Locale, DoublePrecisionText) {
    TKVString31 s;
    s.FromReal64(3.14159);
    EXPECT_EQ(S(s), "3.14");
    struct In {
        const char* text;
        double v;
    } in[] = {{"2.5", 2.5}, {" -1e3", -1000}, {"abc", 0}, {"", 0}, {"+4", 4}};
    for (const auto& c : in) EXPECT_DOUBLE_EQ(TKVString31(c.text).ToReal64(), c.v) << c.text;
    EXPECT_TRUE(TKVString31("").IsNumericString());
    EXPECT_TRUE(TKVString31("+12.5").IsNumericString());
    EXPECT_FALSE(TKVString31("12a").IsNumericString());
}

TEST(KVStringDigits, RoundUpAndStripTrailingZeros) {
    struct Case {
        const char* in;
        const char* roundedUp;
        const char* stripped;
    } cases[] = {
        {"0.49", "0.50", "0.49"},
        {"99", "100", "99"},
        {"9.99", "10.00", "9.99"},
        {"12.500", "12.501", "12.5"},
        {"12.000", "12.001", "12"},
        {"1,50", "1,51", "1,5"},
        {"", "", ""},
        {"ab", "1ab", "ab"},
    };
    for (const auto& c : cases) {
        TKVString31 a(c.in), b(c.in);
        RoundUp(a);
        StripTrailingZeros(b);
        EXPECT_EQ(S(a), c.roundedUp) << c.in;
        EXPECT_EQ(S(b), c.stripped) << c.in;
    }
}

}  // namespace
