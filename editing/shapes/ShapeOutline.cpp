/*
 * Builds the stroke of a shape as two chains of points, left and right of its path, and tests
 * points against strokes and fills. The walker flattens the curves and calls pe_fp, pe_np and
 * pe_last, which work out caps and joins and pass each offset point to lr_np. The operation chosen
 * in start_stroke decides what becomes of it: a crossing count for hit tests, edges for the scan
 * converter, or stored points for a selection path. The fill test has its own callbacks but shares
 * the crossing variables. All this state is file-level, so one walk must end before another
 * starts.
 */
#include "editing/shapes/ShapeOutline.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "document/DocumentServices.h"
#include "editing/shapes/ShapeWalker.h"
#include "editing/shapes/raster/CScanConverter.h"
#include "editing/shapes/raster/CShape.h"
#include "platform/core/MacMemory.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr Fixed kOne = 0x10000;

// kCount tests a point against the stroke, kEdges feeds the scan converter and kPoints collects a
// selection path.
enum : short { kCount = 1, kEdges = 2, kPoints = 3 };

// ---- The stroker's state ----

short operation = kCount;
shape* pe_shape = nullptr;
double halfwidth = 0, angdelta = 0;
// cur and prev are the ends of the current segment; first_cur is the second distinct point of a
// closed outline, needed again for its last join.
BPoint cur{0, 0}, prev{0, 0}, first_cur{0, 0};
BPoint delta{0, 0}, pdelta{0, 0};
Fixed length = 0, plength = 0;
// Half the stroke width along the segment's direction. Turned a quarter, (-y, x) is the offset to
// the left side and (y, -x) the offset to the right side.
BPoint hw_delta{0, 0}, hw_pdelta{0, 0};
double angle = 0, lastangle = 0;
// Counts distinct points only, as repeated ones are dropped before they reach it.
short pe_npoints = 0;

// One chain of offset points. During kEdges first and last are kept already transformed, otherwise
// in picture coordinates.
struct side {
    short count = 0;
    BPoint first{0, 0}, last{0, 0};
    std::vector<BPoint> points;  // operation 3
};
side pe_left, pe_right;
bool pe_failed = false;  // operation 3 ran out of memory
frisket* pe_frisket = nullptr;
COffsetAffine2D pe_transform;

// The crossing test.
BPoint pi_point{0, 0}, pi_lastpoint{0, 0};
short pi_count = 0;
bool pi_winding = true;

Fixed fixed(double pixels) { return Fixed(std::trunc(pixels * 65536.0 + 0.5)); }
double pixels(SInt32 v) { return v / 65536.0; }
BPoint add(const BPoint& a, SInt32 dx, SInt32 dy) { return {SInt32(a.x + dx), SInt32(a.y + dy)}; }
bool same(const BPoint& a, const BPoint& b) { return a.x == b.x && a.y == b.y; }

bool round_kind(const shape* s) { return shape_cap(s) == 1 || shape_join(s) == 1; }

void report(const char* what) {
    const DocumentServices& d = document_services();
    if (d.show_message) {
        std::wstring text;
        for (const char* c = what; *c; ++c) text.push_back(wchar_t(*c));
        d.show_message(text, TKVStringUTF8(""));
    }
}

void count_crossing(const BPoint& from, const BPoint& to) {
    // The winding rule adds the signed crossings, so opposite ones cancel; the even-odd rule adds
    // their size and later looks at the parity.
    const short c = findcrossing(pi_point, from, to);
    pi_count = short(pi_count + (pi_winding ? c : (c < 0 ? -c : c)));
}

BPoint transformed(const BPoint& p) {
    CFixedPoint2 q(p.x, p.y);
    pe_transform.Transform(q);
    return {q.x, q.y};
}

