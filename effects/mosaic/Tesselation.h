// The tessellation tool's state and work: sites placed by clicks, strokes and random batches go
// into a Delaunay triangulation over a triangle that holds the picture with a margin; at the
// end every tile of the document goes and one tile is made per triangle or per closed cell,
// with the grout between them. What it does is recorded as the mosaic's own tokens (a start, a
// reset and one "lay_tiles"). Main thread only; one tool at a time.
#pragma once

#include <vector>

#include "effects/mosaic/Subdivision.h"
#include "platform/core/MacTypes.h"

class canvas;

// While the tool is open: its record table, the subdivision, the sites placed, the tile kind
// (1 triangles, 2 cells through circumcentres, 3 cells through centroids), and whether the
// document view draws the overlay.
extern vlr_tab* vortab;
extern Subdivision* vo_s;
extern SInt32 vo_nodes;
extern short vo_local_mode;
extern bool doing_tesselation;

// The triangle holding a picture w by h, counter-clockwise on screen.
void tesselation_bounds(double w, double h, SubPoint corners[3]);

// Opens the tool over doc: a fresh table and subdivision, no sites, kind 3, the shared random
// generator reset (the same batches at every opening); false (nothing kept) when memory fails.
bool tesselation_open(canvas* doc);
// Releases the table and everything in it.
void tesselation_release();

// The actions of the tool's pop-up: 1 clear, 2 random, 3 even random, 4 and 5 denser where the
// clone source is dark or light (nothing without one). sample gives the clone source's colour at
// a 16.16 picture point, or false without one; null reads the clone source itself
// (tesselation_clone_colour).
using CloneSampler = bool (*)(SInt32 x, SInt32 y, UInt32* colour);
void tesselation_action(canvas* doc, short action, CloneSampler sample);
// The clone source picture's colour interpolated at a 16.16 picture point, read from its own
// pixels where the point lies (not through the clone map); false without a clone source.
bool tesselation_clone_colour(SInt32 x, SInt32 y, UInt32* colour);

// One site at a 16.16 picture point: ignored outside the picture; true when it was inserted.
bool delunay_output_point_inner(canvas* doc, SInt32 x, SInt32 y);
// Sites along a stroke of 16.16 picture points, 5 pixels apart; with pairs two sites 4 pixels
// apart across the stroke at each place (the first point of such a stroke places none).
void delunay_first_point(canvas* doc, SInt32 x, SInt32 y, bool pairs);
void delunay_next_point(canvas* doc, SInt32 x, SInt32 y, bool pairs);

// Every tile of doc removed and the tiles of the subdivision made over the grout, as one
// bracket of undo steps; false (after the memory alert) when the mosaic cannot start.
bool tesselation_apply(canvas* doc);
// The tiles of kind made from the subdivision, recorded as one "lay_tiles" and one undo step;
// the count made. A tile takes the clone source picture's pixel at its sample point when the
// brush clones colour and there is a clone source, else the current colour.
long subdivision_to_tiles(canvas* doc, Subdivision* s, short kind);

// The overlay as polylines in picture pixels: every edge for triangles, the cells otherwise.
struct OverlayLine {
    std::vector<SubPoint> points;
    bool closed;
};
std::vector<OverlayLine> tesselation_overlay(Subdivision* s, short kind);
