/*
 * Checks the formatters that turn stored values into text and typed text back into stored values,
 * and the objects that pick a formatter from layout attributes. Numbers are stored as longs in
 * fixed point with 65536 for 1, so most tests put such a number or a typed text in and compare the
 * other side. The fixture supplies the locale and the unit signs. The last two tests show that the
 * default formatters are shared, with each formatter object bringing its own settings, and that a
 * formatter object follows a change of its source.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/KVStringUTF8.h"
#include "framework/FrameworkServices.h"
#include "framework/controls/FormatterObject.h"
#include "framework/strings/StringTable.h"

using namespace Vexlo::Lumivar::Framework;

namespace {

using Attributes = std::map<std::string, std::string>;

// The user's decimal point is a comma while the fixture lives; the unit texts are set.
class Formatters : public ::testing::Test {
protected:
    // The locale callback reads the static decimal point at each call, so a test can change the
    // sign halfway and the next text follows it. The percent and degree signs come from the string
    // table and must be there before anything is shown.
    void SetUp() override {
        FrameworkServices s{};
        s.user_locale = [] { return number_locale(decimalPoint); };
        install_framework_services(&s);
        String::Table::instance().setString(L"NTS_General", L"Percent", L"%");
        String::Table::instance().setString(L"General", L"Degrees", L"\u00B0");
    }
    // The decimal point is static and outlives the fixture object, so a test that switched to a
    // point must not leave it for the next one.
    void TearDown() override {
        install_framework_services(nullptr);
        decimalPoint = L',';
    }
    static inline wchar_t decimalPoint = L',';
};

// Limits and step are in the unit of the stored value divided by 65536, not in what the user sees:
// percent runs from 0 to 1, degrees are limited in radians, and the exponent formatter is limited
// by the logarithm.
template <typename F>
F Ranged(float min, float max, float step = 1, short precision = 1) {
    F f;
    f.setMin(min);
    f.setMax(max);
    f.setStep(step);
    f.setPrecision(precision);
    return f;
}

// A control's listener that counts how often it was told to show its value again.
struct Shown : IDataListener {
    void onSourceChanged(const IDataSource*) override { ++times; }
    int times = 0;
};

}  // namespace

TEST_F(Formatters, NumbersShowInTheirFormsWithTheUsersDecimalPoint) {
    DataSource<long> value(98304);  // 1.5
    auto f = Ranged<FloatDataFormatter>(-10, 10);
    EXPECT_EQ(f.represent(&value, nullptr), L"1,5");
    decimalPoint = L'.';
    EXPECT_EQ(f.represent(&value, nullptr), L"1.5");
    // The stored number is divided by the scale before it is shown: 1.5 / 2 = 0.75. The precision
    // goes up to 2 because one decimal could not show it.
    f.setDataScaleFactor(2);
    f.setPrecision(2);
    EXPECT_EQ(f.represent(&value, nullptr), L"0.75");

    struct Case {
        IDataFormatter* formatter;
        long stored;
        const wchar_t* shown;
    };
    PercentDataFormatter percent;
    DegreeDataFormatter degrees;
    auto exp = Ranged<ExpDataFormatter>(-10, 10, 1, 2);
    // Each stored number is divided by 65536 first. 32768 is 0.5, so 50 %. 102944 is about 1.5708
    // radians, so 90 degrees. The exponent formatter shows e to the stored power: 0 gives 1.00,
    // and 45426, about 0.6931, gives 2.00.
    const Case cases[] = {
        {&percent, 32768, L"50%"},
        {&degrees, 102944, L"90\u00B0"},  // pi / 2
        {&exp, 0, L"1.00"},
        {&exp, 45426, L"2.00"},  // log 2
    };
    for (const Case& c : cases) {
        DataSource<long> v(c.stored);
        EXPECT_EQ(c.formatter->represent(&v, nullptr), c.shown) << c.stored;
    }
    // A source that holds no number shows what a stored 0 shows.
    DataSource<std::wstring> text(L"12");
    EXPECT_EQ(percent.represent(&text, nullptr), L"0%");
    EXPECT_EQ(exp.represent(nullptr, nullptr), L"1.00");
}

TEST_F(Formatters, TypedNumbersAreReadClampedAndStoredInFixedPoint) {
    struct Case {
        IDataFormatter* formatter;
        const wchar_t* typed;
        long stored;
    };
    auto flt = Ranged<FloatDataFormatter>(-1, 1);
    auto percent = Ranged<PercentDataFormatter>(0, 1);
    auto degrees = Ranged<DegreeDataFormatter>(0, 7);
    auto exp = Ranged<ExpDataFormatter>(-20, 20);
    auto unset = FloatDataFormatter();  // minimum and maximum both 0
    // The logarithm passes through float before it is scaled, so that the expected number carries
    // the same rounding; worked out in double alone it could differ in the last units.
    const long log1234 = toFixed(double(float(std::log(1234.5))) * 65536.0);
    // Percent results lie 3 above the exact 8192 and 32768, and the limit is applied after that,
    // since 150 gives exactly 65536. Degrees are turned into radians: 90 becomes 102944. The
    // exponent formatter takes either sign as the decimal one whatever the locale, and with both
    // present the last one counts, so both long forms read as 1234.5.
    const Case cases[] = {
        {&flt, L"0,5", 32768},    // the user's comma
        {&flt, L"7", 65536},      // clamped to the maximum
        {&flt, L"abc", 0},        // nothing readable reads as 0
        {&unset, L"0,75", 0},     // an unset range takes everything to 0
        {&percent, L"12.5", 8195},
        {&percent, L"50%", 32771},
        {&percent, L"150", 65536},
        {&degrees, L"90", 102944},
        {&exp, L"1,5", toFixed(double(float(std::log(1.5f))) * 65536.0)},
        {&exp, L"1.5", toFixed(double(float(std::log(1.5f))) * 65536.0)},
        {&exp, L"1,234.5", log1234},
        {&exp, L"1.234,5", log1234},
        {&exp, L"0", toFixed(-20 * 65536.0)},  // log 0 takes the minimum
    };
    for (const Case& c : cases) {
        // The start value 123 is not among the expected results, so a parse that stored nothing
        // would be noticed.
        DataSource<long> v(123);
        c.formatter->parse(c.typed, &v);
        EXPECT_EQ(v.getValue(), c.stored) << w_to_utf8(c.typed);
    }
}

TEST_F(Formatters, TheExponentFormatterRefusesWhatIsNotANumber) {
    auto exp = Ranged<ExpDataFormatter>(-20, 20);
    // A negative number has no logarithm, and 1e999 is beyond the range of a double. Unlike 0,
    // which falls to the minimum, these leave the source as it was.
    for (const wchar_t* typed : {L"-3", L"1e999", L"-1e999"}) {
        DataSource<long> v(4242);
        exp.parse(typed, &v);
        EXPECT_EQ(v.getValue(), 4242) << w_to_utf8(typed);
    }
    // A stored logarithm too large for any number shows no number.
    DataSource<long> huge(800L * 65536);
    EXPECT_EQ(exp.represent(&huge, nullptr), L"");
}

TEST_F(Formatters, FiltersLetInOnlyTheirCharacters) {
    FloatDataFormatter flt;
    UnsignedIntererDataFormatter whole;
    ExpDataFormatter exp;
    PercentDataFormatter percent;
    DegreeDataFormatter degrees;
    PathDataFormatter path;
    PresetDataFormatter preset;
    struct Case {
        const IMaskedEditDataFilter* filter;
        const wchar_t* in;
        const wchar_t* out;
    };
    // The filters look at one character at a time and can be stricter than parsing: percent
    // refuses the decimal signs although parse reads 12.5. The float filter lets in both signs,
    // not just the user's. Preset names refuse the brackets and the ampersand that paths allow.
    const Case cases[] = {
        {&flt, L"-0123456789.,", L"a%e "},
        {&whole, L"0123456789", L"-.,"},
        {&exp, L"-9.,", L"e%"},
        {&percent, L"-9%", L".,"},
        {&degrees, L"0123456789", L"-.,"},
        {&path, L"a b()&.-", L"'\"\\/*?<>|"},
        {&preset, L"a b.-", L"'\"\\/*?<>|()&"},
    };
    for (const Case& c : cases) {
        for (const wchar_t* p = c.in; *p; ++p) EXPECT_TRUE(c.filter->inputFilter(*p)) << char(*p);
        for (const wchar_t* p = c.out; *p; ++p) EXPECT_FALSE(c.filter->inputFilter(*p)) << char(*p);
    }
}

TEST_F(Formatters, NumbersStepWithinTheirRange) {
    DataSource<long> v(65536);
    // In fixed point: 1 + 0.75 = 1.75 is 114688, and the next step would reach 2.5 but is held at
    // 2, which is 131072.
    auto flt = Ranged<FloatDataFormatter>(0, 2, 0.75f);
    flt.increment(&v);
    EXPECT_EQ(v.getValue(), 114688);  // 1.75
    flt.increment(&v);
    EXPECT_EQ(v.getValue(), 131072);  // held at 2
    flt.setDataScaleFactor(2);  // shown 1, stepped in shown units
    flt.decrement(&v);
    EXPECT_EQ(v.getValue(), 32768);  // 2 x (1 - 0.75) = 0.5

    auto percent = Ranged<PercentDataFormatter>(0, 1, 0.25f);
    DataSource<long> p(49152);  // 75 %
    percent.increment(&p);
    EXPECT_EQ(p.getValue(), 65536);
    percent.increment(&p);
    EXPECT_EQ(p.getValue(), 65536);
    percent.decrement(&p);
    EXPECT_EQ(p.getValue(), 49152);

    // With both limits at 0 a step lands on 0 whatever was stored. A source that holds text is
    // left alone, so stepping cannot turn it into a number.
    FloatDataFormatter unset;
    DataSource<long> u(1000);
    unset.increment(&u);
    EXPECT_EQ(u.getValue(), 0);
    DataSource<std::wstring> text(L"1");
    unset.increment(&text);
    EXPECT_EQ(text.getValue(), L"1");
}

TEST_F(Formatters, TextsAndPathsGoThroughTheirSources) {
    StringDataFormatter strings;
    DataSource<std::wstring> wide(L"Oil");
    DataSource<TKVStringUTF8> narrow(TKVStringUTF8(std::string("Chalk")));
    EXPECT_EQ(strings.represent(&wide, nullptr), L"Oil");
    EXPECT_EQ(strings.represent(&narrow, nullptr), L"Chalk");
    strings.parse(L"Pastel", &narrow);
    EXPECT_EQ(std::string(narrow.getValue()), "Pastel");
    DataSource<long> number(5);
    EXPECT_EQ(strings.represent(&number, nullptr), L"");

    // The host takes at most 12 characters: the end of the path stays, after "...".
    struct Narrow : IPathDataFormatterHost {
        // The limit of 12 leaves 9 characters of the path after the three dots, which gives
        // "...olour.png". The clip flag is asked separately: when it is off the whole path is
        // shown even though it is too long.
        bool validateStringLength(const std::wstring& t) const override { return t.size() <= 12; }
        bool shouldClipPath() const override { return clip; }
        bool clip = true;
    } host;
    PathDataFormatter path;
    DataSource<std::wstring> first(L"/papers/rough/watercolour.png");
    DataSource<std::wstring> second(L"/papers/smooth.png");
    EXPECT_EQ(path.represent(&first, &host), L"...olour.png");
    host.clip = false;
    EXPECT_EQ(path.represent(&first, &host), L"/papers/rough/watercolour.png");
    // Parsing stores the path last shown, whatever was typed and through whichever source.
    path.represent(&second, nullptr);
    path.parse(L"typed", &first);
    EXPECT_EQ(first.getValue(), L"/papers/smooth.png");
}

TEST_F(Formatters, EachFormatterObjectKeepsItsOwnSettingsOnASharedFormatter) {
    Attributes wide{{"format", "float"}, {"min", "0"}, {"max", "100"}, {"precision", "0"}};
    Attributes narrow{{"format", "float"}, {"min", "-1"}, {"max", "1"}, {"step", "0.5"}};
    FormatterObject a, b;
    Shown shownA, shownB;
    a.initializeAttributes(wide);
    b.initializeAttributes(narrow);
    a.create(shownA);
    b.create(shownB);
    // Both objects hold the same global formatter, so its limits and precision cannot belong to
    // either of them. Each object has to put its own settings on it whenever it is used, or the
    // calls below, which alternate between the two, would see the other's range.
    ASSERT_EQ(a.GetFormatter<IDataFormatter>(), &gDefaultFloatFormatter);
    ASSERT_EQ(b.GetFormatter<IDataFormatter>(), &gDefaultFloatFormatter);

    DataSource<long> v(0);
    a.parse(L"50", &v);
    EXPECT_EQ(v.getValue(), 50 * 65536);
    EXPECT_EQ(a.represent(&v, nullptr), L"50");
    // The same typed 50 is now held at b's maximum of 1, just after a took it whole. Without a
    // precision attribute b shows one decimal, where a shows none.
    b.parse(L"50", &v);
    EXPECT_EQ(v.getValue(), 65536);
    EXPECT_EQ(b.represent(&v, nullptr), L"1,0");
    b.decrement(&v);
    EXPECT_EQ(v.getValue(), 32768);
    a.increment(&v);  // a's step of 1 (the formatter's default) within 0 ... 100
    EXPECT_EQ(v.getValue(), 98304);
}

TEST_F(Formatters, FormatterObjectsChooseTheirSourceAndFollowIt) {
    struct Case {
        Attributes attributes;
        const IDataFormatter* formatter;
    };
    // A format source takes precedence over the format word, and a source name that is not found
    // gives no formatter at all rather than the default one. An unknown or differently written
    // format word does fall back to the string formatter.
    const Case cases[] = {
        {{}, &gDefaultStringFormatter},
        {{{"format", "Percent"}}, &gDefaultStringFormatter},  // words are exact
        {{{"format", "percent"}}, &gDefaultPercentFormatter},
        {{{"format", "log"}}, &gDefaultExpFormatter},
        {{{"format", "degrees"}}, &gDefaultDegreeFormatter},
        {{{"format", "path"}}, &gDefaultPathFormatter},
        {{{"format", "preset"}}, &gDefaultPresetFormatter},
        {{{"format", "percent"}, {"format-source", "Default Float Formatter Source"}},
         &gDefaultFloatFormatter},
        {{{"format-source", "no such formatter"}}, nullptr},
    };
    for (const Case& c : cases) {
        Attributes a = c.attributes;
        FormatterObject object;
        Shown shown;
        object.initializeAttributes(a);
        object.create(shown);
        EXPECT_EQ(object.GetFormatter<IDataFormatter>(), c.formatter) << object.getFormatSourceName();
    }

    // A new formatter in the source: the control shows its value again, with it.
    DataSource<IDataFormatter*> source("formatters-test-source", &gDefaultStringFormatter, false);
    Attributes a{{"format-source", "formatters-test-source"}, {"min", "0"}, {"max", "1"}};
    FormatterObject object;
    Shown shown;
    object.initializeAttributes(a);
    object.create(shown);
    // Creating the object already notifies the listener once, so the change of formatter below
    // brings the count to 2.
    EXPECT_EQ(shown.times, 1);
    DataSource<long> half(32768);
    // The string formatter shows nothing for a number, hence the empty text until the percent
    // formatter takes over; then 32768 is 0.5 and reads 50%.
    EXPECT_EQ(object.represent(&half, nullptr), L"");
    source = &gDefaultPercentFormatter;
    EXPECT_EQ(shown.times, 2);
    EXPECT_EQ(object.represent(&half, nullptr), L"50%");
}
