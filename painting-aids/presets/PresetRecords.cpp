/*
 * Holds the current settings of three preset kinds and copies them byte for byte into and out of
 * resource handles. The packers and unpackers work on the global settings, while the conversion
 * functions work on the records and grid parameters handed to them. To save a live grid, its
 * record therefore has to be put in the matching global before the packer runs; after unpacking,
 * that global has to be applied to the grid. The start-up functions build the pop-ups and count
 * their runs.
 */
#include "painting-aids/presets/PresetRecords.h"

#include <cstring>

#include "document/canvas/CompositionGrids.h"
#include "painting-aids/grids/CompositionGridControls.h"
#include "painting-aids/presets/PresetResources.h"
#include "platform/core/MacMemory.h"

namespace {

PresetStartCounts g_counts;

GoldenGridPreset default_golden_grid() {
    GoldenGridPreset g;
    // Clears the pad bytes too, as pack copies the whole struct into the stored record.
    std::memset(&g, 0, sizeof g);
    g.size = 100;
    g.grid_shown = 1;
    g.grid_color = 0x0000FF;
    g.spiral_shown = 1;
    g.spiral_color = 0xFF0000;
    g.axis_color = 0x00FF00;
    g.opacity = 100;
    g.levels = 5;
    return g;
}

LayoutGridPreset default_layout_grid() {
    LayoutGridPreset l;
    std::memset(&l, 0, sizeof l);
    l.counts_equal = 1;
    l.columns = 3;
    l.rows = 3;
    l.sizes_equal = 1;
    l.v_size = 100.0 / 3;
    l.h_size = 100.0 / 3;
    l.v_shown = 1;
    l.v_color = 0x0000FF;
    l.h_shown = 1;
    l.h_color = 0x0000FF;
    l.opacity = 100;
    return l;
}

// A handle that is null, empty or shorter than the struct is left untouched; the size test keeps
// the copy inside the block.
template <typename T>
void pack(char** record, const T& settings) {
    if (record && *record && GetHandleSize(record) >= Size(sizeof settings)) std::memcpy(*record, &settings, sizeof settings);
}

// With too short a record the settings keep their values. A longer one is accepted and its extra
// bytes ignored, though restore_resource already insists on the exact length.
template <typename T>
void unpack(char** record, T& settings) {
    if (record && *record && GetHandleSize(record) >= Size(sizeof settings)) std::memcpy(&settings, *record, sizeof settings);
}

}  // namespace

UnderpaintStyle default_underpaint_style() { return UnderpaintStyle{50, 50, 0, 0, 0, 0}; }

UnderpaintStyle g_underpaint_style = default_underpaint_style();
GoldenGridPreset g_golden_grid_settings = default_golden_grid();
LayoutGridPreset g_layout_grid_settings = default_layout_grid();

void underpaint_style_packer(char** record) { pack(record, g_underpaint_style); }
void underpaint_style_unpacker(char** record) { unpack(record, g_underpaint_style); }
void golden_grid_packer(char** record) { pack(record, g_golden_grid_settings); }
void golden_grid_unpacker(char** record) { unpack(record, g_golden_grid_settings); }
void layout_grid_packer(char** record) { pack(record, g_layout_grid_settings); }
void layout_grid_unpacker(char** record) { unpack(record, g_layout_grid_settings); }

GoldenGridPreset golden_grid_preset(const GoldenGridParam& g) {
    // Starts from the defaults so that the pad bytes are zero; the settings are then laid over
    // them.
    GoldenGridPreset p = default_golden_grid();
    p.orientation = g.orientation;
    p.size = g.size;
    p.angle = g.angle;
    p.grid_shown = g.grid_on, p.grid_color = g.grid_color;
    p.spiral_shown = g.spiral_on, p.spiral_color = g.spiral_color;
    p.axis_shown = g.axis_on, p.axis_color = g.axis_color;
    p.h_offset = g.offset_x, p.v_offset = g.offset_y;
    p.opacity = g.opacity, p.levels = g.levels;
    return p;
}

void apply_golden_grid_preset(const GoldenGridPreset& p, GoldenGridParam& g) {
    g.orientation = p.orientation;
    g.size = p.size;
    g.angle = p.angle;
    g.grid_on = p.grid_shown, g.grid_color = p.grid_color;
    g.spiral_on = p.spiral_shown, g.spiral_color = p.spiral_color;
    g.axis_on = p.axis_shown, g.axis_color = p.axis_color;
    g.offset_x = p.h_offset, g.offset_y = p.v_offset;
    g.opacity = p.opacity, g.levels = p.levels;
    // Runs last, since a stored record may hold values outside the palette's ranges and sanitize
    // has to see the complete set.
    g.sanitize();
}

LayoutGridPreset layout_grid_preset(const LayoutGridParam& g) {
    LayoutGridPreset p = default_layout_grid();
    p.counts_equal = g.divisions_linked;
    // Columns pair with vertical_divisions and rows with horizontal_divisions;
    // apply_layout_grid_preset has to keep the same pairing, or a saved grid would come back with
    // the two exchanged.
    p.columns = g.vertical_divisions, p.rows = g.horizontal_divisions;
    p.sizes_equal = g.sizes_linked;
    p.v_size = g.vertical_size, p.h_size = g.horizontal_size;
    p.h_offset = g.offset_x, p.v_offset = g.offset_y;
    p.angle = g.angle;
    p.v_shown = g.vertical_on, p.v_color = g.vertical_color;
    p.h_shown = g.horizontal_on, p.h_color = g.horizontal_color;
    p.opacity = g.opacity;
    return p;
}

void apply_layout_grid_preset(const LayoutGridPreset& p, LayoutGridParam& g) {
    g.divisions_linked = p.counts_equal;
    g.vertical_divisions = p.columns, g.horizontal_divisions = p.rows;
    g.sizes_linked = p.sizes_equal;
    g.vertical_size = p.v_size, g.horizontal_size = p.h_size;
    g.offset_x = p.h_offset, g.offset_y = p.v_offset;
    g.angle = p.angle;
    g.vertical_on = p.v_shown, g.vertical_color = p.v_color;
    g.horizontal_on = p.h_shown, g.horizontal_color = p.h_color;
    g.opacity = p.opacity;
    g.sanitize();
}

void init_golden_grid_palette() {
    ++g_counts.golden;
    build_preset_popup_menu(kGoldenPresetsCategory, kGoldenPresetType, nullptr);
}

void update_golden_grid_controls(bool reset) {
    ++g_counts.golden_controls;
    composition_grids::refresh_golden_grid_controls(reset);
}

void init_layout_grid_palette() {
    ++g_counts.layout;
    build_preset_popup_menu(kLayoutPresetsCategory, kLayoutPresetType, nullptr);
}

void update_layout_grid_controls(bool reset) {
    ++g_counts.layout_controls;
    composition_grids::refresh_layout_grid_controls(reset);
}

void InitUnderpaintingStyles() {
    ++g_counts.underpainting;
    // Set before the menu is built, because build_preset_popup_menu reads the style to decide
    // whether a fixed first item comes ahead of the presets.
    set_popup_style(kUnderpaintStyleCategory, kPresetStyleDefault);
    build_preset_popup_menu(kUnderpaintStyleCategory, kUnderpaintPresetType, nullptr);
}

// Returns the live counters, so a reference kept by the caller shows later runs.
const PresetStartCounts& preset_start_counts() { return g_counts; }
