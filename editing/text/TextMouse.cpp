// A text layer reshaped by the mouse: its rectangle's handles scale, rotate and skew it, its
// curve path's points are dragged, its shadow moved.
#include <algorithm>
#include <cmath>

#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoPerform.h"
#include "platform/events/Events.h"
#include "editing/text/CText.h"
#include "editing/text/TextPlacement.h"
#include "editing/text/TextRecorders.h"
#include "editing/text/TextScripts.h"
#include "editing/text/TextSettings.h"

namespace {

constexpr UInt32 kCommand = 0x100, kShift = 0x200, kOption = 0x800, kControl = 0x1000;
// Comparisons go through this mask so that other bits in the event's modifiers do not spoil a test
// for one key held alone.
constexpr UInt32 kModifiers = kCommand | kShift | kOption | kControl;
constexpr double kTwoPi = 6.28318530717958647692;
constexpr int kDeadZone = 3;
// Beyond this no setting of a text is taken.
constexpr double kLimit = 32768;

// Brings an angle into 0 to a full turn, both ends included: minus a quarter turn becomes three
// quarters.
double wrap_angle(double a) {
    while (a < 0) a += kTwoPi;
    while (a > kTwoPi) a -= kTwoPi;
    return a;
}

// A step's values are taken only when every one is a number a text can hold and its settings
// record can carry: a drag through the anchor must leave no zero or negative size, nor an
// infinite slant, behind.
bool usable(double size, double ratio, const Vector2D& centre, double slant = 0, double angle = 0) {
    // The ratio may be negative within the limit, while the size must be positive. Slant and angle
    // default to zero for drags that leave them alone.
    for (double v : {size, ratio, slant, angle, double(centre.x), double(centre.y)})
        if (!std::isfinite(v) || std::fabs(v) > kLimit) return false;
    return size > 1e-3;
}

// The cursors of the handle drags: scaling by each handle, turning, skewing across and along.
constexpr int kScaleCursor[8] = {120, 118, 117, 119, 116, 118, 121, 119};
constexpr int kTurnCursor = 217, kSkewAcrossCursor = 123, kSkewAlongCursor = 122;

void show_cursor(int id) {
    if (document_services().set_cursor) document_services().set_cursor(id);
}

// A zero vector comes back as zero instead of being divided by its length.
Vector2D unit(const Vector2D& v) {
    const double n = std::hypot(double(v.x), double(v.y));
    return n > 0 ? Vector2D(float(v.x / n), float(v.y / n)) : Vector2D(0, 0);
}

// Each new document point the mouse reaches after the press at w, until the release or until
// step answers false.
template <typename Step>
void follow(const Vector2D& w, const TextTrack& track, Step step) {
    // Starting from the press point means that a report of the unmoved mouse runs no step. A step
    // that merely skips a point answers true, so the drag goes on from the next one.
    Vector2D last = w, p;
    Point window;
    while (track(window, p)) {
        if (p.x == last.x && p.y == last.y) continue;
        last = p;
        if (!step(p)) return;
    }
}

// The layer's rectangle as floats, read once at the press.
struct Frame {
    float top, left, bottom, right;
};
// Working from a copy keeps a drag's anchor fixed whatever its steps do to the layer's bounds.
Frame frame_of(text_cruiser* layer) {
    const Rect r = layer ? layer->bounds : Rect{0, 0, 0, 0};
    return Frame{float(r.top), float(r.left), float(r.bottom), float(r.right)};
}

}  // namespace

// Redraws what the text covered before the step joined with what it covers now.
static void redraw_step(CText& t, const DTBounds& before) {
    // The caller has to measure before ahead of its first setter, or the area the text has left
    // would not be redrawn. The negative inset widens the area by two on each side.
    t.UpdateFloaterBounds();
    DTBounds now;
    t.GetDisplayBounds(now);
    now.Add(before);
    now.Inset(-2, -2);
    t.DrawBounds(now);
}

