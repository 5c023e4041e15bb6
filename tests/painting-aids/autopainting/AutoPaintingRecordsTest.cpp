/*
 * Checks the conversions between the auto-painting records and their two stored forms, XML style
 * files and a packed byte record. Style text goes through read_style_text or read_smart_style_text
 * into a record whose fields are compared with hand-computed 16.16 values, and custom_style_text
 * is checked by its exact text and by reading it back. The settings record is packed, probed at
 * fixed byte offsets and unpacked again. Broken, oversized and wrongly sized input is covered as
 * well. The tests share no mutable state.
 */
#include "painting-aids/autopainting/AutoPaintingRecords.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace autopainting;

namespace {

// The booleans are spelled differently on purpose: random-pressure is "true" while the other two
// are "True", which separates an exact comparison from a case-blind one.
const char* kStyle = R"(<?xml version="1.0"?>
<auto-painting-style-definition>
  <auto-painting-style-name style-name="Loose"/>
  <auto-painting-style-parameters smart-blur="0.5" edge-effect="2" color-scheme="3" paper="-1"
      brush-category="acrylics" brush-variant="dry brush" custom-stroke-mode="3">
    <smart-strokes-settings smart-stroke-style="2" smart-stroke-detail="0.4"/>
    <random-strokes-settings shape="4" randomness="0.25" random-pressure="true" pressure="0.8"
        random-length="True" length="1.5" random-rotation="True" rotation="180" brush-size="0.75"
        number-of-strokes="0.1"/>
  </auto-painting-style-parameters>
</auto-painting-style-definition>)";

}  // namespace

TEST(AutoPaintingStyleFile, ReadsEveryAttributeWithItsConversion) {
    AutoPaintingStyle s = reset_style();
    std::string name;
    ASSERT_TRUE(read_style_text(kStyle, s, &name));
    EXPECT_EQ(name, "Loose");
    EXPECT_EQ(s.smart_blur, 0x8000);
    EXPECT_EQ(s.edge_effect, 2);
    EXPECT_EQ(s.color_scheme, 3);
    EXPECT_EQ(s.paper, -1);
    EXPECT_STREQ(s.brush_category, "acrylics");
    EXPECT_STREQ(s.brush_variant, "dry brush");
    EXPECT_EQ(s.custom_stroke_mode, kModeRandom);
    EXPECT_EQ(s.smart_stroke_style, 2);
    // Fractions are rounded to the nearest 16.16 step: 0.4 × 65536 = 26214.4 gives 0x6666, and the
    // 0.1 further down gives 6553.6 and so 6554.
    EXPECT_EQ(s.smart_stroke_detail, 0x6666);
    EXPECT_EQ(s.shape, 4);
    EXPECT_EQ(s.randomness, 0x4000);
    // Only exactly "True" is true.
    EXPECT_FALSE(s.random_pressure);
    EXPECT_TRUE(s.random_length);
    // Lengths may exceed one: 1.5 × 65536 = 0x18000.
    EXPECT_EQ(s.length, 0x18000);
    // 180 degrees through the files' factor 1143, not π.
    EXPECT_EQ(s.rotation, 0x323AC);
    EXPECT_EQ(s.brush_size, 0xC000);
    EXPECT_EQ(s.number_of_strokes, 6554);
}

TEST(AutoPaintingStyleFile, MissingElementsKeepThePreviousValuesAndBadNumbersReadZero) {
    AutoPaintingStyle s = reset_style();
    ASSERT_TRUE(read_style_text(kStyle, s, nullptr));
    // The parameters element is present but lacks most attributes, and its child elements are
    // missing altogether. An absent attribute of a present element reads as zero, so
    // custom_stroke_mode drops from 3 to 0, whereas shape and rotation belong to the absent child
    // and keep their earlier values.
    const char* second = R"(<d><auto-painting-style-parameters smart-blur="lots" brush-category="x"/></d>)";
    ASSERT_TRUE(read_style_text(second, s, nullptr));
    EXPECT_EQ(s.smart_blur, 0);
    EXPECT_EQ(s.custom_stroke_mode, 0);
    EXPECT_STREQ(s.brush_category, "x");
    EXPECT_EQ(s.shape, 4);
    EXPECT_EQ(s.rotation, 0x323AC);
    EXPECT_FALSE(read_style_text("<not xml", s, nullptr));
    // A root without parameters still counts as read.
    EXPECT_TRUE(read_style_text("<d/>", s, nullptr));
}

