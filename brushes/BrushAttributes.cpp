/*
 * Ties the names and numbers of the brush attributes to the fields of the BrushDefinition record,
 * so that other code can reset, compare and look up fields without naming them one by one. A row
 * gives a field's byte offset and its kind, and brush_attribute_size turns the kind into a width;
 * offset and width together are enough to reach the bytes. Rows are found by number through an
 * index built on the first call, or by text through a search of the whole table. The table is
 * constant, so a row pointer stays valid while the program runs.
 */
#include "brushes/BrushAttributes.h"

#include <cstdint>
#include <cstring>

// Fills the members of BrushAttribute by position, so a change to the order in that struct must be
// made here too. A misspelt field fails to compile, but the kind is not checked against the
// field's type: the row for wet is right only while that field is one byte wide, the width
// brush_attribute_size gives for Bool. The two closing zeros are lo and hi, which matter to counts
// alone.
#define ROW(name, num, grp, kind, fmt, field, dflt) \
    { name, num, grp, BrushAttrKind::kind, fmt, offsetof(BrushDefinition, field), true, dflt, 0, 0 }
// Differs from ROW in the written flag alone: the field still gets its default, is compared and
// can be looked up. Such an attribute must stay outside the numbers brush_attribute_required
// demands, since it is not meant to be written; direction (40) and oil-subtractive (131) both fall
// in gaps of those ranges.
#define READ_ONLY(name, num, grp, kind, fmt, field, dflt)                                        \
    {                                                                                            \
        name, num, grp, BrushAttrKind::kind, fmt, offsetof(BrushDefinition, field), false, dflt, \
            0, 0                                                                                 \
    }
// Takes no format, as the value is a whole number, and adds the limits: njitter starts at 2 and
// runs from 0 to 30. store_brush_attribute_default does not apply the limits, so the default given
// must itself lie between them.
#define COUNT(name, num, grp, field, dflt, lo, hi)                                             \
    {                                                                                          \
        name, num, grp, BrushAttrKind::Count, nullptr, offsetof(BrushDefinition, field), true, \
            dflt, lo, hi                                                                       \
    }
#define F(name, num, grp, fmt, field, dflt) ROW(name, num, grp, Float, fmt, field, dflt)

// A row's group number is the index here, so the order must match the third value in the rows:
// wet, in group 3, belongs to dab-application-parameters. All twelve names are needed, because a
// shorter list would still compile, with null pointers at its end, and brush_attribute_number
// compares these entries as strings.
const char* const kBrushGroupNames[kBrushGroupCount] = {
    "format-control-parameters",
    "brush-type-parameters",
    "physical-brush-parameters",
    "dab-application-parameters",
    "stroke-path-parameters",
    "color-parameters",
    "cloning-parameters",
    "well-parameters",
    "realtime-expression-parameters",
    "plugin-parameters",
    "interface-customization-parameters",
    "lumivar-classic",
};

