/*
 * Checks the basic text routines that need no brush record: writing floats, Booleans and Pascal
 * strings, and reading numbers. Number reading is tested through a wrapper that returns success or
 * failure and through the parser that returns the error code.
 */
#include <gtest/gtest.h>

#include <string>

#include "brushes/BrushTextRoutines.h"

TEST(BrushTextRoutines, FormatFloatTrimsSpacesAndZeros) {
    struct Case {
        float value;
        // The format sets padding and precision, then the result is trimmed: 3 becomes "3.000" and
        // then "3.0", since one digit stays after the point.
        const char* format;
        const char* text;
    } cases[] = {
        {1.5f, "%5.3f", "1.5"},     {3.0f, "%5.3f", "3.0"},   {12.25f, "%7.2f", "12.25"},
        {38.0f, "%6.1f", "38.0"},   {0.5f, "%5.3f", "0.5"},   {12.0f, "%5.3f", "12.0"},
        {-45.0f, "%6.1f", "-45.0"}, {10.0f, "%5.3f", "10.0"}, {1.25f, "%5.3f", "1.25"},
        {0.0f, "%5.2f", "0.0"},
    };
    for (const Case& c : cases) {
        char buffer[64];
        EXPECT_STREQ(format_float(c.value, c.format, buffer), c.text) << c.value;
    }
}

TEST(BrushTextRoutines, FormatBoolAndPascalString) {
    char buffer[256];
    EXPECT_STREQ(format_bool(true, buffer), "True");
    EXPECT_STREQ(format_bool(false, buffer), "False");
    // The length byte is a separate literal because F is a hex digit and would otherwise be
    // absorbed into the escape.
    const unsigned char name[] =
        "\x05"
        "Fl&t\"";
    EXPECT_STREQ(format_pascal_string(name, buffer), "Fl&t\"");
}

TEST(BrushTextRoutines, ReadsNumbers) {
    struct Case {
        const char* text;
        float value;
    } cases[] = {
        {"-0.25", -0.25f},  {".5", 0.5f},       {"5.", 5.0f},      {"12", 12.0f}, {"2e-3", 0.002f},
        {"1.5E-2", 0.015f}, {"1E5", 100000.0f}, {"1.5e2", 150.0f}, {"0", 0.0f},   {"-7E1", -70.0f},
    };
    for (const Case& c : cases) {
        // A starting value that no case expects exposes a read that stores nothing.
        float out = 99;
        EXPECT_TRUE(string_to_float(out, c.text)) << c.text;
        EXPECT_FLOAT_EQ(out, c.value) << c.text;
    }
}

TEST(BrushTextRoutines, RefusesMalformedNumbersAndLeavesTheValue) {
    struct Case {
        const char* text;
        // 51 marks malformed text and 50 a number beyond the accepted range. The limit lies below
        // that of float: 1e36 would fit but is refused.
        short code;
    } cases[] = {
        {"", 51},     {"-", 51},   {"1-2", 51},   {"1.2.3", 51},    {"e5", 51}, {"1e", 51},
        {"1e36", 50}, {"12a", 51}, {"1,5", 51},   {"+1", 51},       {" 1", 51}, {"1E99", 50},
        {"1e-", 51},  {"--1", 51}, {"1e5e1", 51}, {"99999E35", 50},
    };
    for (const Case& c : cases) {
        float out = 42.0f;
        EXPECT_FALSE(string_to_float(out, c.text)) << c.text;
        // Exact comparison is right here because the value must be untouched, not recomputed.
        EXPECT_EQ(out, 42.0f) << c.text;
        EXPECT_EQ(parse_brush_number(c.text, out), c.code) << c.text;
    }
}