TEST(AutoPaintingStyleFile, LongBrushKeysAreCutWithinTheirField) {
    AutoPaintingStyle s;
    const std::string key(400, 'k');
    ASSERT_TRUE(read_style_text("<d><auto-painting-style-parameters brush-category=\"" + key + "\"/></d>", s, nullptr));
    // 255 characters remain, which leaves the last byte of a 256-byte field for the terminator.
    EXPECT_EQ(std::strlen(s.brush_category), 255u);
}

TEST(SmartStrokeStyleFile, KeepsTwentyPassesAndReadsColours) {
    std::string text = "<d><smart-stroke-style-name style-name=\"Fine\"/>";
    // Writes 25 passes whose loops value is their own index, so the value in the last slot tells
    // which passes were kept: loops[19] equal to 19 means the first twenty. Only pass 1 gets a
    // colour; the empty attribute of the others has to set no_color.
    for (int i = 0; i < 25; ++i)
        text += "<smart-stroke-style-parameters clone-source-smoothing=\"4\" loops=\"" + std::to_string(i) +
                "\" color=\"" + (i == 1 ? std::string("FF8000") : std::string()) + "\" brush-size=\"0\"/>";
    text += "</d>";
    SmartStrokesStyle s;
    std::string name;
    ASSERT_TRUE(read_smart_style_text(text, s, &name));
    EXPECT_EQ(name, "Fine");
    EXPECT_EQ(s.pass_count, 20);
    EXPECT_EQ(s.loops[19], 19 << 16);
    EXPECT_EQ(s.smoothing[0], 4 << 16);
    EXPECT_TRUE(s.no_color[0]);
    EXPECT_FALSE(s.no_color[1]);
    EXPECT_EQ(s.color[1], 0xFF8000u);
    SmartStrokesStyle none;
    ASSERT_TRUE(read_smart_style_text("<d/>", none, nullptr));
    EXPECT_EQ(none.pass_count, 0);
}

TEST(CustomStyleFile, WritesTheFixedFormsAndReadsBack) {
    AutoPaintingStyle s = reset_style();
    std::strcpy(s.brush_category, "oils & \"wet\"");
    const std::string text = custom_style_text(s);
    EXPECT_NE(text.find("<?xml version=\"1.0\"?>\n<!-- Custom Auto-Painting Style -->\n"), std::string::npos);
    // Writing uses the true conversion: 0x28354 / 65536 is about 2.5130 radians, or 143.984
    // degrees.
    EXPECT_NE(text.find("\t\t\trotation=\"143.984\"\n"), std::string::npos);
    EXPECT_NE(text.find("\t\t\tsmart-blur=\"0.0\"\n"), std::string::npos);
    EXPECT_NE(text.find("\t\t\trandomness=\"0.4\"\n"), std::string::npos);
    EXPECT_NE(text.find("\t\t\tcustom-stroke-mode=\"2\">\n"), std::string::npos);
    EXPECT_NE(text.find("oils &amp; &quot;wet&quot;"), std::string::npos);
    AutoPaintingStyle back;
    ASSERT_TRUE(read_style_text(text, back, nullptr));
    EXPECT_STREQ(back.brush_category, s.brush_category);
    EXPECT_EQ(back.custom_stroke_mode, s.custom_stroke_mode);
    EXPECT_EQ(back.shape, 12);
    // The files read degrees with a factor a little under π/180.
    EXPECT_NEAR(back.rotation, s.rotation, 200);
    // The value that 180 degrees reads as, 0x323AC or about 3.13934 radians, is written as
    // 179.871. Reading and writing are therefore not exact inverses.
    AutoPaintingStyle half;
    half.rotation = 0x323AC;
    EXPECT_NE(custom_style_text(half).find("rotation=\"179.871\""), std::string::npos);
}

TEST(FixedText, DropsBlanksAndTrailingZeros) {
    EXPECT_EQ(fixed_text(0x4000), "0.25");
    // One digit stays after the point even when it is zero.
    EXPECT_EQ(fixed_text(0x10000), "1.0");
    EXPECT_EQ(fixed_text(-0x8000), "-0.5");
    // 0x6666 / 65536 is about 0.39999, so the text is rounded before its trailing zeros are
    // dropped.
    EXPECT_EQ(fixed_text(0x6666), "0.4");
}

