// Where the clone tiles find the clone-source pixels of the dab being laid: the picture
// rectangle the clone buffer covers and the buffer pixel (and depth word) at its top-left.
// The clone stores and the pixel wells set them before every dab.
#pragma once

#include "brushes/engine/BrushEngineTypes.h"

extern Rect clone_rect;
extern UInt32* clone_buf_org;
extern SInt16 clone_buf_org_width;
extern UInt32* clone_buf_depth_org;
extern SInt16 clone_buf_depth_org_width;

// Loads the clone source under the dab at p into the clone buffer (or leaves it to the warp
// procedure); depth: for the depth pass. False when the dab is not to be painted.
bool load_clone_buffer(pen_header* pen, Point p, picture* pic, BrushStateRec* state, bool depth);
