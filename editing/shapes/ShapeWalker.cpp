#include "editing/shapes/ShapeWalker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/FixedMath.h"
#include "core/KVMemory.h"
#include "document/canvas/Canvas.h"

shape* return_shape = nullptr;
short return_cpoint = -1;
Fixed return_t = 0;
SInt32* bezarray = nullptr;
short bezcount = 0;

namespace {

constexpr Fixed kOne = 0x10000;
constexpr Fixed kFar = 0x7FFFFFFF;

// One piece of a segment under subdivision.
struct bez_entry {
    short state;  // 1 to process, 2 left half under way, 3 both halves under way
    BPoint p[4];
    BPoint mid;
    BPoint right_inner[2];  // the right half's inner control points
    Fixed measure;
    Fixed t0, t1, tmid;
};

bez_entry* bezstack = nullptr;

enum : short { kToProcess = 1, kLeftUnderWay = 2, kBothUnderWay = 3 };

bool sameSpot(const BPoint& a, const BPoint& b) { return a.x == b.x && a.y == b.y; }

// Halving toward zero, without overflowing on the way.
SInt32 half(SInt64 a, SInt64 b) { return SInt32((a + b) / 2); }
BPoint midpoint(const BPoint& a, const BPoint& b) { return {half(a.x, b.x), half(a.y, b.y)}; }

Fixed saturated(double v) {
    if (!(v < double(kFar))) return kFar;
    if (v < -double(kFar)) return -kFar;
    return Fixed(v);
}

// The distance of the curve midpoint from the chord, in 16.16. A piece whose ends coincide has
// no chord: its midpoint's distance from the ends stands in, so a loop keeps splitting and a
// piece shrunk to a point ends.
Fixed flatnessMeasure(const bez_entry& e) {
    const SInt64 dx = SInt64(e.p[3].x) - e.p[0].x, dy = SInt64(e.p[3].y) - e.p[0].y;
    const SInt64 mx = SInt64(e.mid.x) - e.p[0].x, my = SInt64(e.mid.y) - e.p[0].y;
    double len;
    if (dx == SInt32(dx) && dy == SInt32(dy))
        len = FixedVectorLength(SInt32(dx), SInt32(dy));
    else
        len = std::hypot(double(dx), double(dy));
    if (len == 0) return saturated(std::hypot(double(mx), double(my)));
    const double ux = std::trunc(65536.0 * double(dx) / len);
    const double uy = std::trunc(65536.0 * double(dy) / len);
    return saturated(
        std::fabs(std::trunc(ux * double(my) / 65536.0) - std::trunc(uy * double(mx) / 65536.0)));
}

// The flattener shared by both output forms: words is 3 for (x, y, t), 2 for (x, y).
void flatten(const BPoint& p0, const BPoint& p1, const BPoint& p2, const BPoint& p3,
             Fixed tolerance, int words) {
    int out = 0;
    auto emit = [&](const BPoint& p, Fixed t) {
        bezarray[out * words] = p.x;
        bezarray[out * words + 1] = p.y;
        if (words == 3) bezarray[out * 3 + 2] = t;
        ++out;
    };
    if (!bezarray || !bezstack) {
        bezcount = 0;
        return;
    }
    if (sameSpot(p0, p1) && sameSpot(p2, p3)) {
        emit(p0, 0);
        emit(p3, kOne);
        bezcount = 2;
        return;
    }
    int top = 0;
    bezstack[0] = {kToProcess, {p0, p1, p2, p3}, {}, {}, 0, 0, kOne, 0};
    emit(p0, 0);
    while (top >= 0) {
        bez_entry& e = bezstack[top];
        const BPoint p01 = midpoint(e.p[0], e.p[1]), p12 = midpoint(e.p[1], e.p[2]),
                     p23 = midpoint(e.p[2], e.p[3]);
        const BPoint p012 = midpoint(p01, p12), p123 = midpoint(p12, p23);
        e.mid = midpoint(p012, p123);
        e.right_inner[0] = p123;
        e.right_inner[1] = p23;
        e.tmid = half(e.t0, e.t1);
        // The whole segment is always split at least once.
        e.measure = top == 0 ? tolerance : flatnessMeasure(e);
        if (e.measure < tolerance || top == kBezStackDepth - 1) {
            emit(e.mid, e.tmid);
            emit(e.p[3], e.t1);
            --top;
            while (top >= 0 && bezstack[top].state == kBothUnderWay) --top;
            if (top < 0) break;
            bez_entry& parent = bezstack[top];
            parent.state = kBothUnderWay;
            bezstack[top + 1] = {kToProcess,
                                 {parent.mid, parent.right_inner[0], parent.right_inner[1],
                                  parent.p[3]},
                                 {},
                                 {},
                                 0,
                                 parent.tmid,
                                 parent.t1,
                                 0};
            ++top;
        } else {
            e.state = kLeftUnderWay;
            bezstack[top + 1] = {kToProcess, {e.p[0], p01, p012, e.mid}, {}, {}, 0, e.t0,
                                 e.tmid,     0};
            ++top;
        }
    }
    bezcount = short(out);
}

// Picture to window coordinates through the walk's document, when it is shown.
BPoint toWindow(const shape_procs* procs, const BPoint& p) {
    if (procs->flags & kWalkPictureCoordinates) return p;
    canvas* doc = procs->canvas;
    if (!doc || !doc->edit_area) return p;
    const CFixedPoint2 in(p.x, p.y);
    CFixedPoint2 out;
    doc->_picture_fixed_to_window_fixed(&in, &out);
    return {out.x, out.y};
}

void report(shape* s, short cpoint, Fixed t) {
    return_shape = s;
    return_cpoint = cpoint;
    return_t = t;
}

}  // namespace

