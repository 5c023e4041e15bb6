/*
 * Checks text handling at the byte level: counting and stepping over UTF-8 characters, hashing,
 * conversion to and from wide strings, tag replacement and table-driven translation. Cut or
 * invalid input appears throughout, since the functions must stop at the end of the text and not
 * at the length a lead byte promises. The translation table is shared by the whole process, so its
 * tests use a fixture that frees it afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/KVCharacters.h"
#include "core/KVString.h"

namespace {

std::string S(const TKVString& s) { return std::string(s); }

TEST(KVCharacters, CountsAndStepsOverMultiByteCharacters) {
    struct Case {
        std::string text;
        UInt32 chars;
        short firstSize;
    } cases[] = {
        {"abc", 3, 1},          {"\xC3\xA9t\xC3\xA9", 3, 2},
        {"\xE2\x82\xAC", 1, 3}, {"\xF0\x9F\x98\x80x", 2, 4},
        {"\xC3", 1, 1},        // ends inside a character: the lead counts once
        {"ab\xE2\x82", 4, 1},  // a cut three-byte character: two lone bytes
        {"\x80\xA9", 2, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KVStrLen(c.text.c_str()), c.chars) << testing::PrintToString(c.text);
        EXPECT_EQ(FastCharacterByteType(c.text.c_str()), c.firstSize)
            << testing::PrintToString(c.text);
    }
    EXPECT_FALSE(KVIsJapanSystem());
    EXPECT_EQ(KVStrCharLen(0xC3), 2);
    EXPECT_EQ(KVStrCharLen('a'), 1);
}

TEST(KVCharacters, NextAndPreviousCharacters) {
    const char* t =
        "a\xC3\xA9\xE2\x82\xAC"
        "b";
    // Steps over 'a' and the two-byte character, so 1 + 2 bytes.
    EXPECT_EQ(KVGetCharNext(t, 2) - t, 3);
    EXPECT_EQ(KVGetCharNext(t, 3) - t, 6);
    EXPECT_EQ(KVGetCharNext(t, 99) - t, 7);  // stops at the NUL
    // Two characters back from the end are 'b' and the three-byte one, which leads from 7 to 3.
    EXPECT_EQ(KVGetCharPrev(t, t + 7, 2) - t, 3);
    // Asking for more characters than there are stops at the start of the text.
    EXPECT_EQ(KVGetCharPrev(t, t + 7, 99) - t, 0);
    const char* ascii = "abcdef";
    EXPECT_EQ(KVGetCharPrev(ascii, ascii + 5, 2), ascii + 3);
    EXPECT_EQ(KVPCharToInt16("A"), 0x0041);
    // A lone byte above 0x7F comes out sign-extended, while a full two-byte character is packed
    // with its lead byte on top.
    EXPECT_EQ(KVPCharToInt16("\xE9"), 0xFFE9);
    EXPECT_EQ(KVPCharToInt16("\xC3\xA9"), 0xC3A9);
}

TEST(KVCharacters, HashFoldsRotatedBytes) {
    TKVString15 s("ab");
    // 'a' unrotated, 'b' rotated left by one within eight bits.
    EXPECT_EQ(KVGetHashValue8(s), UInt8('a' ^ UInt8(('b' << 1) | ('b' >> 7))));
    EXPECT_EQ(KVGetHashValue8(TKVString15("")), 0);
}

TEST(KVCharacters, WideAndUTF8Conversions) {
    struct Case {
        std::string utf8;
        std::wstring wide;
    } cases[] = {
        {"", L""},
        {"abc", L"abc"},
        {"\xC3\xA9", L"\u00E9"},
        {"\xF0\x9F\x98\x80", L"\U0001F600"},
        {"x\xE2\x82\xACy", L"x\u20ACy"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_to_w(c.utf8), c.wide) << testing::PrintToString(c.utf8);
        EXPECT_EQ(w_to_utf8(c.wide), c.utf8) << testing::PrintToString(c.utf8);
        EXPECT_EQ(mb_to_w(c.utf8), c.wide);
        EXPECT_EQ(w_to_mb(c.wide), c.utf8);
    }
    // These are two cut characters, a byte that UTF-8 does not use, and an encoded surrogate. One
    // bad sequence empties the whole result, even when good characters come before it.
    for (std::string bad : {"\xC3", "ab\xE2\x82", "\xFF", "\xED\xA0\x80"})
        EXPECT_EQ(utf8_to_w(bad), L"") << testing::PrintToString(bad);
    EXPECT_EQ(w_to_utf8(std::wstring(1, wchar_t(0xD800))), "");
    // Byte 0x8E is é in Mac Roman. A character the encoding lacks, as in the last line, gives an
    // empty string.
    EXPECT_EQ(multibyte_to_wide("\x8E", kCFStringEncodingMacRoman), L"\u00E9");
    EXPECT_EQ(wide_to_multibyte(L"\u00E9", kCFStringEncodingMacRoman), "\x8E");
    EXPECT_EQ(wide_to_multibyte(L"\u65E5", kCFStringEncodingMacRoman), "");
}

TEST(KVCharacters, WideStringOfACoreFoundationString) {
    // D83D and DE00 form one pair and so one wide character; DC00 has no partner.
    UniChar units[] = {'a', 0xD83D, 0xDE00, 0xDC00, 'b'};
    CFStringRef s = CFStringCreateWithCharacters(nullptr, units, 5);
    EXPECT_EQ(CFStringGetWideString(s), L"a\U0001F600?b");  // a half pair has no code point
    CFRelease(s);
    CFStringRef w = CFStringCreateWithWideString(L"\U0001F600");
    // The length counts UTF-16 units, so one character outside the basic plane counts as two.
    EXPECT_EQ(CFStringGetLength(w), 2);
    CFRelease(w);
}

TEST(KVCharacters, ParameterTextReplacesEveryTag) {
    struct Case {
        const char* text;
        const char* argument;
        UInt32 index;
        const char* out;
    } cases[] = {
        {"File ^0 not found", "a.txt", 0, "File a.txt not found"},
        {"^0 and ^0", "x", 0, "x and x"},
        {"^0!", "^0", 0, "^0!"},             // an argument holding the tag goes in once
        {"a ^1 b ^10", "Z", 1, "a Z b Z0"},  // plain characters: ^1 begins ^10
        {"a ^12 b", "Z", 12, "a Z b"},
        {"none", "Z", 0, "none"},
        {"^0", "", 0, ""},
    };
    for (const auto& c : cases) {
        TKVString255 t(c.text);
        KVParameterText(t, TKVString255(c.argument), c.index);
        EXPECT_EQ(S(t), c.out) << c.text;
    }
    TKVString255 many("^1, ^0 and ^2");
    TKVString15 zero("first"), two("third");
    TKVPtrArray<TKVString> arguments;
    arguments.AddElem(&zero);
    // A null entry keeps its place in the numbering, and its tag ^1 stays in the text.
    arguments.AddElem(nullptr);
    arguments.AddElem(&two);
    KVParameterText(many, arguments);
    EXPECT_EQ(S(many), "^1, first and third");
    // Fifteen characters fit: the bracket and 14 letters. The rest of the argument and the closing
    // bracket are cut.
    TKVString15 small("[^0]");
    KVParameterText(small, TKVString255("abcdefghijklmnopq"));
    EXPECT_EQ(S(small), "[abcdefghijklmn");
}

// Two identity tables with the given changes, then the two escape lists.
std::vector<UInt8> TableData(std::vector<std::pair<UInt8, UInt8>> changes0,
                             std::vector<UInt8> escape0, std::vector<UInt8> escape1) {
    std::vector<UInt8> data(512);
    // Each table is stored by columns: the entry for byte b is at 16 × its low half plus its high
    // half, so 0x8E is at 16 × 14 + 8 = 232.
    for (int d = 0; d < 2; ++d)
        for (int b = 0; b < 256; ++b) data[256 * d + 16 * (b % 16) + b / 16] = UInt8(b);
    // The changes go into the first table, the one used when the direction flag is false.
    for (auto [b, t] : changes0) data[16 * (b % 16) + b / 16] = t;
    data.insert(data.end(), escape0.begin(), escape0.end());
    data.insert(data.end(), escape1.begin(), escape1.end());
    return data;
}

struct AsciiTable : testing::Test {
    void TearDown() override { FreeAsciiTranslationTable(); }
};

TEST_F(AsciiTable, TranslatesRemovesAndEscapes) {
    TKVString15 none(
        "a\x8E"
        "b");
    // With no table loaded the text passes through unchanged.
    none.TranslateAscii(false);
    EXPECT_EQ(S(none),
              "a\x8E"
              "b");
    EXPECT_EQ(TKVString::TranslateCharacter(0x8E, false), 0x8E);

    // A table value of 0 removes the byte, and 27 sends it to the escape list. That list starts
    // with the number of bytes after it, here 5 + 4 = 9, and each entry is a character, its
    // replacement and a NUL.
    auto data = TableData({{0x8E, 0}, {'x', 'y'}, {'&', 27}},
                          {9, '&', 'a', 'n', 'd', 0, 'q', 'Q', 'Q', 0}, {0});
    ASSERT_TRUE(InitAsciiTranslationTable(data.data(), UInt32(data.size())));
    EXPECT_EQ(TKVString::TranslateCharacter('x', false), 'y');
    EXPECT_STREQ(FindEscapeChar('&', false), "and");
    EXPECT_STREQ(FindEscapeChar('q', false), "QQ");
    EXPECT_EQ(FindEscapeChar('z', false), nullptr);
    // The two directions have separate lists, and the second one is empty.
    EXPECT_EQ(FindEscapeChar('&', true), nullptr);

    TKVString255 s(
        "\x8E"
        "ax\x8E"
        "b&c");
    // Both 0x8E bytes vanish, 'x' becomes 'y' and '&' grows to "and", so the length has to be
    // worked out again.
    s.TranslateAscii(false);
    EXPECT_EQ(S(s),
              "ayband"
              "c");
    EXPECT_EQ(s.Length(), 7u);
    // Thirteen letters and "and" would need 16 of the 15 places, so the replacement is left out
    // whole instead of being cut.
    TKVString15 tight("abcdefghijklm&");  // no room for "and"
    tight.TranslateAscii(false);
    EXPECT_EQ(S(tight), "abcdefghijklm");
    TKVDynamicString grows("&&");
    grows.TranslateAscii(false);
    EXPECT_EQ(S(grows), "andand");
}

TEST_F(AsciiTable, RejectsDataShorterThanItDeclares) {
    // The first list declares nine bytes but three follow, and the second list has no length byte
    // at all.
    auto data = TableData({}, {9, '&', 'a', 0}, {});
    EXPECT_FALSE(InitAsciiTranslationTable(data.data(), UInt32(data.size())));
    EXPECT_EQ(GetAsciiTranslationTable(), nullptr);
    // 300 bytes do not even hold the two tables of 256.
    EXPECT_FALSE(InitAsciiTranslationTable(data.data(), 300));
    // An entry that runs to the end of its list without its NUL finds nothing.
    auto open = TableData({}, {3, '&', 'a', 'b'}, {4, '#', 'h', 0, '!'});
    ASSERT_TRUE(InitAsciiTranslationTable(open.data(), UInt32(open.size())));
    EXPECT_EQ(FindEscapeChar('&', false), nullptr);
    EXPECT_STREQ(FindEscapeChar('#', true), "h");
    EXPECT_EQ(FindEscapeChar('!', true), nullptr);
}

}  // namespace
