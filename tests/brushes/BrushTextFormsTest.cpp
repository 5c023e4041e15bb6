/*
 * Checks the text forms of brush fields in both directions. The formatters write into a caller's
 * buffer and return the text, while the readers are methods of a brush definition that store a
 * value, return whether the text was accepted and report problems as numbered alerts. A helper
 * record opens a read and captures those alerts, so tests can compare the result, the field left
 * behind and the exact sequence of codes. A reader can report a code and still succeed, so the
 * return value and the codes are checked separately.
 */
#include <expat.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "brushes/BrushDefinition.h"
#include "brushes/BrushDefinitionXML.h"
#include "brushes/BrushTextForms.h"
#include "tests/brushes/BrushServicesCapture.h"

namespace {

// A record with a read in progress, so that its readers report their errors.
struct ReadingRecord {
    // Members are built in this order, so the alert capture is already installed when the
    // constructor body starts the read. The destructor body frees the parser before any member
    // goes away.
    BrushDefinition def;
    TBrushDefinitionParserState state;
    BrushAlertCapture alerts;
    ReadingRecord() { def.initialize_XML(state, "test", nullptr); }
    ~ReadingRecord() { XML_ParserFree(def.parser); }
    std::vector<int> codes() const { return alerts.codes(); }
};

std::string text(char* (*format)(SInt16, char*), SInt16 v) {
    char buffer[kBrushTextBufferSize];
    // The returned text lives in the local buffer; converting it to std::string copies it before
    // the buffer disappears.
    return format(v, buffer);
}

}  // namespace

TEST(BrushTextForms, EveryEnumerationValueReadsBack) {
    ReadingRecord r;
    char buffer[kBrushTextBufferSize];
    for (SInt32 v = 0; v <= 26; ++v) {
        // Starting outside the valid values makes a reader that stores nothing fail the
        // comparison, even for value 0.
        SInt32 f = -1;
        EXPECT_TRUE(r.def.string_to_dab_type(f, format_dab_type(v, buffer)));
        EXPECT_EQ(f, v);
    }
    for (SInt32 v = 1; v <= 13; ++v) {
        // Profiles begin at 1, so 0 serves as the value that cannot be a correct result.
        SInt32 f = 0;
        EXPECT_TRUE(r.def.string_to_profile(f, format_profile(v, buffer)));
        EXPECT_EQ(f, v);
    }
    for (SInt16 v = 0; v <= 5; ++v) {
        SInt16 f = -1, g = -1;
        EXPECT_TRUE(r.def.string_to_brush_source(f, format_brush_source(v, buffer)));
        EXPECT_TRUE(r.def.string_to_z_drawing_type(g, format_z_drawing_type(v, buffer)));
        EXPECT_EQ(f, v);
        EXPECT_EQ(g, v);
    }
    for (SInt16 v = 0; v <= 3; ++v) {
        SInt16 f = -1;
        EXPECT_TRUE(
            r.def.string_to_color_variability_type(f, format_color_variability_type(v, buffer)));
        EXPECT_EQ(f, v);
    }
    // Samples the named strokes and the plug-in range, whose numbers are offset by 10: 15 is
    // written as "Plugin-5".
    for (SInt16 v : {0, 1, 2, 3, 10, 15, 110}) {
        SInt16 f = -1;
        EXPECT_TRUE(r.def.string_to_stroke_type(f, format_stroke_type(v, buffer))) << v;
        EXPECT_EQ(f, v);
    }
    // Numbers without a name of their own also read back, because the plug-in form allows negative
    // numbers: 5 is written as "Plugin--95".
    for (SInt16 v = 1; v <= 39; ++v) {
        SInt16 f = -1;
        EXPECT_TRUE(r.def.string_to_pen_type(f, format_pen_type(v, buffer))) << v;
        EXPECT_EQ(f, v);
    }
    for (SInt16 v = 1; v <= 9; ++v) {
        SInt16 f = 0;
        EXPECT_TRUE(r.def.string_to_liquid_ink_type(f, format_liquid_ink_type(v, buffer)));
        EXPECT_EQ(f, v);
    }
    for (SInt8 v = 1; v <= 11; ++v) {
        SInt8 f = 0;
        EXPECT_TRUE(r.def.string_to_animator(f, format_animator(v, buffer)));
        EXPECT_EQ(f, v);
    }
    for (UInt8 v = 0; v <= 8; ++v) {
        // The field is unsigned and 0 is a valid result, so the starting value lies above the
        // range instead.
        UInt8 f = 99;
        EXPECT_TRUE(r.def.string_to_clone_type(f, format_clone_type(v, buffer)));
        EXPECT_EQ(f, v);
    }
    EXPECT_TRUE(r.codes().empty());
}