// One point to a side; 1 when memory ran out.
short lr_np(SInt32 x, SInt32 y, bool left) {
    side& s = left ? pe_left : pe_right;
    const BPoint p{x, y};
    if (s.count++ == 0) {
        switch (operation) {
            case kCount: pi_count = 0; break;
            // Returns at once, since the shared assignment below would overwrite the mapped point
            // with the unmapped one.
            case kEdges: s.first = s.last = transformed(p); return 0;
            case kPoints:
                try {
                    s.points.clear();
                    s.points.reserve(50);
                    s.points.push_back(p);
                } catch (const std::bad_alloc&) {
                    report(left ? "Out of memory on pe_left_handle, lr_np" : "Out of memory on pe_right_handle, lr_np");
                    // The emit calls in the joins and caps ignore the result, so this flag is what
                    // carries the failure to sides_to_frisket.
                    pe_failed = true;
                    return 1;
                }
                break;
            default: break;
        }
        s.first = s.last = p;
        return 0;
    }
    switch (operation) {
        case kCount:
            // Left edges are counted backward, from the new point to the last, and right edges
            // forward. The two chains then run round the stroke in one direction, as the winding
            // count needs; the scan converter's edges follow the same rule.
            if (left) count_crossing(p, s.last);
            else count_crossing(s.last, p);
            break;
        case kEdges: {
            const BPoint q = transformed(p);
            if (the_scan_converter) {
                if (left) the_scan_converter->AddEdge(long(q.x), long(q.y), long(s.last.x), long(s.last.y));
                else the_scan_converter->AddEdge(long(s.last.x), long(s.last.y), long(q.x), long(q.y));
            }
            // The last point advances even without a scan converter, so the chain stays
            // consistent.
            s.last = q;
            return 0;
        }
        case kPoints:
            try {
                if (s.points.size() == s.points.capacity()) s.points.reserve(s.points.size() + 50);
                s.points.push_back(p);
            } catch (const std::bad_alloc&) {
                pe_failed = true;
                return 1;
            }
            break;
        default: break;
    }
    s.last = p;
    return 0;
}

short emit_left(const BPoint& j, SInt32 dx, SInt32 dy) { return lr_np(j.x + dx, j.y + dy, true); }
short emit_right(const BPoint& j, SInt32 dx, SInt32 dy) { return lr_np(j.x + dx, j.y + dy, false); }

// Goes round prev from the left offset of the previous segment to that of the current one with
// falling angle. Both ends come from the half-width vectors and not from the cosine, so they meet
// the neighbouring offsets exactly.
void leftarc() {
    const BPoint& j = prev;
    emit_left(j, -hw_pdelta.y, hw_pdelta.x);
    // Brings the old direction to the first equivalent angle not below the new one, so the sweep
    // is never negative. Turning from pi/2 to 0 gives a sweep of pi/2.
    double a = lastangle - 2 * kPi;
    while (angle > a) a += 2 * kPi;
    lastangle = a;
    const double sweep = a - angle;
    // At least one step, so the division below is defined. With a step angle of pi/4 a sweep of
    // pi/2 makes two steps, hence a single point between the two ends.
    short k = short(std::clamp(std::trunc(sweep / angdelta + 0.5), 1.0, 32767.0));
    const double step = sweep / k;
    double t = a + kPi / 2 - step;
    for (short i = 1; i < k; ++i, t -= step)
        emit_left(j, fixed(std::cos(t) * halfwidth), fixed(std::sin(t) * halfwidth));
    emit_left(j, -hw_delta.y, hw_delta.x);
}

// The mirror image of leftarc: the angle rises from the right offset of the previous segment, a
// quarter turn below its direction, to that of the current one.
void rightarc() {
    const BPoint& j = prev;
    emit_right(j, hw_pdelta.y, -hw_pdelta.x);
    double a = lastangle + 2 * kPi;
    while (a > angle) a -= 2 * kPi;
    lastangle = a;
    const double sweep = angle - a;
    short k = short(std::clamp(std::trunc(sweep / angdelta + 0.5), 1.0, 32767.0));
    const double step = sweep / k;
    double t = a - kPi / 2 + step;
    for (short i = 1; i < k; ++i, t += step)
        emit_right(j, fixed(std::cos(t) * halfwidth), fixed(std::sin(t) * halfwidth));
    emit_right(j, hw_delta.y, -hw_delta.x);
}

