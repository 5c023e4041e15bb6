// Painting a document's mosaic tiles into its picture: the grout colour first, then every tile
// in its colour through the coverage its outline leaves in the coverage plane, edges fading into
// the grout; painting an area again from the records; the mask of all tiles as a new channel;
// the outlines drawn over the document window; outsets rebuilt. Main thread only.
#pragma once

#include "platform/core/MacTypes.h"

class canvas;
class LmvrEditArea;
struct mosaic_tile;
struct user_mask;

// The coverage plane made when missing and every pixel set to 0xFF000000; false without memory.
bool alloc_td(canvas* doc);
// The mosaic started in doc: coverage plane, picture filled with the grout colour (alpha kept),
// redrawn. False when memory can't be had.
bool init_mosaic(canvas* doc);

// One row of n picture pixels blended with the tile colour by the coverage row (alpha 255 - c):
// full coverage the tile colour, partial a mix with the grout colour, none unchanged. The alpha
// byte of the picture stays.
void blend_tile_row(UInt32* pixels, const UInt32* coverage, long n, UInt32 colour, UInt32 grout);
// Blends the tile over the rows of r from the coverage plane; false when a row buffer can't be
// had (nothing painted).
bool blend_tile_rect(canvas* doc, UInt32 colour, const Rect& r);
// Clears the coverage plane (alpha 255) over r.
void clear_coverage_rect(canvas* doc, const Rect& r);

// Paints one tile within the pixel rectangle r; the rasterizer must be set up for doc. The
// coverage plane is clean over the whole tile afterwards.
void render_tile(canvas* doc, mosaic_tile* tile, const Rect& r);
// Grout over the area given in 16.16 bounds and every tile whose outline meets it painted again;
// with progress the painting reports it.
void rerender_mosaic_rect(canvas* doc, SInt32 left, SInt32 top, SInt32 right, SInt32 bottom, bool progress);
// The whole picture painted again, with progress.
void rerender_mosaic(canvas* doc);

// A new channel of doc holding all its tiles (Render into Mask); alert 591 when it can't be
// made, the channel creator's note when the channel list is full.
void render_tiles_into_friskets(canvas* doc);
// The new channel for it, in the document's mask list; null when it can't be made.
user_mask* create_mosaic_mask(canvas* doc);
// One tile's coverage added to the channel's values within the pixel rectangle r.
void render_tile_user_mask(canvas* doc, mosaic_tile* tile, const Rect& r, user_mask* mask);
constexpr short kMosaicMaskAlert = 591;

// Outlines over the edit area's window: the selected tiles in red; one tile in red or in the
// grout colour; all outlines or all outsets in exclusive-or (drawn twice they are gone).
void show_selected_tiles(LmvrEditArea& area);
void show_single_tile(LmvrEditArea& area, mosaic_tile* tile);
void erase_single_tile(LmvrEditArea& area, mosaic_tile* tile);
void show_boundaries(LmvrEditArea& area);
void show_outsets(LmvrEditArea& area);
// The Mosaic dialog's share of the document view's drawing: the selected tiles while it is open;
// and the tessellation tool's, its triangles or cells over the picture.
void draw_mosaic_aids(LmvrEditArea& area);
void tesselation_draw(LmvrEditArea& area);
// A one-pixel dot at a 16.16 picture point of doc over its window, in the pen's black: a
// tessellation site as it is placed.
void show_tesselation_site(canvas* doc, SInt32 x, SInt32 y);

// Outsets that no longer match their outlines (wider or taller than the outline by more than
// three grout widths, or smaller than it) rebuilt from the outline widened by the grout width.
void recompute_outsets(canvas* doc);
