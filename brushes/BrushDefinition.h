// One brush variant: every parameter that decides how the engine paints. A plain value record:
// copied byte for byte, compared field by field, stored in the brush variant file.
#pragma once

#include <cstddef>
#include <iosfwd>

#include "platform/core/MacTypes.h"

struct XML_ParserStruct;
struct TBrushDefinitionParserState;

// Receivers of the parameters in which a brush differs from a stored variant: a 16-bit value, a
// 32-bit (mostly 16.16) value, or a token holding a Pascal string (256 bytes).
typedef void (*ModifiedShortProc)(void* context, short parameter, short value);
typedef void (*ModifiedLongProc)(void* context, short parameter, long value);
typedef void (*ModifiedStringProc)(void* context, short token, unsigned char* string);

enum : SInt16 { kBrushDefinitionFormatVersion = 10 };
enum : int { kBrushPrivateDataSize = 44 };
// The largest radius a brush keeps, in pixels: a dab of it still fits the 16-bit rows and
// columns of a rendered dab.
constexpr float kMaxBrushRadius = 16000.0f;

// pen-control-flags bits that keep the plug-in blocks.
enum : UInt32 {
    kPenControlPluginBrush = 0x100,
    kPenControlPluginFloater = 0x200,
};

// Fields are named by the variant file attribute that carries them (hyphens as underscores).
struct BrushDefinition {
    SInt16 version_number;
    Str63 variant_name;
    SInt32 dab_type;
    UInt32 dab_flags;
    SInt16 brush_source;
    SInt16 stroke_type;
    SInt16 pen_type;
    SInt16 liquid_ink_type;
    UInt32 behavior_flags;
    UInt32 pen_control_flags;
    float radius;
    float min_radius_fraction;
    float radius_log;
    float base_angle;
    float delta_angle;
    float min_angle;
    float thinness;
    float min_x_squeeze;
    float min_y_squeeze;
    float max_x_squeeze;
    float max_y_squeeze;
    float squeeze_log;
    float transition_start;
    float transition_finish;
    float spread;
    float feature_size;
    float min_feature_size;
    Boolean use_feature_map;
    float min_feature_map;
    float max_feature_map;
    float min_feature_rad;
    float max_feature_rad;
    SInt32 profile;
    SInt32 oil_profile;
    float wet_fringe;
    float factor;
    float rand_rad;
    float speckle_scale;
    float scale_size;
    float bristle_fraction;
    float random_size;
    float bristle_random_size;
    float opacity;
    float grain;
    float min_grain;
    float max_grain;
    SInt16 z_drawing_type;
    UInt16 z_drawing_mask;
    float depth;
    float smoothing;
    float plow;
    Boolean wet;
    Boolean diffuse_accurate;
    SInt16 post_diffuse;
    float smoothness;
    float volume;
    float min_volume;
    float random_volume;
    float bristle_random_volume;
    float wetness;
    float pickup;
    float dry_rate;
    float evaporation_threshold;
    float diffusion_amount;
    float capillary_factor;
    float grain_soak_in;
    float diffuse_direction;
    float diffuse_direction_amount;
    Boolean delayed_diffuse;
    float oil_load;
    float oil_viscosity;
    float oil_blend;
    float oil_bristling;
    float oil_clumpiness;
    float oil_wetness;
    float oil_trailoff;
    Boolean oil_subtractive;
    Boolean oil_dirty_mode;
    float boost;
    float advance;
    float min_advance;
    float direction;
    Boolean continuous_time_deposition;
    float flow;
    float min_flow;
    float jitter;
    float damping;
    SInt16 ncubicintermediates;
    SInt16 njitter;
    Boolean jitter_strokes;
    Boolean pressure_radius;
    float contact_angle;
    float bristle_scale;
    float turn;
    SInt16 color_variability_type;
    float h_jitter;
    float s_jitter;
    float v_jitter;
    UInt32 foreground_color;
    UInt32 background_color;
    Boolean clone_sample;
    SInt16 clone_jitter_amount;
    SInt16 clone_jitter_time_threshold;
    UInt8 clone_type;
    UInt8 clone_flags;
    float resat;
    float bleed;
    float resat_taper_dist;
    Boolean tapering_resat;
    SInt8 radius_animator;
    SInt8 angle_animator;
    SInt8 feature_size_animator;
    SInt8 flow_animator;
    SInt8 jitter_animator;
    SInt8 opacity_animator;
    SInt8 grain_animator;
    SInt8 graduation_animator;
    SInt8 bleed_animator;
    SInt8 resat_animator;
    SInt8 depth_animator;
    SInt8 rank1_animator;
    SInt8 rank2_animator;
    SInt8 rank3_animator;
    SInt8 volume_animator;
    float mouse_pressure;
    float mouse_tilt;
    float mouse_bearing;
    float mouse_wheel;
    float velocity_bias;
    Str31 pf_identifier;
    OSType pf_res_type;
    UInt8 pf_private_data[kBrushPrivateDataSize];
    Str31 identifier;
    OSType res_type;
    UInt8 private_data[kBrushPrivateDataSize];
    UInt32 brush_control_flags;
    UInt32 brush_control_flags2;
    float dm_fanness;
    float dm_roundness;
    float dm_profile;
    float dm_length;
    float dm_rigidity;
    float dm_friction;
    float dm_height_min;
    float direction_angle;
    float direction_bleed;
    float direction_color;
    float direction_depth;
    float direction_feature;
    float direction_flow;
    float direction_grain;
    float direction_jitter;
    float direction_opacity;
    float direction_rank;
    float direction_resaturation;
    float direction_size;
    float direction_volume;
    SInt16 substitution_table;
    SInt16 substitution_index;
    // The XML reader's parser while this record is being read; not part of the value.
    XML_ParserStruct* parser;