// The direction, its rounded length and its half-width vector for the segment prev -> cur.
void measure_segment() {
    delta = {SInt32(cur.x - prev.x), SInt32(cur.y - prev.y)};
    const double dx = pixels(delta.x), dy = pixels(delta.y);
    const double l = std::sqrt(dx * dx + dy * dy);
    length = fixed(l);
    // Needs a length above zero, which pe_np_point ensures by dropping repeated points. For a
    // segment of (3, 4) pixels and a half width of 1.5 the vector is (0.9, 1.2) and the left
    // offset (-1.2, 0.9).
    hw_delta = {fixed(halfwidth / l * dx), fixed(halfwidth / l * dy)};
    // The angle is only read by the arcs, so it is worked out only when the cap or the join is
    // round.
    if (round_kind(pe_shape)) angle = std::atan2(dy, dx);
}

void pe_join() {
    const BPoint j = prev;
    const double dpx = pixels(pdelta.x), dpy = pixels(pdelta.y), dx = pixels(delta.x), dy = pixels(delta.y);
    const double cross = dpx * dy - dpy * dx;
    const SInt32 hx = hw_delta.x, hy = hw_delta.y, hpx = hw_pdelta.x, hpy = hw_pdelta.y;
    // Parallel segments would make the division below divide by zero. Where the path goes straight
    // on, both segments have the same offsets, so one point a side is enough.
    if (cross == 0) {
        emit_left(j, -hy, hx);
        emit_right(j, hy, -hx);
        return;
    }
    // The size of u is the tangent of half the turning angle, and it is positive when the left
    // side is the outer one. From 10 pixels along +x to 10 along -y, cross is -100, the dot
    // product 0 and u is 1.
    const double u = (dpx * dx + dpy * dy - pixels(plength) * pixels(length)) / cross;
    const double hpxp = pixels(hpx), hpyp = pixels(hpy);
    // Near a reversal u is huge: M is only converted where it is used, and held to 16.16.
    const auto held = [](double v) {
        return Fixed(std::clamp(std::trunc(v * 65536.0 + 0.5), -2147483647.0, 2147483647.0));
    };
    // M is where the two left offset lines meet, relative to the joint, and -M is the same for the
    // right. In that example with a half width of 1, M is (1, 1) and the inner right point (-1,
    // -1).
    const SInt32 mx = held(hpxp * u - hpyp), my = held(hpxp + hpyp * u);
    // The inner offset point of a sharp turn lies far beyond the joint, past the shorter
    // neighbouring segment; the joint itself covers the same area under non-zero winding.
    const bool inner_far = halfwidth * std::fabs(u) > std::min(pixels(plength), pixels(length));
    auto inner_left = [&] { inner_far ? emit_left(j, 0, 0) : emit_left(j, mx, my); };
    auto inner_right = [&] { inner_far ? emit_right(j, 0, 0) : emit_right(j, -mx, -my); };
    const UInt8 join = shape_join(pe_shape);
    if (join == 1) {
        if (u > 0) {
            inner_right();
            leftarc();
        } else {
            inner_left();
            rightarc();
        }
    } else if (join == 2) {
        // The outer side gets the offsets of both segments, and the straight edge between them
        // cuts the corner.
        if (u > 0) {
            emit_left(j, -hpy, hpx);
            emit_left(j, -hy, hx);
            inner_right();
        } else {
            emit_right(j, hpy, -hpx);
            emit_right(j, hy, -hx);
            inner_left();
        }
    } else {
        // The ratio of miter length to stroke width, compared in 16.16. A right-angled turn gives
        // 1.414 and keeps its point under a limit of 7, which is passed only by turns of more than
        // about 163 degrees. It stays a double because a huge u would not fit 16.16.
        const double a = std::trunc(std::sqrt(u * u + 1) * 65536.0 + 0.5);
        const bool bevel = a > double(pe_shape->miter_limit);
        if (u > 0) {
            if (bevel) {
                emit_left(j, -hpy, hpx);
                emit_left(j, -hy, hx);
            } else {
                emit_left(j, mx, my);
            }
            inner_right();
        } else {
            if (bevel) {
                emit_right(j, hpy, -hpx);
                emit_right(j, hy, -hx);
            } else {
                emit_right(j, -mx, -my);
            }
            inner_left();
        }
    }
}