void std_shape_procs(shape_procs* procs, short mode) {
    std::memset(procs, 0, sizeof *procs);
    procs->flags = mode;
    procs->flatness = kOne;
    procs->canvas = canvas::main_buffer;
}

bool init_bez() {
    if (bezarray && bezstack) return true;
    auto* a = static_cast<SInt32*>(bezarray ? bezarray : KVmalloc(kBezArrayBytes));
    auto* s = static_cast<bez_entry*>(
        bezstack ? bezstack : KVmalloc(UInt32(kBezStackDepth * sizeof(bez_entry))));
    if (!a || !s) {
        KVfree(a);
        KVfree(s);
        bezarray = nullptr;
        bezstack = nullptr;
        return false;
    }
    bezarray = a;
    bezstack = s;
    return true;
}

void lock_bez() {}
void unlock_bez() {}

void bezeval_t(const BPoint& p0, const BPoint& p1, const BPoint& p2, const BPoint& p3,
               Fixed tolerance) {
    flatten(p0, p1, p2, p3, tolerance, 3);
}

void bezeval(const BPoint& p0, const BPoint& p1, const BPoint& p2, const BPoint& p3,
             Fixed tolerance) {
    flatten(p0, p1, p2, p3, tolerance, 2);
}

short proc_edgequeue(shape* s, shape_procs* procs) {
    report(nullptr, -1, 0);
    const bool locked = lock_shape(s);
    const short flags = procs->flags;
    const bool stop = flags & kWalkStop;
    const bool closed = !(s->flags & kShapeOpen);
    const bool flattening = (flags & kWalkFlatten) && procs->np_proc && init_bez();
    control_point* cp = shape_points(s);
    const short n = cp ? s->count : 0;
    auto finish = [&](short answer) {
        unlock_shape(s, locked);
        return answer;
    };
    if (n > 0) {
        if ((flags & kWalkFlatten) && procs->fp_proc) {
            const BPoint a = toWindow(procs, cp[0].anchor);
            shape_point first{a.x, a.y, 0};
            if (short r = procs->fp_proc(&first, &cp[0]); r && stop) {
                report(s, 0, 0);
                return finish(r);
            }
        } else if (procs->first_proc) {
            procs->first_proc(s, &cp[0]);
        }
        for (short i = 0; i < n; ++i) {
            control_point& rec = cp[i];
            if ((flags & kWalkControlPoints) && procs->cp_proc) {
                control_point& prev = cp[i == 0 ? n - 1 : i - 1];
                BPoint* incoming = i == 0 && !closed ? nullptr : &prev.c2;
                if (short r = procs->cp_proc(&rec, incoming, &rec.anchor, &rec.c1); r && stop) {
                    report(s, -1, 0);
                    return finish(r);
                }
            } else if (flattening && (rec.flags & kCPSegmentKind) == kCPCurve) {
                if (procs->skip_proc && (flags & kWalkPictureCoordinates) &&
                    procs->skip_proc(&rec, &cp[i + 1]))
                    continue;
                lock_bez();
                bezeval_t(toWindow(procs, rec.anchor), toWindow(procs, rec.c1),
                          toWindow(procs, rec.c2), toWindow(procs, cp[i + 1].anchor),
                          procs->flatness);
                for (short j = 1; j < bezcount; ++j) {
                    shape_point* p = reinterpret_cast<shape_point*>(bezarray) + j;
                    if (short r = procs->np_proc(p, &rec); r && stop) {
                        report(s, i, p->t);
                        unlock_bez();
                        return finish(r);
                    }
                }
                unlock_bez();
            }
        }
        if ((flags & kWalkCloseOpen) && !closed && (flags & kWalkFlatten) && procs->np_proc) {
            const BPoint a = toWindow(procs, cp[n].anchor);
            shape_point back{a.x, a.y, kOne};
            procs->np_proc(&back, &cp[n]);
        }
    }
    if (procs->last_proc) {
        const short r = procs->last_proc(s);
        if (stop && r) {
            report(s, -1, 0);
            return finish(r);
        }
    }
    return finish(0);
}

