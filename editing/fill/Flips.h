// Mirroring parts of a document: Flip Horizontal and Vertical of what the current operation
// applies to (the selected channel or layer mask, the selected layers, or the document's pixels
// in the rectangular selection or whole; another selection is floated first), and Flip Canvas
// of everything (the background, every layer with its place, paths and channels), whose pair is
// Rotate 180 in one undo step. The horizontal and vertical members differ only in the axis.
#pragma once

#include "platform/core/MacTypes.h"

class canvas;
class cruiser;
class picture;
struct session_channel;
struct token_header;

enum : short {
    kFlipVerticalToken = 45,
    kFlipHorizontalToken = 46,
    kFlipCanvasHorizontalToken = 337,
    kFlipCanvasVerticalToken = 338,
    kRotateCanvasToken = 339,
};

// Before a canvas flip: the layers that must become image layers (text, shapes, wet, reference
// layers) asked about once and committed; false when refused, and nothing is flipped. Unset:
// every layer flips as it is.
extern bool (*flip_canvas_commit_layers)(canvas* doc);

void do_flip_horizontal();
void do_flip_vertical();
// Part of a rotation: the horizontal one opens the record both share and neither records.
void do_flip_canvas_horizontal(bool part_of_rotation);
void do_flip_canvas_vertical(bool part_of_rotation);

// The colours within r mirrored, each position's selection byte left; the further planes whole;
// the picture's paths about r's middle and its channels over the whole picture. False after a
// cancel (the open record is undone). planes_laid: the colour and wet planes were laid mirrored
// already (the canvas flip's undo copies them so).
bool flip_picture_rect(picture* p, const Rect& r, bool horizontal, bool planes_laid = false);
// The selected channel or layer mask within r; false after a cancel or without one.
bool flip_mask_rect(canvas* doc, const Rect& r, bool horizontal);
// An image layer is replaced (for undo) by a mirrored copy, shapes are mirrored as vectors and
// a group of image layers member by member; with_position also mirrors the layer's place in the
// document. The copy, or the layer itself, is answered.
cruiser* flip_layer(cruiser* layer, bool with_position, bool horizontal);

void rec_flip_horizontal();
void rec_flip_vertical();
void rec_flip_canvas_horizontal();
void rec_flip_canvas_vertical();
// A canvas rotation by 180 degrees.
void rec_rotate_180();

bool proc_flip_horizontal(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_flip_vertical(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_flip_canvas_horizontal(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_flip_canvas_vertical(short mode, session_channel* c, token_header* h, char** text, bool);

// Registers the four script commands and installs the operations the menu handlers call.
void install_flips();
