// The golden-ratio and layout grid palettes' procedures: the setters their controls call, each
// storing its value into the front document's grid, marking the document changed when the grid
// changed (and then the preset pop-up as matching no preset) and redrawing it; the slider
// variables the sliders are bound to; and the palettes brought in line with the grids.
#pragma once

#include "document/canvas/CompositionGrids.h"

namespace composition_grids {

// Update categories of the two palettes.
enum : short {
    kCatGoldenShown = 440, kCatGoldenPresets = 441, kCatGoldenAdd = 442, kCatGoldenDelete = 443,
    kCatGoldenOrientation = 444, kCatGoldenSize = 445, kCatGoldenAngle = 446, kCatGoldenGridColor = 447,
    kCatGoldenGridOn = 448, kCatGoldenSpiralColor = 449, kCatGoldenSpiralOn = 450, kCatGoldenAxisColor = 451,
    kCatGoldenAxisOn = 452, kCatGoldenOpacity = 453, kCatGoldenLevels = 454,
    kCatLayoutPresets = 455, kCatLayoutAdd = 456, kCatLayoutDelete = 457, kCatLayoutVerticalColor = 458,
    kCatLayoutHorizontalColor = 459, kCatLayoutOpacity = 460, kCatLayoutVertical = 461, kCatLayoutHorizontal = 462,
    kCatLayoutShown = 463, kCatLayoutVerticalOn = 464, kCatLayoutHorizontalOn = 465, kCatLayoutDivSync = 466,
    kCatLayoutSizeSync = 467, kCatLayoutVerticalSize = 468, kCatLayoutHorizontalSize = 469, kCatLayoutAngle = 470
};
// Slider angles: 205888 is π.
constexpr double kAngleUnit = 205888.0;

// What the palettes ask of the program, installed at start-up. Null entries do nothing; without
// a front document the grids are process-wide settings.
struct GridControlServices {
    GoldenGridParam* (*front_golden)() = nullptr;
    LayoutGridParam* (*front_layout)() = nullptr;
    void (*mark_changed)() = nullptr;
    void (*redraw)() = nullptr;
    void (*enable)(short category, bool on) = nullptr;
    void (*send_bool)(short category, bool on) = nullptr;
    void (*send_short)(short category, short value) = nullptr;
    void (*send_fixed)(short category, long value) = nullptr;
};
void install_grid_control_services(const GridControlServices& s);

GoldenGridParam& active_golden_grid();
LayoutGridParam& active_layout_grid();

// The sliders' variables (16.16).
struct GridSliders {
    SInt32 golden_size = 0, golden_angle = 0, golden_opacity = 0, golden_levels = 0;
    SInt32 layout_vertical = 0, layout_horizontal = 0, layout_opacity = 0, layout_vertical_size = 0,
           layout_horizontal_size = 0, layout_angle = 0;
};
GridSliders& grid_sliders();

void set_enable_golden_grid(bool on);
void toggle_enable_golden_grid();
void set_golden_grid_orientation(short value);
void set_golden_grid_size(long v);
void set_golden_grid_angle(long v);
void set_golden_grid_opacity(long v);
void set_golden_grid_levels(long v);
void set_enable_golden_grid_color(bool on);
void set_enable_golden_spiral_color(bool on);
void set_enable_golden_axis_color(bool on);

void set_enable_layout_grid(bool on);
void toggle_enable_layout_grid();
void set_layout_grid_vertdiv(long v);
void set_layout_grid_horzdiv(long v);
void set_layout_grid_vert_size(long v);
void set_layout_grid_horz_size(long v);
void set_layout_grid_opacity(long v);
void set_layout_grid_angle(long v);
void set_enable_layout_vert_color(bool on);
void set_enable_layout_horz_color(bool on);
void set_enable_layout_div_sync(bool on);
void set_enable_layout_size_sync(bool on);

// The palettes brought in line with the front document's grids; reset: no preset chosen.
void refresh_golden_grid_controls(bool reset);
void refresh_layout_grid_controls(bool reset);

// The presets: the chosen one restored over the front document's grid (its visibility kept),
// the grid kept as a new named preset, the chosen one deleted.
void golden_grid_preset_select(short item, const unsigned char* name);
void golden_grid_preset_add();
void golden_grid_preset_del();
void layout_grid_preset_select(short item, const unsigned char* name);
void layout_grid_preset_add();
void layout_grid_preset_del();

// The front document's grid made the defaults (hidden), the palette following.
void reset_golden_grid();
void reset_layout_grid();
// A drag of the grid from one document point to another on a document of that size.
void drag_golden_grid(double dx, double dy, short width, short height);
void drag_layout_grid(double dx, double dy, short width, short height);

}  // namespace composition_grids