short process_shape(shape* s, shape_procs* procs) {
    const short r0 = (procs->flags & kWalkInvert) ? 1 : 0;
    const bool stop = procs->flags & kWalkStop;
    if (procs->start_proc) procs->start_proc(s);
    if (proc_edgequeue(s, procs) && stop) return short(1 - r0);
    if (procs->flags & kWalkOwnOutline) return r0;
    for (queue* q = s->members.next; q != &s->members; q = q->next) {
        shape* child = member_shape(q);
        if (process_shape(child, procs) && stop) return short(1 - r0);
        if (procs->up_proc) procs->up_proc(child, s);
    }
    if (procs->done_proc) procs->done_proc(s);
    return r0;
}

short process_shape_select(shape* s, shape_procs* procs) {
    const short r0 = (procs->flags & kWalkInvert) ? 1 : 0;
    const bool stop = procs->flags & kWalkStop;
    const bool has_children = !emptyqueue(&s->members);
    if (procs->start_proc) procs->start_proc(s);
    const short mine = proc_edgequeue(s, procs);
    if (mine && stop && !has_children) return short(1 - r0);
    bool own = (r0 != 0) != (mine != 0);
    if (procs->flags & kWalkOwnOutline) return own;
    const bool even_odd = s->flags & kShapeEvenOdd;
    bool second_parity = false, child_hit_outside = false;
    for (queue* q = s->members.next; q != &s->members; q = q->next) {
        shape* child = member_shape(q);
        const bool hit = process_shape_select(child, procs) != 0;
        if (procs->up_proc) procs->up_proc(child, s);
        if (!hit) continue;
        if (even_odd)
            own = !own;
        else if (own)
            second_parity = !second_parity;
        else
            child_hit_outside = true;
    }
    if (procs->done_proc) procs->done_proc(s);
    if (even_odd) return own;
    if (own && second_parity) return 0;
    if (child_hit_outside) return 1;
    return own;
}

// ---- Bounds ----