TEST(BrushTextForms, NamesAndOtherValues) {
    char b[kBrushTextBufferSize];
    EXPECT_STREQ(format_dab_type(26, b), "DigitalOilTool");
    // One past the last dab type gives empty text, not a plug-in form.
    EXPECT_STREQ(format_dab_type(27, b), "");
    // Methods are written relative to 100, so 5 - 100 gives -95; the first hyphen is the separator
    // and the second the sign.
    EXPECT_STREQ(format_pen_type(5, b), "Plugin--95");
    EXPECT_STREQ(format_pen_type(0, b), "Plugin--100");
    EXPECT_STREQ(format_pen_type(150, b), "Plugin-50");
    // Strokes are written relative to 10, so 4 - 10 gives -6. The formatter produces this text
    // although the stroke reader refuses it.
    EXPECT_EQ(text(format_stroke_type, 4), "Plugin--6");
    EXPECT_EQ(text(format_stroke_type, 15), "Plugin-5");
    // 0 lies below the values 1 to 9 that read back, yet it gets a name instead of empty text.
    EXPECT_EQ(text(format_liquid_ink_type, 0), "InkPlusColor");
    EXPECT_STREQ(format_animator(0, b), "None");
    EXPECT_STREQ(format_animator(-3, b), "None");
    EXPECT_STREQ(format_profile(8, b), "SoftRound");
    EXPECT_STREQ(format_clone_type(8, b), "PerspectiveClone4");
}

TEST(BrushTextForms, PluginFormsAndTheirErrors) {
    struct Case {
        // Selects the reader: true for the pen method, offset 100, and false for the stroke type,
        // offset 10. A code of 0 means that no alert is expected.
        bool method;
        const char* text;
        bool ok;
        SInt16 value;
        int code;
    } cases[] = {
        {true, "Plugin--95", true, 5, 0},    {true, "Plugin--100", false, 0, 24},
        {true, "Plugin-50", true, 150, 0},   {true, "Plugin-101", false, 0, 25},
        {true, "Plugin-", true, 100, 0},     {true, "Bogus", false, 0, 26},
        {false, "Plugin--6", false, 0, 21},  {false, "Plugin-5", true, 15, 0},
        {false, "Plugin-999", false, 0, 22}, {false, "Fancy", false, 0, 23},
    };
    for (const Case& c : cases) {
        ReadingRecord r;
        // Both starting values are in range, which is why a failed read must leave them as they
        // are.
        SInt16 f = c.method ? 2 : 1;
        const bool ok =
            c.method ? r.def.string_to_pen_type(f, c.text) : r.def.string_to_stroke_type(f, c.text);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(f, c.value) << c.text;
            EXPECT_TRUE(r.codes().empty());
        } else {
            // The field keeps its in-range value.
            EXPECT_EQ(f, c.method ? 2 : 1) << c.text;
            EXPECT_EQ(r.codes(), std::vector<int>{c.code}) << c.text;
        }
    }
}

TEST(BrushTextForms, UnknownEnumerationNamesLeaveInRangeValues) {
    ReadingRecord r;
    // Some fields start in range and others outside it. A failed read keeps the former and moves
    // the latter to the first valid value, so the field is usable either way.
    SInt32 dab = 3, profile = 0;
    SInt16 source = 2, liquid = 0, z = 9, cv = 1;
    SInt8 anim = 0;
    UInt8 clone = 4;
    EXPECT_FALSE(r.def.string_to_dab_type(dab, "Round"));
    EXPECT_EQ(dab, 3);
    EXPECT_FALSE(r.def.string_to_profile(profile, "cusp"));
    EXPECT_EQ(profile, 1);  // was out of range: the first value
    EXPECT_FALSE(r.def.string_to_brush_source(source, "X"));
    EXPECT_EQ(source, 2);
    EXPECT_FALSE(r.def.string_to_liquid_ink_type(liquid, "X"));
    EXPECT_EQ(liquid, 1);
    EXPECT_FALSE(r.def.string_to_z_drawing_type(z, "X"));
    // 9 lies above the valid 0 to 5, so it falls back to 0.
    EXPECT_EQ(z, 0);
    EXPECT_FALSE(r.def.string_to_color_variability_type(cv, "hsv"));
    EXPECT_EQ(cv, 1);
    EXPECT_FALSE(r.def.string_to_animator(anim, "X"));
    EXPECT_EQ(anim, 1);
    EXPECT_FALSE(r.def.string_to_clone_type(clone, "X"));
    EXPECT_EQ(clone, 4);
    EXPECT_EQ(r.codes(), (std::vector<int>{17, 32, 20, 27, 33, 36, 37, 38}));
    SInt32 empty = 0;
    EXPECT_TRUE(r.def.string_to_dab_type(empty, ""));
    EXPECT_EQ(empty, 24);
}

