/*
 * Turns presses into connected straight segments. The first press stores an origin and draws its
 * marker; a later press starts tracking, moves redraw an XOR band from the last point, and the
 * release queues two points for the stroke and makes its end the next start. Enter closes the
 * figure by drawing back to the origin. Points are kept in picture coordinates between presses and
 * turned into window points when drawn, and got_segment_origin tells the steps whether a sequence
 * is running.
 */
#include "tools/brush/StraightLineStrokes.h"

#include "core/FixedMath.h"
#include "document/canvas/Canvas.h"
#include "painting-aids/grids/GridSnapping.h"
#include "platform/core/FixMath.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/MacWindows.h"
#include "tools/brush/BrushTool.h"
#include "tools/stroke/DrawPointProcessor.h"
#include "tools/stroke/StrokeDrawing.h"
#include "window/document/DocEvent.h"
#include "window/document/EditArea.h"
#include "window/rulers/Rulers.h"

namespace Vexlo::Lumivar::Tools {

bool segmented_strokes = false;
bool got_segment_origin = false;
bool rubberband_drawn = false;
bool org_drawn = false;
Point rubber1{0, 0}, rubber2{0, 0};
CFixedPoint2 rubberorg{0, 0};
CFixedPoint2 rubberlast{0, 0};

namespace {

DrawStyleServices gServices;

constexpr short kSegmentControlsCategory = 396, kDrawStyleItem = 42;
constexpr SInt32 kSegmentTime = 1000;

// The window point snapped to the grid when it is shown and snapped to, with its picture
// position.
CFixedPoint2 snapped(const DocEvent& event, Point* window_point) {
    CFixedPoint2 at{0, 0};
    if (event.canvas_ && grid_tracing && grid_snapping) {
        event.canvas_->SnapToGrid(window_point, &at, nullptr);
        return at;
    }
    long fixed[2] = {0, 0};
    if (event.area) {
        snap_drag_point(*event.area, window_point);
        event.area->window_point_to_picture_fixed(window_point, fixed);
    }
    return CFixedPoint2(fixed[0], fixed[1]);
}

// patXor inverts pixels, so drawing the same line again erases it; a caller must pass the ends it
// drew with.
void xor_line(WindowRef window, Point a, Point b) {
    if (!window) return;
    SetPortWindowPort(window);
    PenNormal();
    PenMode(patXor);
    MoveTo(a.h, a.v);
    LineTo(b.h, b.v);
    PenNormal();
}

BrushSavePnt segment_point(const CFixedPoint2& p, SInt32 time) {
    BrushSavePnt s{};
    s.h = p.x;
    s.v = p.y;
    s.time = time;
    s.pressure = 0x10000;
    return s;
}

}  // namespace

void install_draw_style_services(const DrawStyleServices& services) { gServices = services; }

bool CBrushTool::track_down_segmented(const DocEvent& event, picture*) {
    rubberband_drawn = false;
    if (!event.area) return false;
    if (got_segment_origin) {
        brush_tracking = true;
        actionActive = true;
        remove_segment_origin(*event.area);
        // rubberlast is in picture units, so the band starts from the right pixel even after the
        // view has scrolled or zoomed since.
        const long last[2] = {rubberlast.x, rubberlast.y};
        event.area->picture_fixed_to_window_point(last, &rubber1);
        rubber2 = Point(event.winPoint);
        return true;
    }
    rubber1 = rubber2 = Point(event.winPoint);
    got_segment_origin = true;
    // snapped also moves rubber1, which is why the marker is drawn from it and not from the press.
    rubberlast = snapped(event, &rubber1);
    rubberorg = rubberlast;
    const short h = rubber1.h, v = rubber1.v;
    SetPortWindowPort(event.window);
    PenNormal();
    const Rect r{short(v - 3), short(h - 3), short(v + 4), short(h + 4)};
    EraseOval(&r);
    FrameOval(&r);
    MoveTo(short(h - 6), v);
    LineTo(short(h + 6), v);
    MoveTo(h, short(v - 6));
    LineTo(h, short(v + 6));
    org_drawn = true;
    plugin_floater_locked = false;
    return false;
}

void CBrushTool::track_move_segmented(const DocEvent& event) {
    // Erased before rubber2 changes, while both ends still match what is on screen.
    if (rubberband_drawn) xor_line(event.window, rubber1, rubber2);
    rubber2 = Point(event.winPoint);
    snapped(event, &rubber2);
    if ((event.modifiers & 0x0B00) == kShiftKey) constrain45(&rubber1, &rubber2);
    xor_line(event.window, rubber1, rubber2);
    rubberband_drawn = true;
}

void CBrushTool::track_up_segmented(const DocEvent& event, picture*) {
    if (rubberband_drawn) xor_line(event.window, rubber1, rubber2);
    rubberband_drawn = false;
    // rubber2 already carries the Shift constraint from the last move. With the origin flag clear,
    // as OnEnterKey leaves it, the end is the sequence's first point.
    CFixedPoint2 end = got_segment_origin ? snapped(event, &rubber2) : rubberorg;
    const SInt32 len = FixedVectorLength(end.x - rubberlast.x, end.y - rubberlast.y);
    if (len > 0) {
        DrawPointProcessor& queue = DrawPointProcessor::Instance();
        queue.QueueFirst(segment_point(rubberlast, kSegmentTime));
        // The extra 1 keeps the second time later than the first even below a pixel: a length of
        // 50 pixels gives 1051, half a pixel 1001.
        queue.QueueNext(segment_point(end, kSegmentTime + len / 65536 + 1));
        queue.DrawRemaining();
        draw_end();
        rubberlast = end;
    }
    plugin_floater_locked = false;
}

bool CBrushTool::OnEnterKey() {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    if (!segmented_strokes || !got_segment_origin || !area) return false;
    remove_segment_origin(*area);
    // Cleared before the call below, since that is what sends track_up_segmented back to
    // rubberorg.
    got_segment_origin = false;
    DocEvent event(area->GetWindow());
    if (event.IsValid()) track_up_segmented(event, get_drawing_buffer());
    return true;
}

void CBrushTool::ResetAction() {
    if (LmvrEditArea* area = LmvrEditArea::GetCurrent()) remove_segment_origin(*area);
    got_segment_origin = false;
}

void constrain45(Point* origin, Point* point) {
    SInt32 dh = point->h - origin->h, dv = point->v - origin->v;
    if (dh == 0 || dv == 0 || dh == dv || dh == -dv) return;
    // dv is negated because window v grows downwards. The limits are 16.16 radians, about 0.39,
    // 1.18, 1.96 and 2.75, halfway between the eight directions. An offset of 100, -60 has an
    // angle of about 0.54, so it counts as a diagonal and becomes 80, -80.
    const SInt32 a = FixATan2(dh, -dv);
    if (a >= 77331 && a <= 128450) {
        dh = 0;
    } else if (a > 128450 && a <= 180223) {
        dh = dv = (dh + dv) / 2;
    } else if (a > 180223) {
        dv = 0;
    } else if (a <= -180223) {
        dv = 0;
    } else if (a <= -128450) {
        dv = (dv - dh) / 2;
        dh = -dv;
    } else if (a <= -77331) {
        dh = 0;
    } else if (a <= -25558) {
        dh = dv = (dh + dv) / 2;
    } else if (a <= 25558) {
        dv = 0;
    } else {
        dh = (dh - dv) / 2;
        dv = -dh;
    }
    point->h = short(origin->h + dh);
    point->v = short(origin->v + dv);
}

void remove_segment_origin(LmvrEditArea& area) {
    if (!org_drawn) return;
    const long at[2] = {rubberorg.x, rubberorg.y};
    Point w;
    area.picture_fixed_to_window_point(at, &w);
    // Covers the marker's 6-pixel arms; the right and bottom of a Rect are exclusive, hence 7.
    area.InvalidateWindow(Rect{short(w.v - 6), short(w.h - 6), short(w.v + 7), short(w.h + 7)});
    org_drawn = false;
}

void external_set_draw_style_brush(bool segmented) {
    segmented_strokes = segmented;
    // Switching the style on drops a sequence left from before, so the next press sets a new
    // origin.
    if (segmented) {
        if (LmvrEditArea* area = LmvrEditArea::GetCurrent()) remove_segment_origin(*area);
        got_segment_origin = false;
    }
    if (gServices.enable_objects) gServices.enable_objects(!segmented, kSegmentControlsCategory, true);
    if (gServices.update_short_dispatcher)
        gServices.update_short_dispatcher(kDrawStyleItem, segmented ? 0 : 1, true);
}

short get_draw_style_brush_value() { return segmented_strokes ? 1 : 0; }

}  // namespace Vexlo::Lumivar::Tools
