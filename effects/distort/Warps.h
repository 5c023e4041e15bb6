// Quick Warp and Image Warp: distortions in which every output pixel samples the unchanged
// picture, with interpolation, at a position a warp function gives. Quick Warp's five radial
// warps are centred on the whole canvas or layer; Image Warp's vector fields are drawn by
// dragging in its dialog's preview, each pulling the image along its vector, strongest at its
// centre, and the fields compose in the order they were made. Main thread only.
#pragma once

#include <vector>

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

class layer;
class picture;

enum : short { kQuickWarpToken = 221, kImageWarpToken = 113 };

// --- Quick Warp

enum : short { kWarpSphere = 0, kWarpBump = 1, kWarpValley = 2, kWarpSwirl = 3, kWarpRipple = 4 };
// The parameters, kept while the program runs.
extern short refl_functype;
extern double refl_pow, refl_pow_recip, refl_angle_factor;

// The warp on fractions (u, v) of the rectangle, with the parameters above.
void refl_function(double u, double v, double* u_out, double* v_out);
void perform_scaling(bool played_back);
// The dialog's preview of p: the whole rectangle warped, drawn into the visible part's pixels
// (the preview started over p); keep_top keeps each pixel's mask byte.
void quick_warp_preview(picture* p, const Rect& whole, const Rect& visible, bool keep_top);
void rec_quick_warp();
bool proc_quick_warp(short mode, session_channel* c, token_header* h, char** text, bool);

// --- Image Warp

// One vector field; falloff 0 linear, 1 smooth, 2 spherical.
struct warp_field {
    short type = 1;
    double x = 0, y = 0, radius = 0, radius_sq = 0, inv_radius = 0, inv_radius_sq = 0, dx = 0, dy = 0;
};
extern std::vector<warp_field> fields;  // in the order they were made
extern short vfield_func;               // type of new fields
extern double field_amount;             // strength of new fields, 0.001 .. 1
// Field space of the target: x from field_xoff to field_xmax, y upward from field_yoff to
// field_ymax.
extern double field_xoff, field_xmax, field_yoff, field_ymax, field_d_width, field_d_height;

// A field's displacement at a point; false outside it.
bool field_vector_function(const warp_field& f, double x, double y, double* dx, double* dy);
// The point moved by every field in order; false when none touched it.
bool total_vector_transform(double x, double y, double* x_out, double* y_out);
// A field from 2.30 values (value × 2^30), r², 1/r and 1/r² derived.
warp_field pack_field(SInt32 x, SInt32 y, SInt32 dx, SInt32 dy, SInt32 radius);
// A value as 2.30: truncated, and held inside what 2.30 can hold (just under 2 at most, -2 at
// least).
SInt32 to_two_thirty(double v);
// Field space for a target of ncols × nrows (the played-back form).
void set_field_space(short ncols, short nrows);
// A field made as a drag in picture pixels from (h0, v0) to (h1, v1) of a target of
// ncols × nrows at amount; false for a drag of no length.
bool field_from_drag(double h0, double v0, double h1, double v1, short ncols, short nrows, double amount,
                     short type, warp_field* out);

// While a field is dragged in the preview, the circle of the reach it will have: centred on
// the pointer, of radius the drag's length over the amount, in preview pixels.
Rect field_drag_circle(Point press, Point now, double amount);
// The circle drawn with a grey exclusive-or pen into the current port: drawn again, it is gone.
void draw_field_drag_circle(const Rect& circle);

void field_dialog(bool played_back);
// The dialog's preview of p: the whole rectangle (field space set over it) moved by the fields,
// fitted into the visible part's pixels with white around it.
void image_warp_preview(picture* p, const Rect& whole, const Rect& visible, bool canvas_target);
void rec_image_warp();
bool proc_image_warp(short mode, session_channel* c, token_header* h, char** text, bool);

// A layer's pixels as they are before its rows change, which a warp samples; null, after the
// memory alert, when the copy cannot be had. dispose_picture_scrap ends it.
layer* copy_of_layer(picture* target);

// Their script handlers.
void install_warps();