    // An empty record (radius 0) whose other fields hold the defaults of the variant file.
    BrushDefinition();
    BrushDefinition(const BrushDefinition&) = default;
    BrushDefinition& operator=(const BrushDefinition&) = default;
    ~BrushDefinition() = default;

    // Every field to the value the variant file reader starts from; the parser is kept.
    void set_defaults();

    bool operator!=(const BrushDefinition& other) const;
    bool operator==(const BrushDefinition& other) const { return !(*this != other); }
    // True for an empty record.
    bool operator!() const { return radius == 0.0f; }

    static bool not_equal_floats(float a, float b);

    // Hands every parameter in which this brush differs from reference (the variant as stored)
    // to the procedures, in recording order, with this brush's value. Records and changes
    // nothing itself (BrushModifiedFields.cpp).
    void encode_modified_fields(void* context, const BrushDefinition& reference,
                                ModifiedShortProc short_proc, ModifiedLongProc long_proc,
                                ModifiedStringProc string_proc) const;

    void zero_pcf_plugin_floater();
    void zero_pcf_plugin_brush();

    bool is_computed_brush() const { return dab_type >= 5; }
    // A plug-in method or stroke type.
    bool plugin_brush_is_used() const { return pen_type >= 100 || stroke_type >= 10; }
    // The fields that pick code or tables (dab type, method, stroke type, the substitution
    // table and index) hold values the program knows, and the radius is a real one: a record
    // that came from outside may be used only then.
    bool fields_in_range() const;
    bool is_eraser() const { return dab_type == 4; }
    bool is_digital_wet_brush() const { return pen_type >= 35 && pen_type <= 39; }
    bool is_marker_brush() const { return pen_type == 38 || pen_type == 39; }
    // A method that paints a mask, wherever the stroke goes ("Frisket" to "Linoleum").
    bool is_mask_method() const { return pen_type >= 28 && pen_type <= 33; }
    bool is_liquid_ink_brush() const { return dab_type >= 14 && dab_type <= 18; }
    bool is_water_color_brush() const { return dab_type >= 19 && dab_type <= 23; }
    // Paints only into a watercolour layer: a watercolour method on a plain dab, or a
    // watercolour dab.
    bool is_wet_brush() const {
        return (dab_type < 4 && pen_type >= 22 && pen_type <= 24) || is_water_color_brush();
    }
    // Whether paper grain shows in what the brush paints: the blending dabs never, the oil tool
    // always, other computed dabs only as a rendered dab with pattern opacity, and no method
    // that only covers, erases, clones or wets.
    bool uses_grain() const;
    bool is_bristle_spray_brush() const {
        return dab_type == 8 || dab_type == 17 || dab_type == 22;
    }
    bool is_flat_brush() const { return dab_type_in(0x2108040); }
    bool is_palette_knife() const { return dab_type_in(0x210080); }
    bool is_digital_oil_brush() const { return dab_type_in(0x7000000); }

