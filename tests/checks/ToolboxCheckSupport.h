// What the start-up checks that pick tools and draw with them as the painter does share: the
// toolbox's icon of a tool, a tool picked from its stack's flyout by an injected press held on
// the icon, and injected clicks and freehand strokes at picture points.
#pragma once

#include <utility>
#include <vector>

#include "platform/core/MacTypes.h"

class canvas;
struct rect_rb_icon_object;

// The toolbox's icon of the tool, which shares its stack's place; null when none shows it.
rect_rb_icon_object* check_toolbox_icon(short tool);
// An injected click on the middle of the tool's icon; false when the toolbox shows none.
bool check_click_toolbox_icon(short tool);
// An injected press held on the icon of the stack whose first tool is base until its flyout
// opens, let go a second later on the flyout's button index (from 0); false when the toolbox
// shows no such icon.
bool check_pick_from_flyout(short base, short index);

// An injected mouse event of the kind at the picture point (x, y) of the document, rounded to
// whole pixels; a press and release there; a freehand stroke through the points, every drag a
// sample of it.
void check_mouse_at(canvas* doc, UInt32 kind, double x, double y);
void check_click_at(canvas* doc, double x, double y);
void check_freehand_stroke(canvas* doc, const std::vector<std::pair<double, double>>& points);
