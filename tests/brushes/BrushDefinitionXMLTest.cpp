/*
 * Tests the XML form of a brush definition in both directions: the text the writer produces,
 * complete round trips, and how the reader fills in, repairs, clamps or refuses its input. Many
 * tests take sample_text(), change one attribute or element in it and pass it to read_text(),
 * which returns success, record and alert codes together. Two kinds of trouble are kept apart. A
 * bad value raises an alert but the read succeeds, while a broken or incomplete document fails and
 * leaves a default record. The embedded test drives the same element handlers from an enclosing
 * parser.
 */
#include <expat.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "brushes/BrushDefinition.h"
#include "brushes/BrushDefinitionXML.h"
#include "tests/brushes/BrushServicesCapture.h"
#include "tests/brushes/BrushVariantSample.h"
#include "tests/SourceTree.h"
#include "tests/support/platform/TempFolder.h"

namespace {

// Takes the record by value because save_to_XML clears plug-in blocks that are not in use in the
// very record it writes. With omit set, the XML declaration is left out.
std::string written(BrushDefinition d, bool omit = false) {
    std::ostringstream out;
    d.save_to_XML(out, omit);
    return out.str();
}

std::string sample_text() { return written(sample_variant()); }

struct ReadResult {
    bool ok;
    BrushDefinition def;
    std::vector<int> codes;
};

ReadResult read_text(const std::string& text) {
    // Created before the parse, and its codes are copied into the result before it goes out of
    // scope, so callers can judge them afterwards.
    BrushAlertCapture alerts;
    ReadResult r;
    std::istringstream in(text);
    r.ok = r.def.open_from_XML(in, "variant");
    r.codes = alerts.codes();
    return r;
}

std::string fixture(const char* name) {
    return TestDataPath(std::string("brushes/") + name);
}

ReadResult read_fixture(const char* name) {
    // Binary mode passes the bytes and line ends on as they are stored, without any translation.
    std::ifstream in(fixture(name), std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    std::ostringstream all;
    all << in.rdbuf();
    return read_text(all.str());
}

// Replaces the value of one attribute in a written document.
std::string with_value(std::string text, const std::string& name, const std::string& value) {
    // The leading tab and the trailing equals sign and quote make the match exact: res-type does
    // not hit pf-res-type, for example.
    const std::string key = "\t" + name + "=\"";
    const size_t at = text.find(key);
    EXPECT_NE(at, std::string::npos) << name;
    const size_t start = at + key.size();
    // The old value runs up to the next double quote. The new one goes in as it is, so it must
    // already be valid inside an XML attribute.
    text.replace(start, text.find('"', start) - start, value);
    return text;
}

std::string without_attribute(std::string text, const std::string& name) {
    const size_t at = text.find("\t\t" + name + "=\"");
    EXPECT_NE(at, std::string::npos) << name;
    const size_t end = text.find('\n', at);
    // The last attribute of an element has the closing angle bracket on its own line. Deleting
    // that line would leave the tag open, so the bracket is put back behind the closing quote of
    // the attribute before it.
    const bool closes = text[end - 1] == '>';
    text.erase(at, end + 1 - at);
    if (closes) text.insert(text.rfind('"', at) + 1, ">");
    return text;
}

std::string insert_before(std::string text, const std::string& marker, const std::string& what) {
    const size_t at = text.find(marker);
    EXPECT_NE(at, std::string::npos) << marker;
    text.insert(at, what);
    return text;
}

bool is_default(const BrushDefinition& d) {
    BrushDefinition fresh;
    // Compares raw bytes from the start of the record up to the parser member, so whatever is laid
    // out before it must match exactly, without the float tolerance that operator== allows. The
    // pointer itself is checked separately.
    return std::memcmp(&d, &fresh, offsetof(BrushDefinition, parser)) == 0;
}

// The radius as the reader snaps it to the size control's logarithmic scale.
float snapped(float radius) {
    // The logarithm is rounded to a whole number of 1/65536 steps, and the radius computed back
    // from it is rounded to the same fraction. For 10, ln 10 x 65536 is about 150902.2 and becomes
    // 150902; going back gives 655358/65536, about 9.99997. Adding 0.5 before the conversion
    // rounds to nearest, as the logarithm is positive for a radius above 1.
    const SInt32 l = SInt32(std::log(double(radius)) * 65536.0 + 0.5);
    return float(Fixed(std::exp(double(l) / 65536.0) * 65536.0 + 0.5)) / 65536.0f;
}

}  // namespace

TEST(BrushDefinitionXML, DocumentLayout) {
    const std::string text = sample_text();
    // rfind with position 0 can match only at the very start, so this pins the opening of the
    // document byte for byte.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?>\n<!-- Lumivar 10 Brush Definition -->\n"
                         "<lumivar-brush-definition>\n\t<format-control-parameters\n"
                         "\t\tsubstitution-table=\"3\"\n",
                         0),
              0u);
    // Less-than, ampersand and double quote are escaped, but greater-than is written as it is.
    EXPECT_NE(text.find("\t\tvariant-name=\"Sample &lt;Flat> &amp; &quot;Co&quot;\">\n"
                        "\t</format-control-parameters>\n\t<brush-type-parameters\n"),
              std::string::npos);
    // The radius is written as it stands; it is snapped to the logarithmic scale only when it is
    // read.
    EXPECT_NE(text.find("\t\tradius=\"20.0\"\n\t\tmin-radius-fraction=\"0.25\"\n"),
              std::string::npos);
    EXPECT_NE(text.find("\t\tbase-angle=\"45.0\"\n"), std::string::npos);
    EXPECT_NE(text.find("\t\tforeground-color=\"(255,128,1)\"\n"), std::string::npos);
    EXPECT_NE(text.find("\t\tpf-res-type=\"FL'T\"\n"), std::string::npos);
    // Parsed back, this is the four characters B, backslash, double quote and H. The quote has to
    // be an entity because a bare one would end the attribute value.
    EXPECT_NE(text.find("\t\tres-type=\"B\\&quot;H\"\n"), std::string::npos);
    const std::string tail =
        "\t</interface-customization-parameters>\n</lumivar-brush-definition>\n";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    // None of these may be written, although the reader still knows some of them, such as
    // brush-hash inside lumivar-classic.
    for (const char* never : {"oil-subtractive", "\"direction\"", "\tdirection=", "accentuation",
                              "brush-hash", "lumivar-classic"})
        EXPECT_EQ(text.find(never), std::string::npos) << never;
    // Embedded in another document: no declaration.
    EXPECT_EQ(written(sample_variant(), true).rfind("<!-- Lumivar 10", 0), 0u);
}

