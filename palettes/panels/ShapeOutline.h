// The outline that follows the rectangle and oval shape tools while they are dragged out: a
// thin exclusive-or outline through the view's transform (so zoom and rotation apply), clipped
// to the image area; drawing the same outline again erases it. The last outline is remembered
// and erased before the next is drawn. Main thread only.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/MacTypes.h"
#include "platform/ui/MacWindows.h"

class LmvrEditArea;

// The outline's window points for a rectangle in document pixels: the four corners and back
// to the first for a rectangle (kind 101), 51 points around the oval (kind 102), which reaches
// the left and top edges and stops one screen pixel (`one_pixel` document units, 16.16) short
// of the right and bottom ones. `to_window` takes a 16.16 document point.
std::vector<Point> shape_outline_points(const Rect& r, short kind, Fixed one_pixel,
                                        const std::function<Point(Fixed h, Fixed v)>& to_window);

// Erases the outline on screen, if one is, and unless erase_only draws the one of kind for rect.
void shape_xor_marquee(LmvrEditArea& area, WindowRef window, const Rect* rect, bool erase_only, short kind);
// A new drag: no outline is on screen.
void shape_outline_forget();
bool shape_outline_shown();
// The window points of the last outline drawn (erasing does not count).
const std::vector<Point>& shape_outline_last_points();
