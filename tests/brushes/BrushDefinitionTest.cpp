/*
 * Tests the brush record itself, apart from its XML form: defaults, equality, the table that ties
 * attribute numbers to field offsets, the clearing of plug-in blocks, and the acceptance of
 * records that arrive as raw bytes. The table drives the widest equality test, which alters the
 * field at each row's offset and expects the two records to differ. A radius of exactly zero marks
 * a record as empty, so the helper that builds named records gives them a nonzero one. Equality
 * overlooks some fields on purpose, and the tests that care about those look at them directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "brushes/BrushAttributes.h"
#include "brushes/BrushDefinition.h"
#include "platform/core/PascalStrings.h"

namespace {

BrushDefinition named(const char* name) {
    BrushDefinition d;
    // Any nonzero radius would do; it keeps the record from counting as empty.
    d.radius = 5.0f;
    CopyCStringToPascal(name, d.variant_name, sizeof d.variant_name);
    return d;
}

}  // namespace

TEST(BrushDefinition, DefaultIsEmptyWithInRangeDefaults) {
    BrushDefinition d;
    EXPECT_TRUE(!d);
    EXPECT_EQ(d.parser, nullptr);
    EXPECT_EQ(d.version_number, 10);
    EXPECT_EQ(d.variant_name[0], 0);
    // The defaults of the optional attributes.
    EXPECT_FLOAT_EQ(d.squeeze_log, 2.0f);
    EXPECT_FLOAT_EQ(d.max_feature_rad, 100.0f);
    EXPECT_FLOAT_EQ(d.wetness, 38.0f);
    EXPECT_FLOAT_EQ(d.diffuse_direction, 4.712389f);
    EXPECT_TRUE(d.diffuse_accurate);
    EXPECT_TRUE(d.delayed_diffuse);
    EXPECT_EQ(d.oil_profile, 8);
    EXPECT_EQ(d.substitution_table, -1);
    EXPECT_EQ(d.substitution_index, -1);
    EXPECT_FLOAT_EQ(d.velocity_bias, 1.0f);
    // Enumerations start inside their ranges.
    EXPECT_GE(d.pen_type, 1);
    EXPECT_GE(d.liquid_ink_type, 1);
    EXPECT_EQ(d.angle_animator, 1);
    EXPECT_GE(d.profile, 1);
    EXPECT_GE(d.njitter, 2);
}

TEST(BrushDefinition, EmptyOnlyAtRadiusZero) {
    BrushDefinition d;
    // The test is for exact zero, without tolerance or regard to sign: 1e-30 and -1 both count as
    // a brush.
    for (float r : {1e-30f, -1.0f, 0.0001f, 5.0f}) {
        d.radius = r;
        EXPECT_FALSE(!d) << r;
    }
    d.radius = 0.0f;
    EXPECT_TRUE(!d);
}

TEST(BrushDefinition, EveryAttributeNumberNamesOneField) {
    // Inserting an offset a second time returns false, which exposes two attribute numbers that
    // share one field.
    std::set<size_t> offsets;
    for (short n = 0; n < kBrushAttributeCount; ++n) {
        const BrushAttribute* row = brush_attribute(n);
        // The hash has a row in the table, but it is marked Ignored, so its offset is not counted
        // as a field.
        if (n == kAttrBrushHash) {
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->kind, BrushAttrKind::Ignored);
            continue;
        }
        ASSERT_NE(row, nullptr) << n;
        EXPECT_TRUE(offsets.insert(row->offset).second) << row->name;
    }
    EXPECT_EQ(offsets.size(), 159u);
}

TEST(BrushDefinition, FloatComparisonThreshold) {
    struct Case {
        float a, b;
        bool differ;
    } cases[] = {
        {0.5f, 0.500005f, false}, {0.5f, 0.50002f, true}, {1.0f, 1.00001f, true},
        {2.0f, 2.0f, false},      {-3.0f, 3.0f, true},
    };
    // A gap of 0.000005 (0.5 against 0.500005) still counts as equal, while a gap of 0.00001 (1.0
    // against 1.00001) counts as different.
    for (const Case& c : cases) {
        EXPECT_EQ(BrushDefinition::not_equal_floats(c.a, c.b), c.differ) << c.a << " " << c.b;
        BrushDefinition x = named("a"), y = named("a");
        x.opacity = c.a;
        y.opacity = c.b;
        EXPECT_EQ(x != y, c.differ);
        EXPECT_EQ(x == y, !c.differ);
    }
    // NaN counts as not different, so comparing two records does not reveal one. For the radius,
    // receive_brush_record has to refuse it separately.
    EXPECT_FALSE(BrushDefinition::not_equal_floats(NAN, 1.0f));
}

TEST(BrushDefinition, ComparisonIgnoresVersionPluginBlocksAndParser) {
    BrushDefinition a = named("Flat"), b = a;
    b.version_number = 7;
    // This address is not a real parser, so the comparison must not dereference it.
    b.parser = reinterpret_cast<XML_ParserStruct*>(&b);
    b.pf_res_type = 'ABCD';
    b.res_type = 'WXYZ';
    b.private_data[3] = 9;
    b.pf_private_data[43] = 1;
    CopyCStringToPascal("plug", b.identifier, sizeof b.identifier);
    CopyCStringToPascal("float", b.pf_identifier, sizeof b.pf_identifier);
    EXPECT_FALSE(a != b);
    // Upper and lower case are distinct in variant names.
    EXPECT_TRUE(named("Flat") != named("flat"));
}

TEST(BrushDefinition, EveryOtherFieldTakesPart) {
    // Change each compared field in turn: the records must differ.
    for (size_t i = 0; i < kBrushAttributeRows; ++i) {
        const BrushAttribute& row = kBrushAttributes[i];
        // Rows skipped here are not held to the rule. The variant name does take part in equality,
        // but the Flat and flat check above already covers it.
        if (row.number < 0 || row.number == kAttrBrushHash || row.number == kAttrVersionNumber ||
            row.number == kAttrVariantName || (row.number >= 100 && row.number <= 105))
            continue;
        BrushDefinition a = named("x"), b = a;
        char* field = reinterpret_cast<char*>(&b) + row.offset;
        // Adding 1.0 clears the float tolerance with certainty, while one flipped bit might stay
        // within it. The copies through memcpy avoid reading the bytes through a pointer of the
        // wrong type.
        if (row.kind == BrushAttrKind::Float || row.kind == BrushAttrKind::Degrees) {
            float f;
            std::memcpy(&f, field, sizeof f);
            f += 1.0f;
            std::memcpy(field, &f, sizeof f);
        } else {
            // Fields of the other kinds have no tolerance, so one flipped bit in the first byte is
            // enough, whatever the width of the field.
            field[0] ^= 1;
        }
        EXPECT_TRUE(a != b) << row.name;
    }
}

TEST(BrushDefinition, PluginBlocksKeptOnlyWhenInUse) {
    struct Case {
        SInt32 dab_type;
        UInt32 flags;
        bool keep_floater, keep_brush;
    } cases[] = {
        {0, 0, false, false},
        {0, kPenControlPluginFloater, true, false},
        {4, kPenControlPluginBrush, false, true},
        {2, kPenControlPluginFloater | kPenControlPluginBrush, true, true},
        {5, kPenControlPluginFloater | kPenControlPluginBrush, false, false},
        {26, kPenControlPluginBrush, false, false},
    };
    // A set flag alone does not keep a block: dab type 2 with both flags keeps both, while dab
    // type 5 with the same flags loses both.
    for (const Case& c : cases) {
        BrushDefinition d = named("p");
        d.dab_type = c.dab_type;
        d.pen_control_flags = c.flags;
        CopyCStringToPascal("fl", d.pf_identifier, sizeof d.pf_identifier);
        d.pf_res_type = 'FLOT';
        d.pf_private_data[0] = 7;
        CopyCStringToPascal("br", d.identifier, sizeof d.identifier);
        d.res_type = 'BRSH';
        // Index 43 is the end of the 44-byte block, so a clearing that stopped early would show
        // here.
        d.private_data[43] = 8;
        // Both calls run for each row, so one that cleared the other's block would fail the rows
        // that keep just one of them.
        d.zero_pcf_plugin_floater();
        d.zero_pcf_plugin_brush();
        EXPECT_EQ(d.pf_identifier[0] != 0, c.keep_floater) << c.dab_type;
        EXPECT_EQ(d.pf_res_type != 0, c.keep_floater);
        EXPECT_EQ(d.pf_private_data[0] != 0, c.keep_floater);
        EXPECT_EQ(d.identifier[0] != 0, c.keep_brush) << c.dab_type;
        EXPECT_EQ(d.res_type != 0, c.keep_brush);
        EXPECT_EQ(d.private_data[43] != 0, c.keep_brush);
    }
}

// The members other code relies on exactly: computed from dab type 5, plug-ins from method 100
// or stroke type 10.
TEST(BrushDefinition, ComputedAndPluginBrushesByTheirFields) {
    BrushDefinition b;
    b.dab_type = 4;
    EXPECT_FALSE(b.is_computed_brush());
    b.dab_type = 5;
    EXPECT_TRUE(b.is_computed_brush());
    struct Case { SInt16 method, stroke; bool plugin; };
    // The pair 99 and 9 lies one below both limits and catches an off-by-one in either test.
    for (const Case c : {Case{100, 0, true}, Case{100, 12, true}, Case{1, 10, true},
                         Case{99, 9, false}, Case{1, 0, false}}) {
        b.pen_type = c.method;
        b.stroke_type = c.stroke;
        EXPECT_EQ(b.plugin_brush_is_used(), c.plugin) << c.method << " " << c.stroke;
    }
}

// A record received as bytes is used only whole and with its code-picking fields in range; its
// reader's pointer never survives.
TEST(BrushDefinition, ReceivedRecordsAreCheckedAndLoseTheirParser) {
    BrushDefinition good;
    good.radius = 12.0f;
    // A made-up address: it has to be dropped without being dereferenced or freed.
    good.parser = reinterpret_cast<XML_ParserStruct*>(0x1234);
    BrushDefinition bytes = good;
    ASSERT_TRUE(receive_brush_record(&bytes, sizeof bytes));
    EXPECT_EQ(bytes.parser, nullptr);
    // Equality leaves out the parser pointer, so the accepted record still matches the one that
    // was sent.
    EXPECT_TRUE(bytes == good);
    EXPECT_FALSE(receive_brush_record(&bytes, sizeof bytes - 1));
    // Makes one change to a good record and returns true only if the record is refused and left
    // byte for byte as it was. The comparison is bytewise because operator== overlooks the parser
    // pointer and the plug-in blocks.
    auto refused = [&](auto change) {
        BrushDefinition b = good;
        change(b);
        BrushDefinition before = b;
        const bool taken = receive_brush_record(&b, sizeof b);
        return !taken && std::memcmp(static_cast<void*>(&b), static_cast<void*>(&before), sizeof b) == 0;
    };
    // Valid dab types run from 0 to 26, so 27 and -1 lie one step outside at either end.
    EXPECT_TRUE(refused([](BrushDefinition& b) { b.dab_type = 27; }));
    EXPECT_TRUE(refused([](BrushDefinition& b) { b.dab_type = -1; }));
    EXPECT_TRUE(refused([](BrushDefinition& b) { b.pen_type = 40; }));
    EXPECT_TRUE(refused([](BrushDefinition& b) { b.stroke_type = 4; }));
    // The good record carries the default of -1 and is accepted, which makes -2 the nearest value
    // below the range.
    EXPECT_TRUE(refused([](BrushDefinition& b) { b.substitution_table = -2; }));
    // Every ordered comparison with NaN is false, so a check that only asks whether the radius is
    // too small or too large would let it through.
    EXPECT_TRUE(refused([](BrushDefinition& b) { b.radius = std::nanf(""); }));
}
