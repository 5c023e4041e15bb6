// A variant whose every field holds a value of its own that the file's text forms keep exactly.
#pragma once

#include <cstring>

#include "brushes/BrushDefinition.h"
#include "platform/core/PascalStrings.h"

// Fills a local definition field by field and returns it by value, so a caller can change its copy
// freely. The reals written as plain decimals are sums of powers of two, such as 0.375 = 3/8,
// which a float holds exactly.
inline BrushDefinition sample_variant() {
    BrushDefinition d;
    // Pi / 180 in single precision, so the angles below are stored in radians: 45 degrees becomes
    // about 0.7854. These products are rounded, unlike the fractions around them, so a text form
    // needs enough digits to give back the same float.
    const float kDegree = 0.01745329238474369f;
    d.version_number = 10;
    // Angle brackets, ampersand and quotes have a meaning of their own in XML, so a writer or
    // reader that skips the escaping changes this name.
    CopyCStringToPascal("Sample <Flat> & \"Co\"", d.variant_name, sizeof d.variant_name);
    d.dab_type = 2;
    d.dab_flags = 0x5A;
    d.brush_source = 3;
    d.stroke_type = 12;
    d.pen_type = 34;
    d.liquid_ink_type = 7;
    d.behavior_flags = 0x00600021;
    d.pen_control_flags = 0x303;
    d.radius = 20.0f;
    d.min_radius_fraction = 0.25f;
    d.radius_log = 1.5f;
    d.base_angle = 45.0f * kDegree;
    d.delta_angle = -30.0f * kDegree;
    d.min_angle = 12.5f * kDegree;
    d.thinness = 0.375f;
    d.min_x_squeeze = 0.5f;
    d.min_y_squeeze = 0.625f;
    d.max_x_squeeze = 0.75f;
    d.max_y_squeeze = 0.875f;
    d.squeeze_log = 1.25f;
    d.transition_start = 0.125f;
    d.transition_finish = 1.5f;
    d.spread = 33.5f;
    d.feature_size = 4.5f;
    d.min_feature_size = 0.25f;
    d.use_feature_map = true;
    d.min_feature_map = 0.5f;
    d.max_feature_map = 18.5f;
    d.min_feature_rad = 2.25f;
    d.max_feature_rad = 90.5f;
    d.profile = 11;
    d.oil_profile = 4;
    d.wet_fringe = 0.625f;
    d.factor = 1.125f;
    d.rand_rad = 0.75f;
    d.speckle_scale = 7.5f;
    d.scale_size = 0.75f;
    d.bristle_fraction = 0.5f;
    d.random_size = 0.25f;
    d.bristle_random_size = 0.125f;
    d.opacity = 0.875f;
    d.grain = 0.375f;
    d.min_grain = 0.125f;
    d.max_grain = 0.625f;
    d.z_drawing_type = 4;
    d.z_drawing_mask = 0xB;
    d.depth = 0.5f;
    d.smoothing = 0.25f;
    d.plow = 0.75f;
    d.wet = true;
    d.diffuse_accurate = false;
    d.post_diffuse = 7;
    d.smoothness = 0.125f;
    d.volume = 1.5f;
    d.min_volume = 0.25f;
    d.random_volume = 0.5f;
    d.bristle_random_volume = 0.375f;
    d.wetness = 42.5f;
    d.pickup = 0.25f;
    d.dry_rate = 0.125f;
    d.evaporation_threshold = 0.75f;
    d.diffusion_amount = 1.25f;
    d.capillary_factor = 0.125f;
    d.grain_soak_in = 0.5f;
    d.diffuse_direction = 90.0f * kDegree;
    d.diffuse_direction_amount = 0.25f;
    d.delayed_diffuse = false;
    d.oil_load = 0.5f;
    d.oil_viscosity = 0.25f;
    d.oil_blend = 0.75f;
    d.oil_bristling = 0.5f;
    d.oil_clumpiness = 0.125f;
    d.oil_wetness = 0.625f;
    d.oil_trailoff = 0.375f;
    d.oil_subtractive = false;  // never written
    d.oil_dirty_mode = true;
    d.boost = 0.25f;
    d.advance = 0.125f;
    d.min_advance = 2.5f;
    d.direction = 0;  // never written
    d.continuous_time_deposition = true;
    d.flow = 12.5f;
    d.min_flow = 3.5f;
    d.jitter = 0.5f;
    d.damping = 0.25f;
    d.ncubicintermediates = -3;
    d.njitter = 12;
    d.jitter_strokes = true;
    d.pressure_radius = true;
    d.contact_angle = 22.5f;
    d.bristle_scale = 0.75f;
    d.turn = 0.25f;
    d.color_variability_type = 3;
    d.h_jitter = 0.125f;
    d.s_jitter = 0.25f;
    d.v_jitter = 0.375f;
    d.foreground_color = 0x00FF8001;
    d.background_color = 0x00102030;
    d.clone_sample = true;
    d.clone_jitter_amount = 25;
    d.clone_jitter_time_threshold = 9;
    d.clone_type = 7;
    d.clone_flags = 5;
    d.resat = 0.5f;
    d.bleed = 0.25f;
    d.resat_taper_dist = 123.5f;
    d.tapering_resat = true;
    // The pointers let one loop fill the fields. An entry's place here decides its value, and the
    // loop's bound of 15 has to match the number of entries.
    SInt8* animators[] = {&d.radius_animator, &d.angle_animator,      &d.feature_size_animator,
                          &d.flow_animator,   &d.jitter_animator,     &d.opacity_animator,
                          &d.grain_animator,  &d.graduation_animator, &d.bleed_animator,
                          &d.resat_animator,  &d.depth_animator,      &d.rank1_animator,
                          &d.rank2_animator,  &d.rank3_animator,      &d.volume_animator};
    // Values stay within 1 to 11: index 0 gives 1, 1 gives 5, 2 gives 9 and 3 gives 1 + 12 % 11 =
    // 2. Since 4 and 11 share no factor, the first eleven differ; the last four repeat the first
    // four.
    for (int i = 0; i < 15; ++i) *animators[i] = SInt8(1 + (i * 4) % 11);
    d.mouse_pressure = 0.75f;
    d.mouse_tilt = 0.125f;
    d.mouse_bearing = 0.5f;
    d.mouse_wheel = 0.25f;
    d.velocity_bias = 1.5f;
    CopyCStringToPascal("floater", d.pf_identifier, sizeof d.pf_identifier);
    // Four characters packed into one integer; the escaped apostrophe counts as one of them.
    d.pf_res_type = 'FL\'T';
    for (int i = 0; i < kBrushPrivateDataSize; ++i) d.pf_private_data[i] = UInt8(i * 5 + 1);
    CopyCStringToPascal("brush", d.identifier, sizeof d.identifier);
    // The four characters are B, a backslash, a double quote and H.
    d.res_type = 'B\\"H';
    // Counts down while pf_private_data climbs by 5. The two could agree only where 6 * i equals
    // 249 modulo 256, which an even number cannot, so a mix-up of the two blocks shows at whatever
    // byte is compared.
    for (int i = 0; i < kBrushPrivateDataSize; ++i) d.private_data[i] = UInt8(250 - i);
    // The top bit is set, so the value does not fit a signed 32-bit integer.
    d.brush_control_flags = 0xA5A5A5A5;
    d.brush_control_flags2 = 0x5A5A5A00;
    d.dm_fanness = 0.125f;
    d.dm_roundness = 0.875f;
    d.dm_profile = 0.5f;
    d.dm_length = 2.5f;
    d.dm_rigidity = 0.25f;
    d.dm_friction = 0.75f;
    d.dm_height_min = 0.375f;
    float* directions[] = {&d.direction_angle, &d.direction_bleed,        &d.direction_color,
                           &d.direction_depth, &d.direction_feature,      &d.direction_flow,
                           &d.direction_grain, &d.direction_jitter,       &d.direction_opacity,
                           &d.direction_rank,  &d.direction_resaturation, &d.direction_size,
                           &d.direction_volume};
    // Eighths from 0.125 up to 13 * 0.125 = 1.625, distinct and exact in a float.
    for (int i = 0; i < 13; ++i) *directions[i] = 0.125f * float(i + 1);
    d.substitution_table = 3;
    d.substitution_index = 17;
    return d;
}
