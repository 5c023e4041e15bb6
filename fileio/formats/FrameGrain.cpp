/*
 * Both offsets start at zero, so playback begins with unshifted paper.
 */
#include "fileio/formats/FrameGrain.h"

SInt16 grain_frame_row_org = 0;
SInt16 grain_frame_col_org = 0;