// The probes pin the byte layout, since a moved field would still survive a plain pack and unpack.
// Numbers are little-endian: speed 0x8000 starts at 11804, so its 0x80 is at 11805, and the low
// byte of number_of_strokes is at 11808.
TEST(SettingsRecord, PacksAtItsOffsetsAndUnpacksOnlyItsExactSize) {
    AutoPaintingSettings s;
    std::strcpy(s.brush_category, "chalk");
    s.smart_strokes_on = true;
    s.smart_stroke_style = 3;
    s.smart_style.pass_count = 2;
    s.smart_style.loops[1] = 0x20000;
    std::strcpy(s.smart_style.brush_variant[19], "last");
    s.smart_style.color[19] = 0x123456;
    s.stroke_name[0] = 3;
    std::memcpy(s.stroke_name + 1, "arc", 3);
    s.shape = 7;
    s.speed = 0x8000;
    s.number_of_strokes = 0x1234;
    const std::vector<UInt8> b = s.pack();
    ASSERT_EQ(b.size(), 11812u);
    EXPECT_EQ(b[513], 1);
    EXPECT_EQ(b[516], 3);
    EXPECT_EQ(b[524], 2);
    // Second element of a four-byte array, third byte: 0x20000 holds its 2 there.
    EXPECT_EQ(b[1168 + 4 + 2], 2);
    EXPECT_EQ(b[6368 + 19 * 256], 'l');
    EXPECT_EQ(b[11588 + 76], 0x56);
    EXPECT_EQ(b[11669], 3);
    EXPECT_EQ(b[11770], 7);
    EXPECT_EQ(b[11806], 0x00);
    EXPECT_EQ(b[11805], 0x80);
    EXPECT_EQ(b[11808], 0x34);
    AutoPaintingSettings back;
    ASSERT_TRUE(back.unpack(b.data(), b.size()));
    // Packing the unpacked copy again compares the whole record in one step, without listing the
    // fields.
    EXPECT_EQ(back.pack(), b);
    AutoPaintingSettings kept;
    kept.shape = 9;
    // One byte too few and one too many are both refused, and a refusal leaves the target
    // untouched, so shape stays 9.
    EXPECT_FALSE(kept.unpack(b.data(), b.size() - 1));
    std::vector<UInt8> longer = b;
    longer.push_back(0);
    EXPECT_FALSE(kept.unpack(longer.data(), longer.size()));
    EXPECT_EQ(kept.shape, 9);
}

TEST(SettingsRecord, UnterminatedTextsAndLongNamesAreCutWithinTheirFields) {
    // Filled with 'z' there is no zero byte to end a text and the pass count is far too large, so
    // unpack has to impose the limits itself. The name's length byte of 250 is cut to 100, the
    // room between 11669 and the shape at 11770.
    std::vector<UInt8> b(11812, 'z');
    b[11669] = 250;
    AutoPaintingSettings s;
    ASSERT_TRUE(s.unpack(b.data(), b.size()));
    EXPECT_EQ(std::strlen(s.brush_category), 255u);
    EXPECT_EQ(std::strlen(s.smart_style.brush_category[19]), 255u);
    EXPECT_EQ(s.stroke_name[0], 100);
    EXPECT_LE(s.smart_style.pass_count, 20);
}

TEST(StyleRecords, ResetAndFallbackHoldTheirValues) {
    const AutoPaintingStyle r = reset_style(), f = fallback_style();
    EXPECT_EQ(r.shape, 12);
    EXPECT_EQ(r.rotation, 0x28354);
    // This is π in 16.16, unlike the 0x323AC that a style file's 180 degrees reads as.
    EXPECT_EQ(f.rotation, 0x32440);
    EXPECT_TRUE(f.random_pressure && f.random_length && f.random_rotation);
    EXPECT_EQ(f.number_of_strokes, 0x10000);
    const SmartStrokesStyle d = default_smart_style();
    EXPECT_EQ(d.pass_count, 8);
    EXPECT_EQ(d.loops[7], 16 << 16);
    EXPECT_EQ(d.details_threshold[3], 0xA666);
}
