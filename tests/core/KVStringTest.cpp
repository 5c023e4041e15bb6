/*
 * Exercises the fixed-capacity byte strings, such as TKVString15, and the growing
 * TKVDynamicString. Lengths and positions count characters, while ByteLength and MaxLength count
 * bytes, so the samples e2 (two bytes) and euro (three bytes) tell the two apart. Each test builds
 * strings from literal bytes, runs an operation and compares the outcome through S(), which copies
 * it into a std::string. The tests share only constants, except that the locale test changes
 * LC_ALL for the whole process and then restores it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/KVString.h"

namespace {

std::string S(const TKVString& s) { return std::string(s); }

// "é" and "€" in UTF-8.
const std::string e2 = "\xC3\xA9";
const std::string euro = "\xE2\x82\xAC";

// A cut drops a character that would not fit whole: 13 letters plus the three-byte € make 16
// bytes, so only the 13 letters stay, while 12 letters plus € fill all 15 bytes and count as 13
// characters. A lead byte on which the source itself ends is kept and counts as one character.
TEST(KVString, FixedStringsCutAtTheirCapacityOnACharacterBoundary) {
    struct Case {
        std::string in;
        std::string out15;
        UInt32 chars;
    } cases[] = {
        {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmno", 15},
        {"abcdefghijklmn" + e2, "abcdefghijklmn", 14},  // é would straddle byte 15
        {"abcdefghijklm" + e2, "abcdefghijklm" + e2, 14},
        {"abcdefghijklm" + euro, "abcdefghijklm", 13},
        {"abcdefghijkl" + euro, "abcdefghijkl" + euro, 13},
        {"ab\xC3", "ab\xC3", 3},  // ends inside a character
        {"abcdefghijklmn\xC3", "abcdefghijklmn\xC3", 15},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        TKVString15 s(c.in);
        EXPECT_EQ(S(s), c.out15) << testing::PrintToString(c.in);
        EXPECT_EQ(s.Length(), c.chars) << testing::PrintToString(c.in);
        EXPECT_EQ(s.ByteLength(), c.out15.size());
        EXPECT_EQ(s.MaxLength(), 15u);
        // A full string holds 15 text bytes and still ends in a zero, so its buffer needs a
        // sixteenth byte.
        EXPECT_EQ(s.StrGet()[s.ByteLength()], 0);
    }
    TKVString1023 big(std::string(2000, 'x'));
    EXPECT_EQ(big.ByteLength(), 1023u);
}

TEST(KVString, AppendingKeepsWholeCharactersThatFit) {
    TKVString15 full("abcdefghijklmno");
    full += TKVString15("xyz");
    EXPECT_EQ(S(full), "abcdefghijklmno");
    TKVString15 fourteen("abcdefghijklmn");
    fourteen += TKVString15("xyz");
    EXPECT_EQ(S(fourteen), "abcdefghijklmnx");
    TKVString15 room("abcdefghijklmn");
    room += TKVString15(e2);  // two bytes do not fit in one
    EXPECT_EQ(S(room), "abcdefghijklmn");
    room += (unsigned short)0xC3A9;
    EXPECT_EQ(S(room), "abcdefghijklmn");

    TKVString31 s;
    s += (unsigned short)0xC3A9;  // a two-byte character, lead byte first
    s += 'a';
    s += (unsigned short)0xE282;  // the lead of a three-byte character cannot stand whole
    EXPECT_EQ(S(s), e2 + "a");
    EXPECT_EQ(s.Length(), 2u);
    EXPECT_EQ(s.GetCharAt(0), 0xC3A9);
    EXPECT_EQ(s.GetCharAt(1), 'a');

    // Bytes appended one by one join into the character they spell.
    TKVString31 bytes("ab\xC3");
    EXPECT_EQ(bytes.Length(), 3u);
    // The stray lead byte already counted as one character, so completing it adds a byte but
    // leaves the length at 3.
    bytes += char(0xA9);
    EXPECT_EQ(S(bytes), "ab" + e2);
    EXPECT_EQ(bytes.Length(), 3u);
}

TEST(KVString, AppendingAFourByteValue) {
    TKVString15 fixed;
    // The fixed string takes all four bytes, highest first (0x41 is 'A'), but the dynamic one
    // takes only the lowest, 0x44 or 'D'. Changing the type of a string therefore changes what
    // this operator appends.
    fixed += 0x41424344ul;
    EXPECT_EQ(S(fixed), "ABCD");
    TKVDynamicString dynamic;
    dynamic += 0x41424344ul;
    EXPECT_EQ(S(dynamic), "D");
}

TEST(KVString, SubstringConstructorCountsCharacters) {
    TKVString255 src("abcdef");
    // The arguments are the source, a start and a count; a count of 0 means everything up to the
    // end.
    EXPECT_EQ(S(TKVString255(src, 2, 0)), "cdef");
    EXPECT_EQ(S(TKVString255(src, 2, 2)), "cd");
    EXPECT_EQ(S(TKVString255(src, 6, 1)), "");
    TKVString255 wide("a" + e2 + euro + "z");
    EXPECT_EQ(S(TKVDynamicString(wide, 1, 2)), e2 + euro);
}

TEST(KVString, InsertEraseAndCut) {
    TKVString255 s("abcdef");
    s.InsertStr(TKVString15("XY"), 3);
    EXPECT_EQ(S(s), "abcXYdef");
    TKVString15 f("abcdefghijklmn");
    // Fourteen letters plus two would need 16 bytes, so the insertion stays whole and the tail
    // loses its 'n'.
    f.InsertStr(TKVString15("XY"), 3);
    EXPECT_EQ(S(f), "abcXYdefghijklm");
    EXPECT_EQ(f.Length(), 15u);
    TKVString15 g("abcdefghijklm" + e2);
    g.InsertStr(TKVString15("X"), 0);  // the tail's é no longer fits whole
    EXPECT_EQ(S(g), "Xabcdefghijklm");
    // A position beyond the end makes the insertion do nothing; it does not append.
    s.InsertStr(TKVString15("!"), 100);
    EXPECT_EQ(S(s), "abcXYdef");

    TKVString255 e("abcdef");
    EXPECT_TRUE(e.EraseStr(2, 100));
    EXPECT_EQ(S(e), "ab");
    // Two characters are left, so position 2 is the end and there is nothing to erase, which the
    // false result reports.
    EXPECT_FALSE(e.EraseStr(2, 1));
    TKVString255 u("a" + e2 + euro + "z");
    EXPECT_TRUE(u.EraseStr(1, 1));
    EXPECT_EQ(S(u), "a" + euro + "z");
    EXPECT_EQ(u.ByteLength(), 5u);
    u.SetLength(2);
    EXPECT_EQ(S(u), "a" + euro);
    u.SubString(1, 5);
    EXPECT_EQ(S(u), euro);
    EXPECT_EQ(u.GetSubStringByteLength(0, 1), 3u);
}

TEST(KVString, SetCharAtReplacesWholeCharacters) {
    TKVString255 s("a" + e2 + "b");
    // Replacing a two-byte character with one byte has to pull the tail forward; the next call
    // does the reverse and pushes it back.
    s.SetCharAt('x', 1);
    EXPECT_EQ(S(s), "axb");
    s.SetCharAt(0xC3A9, 0);
    EXPECT_EQ(S(s), e2 + "xb");
    EXPECT_EQ(s.Length(), 3u);
    TKVString15 full("abcdefghijklmno");
    full.SetCharAt(0xC3A9, 0);  // would need a sixteenth byte
    EXPECT_EQ(S(full), "abcdefghijklmno");
}

TEST(KVString, SearchesFindWholeCharactersOnly) {
    TKVString255 s("abcdcd");
    EXPECT_EQ(s.SearchStr(TKVString15("cd"), 0), 2u);
    EXPECT_EQ(s.SearchStr(TKVString15("cd"), 3), 4u);
    EXPECT_EQ(s.SearchStr(TKVString15("x"), 0), kKVStringNotFound);
    EXPECT_EQ(s.SearchStr(TKVString15(""), 5), 5u);
    // An empty pattern matches at any start inside the text, but not at its end, position 6.
    EXPECT_EQ(s.SearchStr(TKVString15(""), 6), kKVStringNotFound);
    EXPECT_EQ(s.SearchStr(TKVString15("a"), UInt32(-1)), kKVStringNotFound);
    TKVString255 u(e2 + "x" + euro + "x");
    EXPECT_EQ(u.SearchStr(TKVString15("x"), 0), 1u);
    EXPECT_EQ(u.SearchStr(TKVString15("x"), 2), 3u);
    EXPECT_EQ(u.SearchStr(TKVString15("\xC3"), 0), kKVStringNotFound);  // half of é
    EXPECT_EQ(u.FindCharPos('x', 2), 3u);
    // The search runs leftwards from position 2, so it meets the 'x' at 1 and not the one at 3.
    EXPECT_EQ(u.FindCharPosFromRight('x', 2), 1u);
    EXPECT_EQ(u.FindCharPos(0xC3A9, 0), 0u);
    EXPECT_EQ(u.FindCharPos('x', 4), kKVStringNotFound);
    EXPECT_EQ(u.GetCharAt(9), 0);
    EXPECT_EQ(TKVString15("\xE9").GetCharAt(0), 0xFFE9);  // a lone byte, sign-extended
}

TEST(KVString, ComparisonsAndCase) {
    EXPECT_FALSE(TKVString15("Abc") == TKVString15("abc"));
    EXPECT_TRUE(TKVString15("Abc").IsEqualNotCaseSensitive(TKVString255("abc")));
    EXPECT_TRUE(TKVString15("abc") < TKVString15("abd"));
    EXPECT_EQ(TKVString15("b").CompareQuick(TKVString15("a")), 1);
    // A byte difference of 199 kept in eight bits would read as negative.
    EXPECT_EQ(TKVString15("\xC8").CompareQuick(TKVString15("\x01")), 1);
    EXPECT_EQ(TKVString15("a").CompareQuick(TKVString15("a")), 0);
    // The literal is split after \x9F because a hex escape takes in every hex digit that follows,
    // and the 'e' would become part of it.
    TKVString255 s(
        "stra\xC3\x9F"
        "e " +
        e2);
    s.ToUpper();
    EXPECT_EQ(S(s), "STRASSE \xC3\x89");
    // Upper case turned ß into SS, and lower case cannot undo that: the result has "ss".
    s.ToLower();
    EXPECT_EQ(S(s), "strasse " + e2);
    TKVString15 c("hELLO");
    c.Capitalize();
    EXPECT_EQ(S(c), "Hello");
    TKVString15 cut("\xC3\x9F\xC3\x9F\xC3\x9F\xC3\x9F\xC3\x9F\xC3\x9F\xC3\x9F");
    cut.ToUpper();  // fourteen bytes become fourteen letters: all fit
    EXPECT_EQ(S(cut), "SSSSSSSSSSSSSS");
    TKVString15 lone("a\xC3");
    lone.ToUpper();
    EXPECT_EQ(S(lone), "A\xC3");
}

TEST(KVString, OrderFollowsTheUsersLocale) {
    const char* saved = std::getenv("LC_ALL");
    // The value is copied because a later setenv may invalidate the pointer that getenv returned.
    std::string keep = saved ? saved : "";
    setenv("LC_ALL", "en_US.UTF-8", 1);
    // Plain byte order would put é (0xC3) after 'f' (0x66), so this holds only if the locale's
    // collation is used.
    EXPECT_TRUE(TKVString15(e2 + "t" + e2) < TKVString15("fa"));  // é sorts with e
    setenv("LC_ALL", "tr_TR.UTF-8", 1);
    TKVString15 i("i");
    i.ToUpper();
    EXPECT_EQ(S(i), "\xC4\xB0");
    // A variable that was unset is removed again, not left as an empty string. The checks above
    // are EXPECTs, which let the test run on to this point even when they fail.
    if (saved)
        setenv("LC_ALL", keep.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

TEST(KVString, PascalAndCConversions) {
    TKVDynamicString big(std::string(300, 'x'));
    Str255 p;
    big.ToPPtr(p);
    EXPECT_EQ(p[0], 255);
    TKVDynamicString accents;
    for (int k = 0; k < 150; ++k) accents += TKVString15(e2);
    accents.ToPPtr(p);
    EXPECT_EQ(p[0], 254);  // 255 would split the last é
    TKVString31 back;
    back.FromPPtr(p);
    // The target holds 31 bytes, so 15 two-byte characters (30 bytes) fit and a sixteenth would be
    // split.
    EXPECT_EQ(back.Length(), 15u);
    char c[32];
    back.ToCPtr(c);
    EXPECT_EQ(std::string(c), S(back));
    // A null source leaves the earlier text in place.
    back.FromCPtr(nullptr);
    EXPECT_EQ(back.Length(), 15u);
}

TEST(KVString, PlatformTextMarks) {
    // Text after @M is kept and text after @W is dropped, whichever section comes first. A string
    // that does not open with a mark, such as "x@M", comes back unchanged.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"@Mabc@Wdef", "abc"}, {"@Wdef", ""}, {"x@M", "x@M"}, {"@Wa@Mb", "b"}};
    for (const auto& c : cases) {
        TKVString255 s(c.in);
        s.TranslateAfterRead();
        EXPECT_EQ(S(s), c.out) << c.in;
    }
    TKVString15 out;
    TKVString255("abc").TranslateBeforeWrite(out);
    EXPECT_EQ(S(out), "abc");
}

TEST(KVString, DynamicStringGrowsExactlyAndConvertsWideText) {
    TKVDynamicString d("abc");
    EXPECT_EQ(d.MaxLength(), 3u);
    EXPECT_TRUE(d.IsDynamic());
    d += TKVString15("de");
    EXPECT_EQ(d.MaxLength(), 5u);
    d.SetLength(2);
    EXPECT_EQ(d.MaxLength(), 5u);  // shrinking keeps the buffer
    TKVDynamicString w(std::wstring(L"caf\u00E9 \U0001F600"));
    EXPECT_EQ(S(w), "caf" + e2 + " \xF0\x9F\x98\x80");
    // The emoji takes four bytes but counts as one character here: three letters, é, a space and
    // the emoji.
    EXPECT_EQ(w.Length(), 6u);
    EXPECT_EQ(std::wstring(w), L"caf\u00E9 \U0001F600");
    TKVDynamicString empty;
    ASSERT_NE(empty.StrGet(), nullptr);
    EXPECT_EQ(empty.ByteLength(), 0u);
    TKVString1023 joined = TKVString15("ab") + "cd";
    EXPECT_EQ(S(joined), "abcd");
    EXPECT_EQ(S(kNullString), "");
}

}  // namespace
