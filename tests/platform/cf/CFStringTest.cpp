/*
 * Feeds text in known bytes through the string calls and checks what comes back: units, bytes, an
 * ordering, or a refusal. The helpers sit at both ends: one makes a string from a UTF-8 literal,
 * the other turns a string back into a std::string that can be compared. The smart pointers hold
 * one reference each, so only the retain-count test releases by hand. The tests share no objects,
 * and just one of them writes to the environment.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/cf/CFString.h"
#include "tests/support/platform/EnvironmentSetting.h"

namespace {

// unique_ptr calls its deleter only for a non-null pointer, so a creation that fails can be held
// in a Str and compared with nullptr without CFRelease being reached.
struct Releaser {
    void operator()(CFTypeRef cf) const { CFRelease(cf); }
};
using Str = std::unique_ptr<const __CFString, Releaser>;
using MStr = std::unique_ptr<__CFString, Releaser>;
using Loc = std::unique_ptr<const __CFLocale, Releaser>;

// The result owns the reference the creation gave. Where a test writes utf8("a").get() inside a
// call, the string lives until the end of that full expression, so the bare pointer must not be
// kept for a later statement.
Str utf8(const char* s) {
    return Str(CFStringCreateWithCString(nullptr, s, kCFStringEncodingUTF8));
}

// The buffer is sized for the longest UTF-8 the units could need, plus the ending NUL, then cut at
// the first NUL. Text holding a NUL of its own would therefore come back shortened.
std::string toUTF8(CFStringRef s) {
    std::string out(
        size_t(CFStringGetMaximumSizeForEncoding(CFStringGetLength(s), kCFStringEncodingUTF8)) + 1,
        '\0');
    EXPECT_TRUE(CFStringGetCString(s, out.data(), CFIndex(out.size()), kCFStringEncodingUTF8));
    out.resize(std::strlen(out.c_str()));
    return out;
}

TEST(CFString, CreationRejectsBytesInvalidInTheEncoding) {
    // 0xC3 opens a two-byte sequence that never gets its second byte.
    EXPECT_EQ(utf8("ab\xC3"), nullptr);
    // An overlong spelling of NUL, which UTF-8 forbids although its bits would decode.
    EXPECT_EQ(utf8("\xC0\x80"), nullptr);
    Str ok = utf8("\xF0\x9F\x98\x80");
    ASSERT_TRUE(ok);
    EXPECT_EQ(CFStringGetLength(ok.get()), 2);  // a surrogate pair
    // ASCII ends at 0x7F, so 0xE9 has no meaning in it.
    EXPECT_EQ(Str(CFStringCreateWithCString(nullptr, "\xE9", kCFStringEncodingASCII)), nullptr);
}

TEST(CFString, MacRomanRoundTripsThroughUnicode) {
    // Byte 0 is left out because it would end the C string. Byte b therefore lies at index b - 1,
    // which is why the lookups below subtract one.
    std::string all;
    for (int b = 1; b < 256; ++b) all.push_back(char(b));
    Str s(CFStringCreateWithCString(nullptr, all.c_str(), kCFStringEncodingMacRoman));
    ASSERT_TRUE(s);
    EXPECT_EQ(CFStringGetCharacterAtIndex(s.get(), 0x8E - 1), 0x00E9);  // é
    EXPECT_EQ(CFStringGetCharacterAtIndex(s.get(), 0xDB - 1), 0x20AC);  // €
    // Exactly enough: 255 bytes and the ending NUL.
    char back[256];
    ASSERT_TRUE(CFStringGetCString(s.get(), back, sizeof back, kCFStringEncodingMacRoman));
    EXPECT_EQ(std::string(back), all);
    // A character Mac Roman lacks makes the conversion fail rather than lose it.
    Str cjk = utf8("\xE6\x97\xA5");
    EXPECT_FALSE(CFStringGetCString(cjk.get(), back, sizeof back, kCFStringEncodingMacRoman));
}

// Names reach the screen as UTF-8; a byte that begins no sequence (a name cut inside a
// character) stands for its own value rather than losing the whole name.
TEST(CFString, ShownTextReadsUTF8AndKeepsStrayBytes) {
    const struct {
        const char* bytes;
        const char* shown;
    } cases[] = {
        {"caf\xC3\xA9", "caf\xC3\xA9"},                      // café
        {"A\xC3\xA9\xE2\x82\xAC B", "A\xC3\xA9\xE2\x82\xAC B"},  // Aé€ B
        {"cut \xE2\x82", "cut \xC3\xA2\xC2\x82"},            // a cut €: its two bytes as themselves
        {"", ""},
    };
    for (const auto& c : cases) {
        Str s(CFStringCreateWithShownText(reinterpret_cast<const UInt8*>(c.bytes), CFIndex(std::strlen(c.bytes))));
        ASSERT_NE(s, nullptr) << c.bytes;
        EXPECT_EQ(toUTF8(s.get()), c.shown);
    }
    // The literal is split because c, a and f are hexadecimal digits: unsplit, they would be read
    // as part of the \x05 escape. The length byte counts five bytes, which make four characters.
    const unsigned char pascal[] = "\x05" "caf\xC3\xA9";
    Str p(CFStringCreateWithShownPascalString(pascal));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(CFStringGetLength(p.get()), 4);
    EXPECT_EQ(CFStringCreateWithShownPascalString(nullptr), nullptr);
}

// File names are bytes: any name, UTF-8 or not, comes back byte for byte from its text, and a
// text that names no bytes (a lone surrogate of its own, a NUL) has no file-system form.
TEST(CFString, FileSystemFormKeepsBytesThatAreNoUTF8) {
    // A stray Latin-1 byte, proper UTF-8, a mixture of broken and cut sequences, and the empty
    // name.
    for (const char* name : {"/p/caf\xE9.png", "/p/caf\xC3\xA9.png", "/\xFF\xC3\x28\xE2\x82", ""}) {
        Str s(CFStringCreateWithFileSystemRepresentation(nullptr, name));
        ASSERT_TRUE(s);
        char out[64];
        ASSERT_TRUE(CFStringGetFileSystemRepresentation(s.get(), out, sizeof out)) << name;
        EXPECT_STREQ(out, name);
        // The promised maximum has to include the ending NUL, hence the one added to the name's
        // length.
        EXPECT_LE(CFIndex(std::strlen(name)) + 1, CFStringGetMaximumSizeOfFileSystemRepresentation(s.get()));
    }
    Str latin(CFStringCreateWithFileSystemRepresentation(nullptr, "caf\xE9"));
    // The stray byte takes up one unit of its own.
    EXPECT_EQ(CFStringGetLength(latin.get()), 4);
    EXPECT_EQ(CFStringGetUTF8(latin.get()), "caf?");  // shown, the stray byte is a stand-in
    // The name needs four bytes and a NUL, one more than there is room for. The failure must leave
    // an empty string, not a shortened path that could name another file.
    char small[4];
    EXPECT_FALSE(CFStringGetFileSystemRepresentation(latin.get(), small, sizeof small));
    EXPECT_STREQ(small, "");
    for (UniChar unit : {UniChar(0xD800), UniChar(0xDC41), UniChar(0)}) {
        Str odd(CFStringCreateWithCharacters(nullptr, &unit, 1));
        char out[8] = "x";
        EXPECT_FALSE(CFStringGetFileSystemRepresentation(odd.get(), out, sizeof out)) << unit;
    }
}

TEST(CFString, ConversionOutStopsAtWholeCharactersThatFit) {
    Str s = utf8("a\xC3\xA9\xE2\x82\xAC");
    // The text takes 1, 2 and 3 bytes for its three characters, so whole characters end at 1, 3
    // and 6 bytes. With room for 5, the first two use 3 and the last needs 3 more: two units and 3
    // bytes are reported.
    struct Case {
        CFIndex room;
        CFIndex units;
        CFIndex bytes;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 1, 1}, {3, 2, 3}, {5, 2, 3}, {6, 3, 6}};
    for (const auto& c : cases) {
        UInt8 buf[8];
        // Starts at a value no conversion reports, so the row with no room shows that the count is
        // written even when it is 0.
        CFIndex used = -1;
        EXPECT_EQ(CFStringGetBytes(s.get(), CFRangeMake(0, 3), kCFStringEncodingUTF8, 0, false, buf,
                                   c.room, &used),
                  c.units)
            << c.room;
        EXPECT_EQ(used, c.bytes) << c.room;
    }
    // All six bytes fit, but the NUL would be a seventh.
    char small[6];
    EXPECT_FALSE(CFStringGetCString(s.get(), small, sizeof small, kCFStringEncodingUTF8));
    UniChar lone = 0xD800;
    Str bad(CFStringCreateWithCharacters(nullptr, &lone, 1));
    UInt8 buf[4];
    CFIndex used = 0;
    // The loss byte '?' stands in for the lone surrogate, which has no UTF-8 form, and the unit
    // counts as converted. The calls above pass 0.
    EXPECT_EQ(CFStringGetBytes(bad.get(), CFRangeMake(0, 1), kCFStringEncodingUTF8, '?', false, buf,
                               4, &used),
              1);
    EXPECT_EQ(buf[0], '?');
}

TEST(CFString, ComparesByCanonicalEquivalenceAndCase) {
    Str composed = utf8("caf\xC3\xA9");
    Str decomposed = utf8("cafe\xCC\x81");
    Str upper = utf8("CAF\xC3\x89");
    // Literal comparison goes unit by unit: U+00E9 against a plain e, which is followed by the
    // combining accent U+0301.
    EXPECT_NE(CFStringCompare(composed.get(), decomposed.get(), 0), kCFCompareEqualTo);
    EXPECT_EQ(CFStringCompare(composed.get(), decomposed.get(), kCFCompareNonliteral),
              kCFCompareEqualTo);
    EXPECT_EQ(CFStringCompare(upper.get(), decomposed.get(),
                              kCFCompareNonliteral | kCFCompareCaseInsensitive),
              kCFCompareEqualTo);
    EXPECT_EQ(CFStringCompare(utf8("a").get(), utf8("b").get(), 0), kCFCompareLessThan);
}

TEST(CFString, LocalizedOrderAndCaseFollowTheLocale) {
    Loc en(CFLocaleCreate(nullptr, utf8("en_US").get()));
    Loc tr(CFLocaleCreate(nullptr, utf8("tr_TR").get()));
    // Collation puts accented letters beside their base letter, unlike unit order.
    Str e = utf8("\xC3\xA9t\xC3\xA9"), f = utf8("fa");
    // By units U+00E9 is greater than f (U+0066); the collation below turns the order round.
    EXPECT_EQ(CFStringCompare(e.get(), f.get(), 0), kCFCompareGreaterThan);
    EXPECT_EQ(CFStringCompareWithOptionsAndLocale(e.get(), f.get(), CFRangeMake(0, 3),
                                                  kCFCompareLocalized, en.get()),
              kCFCompareLessThan);
    MStr i(CFStringCreateMutableCopy(nullptr, 0, utf8("i").get()));
    CFStringUppercase(i.get(), tr.get());
    EXPECT_EQ(toUTF8(i.get()), "\xC4\xB0");  // dotted capital I
    // The sharp s becomes two letters, so the string must be able to grow from two units to three
    // while it is changed.
    MStr j(CFStringCreateMutableCopy(nullptr, 0, utf8("i\xC3\x9F").get()));
    CFStringUppercase(j.get(), en.get());
    EXPECT_EQ(toUTF8(j.get()), "ISS");
}

TEST(CFString, CurrentLocaleComesFromTheEnvironment) {
    TestEnvironmentSetting locale("LC_ALL", "de_DE.UTF-8");
    Loc de(CFLocaleCopyCurrent());
    EXPECT_EQ(toUTF8(CFLocaleGetIdentifier(de.get())), "de_DE");
    // The second copy has to read the environment again; a locale remembered from the first would
    // still say de_DE.
    setenv("LC_ALL", "C", 1);
    Loc c(CFLocaleCopyCurrent());
    EXPECT_EQ(toUTF8(CFLocaleGetIdentifier(c.get())), "en_US_POSIX");
}

TEST(CFString, EditsSearchesAndReplaces) {
    MStr s(CFStringCreateMutableCopy(nullptr, 0, utf8("banana").get()));
    // Each a is replaced once and the new text is not searched again, or the replacing would never
    // end. Three matches turn six characters into nine.
    EXPECT_EQ(
        CFStringFindAndReplace(s.get(), utf8("a").get(), utf8("aa").get(), CFRangeMake(0, 6), 0),
        3);
    EXPECT_EQ(toUTF8(s.get()), "baanaanaa");
    // "na" begins at 3 and at 6 in "baanaanaa"; searching backwards finds the later one.
    CFRange r = CFStringFind(s.get(), utf8("na").get(), kCFCompareBackwards);
    EXPECT_EQ(r.location, 6);
    EXPECT_EQ(CFStringFind(s.get(), utf8("x").get(), 0).location, kCFNotFound);
    // The range runs far past the nine characters and is cut to what is there, leaving "b".
    CFStringDelete(s.get(), CFRangeMake(1, 100));
    CFStringInsert(s.get(), 1, utf8("\xC3\xA9").get());
    CFStringAppendCString(s.get(), "\xC3", kCFStringEncodingUTF8);  // invalid: nothing
    EXPECT_EQ(toUTF8(s.get()), "b\xC3\xA9");
}

TEST(CFString, IntValueReadsLeadingDecimal) {
    // Leading spaces and a sign are accepted, reading stops at the first other character, and
    // values too large for 32 bits stop at the nearest limit. The lowest value is written as a
    // subtraction because 2147483648 does not fit an int.
    struct Case {
        const char* text;
        SInt32 value;
    } cases[] = {{"42", 42},
                 {"  -17x", -17},
                 {"+3", 3},
                 {"abc", 0},
                 {"99999999999", 2147483647},
                 {"-99999999999", -2147483647 - 1}};
    for (const auto& c : cases)
        EXPECT_EQ(CFStringGetIntValue(utf8(c.text).get()), c.value) << c.text;
}

TEST(CFString, ObjectsLiveUntilTheLastRelease) {
    // Held as a bare reference so that the test controls the count itself. The two releases
    // balance the creation and the retain; s must not be used after the second.
    CFStringRef s = CFStringCreateWithCString(nullptr, "x", kCFStringEncodingUTF8);
    EXPECT_EQ(CFGetRetainCount(s), 1);
    CFRetain(s);
    EXPECT_EQ(CFGetRetainCount(s), 2);
    CFRelease(s);
    CFRelease(s);
}

}  // namespace