TEST(BrushDefinitionXML, FullVariantRoundTripsThroughItsFile) {
    BrushDefinition original = sample_variant();
    original.version_number = 3;  // always written as 10
    TestTempFolder tmp;
    const std::string path = tmp / "variant";
    {
        // The inner scope closes the stream, so the whole document is in the file before it is
        // opened for reading.
        std::ofstream out(path, std::ios::binary);
        // Saving may change the record it is called on, and original is needed untouched for the
        // comparisons below.
        BrushDefinition copy = original;
        copy.save_to_XML(out, false);
    }
    BrushAlertCapture alerts;
    BrushDefinition back;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(back.open_from_XML(in, "variant"));
    EXPECT_TRUE(alerts.alerts.empty());
    EXPECT_EQ(back.parser, nullptr);
    EXPECT_EQ(back.version_number, 10);
    // Reading snaps the radius, so it is checked on its own and then overwritten with the original
    // value. That lets the equality test below judge the remaining fields.
    EXPECT_FLOAT_EQ(back.radius, snapped(20.0f));
    back.radius = original.radius;
    EXPECT_TRUE(back == original);
    // The comparison leaves out the plug-in blocks; they are in use here and kept.
    EXPECT_EQ(std::memcmp(back.pf_identifier, original.pf_identifier, 8), 0);
    EXPECT_EQ(back.pf_res_type, original.pf_res_type);
    EXPECT_EQ(std::memcmp(back.pf_private_data, original.pf_private_data, 44), 0);
    EXPECT_EQ(std::memcmp(back.identifier, original.identifier, 6), 0);
    EXPECT_EQ(back.res_type, original.res_type);
    EXPECT_EQ(std::memcmp(back.private_data, original.private_data, 44), 0);
}

TEST(BrushDefinitionXML, WritingClearsPluginBlocksNotInUse) {
    BrushDefinition d = sample_variant();
    d.dab_type = 6;  // computed: neither block is kept
    const ReadResult r = read_text(written(d));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.def.pf_identifier[0], 0);
    EXPECT_EQ(r.def.res_type, 0u);
    EXPECT_EQ(r.def.private_data[0], 0);
    std::ostringstream out;
    // written() works on a copy, so only a direct call can show what saving does to the caller's
    // record.
    d.save_to_XML(out, false);
    EXPECT_EQ(d.pf_res_type, 0u);  // the writer clears the record too
}