// Scales the text about the point opposite the handle, the anchor. Each step starts again from the
// size, ratio and centre at the press, so rounding does not build up and a skipped step costs
// nothing. Answers whether any step was taken.
bool CText::AdjustDown(const Vector2D& w, int handle, UInt32 modifiers, const TextTrack& track) {
    const Frame f = frame_of(layer);
    const float mx = (f.left + f.right) * 0.5f, my = (f.top + f.bottom) * 0.5f;
    struct Row {
        float ax, ay;
        bool x, y;
    };
    // The rows follow the handle order of text_handle_at: handle 0 is the bottom left corner, so
    // its anchor is the top right. The flags say which axes the handle scales.
    const Row rows[8] = {{f.right, f.top, true, true},   {f.right, my, true, false},
                         {f.right, f.bottom, true, true}, {mx, f.bottom, false, true},
                         {f.left, f.bottom, true, true},  {f.left, my, true, false},
                         {f.left, f.top, true, true},     {mx, f.top, false, true}};
    if (handle < 0 || handle > 7 || !track) return false;
    const Row& row = rows[handle];
    show_cursor(kScaleCursor[handle]);
    const Vector2D A(row.ax, row.ay);
    const float s0 = pointSize;
    const double r0 = ratio;
    Vector2D c0;
    GetCenter(c0);
    const bool proportional = row.x && row.y && (modifiers & kShift);
    const bool wide = f.right - f.left > f.bottom - f.top;
    bool changed = false;
    follow(w, track, [&](const Vector2D& p) {
        // A point on the anchor ends the drag and keeps the steps already taken.
        if ((p.x == A.x && p.y == A.y) || (w.x == A.x && w.y == A.y)) return false;
        // The factor is the mouse's distance from the anchor now over that at the press: pressed
        // 100 away and now at 150, it is 1.5. An axis without distance at the press keeps the
        // factor 1.
        double fx = w.x != A.x ? double(p.x - A.x) / double(w.x - A.x) : 1.0;
        double fy = w.y != A.y ? double(p.y - A.y) / double(w.y - A.y) : 1.0;
        // The longer side of the rectangle leads. Only the size of its factor is copied, so each
        // axis keeps its own flip: in a wide layer fx 2 and fy -0.5 give fy -2.
        if (proportional) {
            if (wide)
                fy = std::copysign(std::fabs(fx), fy);
            else
                fx = std::copysign(std::fabs(fy), fx);
        }
        if (fx == 0 || fy == 0) return true;
        // Size and ratio together encode a horizontal part, size times ratio, and a vertical part,
        // the rest. Size 24 at ratio 0.5 is 12 and 12; a side handle pulled to double width makes
        // it 24 and 12, so the size becomes 36 and the ratio 0.667.
        double h = double(s0) * r0, v = (1 - r0) * double(s0);
        if (row.x) h *= fx;
        if (row.y) v *= fy;
        // Parts that cancel out give size 0 and a ratio that is not finite, which usable refuses
        // below.
        const double size = h + v, r = h / size;
        // The centre moves away from the anchor by the same factors, so the anchored side stays
        // where it is.
        Vector2D c(c0.x - A.x, c0.y - A.y);
        if (row.x) c.x = float(c.x * fx);
        if (row.y) c.y = float(c.y * fy);
        const Vector2D centre(A.x + c.x, A.y + c.y);
        if (!usable(size, r, centre)) return true;
        DTBounds before;
        GetDisplayBounds(before);
        SetCenter(centre);
        SetPointSize(float(size));
        if (layer) update_text_point_size(layer);
        SetRatio(float(r));
        redraw_step(*this, before);
        changed = true;
        return true;
    });
    return changed;
}

// Turns the text about the middle of the layer's rectangle at the press. Angles grow
// counterclockwise, which is why y, growing downwards, is negated for atan2.
bool CText::RotateDown(const Vector2D& w, UInt32 modifiers, const TextTrack& track) {
    if (!track) return false;
    const Frame f = frame_of(layer);
    const Vector2D Q((f.left + f.right) * 0.5f, (f.top + f.bottom) * 0.5f);
    const double a0 = std::atan2(-double(w.y - Q.y), double(w.x - Q.x));
    double theta = angle;
    // The difference between the text's angle and the mouse's at the press is kept, so the text
    // does not jump to the mouse when the drag begins.
    const double offset = theta - a0;
    // The curve path turns along with the text unless Shift is the sole modifier held.
    const bool turn_curve = GetCurveMode() != 0 && (modifiers & kModifiers) != kShift;
    show_cursor(kTurnCursor);
    bool changed = false;
    follow(w, track, [&](const Vector2D& p) {
        if (p.x == Q.x && p.y == Q.y) return false;
        double a = std::atan2(-double(p.y - Q.y), double(p.x - Q.x)) + offset;
        // Shift snaps the resulting angle, not the amount turned, to eighths of a turn: 50 degrees
        // goes to 45 and 70 to 90.
        if (modifiers & kShift) a = kTwoPi / 8 * std::round(a / (kTwoPi / 8));
        a = wrap_angle(a);
        // Unlike scaling, this works step by step: the centre is read afresh and the curve has
        // already been turned, so both need just the turn since the last step.
        const double d = a - theta;
        theta = a;
        Vector2D c;
        GetCenter(c);
        const double cx = c.x - Q.x, cy = c.y - Q.y, cs = std::cos(d), sn = std::sin(d);
        DTBounds before;
        GetDisplayBounds(before);
        // A quarter turn takes a centre 10 to the right of the middle to 10 above it. When the
        // wrap makes d jump by a whole turn, sine and cosine stay the same.
        SetCenter(Vector2D(float(Q.x + cx * cs + cy * sn), float(Q.y - cx * sn + cy * cs)));
        SetAngle(float(a));
        text_angle_update_proc(true);
        changed = true;
        if (turn_curve && !curve.RotateCurve(d)) return true;
        if (turn_curve) UpdateTransform();
        redraw_step(*this, before);
        return true;
    });
    return changed;
}

