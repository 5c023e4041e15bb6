#include "brushes/LegacyVariantRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A legacy record in host order, as its flipper leaves it.
struct Record {
    std::vector<UInt8> bytes = std::vector<UInt8>(kLegacyVariantRecordSize, 0);
    Record& s16(size_t at, SInt16 v) { return std::memcpy(&bytes[at], &v, 2), *this; }
    Record& u32(size_t at, UInt32 v) { return std::memcpy(&bytes[at], &v, 4), *this; }
    Record& f32(size_t at, float v) { return std::memcpy(&bytes[at], &v, 4), *this; }
    Record& u8(size_t at, UInt8 v) { return bytes[at] = v, *this; }
    BrushDefinition Open() const {
        BrushDefinition b;
        const unsigned char name[] = "\x04Wash";
        EXPECT_TRUE(open_legacy_record(b, bytes.data(), bytes.size(), name));
        return b;
    }
};

TEST(LegacyVariantRecord, RealsAreFixedBeforeRevisionSixAndFloatsFromIt) {
    BrushDefinition old = Record().s16(114, 5).u32(6, 0x000A0000).u32(2, 0x00050000).Open();
    EXPECT_FLOAT_EQ(old.radius, 10.0f);
    EXPECT_FLOAT_EQ(old.min_radius_fraction, 0.5f);  // 5 of a radius of 10
    EXPECT_EQ(std::memcmp(old.variant_name, "\x04Wash", 5), 0);
    BrushDefinition six = Record().s16(114, 6).u32(6, 0x000A0000).f32(22, 0.25f).Open();
    EXPECT_FLOAT_EQ(six.radius, loadunalignedfloat(0x000A0000));
    EXPECT_FLOAT_EQ(six.spread, 0.25f);
    EXPECT_EQ(six.dab_flags & 0x60, 0x60u);
    EXPECT_EQ(Record().s16(114, 5).s16(0, 0x60).Open().dab_flags & 0x60, 0u);
}

TEST(LegacyVariantRecord, OldMethodsAndStrokesAreRenumbered) {
    struct Case {
        SInt16 method;
        bool grain;
        SInt16 expected;
    } cases[] = {{1, false, 2}, {1, true, 5}, {9, false, 9}, {9, true, 13}, {4, true, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(Record().s16(116, c.method).s16(118, c.grain ? 1 : 0).Open().pen_type, c.expected);
    }
    EXPECT_EQ(Record().s16(114, 4).s16(0, 0x10).Open().stroke_type, 3);
    EXPECT_EQ(Record().s16(114, 4).s16(118, 0x2).Open().stroke_type, 2);
    EXPECT_EQ(Record().s16(114, 4).s16(170, 1).Open().stroke_type, 1);
    EXPECT_EQ(Record().s16(114, 6).s16(116, 22).Open().pen_type, 35);
}

TEST(LegacyVariantRecord, OlderRevisionsGetTheirDefaultsAndRepairs) {
    // Grain as opacity before revision 3 only.
    EXPECT_FLOAT_EQ(Record().s16(114, 2).u32(120, 0x8000).Open().opacity, 0.5f);
    EXPECT_FLOAT_EQ(Record().s16(114, 3).u32(120, 0x8000).u32(182, 0x4000).Open().opacity, 0.25f);
    // A factor of 0 gets the four bristle defaults whatever the revision.
    const BrushDefinition b = Record().s16(114, 9).Open();
    EXPECT_FLOAT_EQ(b.factor, 0.25f);
    EXPECT_FLOAT_EQ(b.speckle_scale, 5.0f);
    // Expressions: raised before revision 6, repaired when out of range.
    EXPECT_EQ(Record().s16(114, 6).u8(175, 6).u8(198, 1).s16(188, 0).Open().graduation_animator, 6);
    EXPECT_EQ(Record().s16(114, 5).u8(175, 6).Open().graduation_animator, 7);
    EXPECT_EQ(Record().s16(114, 5).u8(175, 10).Open().graduation_animator, 1);
    const BrushDefinition r = Record().s16(114, 6).u8(201, 11).u8(189, 11).u8(151, 0).Open();
    EXPECT_EQ(r.rank2_animator, 11);
    EXPECT_EQ(r.angle_animator, 1);
    EXPECT_EQ(r.radius_animator, 1);  // 0 names no expression: None, as a variant file reads it
    // An impasto type of 0 resets the whole impasto set.
    const BrushDefinition z = Record().s16(114, 6).u8(188, 0).f32(162, 0.5f).u8(198, 3).Open();
    EXPECT_FLOAT_EQ(z.smoothing, 1.0f);
    EXPECT_EQ(z.z_drawing_type, 1);
    EXPECT_EQ(z.z_drawing_mask, 1);
    // Values the variant file cannot hold become what its reader makes of them: a bristle
    // count its nearest bound, a profile without a name the default one.
    const struct {
        SInt16 njitter, profile;
        SInt16 njitter_read;
        SInt32 profile_read;
    } held[] = {{0, 0, 0, 8}, {-4, 0, 0, 8}, {99, 14, 30, 8}, {5, 3, 5, 3}};
    for (const auto& h : held) {
        SCOPED_TRACE(h.njitter);
        const BrushDefinition d = Record().s16(114, 9).s16(172, h.njitter).s16(54, h.profile).Open();
        EXPECT_EQ(d.njitter, h.njitter_read);
        EXPECT_EQ(d.profile, h.profile_read);
    }
    // The variability values come from the 16.16 copies, in every revision.
    EXPECT_FLOAT_EQ(Record().s16(114, 6).u32(230, 0x4000).f32(138, 0.9f).Open().h_jitter, 0.25f);
}

TEST(LegacyVariantRecord, AShortRecordIsRefusedAndLeavesTheDefinition) {
    BrushDefinition b;
    b.radius = 7;
    std::vector<UInt8> part(kLegacyVariantRecordSize - 1, 0);
    EXPECT_FALSE(open_legacy_record(b, part.data(), part.size(), nullptr));
    EXPECT_FALSE(open_legacy_record(b, nullptr, kLegacyVariantRecordSize, nullptr));
    EXPECT_FLOAT_EQ(b.radius, 7.0f);
    // A record without a radius keeps a fraction that is a number.
    const BrushDefinition none = Record().s16(114, 5).u32(2, 0x10000).Open();
    EXPECT_FLOAT_EQ(none.min_radius_fraction, 1.0f);
}

}  // namespace
