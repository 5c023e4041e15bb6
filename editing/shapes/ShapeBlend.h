// Blending: a number of steps between two or more selected shapes (or groups of shapes) of the
// same structure, each step interpolating the outline, the colours, the opacities and the
// stroke width. The steps of each pair are gathered in a new group placed beside the pair.
// Optionally both outlines first get matching points at equal fractions of their length and
// start at their lowest point, so that unlike outlines still turn smoothly into each other.
#pragma once

#include "document/layers/Cruiser.h"
#include "scripts/registry/ScriptRegistry.h"

class canvas;
class shape;

constexpr short kBlendToken = 209;
constexpr short kBlendDialog = 303;

// The settings, kept for the run; the dialog and the script change them.
struct BlendSettings {
    short count = 10;          // steps, 1-100
    double perspective = 1.0;  // 0.01-100, 1 spaces the steps evenly
    short ramp = 1;            // 1 linear, 2 ease in, 3 ease out, 4 ease in and out
    short color_space = 1;     // 1 RGB, 2 HSV with the hue rising, 3 with the hue falling
    bool arc_length = true;    // matching points by arc length first
    bool align_starts = true;  // closed outlines start at their lowest point first
};
BlendSettings& blend_settings();

// 0 when the document's selection can be blended; 1 no document or fewer than two selected
// layers; 2 the selected layers differ in structure (or, without arc-length matching, in
// their numbers of points).
short tween_legal(canvas* doc);
// The command: the test, the dialog, the blend and its token; the refusal code, else 0.
short tweenloop(canvas* doc);
// The dialog; true with OK (the settings stored).
bool tween_dlog(canvas* doc);
// Blends every consecutive pair of the selected layers, as one undo step.
void tweenproc(canvas* doc);
// The group of steps from first toward second, or null when memory runs out.
cruiser_group* tween(cruiser* first, cruiser* second);

// The pieces, in 16.16 weights.
Fixed tween_fraction(double x);
BPoint tween_points(const BPoint& p, const BPoint& q, Fixed w);
UInt16 tween_opacity(UInt16 a, UInt16 b, Fixed w);
UInt32 tween_color(UInt32 a, UInt32 b, Fixed w, short color_space);
bool topologically_similar(const cruiser* a, const cruiser* b);
// Lengths in pixels: of the segment leaving record i, and of the whole own outline.
double arc_length(const shape* s, short i);
double eq_arc_length(const shape* s);
// Inserts a point into segment i at parameter t (16.16); false, unchanged, without memory.
bool add_point(shape* s, short i, Fixed t);
// Both get points at the same fractions of their lengths (groups member by member).
void equalize(cruiser* a, cruiser* b);
// A closed outline made to start at its lowest point (groups member by member).
void orient_top(cruiser* c);

void rec_tween();
bool proc_tween(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
void install_shape_blend_scripts();
