/*
 * Draws shape outlines, handles and markers by mapping picture points to 16.16 window coordinates
 * and then to whole pixels. Curves are flattened into a shared point array and go either straight
 * to the port or through a clipper that remembers the previous point. The redraw walk descends
 * through groups and shape members, choosing what to show from selection and from whether the
 * shape paints anything. The drawing routines set the port's clip and pen themselves and leave a
 * wide-open clip and a normal black pen behind.
 */
#include "tools/shapes/CurveDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "document/canvas/Canvas.h"
#include "document/compositing/CompositeServices.h"
#include "editing/selection/SelectionState.h"
#include "editing/shapes/ShapeDefaults.h"
#include "editing/shapes/ShapeWalker.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "window/document/EditArea.h"

namespace {

constexpr Fixed kOne = 0x10000;

ShapeToolPrefs (*g_prefs)() = nullptr;
ShapeToolPrefs style() { return shape_tool_prefs(); }

// The clipper's state.
Bounds window_bounds{0, 0, 0, 0};
SInt32 oxfrac = 0, oyfrac = 0;
short ozone_bits = 0;
bool any_poly = false;

// One bit for each side: 1 left, 2 right, 4 top, 8 bottom, and 0 inside, edges included. Two codes
// with a common bit mean both points lie beyond the same side.
short outcode(SInt32 x, SInt32 y) {
    short c = 0;
    if (x < window_bounds.min_x) c |= 1;
    else if (x > window_bounds.max_x) c |= 2;
    if (y < window_bounds.min_y) c |= 4;
    else if (y > window_bounds.max_y) c |= 8;
    return c;
}

// (a, b) moved along the line to (c, d) until its x is x; y interpolated by the ratio of the
// differences as a 16.16 fraction truncated toward zero.
SInt32 at_x(SInt32 a, SInt32 b, SInt32 c, SInt32 d, SInt32 x) {
    // Avoids dividing by zero on a line with no extent along this axis. Otherwise, for (0, 10) to
    // (4, 30) at x = 1, the ratio is 16384 and the result 10 + 20 * 16384 / 65536 = 15.
    if (c == a) return b;
    const SInt64 ratio = ((SInt64(x) - a) << 16) / (SInt64(c) - a);
    return SInt32(b + ((SInt64(d) - b) * ratio) / 65536);
}

// Moves the point onto the left or right edge it lies beyond, then onto the top or bottom;
// false when it ends outside.
bool onto_edges(SInt32& x, SInt32& y, SInt32 ox, SInt32 oy) {
    const Bounds& w = window_bounds;
    if (x < w.min_x || x > w.max_x) {
        const SInt32 e = x < w.min_x ? w.min_x : w.max_x;
        y = at_x(x, y, ox, oy, e);
        x = e;
    }
    if (y < w.min_y || y > w.max_y) {
        const SInt32 e = y < w.min_y ? w.min_y : w.max_y;
        // The same interpolation with the axes swapped. With bounds 0 to 10, the line from (-8, 4)
        // to (8, 20) first reaches (0, 12), then (-2, 10); that is still outside, so the line
        // misses the window and the result is false.
        x = at_x(y, x, oy, ox, e);
        y = e;
    }
    return outcode(x, y) == 0;
}

void colour(UInt32 packed) {
    // Multiplying by 257 spreads 8 bits over 16: 0xFF becomes 0xFFFF and 0x60 becomes 0x6060.
    const RGBColor c{UInt16(((packed >> 16) & 0xFF) * 257), UInt16(((packed >> 8) & 0xFF) * 257),
                     UInt16((packed & 0xFF) * 257)};
    RGBForeColor(&c);
}

void pen_for(bool xor_mode, UInt32 packed) {
    PenNormal();
    // Exclusive-or uses black whatever colour was asked for, so drawing the same thing twice
    // restores the pixels.
    if (xor_mode) {
        ForeColor(blackColor);
        PenMode(patXor);
    } else {
        colour(packed);
    }
}

void pen_reset() {
    PenNormal();
    ForeColor(blackColor);
}

BPoint to_window(canvas* c, const BPoint& p) {
    const CFixedPoint2 in(p.x, p.y);
    CFixedPoint2 out;
    c->_picture_fixed_to_window_fixed(&in, &out);
    return {out.x, out.y};
}

// Halves round upward: 1.5 gives 2 and -1.5 gives -1. The sum is made in 64 bits so that adding
// the half cannot overflow near the top of the range.
short whole(SInt32 v) { return short((SInt64(v) + 0x8000) >> 16); }

void clip_to_image(canvas* c) { ClipRect(&c->image_rect); }
// The clip in force before drawing is not saved; this one replaces it.
void clip_to_plane() {
    const Rect plane{-32767, -32767, 32767, 32767};
    ClipRect(&plane);
}

void line(canvas* c, const BPoint& a, const BPoint& b) {
    const BPoint p = to_window(c, a), q = to_window(c, b);
    MoveTo(whole(p.x), whole(p.y));
    LineTo(whole(q.x), whole(q.y));
}

// The overlay of one shape (or member) with the selected byte and the bareness of its layer.
void overlay(canvas* c, shape* s, bool selected, bool bare) {
    const control_point* cp = shape_points(s);
    const short n = cp ? s->count : 0;
    const bool open = s->flags & kShapeOpen;
    // Stops one short of the last point, whose segment and marker are handled after the loop. The
    // first point of a closed shape takes its incoming handle from the last point.
    for (short i = 0; i + 1 < n; ++i) {
        if (selected || bare) draw_a_curve(c, cp[i], cp[i + 1], false);
        if (selected) {
            const control_point* prev = i > 0 ? &cp[i - 1] : open ? nullptr : &cp[n - 1];
            draw_slope(c, cp[i], prev, false);
        }
    }
    if (n > 0) {
        // The closing segment ends at cp[n], so a closed shape's point array must have an entry
        // just past its count.
        if (!open && (selected || bare)) draw_a_curve(c, cp[n - 1], cp[n], false);
        if (selected) draw_slope(c, cp[n - 1], n > 1 ? &cp[n - 2] : nullptr, false);
    }
    // Members take the outer shape's selection and bareness, not their own.
    for (queue* q = s->members.next; q && q != &s->members; q = q->next)
        overlay(c, member_shape(q), selected, bare);
}

void bup_proc(canvas* c, cruiser* l) {
    if (l->kind == kCruiserGroup) {
        auto* g = static_cast<cruiser_group*>(l);
        for (queue* q = g->children.next; q && q != &g->children; q = q->next)
            bup_proc(c, cruiser::FromLink(q));
        return;
    }
    if (l->kind != kCruiserShape || l->IsHidden()) return;
    auto* s = static_cast<shape*>(l);
    if (!shape_points(s)) return;
    // A stroke of zero width counts as no stroke.
    const bool bare = !(s->flags & kShapeFilled) && !((s->flags & kShapeStroked) && s->stroke_width);
    overlay(c, s, s->selected != 0, bare);
}

}  // namespace