// Takes the odd handles, the middles of the edges; the opposite edge's middle is the anchor.
// Handles 1 and 5, left and right, tilt the baseline, while 3 and 7, top and bottom, slant the
// letters.
bool CText::SkewDown(const Vector2D& w, int handle, UInt32, const TextTrack& track) {
    if (!track || handle < 1 || handle > 7 || handle % 2 == 0) return false;
    const Frame f = frame_of(layer);
    const float mx = (f.left + f.right) * 0.5f, my = (f.top + f.bottom) * 0.5f;
    const bool side = handle == 1 || handle == 5;
    show_cursor(side ? kSkewAcrossCursor : kSkewAlongCursor);
    const Vector2D A = handle == 1 ? Vector2D(f.right, my)
                       : handle == 5 ? Vector2D(f.left, my)
                       : handle == 3 ? Vector2D(mx, f.bottom)
                                     : Vector2D(mx, f.top);
    const double sigma0 = slant, theta0 = angle, s0 = pointSize, r0 = ratio;
    Vector2D c0;
    GetCenter(c0);
    bool changed = false;
    follow(w, track, [&](const Vector2D& p) {
        if ((p.x == A.x && p.y == A.y) || (w.x == A.x && w.y == A.y)) return true;
        const Vector2D D(p.x - w.x, p.y - w.y);
        const double span = side ? double(w.x - A.x) : double(w.y - A.y);
        if (span == 0) return true;
        // The centre follows the mouse in proportion to its distance from the anchor; from the
        // middle of the rectangle it moves half as far as the mouse.
        const double k = side ? (c0.x - A.x) / span : (c0.y - A.y) / span;
        double a = theta0, s = sigma0, size, r;
        if (side) {
            const Vector2D u = unit(Vector2D(p.x - A.x, p.y - A.y)), u0 = unit(Vector2D(w.x - A.x, w.y - A.y));
            // For unit vectors these are the sine and cosine of the turn from the press direction
            // to the present one.
            const double cross = double(u.x) * u0.y - double(u.y) * u0.x;
            const double dot = double(u.x) * u0.x + double(u.y) * u0.y;
            // At a right angle the tangent below has no value, so the point is passed over.
            if (dot == 0) return true;
            a = wrap_angle(theta0 + std::asin(std::clamp(cross, -1.0, 1.0)));
            // The slant gives back what the turn adds. Dragging the right edge up by 30 degrees
            // adds 30 to the angle and takes tan 30, about 0.577, off the slant. The vertical part
            // shrinks by the cosine, and the horizontal part grows with the distance from the
            // anchor.
            s = sigma0 - cross / dot;
            const double h = s0 * r0 *
                             (std::hypot(double(p.x - A.x), double(p.y - A.y)) /
                              std::hypot(double(w.x - A.x), double(w.y - A.y)));
            size = (1 - r0) * s0 * dot + h;
            r = h / size;
        } else {
            // Here the angle stays and the sideways movement becomes slant. For the top handle
            // span is negative: 10 to the right over a height of 100 changes the slant by -0.1.
            // Moving up or down also scales the vertical part.
            s = sigma0 + D.x / span;
            const double h = s0 * r0;
            size = (1 - r0) * s0 * (double(p.y - A.y) / span) + h;
            r = h / size;
        }
        const Vector2D centre(float(c0.x + D.x * k), float(c0.y + D.y * k));
        if (!usable(size, r, centre, s, a)) return true;
        DTBounds before;
        GetDisplayBounds(before);
        SetCenter(centre);
        SetSlant(float(s));
        SetAngle(float(a));
        SetPointSize(float(size));
        if (layer) update_text_point_size(layer);
        SetRatio(float(r));
        text_angle_update_proc(true);
        redraw_step(*this, before);
        changed = true;
        return true;
    });
    return changed;
}

