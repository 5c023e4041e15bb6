/*
 * Turns presses, drags and releases on a document's paths into picking, copying, moving, scaling,
 * rotating and skewing them, or into dragging the pixel selection when there are no paths.
 * frisket_pointer_down clears g_state and g_drag and settles on one PathDrag kind, and the drag
 * and up calls then dispatch on that kind. A reshape only sets parameters and redraws a box until
 * the release hands them to the paths, while a move shifts the paths themselves at each step.
 * Outlines are exclusive-or drawings, so one has to be erased with its old geometry before that
 * geometry changes; g_state.onscreen tracks this.
 */
#include "tools/selection/PathAdjuster.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/geometry/FixedGeometry.h"
#include "document/canvas/Canvas.h"
#include "document/undo/UndoOpen.h"
#include "editing/selection/FloaterPicking.h"
#include "editing/selection/PathDisplay.h"
#include "editing/selection/PathEntry.h"
#include "editing/selection/PathScripts.h"
#include "editing/selection/PathTransforms.h"
#include "editing/selection/RectConstraint.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionState.h"
#include "platform/core/FixMath.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/MacWindows.h"
#include "tools/cursor/CCursor.h"
#include "tools/selector/Tool.h"
#include "window/document/EditArea.h"
#include "window/rulers/Rulers.h"

