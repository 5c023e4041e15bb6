#include "painting-aids/presets/PresetRecords.h"

#include <cstring>

#include "painting-aids/presets/PresetResources.h"
#include "platform/core/MacMemory.h"

namespace {

PresetStartCounts g_counts;

GoldenGridPreset default_golden_grid() {
    GoldenGridPreset g;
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

template <typename T>
void pack(char** record, const T& settings) {
    if (record && *record && GetHandleSize(record) >= Size(sizeof settings)) std::memcpy(*record, &settings, sizeof settings);
}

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

void init_golden_grid_palette() {
    ++g_counts.golden;
    build_preset_popup_menu(kGoldenPresetsCategory, kGoldenPresetType, nullptr);
}

void update_golden_grid_controls(bool) { ++g_counts.golden_controls; }

void init_layout_grid_palette() {
    ++g_counts.layout;
    build_preset_popup_menu(kLayoutPresetsCategory, kLayoutPresetType, nullptr);
}

void update_layout_grid_controls(bool) { ++g_counts.layout_controls; }

void InitUnderpaintingStyles() {
    ++g_counts.underpainting;
    set_popup_style(kUnderpaintStyleCategory, kPresetStyleDefault);
    build_preset_popup_menu(kUnderpaintStyleCategory, kUnderpaintPresetType, nullptr);
}

const PresetStartCounts& preset_start_counts() { return g_counts; }
