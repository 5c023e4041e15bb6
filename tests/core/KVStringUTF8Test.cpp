/*
 * Exercises TKVStringUTF8, whose lengths and positions count UTF-16 units, so a character beyond
 * U+FFFF counts as two. Text enters from C, Pascal, wide and Core Foundation strings and leaves
 * through StrGet, the string conversions and the To... calls. The way in matters: constructors
 * taking plain text keep bytes that are not UTF-8, while FromCPtr rejects such text. Each test
 * makes its own strings, and only the constant e2 is shared.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/KVStringUTF8.h"
#include "platform/core/MacErrors.h"
#include "platform/core/MacMemory.h"

namespace {

const char* e2 = "\xC3\xA9";  // é

TEST(KVStringUTF8, LengthsCountUTF16Units) {
    TKVStringUTF8 face;
    face.FromCPtr("\xF0\x9F\x98\x80");
    EXPECT_EQ(face.Length(), 2u);
    // U+1F600 is a surrogate pair in UTF-16, hence the length of 2, but one wchar_t where that
    // type has 32 bits, as on Linux.
    EXPECT_EQ(std::wstring(face), L"\U0001F600");
    EXPECT_STREQ(face.GetWide(), L"\U0001F600");
    TKVStringUTF8 wide(std::wstring(L"x\U0001F600"));
    EXPECT_EQ(wide.Length(), 3u);
    EXPECT_EQ(std::string(wide), "x\xF0\x9F\x98\x80");
}

TEST(KVStringUTF8, ConvertsFromEveryStringForm) {
    TKVStringUTF8 fromUTF8;
    fromUTF8.FromCPtr(e2);
    EXPECT_EQ(fromUTF8.Length(), 1u);
    TKVStringUTF8 fromSystem(e2);  // the system encoding is UTF-8 too
    EXPECT_TRUE(fromSystem == fromUTF8);
    EXPECT_EQ(TKVStringUTF8(std::string("ab")).Length(), 2u);
    EXPECT_EQ(TKVStringUTF8(TKVString255("abc")).Length(), 3u);
    EXPECT_EQ(TKVStringUTF8('a').Length(), 1u);
    EXPECT_EQ(TKVStringUTF8(char(0xE9)).Length(), 0u);  // a lone byte is no character
    Str255 p = {3, 'x', 'y', 'z'};
    // As a Pascal string the first byte, 3, is the length and not part of the text.
    EXPECT_EQ(std::string(TKVStringUTF8(static_cast<ConstStringPtr>(p))), "xyz");
    TKVStringUTF8 cut("ab\xC3");  // text that ends inside a character keeps the stray byte
    EXPECT_EQ(cut.Length(), 3u);
    EXPECT_STREQ(cut.StrGet(), "ab\xC3");
    TKVStringUTF8 n;
    n.FromInt(-42L);
    EXPECT_EQ(std::string(n), "-42");
    // This value does not fit in 32 bits, so it checks that the long long overload keeps the full
    // width.
    n.FromInt(9000000000LL);
    EXPECT_EQ(std::string(n), "9000000000");
    // Parsing skips leading blanks and stops at the first character after the digits.
    EXPECT_EQ(TKVStringUTF8(" 17 apples").ToInt32(), 17);
}

TEST(KVStringUTF8, ComparesCanonicallyEquivalentFormsEqual) {
    TKVStringUTF8 composed, decomposed, upper;
    composed.FromCPtr("caf\xC3\xA9");
    decomposed.FromCPtr("cafe\xCC\x81");
    upper.FromCPtr("CAF\xC3\x89");
    // One form spells é as a single code point and the other as 'e' plus the combining accent
    // U+0301. Their bytes differ, five against six, so a byte comparison would call them unequal.
    EXPECT_TRUE(composed == decomposed);
    EXPECT_FALSE(composed == upper);
    EXPECT_TRUE(upper.IsEqualNotCaseSensitive(decomposed));
    TKVStringUTF8 joined = composed + TKVStringUTF8("!");
    EXPECT_EQ(std::string(joined), "caf\xC3\xA9!");
    composed.ToUpper();
    EXPECT_TRUE(composed == upper);
}

// A path read as plain C text keeps bytes that are no UTF-8 through copies, joins and both
// ways out; only FromCPtr reads UTF-8 alone.
TEST(KVStringUTF8, PlainTextPathsKeepBytesThatAreNoUTF8) {
    const TKVStringUTF8 path("/tmp/caf\xE9");
    EXPECT_STREQ(path.StrGet(), "/tmp/caf\xE9");
    const TKVStringUTF8 copy = TKVStringUTF8(path) + TKVStringUTF8(".png");
    EXPECT_EQ(std::string(copy), "/tmp/caf\xE9.png");
    // The name has 13 bytes: "/tmp/caf" is eight, the stray byte one and ".png" four. The maximum
    // also counts the terminating zero.
    EXPECT_EQ(GetMaximumFileSystemRepresentationLength(copy.GetCFStringRef()), 14);
    EXPECT_EQ(std::string(TKVStringUTF8(std::string("a\xE9\xC3\xA9"))), "a\xE9\xC3\xA9");
    TKVStringUTF8 strict;
    strict.FromCPtr("caf\xE9");
    // FromCPtr refuses the whole text; it does not keep the valid "caf" in front of the bad byte.
    EXPECT_EQ(strict.Length(), 0u);
    // A Pascal name read with such bytes is written back with the same bytes.
    const unsigned char name[] = {5, 'c', 'a', 'f', 0xE9, 'x'};
    unsigned char back[256] = {};
    EXPECT_TRUE(TKVStringUTF8(name).ToPPtr(back));
    // Six bytes are compared so that the length byte is checked along with the five characters.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back), 6), std::string(reinterpret_cast<const char*>(name), 6));
}

TEST(KVStringUTF8, FileSystemFormKeepsTheNameAsWritten) {
    TKVStringUTF8 name;
    name.FromCPtr("caf\xC3\xA9.png");
    // Linux file systems keep names byte for byte: the composed form stays composed.
    EXPECT_STREQ(name.StrGet(), "caf\xC3\xA9.png");
    EXPECT_EQ(GetMaximumFileSystemRepresentationLength(name.GetCFStringRef()), 10);
    // The buffer starts out filled, so an empty result proves that ToCPtr wrote a terminator even
    // though the name did not fit.
    char small[5] = "ZZZZ";
    name.ToCPtr(small, sizeof small);
    EXPECT_STREQ(small, "");  // a path that does not fit is not cut into another one
    // Half of a surrogate pair has no UTF-8 form, so both ways out give an empty string.
    UniChar lone = 0xD800;
    CFStringRef bad = CFStringCreateWithCharacters(nullptr, &lone, 1);
    TKVStringUTF8 half;
    half.FromCFStringRef(bad);
    // The test gives up its own reference before reading half, so half must keep the text alive by
    // itself.
    CFRelease(bad);
    EXPECT_STREQ(half.StrGet(), "");
    EXPECT_EQ(std::string(half), "");
}

TEST(KVStringUTF8, ConversionsIntoLimitedTargets) {
    TKVStringUTF8 twenty(std::string(20, 'a'));
    TKVString15 small("keep");
    // Twenty characters do not fit in 15 bytes, and the target keeps its old text; nothing is cut
    // to fit, unlike when a fixed string is built from a longer one.
    twenty.ToTKVString(small);
    EXPECT_EQ(std::string(small), "keep");
    TKVString255 room;
    twenty.ToTKVString(room);
    EXPECT_EQ(room.Length(), 20u);
    TKVDynamicString dyn;
    twenty.ToTKVString(dyn);
    EXPECT_EQ(dyn.Length(), 20u);

    Str255 p;
    EXPECT_TRUE(twenty.ToPPtr(p));
    EXPECT_EQ(p[0], 20);
    EXPECT_FALSE(TKVStringUTF8(std::string(300, 'a')).ToPPtr(p));

    HFSUniStr255 u;
    // The longest name accepted is 254 units; at 255 the call reports an error.
    EXPECT_EQ(TKVStringUTF8(std::string(254, 'n')).ToUnicode(&u), kKVNoErr);
    EXPECT_EQ(u.length, 254);
    EXPECT_EQ(TKVStringUTF8(std::string(255, 'n')).ToUnicode(&u), kKVErrGeneric);

    AEDesc d;
    AEInitializeDesc(&d);
    TKVStringUTF8 text(e2);
    // This must be an ASSERT, because the lines below dereference the handle that a successful
    // call fills in.
    ASSERT_EQ(text.ToAEDesc(&d), noErr);
    EXPECT_EQ(d.descriptorType, typeUnicodeText);
    // One UTF-16 unit takes two bytes, and the handle holds no terminator.
    EXPECT_EQ(GetHandleSize(d.dataHandle), 2);
    EXPECT_EQ(*reinterpret_cast<UniChar*>(*d.dataHandle), 0x00E9);
    AEDisposeDesc(&d);
    EXPECT_EQ(text.ToAEDesc(nullptr), paramErr);
    text.Purge();
    // After Purge there is no text to hand over, so even a valid descriptor gives paramErr, yet
    // Length can still be called and returns 0.
    EXPECT_EQ(text.ToAEDesc(&d), paramErr);
    EXPECT_EQ(text.Length(), 0u);
}

TEST(KVStringUTF8, SearchesByCharacterAndText) {
    TKVStringUTF8 s("a.b.c");
    EXPECT_EQ(s.FindCharPos('.', 0), 1u);
    EXPECT_EQ(s.FindCharPos('.', 2), 3u);
    EXPECT_EQ(s.FindCharPos('.', 5), kKVStringNotFound);
    EXPECT_EQ(s.FindCharPosFromRight('.'), 3u);
    EXPECT_EQ(s.FindCharPosFromRight('.', 2), 1u);
    // The result is the earliest place in the text where any of the listed characters stands: 'b'
    // at 2, although 'c' comes first in the list.
    EXPECT_EQ(s.FindFirstOf("cb"), 2u);
    EXPECT_EQ(s.FindFirstOf("xyz"), kKVStringNotFound);
    EXPECT_EQ(s.SearchStr(TKVStringUTF8("b.c"), 0), 2u);
    EXPECT_EQ(s.SearchStr(TKVStringUTF8("a"), 1), kKVStringNotFound);
    TKVStringUTF8 pad("   x");
    EXPECT_TRUE(pad.IsCharAt(0, ' '));
    EXPECT_FALSE(pad.IsCharAt(4, ' '));
    EXPECT_EQ(pad.FindFirstNot(' '), 3u);
    TKVStringUTF8 accent(e2);
    // U+00E9 is é, but a char is taken as a byte of text and not as a code point, so the lone byte
    // 0xE9 does not match it.
    EXPECT_FALSE(accent.IsCharAt(0, char(0xE9)));
}

TEST(KVStringUTF8, EditsAndReplacements) {
    TKVStringUTF8 s("banana");
    // The search resumes behind each inserted "aa". If it looked at its own output again, it would
    // keep finding an 'a' and never finish.
    s.Replace(TKVStringUTF8("a"), TKVStringUTF8("aa"), 0);
    EXPECT_EQ(std::string(s), "baanaanaa");
    TKVStringUTF8 same("banana");
    same.Replace(TKVStringUTF8(""), TKVStringUTF8("x"), 0);  // nothing to find: no endless loop
    EXPECT_EQ(std::string(same), "banana");
    TKVStringUTF8 t("banana");
    t.Replace(TKVStringUTF8("a"), TKVStringUTF8("o"), 2);
    EXPECT_EQ(std::string(t), "banono");
    TKVStringUTF8 c("cafe");
    // The 16-bit value holds the character's UTF-8 bytes, lead byte first: 0xC3A9 is é and not the
    // code point U+C3A9.
    c.Replace((unsigned short)'e', (unsigned short)0xC3A9, 0);
    EXPECT_EQ(std::string(c), "caf\xC3\xA9");
    TKVStringUTF8 photo("photo.v2.jpg");
    photo.RemoveExtension();
    EXPECT_EQ(std::string(photo), "photo.v2");
    TKVStringUTF8 plain("photo");
    plain.RemoveExtension();
    EXPECT_EQ(std::string(plain), "photo");
    TKVStringUTF8 e("abcdef");
    // A position past the end appends here, giving "abcdefXY"; erasing two characters from
    // position 1 then removes "bc".
    e.InsertStr(TKVStringUTF8("XY"), 99);
    e.EraseStr(1, 2);
    EXPECT_EQ(std::string(e), "adefXY");
    e.SetLength(3);
    e.SubString(1, 2);
    EXPECT_EQ(std::string(e), "de");
    e += 'z';
    e.Empty();
    EXPECT_EQ(e.Length(), 0u);
}

TEST(KVStringUTF8, FolderNames) {
    // Refused are empty or blank names, a space at either end, a dot at the end, a slash, a colon
    // and a line break. Inner spaces, accents and a leading dot are allowed.
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {
        {" abc", false}, {"abc.", false},     {"...", false},        {"a/b", false},
        {"", false},     {"   ", false},      {"abc ", false},       {"a:b", false},
        {"a\nb", false}, {"My Folder", true}, {"caf\xC3\xA9", true}, {".hidden", true},
    };
    for (const auto& c : cases) {
        TKVStringUTF8 n;
        n.FromCPtr(c.name);
        EXPECT_EQ(n.IsFolderNameCompliant(), c.ok) << testing::PrintToString(c.name);
    }
}

}  // namespace