TEST(BrushDefinitionXML, NonAsciiNamesSurvive) {
    BrushDefinition d = sample_variant();
    // The name mixes UTF-8 sequences of two and three bytes. Expat hands attribute values over as
    // UTF-8, so the bytes should come back unchanged.
    const char* name = "Aquarelle \xC3\xA9paisse \xE2\x80\x94 \xE6\xB0\xB4\xE5\xBD\xA9";
    CopyCStringToPascal(name, d.variant_name, sizeof d.variant_name);
    CopyCStringToPascal("pl\xC3\xBCgin", d.identifier, sizeof d.identifier);
    const ReadResult r = read_text(written(d));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(r.def.variant_name + 1), r.def.variant_name[0]),
        name);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.def.identifier + 1), r.def.identifier[0]),
              "pl\xC3\xBCgin");
}

TEST(BrushDefinitionXML, LongNamesAreCutOnCharacterBoundaries) {
    std::string name(62, 'a');
    name += "\xC3\xA9\xC3\xA9";  // the 63-byte limit falls inside the first
    const ReadResult r = read_text(with_value(sample_text(), "variant-name", name));
    ASSERT_TRUE(r.ok);
    // A cut at exactly 63 bytes would keep the lead byte of a two-byte character without the byte
    // that completes it, so the name falls back to 62.
    EXPECT_EQ(r.def.variant_name[0], 62);
}

TEST(BrushDefinitionXML, TabsAndLineEndsInNamesSurvive) {
    BrushDefinition d = sample_variant();
    // An XML parser turns literal tabs and line ends in an attribute value into spaces. They come
    // back intact only if the writer puts them out as character references.
    CopyCStringToPascal("two\tparts\nand\rmore", d.variant_name, sizeof d.variant_name);
    const ReadResult r = read_text(written(d));
    ASSERT_TRUE(r.ok);
    // The length byte does not count itself, so one more byte is compared to take in both the
    // length and the text.
    EXPECT_EQ(std::memcmp(r.def.variant_name, d.variant_name, d.variant_name[0] + 1), 0);
}

TEST(BrushDefinitionXML, RadiusSnapsToTheSizeScale) {
    ReadResult r = read_text(with_value(sample_text(), "radius", "10.00"));
    ASSERT_TRUE(r.ok);
    // This variable lives outside the record and changes with each of these reads, so it has to be
    // checked before the next one.
    EXPECT_EQ(pdw_max_radius_log, 150902);
    EXPECT_EQ(r.def.radius, 655358.0f / 65536.0f);
    r = read_text(with_value(sample_text(), "radius", "0"));
    // Zero has no logarithm. The smallest 32-bit integer stands in for it, and the radius stays
    // zero instead of being snapped.
    EXPECT_EQ(pdw_max_radius_log, INT32_MIN);
    EXPECT_EQ(r.def.radius, 0.0f);
    // Above the largest radius a dab can be rendered for, the radius stops there.
    r = read_text(with_value(sample_text(), "radius", "40000"));
    EXPECT_EQ(r.def.radius, 16000.0f);
    EXPECT_EQ(pdw_max_radius_log, 634411);  // ln 16000 x 65536
    r = read_text(with_value(sample_text(), "radius", "16000"));
    // Snapping rounds to the nearest step, so the limit itself is tried too: the result may fall a
    // little short of 16000 but must not exceed it.
    EXPECT_LE(r.def.radius, 16000.0f);
}