TEST(BrushTextForms, FlagSetsWriteInTableOrderAndReadBack) {
    char b[kBrushTextBufferSize];
    EXPECT_STREQ(format_behavior_flags((1u << 0) | (1u << 5) | (1u << 21), b),
                 "Grain|FullEdge|MultiColorBrush");
    // Bit 21 is written before bit 6, so the order comes from the table and not from the bit
    // positions.
    EXPECT_STREQ(format_behavior_flags((1u << 21) | (1u << 6), b),
                 "MultiColorBrush|TwoDimensionalWell");
    // Bit 20 has no name and is dropped silently, which is also why it is missing from the
    // 0x006FFFFF expected below.
    EXPECT_STREQ(format_behavior_flags(1u << 20, b), "");
    EXPECT_STREQ(format_pen_control_flags(0x303, b),
                 "PluginFloater|PluginBrush|SaveColors|CurrentVariant");
    EXPECT_STREQ(format_z_drawing_mask(0xF, b), "Subtract|Invert|DrawDepth|DrawColor");

    ReadingRecord r;
    UInt32 all = 0xFFFFFFFFu, f32 = 0;
    UInt16 f16 = 0;
    UInt8 f8 = 0;
    EXPECT_TRUE(r.def.string_to_brush_control_flags(f32, format_brush_control_flags(all, b)));
    // Every bit of this set has a name, so nothing is lost.
    EXPECT_EQ(f32, all);
    EXPECT_TRUE(r.def.string_to_brush_control_flags2(f32, format_brush_control_flags2(all, b)));
    // The low eight bits have no names. They were set by the previous read, so this also shows
    // that a read replaces the field and does not add to it.
    EXPECT_EQ(f32, 0xFFFFFF00u);
    EXPECT_TRUE(r.def.string_to_behavior_flags(f32, format_behavior_flags(all, b)));
    EXPECT_EQ(f32, 0x006FFFFFu);
    EXPECT_TRUE(r.def.string_to_dab_flags(f32, format_dab_flags(all, b)));
    EXPECT_EQ(f32, 0x7Fu);
    EXPECT_TRUE(r.def.string_to_pen_control_flags(f32, format_pen_control_flags(all, b)));
    EXPECT_EQ(f32, 0x303u);
    EXPECT_TRUE(r.def.string_to_z_drawing_mask(f16, format_z_drawing_mask(0xFFFF, b)));
    EXPECT_EQ(f16, 0xF);
    EXPECT_TRUE(r.def.string_to_clone_flags(f8, format_clone_flags(0xFF, b)));
    EXPECT_EQ(f8, 7);
    EXPECT_TRUE(r.def.string_to_clone_flags(f8, ""));
    EXPECT_EQ(f8, 0);
    EXPECT_TRUE(r.codes().empty());
}

TEST(BrushTextForms, FlagSetErrors) {
    struct Case {
        // An unknown name is reported and skipped, and reading goes on: 0x1 for Grain and 0x20 for
        // FullEdge still give 0x21. A misplaced separator ends the read with failure, keeping the
        // flags gathered so far. One trailing bar is accepted.
        const char* text;
        bool ok;
        UInt32 value;
        std::vector<int> codes;
    } cases[] = {
        {"Grain|FullEdge", true, 0x21, {}},
        {"Grain|Bogus|FullEdge", true, 0x21, {28}},
        {"Grain|", true, 0x1, {}},
        {"Grain||FullEdge", false, 0x1, {29}},
        {"Grain FullEdge", false, 0x1, {29}},
        {"|Grain", false, 0, {29}},
    };
    for (const Case& c : cases) {
        ReadingRecord r;
        // None of these bits may survive, whether the read succeeds or fails.
        UInt32 f = 0xDEAD;
        EXPECT_EQ(r.def.string_to_behavior_flags(f, c.text), c.ok) << c.text;
        EXPECT_EQ(f, c.value) << c.text;
        EXPECT_EQ(r.codes(), c.codes) << c.text;
    }
    // Each set's own codes: unknown name, then text left over.
    ReadingRecord r;
    UInt32 f32;
    UInt16 f16;
    UInt8 f8;
    // Two unknown names give 18 twice, then the text after the space gives 19. The other calls
    // have one unknown name each, hence one pair of codes per set.
    r.def.string_to_dab_flags(f32, "X|Y Z");
    r.def.string_to_pen_control_flags(f32, "X Y");
    r.def.string_to_z_drawing_mask(f16, "X Y");
    r.def.string_to_clone_flags(f8, "X Y");
    r.def.string_to_brush_control_flags(f32, "X Y");
    r.def.string_to_brush_control_flags2(f32, "X Y");
    EXPECT_EQ(r.codes(), (std::vector<int>{18, 18, 19, 30, 31, 34, 35, 39, 40, 45, 46, 47, 48}));
}