short pe_fp(shape_point* p, control_point*) {
    cur = {p->x, p->y};
    pe_npoints = 1;
    // Empty chains make the next point of each side start a new outline instead of drawing an edge
    // from the previous one.
    pe_left.count = pe_right.count = 0;
    return 0;
}

short pe_np_point(const BPoint& p) {
    // A repeated point has no direction and would divide by zero in measure_segment.
    if (same(p, cur)) return 0;
    prev = cur;
    cur = p;
    ++pe_npoints;
    const UInt8 cap = shape_cap(pe_shape);
    if (pe_npoints == 2) {
        measure_segment();
        // The first corner of a closed outline cannot be joined yet, as the segment arriving there
        // is unknown; pe_last makes that join.
        if (!(pe_shape->flags & kShapeOpen)) {
            first_cur = p;
            return 0;
        }
        // Moving the end back by half the width is all that sets this cap apart from the flat one.
        if (cap == 2) prev = add(prev, -hw_delta.x, -hw_delta.y);
        emit_right(prev, hw_delta.y, -hw_delta.x);
        if (cap == 1) {
            // The reversed direction lets leftarc draw the cap: it starts at the right offset,
            // sweeps half a turn and ends at the left one, so both chains start at the same point.
            lastangle = angle + kPi;
            hw_pdelta = {-hw_delta.x, -hw_delta.y};
            leftarc();
        } else {
            // The left chain begins at the right offset as well, so that its first edge closes the
            // start of the stroke.
            emit_left(prev, hw_delta.y, -hw_delta.x);
            emit_left(prev, -hw_delta.y, hw_delta.x);
        }
        return 0;
    }
    // The current segment becomes the previous one before measure_segment overwrites it; pe_join
    // needs both.
    lastangle = angle;
    pdelta = delta;
    plength = length;
    hw_pdelta = hw_delta;
    measure_segment();
    pe_join();
    return 0;
}

short pe_np(shape_point* p, control_point*) { return pe_np_point({p->x, p->y}); }