TEST(BrushDefinitionXML, OlderVersionsAreCompletedAndRepaired) {
    // Version 7: no optional attributes at all, a flat brush whose bearing said "None".
    ReadResult r = read_fixture("v7-flat.xml");
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.codes.empty());
    EXPECT_EQ(r.def.version_number, 7);
    EXPECT_EQ(r.def.dab_type, 6);
    // The bearing is repaired because the version is below 8: the animator becomes 7, while the
    // version 9 file further down keeps its 1.
    EXPECT_EQ(r.def.angle_animator, 7);
    EXPECT_FLOAT_EQ(r.def.squeeze_log, 2.0f);
    EXPECT_FLOAT_EQ(r.def.wetness, 38.0f);
    EXPECT_FLOAT_EQ(r.def.diffuse_direction, 4.712389f);
    EXPECT_FLOAT_EQ(r.def.transition_finish, 1.571f);
    EXPECT_FLOAT_EQ(r.def.oil_load, 0.35f);
    EXPECT_FLOAT_EQ(r.def.dm_length, 3.0f);
    EXPECT_FLOAT_EQ(r.def.velocity_bias, 1.0f);
    // The absent direction size is filled in as zero, which tells it apart from the 1.5 that the
    // version 9 file brings along.
    EXPECT_FLOAT_EQ(r.def.direction_size, 0.0f);
    EXPECT_EQ(r.def.oil_profile, 8);
    EXPECT_EQ(r.def.substitution_table, -1);
    EXPECT_TRUE(r.def.diffuse_accurate);
    EXPECT_FALSE(r.def.use_feature_map);
    EXPECT_FLOAT_EQ(r.def.opacity, 0.875f);  // written values are kept

    // Version 9: lacks everything numbered from 113 on; not repaired (version 8 or later).
    r = read_fixture("v9-flat.xml");
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.codes.empty());
    EXPECT_EQ(r.def.angle_animator, 1);
    EXPECT_FLOAT_EQ(r.def.oil_wetness, 0.5f);
    EXPECT_FLOAT_EQ(r.def.max_grain, 1.0f);
    EXPECT_FLOAT_EQ(r.def.direction_size, 1.5f);  // still present in version 9
}

TEST(BrushDefinitionXML, UnknownElementsDoNotDropLaterGroups) {
    const std::string base = sample_text();
    const std::string cases[] = {
        // a foreign element before the first group, with children of its own
        insert_before(base, "\t<format-control-parameters",
                      "\t<notes author=\"x\"><line/><line/></notes>\n"),
        // a group nested inside another group is ignored, but not the groups after it
        insert_before(base, "\t</brush-type-parameters>",
                      "\t\t<color-parameters h-jitter=\"0.9\"/>\n"),
    };
    for (const std::string& text : cases) {
        const ReadResult r = read_text(text);
        EXPECT_TRUE(r.ok);
        EXPECT_TRUE(r.codes.empty());
        // 0.125 is the sample's own value; 0.9 would mean that the nested group had been read.
        EXPECT_FLOAT_EQ(r.def.h_jitter, 0.125f);
        EXPECT_EQ(r.def.brush_control_flags, 0xA5A5A5A5u);
    }
}

TEST(BrushDefinitionXML, AccentuationEndsTheElement) {
    const std::string text =
        insert_before(sample_text(), "\t\toil-load=", "\t\tdiffuse-direction-accentuation=\"1\"\n");
    const ReadResult r = read_text(text);
    // The inserted attribute stops the reading of its element without failing the document.
    // Whatever stood before it keeps its written value, and the oil attributes behind it fall back
    // to their defaults.
    EXPECT_TRUE(r.ok);
    EXPECT_FLOAT_EQ(r.def.transition_finish, 1.5f);  // before it: read
    EXPECT_FLOAT_EQ(r.def.oil_load, 0.35f);          // after it: defaults
    EXPECT_FLOAT_EQ(r.def.oil_wetness, 0.5f);
    EXPECT_FALSE(r.def.oil_dirty_mode);
}

TEST(BrushDefinitionXML, RefusedReadsHandOnDefaults) {
    struct Case {
        const char* what;
        std::string text;
        int code;
    } cases[] = {
        {"missing mouse-wheel", without_attribute(sample_text(), "mouse-wheel"), 54},
        {"missing radius", without_attribute(sample_text(), "radius"), 54},
        {"truncated", sample_text().substr(0, 900), 0},
    };
    // Code 54 reports an attribute that must be present but is not. Code 0 comes from the parser,
    // which here runs out of text after 900 characters.
    for (const Case& c : cases) {
        BrushAlertCapture alerts;
        // Starting from a fully set record makes leftovers visible if a refused read does not
        // reset it.
        BrushDefinition d = sample_variant();
        std::istringstream in(c.text);
        EXPECT_FALSE(d.open_from_XML(in, "variant")) << c.what;
        EXPECT_EQ(alerts.codes(), std::vector<int>{c.code}) << c.what;
        EXPECT_TRUE(is_default(d)) << c.what;
        EXPECT_EQ(d.parser, nullptr);
    }
    for (const char* name : {"not-well-formed.xml", "empty.xml", "foreign-root.xml"}) {
        const ReadResult r = read_fixture(name);
        EXPECT_FALSE(r.ok) << name;
        // A foreign root is well-formed XML, so it gets a code of its own, 4. The other two files
        // fail in the parser and give 0.
        EXPECT_EQ(r.codes, std::vector<int>{std::string(name) == "foreign-root.xml" ? 4 : 0})
            << name;
        EXPECT_TRUE(is_default(r.def)) << name;
    }
}

