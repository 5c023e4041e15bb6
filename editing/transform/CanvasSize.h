// Canvas Size: whole rows and columns added to or removed from the four sides of the document, or
// of the current layer or group, without resampling; the content keeps its place relative to the
// added margins and, for the document, everything placed in document coordinates (layers,
// selection paths, the selection bounds) moves with it. One use is one undo step. Recorded as
// "canvas_size", or as "crop" when nothing grows.
#pragma once

#include <vector>

#include "platform/core/MacTypes.h"

class canvas;
class cruiser;
class cruiser_group;
class picture_database;
struct picture_data_swap;
struct undo_stack_entry;
struct user_mask;
class picture;
struct session_channel;
struct token_header;

enum : short {
    kCanvasSizeToken = 135,
    kCropToken = 265,
};

// The four amounts, in this order everywhere; positive adds, negative removes.
struct CanvasMargins {
    short top = 0, left = 0, bottom = 0, right = 0;
};

// The largest side a document may have.
constexpr long kLargestCanvasSide = 32767;

// The size the margins give a target of w x h, computed wide; false (the sizes untouched) when
// either side would fall below 1 or rise above kLargestCanvasSide.
bool canvas_size_result(long w, long h, const CanvasMargins& m, long* new_w, long* new_h);

// What the command acts on: the current layer or group when the document has one, else the
// document itself; null (nothing to do) without a document, or with a shape or text layer
// current, which have no rows and columns to add.
cruiser* canvas_size_target(canvas* doc);
// The target's width and height in pixels: the document's size, or the layer's rectangle.
void canvas_size_target_extent(const cruiser* target, long* width, long* height);
// For a layer target (not the document, not a group), a removal that would leave no row or no
// column is cut back so that exactly one remains, the side that removes more giving way.
void keep_one_row_and_column(const cruiser* target, CanvasMargins* m);

// The dialog, installed by the program: the target's margins; false when cancelled.
extern bool (*canvas_size_parameters)(cruiser* target, CanvasMargins* margins);
// Installed by the program: a dynamic layer's plug-in told of the margins its layer took.
extern void (*canvas_size_plugin_resized)(cruiser* layer, const CanvasMargins& m);
// Installed by the window: the edit area's rectangles and scroll bars follow a new document size.
extern void (*canvas_size_view_changed)(canvas* doc);

// A channel's new mask plane of nw x nh, the plane's constant everywhere but the `columns` x
// `rows` values copied from (sx, sy) to (dx, dy); false (out unmade) when memory runs out.
bool canvas_size_mask_plane(canvas* doc, picture_database& plane, picture_database& out, long nw, long nh, long sx,
                            long sy, long dx, long dy, long columns, long rows, std::vector<UInt32>& row);

// The command on its target (see canvas_size_target): with given false the margins come from the
// dialog. An out-of-range result for the document or a single layer shows the size alert and
// changes and records nothing; a group's members that would fall below one pixel keep their size.
void canvas_size(bool given, short top, short left, short bottom, short right);
// The document grown (never shrunk) just enough to hold every layer.
void expand_canvas_to_layers();

// Every image, watercolour and liquid-ink member of the group, and every member group, inside
// the open undo record; true when any changed.
bool do_canvas_size_group(canvas* doc, cruiser_group* group, const CanvasMargins& m);
// The document itself, inside an open undo record; false (nothing changed) when the result is out
// of range or memory runs out.
bool do_canvas_size_on_background(canvas* doc, const CanvasMargins& m);
// The document takes the new planes (invalid ones leave its own) and each channel its new values;
// the old ones go into s, and one record each for the channels into e, or away without them. The
// marker-wet plane goes.
void adopt_document_planes(canvas* doc, undo_stack_entry* e, picture_data_swap* s, picture_database& colour,
                           picture_database& depth, picture_database& wet, const std::vector<user_mask*>& channels,
                           std::vector<picture_database>& masks);
// Moves what lies in the document's coordinates by (dx, dy): the layers unless leave_layers, the
// selection paths and bounds unless leave_paths; used also by the canvas rotation.
void canvas_size_picture_translate(canvas* doc, short dx, short dy, bool leave_layers, bool leave_paths);

void rec_canvas_size(const CanvasMargins& m);
bool proc_canvas_size(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_crop(short mode, session_channel* c, token_header* h, char** text, bool);

// Registers the two script commands.
void install_canvas_size();
