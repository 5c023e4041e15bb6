// Changing a document's pixel dimensions by one factor: every plane of the canvas and of every
// layer resampled, channels and layer masks likewise, shapes scaled as vectors, paths and layer
// positions following; one undo step, recorded as "resize_image".
#pragma once

#include "platform/core/MacTypes.h"

class canvas;
class picture;
class shape;
struct session_channel;
struct token_header;

constexpr short kResizeImageToken = 79;
constexpr short kUndoResize = 22;
constexpr short kLargestSide = 32767;
// The factors a script may give.
constexpr double kSmallestResizeFactor = 0.01, kLargestResizeFactor = 100.0;

// A side after resizing: trunc(side × scale + 0.5), worked out wide so that a large factor
// cannot wrap; callers refuse anything outside 1 to 32,767.
long resized_side(short side, double scale);
// Whether every side of doc and of its layers stays within 1 to 32,767 at the factor.
bool resize_fits(canvas* doc, double scale);

// Before a resize: the document's dynamic and reference layers, whose pixels come from a source
// the resampling cannot reach, offered for committing to image layers; false when the user
// declines one (nothing is resized then). Unset: nothing to offer.
extern bool (*commit_for_resize)(canvas* doc);

// Resizes the current document by the factor in one undo step. False without a document, for a
// factor that is not finite and positive, when a side would leave 1 to 32,767 (stop alert 20,
// nothing changed), when a layer to commit first is not committed, or when the undo record
// cannot be opened (stop alert 11).
bool resize_the_image(double scale);
// Resamples p and everything under it; with_undo adds their exchange records to the newest undo
// record. False when a plane could not be made; p then keeps its old planes.
bool resize_image(picture* p, double scale, bool with_undo);
// Resamples the pixels of p (not its members) to exactly height x width, without undo; false,
// p unchanged, when a plane could not be made.
bool resample_picture_to(picture* p, short height, short width);
// Multiplies the shape's control points by the 16.16 factor.
void resize_shape(shape* s, SInt32 factor);

void rec_resize_image(double scale);
bool proc_resize_image(short mode, session_channel* c, token_header* h, char** text, bool);

// The script handler and the undo service of resampled layer masks.
void install_resize_image();
