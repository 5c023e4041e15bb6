/*
 * Lets the user place, drag and see the numbered clone source and destination points in a document
 * window. A press either picks up a point near the cursor or hands over to the code that sets a
 * new one; moves then rewrite the picked point, and the release rebuilds the clone mapping and
 * records the displacement. Hovering switches the markers on and off through two visibility flags,
 * which the overlay drawing reads. Press, move and release share the active index, the dragging
 * flags and the start position, so a move or release relies on the press having set them.
 */
#include "tools/brush/ClonePointEditing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "brushes/engine/CloneMapping.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "document/canvas/Canvas.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/MacWindows.h"
#include "tools/brush/BrushTool.h"
#include "tools/clone/ClonePoints.h"
#include "tools/cursor/CCursor.h"
#include "tools/selector/ToolSelector.h"
#include "window/document/DocEvent.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"

namespace Vexlo::Lumivar::Tools {

// Read by the overlay pass. Changing one has no effect on screen until the buffers are
// invalidated, so the code here pairs the two.
bool clone_src_visible = false, clone_dest_visible = false;
bool dragging_clone_source = false, dragging_clone_dest = false;
// Index of the point being dragged, 0 to 3. The move and release code checks that range before
// indexing the point arrays.
SInt32 active_clone_source = 0, active_clone_dest = 0;
// Position of the active point at the press, kept so that the release can record a displacement
// rather than a position.
double clone_drag_x0 = 0, clone_drag_y0 = 0;

namespace {

// Pick-up reach in window pixels.
constexpr SInt32 kNear = 10;
constexpr short kRubberStampTool = 27;
constexpr short kCloneCursor = 2;
constexpr UInt32 kSourceMarker = 0x00FF00, kDestinationMarker = 0xFF0000, kPolygonInner = 0xFFFF00;

picture* source() { return glbLumivar.clone_source ? *glbLumivar.clone_source : nullptr; }
// Null when there is no clone source or when it is not a document; the is_document test must come
// before the downcast.
canvas* source_document() {
    picture* s = source();
    return s && s->is_document ? static_cast<canvas*>(s) : nullptr;
}
// Points already set: the total less those still awaited, so 4 with 1 awaited gives 3. The clamp
// to 0..4 keeps the loops inside the four-element arrays used for drawing.
int destination_count() { return std::max(0, std::min(4, int(clone_max - clone_awaiting))); }
int source_count() { return std::max(0, std::min(4, int(clone_cnt))); }

// A QuickDraw Point holds v before h, hence the order of the initialisers.
Point source_point(int i) { return Point{clone_org_v[i], clone_org_h[i]}; }
Point destination_point(int i) { return Point{clone_dest_v[i], clone_dest_h[i]}; }

LmvrEditArea* front_area() { return LmvrEditArea::GetCurrent(); }
// Where the source markers are drawn: the source's own window when it has one.
LmvrEditArea* source_markers_area() {
    canvas* s = source_document();
    return s && s->edit_area ? s->edit_area : front_area();
}

// Index of the closest point within reach, or -1. Distances arrive truncated to whole pixels, so
// 10.9 counts as 10 and is still near. On a tie the later point wins, which is the one drawn on
// top.
int nearest(const DocEvent& event, bool source_points) {
    int best = -1;
    SInt32 best_d = kNear + 1;
    for (int i = 0; i < (source_points ? source_count() : destination_count()); ++i) {
        const SInt32 d = dist_event_to_picture(event, source_points ? source_point(i) : destination_point(i));
        if (d <= kNear && d <= best_d) {
            best = i;
            best_d = d;
        }
    }
    return best;
}

void rgb_pen(UInt32 rgb) {
    // Multiplying by 257 spreads 8 bits over the full 16-bit range: 0xFF becomes 65535 and 0 stays
    // 0.
    const RGBColor c{UInt16(((rgb >> 16) & 0xFF) * 257), UInt16(((rgb >> 8) & 0xFF) * 257), UInt16((rgb & 0xFF) * 257)};
    RGBForeColor(&c);
}

void draw_polygon(const Point* w, int n) {
    if (n < 2) return;
    MoveTo(w[0].h, w[0].v);
    // Running to i == n with the modulo brings the last line back to the first point and closes
    // the shape.
    for (int i = 1; i <= n; ++i) LineTo(w[i % n].h, w[i % n].v);
}

// The numbered markers of n points joined by their polygon, in the area's window.
void draw_markers(LmvrEditArea* area, const Point* pictures, int n, UInt32 colour) {
    // At most four points may be passed, as the local arrays hold four.
    if (!area || !area->GetWindow() || n < 1) return;
    Point w[4] = {};
    for (int i = 0; i < n; ++i) area->picture_point_to_window_point(&pictures[i], &w[i]);
    GrafPtr saved;
    GetPort(&saved);
    SetPortWindowPort(area->GetWindow());
    PenNormal();
    Point shifted[4] = {};
    // The QuickDraw pen hangs below and to the right of its position, so a 5-pixel pen is moved
    // back by 2 to centre the line on the point. The 2-pixel pen below is moved back by 1 for the
    // same reason, leaving a black edge around the inner line.
    for (int i = 0; i < n; ++i) shifted[i] = Point{short(w[i].v - 2), short(w[i].h - 2)};
    PenSize(5, 5);
    rgb_pen(0);
    draw_polygon(shifted, n);
    for (int i = 0; i < n; ++i) shifted[i] = Point{short(w[i].v - 1), short(w[i].h - 1)};
    PenSize(2, 2);
    rgb_pen(kPolygonInner);
    draw_polygon(shifted, n);
    PenNormal();
    for (int i = 0; i < n; ++i) {
        // The number goes first because it leaves the foreground colour white, and PenNormal does
        // not reset colours; draw_cp_marker then sets its own colours and ends on black.
        draw_clone_number(w[i], clone_number_away(w, n, i), i + 1, false);
        draw_cp_marker(w[i].h, w[i].v, colour);
    }
    PenNormal();
    rgb_pen(0);
    SetPort(saved);
}

// Invalidates on a change of state only, so repeated hover events do not cause repeated redrawing.
void hide(bool& visible) {
    if (!visible) return;
    visible = false;
    inval_all_buffers();
}
void show(bool& visible) {
    if (visible) return;
    visible = true;
    inval_all_buffers();
}

}  // namespace

// Distance in window pixels, rounded down. Without an edit area it returns the largest SInt32,
// which no reach test accepts.
SInt32 dist_event_to_picture(const DocEvent& event, Point picturePoint) {
    if (!event.area) return 0x7FFFFFFF;
    Point w;
    event.area->picture_point_to_window_point(&picturePoint, &w);
    const double dx = double(w.h) - event.winPoint.x, dy = double(w.v) - event.winPoint.y;
    return SInt32(std::sqrt(dx * dx + dy * dy));
}

int cursor_near_clone_source(const DocEvent& event) { return nearest(event, true); }
int cursor_near_clone_dest(const DocEvent& event) { return nearest(event, false); }

// The place a point's number should keep clear of: the sole neighbour in order for the first and
// last point, the midpoint of both neighbours for the others. Neighbours at h 10 and 30 give 20. A
// single point gets the window origin, which pushes its number to the right or below.
Point clone_number_away(const Point* w, int n, int i) {
    if (n <= 1) return Point{0, 0};
    if (i == 0) return w[1];
    if (i == n - 1) return w[n - 2];
    return Point{short((w[i - 1].v + w[i + 1].v) / 2), short((w[i - 1].h + w[i + 1].h) / 2)};
}

void draw_cross(short h, short v) {
    MoveTo(short(h - 2), v);
    LineTo(short(h + 2), v);
    // The vertical stroke skips the centre pixel, which the horizontal one has covered; in xor
    // mode a second pass would turn it back.
    MoveTo(h, short(v - 2));
    LineTo(h, short(v - 1));
    MoveTo(h, short(v + 1));
    LineTo(h, short(v + 2));
}

// A 5 by 5 square outline. Each stroke stops one pixel short of the next corner so that no pixel
// is drawn twice, which would cancel it in xor mode.
void draw_ring(short h, short v) {
    MoveTo(short(h - 2), short(v - 2));
    LineTo(short(h + 1), short(v - 2));
    MoveTo(short(h + 2), short(v - 2));
    LineTo(short(h + 2), short(v + 1));
    MoveTo(short(h + 2), short(v + 2));
    LineTo(short(h - 1), short(v + 2));
    MoveTo(short(h - 2), short(v + 2));
    LineTo(short(h - 2), short(v - 1));
}

// Puts the number on the side opposite to away, along the longer axis; equal distances count as
// vertical. With the point at h 100, v 100 and away at h 160, v 120, dh is 60 and dv is 20, so the
// glyph is centred at h 91, v 99. In xor mode the caller must have set the port's pen mode
// already.
void draw_clone_number(Point point, Point away, int number, bool xorMode) {
    if (number < 1 || number > 4) return;
    const int dh = away.h - point.h, dv = away.v - point.v;
    short h, v;
    if (std::abs(dh) > std::abs(dv)) {
        h = short(dh > 0 ? point.h - 9 : point.h + 9);
        v = short(point.v - 1);
    } else {
        h = point.h;
        v = short(dv > 0 ? point.v - 12 : point.v + 10);
    }
    // One pen step relative to the last: a drawn line or a bare move.
    struct Step {
        bool line;
        short dh, dv;
    };
    // Glyphs are 5 pixels wide and 9 high around the centre. The one-pixel moves between strokes
    // keep them from sharing a pixel, which xor would erase. The step totals in counts must match
    // these tables.
    static const Step k1[] = {{false, -2, -4}, {true, 2, 0}, {false, 0, 1}, {true, 0, 7},
                              {false, -1, 0},  {true, -1, 0}, {false, 3, 0}, {true, 1, 0}};
    static const Step k2[] = {{false, -2, -4}, {true, 4, 0},  {false, 0, 1}, {true, 0, 3}, {false, -1, 0},
                              {true, -3, 0},   {false, 0, 1}, {true, 0, 3},  {false, 1, 0}, {true, 3, 0}};
    static const Step k3[] = {{false, -2, -4}, {true, 4, 0}, {false, 0, 1}, {true, 0, 7},
                              {false, -1, 0},  {true, -3, 0}, {false, 0, -4}, {true, 3, 0}};
    static const Step k4[] = {{false, -2, -4}, {true, 0, 4}, {false, 1, 0}, {true, 2, 0}, {false, 1, -4}, {true, 0, 8}};
    const Step* glyphs[] = {k1, k2, k3, k4};
    const int counts[] = {8, 10, 8, 6};
    auto glyph = [&](short at_h, short at_v) {
        MoveTo(at_h, at_v);
        const Step* s = glyphs[number - 1];
        for (int i = 0; i < counts[number - 1]; ++i)
            if (s[i].line)
                Line(s[i].dh, s[i].dv);
            else
                Move(s[i].dh, s[i].dv);
    };
    if (xorMode) {
        glyph(h, v);
        return;
    }
    // The wide black pass, started one pixel up and left, leaves a dark border around the white
    // digit.
    PenSize(5, 5);
    rgb_pen(0);
    glyph(short(h - 1), short(v - 1));
    PenSize(2, 2);
    rgb_pen(0xFFFFFF);
    glyph(h, v);
    PenNormal();
}

void draw_cp_marker(short h, short v, UInt32 rgb) {
    PenNormal();
    // Rect excludes its bottom and right edges, so -3 to +4 gives 7 pixels centred on the point;
    // the inset leaves 5 for the fill.
    Rect r{short(v - 3), short(h - 3), short(v + 4), short(h + 4)};
    rgb_pen(0);
    FrameOval(&r);
    InsetRect(&r, 1, 1);
    rgb_pen(rgb);
    PaintOval(&r);
    rgb_pen(0);
}

// Toggles the markers of one set: a second call with unchanged points restores the pixels. With
// flash it does both itself, 3 ticks (about a twentieth of a second) apart, and leaves nothing
// behind.
void xor_clone_control_points(bool source_points, bool flash) {
    const int n = source_points ? source_count() : destination_count();
    if (n == 0) return;
    LmvrEditArea* area = source_points ? source_markers_area() : front_area();
    if (!area || !area->GetWindow()) return;
    Point w[4] = {};
    for (int i = 0; i < n; ++i) {
        const Point p = source_points ? source_point(i) : destination_point(i);
        area->picture_point_to_window_point(&p, &w[i]);
    }
    GrafPtr saved;
    GetPort(&saved);
    // The pen state belongs to the port, so the port is switched before the pen is set, and the
    // pen is reset before the caller's port returns.
    SetPortWindowPort(area->GetWindow());
    PenNormal();
    PenMode(patXor);
    auto draw = [&] {
        for (int i = 0; i < n; ++i) {
            if (source_points)
                draw_ring(w[i].h, w[i].v);
            else
                draw_cross(w[i].h, w[i].v);
            draw_clone_number(w[i], clone_number_away(w, n, i), i + 1, true);
            if (n > 1) {
                MoveTo(w[i].h, w[i].v);
                LineTo(w[(i + 1) % n].h, w[(i + 1) % n].v);
            }
        }
    };
    draw();
    if (flash) {
        UInt32 ticks;
        Delay(3, &ticks);
        draw();
    }
    PenNormal();
    SetPort(saved);
}

// Writes the new position twice: 16-bit integers that the markers are drawn from, and the
// clone_src pair that the release measures from. The clone mapping is left alone until the
// release.
void clone_source_move(const DocEvent& event) {
    const int i = active_clone_source;
    if (i < 0 || i > 3) return;
    clone_org_h[i] = SInt16(event.docPoint.x);
    clone_org_v[i] = SInt16(event.docPoint.y);
    clone_src[2 * i] = event.docPoint.x;
    clone_src[2 * i + 1] = event.docPoint.y;
    // The source markers stay up while the destination ones flash, then the same call takes them
    // off again. The points must not change between the two calls, or traces would remain.
    xor_clone_control_points(true, false);
    xor_clone_control_points(false, true);
    xor_clone_control_points(true, false);
}

void clone_dest_move(const DocEvent& event) {
    const int i = active_clone_dest;
    if (i < 0 || i > 3) return;
    clone_dest_h[i] = SInt16(event.docPoint.x);
    clone_dest_v[i] = SInt16(event.docPoint.y);
    clone_dest[2 * i] = event.docPoint.x;
    clone_dest[2 * i + 1] = event.docPoint.y;
    xor_clone_control_points(false, false);
    xor_clone_control_points(true, true);
    xor_clone_control_points(false, false);
}

namespace {

// Ends a drag for either set. The displacement recorded is the current position less the one saved
// at the press: from (100, 50) to (130, 45) gives 30 and -5. A release without movement is
// recorded too, as zero.
void dropped(bool source_points) {
    double* pairs = source_points ? clone_src : clone_dest;
    const int i = source_points ? active_clone_source : active_clone_dest;
    (source_points ? dragging_clone_source : dragging_clone_dest) = false;
    refigure_clone_mapping();
    refresh_clone_points();
    (source_points ? clone_src_visible : clone_dest_visible) = true;
    inval_all_buffers();
    if (i >= 0 && i <= 3)
        rec_clone_move(source_points ? 1 : 0, i, pairs[2 * i] - clone_drag_x0, pairs[2 * i + 1] - clone_drag_y0);
}

}  // namespace

void clone_source_up() { dropped(true); }
void clone_dest_up() { dropped(false); }

// Flashes the set, then starts a drag if a point is in reach; otherwise the press goes on to
// clone_src_down or clone_dest_down and no drag begins. During a drag the overlay markers are
// hidden, since the moves draw their own.
void clone_point_press(const DocEvent& event, bool source_points) {
    xor_clone_control_points(source_points, true);
    const int i = source_points ? cursor_near_clone_source(event) : cursor_near_clone_dest(event);
    if (i < 0) {
        if (source_points)
            clone_src_down(event);
        else
            clone_dest_down(event);
        inval_all_buffers();
        return;
    }
    (source_points ? clone_src_visible : clone_dest_visible) = false;
    inval_all_buffers();
    double* pairs = source_points ? clone_src : clone_dest;
    (source_points ? active_clone_source : active_clone_dest) = i;
    // Must be saved before the first move overwrites the pair.
    clone_drag_x0 = pairs[2 * i];
    clone_drag_y0 = pairs[2 * i + 1];
    (source_points ? dragging_clone_source : dragging_clone_dest) = true;
    CCursor::set_cursor(CCursor::kArrow);
}

// Shows the set that a press would act on and hides the other; classes other than 4 and 5 hide
// both. The arrow cursor means that a press here would pick up a point.
void clone_point_hover(const DocEvent& event, int pressClass) {
    if (pressClass != 4) hide(clone_src_visible);
    if (pressClass != 5) hide(clone_dest_visible);
    if (pressClass != 4 && pressClass != 5) return;
    const bool source_points = pressClass == 4;
    const int near = source_points ? cursor_near_clone_source(event) : cursor_near_clone_dest(event);
    CCursor::set_cursor(near >= 0 ? CCursor::kArrow : kCloneCursor);
    show(source_points ? clone_src_visible : clone_dest_visible);
}

// Clears both flags with a single invalidation, and does nothing when neither set is showing.
void hide_clone_markers() {
    if (!clone_src_visible && !clone_dest_visible) return;
    clone_src_visible = clone_dest_visible = false;
    inval_all_buffers();
}

void CBrushTool::DrawOverlay(LmvrEditArea* area) { draw_clone_point_overlay(area, toolId); }

// Takes the tool number as a parameter, so it can serve a tool other than the brush.
void draw_clone_point_overlay(LmvrEditArea* area, short toolId) {
    if (!area) return;
    canvas* doc = area->GetCanvas();
    // Destination markers belong to the main buffer's document and are left out of other windows.
    const bool show_destination = clone_dest_visible && doc == canvas::main_buffer && destination_count() > 0;
    canvas* s = source_document();
    // Source markers appear while their own document is being drawn, or in any document under tool
    // 27, which also sends them to the front area instead of the source's window.
    if (clone_src_visible && source_count() > 0 && s && (doc == s || toolId == kRubberStampTool)) {
        xor_clone_control_points(true, false);
        LmvrEditArea* in = toolId == kRubberStampTool || !s->edit_area ? front_area() : s->edit_area;
        Point points[4] = {};
        for (int i = 0; i < source_count(); ++i) points[i] = source_point(i);
        draw_markers(in, points, source_count(), kSourceMarker);
    }
    if (show_destination) {
        xor_clone_control_points(false, false);
        Point points[4] = {};
        for (int i = 0; i < destination_count(); ++i) points[i] = destination_point(i);
        draw_markers(area, points, destination_count(), kDestinationMarker);
    }
}

}  // namespace Vexlo::Lumivar::Tools