TEST(BrushTextForms, IdentifiersAreCutAt63) {
    // Seven characters more than the 63 that fit in the buffer beside the terminator.
    std::string longId(70, 'a');
    longId += "|b";
    const char* p = longId.c_str();
    char id[64];
    EXPECT_TRUE(getid(p, id));
    EXPECT_EQ(std::string(id), std::string(63, 'a'));
    // The excess characters are consumed too. If the pointer stopped after 63, the remainder would
    // be taken for another token.
    EXPECT_EQ(*p, '|');
}

TEST(BrushTextForms, Colors) {
    char b[kBrushTextBufferSize];
    // The bytes below the top one are red, green and blue: FF, 80 and 00 give 255, 128 and 0.
    EXPECT_STREQ(format_color(0x00FF8000, b), "(255,128,0)");
    ReadingRecord r;
    UInt32 c = 5;
    EXPECT_TRUE(r.def.string_to_color(c, "(255,0,10)"));
    EXPECT_EQ(c, 255u * 65536 + 10);
    for (const char* bad : {"(256,0,0)", "( 1,2,3)", "(1,2,3) ", "(1,2)", "", "(1,,3)", "1,2,3"}) {
        // Set again on each pass, so each failure has to clear the colour itself; unlike the
        // enumerations, a bad colour does not keep the old value.
        c = 5;
        EXPECT_FALSE(r.def.string_to_color(c, bad)) << bad;
        EXPECT_EQ(c, 0u);
    }
    EXPECT_EQ(r.codes(), std::vector<int>(7, 49));
}

TEST(BrushTextForms, FourCharacterCodesReadBack) {
    char b[kBrushTextBufferSize];
    ReadingRecord r;
    for (OSType code :
         {OSType('ABCD'), OSType('a\\b\''), OSType('"q" '), OSType('\\\\\\\\'), OSType(0)}) {
        OSType f = 0;
        EXPECT_TRUE(r.def.string_to_res_type(f, format_res_type(code, b))) << b;
        EXPECT_EQ(f, code);
    }
    // The bytes 00 and 01 in the middle cannot be shown and become spaces, so such a code does not
    // read back to the same number.
    EXPECT_STREQ(format_res_type(0x41000142, b), "A  B");
    // Older files escaped these three characters.
    OSType f = 0;
    // The text itself is six characters, a\\b\', and the two escapes reduce it to the four of the
    // code.
    EXPECT_TRUE(r.def.string_to_res_type(f, "a\\\\b\\'"));
    EXPECT_EQ(f, OSType('a\\b\''));
    EXPECT_TRUE(r.codes().empty());

    // Text that is too short still stores what was read, with zero bytes filling the rest; text
    // that is too long keeps its first four characters.
    EXPECT_FALSE(r.def.string_to_res_type(f, "AB"));
    EXPECT_EQ(f, OSType('AB\0\0'));
    EXPECT_FALSE(r.def.string_to_res_type(f, "ABCDE"));
    EXPECT_EQ(f, OSType('ABCD'));
    // A tab is refused with the same code as text that ends early.
    EXPECT_FALSE(r.def.string_to_res_type(f, "AB\tC"));
    EXPECT_EQ(r.codes(), (std::vector<int>{43, 44, 43}));
}

