// The colour-set window: a floating window over a list whose cells are the current set's
// swatches, each with its name strip under it (a swatch whose entry has colour variability is
// drawn as the noise it paints with). A click picks the swatch's colour and variability, an
// Option-click stores the current colour into it (not while the set is locked), a double click
// renames it. It follows every change of the set. Main thread only.
#pragma once

#include "palettes/panels/ColorSets.h"
#include "platform/core/MacTypes.h"
#include "platform/ui/MacWindows.h"

// The list's columns and rows for n swatches: the set's columns, but never more than fit a
// screen of that width less 16 pixels; at least one of each.
struct ColorSetWindowGrid {
    short columns = 1, rows = 1;
    Point cell{0, 0};  // v the height, h the width
};
ColorSetWindowGrid color_set_window_grid(const ColorSetLayout& layout, long n, short screen_width);

// A pixel of the swatch's noise: the colour with each of its hue, saturation and value moved
// by (2r - 1) x the variability (16.16) for the three r of [0, 1) given, hue wrapping, the
// others held to their range.
UInt32 color_set_noise_pixel(UInt32 colour, const SInt32 variability[3], const double r[3]);

// Shows or hides the window (made on first use); the Window menu's label follows.
void toggle_color_set_window();
bool color_set_window_visible();
WindowRef color_set_window();
// The list rebuilt from the set (every change of the set calls it).
void redo_color_set_window();
// The cell of entry index, local to the window; an empty rectangle when it is not in view.
Rect color_set_window_cell(long index);
// What the interface data keeps of the window: its content (global) and whether it shows; before
// the window is made this run, the place the data kept (not shown). False when there is none.
// The window first opens at the place kept, when that lies on the screen.
bool color_set_window_place(Rect* content, bool* shown);

// "toggle_color_set_palette" and "color_set_window_visible" installed, and the set's changes
// followed.
void install_color_set_window();
