#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/data/PreferenceConversions.h"

using namespace Vexlo::Lumivar::Framework;
using VxlPref::FromString;
using VxlPref::ToString;
using VxlPref::Detail::BadConversion;

TEST(PreferenceConversions, NumbersAndFlagsAreReadStrictly) {
    EXPECT_EQ(ToString(true), L"1");
    EXPECT_TRUE(FromString<bool>(L"1"));
    EXPECT_FALSE(FromString<bool>(L"0"));
    EXPECT_EQ(FromString<short>(L"-32768"), -32768);
    EXPECT_EQ(FromString<long>(L"+7"), 7);
    EXPECT_EQ(ToString(3000000000ul), L"-1294967296");
    EXPECT_EQ(FromString<unsigned long>(L"-1294967296"), 3000000000ul);
    EXPECT_EQ(FromString<unsigned long>(L"-1"), 4294967295ul);
    const std::vector<std::function<void()>> unreadable = {
        [] { FromString<bool>(L"true"); },
        [] { FromString<bool>(L" 1"); },
        [] { FromString<bool>(L""); },
        [] { FromString<bool>(L"01"); },
        [] { FromString<short>(L"40000"); },
        [] { FromString<short>(L"-40000"); },
        [] { FromString<int>(L"2147483648"); },
        [] { FromString<long>(L"7-"); },
        [] { FromString<long>(L"--7"); },
        [] { FromString<long>(L"-"); },
        [] { FromString<long>(L"1.5"); },
        [] { FromString<long>(L"12abc"); },
        [] { FromString<std::vector<std::wstring>>(L"ab"); },
        [] { FromString<std::vector<std::wstring>>(L"<2ab"); },
        [] { FromString<std::vector<std::wstring>>(L"<x>ab"); },
    };
    for (size_t i = 0; i < unreadable.size(); ++i)
        EXPECT_THROW(unreadable[i](), BadConversion) << "case " << i;
    EXPECT_TRUE(FromString<std::vector<std::wstring>>(L"").empty());
}

TEST(PreferenceConversions, TextStylesAreWordsFoundAnywhere) {
    EXPECT_EQ(FromString<TextAlignment>(L"right;left;").flags, TextAlignment::kLeft);
    EXPECT_EQ(FromString<TextAlignment>(L"").flags, 0u);
    EXPECT_EQ(FromString<TextAlignment>(L"v-center wrap").flags,
              TextAlignment::kVCenter | TextAlignment::kWrap);
    EXPECT_EQ(ToString(TextAlignment(TextAlignment::kLeft | TextAlignment::kTruncate |
                                     TextAlignment::kTop)),
              L"left;truncate;top;");
    EXPECT_EQ(ToString(TextAlignment(TextAlignment::kVCenter | TextAlignment::kFit)),
              L"v-centerfit;");
}
