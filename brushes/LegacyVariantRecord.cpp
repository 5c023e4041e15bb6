/*
 * Maps a packed brush record onto a BrushDefinition by byte offset, carries it through the
 * revision steps and normalises what remains. open_legacy_record runs the stages in order:
 * convert_unaligned_to_aligned copies the fields, update_old_revision_brush translates them and
 * fills gaps, and the h, s and v jitters are read last from a second place in the record. The
 * version_number stored by the first stage steers the second, so the conversion has to come first.
 * A closing pass driven by kBrushAttributes brings counts, profiles and expressions into the range
 * their text forms can express.
 */
#include "brushes/LegacyVariantRecord.h"

#include "brushes/BrushAttributes.h"
#include "brushes/BrushTextForms.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

// The bytes are copied out because the offset may be unaligned for the type. No bounds are checked
// here, so the record's length must have been tested by the caller.
SInt16 s16(const UInt8* r, size_t at) {
    SInt16 v;
    std::memcpy(&v, r + at, 2);
    return v;
}
UInt16 u16(const UInt8* r, size_t at) { return UInt16(s16(r, at)); }
UInt32 u32(const UInt8* r, size_t at) {
    UInt32 v;
    std::memcpy(&v, r + at, 4);
    return v;
}
SInt8 s8(const UInt8* r, size_t at) { return SInt8(r[at]); }

// Revision 6 and later store reals as floats; older ones as signed 16.16 values.
float real(const UInt8* r, size_t at, bool floats) {
    // The same four bytes are read either way and the revision picks their meaning: 0x00018000 in
    // an older record is 98304 / 65536 = 1.5.
    const UInt32 bits = u32(r, at);
    return floats ? loadunalignedfloat(bits) : float(SInt32(bits)) * (1.0f / 65536.0f);
}

// A Pascal string of a 32-byte block: its length byte never claims more than the block holds.
void copy_pstring(unsigned char* out, const UInt8* r, size_t at) {
    std::memcpy(out, r + at, 32);
    if (out[0] > 31) out[0] = 31;
}

bool outside(SInt8 v, int lo, int hi) { return v < lo || v > hi; }

// Values from 5 upward move up by one and lower ones stay: 4 remains 4, 5 becomes 6. It must run
// once per field, since a second pass would shift the value again.
void raise_animator(SInt8& a) {
    if (a >= 5) a = SInt8(a + 1);
}

}  // namespace

