// The shape operations that change how outlines are put together rather than where they lie:
// two closed shapes made one compound shape (the inner one a hole by the fill rule) and
// released again, the selected anchors moved to their average position, and two open end
// points joined into one outline. Each has the test that enables its command, one undo step and
// its recorded command. Also duplicating the selected layers, shapes moved, scaled, turned and
// slanted by the duplicate transform.
#pragma once

#include "document/layers/Cruiser.h"
#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

class canvas;

constexpr short kMakeCompoundToken = 173, kReleaseCompoundToken = 174, kJoinToken = 201, kDuplicateShapesToken = 202,
                kAverageToken = 206;
constexpr short kAverageDialog = 315;

// ---- compound shapes
// Exactly two layers selected, both closed shapes (a selected layer of another kind or an open
// shape makes it illegal).
bool make_compound_legal(canvas* doc);
// The selected layers met from the bottom of the stack up, open unselected groups entered: each
// given to visit with its depth (0 at the top level). Every layer met takes depth + 1 as its
// nesting level, as the layer list numbers them.
void mcp_argument_traverse(cruiser_group* group, void (*visit)(cruiser* c, short depth), short depth);
// The first selected shape and the last one after it; false when the selection is not legal.
bool make_compound_args(canvas* doc, shape** first, shape** second);
// The smaller shape (strictly smaller both ways, else the second) becomes the last member of the
// other, whose outline is oriented so that its members are holes; it becomes the current layer.
void make_compound(canvas* doc);
// Exactly one layer selected, a shape with members.
bool release_compound_legal(canvas* doc);
// Every member follows the compound in its own list, the last member first.
void release_compound(canvas* doc);

// ---- average
// Whether each axis is averaged; both at start, kept for the whole run, the dialog's choice.
extern bool av_x, av_y;
// More than one anchor selected in the document.
bool average_legal(canvas* doc);
// The dialog: both axes, y only or x only; true when confirmed (av_x and av_y then set).
bool get_average();
// The selected anchors moved to their average on the chosen axes (handles stay), one undo step;
// nothing below two selected anchors.
void do_average(canvas* doc);
// The command: the dialog, the average, the current layer alone selected, recorded.
void average_cpts(canvas* doc);

// ---- join
// Exactly two selected anchors, each the first or last of an open shape.
bool join_legal(canvas* doc);
// The two ends joined: the ends of one shape close it (the shape preferences' closing switches
// then fill and stroke it with the default colours, or clear them); of two shapes, the second
// is appended to the first (coinciding ends made one point, else a straight segment between
// them) and deleted. One undo step.
void join_cpts(canvas* doc);

// ---- duplicate
// One layer: a copy linked right above it and made the current layer, the source deselected;
// a shape's copy (shapes of a group's too) mapped by the duplicate transform about the source's
// middle and moved by its offsets. Plug-in layers are passed over.
void duplicate_proc(cruiser* c);
// Every selected layer duplicated as one undo step, recorded; nothing without a current layer.
void duplicate(canvas* doc);

void rec_make_compound();
void rec_release_compound();
void rec_average(bool x, bool y);
void rec_join();
void rec_duplicate();
bool proc_make_compound(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_release_compound(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_average(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_join(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_duplicate(short mode, session_channel* c, token_header* h, char** text, bool alt);
void install_shape_structure_scripts();
