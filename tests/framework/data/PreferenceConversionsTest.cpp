#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/data/DataSource.h"
#include "framework/data/PreferenceConversions.h"
#include "framework/mac/NativePicturePromise.h"

using namespace Vexlo::Lumivar::Framework;
using VxlPref::FromString;
using VxlPref::ToString;
using VxlPref::Detail::BadConversion;

namespace {

// A value written as text and that text read back as the same value.
template <typename T>
void round_trip(const T& value, const std::wstring& text) {
    EXPECT_EQ(ToString(value), text);
    EXPECT_EQ(FromString<T>(text), value) << std::string(text.begin(), text.end());
}

}  // namespace

TEST(PreferenceConversions, EveryTypeWritesItsFormAndReadsItBack) {
    round_trip(true, L"1");
    round_trip(false, L"0");
    for (short v : {short(-32768), short(0), short(32767)}) round_trip(v, std::to_wstring(v));
    for (int v : {-2147483647 - 1, -5, 2147483647}) round_trip(v, std::to_wstring(v));
    for (long v : {-2147483647L - 1, 0L, 2147483647L}) round_trip(v, std::to_wstring(v));
    // Unsigned values are written as the signed number of their 32 bits.
    const struct {
        unsigned long value;
        const wchar_t* text;
    } kUnsigned[] = {{0, L"0"}, {2147483647ul, L"2147483647"}, {2147483648ul, L"-2147483648"},
                     {3000000000ul, L"-1294967296"}, {4294967295ul, L"-1"}};
    for (const auto& c : kUnsigned) round_trip(c.value, std::wstring(c.text));
    round_trip(std::wstring(L"any <text>"), L"any <text>");
    round_trip(TKVStringUTF8("caf\xC3\xA9"), L"caf\u00E9");
    round_trip(TKVDynamicString(L"name"), L"name");
    round_trip(std::vector<std::wstring>{L"ab", L"", L"<3>x"}, L"<2>ab<0><4><3>x");
    round_trip(std::vector<TKVDynamicString>{TKVDynamicString(L"one")}, L"<3>one");
    round_trip(std::vector<std::wstring>{}, L"");

    // Other spellings that read.
    EXPECT_EQ(FromString<long>(L"+7"), 7);
    EXPECT_EQ(FromString<unsigned long>(L"4294967295"), 4294967295ul);
    // A length past the end takes the rest of the text.
    EXPECT_EQ(FromString<std::vector<std::wstring>>(L"<9>ab"), std::vector<std::wstring>{L"ab"});
}

TEST(PreferenceConversions, UnreadableTextThrows) {
    const std::vector<std::function<void()>> unreadable = {
        [] { FromString<bool>(L"true"); },
        [] { FromString<bool>(L"yes"); },
        [] { FromString<bool>(L" 1"); },
        [] { FromString<bool>(L""); },
        [] { FromString<bool>(L"01"); },
        [] { FromString<short>(L"40000"); },
        [] { FromString<short>(L"-40000"); },
        [] { FromString<int>(L"2147483648"); },
        [] { FromString<long>(L"2147483648"); },
        [] { FromString<long>(L"-2147483649"); },
        [] { FromString<long>(L"99999999999999999999"); },
        [] { FromString<long>(L"7-"); },
        [] { FromString<long>(L"--7"); },
        [] { FromString<long>(L"-"); },
        [] { FromString<long>(L"1.5"); },
        [] { FromString<long>(L"12abc"); },
        [] { FromString<long>(L"0x1F"); },
        [] { FromString<long>(L" 7"); },
        [] { FromString<long>(L""); },
        [] { FromString<unsigned long>(L"4294967296"); },
        [] { FromString<unsigned long>(L"-2147483649"); },
        [] { FromString<std::vector<std::wstring>>(L"ab"); },
        [] { FromString<std::vector<std::wstring>>(L"<2ab"); },
        [] { FromString<std::vector<std::wstring>>(L"<x>ab"); },
        [] { FromString<std::vector<std::wstring>>(L"<>ab"); },
        [] { FromString<std::vector<std::wstring>>(L"<1>a<"); },
    };
    for (size_t i = 0; i < unreadable.size(); ++i)
        EXPECT_THROW(unreadable[i](), BadConversion) << "case " << i;
}

TEST(PreferenceConversions, TypesWithoutATextFormWriteNothingAndReadTheirDefault) {
    EXPECT_EQ(ToString(reinterpret_cast<IDataFormatter*>(8)), L"");
    EXPECT_EQ(FromString<IDataFormatter*>(L"anything"), nullptr);
    const NativePicturePromise promise(L"icon", nullptr);
    EXPECT_EQ(ToString(promise), L"");
    EXPECT_EQ(FromString<NativePicturePromise>(L"icon"), NativePicturePromise());
    EXPECT_EQ(ToString(std::vector<NativePicturePromise>{promise, promise}), L"<0><0>");
}

TEST(PreferenceConversions, TextStylesAreWordsFoundAnywhere) {
    const struct {
        const wchar_t* text;
        uint32_t flags;
    } kRead[] = {
        {L"right;left;", TextAlignment::kLeft},
        {L"", 0},
        {L"v-center wrap", TextAlignment::kVCenter | TextAlignment::kWrap},
        {L"bottom;top;fit;truncate", TextAlignment::kTop | TextAlignment::kTruncate},
        {L"h-centerellipsis", TextAlignment::kCenter | TextAlignment::kEllipsis},
        {L"nothing known", 0},
    };
    for (const auto& c : kRead) EXPECT_EQ(FromString<TextAlignment>(c.text).flags, c.flags);
    EXPECT_EQ(ToString(TextAlignment(TextAlignment::kLeft | TextAlignment::kTruncate |
                                     TextAlignment::kTop)),
              L"left;truncate;top;");
    EXPECT_EQ(ToString(TextAlignment(TextAlignment::kVCenter | TextAlignment::kFit)),
              L"v-centerfit;");
    EXPECT_EQ(ToString(TextAlignment(0)), L"");
}

TEST(PreferenceConversions, PoliciesConvertHeldValues) {
    using namespace VxlPref;
    ObjectHolder held(std::wstring(L"kept"));
    EXPECT_TRUE(held.AssertType<std::wstring>());
    EXPECT_FALSE(held.AssertType<int>());
    EXPECT_EQ(held.Get<std::wstring>(), L"kept");
    EXPECT_THROW(held.Get<long>(), BadConversion);

    const Detail::ConversionPolicy<std::vector<std::wstring>> lists{};
    std::unique_ptr<Detail::IConversionPolicy> copy(lists.Clone());
    ASSERT_NE(copy, nullptr);
    const ObjectHolder read = copy->FromString(L"<1>a<2>bc");
    EXPECT_EQ(read.Get<std::vector<std::wstring>>(), (std::vector<std::wstring>{L"a", L"bc"}));
    EXPECT_EQ(copy->ToString(read), L"<1>a<2>bc");
    const Detail::ConversionPolicy<IDataFormatter*> none{};
    EXPECT_EQ(none.Clone(), nullptr);
}
