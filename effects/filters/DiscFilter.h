// A flat-kernel convolution over a rectangle of a picture: a disc for soften, high-pass and
// sharpen, a rotated, flattened ellipse for motion blur. One running sum per kernel row slides
// along each image row (the entering pixel added, the leaving one taken off) over a ring of
// rows read once each, so the cost per pixel grows with the kernel's height, not its area. It
// filters the colour bytes, the mask byte when that is the selected mask, or the selected
// channel or layer mask, blended back through the selection on request, into the picture or
// into the dialog's live preview by the same routine. Main thread only.
#pragma once

#include "platform/core/MacTypes.h"

class picture;

enum : short { kDiscSoften = 0, kDiscHighpass = 1, kDiscSharpen = 2, kDiscMotionBlur = 3 };

// For sharpen b and c are the strengths for brighter and darker pixels; for motion blur b is
// the angle (radians) and c the ratio of the short to the long semi-axis. False when memory ran
// short (after the memory alert), the kernel could not be built, or the user stopped the run
// (its rows then put back through the open undo record).
bool apply_disc_filter(short kind, picture* target, const Rect* rect, float radius, float b, float c,
                       bool selection, bool preview);

// One kernel row: offsets start ... start + length - 1 from the output pixel.
struct DiscSpan {
    short start = 0;
    short length = 0;
};
// The kernel of radius, angle and ratio, rows top to bottom from y = first; false for a
// degenerate or unreadable ellipse.
bool disc_kernel(float radius, float angle, float ratio, short* first, DiscSpan* spans, short* count, short room);

// Runs of the picture's colours with the edges repeated (never wrapped).
void xpb_get(picture* p, long row, long column, long count, UInt32* buffer);
