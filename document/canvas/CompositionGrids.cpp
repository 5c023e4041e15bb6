/*
 * Keeps the golden and layout composition grids in range, converts them to and from their file
 * records, and makes them follow changes of the canvas. Centres are stored as fractions of the
 * canvas measured from its middle, and sizes as percentages of its width or height, so each change
 * of canvas size needs them recomputed to stay on the same pixels. The width and height passed in
 * are those after the change; the old size is derived from the sides added or passed beside them.
 * Functions that follow the canvas leave a hidden grid untouched, and records read back pass
 * through sanitize.
 */
#include "document/canvas/CompositionGrids.h"

#include <algorithm>
#include <cmath>

#include "document/canvas/Canvas.h"

namespace {

double finite_or(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

double kept_angle(double a) {
    if (!std::isfinite(a)) return 0.0;
    a = std::fmod(a, kGridTwoPi);
    if (a < 0) a += kGridTwoPi;
    return a;
}

SInt16 clamp16(long v, long lo, long hi) { return SInt16(std::clamp(v, lo, hi)); }

// The centre's fraction of the canvas after sides were added (or taken, negative).
double padded_offset(double offset, short before, short after, short size) {
    if (size <= 0) return offset;
    // size - before - after is the old size, and offset + 0.5 turns the offset from the middle
    // into a fraction from the edge. With 100 pixels added before a 100-pixel side, offset 0 gives
    // (100 + 100 * 0.5) / 200 - 0.5 = 0.25: pixel 50 is now pixel 150 of 200.
    return (before + double(short(size - before - after)) * (offset + 0.5)) / size - 0.5;
}

// Keeps the length in pixels by taking the percentage of the old size and expressing it in the new
// one. With 100 pixels added to a side of 100, 50 percent becomes 100 * 50 / 200 = 25 percent,
// still 50 pixels.
double resized(double percent, short size, short a, short b) {
    if (size <= 0) return percent;
    return double(short(size - a - b)) * percent / 100.0 * 100.0 / size;
}

template <typename G>
void rotate_centre(G& g, double angle, short width, short height, short old_width, short old_height) {
    // Half the growth on each axis moves the old canvas's middle to the middle of the new one; it
    // is negative where the canvas shrinks.
    const short dx = short((width - old_width) / 2), dy = short((height - old_height) / 2);
    // The turn is done in old-canvas pixels, since fractions of unequal sides would distort it.
    // For a quarter turn from 200 by 100 to 100 by 200, offsets (0.25, 0) are the point (150, 50),
    // which turns about (100, 50) to (100, 0), shifts by (-50, 50) to (50, 50) and ends as offsets
    // (0, -0.25).
    double x = (g.offset_x + 0.5) * old_width, y = (g.offset_y + 0.5) * old_height;
    CRotateHelper r;
    r.SetRotateAngle(angle);
    r.SetRotateCenter(0.5 * old_width, 0.5 * old_height);
    r.Rotate(x, y);
    x += dx, y += dy;
    if (width > 0) g.offset_x = x / width - 0.5;
    if (height > 0) g.offset_y = y / height - 0.5;
}

}  // namespace

void CRotateHelper::SetRotateAngle(double angle) {
    cosine = std::cos(angle);
    sine = std::sin(angle);
}

void CRotateHelper::Rotate(double& x, double& y) const {
    // Both differences are taken before x is overwritten, because y needs the old x as well. With
    // y growing downwards, a positive angle turns counterclockwise.
    const double dx = x - cx, dy = y - cy;
    x = cx + dx * cosine + dy * sine;
    y = cy - dx * sine + dy * cosine;
}

void GoldenGridParam::set_grid_angle(double a) { angle = kept_angle(a); }

void GoldenGridParam::sanitize() {
    const GoldenGridParam d;
    if (orientation < 0 || orientation > 7) orientation = d.orientation;
    // finite_or has to come before the clamp: NaN compares false with both limits and would pass
    // through std::clamp unchanged.
    size = std::clamp(finite_or(size, d.size), kGridSizeMin, kGridSizeMax);
    set_grid_angle(angle);
    offset_x = finite_or(offset_x, d.offset_x);
    offset_y = finite_or(offset_y, d.offset_y);
    opacity = clamp16(opacity, 0, kGridOpacityMax);
    levels = clamp16(levels, 0, kGoldenLevelsMax);
    grid_color &= 0xFFFFFF, spiral_color &= 0xFFFFFF, axis_color &= 0xFFFFFF;
    // Flags are reduced to 0 or 1 because operator== compares their raw values, and 1 and 2 would
    // otherwise differ though both mean on.
    grid_on = grid_on != 0, spiral_on = spiral_on != 0, axis_on = axis_on != 0, shown = shown != 0;
}

// The doubles are compared exactly, so the smallest change counts as a difference. A new setting
// has to be added here, in sanitize and in both record conversions to be kept and noticed.
bool GoldenGridParam::operator==(const GoldenGridParam& o) const {
    return orientation == o.orientation && size == o.size && angle == o.angle && grid_on == o.grid_on &&
           grid_color == o.grid_color && spiral_on == o.spiral_on && spiral_color == o.spiral_color &&
           axis_on == o.axis_on && axis_color == o.axis_color && offset_x == o.offset_x && offset_y == o.offset_y &&
           opacity == o.opacity && levels == o.levels && shown == o.shown;
}

void LayoutGridParam::set_grid_angle(double a) { angle = kept_angle(a); }

void LayoutGridParam::sanitize() {
    const LayoutGridParam d;
    vertical_divisions = clamp16(vertical_divisions, 0, kLayoutDivisionsMax);
    horizontal_divisions = clamp16(horizontal_divisions, 0, kLayoutDivisionsMax);
    vertical_size = std::clamp(finite_or(vertical_size, d.vertical_size), kGridSizeMin, kGridSizeMax);
    horizontal_size = std::clamp(finite_or(horizontal_size, d.horizontal_size), kGridSizeMin, kGridSizeMax);
    offset_x = finite_or(offset_x, d.offset_x);
    offset_y = finite_or(offset_y, d.offset_y);
    set_grid_angle(angle);
    opacity = clamp16(opacity, 0, kGridOpacityMax);
    vertical_color &= 0xFFFFFF, horizontal_color &= 0xFFFFFF;
    divisions_linked = divisions_linked != 0, sizes_linked = sizes_linked != 0;
    vertical_on = vertical_on != 0, horizontal_on = horizontal_on != 0, shown = shown != 0;
}

bool LayoutGridParam::operator==(const LayoutGridParam& o) const {
    return divisions_linked == o.divisions_linked && vertical_divisions == o.vertical_divisions &&
           horizontal_divisions == o.horizontal_divisions && sizes_linked == o.sizes_linked &&
           vertical_size == o.vertical_size && horizontal_size == o.horizontal_size && offset_x == o.offset_x &&
           offset_y == o.offset_y && angle == o.angle && vertical_on == o.vertical_on &&
           vertical_color == o.vertical_color && horizontal_on == o.horizontal_on &&
           horizontal_color == o.horizontal_color && opacity == o.opacity && shown == o.shown;
}

// The slots are the native file's layout, so their order may not change without
// golden_grid_from_record, and files already saved, being read wrongly.
RIFF_Golden_Grid golden_grid_record(const GoldenGridParam& g) {
    RIFF_Golden_Grid r;
    r.words[0] = g.shown;
    r.words[1] = g.orientation;
    r.reals[0] = g.size;
    r.reals[1] = g.angle;
    r.values[0] = g.grid_on, r.values[1] = SInt32(g.grid_color);
    r.values[2] = g.spiral_on, r.values[3] = SInt32(g.spiral_color);
    r.values[4] = g.axis_on, r.values[5] = SInt32(g.axis_color);
    r.positions[0] = g.offset_x, r.positions[1] = g.offset_y;
    r.shorts[0] = g.opacity, r.shorts[1] = g.levels;
    return r;
}

GoldenGridParam golden_grid_from_record(const RIFF_Golden_Grid& r) {
    GoldenGridParam g;
    g.shown = r.words[0] != 0;
    // An orientation outside 0 … 7 is the default's (sanitize), never a narrowed other value.
    g.orientation = r.words[1] >= 0 && r.words[1] <= 7 ? SInt8(r.words[1]) : SInt8(-1);
    g.size = r.reals[0];
    g.angle = r.reals[1];
    g.grid_on = UInt8(r.values[0]), g.grid_color = UInt32(r.values[1]);
    g.spiral_on = UInt8(r.values[2]), g.spiral_color = UInt32(r.values[3]);
    g.axis_on = UInt8(r.values[4]), g.axis_color = UInt32(r.values[5]);
    g.offset_x = r.positions[0], g.offset_y = r.positions[1];
    g.opacity = r.shorts[0], g.levels = r.shorts[1];
    // The fields above are taken over raw; sanitize is what turns the -1 orientation into the
    // default and limits the rest.
    g.sanitize();
    return g;
}

// Several slots hold something other than their names suggest: colour carries divisions_linked,
// host_word carries sizes_linked and flag carries the opacity. layout_grid_from_record reads them
// back by the same mapping.
RIFF_Layout_Grid layout_grid_record(const LayoutGridParam& g) {
    RIFF_Layout_Grid r;
    r.word = g.shown;
    r.shorts[0] = g.vertical_divisions, r.shorts[1] = g.horizontal_divisions;
    r.colour = g.divisions_linked;
    r.host_word = g.sizes_linked;
    r.measures[0] = g.vertical_size, r.measures[1] = g.horizontal_size;
    r.measures[2] = g.offset_x, r.measures[3] = g.offset_y, r.measures[4] = g.angle;
    r.values[0] = g.vertical_on, r.values[1] = SInt32(g.vertical_color);
    r.values[2] = g.horizontal_on, r.values[3] = SInt32(g.horizontal_color);
    r.flag = g.opacity;
    return r;
}

LayoutGridParam layout_grid_from_record(const RIFF_Layout_Grid& r) {
    LayoutGridParam g;
    g.shown = r.word != 0;
    g.vertical_divisions = r.shorts[0], g.horizontal_divisions = r.shorts[1];
    g.divisions_linked = UInt8(r.colour);
    g.sizes_linked = UInt8(r.host_word);
    g.vertical_size = r.measures[0], g.horizontal_size = r.measures[1];
    g.offset_x = r.measures[2], g.offset_y = r.measures[3], g.angle = r.measures[4];
    g.vertical_on = UInt8(r.values[0]), g.vertical_color = UInt32(r.values[1]);
    g.horizontal_on = UInt8(r.values[2]), g.horizontal_color = UInt32(r.values[3]);
    g.opacity = r.flag;
    g.sanitize();
    return g;
}

// Each table is its own inverse, so flipping twice restores the orientation: 1 goes to 5
// horizontally and to 7 vertically, and both go back to 1. The lowest bit never changes, so
// resize_golden_grid keeps measuring the size against the same side. A value outside 0 to 7 is
// returned as it is.
SInt8 flipped_golden_orientation(SInt8 o, bool horizontal) {
    static const SInt8 kHorizontal[8] = {4, 5, 6, 7, 0, 1, 2, 3};
    static const SInt8 kVertical[8] = {6, 7, 4, 5, 2, 3, 0, 1};
    if (o < 0 || o > 7) return o;
    return horizontal ? kHorizontal[o] : kVertical[o];
}

void resize_golden_grid(GoldenGridParam& g, short width, short height, short top, short left, short bottom,
                        short right) {
    if (!g.shown) return;
    // An odd orientation has its size as a percentage of the height, an even one of the width, so
    // only the sides added on that axis matter.
    g.size = g.orientation & 1 ? resized(g.size, height, top, bottom) : resized(g.size, width, left, right);
}

void resize_layout_grid(LayoutGridParam& g, short width, short height, short top, short left, short bottom,
                        short right) {
    if (!g.shown) return;
    g.vertical_size = resized(g.vertical_size, height, top, bottom);
    g.horizontal_size = resized(g.horizontal_size, width, left, right);
    // Linked sizes must be equal, and adding sides on one axis only can separate them. Widening
    // 100 by 100 to 200 by 100 leaves a vertical 50 percent but makes the horizontal one 25, so
    // the link is dropped.
    if (g.sizes_linked && g.vertical_size != g.horizontal_size) g.sizes_linked = 0;
}

void pad_golden_grid(GoldenGridParam& g, short width, short height, short top, short left, short bottom, short right) {
    if (!g.shown) return;
    resize_golden_grid(g, width, height, top, left, bottom, right);
    // The size and the centre are worked out independently, so the resize above does not disturb
    // these offsets.
    g.offset_x = padded_offset(g.offset_x, left, right, width);
    g.offset_y = padded_offset(g.offset_y, top, bottom, height);
}

void pad_layout_grid(LayoutGridParam& g, short width, short height, short top, short left, short bottom, short right) {
    if (!g.shown) return;
    resize_layout_grid(g, width, height, top, left, bottom, right);
    g.offset_x = padded_offset(g.offset_x, left, right, width);
    g.offset_y = padded_offset(g.offset_y, top, bottom, height);
}

void flip_golden_grid(GoldenGridParam& g, bool horizontal) {
    if (!g.shown) return;
    // Offsets are measured from the middle, so a mirror only changes the sign on its axis: 0.25
    // becomes -0.25.
    if (horizontal)
        g.offset_x = -g.offset_x;
    else
        g.offset_y = -g.offset_y;
    g.orientation = flipped_golden_orientation(g.orientation, horizontal);
    // A mirror turns a rotated grid the other way.
    g.set_grid_angle(-g.angle);
}

void flip_layout_grid(LayoutGridParam& g, bool horizontal) {
    if (!g.shown) return;
    if (horizontal)
        g.offset_x = -g.offset_x;
    else
        g.offset_y = -g.offset_y;
    // The negated angle comes back positive through kept_angle: 0.5 is stored as kGridTwoPi - 0.5.
    g.set_grid_angle(-g.angle);
}

namespace {
// The grid turned with the canvas: its centre about the old canvas's, its size kept in pixels.
template <typename G>
void rotate_grid(G& g, double angle, short width, short height, short old_width, short old_height,
                 void (*resize)(G&, short, short, short, short, short, short)) {
    if (!g.shown) return;
    rotate_centre(g, angle, width, height, old_width, old_height);
    const short dx = short((width - old_width) / 2), dy = short((height - old_height) / 2);
    // The growth is split evenly over opposite sides, so resize finds the old size as the new one
    // less twice the half. For a width going from 200 to 100, dx is -50 and 25 percent becomes 200
    // * 25 / 100 = 50 percent, 50 pixels both times.
    resize(g, width, height, dy, dx, dy, dx);
    g.set_grid_angle(g.angle + angle);
}
}  // namespace

void rotate_golden_grid(GoldenGridParam& g, double angle, short width, short height, short old_width,
                        short old_height) {
    // The grid's own resize function is passed in because the two kinds store their sizes
    // differently; the rest of the turn is shared.
    rotate_grid(g, angle, width, height, old_width, old_height, resize_golden_grid);
}

void rotate_layout_grid(LayoutGridParam& g, double angle, short width, short height, short old_width,
                        short old_height) {
    rotate_grid(g, angle, width, height, old_width, old_height, resize_layout_grid);
}
