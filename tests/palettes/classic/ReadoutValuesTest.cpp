// Typed readouts back into values, by readout kind, for the slider's box and the edit field,
// hostile entries included; and the labels' checked integer format.
#include "palettes/classic/ReadoutValues.h"

#include <gtest/gtest.h>

#include <string>

#include "commands/legacy/LegacyOperations.h"

namespace {

// 1.0 in 16.16 fixed point.
constexpr long kOne = 65536;

TEST(SliderReadoutValues, TypedNumbersBecomeValuesByKind) {
    // The kinds differ in scale and rounding. An angle of 45 degrees is 0.785398 radians, times
    // 65536 is 51471.85, rounded to 0xC910. A size step counts percent above 1.0, so 50 gives 1.5.
    // Kinds 6 and 11 drop the fraction towards zero: 3.9 gives 3 and -2.5 gives -2.
    struct Case {
        short kind;
        const char* text;
        long min, max, expect;
    } cases[] = {
        {kReadoutAngle, "45", 0, 411775, 0xC910},
        {kReadoutTrimmedPercent, "50", 0, kOne, 0x8000},
        {kReadoutSizeStep, "0", 0, 2 * kOne, kOne},
        {kReadoutSizeStep, "50", 0, 2 * kOne, kOne + kOne / 2},
        {3, "1.5", 0, 10 * kOne, kOne + kOne / 2},
        {6, "3.9", 0, 10 * kOne, 3 * kOne},
        {11, "-2.5", -10 * kOne, 10 * kOne, -2 * kOne},
        {kReadoutExponent, "1", -kOne, kOne, 0},
        // The diameter 20 is the radius 10: ln 10.
        {kReadoutDiameter, "20", 0, 433853, 150902},
        // A comma is a decimal point too.
        {4, "2,25", 0, 10 * kOne, 2 * kOne + kOne / 4},
    };
    for (const Case& c : cases) {
        double d = 0;
        ASSERT_TRUE(parse_slider_number(c.text, d)) << c.text;
        long v = -1;
        ASSERT_TRUE(slider_value_from_number(c.kind, d, c.min, c.max, v)) << c.kind;
        EXPECT_EQ(v, c.expect) << "kind " << c.kind << " \"" << c.text << "\"";
    }
    long v = 7;
    // Kinds without a conversion are refused, and the caller's value is left as it was.
    EXPECT_FALSE(slider_value_from_number(12, 1.0, 0, kOne, v));
    EXPECT_FALSE(slider_value_from_number(0, 1.0, 0, kOne, v));
    EXPECT_EQ(v, 7);
}

TEST(SliderReadoutValues, HugeNumbersGiveTheEndsAndNoLogarithmGivesTheMinimum) {
    // A number beyond 16.16 is clamped before it becomes one: the maximum, not a wrapped value.
    for (short kind : {1, 3, 4, 5, 6, 7, 10, 11}) {
        // Starts at neither end of the range, so the call has to write the result itself.
        long v = 0;
        ASSERT_TRUE(slider_value_from_number(kind, 1e12, -kOne, kOne, v));
        EXPECT_EQ(v, kOne) << kind;
        ASSERT_TRUE(slider_value_from_number(kind, -1e12, -kOne, kOne, v));
        EXPECT_EQ(v, -kOne) << kind;
    }
    // 0 and -5 have no logarithm. 1e-12 has one, but it lies far below the minimum of -3, so it
    // ends at the same value.
    for (short kind : {kReadoutDiameter, kReadoutResaturation, kReadoutExponent})
        for (double d : {0.0, -5.0, 1e-12}) {
            long v = 12345;
            ASSERT_TRUE(slider_value_from_number(kind, d, -3 * kOne, 3 * kOne, v));
            EXPECT_EQ(v, -3 * kOne) << kind << " " << d;
        }
}

TEST(SliderReadoutValues, OnlyPlainDecimalNumbersAreRead) {
    // Exponents, hex, inf and nan are forms that strtod would accept, so the parser has to be
    // stricter than that. The last literal is split because a hex escape takes in every hex digit
    // after it, and the 1 and 2 would become part of \xA9.
    for (const char* bad : {"", "   ", "+", "-", ".", "abc", "12abc", "1e5", "0x10", "inf", "nan", "1.2.3",
                            "\xEF\xBC\x95\xEF\xBC\x90", "\xC3\xA9" "12"}) {
        double d = 99;
        EXPECT_FALSE(parse_slider_number(bad, d)) << bad;
    }
    double d = 0;
    // These are plain digits and still finite as a double, so being well formed is not enough: an
    // entry this long is refused.
    EXPECT_FALSE(parse_slider_number(std::string(300, '9'), d));
    EXPECT_TRUE(parse_slider_number(" 12.5 ", d));
    EXPECT_DOUBLE_EQ(d, 12.5);
    EXPECT_TRUE(parse_slider_number("-3", d));
    EXPECT_DOUBLE_EQ(d, -3);
}

TEST(EditFieldReadoutValues, EveryEntryGivesADefinedValueForEveryKind) {
    // The field reads the leading run of digits and points; what is left reads as 0 and is
    // kept within the range. The logarithmic kinds give the minimum for 0.
    const std::string entries[] = {"", "+", "-", "-5", "....", std::string(300, '9'), "250", "12abc",
                                   "\xEF\xBC\x95\xEF\xBC\x90", "\xC3\xA9" "12", "1,5", "7"};
    // A minimum above zero shows the clamping: an entry that reads as 0 has to come out as 2.0,
    // not 0.
    const long min = 2 * kOne, max = 100 * kOne;
    for (short kind : {-1, 1, 2, 3, 6, 7, 8, 9, 10, 11})
        for (const std::string& e : entries) {
            const long v = edit_field_value(e, kind, min, max);
            EXPECT_GE(v, min) << kind << " \"" << e << "\"";
            EXPECT_LE(v, max) << kind << " \"" << e << "\"";
            // The entries that read as 0. "-5" is among them because the minus sign already ends
            // the leading run. The others, such as "12abc" and "1,5", are checked against the
            // range only.
            if (e.empty() || e == "+" || e == "-" || e == "-5" || e == "...." || e[0] == '\xEF' ||
                e[0] == '\xC3') {
                // Kind 10 reads 0 as 1.0, not 0, as a size step does; with this minimum of 2.0
                // both branches come to 131072.
                EXPECT_EQ(v, kind == 10 ? std::max(min, kOne) : min) << kind << " \"" << e << "\"";
            }
        }
    // A number too large for 16.16 is the maximum.
    EXPECT_EQ(edit_field_value(std::string(300, '9'), -1, 0, max), max);
}

TEST(EditFieldReadoutValues, TheFieldsConversions) {
    const long max = 100 * kOne;
    EXPECT_EQ(edit_field_value("250", -1, 0, max), max);
    EXPECT_EQ(edit_field_value("12abc", -1, 0, max), 12 * kOne);
    EXPECT_EQ(edit_field_value("-5", -1, 0, max), 0);
    // Truncated, not rounded: 5 * 65536 / 100 is 3276.8. The angle two lines down is rounded,
    // 51471.85 to 51472.
    EXPECT_EQ(edit_field_value("5", kReadoutTrimmedPercent, 0, max), 3276);
    EXPECT_EQ(edit_field_value("50", kReadoutTrimmedPercent, 0, kOne), 0x8000);
    EXPECT_EQ(edit_field_value("45", kReadoutAngle, 0, 411775), 51472);
    EXPECT_EQ(edit_field_value("0", kReadoutSizeStep, 0, 2 * kOne), kOne);
    EXPECT_EQ(edit_field_value("20", kReadoutDiameter, 0, 433853), 150902);
    EXPECT_EQ(edit_field_value("0", kReadoutDiameter, 0, 433853), 0);
    // The logarithm of 1 is 0, the middle of this range and not its minimum. The entry "0" below
    // has no logarithm and gives the minimum.
    EXPECT_EQ(edit_field_value("1", kReadoutExponent, -kOne, kOne), 0);
    EXPECT_EQ(edit_field_value("0", kReadoutResaturation, -kOne, kOne), -kOne);
}

TEST(ReadoutText, WithoutAProcedureTheFallbacks) {
    // Removes procedures that another test may have installed, since readout_text would use one in
    // place of its fallbacks. Kind -1 then gives the raw 16.16 number, 196608, and kind 1 a
    // decimal with three places.
    legacy_operations::clear();
    EXPECT_EQ(readout_text(-1, 3 * kOne, true, false), std::to_string(3 * kOne));
    EXPECT_EQ(readout_text(1, kOne / 2, true, true), "0.500");
}

TEST(LabelFormat, OneIntegerConversionAndNothingElse) {
    // A format may hold one integer conversion at most, and %% does not count as one. The refused
    // ones would make printf read a pointer (%s), write through one (%n), or take an argument that
    // is not passed (* or a second conversion).
    for (const char* ok : {"", "plain", "%d", "Size: %3d px", "%%%d%%", "%x", "%-5.2i", "%hd", "%ld", "%c", "%+05u"})
        EXPECT_TRUE(integer_format_ok(ok)) << ok;
    for (const char* bad : {"%s", "%n", "%d %d", "%*d", "%.*d", "%f", "%lld", "%", "abc%", "%1234d", "%p", "%ls",
                            "%d%s", "%$d"})
        EXPECT_FALSE(integer_format_ok(bad)) << bad;
    EXPECT_EQ(format_integer("%d%%", 42), "42%");
    EXPECT_EQ(format_integer("Size: %3d px", 7), "Size:   7 px");
    EXPECT_EQ(format_integer("%x", 255), "ff");
    EXPECT_EQ(format_integer("no number", 5), "no number");
    // A refused format gives empty text and never reaches the formatting, unlike one without a
    // conversion, which comes back unchanged.
    EXPECT_EQ(format_integer("%s", 5), "");
    EXPECT_EQ(format_integer("%n", 5), "");
    // The lowest 32-bit value, written as a subtraction because 2147483648 itself does not fit a
    // 32-bit long.
    EXPECT_EQ(format_integer("%d", -2147483647L - 1), "-2147483648");
}

}  // namespace