float loadunalignedfloat(UInt32 bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

void convert_unaligned_to_aligned(const UInt8* r, BrushDefinition& b) {
    // The revision is needed before the first real is read, because it decides how all of them are
    // decoded.
    const SInt16 revision = s16(r, 114);
    const bool floats = revision >= 6;
    // The 16-bit word is sign-extended, so a set bit 15 also sets bits 16 to 31 of the flags.
    b.dab_flags = UInt32(SInt32(s16(r, 0)));
    b.min_radius_fraction = real(r, 2, floats);
    b.radius = real(r, 6, floats);
    b.radius_log = real(r, 10, floats);
    b.base_angle = real(r, 14, floats);
    b.thinness = real(r, 18, floats);
    // Older records skip these twelve fields. update_old_revision_brush gives them defaults in its
    // step to revision 6, so a definition converted without that call still holds whatever it had
    // before.
    if (floats) {
        b.spread = loadunalignedfloat(u32(r, 22));
        b.flow = loadunalignedfloat(u32(r, 30));
        b.min_flow = loadunalignedfloat(u32(r, 34));
        b.mouse_pressure = loadunalignedfloat(u32(r, 38));
        b.mouse_tilt = loadunalignedfloat(u32(r, 42));
        b.mouse_bearing = loadunalignedfloat(u32(r, 46));
        b.mouse_wheel = loadunalignedfloat(u32(r, 50));
        b.feature_size = loadunalignedfloat(u32(r, 66));
        b.damping = loadunalignedfloat(u32(r, 70));
        b.smoothing = loadunalignedfloat(u32(r, 162));
        b.depth = loadunalignedfloat(u32(r, 166));
        b.plow = loadunalignedfloat(u32(r, 426));
    }
    b.profile = s16(r, 54);
    // The pen table (offsets 56 to 64) belongs to the engine of its day: it is not kept.
    b.delta_angle = real(r, 74, floats);
    b.min_angle = real(r, 78, floats);
    b.factor = real(r, 82, floats);
    b.rand_rad = real(r, 86, floats);
    b.speckle_scale = real(r, 90, floats);
    b.scale_size = real(r, 94, floats);
    b.brush_control_flags = u32(r, 98);
    b.brush_control_flags2 = u32(r, 102);
    b.dab_type = s16(r, 106);
    b.ncubicintermediates = s16(r, 108);
    b.direction = real(r, 110, floats);
    b.version_number = revision;
    b.pen_type = s16(r, 116);
    b.behavior_flags = UInt32(SInt32(s16(r, 118)));
    // The low four bits of this byte land in bits 16 to 19 of the behaviour flags, above the 16
    // bits read from offset 118. For example 5 sets 0x10000 and 0x40000.
    const UInt8 inversions = r[200];
    if (inversions & 1) b.behavior_flags |= 0x10000;
    if (inversions & 2) b.behavior_flags |= 0x20000;
    if (inversions & 4) b.behavior_flags |= 0x40000;
    if (inversions & 8) b.behavior_flags |= 0x80000;
    b.grain = real(r, 120, floats);
    b.advance = real(r, 124, floats);
    b.min_advance = real(r, 128, floats);
    b.jitter = real(r, 132, floats);
    // These three values last only when the function is called directly: open_legacy_record
    // overwrites them from offsets 230 to 241.
    b.h_jitter = real(r, 138, floats);
    b.s_jitter = real(r, 142, floats);
    b.v_jitter = real(r, 146, floats);
    b.feature_size_animator = s8(r, 150);
    b.radius_animator = s8(r, 151);
    b.flow_animator = s8(r, 152);
    b.jitter_animator = s8(r, 153);
    b.clone_jitter_amount = s16(r, 154);
    b.clone_jitter_time_threshold = s16(r, 156);
    // The flag is the low byte of a 16-bit word in host order, so a word of 0x0100 reads as false.
    b.clone_sample = Boolean(u16(r, 158) & 0xFF);
    b.brush_source = s8(r, 160);
    b.grain_animator = s8(r, 161);
    b.jitter_strokes = Boolean(u16(r, 170) & 0xFF);
    b.njitter = s16(r, 172);
    b.color_variability_type = s8(r, 174);
    b.graduation_animator = s8(r, 175);
    // Stored upside down: a word of 65535 gives 0, and a word of 0 gives 65535 / 65536, just under
    // 1. The bleed below is stored the right way up, 0x8000 giving 0.5.
    b.resat = float(65535 - u16(r, 176)) / 65536.0f;
    b.bleed = float(u16(r, 178)) / 65536.0f;
    b.continuous_time_deposition = Boolean(r[180]);
    b.opacity_animator = s8(r, 181);
    b.opacity = real(r, 182, floats);
    b.wet = Boolean(r[186]);
    b.pressure_radius = Boolean(r[187]);
    b.z_drawing_type = s8(r, 188);
    b.angle_animator = s8(r, 189);
    b.wet_fringe = real(r, 190, floats);
    b.post_diffuse = s16(r, 194);
    b.tapering_resat = Boolean(u16(r, 196) & 0xFF);
    b.z_drawing_mask = r[198];
    b.rank1_animator = s8(r, 199);
    b.rank2_animator = s8(r, 201);
    b.contact_angle = real(r, 202, floats);
    b.clone_type = r[206];
    b.bleed_animator = s8(r, 207);
    b.clone_flags = r[208];
    b.resat_animator = s8(r, 209);
    b.bristle_scale = real(r, 210, floats);
    b.turn = real(r, 214, floats);
    b.resat_taper_dist = real(r, 218, floats);
    b.depth_animator = s8(r, 222);
    b.rank3_animator = s8(r, 223);
    b.stroke_type = s16(r, 224);
    copy_pstring(b.pf_identifier, r, 242);
    b.pf_res_type = u32(r, 274);
    std::memcpy(b.pf_private_data, r + 278, 32);
    copy_pstring(b.identifier, r, 322);
    b.res_type = u32(r, 354);
    std::memcpy(b.private_data, r + 358, 32);
    b.pen_control_flags = UInt32(SInt32(s16(r, 450)));
}

void update_old_revision_brush(BrushDefinition& b) {
    // This has to stand before the other steps. Older records also reach version number 6 further
    // down, and tested there they would gain the two bits that their own step clears.
    if (b.version_number == 6) b.dab_flags |= 0x20 | 0x40;
    if (b.version_number == 0) {
        // The old method and behaviour bit 0 together form the table index: method 2 with the bit
        // set gives key 6 and becomes 6, method 3 with it gives 7 and becomes 9. A key outside 1
        // to 8 is kept as computed, including the 4 added for the bit.
        const int key = b.pen_type + ((b.behavior_flags & 0x1) ? 4 : 0);
        static const SInt16 kNewMethod[] = {0, 2, 3, 1, 1, 5, 6, 9, 8};
        b.pen_type = SInt16(key >= 1 && key <= 8 ? kNewMethod[key] : key);
        b.version_number = 1;
    }
    // Before revision 3 the grain fields carry the opacity, so both the value and its expression
    // are copied across. The step to revision 6 then raises the two expressions separately.
    if (b.version_number < 3) {
        b.opacity = b.grain;
        b.opacity_animator = b.grain_animator;
    }
    // This test does not depend on the revision: a factor of exactly zero marks the whole group as
    // unset, and all four values are replaced together.
    if (b.factor == 0.0f) {
        b.factor = 0.25f;
        b.rand_rad = 0.5f;
        b.speckle_scale = 5.0f;
        b.scale_size = 0;
    }
    if (b.version_number < 5) {
        // The first match wins: dab flag 0x10, then behaviour flag 0x2, then the stroke jitter. A
        // record with both flags set therefore gets stroke type 3.
        if (b.dab_flags & 0x10)
            b.stroke_type = 3;
        else if (b.behavior_flags & 0x2)
            b.stroke_type = 2;
        else
            b.stroke_type = b.jitter_strokes ? 1 : 0;
        b.clone_type = 0;
        b.version_number = 5;
    }
    if (b.version_number < 6) {
        b.spread = 0.68f;
        b.flow = 400.0f;
        b.min_flow = 0;
        b.mouse_pressure = 1.0f;
        b.mouse_tilt = 0;
        b.mouse_bearing = 0;
        b.mouse_wheel = 1.0f;
        b.feature_size = 1.0f;
        b.damping = 0.5f;
        // Behaviour bits 0, 1, 2, 4 and 5 survive; the rest go, including the four that the
        // conversion placed at bits 16 to 19.
        b.behavior_flags &= 0x37;
        b.dab_flags &= ~UInt32(0x60);
        b.feature_size_animator = 1;
        b.flow_animator = 1;
        b.version_number = 6;
        // The dab type is worked out from the flags in the order 0x1, 0x8, 0x4, so flags of 0x9
        // give type 1. The value read from the record is discarded.
        if (b.dab_flags & 0x1)
            b.dab_type = 1;
        else if (b.dab_flags & 0x8)
            b.dab_type = 2;
        else if (b.dab_flags & 0x4)
            b.dab_type = 3;
        else
            b.dab_type = 0;
        // A record without a radius keeps its fraction rather than one that is no number.
        if (b.radius > 0) b.min_radius_fraction = b.min_radius_fraction / b.radius;
        b.direction = 0;
        b.smoothing = b.depth = b.plow = 1.0f;
        b.brush_source = 0;
        b.color_variability_type = 0;
        b.continuous_time_deposition = false;
        b.ncubicintermediates = 0;
        b.z_drawing_type = 1;
        b.z_drawing_mask = 1;
        // The expressions for feature size and flow are missing from this list because they were
        // just set to 1 in the current numbering.
        for (SInt8* a : {&b.radius_animator, &b.jitter_animator, &b.grain_animator, &b.graduation_animator,
                         &b.opacity_animator, &b.angle_animator, &b.rank1_animator, &b.rank2_animator,
                         &b.bleed_animator, &b.resat_animator, &b.depth_animator, &b.rank3_animator})
            raise_animator(*a);
    }
    if (b.version_number < 7) {
        b.volume = 1.2f;
        b.min_volume = 1.0f;
        b.min_feature_size = 1.0f;
        b.smoothness = 1.42f;
        b.random_size = 0.3f;
        b.random_volume = 0.3f;
        b.bristle_random_size = 0.7f;
        b.bristle_random_volume = 0.6f;
        b.bristle_fraction = 0.42f;
        b.liquid_ink_type = 1;
        raise_animator(b.volume_animator);
        b.wetness = 38.0f;
        b.pickup = 0;
        b.dry_rate = 0.03f;
        b.evaporation_threshold = 0.53f;
        b.diffusion_amount = 0.87f;
        b.capillary_factor = 0.005f;
        b.grain_soak_in = 0;
        b.diffuse_direction = 4.712389f;
        b.diffuse_direction_amount = 0;
        b.diffuse_accurate = true;
        if (b.pen_type == 22) b.pen_type = 35;
        else if (b.pen_type == 23) b.pen_type = 36;
        else if (b.pen_type == 24) b.pen_type = 37;
    }
    // Older records have one direction for everything, which is spread over the thirteen separate
    // ones. Below revision 6 that direction was set to 0 above, so all thirteen start at 0.
    if (b.version_number < 8) {
        for (float* d : {&b.direction_angle, &b.direction_bleed, &b.direction_color, &b.direction_depth,
                         &b.direction_feature, &b.direction_flow, &b.direction_grain, &b.direction_jitter,
                         &b.direction_opacity, &b.direction_rank, &b.direction_resaturation,
                         &b.direction_size, &b.direction_volume})
            *d = b.direction;
        b.delayed_diffuse = true;
    }
    if (b.version_number < 9) {
        b.oil_load = 0.35f;
        b.oil_viscosity = 0.2f;
        b.oil_blend = 0.25f;
        b.oil_bristling = 1.0f;
        b.oil_clumpiness = 0.25f;
        b.oil_trailoff = 0.5f;
        b.oil_wetness = 0.5f;
        b.boost = 0;
        b.oil_subtractive = false;
        b.oil_profile = 8;
        b.oil_dirty_mode = false;
    }
    if (b.version_number < 10) {
        b.dm_fanness = 0.1f;
        b.dm_roundness = 1.0f;
        b.dm_profile = 1.0f;
        b.dm_length = 3.0f;
        b.dm_rigidity = 0.5f;
        b.dm_friction = 0.5f;
        b.dm_height_min = 0.5f;
        b.min_feature_map = 0;
        b.max_feature_map = 20.0f;
        b.min_feature_rad = 1.0f;
        b.max_feature_rad = 100.0f;
        b.min_x_squeeze = b.min_y_squeeze = b.max_x_squeeze = b.max_y_squeeze = 1.0f;
        b.squeeze_log = 2.0f;
        b.min_grain = 0;
        b.max_grain = 1.0f;
        b.velocity_bias = 1.0f;
        b.use_feature_map = false;
    }
    // Ordered comparisons: a value that is no number passes them, as it always has.
    if (b.smoothing < 0 || b.smoothing > 2.0f || b.depth < 0 || b.depth > 3.0f || b.z_drawing_type < 1 ||
        b.z_drawing_type > 5 || b.plow < 0 || b.plow > 1.0f) {
        // One value out of range resets all five fields: a depth of 3.5 also puts an acceptable
        // smoothing of 0.5 back to 1.
        b.smoothing = b.depth = b.plow = 1.0f;
        b.z_drawing_type = 1;
        b.z_drawing_mask = 1;
    }
    // The range check comes after the raising. An old value of 9 has become 10 and stays, while an
    // old 10 has become 11 and falls back to 1 here, though the rank expressions below accept it.
    for (SInt8* a : {&b.graduation_animator, &b.angle_animator, &b.bleed_animator, &b.resat_animator,
                     &b.feature_size_animator, &b.flow_animator, &b.depth_animator})
        if (outside(*a, 1, 10)) *a = 1;
    for (SInt8* a : {&b.rank1_animator, &b.rank2_animator, &b.rank3_animator})
        if (outside(*a, 1, 11)) *a = 1;
    // What the variant file cannot hold becomes what its reader makes of it, so that a converted
    // variant saved and read again is the same brush: a count its nearest bound, a profile
    // without a name the default one, an expression without one None.
    for (size_t i = 0; i < kBrushAttributeRows; ++i) {
        // The row's offset finds the field inside the definition, and its kind tells the width to
        // copy: two bytes for a count, four for a profile, one for an expression.
        const BrushAttribute& row = kBrushAttributes[i];
        char* at = reinterpret_cast<char*>(&b) + row.offset;
        if (row.kind == BrushAttrKind::Count) {
            SInt16 v;
            std::memcpy(&v, at, sizeof v);
            v = std::clamp(v, row.lo, row.hi);
            std::memcpy(at, &v, sizeof v);
        } else if (row.kind == BrushAttrKind::Profile) {
            SInt32 v;
            std::memcpy(&v, at, sizeof v);
            char text[kBrushTextBufferSize];
            if (!format_profile(v, text)[0]) v = SInt32(row.default_value);
            std::memcpy(at, &v, sizeof v);
        } else if (row.kind == BrushAttrKind::Animator) {
            char text[kBrushTextBufferSize];
            b.set_attribute(row.number, format_animator(SInt8(*at), text));
        }
    }
}

bool open_legacy_record(BrushDefinition& b, const UInt8* record, size_t size, ConstStr255Param name) {
    // The length is tested before the definition is touched. A longer record is accepted and its
    // extra bytes are ignored.
    if (!record || size < kLegacyVariantRecordSize) return false;
    convert_unaligned_to_aligned(record, b);
    std::memset(b.variant_name, 0, sizeof b.variant_name);
    if (name) {
        // The length byte is held to 63 characters. With a null name the cleared buffer stays,
        // which reads as an empty string.
        const UInt8 n = name[0] < 63 ? name[0] : 63;
        b.variant_name[0] = n;
        std::memcpy(b.variant_name + 1, name + 1, n);
    }
    // No plug-in host looks identifiers up: a plug-in brush's identifier is kept as it is.
    update_old_revision_brush(b);
    // These are 16.16 at every revision, even where the other reals are floats: 0x00004000 gives
    // 0.25. They must be read after the conversion, which fills the same fields from other
    // offsets.
    b.h_jitter = float(SInt32(u32(record, 230))) / 65536.0f;
    b.s_jitter = float(SInt32(u32(record, 234))) / 65536.0f;
    b.v_jitter = float(SInt32(u32(record, 238))) / 65536.0f;
    return true;
}
