// Acting on every selected layer object at once: duplicating them, deleting them and moving them
// by whole pixels, each with undo and its script command; the window rectangles to redraw around
// them; and moving the selection mask itself by whole pixels.
#pragma once

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

class canvas;
class cruiser;
class picture;
class LmvrEditArea;

// Moves an object by whole pixels: its offset and bounds, a shape's points, a reference layer's
// offsets, its layer mask, and a group's or image layer's children with it.
void add_delta_group(cruiser* object, short dh, short dv);

// Copies every selected object of the current document, each linked just above its source and
// selected in its place, with one undo step; 0 when there is nothing to copy.
short duplicate_selected_floater();
// Deletes one object of the document with one undo step, unrecorded.
void delete_floater_with_undo(canvas* c, cruiser* f);
// Deletes every selected object of the current document with one undo step.
void delete_selected_floaters();
// Moves every selected object of the document by (dx, dy) with one undo step (continued while
// autorepeat is set and the last step is such a move) and records it.
void move_selected_floaters(canvas* c, short dx, short dy, bool autorepeat);
// The same on the screen alone while a drag goes on: no undo step, nothing recorded.
void drag_selected_floaters(canvas* c, short dx, short dy);

// The object that becomes current when f, the current one, is deleted: the usable object below
// it, else the one above, else its outermost group (g), else none.
cruiser* find_next_current_floater(canvas* c, cruiser* f, cruiser* g);

// The window rectangle to redraw around one object of the current document: its bounds'
// corners carried into the window, outset by 4 pixels for groups, shapes, plug-in and reference
// layers (their handles), by 2 otherwise. Empty without a current document.
Rect floating_selection_inval_rect(cruiser* f);
// The window rectangle of the annotations shown on f and the image layers below it (empty when
// none); installed by the annotations' owner. Null: floaters carry none.
extern Rect (*floater_annotations_rect)(cruiser* f);
// One object's part of a pass over objects: its bounds (an image layer's widened by its wet
// paint) into afr_p_rect and its window rectangle into afr_w_rect, replacing them for the first
// object of the pass (add_floater_rects_first, cleared here), else united with them.
void add_floater_rects(cruiser* f);
extern bool add_floater_rects_first;
extern Rect afr_p_rect, afr_w_rect;

// The info palette's corner readout shows the selected objects' combined bounds, wet paint
// included (the empty rectangle when none is selected), while the current document has a
// current object.
void update_layer_corner_info(bool redraw);

// Where the selected objects start (the left or top of their combined bounds, 16.16 pixels) as
// the property bar's fields hold them, kept in step with the corner information; the palettes
// told of it under categories 191 (left) and 198 (top), with their width (201) and height (190)
// shown beside.
Fixed* floater_place_field(bool top);
// The selected objects moved as one step that undoes, so that their combined bounds start at
// that left or top (rounded to whole pixels); false, changing nothing, without a document or a
// selected object.
bool move_selected_floaters_to(canvas* c, bool top, long value);

// The mask bytes of p moved by whole pixels, dx to the right and dy down; uncovered places come
// out unselected. Colours are not touched. Nothing when the rows cannot be had.
void translate_selection(picture* p, short dx, short dy);

void rec_float_duplicate();
void rec_float_kill();
void rec_float_delta_move(short dx, short dy);
bool proc_float_duplicate(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_float_kill(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_float_delta_move(short mode, session_channel* c, token_header* h, char** text, bool alt);

constexpr short kFloatDuplicateToken = 96, kFloatMoveToken = 32;

void install_floater_moves();