TEST(BrushDefinitionXML, AlertTellsThePlaceAndTheParserError) {
    BrushAlertCapture alerts;
    BrushDefinition d;
    std::ifstream in(fixture("not-well-formed.xml"), std::ios::binary);
    EXPECT_FALSE(d.open_from_XML(in, "My Brush"));
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0].alert, 540);
    EXPECT_EQ(alerts.alerts[0].place, "My Brush:6:3");
    // The message ends in expat's own error number, which tells a mismatched tag from other syntax
    // errors.
    EXPECT_EQ(alerts.alerts[0].message, "L504#" + std::to_string(int(XML_ERROR_TAG_MISMATCH)));
}

TEST(BrushDefinitionXML, EveryValueErrorIsReportedAndLeavesADefinedValue) {
    // The private data block holds 44 bytes, or 88 hex digits, so 90 digits are one byte too many.
    static const std::string tooMuchHex(90, '0');
    const char* kTooMuchHex = tooMuchHex.c_str();
    struct Case {
        const char* attribute;
        const char* value;
        int code;
    } cases[] = {
        {"wet", "yes", 5},
        {"dab-type", "Round", 17},
        {"dab-flags", "Bogus", 18},
        {"dab-flags", "NewFormat NewFormat", 19},
        {"brush-source", "Paint", 20},
        {"stroke-type", "Plugin-x", 21},
        {"stroke-type", "Plugin-200", 22},
        {"stroke-type", "Double", 23},
        {"pen-type", "Plugin-1x", 24},
        {"pen-type", "Plugin-101", 25},
        {"pen-type", "Paint", 26},
        {"liquid-ink-type", "Ink", 27},
        {"behavior-flags", "Grainy", 28},
        {"behavior-flags", "Grain,FullEdge", 29},
        {"pen-control-flags", "Plugin", 30},
        {"pen-control-flags", "SaveColors;", 31},
        {"profile", "Round", 32},
        {"z-drawing-type", "Pencil", 33},
        {"z-drawing-mask", "Depth", 34},
        {"z-drawing-mask", "DrawDepth|", 0 /* accepted */},
        {"z-drawing-mask", "DrawDepth.", 35},
        {"color-variability-type", "HSB", 36},
        {"angle-animator", "Speed", 37},
        {"clone-type", "Clone9", 38},
        {"clone-flags", "Tiling", 39},
        {"clone-flags", "Clone4PtTiling!", 40},
        {"private-data", "00", 41},
        {"private-data", kTooMuchHex, 42},
        {"res-type", "AB", 43},
        {"res-type", "ABCDE", 44},
        {"brush-control-flags", "Spacing", 45},
        {"brush-control-flags", "Bleed Bleed", 46},
        {"brush-control-flags2", "Sizes", 47},
        {"brush-control-flags2", "Size+", 48},
        {"foreground-color", "(1,2,300)", 49},
        {"opacity", "1E40", 50},
        {"opacity", "0,5", 51},
        {"ncubicintermediates", "40000", 52},
        {"njitter", "-3", 52},
        {"njitter", "31", 52},
        {"njitter", "0", 0 /* a single-stroke brush's: accepted */},
        {"clone-jitter-amount", "70", 52},
        {"clone-jitter-time-threshold", "-1", 52},
        {"post-diffuse", "1000", 52},
        {"njitter", "many", 53},
    };
    for (const Case& c : cases) {
        const ReadResult r = read_text(with_value(sample_text(), c.attribute, c.value));
        // A value that cannot be used does not make the read fail; the alert is the only sign of
        // it.
        EXPECT_TRUE(r.ok) << c.attribute << "=" << c.value;
        // In this table 0 means that no alert is expected. It is not the parse failure code 0 of
        // the refused reads.
        EXPECT_EQ(r.codes, c.code ? std::vector<int>{c.code} : std::vector<int>{})
            << c.attribute << "=" << c.value;
        const BrushDefinition& d = r.def;
        // These bounds are checked after each row, not just for the attribute that was changed, so
        // a bad value cannot push a neighbouring field out of range unnoticed.
        EXPECT_GE(d.dab_type, 0);
        EXPECT_LE(d.dab_type, 26);
        EXPECT_GE(d.pen_type, 1);
        EXPECT_GE(d.liquid_ink_type, 1);
        EXPECT_LE(d.liquid_ink_type, 9);
        EXPECT_GE(d.profile, 1);
        EXPECT_LE(d.profile, 13);
        EXPECT_GE(d.angle_animator, 1);
        EXPECT_LE(d.angle_animator, 11);
        EXPECT_LE(d.clone_type, 8);
        EXPECT_LE(d.color_variability_type, 3);
        // Zero is a legal count in a document, even though a default record starts at 2 or more.
        EXPECT_GE(d.njitter, 0);
        EXPECT_LE(d.njitter, 30);
        EXPECT_GE(d.clone_jitter_amount, 0);
        EXPECT_LE(d.clone_jitter_amount, 50);
        EXPECT_GE(d.clone_jitter_time_threshold, 0);
        EXPECT_LE(d.clone_jitter_time_threshold, 15);
        EXPECT_GE(d.post_diffuse, 0);
        EXPECT_LE(d.post_diffuse, 20);
        // 1E40 is beyond the range of a float and would turn into infinity if it were simply
        // converted.
        EXPECT_TRUE(std::isfinite(d.opacity));
    }
}