namespace {

shape* bounds_target = nullptr;  // the shape whose bounds the walk is adding to
shape* miter_shape = nullptr;    // the shape given to quick_outline_bounds
control_point* miter_prev = nullptr;

void addToTarget(SInt32 x, SInt32 y) {
    const BPoint p{x, y};
    add_point_to_bounds(&p, &bounds_target->fixed_bounds);
}

void boundsStart(shape* s) {
    null_bounds(&s->fixed_bounds);
    bounds_target = s;
}
short boundsPoint(shape_point* p, control_point*) {
    addToTarget(p->x, p->y);
    return 0;
}
void boundsUp(shape* child, shape* parent) {
    add_bounds_to_bounds(&child->fixed_bounds, &parent->fixed_bounds);
}

bool emptyBounds(const Bounds& b) { return b.max_x < b.min_x || b.max_y < b.min_y; }

SInt32 widened(SInt32 v, SInt64 by) {
    return SInt32(std::clamp<SInt64>(SInt64(v) + by, -kFar, kFar));
}

void miterFirst(shape* s, control_point* first) {
    miter_prev = s->count > 0 ? &first[s->count - 1] : nullptr;
}

short miterCorner(control_point* cp, BPoint* incoming, BPoint* anchor, BPoint* outgoing) {
    control_point* prev = miter_prev;
    miter_prev = cp;
    if (!incoming || !outgoing || !prev) return 0;
    auto dir = [](const BPoint& from, const BPoint& to, double v[2]) {
        v[0] = (double(to.x) - from.x) / 65536.0;
        v[1] = (double(to.y) - from.y) / 65536.0;
    };
    double in[2], out[2];
    const bool in_on = sameSpot(*incoming, *anchor), out_on = sameSpot(*outgoing, *anchor);
    if (cp->flags & kCPCorner) {
        dir(in_on ? prev->c1 : *incoming, *anchor, in);
        dir(*anchor, out_on ? cp->c2 : *outgoing, out);
    } else {
        if (!in_on || !out_on) return 0;
        dir(prev->c1, *anchor, in);
        dir(*anchor, cp->c2, out);
    }
    const double cross = in[0] * out[1] - in[1] * out[0];
    const double in_len = std::hypot(in[0], in[1]), out_len = std::hypot(out[0], out[1]);
    if (cross == 0 || in_len == 0) return 0;
    const double k = (out[0] * in[0] + out[1] * in[1] - in_len * out_len) / cross;
    const double ratio = std::trunc(65536.0 * std::sqrt(k * k + 1) + 0.5);
    if (ratio > miter_shape->miter_limit) return 0;
    const double s = (miter_shape->stroke_width / 65536.0) * 0.5 / in_len;
    const double v = std::trunc(65536.0 * (k * in[0] - in[1]) * s + 0.5);
    const double w = std::trunc(65536.0 * (in[0] + in[1] * k) * s + 0.5);
    const double sign = k > 0 ? 1 : -1;
    const BPoint tip{saturated(anchor->x + sign * v), saturated(anchor->y + sign * w)};
    add_point_to_bounds(&tip, &miter_shape->fixed_bounds);
    return 0;
}

}  // namespace

void shape_bounds(shape* s) {
    shape_procs procs;
    std_shape_procs(&procs, kWalkFlatten | kWalkPictureCoordinates);
    procs.start_proc = boundsStart;
    procs.fp_proc = boundsPoint;
    procs.np_proc = boundsPoint;
    procs.up_proc = boundsUp;
    process_shape(s, &procs);
    bounds_target = nullptr;
    Bounds& b = s->fixed_bounds;
    if (s->count == 1) {
        if (const control_point* cp = shape_points(s)) {
            null_bounds(&b);
            add_point_to_bounds(&cp[0].anchor, &b);
            add_point_to_bounds(&cp[0].c1, &b);
        }
    }
    if ((s->flags & kShapeStroked) && !emptyBounds(b)) {
        SInt64 h = s->stroke_width / 2;
        if ((s->flags & kShapeOpen) && shape_cap(s) == kCapProjecting) h += h / 2;
        b = {widened(b.min_x, -h), widened(b.min_y, -h), widened(b.max_x, h),
             widened(b.max_y, h)};
        if (shape_join(s) == kJoinMiter) quick_outline_bounds(s);
    }
    if (emptyBounds(b)) {
        s->bounds = {0, 0, 0, 0};
    } else {
        auto floorPixel = [](SInt32 v) { return short(v >> 16); };
        auto ceilPixel = [](SInt32 v) { return short((SInt64(v) + 0xFFFF) >> 16); };
        s->bounds = {floorPixel(b.min_y), floorPixel(b.min_x), ceilPixel(b.max_y),
                     ceilPixel(b.max_x)};
    }
    s->origin_h = s->bounds.left;
    s->origin_v = s->bounds.top;
}