// Required attributes have no default in the file; theirs are the record's starting values,
// chosen inside each field's range. The counts are limited to the ranges of their sliders, but
// for the bristle count: a single-stroke brush has none and stores 0, as the tools' own brushes
// do, so 0 reads back as it was written.
const BrushAttribute kBrushAttributes[] = {
    ROW("substitution-table", 143, 0, Short, nullptr, substitution_table, -1),
    ROW("substitution-index", 144, 0, Short, nullptr, substitution_index, -1),
    ROW("version-number", 0, 0, Short, nullptr, version_number, kBrushDefinitionFormatVersion),
    ROW("variant-name", 1, 0, Text63, nullptr, variant_name, 0),

    ROW("dab-type", 2, 1, DabType, nullptr, dab_type, 0),
    ROW("dab-flags", 3, 1, DabFlags, nullptr, dab_flags, 0),
    ROW("brush-source", 4, 1, BrushSource, nullptr, brush_source, 0),
    ROW("stroke-type", 5, 1, StrokeType, nullptr, stroke_type, 0),
    ROW("pen-type", 6, 1, PenType, nullptr, pen_type, 1),
    ROW("liquid-ink-type", 7, 1, LiquidInkType, nullptr, liquid_ink_type, 1),
    ROW("behavior-flags", 8, 1, BehaviorFlags, nullptr, behavior_flags, 0),
    ROW("pen-control-flags", 9, 1, PenControlFlags, nullptr, pen_control_flags, 0),

    F("radius", 10, 2, "%5.2f", radius, 0),
    F("min-radius-fraction", 11, 2, "%5.3f", min_radius_fraction, 0),
    F("radius-log", 12, 2, "%5.3f", radius_log, 0),
    ROW("base-angle", 13, 2, Degrees, "%6.1f", base_angle, 0),
    ROW("delta-angle", 14, 2, Degrees, "%6.1f", delta_angle, 0),
    ROW("min-angle", 15, 2, Degrees, "%6.1f", min_angle, 0),
    F("thinness", 16, 2, "%5.3f", thinness, 0),
    F("min-x-squeeze", 145, 2, "%5.3f", min_x_squeeze, 1.0),
    F("min-y-squeeze", 146, 2, "%5.3f", min_y_squeeze, 1.0),
    F("max-x-squeeze", 147, 2, "%5.3f", max_x_squeeze, 1.0),
    F("max-y-squeeze", 148, 2, "%5.3f", max_y_squeeze, 1.0),
    F("squeeze-log", 149, 2, "%5.3f", squeeze_log, 2.0),
    F("spread", 17, 2, "%6.1f", spread, 0),
    F("feature-size", 18, 2, "%5.1f", feature_size, 0),
    F("min-feature-size", 19, 2, "%5.3f", min_feature_size, 0),
    ROW("use-feature-map", 154, 2, Bool, nullptr, use_feature_map, 0),
    F("min-feature-map", 155, 2, "%5.3f", min_feature_map, 0),
    F("max-feature-map", 156, 2, "%5.3f", max_feature_map, 20.0),
    F("min-feature-rad", 157, 2, "%5.3f", min_feature_rad, 1.0),
    F("max-feature-rad", 158, 2, "%5.3f", max_feature_rad, 100.0),
    ROW("profile", 20, 2, Profile, nullptr, profile, 8),
    ROW("oil-profile", 135, 2, Profile, nullptr, oil_profile, 8),
    F("wet-fringe", 21, 2, "%5.3f", wet_fringe, 0),
    F("factor", 22, 2, "%5.3f", factor, 0),
    F("rand-rad", 23, 2, "%5.3f", rand_rad, 0),
    F("speckle-scale", 24, 2, "%5.1f", speckle_scale, 0),
    F("scale-size", 25, 2, "%5.3f", scale_size, 0),
    F("random-size", 108, 2, "%5.3f", random_size, 0),
    F("bristle-fraction", 110, 2, "%5.3f", bristle_fraction, 0),
    F("bristle-random-size", 111, 2, "%5.3f", bristle_random_size, 0),
    F("dm-fanness", 136, 2, "%5.3f", dm_fanness, 0.1),
    F("dm-roundness", 137, 2, "%5.3f", dm_roundness, 1.0),
    F("dm-profile", 138, 2, "%5.3f", dm_profile, 1.0),
    F("dm-length", 139, 2, "%5.3f", dm_length, 3.0),
    F("dm-rigidity", 140, 2, "%5.3f", dm_rigidity, 0.5),
    F("dm-friction", 141, 2, "%5.3f", dm_friction, 0.5),
    F("dm-height_min", 142, 2, "%5.3f", dm_height_min, 0.5),

    F("opacity", 26, 3, "%5.3f", opacity, 0),
    F("grain", 27, 3, "%5.3f", grain, 0),
    F("min-grain", 152, 3, "%5.3f", min_grain, 0),
    F("max-grain", 153, 3, "%5.3f", max_grain, 1.0),
    ROW("z-drawing-type", 28, 3, ZDrawingType, nullptr, z_drawing_type, 0),
    ROW("z-drawing-mask", 29, 3, ZDrawingMask, nullptr, z_drawing_mask, 0),
    F("depth", 30, 3, "%5.3f", depth, 0),
    F("smoothing", 31, 3, "%5.3f", smoothing, 0),
    F("plow", 32, 3, "%5.3f", plow, 0),
    ROW("wet", 33, 3, Bool, nullptr, wet, 0),
    COUNT("post-diffuse", 34, 3, post_diffuse, 0, 0, 20),
    F("smoothness", 35, 3, "%5.3f", smoothness, 0),
    F("volume", 36, 3, "%5.3f", volume, 0),
    F("min-volume", 37, 3, "%5.3f", min_volume, 0),
    F("random-volume", 109, 3, "%5.3f", random_volume, 0),
    F("bristle-random-volume", 112, 3, "%5.3f", bristle_random_volume, 0),
    F("wetness", 113, 3, "%6.1f", wetness, 38.0),
    F("pickup", 114, 3, "%5.3f", pickup, 0),
    F("dry-rate", 115, 3, "%5.3f", dry_rate, 0.03),
    F("evaporation-threshold", 116, 3, "%5.3f", evaporation_threshold, 0.53),
    F("diffusion-amount", 117, 3, "%7.2f", diffusion_amount, 0.87),
    F("capillary-factor", 118, 3, "%6.3f", capillary_factor, 0.005),
    F("grain-soak-in", 119, 3, "%5.3f", grain_soak_in, 0),
    ROW("diffuse-direction", 120, 3, Degrees, "%6.1f", diffuse_direction, 4.712389),
    F("diffuse-direction-amount", 121, 3, "%5.3f", diffuse_direction_amount, 0),
    ROW("diffuse-accurate", 122, 3, Bool, nullptr, diffuse_accurate, 1),
    ROW("delayed-diffuse", 123, 3, Bool, nullptr, delayed_diffuse, 1),
    F("boost", 134, 3, "%5.3f", boost, 0),
    F("transition-start", 150, 3, "%5.3f", transition_start, 0),
    F("transition-finish", 151, 3, "%5.3f", transition_finish, 1.571),
    F("oil-load", 124, 3, "%5.3f", oil_load, 0.35),
    F("oil-viscosity", 125, 3, "%5.3f", oil_viscosity, 0.2),
    F("oil-blend", 126, 3, "%5.3f", oil_blend, 0.25),
    F("oil-bristling", 127, 3, "%5.3f", oil_bristling, 1.0),
    F("oil-clumpiness", 128, 3, "%5.3f", oil_clumpiness, 0.25),
    F("oil-trailoff", 129, 3, "%5.3f", oil_trailoff, 0.5),
    F("oil-wetness", 130, 3, "%5.3f", oil_wetness, 0.5),
    ROW("oil-dirty-mode", 132, 3, Bool, nullptr, oil_dirty_mode, 0),
    READ_ONLY("oil-subtractive", 131, 3, Bool, nullptr, oil_subtractive, 0),
    {"diffuse-direction-accentuation", kAttrEndOfElement, 3, BrushAttrKind::EndOfElement, nullptr,
     0, false, 0, 0, 0},

    F("advance", 38, 4, "%5.3f", advance, 0),
    F("min-advance", 39, 4, "%5.1f", min_advance, 0),
    ROW("continuous-time-deposition", 41, 4, Bool, nullptr, continuous_time_deposition, 0),
    F("flow", 42, 4, "%5.1f", flow, 0),
    F("min-flow", 43, 4, "%5.1f", min_flow, 0),
    F("jitter", 44, 4, "%5.3f", jitter, 0),
    F("damping", 45, 4, "%5.3f", damping, 0),
    ROW("ncubicintermediates", 46, 4, Short, nullptr, ncubicintermediates, 0),
    ROW("jitter-strokes", 47, 4, Bool, nullptr, jitter_strokes, 0),
    COUNT("njitter", 48, 4, njitter, 2, 0, 30),
    ROW("pressure-radius", 49, 4, Bool, nullptr, pressure_radius, 0),
    F("contact-angle", 50, 4, "%5.1f", contact_angle, 0),
    F("bristle-scale", 51, 4, "%5.3f", bristle_scale, 0),
    F("turn", 52, 4, "%5.3f", turn, 0),
    READ_ONLY("direction", 40, 4, Float, "%5.3f", direction, 0),

    ROW("color-variability-type", 53, 5, ColorVariability, nullptr, color_variability_type, 0),
    F("h-jitter", 54, 5, "%5.3f", h_jitter, 0),
    F("s-jitter", 55, 5, "%5.3f", s_jitter, 0),
    F("v-jitter", 56, 5, "%5.3f", v_jitter, 0),
    ROW("foreground-color", 57, 5, Color, nullptr, foreground_color, 0),
    ROW("background-color", 58, 5, Color, nullptr, background_color, 0),

    ROW("clone-sample", 59, 6, Bool, nullptr, clone_sample, 0),
    COUNT("clone-jitter-amount", 60, 6, clone_jitter_amount, 0, 0, 50),
    COUNT("clone-jitter-time-threshold", 61, 6, clone_jitter_time_threshold, 0, 0, 15),
    ROW("clone-type", 62, 6, CloneType, nullptr, clone_type, 0),
    ROW("clone-flags", 63, 6, CloneFlags, nullptr, clone_flags, 0),

    F("resat", 64, 7, "%5.3f", resat, 0),
    F("bleed", 65, 7, "%5.3f", bleed, 0),
    F("resat-taper-dist", 66, 7, "%7.1f", resat_taper_dist, 0),
    ROW("tapering-resat", 67, 7, Bool, nullptr, tapering_resat, 0),

    ROW("radius-animator", 68, 8, Animator, nullptr, radius_animator, 1),
    ROW("angle-animator", 69, 8, Animator, nullptr, angle_animator, 1),
    ROW("feature-size-animator", 70, 8, Animator, nullptr, feature_size_animator, 1),
    ROW("flow-animator", 71, 8, Animator, nullptr, flow_animator, 1),
    ROW("jitter-animator", 72, 8, Animator, nullptr, jitter_animator, 1),
    ROW("opacity-animator", 73, 8, Animator, nullptr, opacity_animator, 1),
    ROW("grain-animator", 74, 8, Animator, nullptr, grain_animator, 1),
    ROW("graduation-animator", 75, 8, Animator, nullptr, graduation_animator, 1),
    ROW("bleed-animator", 76, 8, Animator, nullptr, bleed_animator, 1),
    ROW("resat-animator", 77, 8, Animator, nullptr, resat_animator, 1),
    ROW("depth-animator", 78, 8, Animator, nullptr, depth_animator, 1),
    ROW("rank1-animator", 79, 8, Animator, nullptr, rank1_animator, 1),
    ROW("rank2-animator", 80, 8, Animator, nullptr, rank2_animator, 1),
    ROW("rank3-animator", 81, 8, Animator, nullptr, rank3_animator, 1),
    ROW("volume-animator", 82, 8, Animator, nullptr, volume_animator, 1),
    F("direction-angle", 83, 8, "%5.3f", direction_angle, 0),
    F("direction-bleed", 84, 8, "%5.3f", direction_bleed, 0),
    F("direction-color", 85, 8, "%5.3f", direction_color, 0),
    F("direction-depth", 86, 8, "%5.3f", direction_depth, 0),
    F("direction-feature", 87, 8, "%5.3f", direction_feature, 0),
    F("direction-flow", 88, 8, "%5.3f", direction_flow, 0),
    F("direction-grain", 89, 8, "%5.3f", direction_grain, 0),
    F("direction-jitter", 90, 8, "%5.3f", direction_jitter, 0),
    F("direction-opacity", 91, 8, "%5.3f", direction_opacity, 0),
    F("direction-rank", 92, 8, "%5.3f", direction_rank, 0),
    F("direction-resaturation", 93, 8, "%5.3f", direction_resaturation, 0),
    F("direction-size", 94, 8, "%5.3f", direction_size, 0),
    F("direction-volume", 95, 8, "%5.3f", direction_volume, 0),
    F("mouse-pressure", 96, 8, "%5.3f", mouse_pressure, 0),
    F("mouse-tilt", 97, 8, "%5.3f", mouse_tilt, 0),
    F("mouse-bearing", 98, 8, "%5.3f", mouse_bearing, 0),
    F("mouse-wheel", 99, 8, "%5.3f", mouse_wheel, 0),
    F("velocity-bias", 159, 8, "%5.3f", velocity_bias, 1.0),

    ROW("pf-identifier", 100, 9, Text31, nullptr, pf_identifier, 0),
    ROW("pf-res-type", 101, 9, ResType, nullptr, pf_res_type, 0),
    ROW("pf-private-data", 102, 9, HexData, nullptr, pf_private_data, 0),
    ROW("identifier", 103, 9, Text31, nullptr, identifier, 0),
    ROW("res-type", 104, 9, ResType, nullptr, res_type, 0),
    ROW("private-data", 105, 9, HexData, nullptr, private_data, 0),

    ROW("brush-control-flags", 106, 10, BrushControlFlags, nullptr, brush_control_flags, 0),
    ROW("brush-control-flags2", 107, 10, BrushControlFlags2, nullptr, brush_control_flags2, 0),

    {"brush-hash", kAttrBrushHash, 11, BrushAttrKind::Ignored, nullptr, 0, false, 0, 0, 0},
};

