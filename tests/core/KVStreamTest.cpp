#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/KVMemory.h"
#include "core/KVStream.h"
#include "core/KVString.h"

namespace {

// What a written stream holds.
std::string Written(TKVstrstream& s) {
    unsigned long n = s.pcount();
    char* owned = s.str();
    std::string out(owned, n);
    KVfree(owned);
    return out;
}

std::string Rest(TKVstrstream& s) {
    std::string out;
    for (char c; s.get(c), !s.eof();) out.push_back(c);
    return out;
}

TEST(KVStream, WritesNumbersAsText) {
    struct Case {
        double x;
        int precision;
        const char* text;
    } cases[] = {
        {-2.5, 8, "-2.5"},          {3, 8, "3"},        {1e10, 8, "2147483647"},
        {1.0 / 3, 8, "0.33333333"}, {0.999, 2, "0.99"}, {-1e10, 8, "-2147483647"},
    };
    for (const auto& c : cases) {
        TKVstrstream s;
        s.precision(c.precision);
        s.writedouble(c.x);
        EXPECT_EQ(Written(s), c.text) << c.x;
    }
    TKVstrstream nan;
    nan.writedouble(std::nan(""));  // no undefined conversion of a NaN to an integer
    EXPECT_EQ(Written(nan), "nan");
    TKVstrstream s;
    s << long(-42) << ' ' << (unsigned long)0 << ' ' << short(-7) << ' ' << 0.5f << endl << ends;
    EXPECT_EQ(Written(s), std::string("-42 0 -7 0.5\r") + '\0');
}

TEST(KVStream, ReadsNumbers) {
    struct Case {
        const char* text;
        double value;
        bool fails;
    } doubles[] = {
        {"1.5e2", 150, false},    {"1e5", 0, false},    {"-.25", -0.25, false}, {"abc", 99, true},
        {"2.5e-2", 0.025, false}, {"  7:30", 7, false}, {"1e", 99, true},
    };
    for (const auto& c : doubles) {
        TKVstrstream s(c.text);
        double v = 99;
        s >> v;
        EXPECT_EQ(s.fail(), c.fails) << c.text;
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
    TKVstrstream u("-5 x");
    unsigned long ul = 1;
    u >> ul;
    EXPECT_EQ(ul, 4294967291ul);
    u >> ul;
    EXPECT_TRUE(u.fail());
    EXPECT_EQ(ul, 4294967291ul);  // left as it was
    TKVstrstream l("+12 -3 z");
    long a = 0, b = 0, c = 5;
    l >> a >> b >> c;
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, -3);
    EXPECT_EQ(c, 0);  // a missing number reads as 0
    EXPECT_TRUE(l.fail());
    TKVstrstream n("12,34");
    long first = 0;
    n >> first;
    char comma = 0;
    n >> comma;
    EXPECT_EQ(first, 12);
    EXPECT_EQ(comma, ',');
}

TEST(KVStream, QuotedStringsRoundTrip) {
    TKVstrstream out;
    out.writeQuotedString("say \"hi\" \\o/");
    std::string text = Written(out);
    EXPECT_EQ(text, "\"say \\\"hi\\\" \\\\o/\"");
    TKVstrstream in(text.c_str());
    char buf[64];
    in.readQuotedString(buf, sizeof buf);
    EXPECT_STREQ(buf, "say \"hi\" \\o/");

    TKVstrstream word("plain rest");
    word.readQuotedString(buf, sizeof buf);
    EXPECT_STREQ(buf, "plain");
    EXPECT_EQ(Rest(word), "rest");  // the space was consumed

    TKVString255 name("caf\xC3\xA9 \"x\"");
    TKVstrstream s;
    s << name;
    std::string stored = Written(s);
    TKVstrstream back(stored.c_str());
    TKVString255 read;
    back >> read;
    EXPECT_EQ(std::string(read), std::string(name));
}

TEST(KVStream, WordAndStringReadsStayInsideTheCallersBuffer) {
    struct Case {
        const char* text;
        size_t size;
        const char* first;
        const char* rest;
    } words[] = {
        {"  hello world", 16, "hello", " world"},
        {"abcdefghij", 5, "abcd", "efghij"},  // the rest of the word stays for later
        {"ab", 1, "", "ab"},
        {"   ", 8, "", ""},
    };
    for (const auto& c : words) {
        TKVstrstream s(c.text);
        char buf[32];
        std::memset(buf, 'Z', sizeof buf);
        s.readstring(buf, c.size);
        EXPECT_STREQ(buf, c.first) << c.text;
        EXPECT_EQ(buf[c.size], 'Z') << c.text;  // nothing past the buffer
        EXPECT_EQ(Rest(s), c.rest) << c.text;
    }
    TKVstrstream s("\"a long quoted string\" next");
    char small[8];
    std::memset(small, 'Z', sizeof small);
    s.readQuotedString(small, 6);
    EXPECT_STREQ(small, "a lon");
    EXPECT_EQ(small[6], 'Z');
    char next[8];
    s >> next;
    EXPECT_STREQ(next, "next");  // the dropped end of the string does not spill into it

    std::string huge = "\"" + std::string(300, 'q') + "\"";
    TKVstrstream h(huge.c_str());
    char wide[400];
    h.readQuotedString(wide, sizeof wide);
    EXPECT_EQ(std::strlen(wide), TKViostream::kMaxQuotedString);
}

TEST(KVStream, LinesEndOnEitherLineEnd) {
    struct Case {
        std::string text;
        int size;
        std::string line;
        unsigned long count;
        std::string rest;
    } cases[] = {
        {"ab\r\ncd", 16, "ab", 3, "cd"},
        {"ab\r\rcd", 16, "ab", 2, "\rcd"},
        {"ab\n\rcd", 16, "ab", 3, "cd"},
        {"ab\ncd", 16, "ab", 2, "cd"},
        {"abcdef\nx", 4, "abc", 3, "def\nx"},  // at most size - 1 characters and the NUL
        {"abc\nx", 4, "abc", 3, "x"},
        {"tail", 16, "tail", 4, ""},
        {"ab", 0, "", 0, "ab"},
    };
    for (const auto& c : cases) {
        TKVstrstream s(c.text.c_str());
        char buf[32];
        std::memset(buf, 'Z', sizeof buf);
        s.getline(buf, c.size);
        if (c.size > 0) {
            EXPECT_EQ(std::string(buf), c.line) << testing::PrintToString(c.text);
            EXPECT_EQ(buf[c.size], 'Z') << testing::PrintToString(c.text);
        } else {
            EXPECT_EQ(buf[0], 'Z');
        }
        EXPECT_EQ(s.gcount(), c.count) << testing::PrintToString(c.text);
        EXPECT_EQ(Rest(s), c.rest) << testing::PrintToString(c.text);
    }
    TKVstrstream g("ab;cd");
    char buf[8];
    EXPECT_EQ(g.get(buf, sizeof buf, ';'), ';');
    EXPECT_STREQ(buf, "ab");
    EXPECT_EQ(Rest(g), ";cd");  // get leaves the delimiter
}

TEST(KVStream, MemoryStreamGrowsOrFails) {
    TKVstrstream own;
    EXPECT_TRUE(own.eof());
    std::string block(5000, 'x');
    own.write(block.data(), block.size());
    EXPECT_TRUE(own.good());
    EXPECT_EQ(own.pcount(), 5000u);
    EXPECT_GT(own.GetSize(), 5000u);

    char buffer[4];
    TKVstrstream caller(buffer, sizeof buffer, TKViostream::kModeRead | TKViostream::kModeWrite);
    caller.write("abcd", 4);
    EXPECT_TRUE(caller.good());
    caller.put('e');
    EXPECT_TRUE(caller.fail());
    TKVstrstream empty(buffer, 0, TKViostream::kModeWrite);
    EXPECT_TRUE(empty.fail());
    TKVstrstream none(nullptr, 4, TKViostream::kModeRead);
    EXPECT_TRUE(none.fail());

    TKVstrstream text("abc");
    text.write("x", 1);  // the caller's C string is read only
    EXPECT_TRUE(text.fail());
    char c;
    text.get(c);
    text.putback('Q');
    EXPECT_TRUE(text.fail());
    text.clear();
    text.putback('a');
    EXPECT_FALSE(text.fail());
    EXPECT_EQ(Rest(text), "abc");
}

TEST(KVStream, SeekingStaysWithinTheData) {
    TKVstrstream s("abcdef");
    s.seek(2, TKViostream::beg);
    EXPECT_EQ(s.tell(), 2);
    s.seek(10, TKViostream::cur);
    EXPECT_TRUE(s.fail());
    EXPECT_EQ(s.tell(), 2);
    s.seek(1, TKViostream::end);
    EXPECT_EQ(s.tell(), 5);
    s.seek(0, TKViostream::end);
    EXPECT_TRUE(s.eof());
    EXPECT_EQ(s.GetStreamSize(), 6);
    char buf[8];
    s.seek(4, TKViostream::beg);
    s.read(buf, 8);
    EXPECT_EQ(s.gcount(), 2u);
    EXPECT_TRUE(s.eof());
    TKVstrstream w(buf, sizeof buf, TKViostream::kModeWrite);
    EXPECT_EQ(w.GetSize(), 0u);
    EXPECT_TRUE(w.fail());
}

TEST(KVStream, CountStreamCountsTheHighestPosition) {
    countstream s;
    s.write(nullptr, 10);
    s.seek(4, TKViostream::beg);
    s.write(nullptr, 2);
    EXPECT_EQ(s.count(), 10u);
    EXPECT_EQ(s.tell(), 6);
    s.seek(20, TKViostream::beg);
    EXPECT_EQ(s.count(), 20u);
    EXPECT_TRUE(s.eof());
    char c;
    s.read(&c, 1);
    EXPECT_TRUE(s.fail());
    s << "hello";
    EXPECT_EQ(s.count(), 25u);
}

TEST(KVStream, SideDataAndSettings) {
    TKVstrstream s;
    int v = 7, w = 9;
    EXPECT_TRUE(s.SetInfo('abcd', &v, sizeof v));
    EXPECT_TRUE(s.SetInfo('abcd', &w, sizeof w));
    EXPECT_EQ(*static_cast<const int*>(s.GetInfo('abcd')), 9);
    EXPECT_EQ(s.GetInfo('none'), nullptr);
    s << hex;
    EXPECT_EQ(s.flags(), 2u);
    s << dec;
    EXPECT_EQ(s.flags(), 1u);
    EXPECT_EQ(s.precision(3), 8);
    EXPECT_EQ(s.width(), 12);
}

TEST(KVStream, StreamUnitCStrings) {
    EXPECT_EQ(Rstrcmp("abc", "abcdef"), 0);
    EXPECT_LT(Rstrcmp("abc", "abd"), 0);
    Str255 p;
    Rc2pstr("hello", p, 3);
    EXPECT_EQ(p[0], 3);
    char c[8];
    Rp2cstr(p, c, 2);
    EXPECT_STREQ(c, "he");
}

}  // namespace