void quick_outline_bounds(shape* s) {
    shape_procs procs;
    std_shape_procs(&procs, kWalkControlPoints);
    procs.first_proc = miterFirst;
    procs.cp_proc = miterCorner;
    miter_shape = s;
    miter_prev = nullptr;
    process_shape(s, &procs);
    miter_shape = nullptr;
    miter_prev = nullptr;
}

void bezier_bounds(const control_point* cp, const control_point* next, Bounds* b) {
    null_bounds(b);
    add_point_to_bounds(&cp->anchor, b);
    add_point_to_bounds(&cp->c1, b);
    add_point_to_bounds(&cp->c2, b);
    add_point_to_bounds(&next->anchor, b);
}

// ---- Distances ----

namespace {

Fixed rounded(double pixels) { return saturated(std::trunc(pixels * 65536.0 + 0.5)); }

}  // namespace

Fixed GetDistance(const BPoint& a, const BPoint& b) {
    const double dx = (double(b.x) - a.x) / 65536.0, dy = (double(b.y) - a.y) / 65536.0;
    return rounded(std::sqrt(dx * dx + dy * dy));
}

Fixed GetDistanceSegment(const BPoint& a, const BPoint& b, const BPoint& p) {
    if (sameSpot(a, b)) return GetDistance(a, p);
    // In pixels: the line dy·x + dx'·y + c = 0 through a and b, and the foot of p on it kept
    // within the segment's extent.
    const double ax = a.x / 65536.0, ay = a.y / 65536.0, bx = b.x / 65536.0, by = b.y / 65536.0;
    const double px = p.x / 65536.0, py = p.y / 65536.0;
    const double dy = by - ay, dxp = ax - bx, c = -(dy * ax + dxp * ay);
    double y = (py * dy * dy - dy * dxp * px - c * dxp) / (dy * dy + dxp * dxp);
    y = std::clamp(y, std::min(ay, by), std::max(ay, by));
    double x;
    if (dy != 0)
        x = (-dxp * y - c) / dy;
    else
        x = std::clamp(px, std::min(ax, bx), std::max(ax, bx));
    const BPoint foot{rounded(x), rounded(y)};
    return GetDistance(foot, p);
}

Fixed GetDistanceBezier(const control_point* cp, const control_point* next, const BPoint& p,
                        Fixed tolerance) {
    if (!init_bez()) return kFar;
    lock_bez();
    bezeval(cp->anchor, cp->c1, cp->c2, next->anchor, kOne);
    const auto* v = reinterpret_cast<const BPoint*>(bezarray);
    Fixed best = kFar;
    for (short i = 0; i < bezcount; ++i) {
        Fixed d = GetDistance(v[i], p);
        if (i + 1 < bezcount && d > tolerance) d = GetDistanceSegment(v[i], v[i + 1], p);
        best = std::min(best, d);
    }
    unlock_bez();
    return best;
}

Fixed GetDistanceBezier(shape* s, const BPoint& p, Fixed tolerance) {
    const control_point* cp = shape_points(s);
    if (!cp || s->count <= 0) return kFar;
    const bool locked = lock_shape(s);
    const short segments = (s->flags & kShapeOpen) ? short(s->count - 1) : s->count;
    Fixed best = kFar;
    for (short i = 0; i < segments; ++i)
        best = std::min(best, GetDistanceBezier(&cp[i], &cp[i + 1], p, tolerance));
    unlock_shape(s, locked);
    return best;
}

bool IsShapeInDistance(shape* s, const BPoint* p, Fixed tolerance, bool include_hidden) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !doc->edit_area) return false;
    // A view not set up yet measures as one to one.
    const double magnification = doc->view_scale > 0 ? doc->view_scale : kOne;
    SInt64 distance = kFar;
    if (s && p && (include_hidden || !s->IsHidden()))
        distance = SInt64(std::trunc(double(GetDistanceBezier(s, *p, tolerance)) *
                                     magnification / 65536.0));
    // Saturated in 64 bits: a far shape never comes within tolerance by wrapping.
    distance = std::min<SInt64>(distance, kFar);
    return distance < tolerance;
}