// Must run before the first point of each clipped line, since the bounds and the remembered point
// are shared by all callers.
void reset_clip_state(const Bounds& bounds) {
    window_bounds = bounds;
    oxfrac = oyfrac = 0;
    ozone_bits = 0;
    any_poly = false;
}

bool clip_drew_anything() { return any_poly; }

void zMoveTo(SInt32 x, SInt32 y) { MoveTo(whole(x), whole(y)); }
void zLineTo(SInt32 x, SInt32 y) {
    LineTo(whole(x), whole(y));
    any_poly = true;
}

void clip_firstpoint(SInt32 x, SInt32 y) {
    oxfrac = x;
    oyfrac = y;
    ozone_bits = outcode(x, y);
    if (!ozone_bits) zMoveTo(x, y);
}

// Takes the line from the remembered point to this one and draws the part within the bounds. If
// the last point was inside, the pen already stands there; if not, the pen first moves to where
// the line enters.
void clip_nextpoint(SInt32 x, SInt32 y) {
    const short zone = outcode(x, y);
    const SInt32 ox = oxfrac, oy = oyfrac;
    const short ozone = ozone_bits;
    // Remembered before any return, so a skipped segment still gives the next one its true start.
    // The unclipped point is kept, as a clipped one would alter later slopes.
    oxfrac = x;
    oyfrac = y;
    ozone_bits = zone;
    if (!zone && !ozone) {
        zLineTo(x, y);
        return;
    }
    // Codes 1 and 9 share bit 1, so both points are left of the window and nothing can show. Codes
    // 1 and 8 share none, and the edges must be tried.
    if (zone & ozone) return;
    if (ozone) {
        SInt32 sx = ox, sy = oy;
        if (!onto_edges(sx, sy, x, y)) return;
        zMoveTo(sx, sy);
    }
    if (!zone) {
        zLineTo(x, y);
        return;
    }
    SInt32 ex = x, ey = y;
    if (onto_edges(ex, ey, ox, oy)) zLineTo(ex, ey);
}