namespace {

// The press's point in the document, in whole pixels.
Point picture_point(canvas* doc, const Point& window) {
    // The conversion yields 16.16 fixed point, so the shift drops the fraction towards minus
    // infinity: 1.5 gives 1 and -0.5 gives -1. A Point takes its vertical coordinate first.
    CFixedPoint2 at;
    doc->_window_point_to_picture_fixed(&window, &at);
    return Point{short(std::clamp<long>(at.y >> 16, -32768, 32767)),
                 short(std::clamp<long>(at.x >> 16, -32768, 32767))};
}

// The step is opened, given the curve's present parameters and closed at once, so it must be
// called before the curve changes. False means that no step was made and the caller has none to
// take back.
bool open_curve_undo(canvas* doc, text_cruiser* layer) {
    if (!init_operations_undo(kTextCurveChangeToken, doc)) return false;
    add_undo_text_curve_parameters(layer);
    done_with_undo();
    return true;
}

}  // namespace

// Follows the mouse with one handle, or with the whole path when whole is set. The answer says
// whether the mouse left the dead zone, not whether MoveHandle accepted a point.
bool CText::DragCurvePoint(int index, const Point& window, UInt32 modifiers, const TextTrack& track, bool whole,
                           bool undo_first) {
    const UInt32 keys = modifiers & kModifiers;
    const bool constrain = keys == kShift;
    const bool toggling = keys == kCommand || keys == kControl;
    bool stored = false, left_zone = false, moved = false;
    Point w;
    Vector2D p;
    // A position the mouse will hardly report, so that the first report is looked at.
    Point previous{-32000, -32000};
    while (track(w, p)) {
        if (w.h == previous.h && w.v == previous.v) continue;
        previous = w;
        if (!left_zone) {
            // Up to 3 window pixels on both axes still counts as a click. Once the zone is left it
            // no longer applies, so the handle can be brought back close to the press point.
            if (std::abs(w.h - window.h) <= kDeadZone && std::abs(w.v - window.v) <= kDeadZone) continue;
            left_zone = true;
        }
        // The step waits for the first real movement, so a click leaves none. AddCPDown passes
        // false because its own step already covers the drag.
        if (!moved && undo_first) open_curve_undo(doc, layer);
        moved = true;
        const Point to{short(std::clamp(std::floor(double(p.y)), -32768.0, 32767.0)),
                       short(std::clamp(std::floor(double(p.x)), -32768.0, 32767.0))};
        DTBounds before;
        GetDisplayBounds(before);
        // For a single handle the toggle is asked for until one move succeeds and then not again;
        // repeating it would switch the point back and forth during the drag.
        const bool toggle = whole || toggling != stored;
        if (curve.MoveHandle(index, to, whole || constrain, toggle)) {
            stored = toggling;
            UpdateTransform();
            redraw_step(*this, before);
        }
    }
    return moved;
}

