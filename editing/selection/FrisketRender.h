// Scan conversion of selection paths into the selection mask (the top byte of the colour plane:
// 0 selected, 255 not): a 4 x 4 sub-sample polygon rasteriser by the even-odd or non-zero rule,
// hard or anti-aliased, with each path's own feather.
//
// Main thread only: the rasteriser keeps its working state process-wide; renders do not nest.
#pragma once

#include "LumivarRIPLib/Source/PictureDatabaseHandle.h"
#include "editing/selection/Frisket.h"
#include "platform/core/MacTypes.h"

class canvas;
class picture;

// Whether new selections render anti-aliased: the selection state's anti-alias setting (true
// until set otherwise); setting it here announces nothing.
bool is_selection_antialiased();
void set_selection_antialiased(bool on);

// 16-bit coverage of 0 to 15 of a pixel's 16 samples.
UInt16 aa_alpha_value(short count);
// Full coverage above 8 samples, none otherwise.
UInt16 alpha_value(short count);

// Every rendered path of the list (groups walked through) into the picture's mask; changed
// gets the union of the pixel rectangles written (empty for none). The answer is its top.
short render_frisket_queue(picture* p, queue* paths, Rect* changed);
// One path with its own feather; 1.
short render_frisket_and_feather(picture* p, frisket* f, Rect* changed);
// One path, its holes included, into the colour plane or the rasteriser's scratch plane.
void render_frisket(picture* p, frisket* f, bool to_scratch, Rect* changed);
// The same into any plane of height x width pixels; inverted takes the path's inside out.
void render_frisket_into(picture_database& plane, short height, short width, frisket* f,
                         bool inverted, Rect* changed);
// Combines the feathered scratch plane into the target's mask within r, as the path says.
void merge_friskets(picture_database& scratch, picture_database& target, const Rect* r,
                    const frisket* f);

// Sets every mask byte of the picture to 255 (nothing selected), keeping the colour.
void clear_selection_mask(picture* p);
// The document's paths rendered afresh into its cleared mask (what undo calls).
void render_friskets(canvas* doc);
// Every path of the list, a group's members too, takes the feather (16.16 pixels).
void set_paths_feather(queue* paths, SInt32 feather);
// A layer's paths take its own feather and are rendered afresh into its cleared mask.
void refeather_paths(picture* p);

// Undo's selection hooks: copying path lists and rendering the paths.
void install_selection_undo_services();
