/*
 * Checks the text conversions between UTF-8, Mac Roman, wide and Pascal strings, along with forced
 * decimal separators, the platform names in interface files and the ordering of Pascal names.
 * Conversions work in place and report failure by their result, so the tests also check that
 * refused text is unchanged. Two tests set globals that the tested functions read: MacOsVersion
 * and pascal_gtr_name_array.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "app/resources/TextEncoding.h"
#include "app/resources/ToolboxUtilities.h"
#include "core/KVUtils.h"
#include "platform/core/PascalStrings.h"

TEST(TextEncoding, ForcedDecimalPointIsUsedForWideNumbers) {
    for (wchar_t point : {L'.', L','}) {
        std::wostringstream out;
        out.imbue(CLocaleHelper::getLocale(point));
        out << 1.5;
        EXPECT_EQ(out.str(), std::wstring(L"1") + point + L"5");
    }
    std::wostringstream user;
    user.imbue(CLocaleHelper::getUserLocale());
    user << 2.5;
    // The user's separator is not known here, so only the length is checked: digit, separator,
    // digit.
    ASSERT_EQ(user.str().size(), 3u);
}

TEST(TextEncoding, PlatformTestOfInterfaceFiles) {
    // The version is global, so it is put back at the end. EXPECT checks carry on after a failure,
    // which lets that last line run.
    const long saved = MacOsVersion;
    MacOsVersion = 0x104B;
    EXPECT_TRUE(checkOS("mac"));
    EXPECT_FALSE(checkOS("mac-leopard"));
    MacOsVersion = 0x1050;
    EXPECT_TRUE(checkOS("mac-leopard"));
    EXPECT_FALSE(checkOS("MAC"));
    EXPECT_FALSE(checkOS("win"));
    EXPECT_FALSE(checkOS(nullptr));
    MacOsVersion = saved;
}

TEST(TextEncoding, SpecialCharactersExpandToPlainText) {
    std::string text = "\xD2word\xD3 Brand\xAA \xA9 \xA8 wait\xC9\x0Dnext";
    CMacRomanHelper::getMacRomanExpanded(text);
    EXPECT_EQ(text, "\"word\" Brand(TM) (C) (R) wait...\nnext");
    // Each single byte grows to three characters, so neighbouring replacements must not disturb
    // each other.
    std::string twice = "\xC9\xC9";
    CMacRomanHelper::getMacRomanExpanded(twice);
    EXPECT_EQ(twice, "......");
}

TEST(TextEncoding, ConversionsRoundTripAndRefuseBrokenText) {
    std::string s = "caf\xC3\xA9";
    EXPECT_TRUE(StringEncoding::toMacRoman(&s));
    EXPECT_TRUE(StringEncoding::toUTF8(&s));
    EXPECT_EQ(s, "caf\xC3\xA9");
    // C3 opens a two-byte UTF-8 sequence whose second byte is absent.
    std::string broken = "bad\xC3";
    EXPECT_FALSE(StringEncoding::toMacRoman(&broken));
    EXPECT_EQ(broken, "bad\xC3");
    // Plain ASCII needs no change, so this refusal comes from the length alone.
    std::string big(2000, 'a');
    EXPECT_FALSE(StringEncoding::toUTF8(&big));
    EXPECT_EQ(big.size(), 2000u);

    Str255 p;
    c2pstrcpy(p, "caf\xC3\xA9");
    // The text is UTF-8 already and stays as it is; its two high bytes are not converted a second
    // time.
    EXPECT_TRUE(StringEncoding::toUTF8(p, 255));
    EXPECT_EQ(p2string(p), "caf\xC3\xA9");
    // A result longer than the buffer's capacity is refused, the text left as it was.
    EXPECT_FALSE(StringEncoding::toMacRoman(p, 3));
    EXPECT_EQ(p2string(p), "caf\xC3\xA9");
}

TEST(TextEncoding, WideAndPascalStrings) {
    Str255 p;
    w2pstrcpy(p, L"h\u00e9llo");
    EXPECT_EQ(p2string(p), "h\xC3\xA9llo");
    EXPECT_EQ(p2wstring(p), L"h\u00e9llo");
    // A Pascal length byte ends at 255, so the other 45 characters are dropped.
    w2pstrcpy(p, std::wstring(300, L'x').c_str());
    EXPECT_EQ(p[0], 255);
    EXPECT_NEAR(Vexlo::Lumivar::Math::rad2deg(3.14159265f), 180.0f, 1e-4);
    EXPECT_NEAR(Vexlo::Lumivar::Math::deg2rad(90.0f), 1.5707963f, 1e-6);
}

TEST(TextEncoding, PascalNamesSortWithHighBytesFirst) {
    // Names at offsets 0, 4, 8, 12: "abc", "ab", "\xE9t", "abd".
    const unsigned char block[] = {3, 'a', 'b', 'c', 2, 'a', 'b', 0, 2, 0xE9, 't', 0, 3, 'a', 'b', 'd'};
    // pascal_gtr receives only offsets and finds the names through this pointer, so it has to be
    // set before the first comparison.
    pascal_gtr_name_array = block;
    short offsets[] = {0, 4, 8, 12};
    short a = 0, b = 4, c = 8, d = 12;
    EXPECT_TRUE(pascal_gtr(&a, &b));   // a longer name after its prefix
    EXPECT_FALSE(pascal_gtr(&b, &a));
    EXPECT_FALSE(pascal_gtr(&a, &a));
    EXPECT_TRUE(pascal_gtr(&a, &c));   // 0xE9 is negative as a signed byte
    EXPECT_TRUE(pascal_gtr(&d, &a));
    // A "greater than" comparison gives ascending order: "\xE9t" at 8, "ab" at 4, "abc" at 0,
    // "abd" at 12.
    quicksort(reinterpret_cast<char*>(offsets), 4, sizeof(short),
              [](void* x, void* y) { return pascal_gtr(static_cast<short*>(x), static_cast<short*>(y)); });
    EXPECT_EQ(offsets[0], 8);
    EXPECT_EQ(offsets[1], 4);
    EXPECT_EQ(offsets[2], 0);
    EXPECT_EQ(offsets[3], 12);
}
