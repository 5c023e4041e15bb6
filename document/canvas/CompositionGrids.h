// The two composition grids every document carries: the golden-ratio grid (a golden rectangle
// cut into squares, with its spiral and axes) and the layout grid (columns and rows of a
// rotated rectangle). Their settings, the ranges the palettes allow, the native file's records
// taken in and out with every value brought within those ranges, and how the grids follow the
// canvas when it is resized, padded, flipped or rotated.
#pragma once

#include "platform/core/MacTypes.h"

struct RIFF_Golden_Grid;
struct RIFF_Layout_Grid;

constexpr double kGridTwoPi = 6.283185307179586;

// Ranges of the grid palettes' controls; a stored value outside them is brought to the nearest.
constexpr double kGridSizeMin = 1.0, kGridSizeMax = 200.0;  // percent
constexpr SInt16 kGridOpacityMax = 100;                       // percent
constexpr SInt16 kGoldenLevelsMax = 20;
constexpr SInt16 kLayoutDivisionsMax = 50;  // 0 draws no line in that direction

// Points turned about a centre: counter-clockwise on a screen whose y axis points down.
class CRotateHelper {
public:
    void SetRotateAngle(double angle);
    void SetRotateCenter(double x, double y) { cx = x, cy = y; }
    void Rotate(double& x, double& y) const;

private:
    double cosine = 1, sine = 0, cx = 0, cy = 0;
};

struct GoldenGridParam {
    SInt8 orientation = 2;  // even landscape, odd portrait; also the spiral's corner
    double size = 100.0;    // percent of the largest golden rectangle that fits
    double angle = 0.0;     // radians, within 0 … 2π
    UInt8 grid_on = 1;
    UInt32 grid_color = 0x0176BC;
    UInt8 spiral_on = 1;
    UInt32 spiral_color = 0x02993C;
    UInt8 axis_on = 1;
    UInt32 axis_color = 0xE11E2E;
    double offset_x = 0.0, offset_y = 0.0;  // of the centre, in document widths and heights
    SInt16 opacity = 75;
    SInt16 levels = 15;
    UInt8 shown = 0;

    void set_grid_angle(double a);
    // Every value within the palette's ranges; a non-finite size, offset or angle its default.
    void sanitize();
    bool operator==(const GoldenGridParam& o) const;
    bool operator!=(const GoldenGridParam& o) const { return !(*this == o); }
};

struct LayoutGridParam {
    UInt8 divisions_linked = 0;
    SInt16 vertical_divisions = 3, horizontal_divisions = 3;
    UInt8 sizes_linked = 0;
    double vertical_size = 100.0, horizontal_size = 100.0;  // percent of the height and width
    double offset_x = 0.0, offset_y = 0.0;
    double angle = 0.0;
    UInt8 vertical_on = 1;
    UInt32 vertical_color = 0x45398C;
    UInt8 horizontal_on = 1;
    UInt32 horizontal_color = 0x016F3E;
    SInt16 opacity = 100;
    UInt8 shown = 0;

    void set_grid_angle(double a);
    void sanitize();
    bool operator==(const LayoutGridParam& o) const;
    bool operator!=(const LayoutGridParam& o) const { return !(*this == o); }
};

// The native file's records and back; what is read is sanitized.
RIFF_Golden_Grid golden_grid_record(const GoldenGridParam& g);
GoldenGridParam golden_grid_from_record(const RIFF_Golden_Grid& r);
RIFF_Layout_Grid layout_grid_record(const LayoutGridParam& g);
LayoutGridParam layout_grid_from_record(const RIFF_Layout_Grid& r);

// The orientation after a horizontal or vertical flip of the canvas.
SInt8 flipped_golden_orientation(SInt8 orientation, bool horizontal);

// The grids following the canvas (width and height are the canvas's after the change); a grid
// that is not shown is left alone.
void resize_golden_grid(GoldenGridParam& g, short width, short height, short top, short left, short bottom, short right);
void resize_layout_grid(LayoutGridParam& g, short width, short height, short top, short left, short bottom, short right);
void pad_golden_grid(GoldenGridParam& g, short width, short height, short top, short left, short bottom, short right);
void pad_layout_grid(LayoutGridParam& g, short width, short height, short top, short left, short bottom, short right);
void flip_golden_grid(GoldenGridParam& g, bool horizontal);
void flip_layout_grid(LayoutGridParam& g, bool horizontal);
void rotate_golden_grid(GoldenGridParam& g, double angle, short width, short height, short old_width, short old_height);
void rotate_layout_grid(LayoutGridParam& g, double angle, short width, short height, short old_width, short old_height);