void draw_a_curve(canvas* c, const control_point& a, const control_point& b, bool xor_mode) {
    if (!c || !init_bez()) return;
    const BPoint p[4] = {to_window(c, a.anchor), to_window(c, a.c1), to_window(c, a.c2),
                         to_window(c, b.anchor)};
    Bounds box;
    null_bounds(&box);
    for (const BPoint& q : p) add_point_to_bounds(&q, &box);
    const Rect& port = c->image_rect;
    // The right and bottom limits stop half a pixel short: an image edge at 100 gives 99.5.
    const Bounds view{SInt32(port.left) << 16, SInt32(port.top) << 16,
                      (SInt32(port.right) << 16) - kOne / 2, (SInt32(port.bottom) << 16) - kOne / 2};
    // The flattened points live in a shared buffer, so the lock is held until the last of them has
    // been drawn.
    lock_bez();
    bezeval(p[0], p[1], p[2], p[3], kOne);
    clip_to_image(c);
    pen_for(xor_mode, style().point_colour);
    const BPoint* pts = reinterpret_cast<const BPoint*>(bezarray);
    // A Bezier curve stays within the box of its four control points, so when that box is in view
    // no point needs clipping.
    const bool inside = box.min_x >= view.min_x && box.max_x <= view.max_x &&
                        box.min_y >= view.min_y && box.max_y <= view.max_y;
    if (inside) {
        zMoveTo(pts[0].x, pts[0].y);
        for (short i = 1; i < bezcount; ++i) zLineTo(pts[i].x, pts[i].y);
    } else {
        reset_clip_state(view);
        clip_firstpoint(pts[0].x, pts[0].y);
        for (short i = 1; i < bezcount; ++i) clip_nextpoint(pts[i].x, pts[i].y);
    }
    pen_reset();
    unlock_bez();
    clip_to_plane();
}

void draw_slope(canvas* c, const control_point& p, const control_point* prev, bool xor_mode) {
    if (!c) return;
    clip_to_image(c);
    const BPoint at = to_window(c, p.anchor);
    auto same_spot = [&](const BPoint& h) {
        const BPoint w = to_window(c, h);
        return whole(w.x) == whole(at.x) && whole(w.y) == whole(at.y);
    };
    auto handle = [&](const BPoint& h) {
        pen_for(xor_mode, style().handle_colour);
        line(c, h, p.anchor);
        pen_reset();
        // A handle that rounds to the anchor's own pixel gets no marker, which would cover the
        // anchor's.
        if (!same_spot(h)) draw_hotspot(c, h, kMarkHandle, xor_mode);
        // draw_hotspot leaves the clip wide open, so it is narrowed again for the next handle
        // line.
        clip_to_image(c);
    };
    if (prev && (prev->flags & kCPSegmentSelected)) handle(prev->c2);
    if (p.flags & kCPSegmentSelected) handle(p.c1);
    draw_hotspot(c, p.anchor, (p.flags & kCPSelected) ? kMarkSelectedAnchor : kMarkAnchor, xor_mode);
    pen_reset();
    clip_to_plane();
}

void draw_hotspot(canvas* c, const BPoint& point, short type, bool xor_mode) {
    if (!c) return;
    const ShapeToolPrefs st = style();
    const bool large = st.switches & kPrefsLargeMarkers;
    // Added in picture coordinates, before mapping to the window. Small markers have even sides,
    // from 2 before the centre to 2 after; large ones have odd sides and need no shift.
    const Fixed half = large ? 0 : c->view_scale > 0 ? c->_one_pixel() / 2 : kOne / 2;
    const BPoint w = to_window(c, {point.x + half, point.y + half});
    const short h = whole(w.x) , v = whole(w.y);
    const Rect small{short(v - 2), short(h - 2), short(v + 2), short(h + 2)};
    const Rect oval = large ? Rect{short(v - 2), short(h - 2), short(v + 3), short(h + 3)} : small;
    const Rect square = large ? Rect{short(v - 3), short(h - 3), short(v + 4), short(h + 4)} : small;
    clip_to_image(c);
    PenNormal();
    if (xor_mode) {
        ForeColor(blackColor);
        PenMode(patXor);
        if (type == kMarkHandle) PaintOval(&oval);
        else if (type == kMarkAnchor) FrameRect(&square);
        else PaintRect(&square);
    } else if (type == kMarkHandle) {
        colour(st.handle_colour);
        PaintOval(&oval);
    } else if (type == kMarkAnchor) {
        // Clears the inside first, so the frame stands out over the picture and the handle lines.
        EraseRect(&square);
        colour(st.point_colour);
        FrameRect(&square);
    } else {
        colour(st.selected_colour);
        PaintRect(&square);
    }
    pen_reset();
    clip_to_plane();
}