// Comes to 161, one more than kBrushAttributeCount: the numbers 0 to 159 have one row each, and
// the end-of-element row has number -1. Loops over the table use this count, while arrays indexed
// by attribute number use the other.
const size_t kBrushAttributeRows = sizeof(kBrushAttributes) / sizeof(kBrushAttributes[0]);

// Answers from an array of row pointers indexed by number, since the table's own order follows the
// file: its first row holds number 143, not number 0. The array starts zeroed, so a number without
// a row would give null.
const BrushAttribute* brush_attribute(short number) {
    static const BrushAttribute* byNumber[kBrushAttributeCount] = {};
    static bool built = false;
    if (!built) {
        // The end-of-element row is left out because its -1 would land before the array. The other
        // numbers must stay below kBrushAttributeCount, the array's length, and must not repeat,
        // or the later row would replace the earlier one. Adding attribute 160 therefore means
        // raising the count as well.
        for (const BrushAttribute& row : kBrushAttributes)
            if (row.number >= 0) byNumber[row.number] = &row;
        built = true;
    }
    if (number < 0 || number >= kBrushAttributeCount) return nullptr;
    return byNumber[number];
}

// The width must equal the size of the record field the kind is used for, since callers copy,
// clear and compare that many bytes at the row's offset. Too large a width would run into the next
// field, and too small a one would leave part of the field untouched. The switch has no default
// case, so a compiler that warns about unhandled enumerators can point out a kind added without a
// width.
size_t brush_attribute_size(BrushAttrKind kind) {
    switch (kind) {
        case BrushAttrKind::Float:
        case BrushAttrKind::Degrees:
        case BrushAttrKind::DabType:
        case BrushAttrKind::Profile:
        case BrushAttrKind::DabFlags:
        case BrushAttrKind::BehaviorFlags:
        case BrushAttrKind::PenControlFlags:
        case BrushAttrKind::BrushControlFlags:
        case BrushAttrKind::BrushControlFlags2:
        case BrushAttrKind::Color:
        case BrushAttrKind::ResType:
            return 4;
        case BrushAttrKind::Short:
        case BrushAttrKind::Count:
        case BrushAttrKind::BrushSource:
        case BrushAttrKind::StrokeType:
        case BrushAttrKind::PenType:
        case BrushAttrKind::LiquidInkType:
        case BrushAttrKind::ZDrawingType:
        case BrushAttrKind::ColorVariability:
        case BrushAttrKind::ZDrawingMask:
            return 2;
        case BrushAttrKind::Bool:
        case BrushAttrKind::CloneType:
        case BrushAttrKind::CloneFlags:
        case BrushAttrKind::Animator:
            return 1;
        case BrushAttrKind::Text63:
            return sizeof(Str63);
        case BrushAttrKind::Text31:
            return sizeof(Str31);
        case BrushAttrKind::HexData:
            return kBrushPrivateDataSize;
        // These kinds have no field. Their rows carry offset 0, which is also the first byte of
        // the record, so the width of 0 is what keeps generic code from touching it.
        case BrushAttrKind::Ignored:
        case BrushAttrKind::EndOfElement:
            break;
    }
    return 0;
}

