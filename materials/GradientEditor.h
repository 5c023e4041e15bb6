// The gradient editor: a modal dialog in which the current gradient is edited as a point
// gradient. Colour points on a strip, a curve slope per point and, per segment, linear or
// curved change and RGB or HSV mixing. Every edit is written back into the current record at
// once, so that the palettes' previews follow; OK keeps the result, Cancel reloads the gradient
// from the library. The colour of the selected point is the current colour: the colour road
// calls `ramp_editor_update` after a change while the editor is open. Main thread only.
#pragma once

#include <vector>

#include "platform/core/MacTypes.h"
#include "platform/ui/Dialogs.h"

enum : short { kGradEditorDialog = 32, kGradEditorStripItem = 3, kGradEditorSlopeItem = 4, kGradEditorMixLabel = 5,
               kGradEditorMixItem = 6, kGradEditorLinearItem = 7, kGradEditorMixMenu = 176 };

// The strip inside item 3, in the item's own coordinates.
constexpr Rect kRampRect{16, 7, 32, 192};
constexpr SInt32 kRampSpan = 192 - 7 - 1;

extern DialogRef eg_dptr;
extern SInt16 point_selected, interp_selected;
extern bool global_linear;
extern SInt32 local_val;
extern SInt16 local_color;

// The column of a position (16.16) in the strip's coordinates, and back.
short eg_column(SInt32 position);
SInt32 eg_position(short column);
// A segment's marker column.
short eg_interp_column(short segment);

// The current record into the working arrays: the two-colour gradient (and any gradient the
// arrays cannot hold) as two points of the brush's secondary and primary colours, a point
// gradient as it is (24 points kept), a colour list as evenly spaced points. False when the
// arrays cannot be had.
bool load_new_ramp();
// The working arrays into the current record (made when there is none), its type, order,
// angle and spirality kept.
void save_new_ramp_definition();

// The editing steps, each writing back and rebuilding the sample table.
void select_eg_point(short i);
void select_eg_interp(short i);
// A new point at the strip position (the gradient's own colour there, or with `primary` the
// brush's primary colour): its index, -1 when refused (at an end, 24 points, no segment).
short eg_insert_point(SInt32 position, bool primary);
// The point moved to the position, exchanging places with its neighbours to keep the order
// (the ends stay); its index after.
short eg_drag_point(short i, SInt32 position);
// Removes an inner point and the segment after it; false for an end.
bool eg_delete_point(short i);
// A key while a point is selected (Home, End, Tab, Delete, Backspace, the left and right
// arrows); false when the key is not the editor's.
bool eg_key(char c);
void eg_set_linear(bool on);
void eg_set_slope_value(SInt32 value);
void eg_set_mix(SInt16 mix);
// A press at a point of the item's own coordinates; option inserts with the primary colour.
// Drags follow `track` (null: no drag), which gives the mouse's place and whether the button is
// still down; the point goes to the last place given.
void grad_editor_hit(bool option, Point where, bool (*track)(Point* where));

// The strip, the markers and the buttons into a buffer of the item's size (32-bit 0x00RRGGBB,
// width x height, row by row).
void draw_grad_editor_pixels(std::vector<UInt32>& pixels, short width, short height);
// The strip drawn into the dialog, then the palettes' previews of the gradient told.
void draw_grad_editor();

// The colour road's hook: the selected point takes the current colour.
void ramp_editor_update();
// The edit-gradient command.
void edit_gradation();
