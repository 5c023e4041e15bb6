#include "document/text/TextCodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<UInt32> Decode(const std::string& s) {
    std::vector<UInt32> out;
    const char* p = s.c_str();
    while (UInt32 c = GetNextChar(p)) out.push_back(c);
    return out;
}

// Every length of UTF-8 character is read as its code point and written back byte for byte;
// "é" is U+00E9, never a double-byte code made of its two bytes.
TEST(TextCodes, CharactersOfEveryLengthRoundTrip) {
    const std::string text = "A\xC3\xA9\xE2\x82\xAC\xD0\x96\xF0\x9F\x98\x80";  // A é € Ж 😀
    EXPECT_EQ(Decode(text), (std::vector<UInt32>{0x41, 0xE9, 0x20AC, 0x416, 0x1F600}));
    char buf[32];
    char* p = buf;
    for (UInt32 c : Decode(text)) {
        const char* before = p;
        AppendChar(p, c);
        EXPECT_EQ(size_t(p - before), CharByteCount(c));
    }
    EXPECT_EQ(std::string(buf, size_t(p - buf)), text);
}

// Malformed input never reads past the terminator and never yields a surrogate or an
// over-long form: each bad lead byte or cut-short sequence is one U+FFFD.
TEST(TextCodes, MalformedBytesBecomeReplacementCharacters) {
    struct Case {
        std::string bytes;
        std::vector<UInt32> codes;
    } cases[] = {
        {"\xC3", {0xFFFD}},                      // truncated at the end
        {"\xE2\x82", {0xFFFD, 0xFFFD}},          // truncated three-byte form
        {"\x80z", {0xFFFD, 'z'}},                // stray continuation byte
        {"\xC0\x80", {0xFFFD}},                  // over-long NUL
        {"\xED\xA0\x80", {0xFFFD}},              // a surrogate
        {"\xF4\x90\x80\x80", {0xFFFD}},          // past U+10FFFF
        {"\xFF!", {0xFFFD, '!'}},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.codes) << c.bytes.size();
    char buf[8];
    char* p = buf;
    AppendChar(p, 0xD800);
    AppendChar(p, 0x110000);
    EXPECT_EQ(std::string(buf, size_t(p - buf)), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