// Reaches the field by its offset and copies raw bytes, so the row's kind alone decides how the
// default, held as a double, is converted. BrushDefinition::set_defaults calls this for the whole
// table after clearing the record.
void store_brush_attribute_default(BrushDefinition& def, const BrushAttribute& row) {
    char* field = reinterpret_cast<char*>(&def) + row.offset;
    const size_t size = brush_attribute_size(row.kind);
    if (row.kind == BrushAttrKind::Float || row.kind == BrushAttrKind::Degrees) {
        // Degrees rows hold their default in radians, as the record does, so no conversion is
        // made: the 4.712389 of diffuse-direction is 270 degrees.
        const float v = float(row.default_value);
        std::memcpy(field, &v, sizeof v);
    } else if (!brush_attribute_is_number(row.kind)) {
        std::memset(field, 0, size);  // texts, codes and data start empty
    } else {
        // Whole numbers of 1, 2 or 4 bytes, signed or not: the low bytes of the value.
        const UInt32 v = UInt32(SInt64(row.default_value));
        // Going through a signed 64-bit integer keeps negative defaults well defined, where
        // converting a negative double straight to an unsigned type is not. For
        // substitution-table, -1 becomes 0xFFFFFFFF, its low two bytes are 0xFFFF, and a signed
        // short reads them back as -1.
        if (size == 4) std::memcpy(field, &v, 4);
        if (size == 2) {
            // Narrowed into a variable of its own first, so the low half is copied whatever the
            // machine's byte order; two bytes taken straight from v would be the high half on a
            // big-endian one.
            const UInt16 v16 = UInt16(v);
            std::memcpy(field, &v16, 2);
        }
        if (size == 1) field[0] = char(UInt8(v));
    }
}

// Splits the text at the first colon and compares both parts exactly, case included.
// "dab-application-parameters:wet" and plain "wet" both give 33, while "well-parameters:wet" gives
// false, as that group has no such row. With nothing before the colon, the rest is treated as a
// bare name.
bool brush_attribute_number(const std::string& spec, short& number) {
    std::string element, name = spec;
    if (const size_t colon = spec.find(':'); colon != std::string::npos) {
        element = spec.substr(0, colon);
        name = spec.substr(colon + 1);
    }
    int found = 0;
    for (size_t i = 0; i < kBrushAttributeRows; ++i) {
        const BrushAttribute& row = kBrushAttributes[i];
        // The end-of-element row has a name but no usable number, so it must not match. brush-hash
        // does match and gives 133, although its row has no field.
        if (row.name != name || row.number == kAttrEndOfElement) continue;
        if (!element.empty() && (row.group < 0 || row.group >= kBrushGroupCount ||
                                 element != kBrushGroupNames[row.group]))
            continue;
        // Written at each match, so after several matches the result is false but the number holds
        // the last one; with no match it is untouched. Callers should use it only when the result
        // is true.
        number = row.number;
        ++found;
    }
    return found == 1;
}