void install_shape_tool_prefs(ShapeToolPrefs (*proc)()) { g_prefs = proc; }
ShapeToolPrefs shape_tool_prefs() { return g_prefs ? g_prefs() : ShapeToolPrefs{}; }

// The caller picks the bits for an open or a closed shape. With the default switches, 2 | 8 = 10,
// passing 4 and 8 gives a shape stroked but not filled. A bit that is off clears its flag and
// leaves the stored colour alone.
void apply_shape_prefs(shape* s, UInt32 fill_bit, UInt32 stroke_bit) {
    const UInt32 p = shape_tool_prefs().switches;
    if (p & fill_bit) {
        s->flags |= kShapeFilled;
        s->fill_color = GetDefaultShapeFillColor();
    } else {
        s->flags &= ~UInt32(kShapeFilled);
    }
    if (p & stroke_bit) {
        s->flags |= kShapeStroked;
        s->stroke_color = GetDefaultShapeStrokeColor();
    } else {
        s->flags &= ~UInt32(kShapeStroked);
    }
}

bool bezier_shape_rect(canvas* c, shape* s, Rect* r) {
    if (!c || !s || !r || !shape_points(s) || s->count <= 0) return true;
    shape_bounds(s);
    Bounds b = s->fixed_bounds, wings;
    shape_wing_rect(s, &wings);
    add_bounds_to_bounds(&wings, &b);
    if (b.max_x < b.min_x || b.max_y < b.min_y) return true;
    // The view may be turned: the frame holds all four corners.
    Bounds w;
    null_bounds(&w);
    for (const BPoint& corner : {BPoint{b.min_x, b.min_y}, BPoint{b.max_x, b.min_y},
                                 BPoint{b.min_x, b.max_y}, BPoint{b.max_x, b.max_y}}) {
        const BPoint p = to_window(c, corner);
        add_point_to_bounds(&p, &w);
    }
    // Minimums round down and maximums up, so 10.25 to 20.25 becomes 10 to 21, then 6 to 25 with
    // the margin. Clamping to 32000 leaves room for those 4 pixels in a short.
    auto px = [](SInt32 v, bool up) {
        const double d = v / 65536.0;
        return std::clamp<long>(long(up ? std::ceil(d) : std::floor(d)), -32000, 32000);
    };
    *r = Rect{short(px(w.min_y, false) - 4), short(px(w.min_x, false) - 4),
              short(px(w.max_y, true) + 4), short(px(w.max_x, true) + 4)};
    return false;
}

void inval_shapes(canvas* c, cruiser_group* group) {
    if (!c || !group || !group->children.next) return;
    for (queue* q = group->children.next; q != &group->children; q = q->next) {
        cruiser* l = cruiser::FromLink(q);
        if (l->kind == kCruiserGroup) {
            // The selected group is passed on as one item, so its children are not visited
            // separately.
            if (l->selected) inval_floating_selection(c, l);
            else inval_shapes(c, static_cast<cruiser_group*>(l));
        } else if (l->kind == kCruiserShape) {
            inval_floating_selection(c, l);
        }
    }
}

void shapes_update(canvas* c) {
    // A null link means the list was never set up; an empty list points back to its own head and
    // ends the loop at once.
    if (!c || !c->children.next) return;
    for (queue* q = c->children.next; q != &c->children; q = q->next) bup_proc(c, cruiser::FromLink(q));
}

void install_shape_overlay_composite_services(CompositeServices& s) {
    s.draw_tool_overlay = [](const LmvrEditArea& area) { shapes_update(area.GetCanvas()); };
}