TEST(BrushDefinitionXML, OutOfRangeCountsAreClamped) {
    // Values outside the range go to the nearer end: -3 becomes 0 and 500 becomes 30. The table
    // above shows that such a value also raises alert 52.
    EXPECT_EQ(read_text(with_value(sample_text(), "njitter", "-3")).def.njitter, 0);
    EXPECT_EQ(read_text(with_value(sample_text(), "njitter", "500")).def.njitter, 30);
    EXPECT_EQ(read_text(with_value(sample_text(), "post-diffuse", "-1")).def.post_diffuse, 0);
    EXPECT_EQ(
        read_text(with_value(sample_text(), "clone-jitter-amount", "99")).def.clone_jitter_amount,
        50);
    // A value that does not read keeps the default.
    EXPECT_EQ(read_text(with_value(sample_text(), "post-diffuse", "x")).def.post_diffuse, 0);
    // A comma is not taken as a decimal point, so 0,5 does not become 0.5.
    EXPECT_FLOAT_EQ(read_text(with_value(sample_text(), "opacity", "0,5")).def.opacity, 0.0f);
}

TEST(BrushDefinitionXML, UnknownAttributesAreReportedPerGroup) {
    const char* groups[] = {"\t<format-control-parameters\n",
                            "\t<brush-type-parameters\n",
                            "\t<physical-brush-parameters\n",
                            "\t<dab-application-parameters\n",
                            "\t<stroke-path-parameters\n",
                            "\t<color-parameters\n",
                            "\t<cloning-parameters\n",
                            "\t<well-parameters\n",
                            "\t<realtime-expression-parameters\n",
                            "\t<plugin-parameters\n",
                            "\t<interface-customization-parameters\n"};
    for (int g = 0; g <= 10; ++g) {
        std::string text = sample_text();
        // The position just behind the group's opening line makes the unknown attribute the first
        // one of its element.
        const size_t at = text.find(groups[g]) + std::strlen(groups[g]);
        text.insert(at, "\t\tsurplus=\"1\"\n");
        const ReadResult r = read_text(text);
        EXPECT_TRUE(r.ok) << g;
        // The codes follow the order of the array from 6 to 16. The cloning group, at index 6,
        // reports 12, which the last check of this test relies on.
        EXPECT_EQ(r.codes, std::vector<int>{g >= 10 ? 16 : 6 + g}) << g;
    }
    // The classic group knows only its hash.
    const ReadResult r =
        read_text(insert_before(sample_text(), "</lumivar-brush-definition>",
                                "\t<lumivar-classic brush-hash=\"1\" x=\"2\"/>\n"));
    EXPECT_TRUE(r.ok);
    // The hash is accepted without an alert, so the single code comes from x. It is the same 16
    // that the interface customization group reports.
    EXPECT_EQ(r.codes, std::vector<int>{16});
    // The remaining attributes of the element are still read.
    const ReadResult clone =
        read_text(insert_before(sample_text(), "\t\tclone-sample=", "\t\tclone-angle=\"3\"\n"));
    EXPECT_EQ(clone.codes, std::vector<int>{12});
    EXPECT_EQ(clone.def.clone_jitter_amount, 25);
    EXPECT_EQ(clone.def.clone_flags, 5);
}