    // Which features the variant's controls apply to, from its dab type, stroke type, behaviour
    // flags and squeeze. A dab type outside 0..31 is in no mask.
    bool dab_type_in(UInt32 mask) const { return UInt32(dab_type) < 32 && (mask >> dab_type & 1) != 0; }
    bool is_real_bristle_brush() const { return dab_type_in(0x37BC1E0); }
    bool uses_head_rotation() const { return dab_type_in(0x739C0F9); }
    bool is_liquid_ink_bristle_brush() const { return dab_type_in(0x3C000); }
    bool is_water_color_bristle_brush() const { return dab_type_in(0x780000); }
    bool is_computed_bristle_brush() const {
        return dab_type_in(0x1E0) || is_liquid_ink_bristle_brush() || is_water_color_bristle_brush() ||
               dab_type == 24 || dab_type == 25;
    }
    bool uses_airbrush_controls() const { return dab_type_in(0x841F00); }
    bool uses_feature_size() const {
        return (is_computed_brush() && !dab_type_in(0x4003C00)) || is_eraser();
    }
    bool uses_jitter() const { return !dab_type_in(0x4003000); }
    bool uses_resat() const { return stroke_type != 3 && !dab_type_in(0x4000800); }
    bool uses_angle_variance() const { return dab_type != 1 && dab_type != 2 && !is_computed_brush(); }
    bool use_deformable_media() const { return dab_type_in(0x37BC1E0); }
    bool is_deformable_brush() const { return (behavior_flags & 0x400000) != 0 && use_deformable_media(); }
    bool uses_squeeze() const {
        return min_x_squeeze < 1.0f || min_y_squeeze < 1.0f || max_x_squeeze < 1.0f || max_y_squeeze < 1.0f;
    }
    bool uses_hard_media() const { return dab_type_in(0x19); }

    // The variant file (BrushDefinitionXML.cpp).
    std::ostream& save_to_XML(std::ostream& out, bool omit_declaration);
    // True when the whole file was read and is valid; otherwise the record holds its defaults.
    bool open_from_XML(std::istream& in, const char* name);
    // Prepares a read into this record. With a holder, its parser (owned by an enclosing
    // reader) is used and no handlers are installed.
    bool initialize_XML(TBrushDefinitionParserState& state, const char* name,
                        XML_ParserStruct** holder);
    bool validate_XML(TBrushDefinitionParserState& state);
    static bool string_to_sub_element_number(const char* element, short& group);
    bool string_to_attribute_number(const char* attribute, short group, short& number);
    bool set_attribute(short number, const char* text);
    // Reports one reading error as an alert, at the parser's current place.
    void error(short code);

    // Readers of the text forms; each reports its error code and answers false on failure.
    bool string_to_dab_type(SInt32& field, const char* text);
    bool string_to_dab_flags(UInt32& field, const char* text);
    bool string_to_brush_source(SInt16& field, const char* text);
    bool string_to_stroke_type(SInt16& field, const char* text);
    bool string_to_pen_type(SInt16& field, const char* text);
    bool string_to_liquid_ink_type(SInt16& field, const char* text);
    bool string_to_behavior_flags(UInt32& field, const char* text);
    bool string_to_pen_control_flags(UInt32& field, const char* text);
    bool string_to_profile(SInt32& field, const char* text);
    bool string_to_z_drawing_type(SInt16& field, const char* text);
    bool string_to_z_drawing_mask(UInt16& field, const char* text);
    bool string_to_color_variability_type(SInt16& field, const char* text);
    bool string_to_clone_type(UInt8& field, const char* text);
    bool string_to_clone_flags(UInt8& field, const char* text);
    bool string_to_animator(SInt8& field, const char* text);
    bool string_to_brush_control_flags(UInt32& field, const char* text);
    bool string_to_brush_control_flags2(UInt32& field, const char* text);
    bool string_to_color(UInt32& field, const char* text);
    bool string_to_res_type(OSType& field, const char* text);
    bool string_to_hex_data(UInt8* bytes, int count, const char* text);
    bool string_to_short(SInt16& field, const char* text);
    // A count whose valid values are lo..hi: out of range reports error 52 and is clamped.
    bool string_to_count(SInt16& field, const char* text, SInt16 lo, SInt16 hi);
    bool string_to_bool(Boolean& field, const char* text);
    bool string_to_float(float& field, const char* text, bool degrees);
};

// The resaturation taper as its control shows it: the 16.16 logarithm of the dryout distance, or
// 10 (none) while the brush does not taper; a distance of zero or less shows as 0.
Fixed resat_taper_value(const BrushDefinition& brush);

// The plug-in host's answer for a brush whose method is a plug-in's: its current plug-in brush,
// brought up to date with the brush, and that plug-in brush's identifier (a Pascal string);
// false when none is current. Without a host no plug-in brush is current.
typedef bool (*CurrentPluginBrushProc)(const BrushDefinition& brush, unsigned char* identifier);
void install_current_plugin_brush_query(CurrentPluginBrushProc query);
// Asks the installed query; false without one.
bool query_current_plugin_brush(const BrushDefinition& brush, unsigned char* identifier);

// The size control's 16.16 logarithm of the brush's maximum radius; every radius read sets it.
extern SInt32 pdw_max_radius_log;

// A brush record received as bytes (a drag's payload): false, changing nothing, unless it is a
// whole record whose fields are in range; its reader's pointer is cleared.
bool receive_brush_record(void* record, size_t size);
