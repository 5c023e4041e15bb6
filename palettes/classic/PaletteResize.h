// Resizing a classic palette by its grow box: the drag follows the pointer within the sizes
// the palette allows, a palette of one section takes that section's limits and constraint,
// and the window and the palette record follow live. Main thread only.
#pragma once

#include "palettes/classic/PaletteModel.h"
#include "platform/events/Events.h"

struct score_card_object;

// The grow box: the bottom-right square of the scroll bar's side.
Rect palette_grow_box(const palette* p);
// A press in the grow box (its point local to the window); nothing for null.
void palette_grow_box_hit(palette* p, EventRecord* event);
// The drag from the start point (local); nothing unless the palette may be resized.
void TrackPaletteResize(palette* p, Point start, score_card_object* section, bool useLimits);
// The size changes by dv (height) and dh (width): the shown page's while it shows one.
void resize_palette(palette* p, short dv, short dh);
void calculate_min_pal_rect(palette* p, Rect* r);
void calculate_max_pal_rect(palette* p, Rect* r);
void size_palette_to_fit_objects(palette* p);