TEST(BrushTextForms, HexData) {
    UInt8 bytes[44];
    // The product wraps at 256, which spreads the values over the byte range; the first three are
    // 0, 37 and 74, or 00, 25 and 4A.
    for (int i = 0; i < 44; ++i) bytes[i] = UInt8(i * 37);
    char b[kBrushTextBufferSize];
    // Copied into a string because the altered versions below are made from it.
    const std::string hex = format_hex_data(bytes, 44, b);
    EXPECT_EQ(hex.size(), 88u);
    EXPECT_EQ(hex.substr(0, 6), "00254A");
    ReadingRecord r;
    UInt8 back[44] = {};
    EXPECT_TRUE(r.def.string_to_hex_data(back, 44, hex.c_str()));
    EXPECT_EQ(std::memcmp(back, bytes, 44), 0);
    std::string lower = hex;
    // Position 5 is the A of 4A. Only upper-case digits are accepted, so this fails like the text
    // that is one digit short, with 41; one digit too many gives 42.
    lower[5] = 'a';
    EXPECT_FALSE(r.def.string_to_hex_data(back, 44, lower.c_str()));
    EXPECT_FALSE(r.def.string_to_hex_data(back, 44, hex.substr(0, 87).c_str()));
    EXPECT_FALSE(r.def.string_to_hex_data(back, 44, (hex + "0").c_str()));
    EXPECT_EQ(r.codes(), (std::vector<int>{41, 41, 42}));
}

TEST(BrushTextForms, IntegersCountsAndBooleans) {
    ReadingRecord r;
    SInt16 s = 7;
    EXPECT_TRUE(r.def.string_to_short(s, "-32768"));
    EXPECT_EQ(s, -32768);
    EXPECT_TRUE(r.def.string_to_short(s, "32767"));
    EXPECT_EQ(s, 32767);
    // Overflow leaves the field alone and does not clamp it: "-32769" keeps 32767 and does not
    // become -32768.
    for (const char* bad : {"32768", "-32769", "999999999999"}) {
        EXPECT_FALSE(r.def.string_to_short(s, bad)) << bad;
        EXPECT_EQ(s, 32767);
    }
    // Malformed text gives 53, apart from the 52 for numbers out of range. A plus sign and
    // trailing characters count as malformed.
    for (const char* bad : {"", "-", "--1", "1-", "1 ", "+1", "0x10"})
        EXPECT_FALSE(r.def.string_to_short(s, bad)) << bad;
    EXPECT_EQ(r.codes(), (std::vector<int>{52, 52, 52, 53, 53, 53, 53, 53, 53, 53}));

    // The newest capture receives the alerts, so the codes of the first record must be checked
    // before this one is created.
    ReadingRecord counts;
    SInt16 n = 5;
    EXPECT_TRUE(counts.def.string_to_count(n, "30", 2, 30));
    EXPECT_EQ(n, 30);
    // Counts, unlike plain shorts, move to the nearer limit when out of range, while still
    // reporting 52 and returning false.
    EXPECT_FALSE(counts.def.string_to_count(n, "-4", 2, 30));
    EXPECT_EQ(n, 2);
    EXPECT_FALSE(counts.def.string_to_count(n, "31", 2, 30));
    EXPECT_EQ(n, 30);
    // Malformed text supplies no number to clamp, so the old value is brought into 0 to 50
    // instead: -9 becomes 0.
    n = -9;
    EXPECT_FALSE(counts.def.string_to_count(n, "x", 0, 50));
    EXPECT_EQ(n, 0);
    EXPECT_EQ(counts.codes(), (std::vector<int>{52, 52, 53}));

    ReadingRecord bools;
    Boolean f = 0;
    EXPECT_TRUE(bools.def.string_to_bool(f, "True"));
    EXPECT_EQ(f, 1);
    EXPECT_TRUE(bools.def.string_to_bool(f, "False"));
    EXPECT_EQ(f, 0);
    // Any nonzero value counts as true, so a failed read turns 5 into 1. The spelling is
    // case-sensitive.
    f = 5;
    EXPECT_FALSE(bools.def.string_to_bool(f, "true"));
    EXPECT_EQ(f, 1);
    EXPECT_FALSE(bools.def.string_to_bool(f, "1"));
    EXPECT_EQ(bools.codes(), (std::vector<int>{5, 5}));
}

TEST(BrushTextForms, NumbersInDegreesAndTheirErrors) {
    ReadingRecord r;
    float f = 3.0f;
    // The last argument marks text in degrees, which is stored in radians: 180 becomes pi.
    EXPECT_TRUE(r.def.string_to_float(f, "180", true));
    EXPECT_FLOAT_EQ(f, 3.1415927f);
    EXPECT_TRUE(r.def.string_to_float(f, "1E5", false));
    EXPECT_FLOAT_EQ(f, 100000.0f);
    // Too large a number gives 50 and a decimal comma gives 51; both leave the 100000 of the
    // previous read.
    EXPECT_FALSE(r.def.string_to_float(f, "1E99", false));
    EXPECT_FALSE(r.def.string_to_float(f, "1,5", false));
    EXPECT_FLOAT_EQ(f, 100000.0f);
    EXPECT_EQ(r.codes(), (std::vector<int>{50, 51}));
}