// Answers whether the press was used: true for a hit handle even if it was not moved, false when
// the press belongs to something else.
bool CText::MoveCPDown(const Point& window, UInt32 modifiers, const TextTrack& track) {
    if (!track || !doc) return false;
    // The hit tolerance counts window pixels: the handle's scale is the document distance of
    // 500 window pixels over 500, only for the test.
    CFixedPoint2 a, b;
    const Point o{0, 0}, e{0, 500};
    doc->_window_point_to_picture_fixed(&o, &a);
    doc->_window_point_to_picture_fixed(&e, &b);
    const Point picture = picture_point(doc, window);
    const float scale = curve.fScale;
    // At double zoom, 500 window pixels span 250 in the document, which gives a scale of 0.5. The
    // curve's own scale is put back right after the test.
    curve.fScale = float(std::fabs(double(b.x - a.x) / 65536.0 / 500.0));
    const int hit = curve.FindHandle(picture);
    curve.fScale = scale;
    curve.SelectBezierPoint(hit);
    curve.SetMoveCurveTextFlag(false);
    const UInt32 keys = modifiers & kModifiers;
    int index = hit;
    bool whole = false;
    if (hit < 0) {
        DTBounds shown;
        GetDisplayBounds(shown);
        const bool inside = picture.h > shown.left && picture.h < shown.right && picture.v > shown.top &&
                            picture.v < shown.bottom;
        // Away from the handles, Command or Control inside the text's bounds drags the whole path.
        // The index 0 then just fills the parameter.
        if (!inside || !(keys & (kCommand | kControl))) return false;
        curve.SetMoveCurveTextFlag(true);
        whole = true;
        index = 0;
    }
    const bool moved = DragCurvePoint(index, window, modifiers, track, whole, true);
    curve.SetMoveCurveTextFlag(false);
    if (moved) {
        doc->changed = true;
        rec_text_curve_change(layer);
    }
    return true;
}

// Answers the new point's index, or -1 when none was added. The same press can go on to drag the
// point.
int CText::AddCPDown(const Point& window, UInt32 modifiers, const TextTrack& track) {
    if (!doc || GetCurveMode() == 0) return -1;
    const Point picture = picture_point(doc, window);
    // The step is kept before the point goes in, so that Undo takes the point away too.
    const bool step = open_curve_undo(doc, layer);
    DTBounds before;
    GetDisplayBounds(before);
    const int added = curve.AddBezierPoint(picture);
    // A press on a point already there adds none, and leaves no step behind.
    if (added < 0) {
        if (step) undo(true);
        return -1;
    }
    curve.SelectBezierPoint(added);
    UpdateTransform();
    redraw_step(*this, before);
    if (track) DragCurvePoint(added, window, modifiers, track, false, false);
    doc->changed = true;
    rec_text_curve_change(layer);
    return added;
}

int CText::RemoveCPDown(const Point& window) {
    if (!doc || GetCurveMode() == 0) return -1;
    DTBounds before;
    GetDisplayBounds(before);
    // Only the path's own points are taken, not the control handles of a selected one.
    curve.SelectBezierPoint(-1);
    const int hit = curve.FindHandle(picture_point(doc, window));
    if (hit < 0) return -1;
    // The step is opened after a hit is certain, and taken back if the curve refuses to give up
    // the point.
    const bool step = open_curve_undo(doc, layer);
    if (!curve.RemoveBezierPoint(hit)) {
        if (step) undo(true);
        return -1;
    }
    UpdateTransform();
    redraw_step(*this, before);
    doc->changed = true;
    rec_text_curve_change(layer);
    // This is the index the point had before it was removed; it no longer refers to that point.
    return hit;
}

// With a placement the offset is moved there and read back as floats, so the rounded whole-pixel
// field is not what the next movement adds to.
void CText::MoveShadowOffset(const Vector2D& v) {
    Vector2D now;
    if (placement) {
        placement->TranslateShadow(v);
        placement->GetShadowOffset(now);
    } else {
        now = Vector2D(shadowPosition.h + v.x, shadowPosition.v + v.y);
    }
    shadowPosition = Point{short(std::clamp(std::round(double(now.y)), -32768.0, 32767.0)),
                           short(std::clamp(std::round(double(now.x)), -32768.0, 32767.0))};
    UpdateTransform();
}

// The tracker keeps the doc and port pointers, so both must outlive it. Each call waits for the
// next mouse event; a release or an error ends the drag.
TextTrack text_mouse_track(canvas* doc, GrafPort* port, void (*snap)(canvas*, Point*)) {
    return [doc, port, snap](Point& window, Vector2D& picture) {
        MouseTrackingResult r = kMouseTrackingMouseUp;
        if (TrackMouseLocation(port, &window, &r) != noErr || r == kMouseTrackingMouseUp) return false;
        if (doc) {
            // Snapping works on a copy: window reports the real mouse position, which the dead
            // zone is measured by, while the document point is the snapped one.
            Point at = window;
            if (snap) snap(doc, &at);
            CFixedPoint2 f;
            doc->_window_point_to_picture_fixed(&at, &f);
            picture = Vector2D(float(f.x / 65536.0), float(f.y / 65536.0));
        }
        return true;
    };
}