// Operation 3's end of an outline: the side lists become a selection path.
frisket* sides_to_frisket(bool open) {
    if (pe_failed) return nullptr;
    if (open) {
        // Left forward and then right backward make one ring; the left chain's last point is left
        // out because the right chain ends there too. A single segment with flat caps gives four
        // corners and the first one again, five points in all, of which four are counted.
        std::vector<BPoint> all;
        try {
            all.assign(pe_left.points.begin(), pe_left.points.end() - 1);
            all.insert(all.end(), pe_right.points.rbegin(), pe_right.points.rend());
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        if (all.size() < 3) return nullptr;
        return make_polygon_frisket(all.data(), short(all.size() - 1));
    }
    // Each ring of a closed outline ends with a copy of its first point, which is again not
    // counted.
    if (pe_left.points.size() < 3 || pe_right.points.size() < 3) return nullptr;
    frisket* f1 = make_polygon_frisket(pe_left.points.data(), short(pe_left.points.size() - 1));
    if (!f1) {
        report("Can't allocate frisket in pe_last");
        return nullptr;
    }
    frisket* f2 = make_polygon_frisket(pe_right.points.data(), short(pe_right.points.size() - 1));
    if (!f2) {
        report("f2 cannot be allocated in pe_last");
        freefrisket(f1);
        return nullptr;
    }
    const BPoint* p2 = frisket_points(f2);
    const long first2[2] = {p2[0].x, p2[0].y};
    frisket* outer = f1;
    frisket* inner = f2;
    // Which side lies outside depends on the direction of the outline, so a point of the right
    // ring is tested against the left ring and the two are swapped if it is not inside.
    if (!pt_in_frisket(first2, f1)) std::swap(outer, inner);
    inner->flags = kFrisketWinding | kFrisketRendered;
    add_frisket_hole(outer, inner);
    orient_frisket(outer, 0);
    return outer;
}

void name_frisket(frisket* f, const shape* s) {
    unsigned char name[256] = {0};
    if (s->name.ToPPtr(name)) {
        // The first byte is the length, held to what the path's name field can take; the
        // characters follow it.
        f->name[0] = name[0] > kFrisketNameLength ? UInt8(kFrisketNameLength) : name[0];
        std::copy(name + 1, name + 1 + f->name[0], f->name + 1);
    }
    f->opacity = kFrisketNoOpacity;
    f->flags = kFrisketWinding | kFrisketRendered | kFrisketSelected;
}

short pe_last(shape* s) {
    const bool open = s->flags & kShapeOpen;
    if (pe_npoints >= 2) {
        if (open) {
            const UInt8 cap = shape_cap(s);
            if (cap == 1) {
                // The arc turns about prev, so the end point is put there. Turning the direction
                // back by pi sweeps half a circle from the left offset to the right one, where the
                // right chain has just ended.
                prev = cur;
                emit_right(cur, hw_delta.y, -hw_delta.x);
                lastangle = angle;
                angle -= kPi;
                hw_pdelta = hw_delta;
                hw_delta = {-hw_delta.x, -hw_delta.y};
                leftarc();
            } else {
                prev = cap == 2 ? add(cur, hw_delta.x, hw_delta.y) : cur;
                emit_right(prev, hw_delta.y, -hw_delta.x);
                // The right chain crosses the end to the left offset, where the left chain stops
                // too, and so closes the stroke.
                emit_right(prev, -hw_delta.y, hw_delta.x);
                emit_left(prev, -hw_delta.y, hw_delta.x);
            }
        } else {
            // Makes the join at the first point that was put off when the outline began, between
            // the last segment and the first.
            pe_np_point(first_cur);
            const BPoint fr = pe_right.first, fl = pe_left.first;
            if (operation == kEdges) {
                // The first points were kept mapped already: close each ring directly.
                if (the_scan_converter) {
                    the_scan_converter->AddEdge(long(pe_right.last.x), long(pe_right.last.y), long(fr.x), long(fr.y));
                    the_scan_converter->AddEdge(long(fl.x), long(fl.y), long(pe_left.last.x), long(pe_left.last.y));
                }
            } else {
                lr_np(fr.x, fr.y, false);
                lr_np(fl.x, fl.y, true);
            }
        }
    } else {
        pe_left.count = pe_right.count = 0;
    }
    switch (operation) {
        case kCount: {
            if (pe_left.count + pe_right.count == 0) return 1;
            // The ends of the two chains meet: for an open outline the chains share both ends,
            // for a closed one each ring has been closed.
            const bool inside = pi_winding ? pi_count != 0 : (pi_count & 1) != 0;
            // Zero means inside: the walk is run with kWalkInvert, and pt_in_outline reads a
            // non-zero result as a hit.
            return inside ? 0 : 1;
        }
        case kPoints: {
            if (pe_npoints < 2) return 0;
            frisket* f = sides_to_frisket(open);
            pe_left.points.clear();
            pe_right.points.clear();
            // Without a path, only lost memory stops the walk; an outline too small to make one is
            // passed over.
            if (!f) return pe_failed ? 1 : 0;
            name_frisket(f, pe_shape);
            frisket_bounds(f);
            if (!pe_frisket) {
                pe_frisket = f;
            } else {
                // The first outline is the result by itself. A second one calls for a group, which
                // takes in the first and then each later outline.
                if (!pe_frisket->group) {
                    frisket* g = new_frisket_group();
                    if (!g) {
                        freefrisket(f);
                        return 1;
                    }
                    add_frisket_hole(g, pe_frisket);
                    pe_frisket = g;
                    name_frisket(g, pe_shape);
                }
                add_frisket_hole(pe_frisket, f);
                frisket_bounds(pe_frisket);
            }
            return 0;
        }
        default:
            return 0;
    }
}

void start_stroke(shape* s, short op, double tolerance) {
    operation = op;
    pe_shape = s;
    // Half of 16.16 as pixels: a width of 0x30000 gives 1.5.
    halfwidth = (s->stroke_width / 2) / 65536.0;
    angdelta = 2 * kPi / outline_arc_steps(halfwidth, tolerance);
    pe_left = side{};
    pe_right = side{};
    pe_failed = false;
    pe_npoints = 0;
    angle = lastangle = 0;
    pi_winding = !(s->flags & kShapeEvenOdd);
}

short stroke(shape* s, short flags, Fixed flatness) {
    shape_procs procs;
    std_shape_procs(&procs, flags);
    procs.flatness = flatness;
    procs.fp_proc = pe_fp;
    procs.np_proc = pe_np;
    procs.last_proc = pe_last;
    const short r = process_shape(s, &procs);
    // The shape is only borrowed for the walk, so the pointer is not left behind.
    pe_shape = nullptr;
    return r;
}

// ---- The fill's crossing test ----

short pi_fp(shape_point* p, control_point*) {
    pi_count = 0;
    pi_lastpoint = {p->x, p->y};
    return 0;
}

short pi_np(shape_point* p, control_point*) {
    const BPoint q{p->x, p->y};
    count_crossing(pi_lastpoint, q);
    pi_lastpoint = q;
    return 0;
}

// A segment whose control points all lie above, below or left of the tested point flattens into
// edges that all do too, which cross nothing; one wholly to its right crosses as much as its
// chord: the winding count only depends on which side of the ray its ends lie, and the even-odd
// count keeps its parity.
bool pi_skip(const control_point* seg, const control_point* next) {
    const BPoint* q[4] = {&seg->anchor, &seg->c1, &seg->c2, &next->anchor};
    bool above = true, below = true, left = true, right = true;
    for (const BPoint* p : q) {
        above = above && p->y < pi_point.y;
        below = below && p->y > pi_point.y;
        left = left && p->x < pi_point.x;
        right = right && p->x > pi_point.x;
    }
    // The comparisons are strict, so a segment that touches the point's row or column from both
    // sides is flattened as usual.
    if (!(above || below || left || right)) return false;
    if (right && !(above || below)) count_crossing(pi_lastpoint, next->anchor);

    // Even a skipped segment moves the last point on; otherwise the next edge would start in the
    // wrong place.
    pi_lastpoint = next->anchor;
    return true;
}

short pi_last(shape*) {
    const bool inside = pi_winding ? pi_count != 0 : (pi_count & 1) != 0;
    return inside ? 0 : 1;
}

void fill_procs(shape_procs* procs, shape* s, const BPoint& p) {
    // An area is tested even for an open outline, so kWalkCloseOpen is set here; the stroke walks
    // leave it out and cap the ends instead.
    std_shape_procs(procs, kWalkStop | kWalkInvert | kWalkFlatten | kWalkPictureCoordinates | kWalkCloseOpen);
    procs->fp_proc = pi_fp;
    procs->np_proc = pi_np;
    procs->last_proc = pi_last;
    procs->skip_proc = pi_skip;
    pi_winding = !(s->flags & kShapeEvenOdd);
    pi_point = p;
}

}  // namespace

