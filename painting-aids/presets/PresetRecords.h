// The records of the preset kinds this subsystem owns, in memory order (the resource flippers
// turn them big-endian in the file), and the settings each kind's packer and unpacker copy.
// The palettes that show these settings come later; until then the settings below are the
// program's copies.
#pragma once

#include <cstddef>

#include "platform/core/MacTypes.h"

#pragma pack(push, 1)
struct UnderpaintStyle {
    double brightness;  // 50 unchanged
    double contrast;    // 50 unchanged
    double hue_shift;
    double saturation;
    double value;
    double smart_blur;
};

struct GoldenGridPreset {
    SInt8 orientation;  // 0-7
    UInt8 pad1;
    double size;   // percent
    double angle;  // radians
    UInt8 grid_shown;
    UInt8 pad19;
    UInt32 grid_color;
    UInt8 spiral_shown;
    UInt8 pad25;
    UInt32 spiral_color;
    UInt8 axis_shown;
    UInt8 pad31;
    UInt32 axis_color;
    double h_offset;
    double v_offset;
    SInt16 opacity;
    SInt16 levels;
};

struct LayoutGridPreset {
    UInt8 counts_equal;
    UInt8 pad1;
    SInt16 columns;
    SInt16 rows;
    UInt8 sizes_equal;
    UInt8 pad7;
    double v_size;
    double h_size;
    double h_offset;
    double v_offset;
    double angle;
    UInt8 v_shown;
    UInt8 pad49;
    UInt32 v_color;
    UInt8 h_shown;
    UInt8 pad55;
    UInt32 h_color;
    SInt16 opacity;
};
#pragma pack(pop)

static_assert(sizeof(UnderpaintStyle) == 48);
static_assert(sizeof(GoldenGridPreset) == 56);
static_assert(offsetof(GoldenGridPreset, h_offset) == 36 && offsetof(GoldenGridPreset, levels) == 54);
static_assert(sizeof(LayoutGridPreset) == 62);
static_assert(offsetof(LayoutGridPreset, v_color) == 50 && offsetof(LayoutGridPreset, opacity) == 60);

// The current settings of each kind.
extern UnderpaintStyle g_underpaint_style;
extern GoldenGridPreset g_golden_grid_settings;
extern LayoutGridPreset g_layout_grid_settings;
UnderpaintStyle default_underpaint_style();

// Settings into a zeroed record of the kind's length and back (the handle holds the record).
void underpaint_style_packer(char** record);
void underpaint_style_unpacker(char** record);
void golden_grid_packer(char** record);
void golden_grid_unpacker(char** record);
void layout_grid_packer(char** record);
void layout_grid_unpacker(char** record);

// A grid's preset record from its settings, and the record's values over the settings (their
// shown flag kept), brought within the palette's ranges.
struct GoldenGridParam;
struct LayoutGridParam;
GoldenGridPreset golden_grid_preset(const GoldenGridParam& g);
void apply_golden_grid_preset(const GoldenGridPreset& p, GoldenGridParam& g);
LayoutGridPreset layout_grid_preset(const LayoutGridParam& g);
void apply_layout_grid_preset(const LayoutGridPreset& p, LayoutGridParam& g);

// What the workspace's presets step starts: each kind's palette start-up. The palettes are not
// there yet: each builds its pop-up when one is registered and counts its runs.
void init_golden_grid_palette();
void update_golden_grid_controls(bool redraw);
void init_layout_grid_palette();
void update_layout_grid_controls(bool redraw);
void InitUnderpaintingStyles();
struct PresetStartCounts {
    int golden = 0, golden_controls = 0, layout = 0, layout_controls = 0, underpainting = 0;
};
const PresetStartCounts& preset_start_counts();