TEST(BrushDefinitionXML, EmbeddedDefinitionUsesTheEnclosingParser) {
    // An enclosing reader forwards the definition's elements and validates at its end.
    struct Outer {
        BrushDefinition def;
        TBrushDefinitionParserState state;
        XML_Parser parser;
        int depth = 0;
        // True from the definition's start tag to its end tag; events outside that span are not
        // forwarded.
        bool inside = false;
        bool valid = false;
    } outer;
    outer.parser = XML_ParserCreate(nullptr);
    // The state has to be ready before the handlers forward anything to it. The definition uses
    // the enclosing parser rather than one of its own, and the test itself creates and frees that
    // parser.
    ASSERT_TRUE(outer.def.initialize_XML(outer.state, "tracked", &outer.parser));
    EXPECT_EQ(outer.def.parser, outer.parser);
    // The handlers cast their first argument to Outer, so the user data has to point there
    // whenever an event arrives.
    XML_SetUserData(outer.parser, &outer);
    XML_SetElementHandler(
        outer.parser,
        [](void* u, const char* el, const char** attrs) {
            auto* o = static_cast<Outer*>(u);
            // The flag goes up before the forwarding test, so the definition's own root element
            // reaches its handler as well.
            if (std::strcmp(el, "lumivar-brush-definition") == 0) o->inside = true;
            if (o->inside) brush_definition_start(&o->state, el, attrs);
        },
        [](void* u, const char* el) {
            auto* o = static_cast<Outer*>(u);
            if (!o->inside) return;
            // Forwarded before the flag drops, so the definition sees its root element close
            // before it is validated.
            brush_definition_end(&o->state, el);
            if (std::strcmp(el, "lumivar-brush-definition") == 0) {
                o->inside = false;
                XML_SetUserData(o->parser, &o->state);  // errors find the definition's state
                o->valid = o->def.validate_XML(o->state);
                // Put back at once: the end tag of lumivar-tracker-list is still to come, and its
                // handler casts the user data to Outer again.
                XML_SetUserData(o->parser, o);
            }
        });
    // The definition is written without its declaration because XML allows one only at the very
    // start of a document.
    const std::string doc =
        "<lumivar-tracker-list>\n" + written(sample_variant(), true) + "</lumivar-tracker-list>\n";
    // The final argument of 1 marks this chunk as the last one, so a single call parses the whole
    // document and also reports an unfinished one.
    ASSERT_EQ(XML_Parse(outer.parser, doc.data(), int(doc.size()), 1), XML_STATUS_OK);
    XML_ParserFree(outer.parser);
    // The flag starts out false, so this also proves that the end handler reached the validation.
    EXPECT_TRUE(outer.valid);
    EXPECT_FLOAT_EQ(outer.def.opacity, 0.875f);
}

TEST(BrushDefinitionXML, PlaceFormatsFromTheResourceFileAreNotPrintfFormats) {
    struct Case {
        const char* format;
        const char* place;
    } cases[] = {
        {"%s, line %ld, column %ld", "Flat, line 12, column 7"},
        {"%n%x %s %d %d %d 100%%", "%n%x Flat 12 7 %d 100%"},
        {"%", "%"},
        {"", ""},
    };
    // %s takes the name, the first %d or %ld takes the line and the second takes the column. In
    // the second row a third %d finds nothing left and stays as text, as %n and %x do, while %%
    // shrinks to a single percent sign.
    for (const Case& c : cases) {
        char out[64];
        format_brush_error_place(c.format, "Flat", 12, 7, out, sizeof out);
        EXPECT_STREQ(out, c.place) << c.format;
    }
    // Eight bytes leave room for seven characters and the terminating zero, so the name is cut
    // after the space that follows long.
    char small[8];
    format_brush_error_place("%s", "A long variant name", 1, 1, small, sizeof small);
    EXPECT_STREQ(small, "A long ");
}