short outline_arc_steps(double hw, double tolerance) {
    // With this step a chord strays from the arc by about a quarter of the tolerance. A half width
    // of 1.5 and a tolerance of 0.25 give 10 steps; 200 gives 125, held to 100. A width of zero
    // skips the division and gets the minimum of 8.
    const double n = hw > 0 ? std::trunc(2 * kPi / std::sqrt(2 * tolerance / hw)) : 0;
    return short(std::clamp(n, 8.0, 100.0));
}

bool pt_in_shape(const BPoint& p, shape* s) {
    if (!s) return false;
    shape_procs procs;
    fill_procs(&procs, s, p);
    return process_shape(s, &procs) != 0;
}

bool pt_in_shape_select(const BPoint& p, shape* s) {
    if (!s) return false;
    shape_procs procs;
    fill_procs(&procs, s, p);
    return process_shape_select(s, &procs) != 0;
}

namespace {

// Whether the point lies farther from the box of the shape's own control points than any
// outline point can: offsets, arcs and bevels within the half width, a square cap's corner
// within its square root of two, a miter within the limit, and an inner joint point beside a
// point of its segment.
bool beyond_stroke(const BPoint& p, const shape* s) {
    const control_point* cp = shape_points(s);
    if (!cp || s->count <= 0) return true;
    Bounds b;
    null_bounds(&b);
    // A curve stays within the hull of its control points, so the box of anchors and handles holds
    // the whole outline without flattening it.
    for (short i = 0; i <= s->count; ++i) {
        add_point_to_bounds(&cp[i].anchor, &b);
        add_point_to_bounds(&cp[i].c1, &b);
        add_point_to_bounds(&cp[i].c2, &b);
    }
    const double h = (s->stroke_width / 2) / 65536.0;
    // A 3-pixel stroke with a miter limit of 7 reaches 1.5 * 7 = 10.5 pixels, plus one 16.16 unit
    // for rounding.
    const double reach = h * std::max(std::sqrt(2.0), s->miter_limit / 65536.0) + 1.0 / 65536;
    const double x = p.x / 65536.0, y = p.y / 65536.0;
    return x < b.min_x / 65536.0 - reach || x > b.max_x / 65536.0 + reach ||
           y < b.min_y / 65536.0 - reach || y > b.max_y / 65536.0 + reach;
}

}  // namespace

