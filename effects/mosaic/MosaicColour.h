// Mosaic tile colours and selection: new colours from the current colour or a tile's own through
// the current brush's colour variability, the whole-selection commands, the process-wide tile
// colour set with its hue, saturation and value tables, and the seed search that selects the
// tiles of those colours connected to a start tile by touching outsets. Main thread only.
#pragma once

#include "platform/core/MacTypes.h"

class canvas;
class LmvrEditArea;

// The colour varied by the current brush's colour variability (unchanged when it has none).
UInt32 compute_variable_clone_pixel(UInt32 colour);

enum : short { kTileColour, kTileDarken, kTileLighten, kTileTint, kTileVary };
// A tile's new colour from its old one by the operation.
UInt32 tile_colour_operation(short operation, UInt32 old);

// The selected tiles given a new colour, tinted toward the current colour, or varied: one undo
// step (kind 26) for them all and the area they cover painted again.
void color_all_tiles(canvas* doc);
void tint_all_tiles(canvas* doc);
void vary_all_tiles(canvas* doc);
void select_all_tiles(canvas* doc);
void deselect_all_tiles(canvas* doc);

// The colour set: four tables of 256 bytes in one block (collected hues, accepted hues,
// saturations and values), made on first use.
extern UInt8* color_set_ptr;
bool color_set_init();
// A new collection from one tile's colour; nothing without memory for the set.
void start_color_set(UInt32 colour);
void add_color_to_set(UInt32 colour);
void compute_color_range();
void setup_color_search_tables();
bool color_in_set(UInt32 colour);
// The accepted hue range after compute_color_range: minhue..maxhue, or with wrap the hues up to
// minhue and from maxhue.
extern short minhue, minsat, minval;
extern bool huewraps;

// Selects the tile under the 16.16 picture point and every tile of a colour in the set connected
// to it through tiles whose outset bounds meet; returns false when no tile lies there.
bool tile_seed_search_at(canvas* doc, SInt32 x, SInt32 y);
// The same from a point in the edit area's window.
void tile_seed_search(LmvrEditArea& area, Point where);