// Compares in window pixels, so the reach of a handle is the same at every zoom. Where handles
// overlap on a small layer, the lowest index wins.
int text_handle_at(canvas* doc, text_cruiser* layer, Point window, int tolerance) {
    if (!doc || !layer || !layer->text) return -1;
    const Rect& r = layer->bounds;
    const short mh = short((r.left + r.right) / 2), mv = short((r.top + r.bottom) / 2);
    // In handle order: bottom-left, then clockwise round the rectangle.
    const Point corners[8] = {{r.bottom, r.left}, {mv, r.left},     {r.top, r.left},     {r.top, mh},
                              {r.top, r.right},   {mv, r.right},    {r.bottom, r.right}, {r.bottom, mh}};
    for (int i = 0; i < 8; ++i) {
        Point w;
        doc->_picture_point_to_window_point(&corners[i], &w);
        if (std::abs(w.h - window.h) <= tolerance && std::abs(w.v - window.v) <= tolerance) return i;
    }
    return -1;
}

bool text_handle_down(text_cruiser* layer, const Vector2D& w, int handle, UInt32 modifiers,
                      const TextTrack& track, const TextTrack& snapped) {
    if (!layer || !layer->text || handle < 0 || handle > 7) return false;
    CText* t = layer->text;
    // The drag methods change the text directly, so its settings are recorded for undo before any
    // of them runs.
    if (!open_text_settings_undo(layer)) return false;
    const bool turn = (modifiers & (kCommand | kControl)) != 0;
    const TextTrack& moving = snapped ? snapped : track;
    // Without Command or Control any handle scales. With either, corners turn and edge middles
    // skew. Turning takes the unsnapped track, since snapped points would make the angle jump.
    const bool changed = !turn              ? t->AdjustDown(w, handle, modifiers, moving)
                         : handle % 2 == 0 ? t->RotateDown(w, modifiers, track)
                                           : t->SkewDown(w, handle, modifiers, moving);
    // A press that changed nothing leaves no step behind.
    if (!changed) {
        undo(true);
        return false;
    }
    finish_text_settings_change(layer, true);
    return true;
}

namespace {

// The shadow being dragged: its layer and the document point the last step reached.
text_cruiser* g_shadow_layer = nullptr;
// Shared by the press, drag and release functions below, which must be called in that order. A
// null layer means that no drag is under way.
Vector2D g_shadow_last;
bool g_shadow_moved = false;

bool inside(const DTBounds& b, const Vector2D& p) {
    return !b.Null() && p.x >= b.left && p.x <= b.right && p.y >= b.top && p.y <= b.bottom;
}

}  // namespace

bool text_shadow_press(text_cruiser* layer, const Vector2D& p) {
    // Clearing the layer first means that a refused press leaves later drag and release calls with
    // nothing to do.
    g_shadow_layer = nullptr;
    if (!layer || !layer->text || layer->text->GetShadowMethod() == 0) return false;
    DTBounds body, shadow;
    layer->text->GetTextDisplayBounds(body);
    layer->text->GetShadowDisplayBounds(shadow);
    // Where text and shadow overlap the press belongs to the text, so the shadow can be grabbed
    // only where it sticks out.
    if (!inside(shadow, p) || inside(body, p)) return false;
    // The undo step opened here is settled by text_shadow_release, which finishes or takes it
    // back.
    if (!open_text_settings_undo(layer)) return false;
    g_shadow_layer = layer;
    g_shadow_last = p;
    g_shadow_moved = false;
    return true;
}

void text_shadow_drag(const Vector2D& p) {
    text_cruiser* layer = g_shadow_layer;
    if (!layer || !layer->text || (p.x == g_shadow_last.x && p.y == g_shadow_last.y)) return;
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    CText& t = *layer->text;
    DTBounds before;
    t.GetDisplayBounds(before);
    t.MoveShadowOffset(Vector2D(p.x - g_shadow_last.x, p.y - g_shadow_last.y));
    // MoveShadowOffset adds to the present offset, so the point must advance with each step or
    // earlier movement would be counted again.
    g_shadow_last = p;
    g_shadow_moved = true;
    redraw_step(t, before);
}

void text_shadow_release() {
    text_cruiser* layer = g_shadow_layer;
    // Cleared before either way out, so a second release does nothing.
    g_shadow_layer = nullptr;
    if (!layer) return;
    // A press that moved nothing leaves no step behind.
    if (!g_shadow_moved) {
        undo(true);
        return;
    }
    finish_text_settings_change(layer, true);
}