bool pt_in_outline(const BPoint& p, shape* s) {
    if (!s) return false;
    // Outside its own outline's stroke the point is off the shape, whatever the members.
    if (beyond_stroke(p, s)) return false;
    // A hit test makes do with a tolerance and flatness of one pixel, where edges and paths use a
    // quarter.
    start_stroke(s, kCount, 1.0);
    pi_point = p;
    return stroke(s, kWalkStop | kWalkInvert | kWalkFlatten | kWalkPictureCoordinates, kOne) != 0;
}

void OutlineSegments(shape* s, const COffsetAffine2D& transform, const CRect& area) {
    if (!s || !init_bez()) return;
    start_stroke(s, kEdges, 0.25);
    pe_transform = transform;
    // Edges are wanted relative to the area's corner. The product is made in 64 bits because a
    // coordinate of 32768 or more would overflow 32 when scaled to 16.16.
    pe_transform.Translate(CFixedVector2(-SInt64(area.left) * 65536, -SInt64(area.top) * 65536));
    stroke(s, kWalkFlatten | kWalkPictureCoordinates, 0x4000);
}

frisket* outline_frisket(shape* s) {
    if (!s) return nullptr;
    start_stroke(s, kPoints, 0.25);
    pe_frisket = nullptr;
    stroke(s, kWalkFlatten | kWalkPictureCoordinates, 0x4000);
    frisket* f = pe_frisket;
    // Ownership passes to the caller, so the file keeps no pointer, and the sides are replaced to
    // release their points.
    pe_frisket = nullptr;
    pe_left = side{};
    pe_right = side{};
    // When a side ran out of memory, the outlines finished before it are freed as well, so the
    // caller does not get part of a stroke.
    if (f && pe_failed) {
        freefrisket(f);
        return nullptr;
    }
    return f;
}
