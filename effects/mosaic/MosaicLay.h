// Laying mosaic tiles along a path: quadrilaterals across the path, one after another, with
// random end angles, widths, lengths and grout gaps, each cut back against the tiles already
// there; paths from a pen stroke, from the selection's outline (stroke) and from its shrinking
// outlines (fill); the picture's four edges standing in as tiles (respect edge). Every path
// becomes one undo step and one recorded "lay_tiles" token. Main thread only: the stroke state
// is process-wide and serves one path at a time.
#pragma once

#include <vector>

#include "platform/core/MacTypes.h"

class canvas;
struct frisket;
struct mosaic_tile;

// value × (1 + (r − 0.5) × tolerance) with r from FixRand, all 16.16.
SInt32 randomize(SInt32 value, SInt32 tolerance);

struct mosaic_edge {
    SInt32 x, y;    // point on the path (16.16 picture)
    SInt32 ux, uy;  // unit vector across the path (16.16)
    SInt32 width;   // the edge's length (16.16); 0 at the start makes a triangle
};
// One tile between the two edges, coloured from the current colour, cut against the document's
// tiles and painted; with save it joins the path's tiles. True when a tile was added.
bool lay_tile(canvas* doc, const mosaic_edge& start, const mosaic_edge& end, bool save);
// The tile's outline turned counter-clockwise and its outset made from it widened by grout,
// both with their bounds; false when memory fails (the outset then missing).
bool make_tile_outset(mosaic_tile* t, SInt32 grout);
// Cuts the new tile's outline by the existing tile's outset, keeping the largest piece.
void chop_tile(mosaic_tile* fresh, const mosaic_tile* existing);

void mosaic_first_point(SInt32 x, SInt32 y, SInt32 pressure);
void mosaic_next_point(canvas* doc, SInt32 x, SInt32 y, SInt32 pressure);
// Redraws what is pending; the path's tiles recorded and made one undo step.
void mosaic_stroke_end(canvas* doc);
// The tiles the current path laid so far, in order.
const std::vector<mosaic_tile*>& mosaic_saved_tiles();
// True while the first tile of a mouse stroke is still to come (point start makes it a
// triangle).
extern bool mosaic_first_tile;
// Tiles laid since the tile memory was last tidied (a mouse stroke's end tidies it after many).
extern long mosaic_tilenum;

// Base tile width and height are both above 0: a path can lay tiles.
bool mosaic_sizes_usable();

// The dialog's Stroke Selection and Fill Selection, and one selection path of each. Nothing
// without a selection or when base tile width or height is 0.
void mosaic_stroke_all_selections(canvas* doc);
void mosaic_fill_all_selections(canvas* doc);
void mosaic_stroke_selection(canvas* doc, frisket* f, SInt32 start_offset);
void mosaic_fill_selection(canvas* doc, frisket* f);

// The four edge tiles of the current document: laid when the document has no tiles (a beep
// otherwise), taken out and freed again; forgotten without freeing when the document's tiles
// are gone already.
void turn_on_respect_edge();
void turn_off_respect_edge();
void forget_edge_tiles();
bool is_edge_tile(const mosaic_tile* t);
