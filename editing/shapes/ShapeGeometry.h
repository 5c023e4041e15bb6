// Operations on shapes as a whole: a point transform applied to every control point of a shape
// or a group, a move by a 16.16 offset, the outline's direction reversed, and the union
// rectangle of the selected layers. Every one keeps the closing copy (record n = record 0);
// transforms and moves leave the shapes' bounds current. Main thread only: the running offset
// and union are process-wide.
#pragma once

#include "document/layers/Cruiser.h"
#include "editing/shapes/ShapePoints.h"

// f changes one 16.16 point in place. Each shape's outline (with its compound members) and each
// group's bounds are recorded in the open undo record, and the groups' rectangles recomputed;
// objects that are neither groups nor shapes are left.
void transform_shape(cruiser* object, void (*f)(void* context, BPoint* p), void* context);
// Moves the shape and its compound members; every point moves once.
void translate_shape(shape* s, const BPoint& delta);
// The own outline runs the other way: records in reverse order, each segment's handles taken
// from the segment that now runs the other way; nothing below two points.
void reverse_boundary(shape* s);
// The union of the current document's selected layers (shapes by their 16.16 bounds rounded
// outward); empty without any.
void calculate_union_floater_rect(Rect* out);

class canvas;
struct session_channel;
struct token_header;

// Script token of turning the selected shapes into selection paths ("convert_to_selection").
constexpr short kConvertToSelectionToken = 175;
// Some selected shapes were open and stayed shapes.
constexpr short kOpenShapesNotConvertedAlert = 541;

// A current document with a current layer, and a selected closed shape among the selected
// layers, at any depth of their groups.
bool convert_shapes_to_selections_legal();
// The selected closed shapes of the current document become its selection paths, replacing the
// selection, in one undo record; the shapes are deleted with undo. Open shapes stay and are
// reported once. Recorded.
void convert_shapes_to_selections();
void convert_sel_proc();
void rec_convert_sel();
bool proc_convert_sel(short mode, session_channel* channel, token_header* header, char** text,
                      bool alternate);
// The script handler, at start-up.
void install_shape_geometry_scripts();
