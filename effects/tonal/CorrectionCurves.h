// The tone curves of Correct Colors (red, green, blue and a master curve), the four generators
// that write them (a brightness/contrast function, a smooth drag, a freehand pencil and a
// five-handle spline), the automatic black and white points taken from the image, and their
// composition into the transfer tables. Also the silent brightness/contrast of auto-painting.
#pragma once

#include "platform/core/MacTypes.h"

struct cc_rec {
    SInt16 curve_brightness = 50;  // 0..100, 50 neutral: the brightness/contrast generator's inputs
    SInt16 curve_contrast = 50;
    SInt16 handle_offset[5] = {0, 0, 0, 0, 0};  // -100..100 at levels 0, 64, 128, 192, 255
    SInt32 fine_curve[256] = {};   // 16.16 fractions of full scale; a drag may leave 0..1
    SInt16 level_curve[256] = {};  // always 0..255: what is shown, composed and compared
};

enum : short { kCurveRed = 0, kCurveGreen = 1, kCurveBlue = 2, kCurveMaster = 3 };
// The four records being edited (owned by the caller for the length of its run).
extern cc_rec* curves[4];
// Packed 0xRRGGBB points; black 0 and white 0xFFFFFF at start.
extern UInt32 black_point, white_point;
// Half the window a drag changes, in levels (1..256; 128 at start).
extern short moving_radius;
// The changed flag of the pencil.
extern bool freehandchanged;

// Called when a curve was made the identity (the dialog redraws and updates its sliders).
extern void (*curve_reset_hook)(cc_rec* curve);

void set_unit_curve(cc_rec* curve);
// The four records the identity and the tables' flag set (when a document is open).
void init_cc_file();
// Every curve the identity, composed, and no drag going on.
void reset_to_normal();

// From curve_brightness and curve_contrast.
void set_bc_curve(cc_rec* curve);

// A drag: grabbed at level xval of curves[index]; then every displacement (16.16 of full scale)
// moves the grabbed level by that much, fading smoothly to nothing at the window's edges.
void save_moving_curve(short index, cc_rec* curve, short xval);
void distort_curve(Fixed ydelta);
void end_moving_curve();
bool curve_moving();
// The window the last grab changes.
void moving_window(short* first, short* last);

// The pencil: a spot (level, output) and a line between two (level, output) points.
void freehandspot(cc_rec* curve, short level, short output);
void cc_pencil_line(cc_rec* curve, short x0, short y0, short x1, short y1);

// The spline through the five handles, for curve which (0..2) or for all three colour curves
// when which is negative; never the master curve.
void advanced_update(short which);

// The tables from the curves: a colour curve first, the master after it; alpha the master alone.
void comp_screen_transfer();
// unity_transfer from the four level curves.
void test_unity_transfer();

// black_point and white_point per channel from the current document's target (the selection's
// shape not considered). False when there is no target or no memory (alert shown).
bool auto_black_white_set();
// The red, green and blue curves as the ramps the two points give, then composed.
void draw_black_white_points();

// Silent brightness and contrast in curve units (0..100, 50 neutral) for auto-painting: no
// undo, no progress, nothing recorded, the display untouched.
void do_brightness_contrast(short brightness, short contrast);
// The curve the silent call and the dialog's sliders write (the master curve when none chosen).
extern short cc_color_mode;