namespace Vexlo::Lumivar::Tools {

namespace {

// Undo labels of the drags.
constexpr short kMoveToken = 240, kRotateToken = 248, kScaleToken = 249, kSkewToken = 250;
constexpr int kMoveCursor = 216, kCopyMoveCursor = 405, kRotateCursor = 217;
// Indexed by hotspot number, 0 to 7, as is the skew table below.
constexpr int kScaleCursor[8] = {117, 118, 120, 119, 121, 118, 116, 119};
// The even entries are 0 because even hotspots rotate; start_skew is reached with odd ones only.
constexpr int kSkewCursor[8] = {0, 123, 0, 122, 0, 123, 0, 122};

// Cleared at each press and kept after the release, so the result of the last drag can still be
// read.
PathAdjusterState g_state;

// The drag in progress.
struct Drag {
    // The canvas pressed in. It is null when no drag runs, and events for another canvas are
    // ignored by comparing with it.
    canvas* doc = nullptr;
    bool hotspots = false;  // the adjuster's own press: its hotspots come back at the end
    // Set by a copying move alone, whose record has to exist before the copies do; move_up then
    // saves no second one.
    bool undo_saved = false;
    Point press_window{0, 0}, last_window{0, 0};
    Point press_picture{0, 0};
    long press[2] = {0, 0};   // 16.16
    long anchor[2] = {0, 0};  // the fixed point of a reshape; a move's last point
    Bounds box{0, 0, 0, 0};   // the selected paths' bounds at the press
    // False for an axis the hotspot does not drag or the box has no extent in; that axis keeps the
    // factor 1.0.
    bool scale_x = true, scale_y = true;
    // Maps one 16.16 point in place by the current global parameters. It serves the preview box,
    // while proc applies the same parameters to each path at the end, so the two must be set as a
    // matching pair.
    void (*xform)(long*) = nullptr;
    frisket* (*proc)(frisket*) = nullptr;
    // Set for a skew, after which orient_frisket_cw is run over the paths.
    bool orient = false;
    Rect before{0, 0, 0, 0};   // the selected paths' screen area at the press
    Rect outline{0, 0, 0, 0};  // a move's, a band's or a pixel drag's rectangle on the screen
    // Kept in 16.16 picture coordinates; xor_corners converts them to window points whenever it
    // draws.
    long corners[4][2] = {};   // the reshaped box on the screen
    Point band_point{0, 0};
};
Drag g_drag;

// The entries of this table are optional callbacks, so each one is tested before it is called.
const SelectionServices& svc() { return selection_services(); }
void menus() {
    if (svc().menu_update) svc().menu_update();
    if (svc().undo_paste_enables) svc().undo_paste_enables();
}
// The null test on next comes first because a list that was never set up has no links for
// emptyqueue to follow.
bool has_paths(canvas* c) { return c && c->friskets.next && !emptyqueue(&c->friskets); }
// Rounds a 16.16 value to a whole number with halves going up: 0x18000 (1.5) gives 0x20000,
// 0x17FFF gives 0x10000 and -0x8000 gives 0.
long whole(long v) { return (v + 0x8000) & ~0xFFFFL; }

void fixed_of(const DocEvent& e, long out[2]) {
    Point w = e.winPoint;
    e.area->window_point_to_picture_fixed(&w, out);
}
// The pointer of a reshaping drag, on a guide or ruler tick near it while snapping is on.
void snapped_fixed_of(const DocEvent& e, long out[2]) {
    Point w = e.winPoint;
    // Snapping works on the window point, so it has to come before the conversion to picture
    // coordinates.
    snap_drag_point(*e.area, &w);
    e.area->window_point_to_picture_fixed(&w, out);
}
Point picture_of(const DocEvent& e) {
    Point w = e.winPoint, p = w;
    e.area->window_point_to_picture_point(&w, &p);
    return p;
}

// A 16.16 quotient, double division truncated; out of range is the most negative value.
long ratio(long num, long den) {
    // With num 3.0 and den 2.0 in 16.16 this is 98304, which is 0x18000 or 1.5. The callers rule
    // out a zero den beforehand.
    const double q = double(num) / double(den) * 65536.0;
    // Written as a negated test so that a NaN, which fails every comparison, also ends up as the
    // most negative value.
    if (!(q > double(INT32_MIN) && q < double(INT32_MAX))) return long(INT32_MIN);
    return long(q);
}

// Draws in the document's window in exclusive-or with the 50 % grey, clipped to the image area.
template <class F>
void xor_draw(canvas* c, F draw) {
    if (!c || !c->window) return;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortWindowPort(c->window);
    ClipRect(&c->image_rect);
    PenNormal();
    Pattern grey;
    // Alternating rows of 0xAA and 0x55 make a one-pixel checkerboard.
    for (int i = 0; i < 8; ++i) grey.pat[i] = (i & 1) ? 0x55 : 0xAA;
    PenPat(&grey);
    // In this mode a second identical drawing restores the pixels, which is how outlines are
    // erased.
    PenMode(patXor);
    draw();
    PenNormal();
    const Rect all{-32767, -32767, 32767, 32767};
    // The port is left with a wide-open clip, not with the one it had before.
    ClipRect(&all);
    QDFlushPortBuffer(GetWindowPort(c->window), nullptr);
    SetPort(saved);
    // Counts erasing passes too, so an outline shown and removed adds two.
    ++g_state.outlines_drawn;
}

// Each call flips between shown and erased. To erase, pass the very rectangle that was drawn last,
// or traces of both stay on the screen.
void xor_rect(canvas* c, const Rect& r) {
    xor_draw(c, [&] { FrameRect(&r); });
    g_state.onscreen = !g_state.onscreen;
}

// An empty rectangle adds nothing, so a union can start from {0, 0, 0, 0} without being stretched
// to the origin.
Rect united(Rect a, const Rect& b) {
    if (a.right <= a.left || a.bottom <= a.top) return b;
    if (b.right <= b.left || b.bottom <= b.top) return a;
    UnionRect(&a, &b, &a);
    return a;
}

// The selected paths' screen rectangles united.
Rect g_union{0, 0, 0, 0};
// The callback captures nothing, so the running union travels through g_union. Rectangles are
// computed for canvas::main_buffer, which is why the callers have to work on that canvas.
Rect selected_screen_area() {
    g_union = {0, 0, 0, 0};
    trav_ss([](frisket* f) -> frisket* {
        Rect r;
        // A zero result from frisket_screen_rect means r is usable; a path with another result is
        // left out of the union.
        if (canvas* c = canvas::main_buffer; c && !frisket_screen_rect(c, f, &r)) g_union = united(g_union, r);
        return nullptr;
    }, false);
    return g_union;
}

// r is a copy, so clipping it here leaves the caller's rectangle, often one still needed for
// erasing, unchanged.
void inval_clipped(canvas* c, Rect r) {
    if (!c || !c->window || r.right <= r.left) return;
    SectRect(&r, &c->image_rect, &r);
    if (r.right > r.left && r.bottom > r.top) InvalWindowRect(c->window, &r);
}

// Does nothing when the press came in with hotspots false, so a tool borrowing these drags does
// not get hotspots switched on.
void show_hotspots(canvas* c, bool show) {
    if (g_drag.hotspots) set_frisket_hotspot_display(c, show);
}

// --- Hotspots ---------------------------------------------------------------------------

bool in_hotspot(const long* h, const long* p, long one) {
    // The target is five screen pixels wide with its ends excluded: if one is 1.0 and the hotspot
    // lies at 10.0, points above 8.0 and below 13.0 hit.
    return h[0] - 2 * one < p[0] && p[0] < h[0] + 3 * one && h[1] - 2 * one < p[1] && p[1] < h[1] + 3 * one;
}

short hotspot_in(queue* list, const long* p, long one) {
    if (!list || !list->next) return -1;
    // Walks backwards from the end of the list, so where hotspots overlap the later path wins.
    for (queue* q = list->previous; q != list; q = q->previous) {
        frisket* f = frisket_of(q);
        // An open group stands for its members: their hotspots are tested and its own are skipped,
        // even if none of the members is hit.
        if (f->group && f->open) {
            if (short h = hotspot_in(&f->holes, p, one); h >= 0) return h;
            continue;
        }
        if (!(f->flags & kFrisketSelected)) continue;
        long pts[8][2];
        frisket_hotspot_points(f->bounds, pts);
        for (short i = 0; i < 8; ++i)
            if (in_hotspot(pts[i], p, one)) return i;
    }
    return -1;
}

// --- The reshaping drags: scale, rotate, skew --------------------------------------------

void make_corners() {
    // Starts from the box at the press each time, so the parameters are totals since the press and
    // rounding does not build up over a long drag. The corners run around the box in order, as the
    // closed line in xor_corners needs.
    const Bounds& b = g_drag.box;
    const long c[4][2] = {{b.min_x, b.min_y}, {b.max_x, b.min_y}, {b.max_x, b.max_y}, {b.min_x, b.max_y}};
    for (int i = 0; i < 4; ++i) {
        g_drag.corners[i][0] = c[i][0];
        g_drag.corners[i][1] = c[i][1];
        if (g_drag.xform) g_drag.xform(g_drag.corners[i]);
    }
}

void xor_corners(canvas* c) {
    Point w[4];
    for (int i = 0; i < 4; ++i) {
        const CFixedPoint2 in(g_drag.corners[i][0], g_drag.corners[i][1]);
        c->_picture_fixed_to_window_point(&in, &w[i]);
    }
    xor_draw(c, [&] {
        // Index i % 4 brings the fourth line back to the first corner.
        MoveTo(w[0].h, w[0].v);
        for (int i = 1; i <= 4; ++i) LineTo(w[i % 4].h, w[i % 4].v);
    });
    g_state.onscreen = !g_state.onscreen;
}

// The box is drawn again for the parameters just set; the first change saves the undo record.
void reshaped(canvas* c, short token) {
    // One record serves the whole drag. It may be saved this late because the paths keep their old
    // shape until std_terminate.
    if (!g_state.changed) {
        save_frisket_only_undo(c, token);
        g_state.changed = true;
    }
    // This must run before make_corners, which overwrites the corners needed to erase the old box.
    if (g_state.onscreen) xor_corners(c);
    make_corners();
    // Rect takes top, left, bottom, right, hence y (index 1) before x. Corners 0 and 2 are
    // opposite ones, rounded to whole picture pixels.
    Rect info{short(FixRound(g_drag.corners[0][1])), short(FixRound(g_drag.corners[0][0])),
              short(FixRound(g_drag.corners[2][1])), short(FixRound(g_drag.corners[2][0]))};
    if (svc().update_selection_rect_info) svc().update_selection_rect_info(info, true);
    xor_corners(c);
}

void begin_reshape(canvas* c, void (*xform)(long*), frisket* (*proc)(frisket*), bool orient) {
    // Inside-out bounds, so the first path added replaces all four sides; if no path is added, min
    // stays above max.
    my_bounds = Bounds{0x7FFFFFFF, 0x7FFFFFFF, -0x7FFFFFFF, -0x7FFFFFFF};
    trav_ss(xadd_frisket, true);
    g_drag.box = my_bounds;
    g_drag.xform = xform;
    g_drag.proc = proc;
    g_drag.orient = orient;
    make_corners();
    show_hotspots(c, false);
    // Remembered because the paths will have left this area by the time it has to be redrawn.
    g_drag.before = selected_screen_area();
}

// The end of every reshape: the paths take the last parameters.
void std_terminate(canvas* c) {
    if (g_state.onscreen) xor_corners(c);
    // changed is set by reshaped, so without it no parameters were shown and the paths stay
    // untouched.
    if (g_state.changed && g_drag.proc) {
        trav_ss(g_drag.proc, false);
        // The bounds have to follow the new shapes before the redraw and the recording below make
        // use of the paths.
        trav_ss(AdjustFrisketBounds, true);
        if (g_drag.orient) trav_ss(orient_frisket_cw, false);
        inval_clipped(c, g_drag.before);
        invalidate_friskets();
        rec_frisket_selection(true);
    }
    show_hotspots(c, true);
    if (any_selected_rendered()) change_friskets(c);
    update_rt_corner_info(false);
    menus();
}

void start_scale(canvas* c, const DocEvent& e, short h) {
    g_state.drag = PathDrag::kScale;
    // While selection_state is set, the constrained pair is used for both the preview point and
    // the paths, so the box matches the result.
    begin_reshape(c, c->selection_state ? me_point_constrained : me_point,
                  c->selection_state ? magnify_frisket_constrained : magnify_frisket, false);
    const Bounds& b = g_drag.box;
    const long mx = (b.min_x + b.max_x) / 2, my = (b.min_y + b.max_y) / 2;
    // The point opposite each hotspot, which stays put. Even hotspots are corners and odd ones
    // edge middles: dragging hotspot 0 keeps (max_x, max_y), dragging hotspot 1 keeps the middle
    // of the max_x side.
    const long anchors[8][2] = {{b.max_x, b.max_y}, {b.max_x, my}, {b.max_x, b.min_y}, {mx, b.min_y},
                                {b.min_x, b.min_y}, {b.min_x, my}, {b.min_x, b.max_y}, {mx, b.max_y}};
    mag_anchor[0] = g_drag.anchor[0] = anchors[h][0];
    mag_anchor[1] = g_drag.anchor[1] = anchors[h][1];
    // A box with no width or height keeps that axis: there is nothing to scale it by.
    g_drag.scale_x = h != 3 && h != 7 && b.max_x != b.min_x;
    // Hotspots 1 and 5 sit on the sides and stretch x only, as 3 and 7 stretch y only.
    g_drag.scale_y = h != 1 && h != 5 && b.max_y != b.min_y;
    mag_x_apply = g_drag.scale_x;
    mag_y_apply = g_drag.scale_y;
    mag_x_factor = mag_y_factor = 0x10000;
    CCursor::set_cursor(kScaleCursor[h]);
    (void)e;
}

void scale_move(canvas* c, const DocEvent& e) {
    long p[2];
    snapped_fixed_of(e, p);
    const long* a = g_drag.anchor;
    // On the anchor itself both factors would be 0 and the paths would collapse to a point, so the
    // last factors stay.
    if (p[0] == a[0] && p[1] == a[1]) return;
    const long sx = g_drag.press[0] - a[0], sy = g_drag.press[1] - a[1];
    if (sx == 0 && sy == 0) return;
    // The pointer's distance from the anchor over the press's distance: anchor 100, press 200 and
    // pointer 250 give 1.5. A pointer beyond the anchor gives a negative factor, which mirrors the
    // paths.
    long fx = g_drag.scale_x && sx ? ratio(p[0] - a[0], sx) : 0x10000;
    long fy = g_drag.scale_y && sy ? ratio(p[1] - a[1], sy) : 0x10000;
    const short h = g_state.hotspot;
    if ((e.modifiers & kShiftKey) && !(h & 1) && g_drag.scale_x && g_drag.scale_y) {
        const Bounds& b = g_drag.box;
        // The longer side of the box leads and the other axis takes its size but keeps its own
        // sign. For a 200 by 100 box, factors -1.5 and 1.2 become -1.5 and 1.5.
        const long m = (b.max_y - b.min_y < b.max_x - b.min_x) ? std::labs(fx) : std::labs(fy);
        fx = fx < 0 ? -m : m;
        fy = fy < 0 ? -m : m;
    }
    // The same factors again would only erase and redraw the same box.
    if (fx == mag_x_factor && fy == mag_y_factor && g_state.changed) return;
    mag_x_factor = g_state.factor[0] = fx;
    mag_y_factor = g_state.factor[1] = fy;
    reshaped(c, kScaleToken);
}

void start_rotate(canvas* c) {
    g_state.drag = PathDrag::kRotate;
    begin_reshape(c, re_point, rotate_frisket2, false);
    // The centre of the selected top-level paths; members of open groups do not count.
    Bounds u{0x7FFFFFFF, 0x7FFFFFFF, -0x7FFFFFFF, -0x7FFFFFFF};
    for (queue* q = c->friskets.next; q != &c->friskets; q = q->next) {
        const frisket* f = frisket_of(q);
        if (!(f->flags & kFrisketSelected)) continue;
        u.min_x = std::min(u.min_x, f->bounds.min_x);
        u.min_y = std::min(u.min_y, f->bounds.min_y);
        u.max_x = std::max(u.max_x, f->bounds.max_x);
        u.max_y = std::max(u.max_y, f->bounds.max_y);
    }
    // When only members of open groups are selected the loop finds nothing and u is still inside
    // out, so the box from begin_reshape is used.
    if (u.min_x > u.max_x) u = g_drag.box;
    rot_anchor[0] = g_drag.anchor[0] = (long(u.min_x) + u.max_x) / 2;
    rot_anchor[1] = g_drag.anchor[1] = (long(u.min_y) + u.max_y) / 2;
    const long identity[4] = {0x10000, 0, 0, 0x10000};
    std::copy(identity, identity + 4, rot_matrix);
    CCursor::set_cursor(kRotateCursor);
}

void rotate_move(canvas* c, const DocEvent& e) {
    long p[2];
    snapped_fixed_of(e, p);
    const long* a = g_drag.anchor;
    // At the centre the pointer has no direction to take an angle from.
    if (p[0] == a[0] && p[1] == a[1]) return;
    // The turn is the pointer's angle less the press's angle about the centre, so the paths do not
    // jump to the pointer at the start.
    const Fixed theta = FixATan2(SInt32(p[0] - a[0]), SInt32(p[1] - a[1])) -
                        FixATan2(SInt32(g_drag.press[0] - a[0]), SInt32(g_drag.press[1] - a[1]));
    // FracCos and FracSin return 2.30 values; shifting by 14 makes them 16.16, so 1.0 goes from
    // 0x40000000 to 0x10000.
    const long cs = FracCos(theta) >> 14, sn = FracSin(theta) >> 14;
    const long m[4] = {cs, -sn, sn, cs};
    std::copy(m, m + 4, rot_matrix);
    std::copy(m, m + 4, g_state.matrix);
    reshaped(c, kRotateToken);
}

void start_skew(canvas* c, short h) {
    g_state.drag = PathDrag::kSkew;
    begin_reshape(c, sk_point, skew_frisket, true);
    const Bounds& b = g_drag.box;
    const long mx = (b.min_x + b.max_x) / 2, my = (b.min_y + b.max_y) / 2;
    // The zero rows belong to corner hotspots, which do not skew, so h must be odd here.
    const long anchors[8][2] = {{0, 0}, {b.max_x, my}, {0, 0}, {mx, b.min_y},
                                {0, 0}, {b.min_x, my}, {0, 0}, {mx, b.max_y}};
    skew_anchor[0] = g_drag.anchor[0] = anchors[h][0];
    skew_anchor[1] = g_drag.anchor[1] = anchors[h][1];
    // Chooses the axis along which the distance from the anchor is measured: x for the side
    // hotspots 1 and 5, y for 3 and 7.
    skew_x_apply = h == 1 || h == 5;
    skew_x_factor = skew_y_factor = 0;
    CCursor::set_cursor(kSkewCursor[h]);
}

void skew_move(canvas* c, const DocEvent& e) {
    long p[2];
    snapped_fixed_of(e, p);
    const long* s = g_drag.press;
    const long* a = g_drag.anchor;
    if (p[0] == s[0] && p[1] == s[1]) return;
    const int axis = skew_x_apply ? 0 : 1;
    // The first test avoids a zero divisor; the second ignores a pointer level with the anchor,
    // where the box would be flattened.
    if (s[axis] == a[axis] || p[axis] == a[axis]) return;
    // Pointer travel over the press's distance from the anchor. Pressed 100 to the right of it and
    // pulled 20 down, the y factor is 0.2 (0x3333) and the x factor stays 0.
    skew_x_factor = g_state.factor[0] = ratio(p[0] - s[0], s[axis] - a[axis]);
    skew_y_factor = g_state.factor[1] = ratio(p[1] - s[1], s[axis] - a[axis]);
    reshaped(c, kSkewToken);
}

// --- Moving paths -------------------------------------------------------------------------

void translate_selected(canvas* c, long dx, long dy) {
    // trans_frisket takes no offset of its own, so it is passed in these globals, which must be
    // set before the traversal.
    frisket_trans_delta[0] = dx;
    frisket_trans_delta[1] = dy;
    trav_ss(trans_frisket, false);
    frisket_bounds_queue(&c->friskets, true);
}

void start_move(canvas* c, const DocEvent& e, bool copy) {
    g_state.drag = PathDrag::kMove;
    long f[2];
    fixed_of(e, f);
    // With selection_state set, both ends of every step are rounded, so the paths move by whole
    // pixels.
    if (c->selection_state) {
        f[0] = whole(f[0]);
        f[1] = whole(f[1]);
    }
    g_drag.anchor[0] = f[0];
    g_drag.anchor[1] = f[1];
    my_bounds = Bounds{0x7FFFFFFF, 0x7FFFFFFF, -0x7FFFFFFF, -0x7FFFFFFF};
    trav_ss(xadd_frisket, true);
    g_drag.box = my_bounds;
    show_hotspots(c, false);
    if (copy) {
        // The record is kept before the copies exist, so that undoing the move takes them away.
        save_frisket_only_undo(c, kMoveToken);
        g_drag.undo_saved = true;
        copy_selected_friskets(&c->friskets);
    }
    g_drag.before = selected_screen_area();
    CCursor::set_cursor(copy ? kCopyMoveCursor : kMoveCursor);
}

void move_drag(canvas* c, const DocEvent& e) {
    // The moved paths' edges, or the pointer, come onto a guide near them.
    const Bounds& box = g_drag.box;
    Point w = e.winPoint;
    // Fails for the inside-out bounds of an empty selection, which then moves without snapping.
    if (box.min_x <= box.max_x && box.min_y <= box.max_y) {
        const Rect r{short(FixRound(box.min_y)), short(FixRound(box.min_x)), short(FixRound(box.max_y)),
                     short(FixRound(box.max_x))};
        // The last two arguments say where in the box it was grabbed: a press at 130 in a box
        // starting at 100 gives 30. The guides can then be matched to the box's edges.
        snap_rect_to_guides(*e.area, &w, r, short(g_drag.press_picture.h - r.left), short(g_drag.press_picture.v - r.top));
    }
    long f[2];
    e.area->window_point_to_picture_fixed(&w, f);
    if (c->selection_state) {
        f[0] = whole(f[0]);
        f[1] = whole(f[1]);
    }
    // Only the step since the last event, because the paths have already taken the earlier ones;
    // total keeps the sum that move_up needs for going back.
    const long dx = f[0] - g_drag.anchor[0], dy = f[1] - g_drag.anchor[1];
    if (dx == 0 && dy == 0) return;
    g_state.total[0] += dx;
    g_state.total[1] += dy;
    g_drag.anchor[0] = f[0];
    g_drag.anchor[1] = f[1];
    // Erased before outline is replaced by the area of the moved paths.
    if (g_state.onscreen) xor_rect(c, g_drag.outline);
    translate_selected(c, dx, dy);
    g_drag.outline = selected_screen_area();
    xor_rect(c, g_drag.outline);
    g_state.changed = true;
    update_path_place_fields();
    if (svc().update_selection_rect_info) {
        Rect r = g_drag.outline, p{0, 0, 0, 0};
        Point a{r.top, r.left}, b{r.bottom, r.right};
        e.area->window_point_to_picture_point(&a, &a);
        e.area->window_point_to_picture_point(&b, &b);
        p = {a.v, a.h, b.v, b.h};
        svc().update_selection_rect_info(p, true);
    }
}

void move_up(canvas* c, const DocEvent& e) {
    if (g_state.onscreen) xor_rect(c, g_drag.outline);
    const long tx = g_state.total[0], ty = g_state.total[1];
    // Released over the path library's list, the paths stay where they were and become an item.
    const Point global{short(e.globalPoint.y), short(e.globalPoint.x)};
    // A copying drag is never taken as a drop, since its copies and undo record already exist.
    const bool dropped = !g_drag.undo_saved && svc().over_path_library && svc().over_path_library(global);
    if (dropped) {
        translate_selected(c, -tx, -ty);
        inval_clipped(c, g_drag.outline);
        invalidate_friskets();
        if (svc().save_paths_to_library) svc().save_paths_to_library(c);
    }
    fri_list_traverse_init();
    fri_list_traverse(c, scg_proc, 1);
    fri_list_traverse_term();
    if (dropped) {
        // Nothing moved: no undo record and nothing recorded.
    } else if (tx || ty) {
        if (!g_drag.undo_saved) {
            // The record holds the paths where they were.
            translate_selected(c, -tx, -ty);
            save_frisket_only_undo(c, kMoveToken);
            translate_selected(c, tx, ty);
        }
        // The area left behind; the new one is handled by the call that follows.
        inval_clipped(c, g_drag.before);
        invalidate_friskets();
        rec_frisket_selection(true);
    } else if (g_drag.undo_saved) {
        // A copy released where it started has still added paths, so it is redrawn and recorded
        // although nothing moved.
        invalidate_friskets();
        rec_frisket_selection(true);
    }
    if (any_selected_rendered()) change_friskets(c);
    show_hotspots(c, true);
    update_rt_corner_info(false);
    menus();
}

// The selected paths moved by (dx, dy) as one step that undoes, their mask rendered again.
void move_selected_by(canvas* c, long dx, long dy) {
    // The hotspots' earlier state is kept and put back, since no drag is running and
    // g_drag.hotspots says nothing here.
    const bool hidden = hide_frisket_hotspots(c);
    const Rect before = selected_screen_area();
    // Saved ahead of the shift, so the detour back and forth of move_up is not needed.
    save_frisket_only_undo(c, kMoveToken);
    translate_selected(c, dx, dy);
    fri_list_traverse_init();
    fri_list_traverse(c, scg_proc, 1);
    fri_list_traverse_term();
    inval_clipped(c, before);
    invalidate_friskets();
    rec_frisket_selection(true);
    if (any_selected_rendered()) change_friskets(c);
    restore_frisket_hotspots(c, hidden);
    update_rt_corner_info(false);
    menus();
}

}  // namespace

bool move_selected_paths_to(canvas* c, bool top, long value) {
    Bounds b;
    if (!c || c != canvas::main_buffer || !selected_paths_bounds(&b)) return false;
    // The paths stay within the coordinates a picture point can hold.
    const long to = std::clamp(value, -(0x7FFFL << 16), 0x7FFFL << 16);
    // The distance from the selection's top or left edge to the wanted place: top edge at 20 and
    // value 50 move the paths down by 30.
    const long by = to - (top ? b.min_y : b.min_x);
    // Already there: the fields are filled in again, but no undo step is made.
    if (by == 0) {
        update_path_place_fields();
        return true;
    }
    move_selected_by(c, top ? 0 : by, top ? by : 0);
    return true;
}

bool selected_paths_in(canvas* c) {
    Bounds b;
    return c && c == canvas::main_buffer && selected_paths_bounds(&b);
}

bool move_selected_paths_by(canvas* c, long dx, long dy) {
    Bounds b;
    if (!c || c != canvas::main_buffer || !selected_paths_bounds(&b)) return false;
    // Every point of the moved paths stays within what a picture point can hold.
    const long lim = 0x7FFFL << 16;
    // With max_x at 32000, a dx of 1000 is cut to 767. The 0 in min and max keeps standing still
    // within the range, so paths already past the limit are not pulled back and the lower end
    // never exceeds the upper.
    dx = std::clamp(dx, std::min(0L, -lim - long(b.min_x)), std::max(0L, lim - long(b.max_x)));
    dy = std::clamp(dy, std::min(0L, -lim - long(b.min_y)), std::max(0L, lim - long(b.max_y)));
    // A move cut down to nothing leaves no undo step, yet still returns true.
    if (dx != 0 || dy != 0) move_selected_by(c, dx, dy);
    return true;
}

namespace {

// --- The rubber band ----------------------------------------------------------------------

Rect band_window_rect(const DocEvent& e, Point a, Point b) {
    // The corners are sorted because the band may be dragged in any direction.
    const Rect r{std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
    Rect w;
    e.area->picture_rect_to_window_rect(&r, &w);
    return w;
}

void band_drag(canvas* c, const DocEvent& e) {
    const Point p = picture_of(e);
    if (p.h == g_drag.band_point.h && p.v == g_drag.band_point.v) return;
    if (g_state.onscreen) xor_rect(c, g_drag.outline);
    g_drag.band_point = p;
    // Back at the press point there is no band to draw, and onscreen stays false after the erase
    // above.
    if (p.h != g_drag.press_picture.h || p.v != g_drag.press_picture.v) {
        g_drag.outline = band_window_rect(e, g_drag.press_picture, p);
        xor_rect(c, g_drag.outline);
    }
}

void band_up(canvas* c, const DocEvent& e) {
    band_drag(c, e);
    if (g_state.onscreen) xor_rect(c, g_drag.outline);
    const Point a = g_drag.press_picture, b = g_drag.band_point;
    // A band under three picture pixels both ways counts as a click and picks nothing.
    if (std::abs(a.h - b.h) >= 3 || std::abs(a.v - b.v) >= 3) {
        // Whole pixels to 16.16, multiplied because a left shift of a negative coordinate is not
        // portable.
        const Bounds r{SInt32(std::min(a.h, b.h)) * 65536, SInt32(std::min(a.v, b.v)) * 65536,
                       SInt32(std::max(a.h, b.h)) * 65536, SInt32(std::max(a.v, b.v)) * 65536};
        show_hotspots(c, false);
        pick_friskets_within(r);
    }
    show_hotspots(c, true);
    menus();
}

// --- Dragging the pixel selection ---------------------------------------------------------

Rect mask_window_rect(const DocEvent& e) {
    Rect w;
    e.area->picture_rect_to_window_rect(&e.canvas_->mask_rect, &w);
    return w;
}

// The pointer, moved so that the dragged selection's edges (or the pointer) come onto a guide
// near them.
Point snapped_window(const DocEvent& e) {
    // Needs mask_rect as it was at the press, which holds because the mask is not moved until
    // pixels_up is done with this point.
    Point w = e.winPoint;
    const Rect& m = e.canvas_->mask_rect;
    snap_rect_to_guides(*e.area, &w, m, short(g_drag.press_picture.h - m.left),
                        short(g_drag.press_picture.v - m.top));
    return w;
}

void pixels_drag(canvas* c, const DocEvent& e) {
    const Point w = snapped_window(e);
    if (w.h == g_drag.last_window.h && w.v == g_drag.last_window.v) return;
    g_drag.last_window = w;
    if (g_state.onscreen) xor_rect(c, g_drag.outline);
    Rect r = mask_window_rect(e);
    // Offset from the press, not from the last event, so the outline cannot drift.
    OffsetRect(&r, short(w.h - g_drag.press_window.h), short(w.v - g_drag.press_window.v));
    g_drag.outline = r;
    xor_rect(c, r);
    update_rt_corner_info(true);
}

void pixels_up(canvas* c, const DocEvent& e) {
    if (g_state.onscreen) xor_rect(c, g_drag.outline);
    Point w = snapped_window(e), p = w;
    e.area->window_point_to_picture_point(&w, &p);
    // Measured in whole picture pixels after the conversion, so a small window movement at high
    // magnification may come to zero and move nothing.
    const short dh = short(p.h - g_drag.press_picture.h), dv = short(p.v - g_drag.press_picture.v);
    if (dh || dv) {
        g_state.changed = true;
        g_state.total[0] = long(dh) << 16;
        g_state.total[1] = long(dv) << 16;
        sel_trans(c, dh, dv);
    }
    update_rt_corner_info(false);
    menus();
}

}  // namespace

const PathAdjusterState& path_adjuster_state() { return g_state; }

// The point is in 16.16 picture coordinates; the result is 0 to 7, or -1 for no hotspot or no
// paths.
short rt_frisket_hotspots(canvas* c, const long* point) {
    if (!has_paths(c)) return -1;
    return hotspot_in(&c->friskets, point, long(c->_one_pixel()));
}

int frisket_hotspot_at(const DocEvent& e) {
    if (!e.canvas_ || !e.area) return -1;
    long f[2];
    fixed_of(e, f);
    return rt_frisket_hotspots(e.canvas_, f);
}

// Returns 1 when a drag has begun and the drag and up calls should follow, 0 when the press is
// finished. With paths present, hotspots are tried first, then the paths, and the band is what
// remains.
long frisket_pointer_down(const DocEvent& e, bool hotspots) {
    canvas* c = e.canvas_;
    // Cleared before any test, so a refused press leaves kNone and no canvas, and later drag
    // events do nothing.
    g_state = PathAdjusterState{};
    g_drag = Drag{};
    if (!c || !e.area) return 0;
    g_drag.doc = c;
    g_drag.hotspots = hotspots;
    g_drag.press_window = g_drag.last_window = e.winPoint;
    g_drag.press_picture = g_drag.band_point = picture_of(e);
    fixed_of(e, g_drag.press);
    const UInt32 k = e.modifiers;
    if (!has_paths(c)) {
        if (!in_a_selection(c, g_drag.press_picture, nullptr)) return 0;
        // Command and Option together turn the pixel selection into a path at once, with no drag.
        if ((k & kCommandKey) && (k & kOptionKey)) {
            do_selection_to_path(c);
            update_rt_corner_info(false);
            return 0;
        }
        g_state.drag = PathDrag::kPixels;
        g_drag.outline = mask_window_rect(e);
        // The outline appears at the press, before any movement; pixels_up erases it even after a
        // plain click.
        xor_rect(c, g_drag.outline);
        return 1;
    }
    if (hotspots) {
        const short h = rt_frisket_hotspots(c, g_drag.press);
        if (h >= 0) {
            g_state.hotspot = h;
            if (!(k & kCommandKey)) {
                start_scale(c, e, h);
            } else {
                if (h & 1)
                    start_skew(c, h);
                else
                    start_rotate(c);
                // Cleared once a rotation or skew starts, so later scales use the unconstrained
                // functions and later moves are not rounded to whole pixels.
                c->selection_state = 0;
            }
            return 1;
        }
    }
    const bool shift = (k & kShiftKey) != 0;
    // A path counts as hit within two screen pixels, whatever the magnification.
    long distance = 2 * long(c->_one_pixel());
    frisket* top = nullptr;
    frisket* path = nullptr;
    short index = 0;
    long fraction = 0;
    for (queue* q = c->friskets.next; q != &c->friskets; q = q->next)
        pick_a_frisket(g_drag.press, &distance, frisket_of(q), frisket_of(q), &top, &path, &index, &fraction);
    bool hit_selected = false;
    frisket* hit = top;
    if (hit)
        hit_selected = (hit->flags & kFrisketSelected) != 0;
    else
        hit = rt_pick_frisket(c, g_drag.press, &hit_selected);
    // A plain press on a selected path leaves the selection alone, so that all the selected paths
    // can be dragged together.
    if (!(hit && hit_selected && !shift)) {
        pickstart(c, shift);
        if (hit) {
            if (shift) set_frisket_hotspot_display(c, false);
            selfrisket(hit);
            show_hotspots(c, true);
        }
    }
    menus();
    // A Shift press only changes the selection; it never starts a move.
    if (hit && !shift) {
        start_move(c, e, (k & kOptionKey) != 0);
        return 1;
    }
    if (hit) return 0;
    g_state.drag = PathDrag::kBand;
    return 1;
}

void frisket_pointer_drag(const DocEvent& e) {
    canvas* c = g_drag.doc;
    if (!c || c != e.canvas_ || !e.area) return;
    switch (g_state.drag) {
        case PathDrag::kMove: move_drag(c, e); break;
        case PathDrag::kBand: band_drag(c, e); break;
        case PathDrag::kScale: scale_move(c, e); break;
        case PathDrag::kRotate: rotate_move(c, e); break;
        case PathDrag::kSkew: skew_move(c, e); break;
        case PathDrag::kPixels: pixels_drag(c, e); break;
        case PathDrag::kNone: break;
    }
}

void frisket_pointer_up(const DocEvent& e) {
    canvas* c = g_drag.doc;
    if (!c || c != e.canvas_ || !e.area) {
        g_state.drag = PathDrag::kNone;
        return;
    }
    // The release point is handled as one last drag step, so movement since the last drag event is
    // not lost.
    frisket_pointer_drag(e);
    switch (g_state.drag) {
        case PathDrag::kMove: move_up(c, e); break;
        case PathDrag::kBand: band_up(c, e); break;
        case PathDrag::kScale:
        case PathDrag::kRotate:
        case PathDrag::kSkew: std_terminate(c); break;
        case PathDrag::kPixels: pixels_up(c, e); break;
        case PathDrag::kNone: break;
    }
    g_state.drag = PathDrag::kNone;
    // Until the next press, stray drag events now stop at the null test.
    g_drag.doc = nullptr;
}

void show_frisket_hotspots(bool show) {
    canvas* c = canvas::main_buffer;
    if (!c || !c->window) return;
    set_frisket_hotspot_display(c, show);
    // Paths that are only selected are drawn by the adjuster alone: their area changes look.
    inval_unrendered_friskets(c);
}

}  // namespace Vexlo::Lumivar::Tools
