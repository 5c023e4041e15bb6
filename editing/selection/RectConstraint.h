// Rectangles dragged out by the tools: a point held to the picture, a rectangle held to an
// aspect ratio and to limits, the size of a screen pixel in picture pixels, and whether a press
// lands in the selection.
#pragma once

#include "platform/core/MacTypes.h"

class canvas;

// The rectangle from anchor towards point with width / height = ratio, the side the drag went
// less far (in the ratio) deciding its size, growing from the anchor in the drag's direction and
// held within limits widened by margin. centred: the anchor is the centre.
void constrain_rect(Point anchor, Point point, Rect* out, const Rect& limits, short margin,
                    double ratio, bool centred);
// The point held to the picture widened by margin pixels on every side.
void scissor(const canvas* c, Point* p, short margin);
// Picture pixels per screen pixel at the document's view scale, at least 1 (rounded).
short screen_pixel_picture_width(const canvas* c);
