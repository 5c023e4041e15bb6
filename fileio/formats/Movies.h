// The frame stacks open as movies: where the frame-stack window opens, remembered between runs
// in the interface state record. No movie is kept open here yet.
#pragma once

#include "platform/core/MacTypes.h"

// Starts the list of open movies empty and takes the frame-stack window's remembered top left
// from the rectangle (null or empty: the default place).
void init_movies(const Rect* frameStack);
Point frame_stack_position();
// Whether the position is one the window was left at (this run or a saved one), not the default.
bool frame_stack_position_kept();
void set_frame_stack_position(Point at);

struct FSSpec;
// A movie file's frame size and frame count for file previews. No movie reader is part of this
// platform: the outputs are left as they were.
void read_QT_size(const FSSpec* spec, short* height, short* width, long* frames);
