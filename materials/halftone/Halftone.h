// Halftone paper tiles: one seamlessly repeating tile of a rotated halftone screen as an 8-bit
// threshold map. A rational-tangent screen: an integer cell vector near the requested period and
// angle, the cell positions of the repeating tile ranked by a spot function, the ranks turned
// into threshold levels.
#pragma once

#include "materials/PaperLibrary.h"
#include "platform/core/MacTypes.h"

struct halftone_description {
    SInt16 spot = 1;
    float angle = 0;       // radians
    float wavelength = 5;  // the screen period in pixels
};

// x and y run from -1 to 1 across one cell.
typedef float (*halftone_spot_proc)(float x, float y);
// Spot functions 1 to 8 (round, rounded, line, diamond, square, circle, ellipse, triangle); null
// for any other index.
halftone_spot_proc halftone_spot_function(SInt16 index);

// The tile's geometry for a wavelength and angle: the cell vector (a, b), the positions of one
// cell N, the common divisor g and the tile side L = N / g.
struct halftone_cell {
    SInt16 a = 1, b = 0;
    long n = 1, g = 1, side = 1;
};
halftone_cell halftone_geometry(float wavelength, float angle);

// The tile as a paper record (22-byte header, side x side threshold bytes), or null. When its
// working storage cannot be had the angle snaps toward a multiple of pi/4 (written back into
// the description) and the tile is built again; at 0 or pi/2 it gives up.
Handle compute_halftone(halftone_description* d, halftone_spot_proc spot);
// The description from the three values and compute_halftone; a spot index outside 1 to 8 gives
// null without an alert, a tile that cannot be built gives null after the memory alert.
Handle make_halftone(float wavelength, float angle, SInt16 spot);
// The description make_halftone used last (its angle as snapped).
const halftone_description& last_halftone();

// Rounds half away from zero, keeping 16 bits.
SInt16 sdrnd(double v);
// The greatest common divisor of the absolute values; gcd(0, b) = |b|.
SInt16 halftone_gcd(SInt16 a, SInt16 b);

// --- Make Paper: a named halftone tile stored in the current paper library

// The settings, kept while the program runs.
extern float texture_wavelength;  // 5.0
extern float texture_angle;       // 0 radians
extern SInt16 texture_spot_index;  // 1

// The dialog, installed by the interface: the proposed name in (a Pascal string) and the chosen
// one out, with the three settings; 1 on OK, 0 on Cancel, -1 when it cannot be shown.
void set_halftone_dialog(int (*ask)(unsigned char* name, float* wavelength, float* angle, SInt16* spot));
// The paper library that cannot take a paper (none open, its volume full or read-only, or its
// file locked) is told with this alert before the dialog.
constexpr short kHalftoneLibraryLockedAlert = kPaperLibraryFullAlert;
// True when a paper was stored (it is then the current paper).
bool do_make_paper_texture();
