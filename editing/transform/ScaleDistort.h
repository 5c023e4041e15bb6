// The Scale and Distort commands: the selected layers scaled by two percentages, or the current
// layer mapped onto any four corners by a projective map. Image layers are resampled into new
// layers that take the old ones' places in one undo step; shapes have their points moved.
// Recorded and played as "scale_selection" and "distort".
#pragma once

#include "platform/core/MacTypes.h"

class picture;
class layer;
struct session_channel;
struct token_header;

constexpr short kDistortToken = 43, kScaleSelectionToken = 78;
// The percentages a script may give.
constexpr double kSmallestScalePercent = 0.0999, kLargestScalePercent = 1000.0;

// A layer's bounds mapped onto four corners. Corners are the images of the source's top-left,
// top-right, bottom-right and bottom-left, in document pixels.
struct quad {
    double corner[4][2] = {};
    double middle[4][2] = {};  // the images of the top, right, bottom and left edges' middles
    double forward[8] = {};    // a11 a12 a13 a21 a22 a23 a31 a32, from the unit square
    double inverse[9] = {};    // A D G B E H C F I, to source pixels
};

// The coefficients from the corners and a source of w x h pixels.
void calculate_quad(quad& q, double w, double h);
void calculate_quad_midpoints(quad& q);
// Where the point (u, v) of the unit square lands.
void quad_forward(const quad& q, double u, double v, double* x, double* y);

// Scales the selected layers (the kind of the current one decides which) by the percentages in
// one undo step. False with nothing changed when nothing could be scaled, when a new side would
// leave 1 to 32,767 pixels (stop alert 20) or when a plane could not be had (stop alert 249 or 11).
bool perform_scale(float x_percent, float y_percent);
// Maps the current layer onto q's corners, sampling 3 x 3 per pixel when oversampled. False
// with the layer as it was when there is nothing to map, when the corners reach past 32,767
// (stop alert 20) or when memory is short (stop alert 249). The oversampled colour rows are
// shared among threads workers (0: the team WorkerTeam gives), with the same
// values for any number.
bool perform_distort(quad& q, bool oversampled, int threads = 0);

void rec_scale_selection(float x_percent, float y_percent);
void rec_distort(const quad& q, const Rect& source, bool oversampled);
bool proc_scale_selection(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_distort(short mode, session_channel* c, token_header* h, char** text, bool);

void install_scale_and_distort();
