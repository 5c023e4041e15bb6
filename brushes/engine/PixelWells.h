// Multi-colour pixel wells: a brush that carries its own colour (and impasto height) for every
// pixel of its footprint, loaded from the canvas at the stroke's start, resaturated and picked
// up around every dab, and for depth smeared along the brush's movement.
#pragma once

#include "brushes/engine/BrushEngineTypes.h"

bool use_pixel_well();
bool use_pixel_well_depth();
bool use_multi_color_loading();
// The dropper's pick: the next stroke's well is loaded from there.
void multi_color_loading_setup(Point pt);
Rect* GetWellBuffRect();

// A stroke's start: the single-colour well's colour (as well_init answers it), and the pixel
// wells loaded under the first point when the brush uses them.
UInt32 stroke_wells_init(BrushSavePnt* pnt, UInt32 color, bool from_clone, bool map);
// At a stroke's first point (picture coordinates).
void pixel_well_init(Point pt);
void pixel_well_depth_init(Point pt);
// Around each dab at its hot spot.
void pixel_well_preproc(Point pt, pen_header* pen);
void pixel_well_postproc(Point pt, pen_header* pen);
void pixel_well_depth_preproc(Point pt, pen_header* pen);
void pixel_well_depth_postproc(Point pt, pen_header* pen);

// The workers, for the bristle brush and the tests.
void buffer_preproc(Point pt, pen_header* pen, UInt32* well, UInt32* pickup, const Rect* well_rect);
void buffer_postproc(pen_header* pen, UInt32* well, UInt32* pickup, const Rect* well_rect, Rect* last);
bool check_expand_2d_well(pen_header* pen, UInt32* well, const Rect* well_rect, const Rect* last);
void load_buffer_with_canvas_data(Point pt, UInt32* well, UInt32* scratch, const Rect* well_rect,
                                  Rect* last);
void process_depth_well_resat(UInt32* words, int row, int column, int count);
void process_depth_well_smoothing(UInt32* origin, int rows, int columns, int dv, int dh);
void rangeit(int& value, int upper);

// The part of the well known to hold paint: all of it after a stroke start, the last dab's
// rectangle after each dab (around the hot spot).
extern Rect last_wellbuf_rect;
