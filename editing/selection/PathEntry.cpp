/*
 * Records a drawn path sample by sample, smooths existing paths and finds the path edge nearest to
 * a point. Samples go into three parallel arrays through shared write pointers, which the first
 * point sets up, later points advance and frisket_end_entry retires. Smoothing resamples an
 * outline, averages it over relax_radius and thins the result, for one path or for the whole
 * selection. Picking keeps its search in one shared record that shrinks with each closer edge, so
 * two picks cannot run at once. Coordinates are 16.16 fixed point, and smoothing and picking
 * expect a copy of the first point after the last counted one.
 */
#include "editing/selection/PathEntry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "core/FixedMath.h"
#include "core/geometry/FixedGeometry.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/PathDisplay.h"
#include "editing/selection/PathScripts.h"
#include "editing/selection/SelectionState.h"
#include "platform/core/FixMath.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDRegions.h"
#include "platform/resources/Resources.h"
#include "platform/ui/MacWindows.h"

frisket* entry_frisket = nullptr;
// One 32-bit pressure and one byte of line mark per sample, at the same index as the sample's
// point.
Handle entry_frisket_pressure = nullptr;
Handle entry_frisket_lines = nullptr;
// The next free slots of the three arrays, advanced together. A null frisket_lines_ptr means that
// no entry is under way.
BPoint* frisket_ptr = nullptr;
SInt32* frisket_pressure_ptr = nullptr;
UInt8* frisket_lines_ptr = nullptr;
SInt16 frisket_ord = 0;

namespace {

constexpr short kBusyCursor = 4;
constexpr short kNameString = 289;

const SelectionServices& svc() { return selection_services(); }

// Product of two 16.16 numbers, formed in double and truncated toward zero: 1.5 times 2.0 is 98304
// * 131072 / 65536 = 196608, or 3.0.
long times(long d, long factor) { return long(double(d) * double(factor) / 65536.0); }

void dispose(Handle& h) {
    if (h) DisposeHandle(h);
    h = nullptr;
}

// A null next marks a queue that was never set up, so it is only initialised; otherwise its items
// are freed and it is left empty.
void free_queue_items(queue* q) {
    if (!q->next) {
        initqueue(q);
        return;
    }
    free_frisket_queue(q);
    initqueue(q);
}

// Draws one sample as a dot in exclusive-or and shows it at once.
void plot_sample(canvas* c, const long* window_point) {
    if (!c || !c->window) return;
    // Adding half before the shift rounds to the nearest pixel: 10.5 becomes 11, 10.25 stays 10.
    const short h = short((window_point[0] + 0x8000) >> 16), v = short((window_point[1] + 0x8000) >> 16);
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortWindowPort(c->window);
    MoveTo(h, v);
    LineTo(h, v);
    CGrafPtr port = GetWindowPort(c->window);
    // On a buffered port the dot would otherwise wait for a later flush; only its single pixel is
    // pushed out.
    if (QDIsPortBuffered(port)) {
        RgnHandle dot = NewRgn();
        const Rect r{v, h, short(v + 1), short(h + 1)};
        RectRgn(dot, &r);
        QDFlushPortBuffer(port, dot);
        DisposeRgn(dot);
    }
    SetPort(saved);
}

long entry_count() { return entry_frisket ? entry_frisket->point_count : 0; }

void to_picture(canvas* c, const long* window_point, BPoint* out) {
    const CFixedPoint2 in(window_point[0], window_point[1]);
    CFixedPoint2 p(0, 0);
    if (c)
        c->_window_fixed_to_picture_fixed(&in, &p);
    else
        p = in;
    *out = {p.x, p.y};
}

// Resampled points per segment of length L: more the longer it is against the radius.
long resample_count(long L) {
    const long R = relax_radius;
    if (L > 2 * R) return 9;
    if (L > 7 * R / 4) return 8;
    if (L > 3 * R / 2) return 7;
    if (L > 5 * R / 4) return 6;
    if (L > R) return 5;
    if (L > 3 * R / 4) return 4;
    if (L > R / 2) return 3;
    if (L > R / 4) return 2;
    return 1;
}

// Raised-cosine weight in 16.16: 65536 at distance 0, about 32768 at half the radius and about 0
// at the radius itself. Callers stop beyond the radius, where the cosine would rise again.
long weight_at(long d) {
    const long ratio = long(double(d) / double(relax_radius) * 65536.0);
    const Fixed angle = Fixed(ratio * 205888 / 65536);
    // FracCos answers in 2.30, so the shift by 14 brings it to 16.16 before the range -1 to 1 is
    // mapped onto 0 to 1.
    return ((long(FracCos(angle)) >> 14) + 65536) / 2;
}

}  // namespace

bool frisket_init() {
    if (entry_frisket) return true;
    entry_frisket = new_frisket();
    if (!entry_frisket) return false;
    if (entry_frisket->points) DisposeHandle(entry_frisket->points);
    // The arrays get their full size once, so adding a sample never has to resize a handle under
    // the raw write pointers.
    entry_frisket->points = NewHandleClear(Size(kEntryCapacity) * Size(sizeof(BPoint)));
    entry_frisket_pressure = NewHandleClear(Size(kEntryCapacity) * 4);
    entry_frisket_lines = NewHandleClear(Size(kEntryCapacity));
    if (!entry_frisket->points || !entry_frisket_pressure || !entry_frisket_lines) return false;
    entry_frisket_init();
    return true;
}

// Writes a Pascal string, so name needs room for kFrisketNameLength characters and the length
// byte. Each call uses up one number.
void next_frisket_name(unsigned char* name) {
    Str255 base;
    GetIndString(base, 1, kNameString);
    char text[300];
    std::snprintf(text, sizeof text, "%.*s%d", int(base[0]), reinterpret_cast<const char*>(base + 1),
                  int(frisket_ord));
    frisket_ord = SInt16(frisket_ord + 1);
    const size_t n = std::min<size_t>(std::strlen(text), kFrisketNameLength);
    name[0] = UInt8(n);
    std::memcpy(name + 1, text, n);
}

// Empties the entry path for reuse but keeps its points handle, which holds the full entry
// capacity. The path also takes the next name.
void entry_frisket_init() {
    frisket* f = entry_frisket;
    if (!f) return;
    f->flags = 0;
    f->group = 0;
    dispose(f->cpts);
    f->cpt_count = 0;
    f->point_count = 0;
    free_queue_items(&f->holes);
    free_queue_items(&f->intersections);
    next_frisket_name(f->name);
}

void frisket_first_point_pressure(canvas* c, const long* window_point, long pressure, bool) {
    frisket* f = entry_frisket;
    if (!f || !f->points) return;
    BPoint p;
    to_picture(c, window_point, &p);
    lock_frisket(f);
    frisket_ptr = frisket_points(f);
    frisket_pressure_ptr = reinterpret_cast<SInt32*>(*entry_frisket_pressure);
    frisket_lines_ptr = reinterpret_cast<UInt8*>(*entry_frisket_lines);
    // The bounds start as this single point, so add_point_to_bounds has a real rectangle to grow
    // from.
    f->bounds = {p.x, p.y, p.x, p.y};
    *frisket_ptr++ = p;
    *frisket_pressure_ptr++ = SInt32(pressure);
    *frisket_lines_ptr++ = 0;
    f->point_count = 1;
    if (c && c->window) {
        GrafPtr saved = nullptr;
        GetPort(&saved);
        SetPortWindowPort(c->window);
        PenNormal();
        // The pen mode belongs to the window's port and outlasts the SetPort below; plot_sample
        // relies on it and sets no mode itself.
        PenMode(patXor);
        SetPort(saved);
    }
    plot_sample(c, window_point);
}

void frisket_next_point_pressure(canvas* c, const long* window_point, long pressure, bool line_mark) {
    frisket* f = entry_frisket;
    // Samples are dropped silently before the first point, after frisket_end_entry and once
    // kEntryCapacity points are stored.
    if (!f || !frisket_lines_ptr || entry_count() == 0 || entry_count() >= kEntryCapacity) return;
    BPoint p;
    to_picture(c, window_point, &p);
    add_point_to_bounds(&p, &f->bounds);
    *frisket_ptr++ = p;
    *frisket_pressure_ptr++ = SInt32(pressure);
    *frisket_lines_ptr++ = line_mark ? 1 : 0;
    ++f->point_count;
    plot_sample(c, window_point);
}

// Marks the samples entered so far as line, including the first, which was stored with 0.
void frisket_last_point_mark_line() {
    if (!frisket_lines_ptr || !entry_frisket_lines) return;
    UInt8* start = reinterpret_cast<UInt8*>(*entry_frisket_lines);
    if (frisket_lines_ptr <= start) return;
    std::fill(start, frisket_lines_ptr, UInt8(1));
}

void frisket_end_entry() {
    if (entry_frisket) unlock_frisket(entry_frisket);
    // Clearing this pointer alone closes the entry, since the functions that add or mark samples
    // test it first.
    frisket_lines_ptr = nullptr;
}

// b holds left, top, right, bottom in 16.16 picture coordinates, whereas a Rect is built top
// first. The back buffer is told even when there is no window.
void inval_bounds(canvas* c, const long* b) {
    if (!c || !b) return;
    if (c->window) {
        const CFixedPoint2 a(b[0], b[1]), z(b[2], b[3]);
        Point wa{0, 0}, wz{0, 0};
        c->_picture_fixed_to_window_point(&a, &wa);
        c->_picture_fixed_to_window_point(&z, &wz);
        // The corners are sorted again in window space, because an empty or reversed Rect would
        // invalidate nothing.
        Rect r{std::min(wa.v, wz.v), std::min(wa.h, wz.h), std::max(wa.v, wz.v), std::max(wa.h, wz.h)};
        InsetRect(&r, -1, -1);
        InvalWindowRect(c->window, &r);
    }
    // Left and top round down, right and bottom round up, so partly covered pixels count: 2.25 to
    // 5.25 becomes 2 to 6.
    Rect pr{short(b[1] >> 16), short(b[0] >> 16), short((b[3] + 0xFFFF) >> 16), short((b[2] + 0xFFFF) >> 16)};
    if (document_services().inval_back) document_services().inval_back(c, nullptr, &pr, true, true);
}

// Replaces the outline by a smoothed, thinned one and treats the holes likewise. A path without
// points is left alone and counts as success. This path's own points stay untouched until the new
// handle has been allocated.
bool relax_frisket(frisket* f) {
    if (!f) return true;
    if (f->point_count <= 0 || !f->points) return true;
    const long count = f->point_count;
    const BPoint* src = frisket_points(f);
    std::vector<long> counts(size_t(count), 1);
    long n = 0;
    for (long i = 0; i < count; ++i) {
        // For the last point, src[i + 1] is the closing copy of the first, so the closing segment
        // is resampled too.
        counts[size_t(i)] = resample_count(FixedVectorLength(src[i + 1].x - src[i].x, src[i + 1].y - src[i].y));
        n += counts[size_t(i)];
    }
    // A path of more resampled points than it can count keeps its own points.
    if (n > kMaxRelaxedPoints) {
        std::fill(counts.begin(), counts.end(), 1);
        n = count;
    }
    std::vector<BPoint> ring, kept;
    try {
        ring.reserve(size_t(n) + 1);
        kept.reserve(size_t(n) + 1);
    } catch (const std::bad_alloc&) {
        if (document_services().stop_alert) document_services().stop_alert(11);
        return false;
    }
    for (long i = 0; i < count; ++i) {
        const BPoint a = src[i], b = src[i + 1];
        const long dx = long(b.x) - a.x, dy = long(b.y) - a.y, a_count = counts[size_t(i)];
        ring.push_back(a);
        // A long segment gets points only within one radius of its ends, as its middle has nothing
        // to be smoothed against. With radius 4 and length 40 they lie at 1, 2, 3, 4 and 36, 37,
        // 38, 39, which with the start makes 9.
        if (a_count == 9) {
            const long L = FixedVectorLength(SInt32(dx), SInt32(dy));
            const long u = long((double(relax_radius) * 65536.0) / double(L));
            const long ox = times(dx, u), oy = times(dy, u);
            for (long k = 1; k <= 4; ++k) ring.push_back({SInt32(a.x + ox * k / 4), SInt32(a.y + oy * k / 4)});
            for (long k = 4; k >= 1; --k) ring.push_back({SInt32(b.x - ox * k / 4), SInt32(b.y - oy * k / 4)});
        } else {
            for (long k = 1; k < a_count; ++k)
                ring.push_back({SInt32(a.x + dx * k / a_count), SInt32(a.y + dy * k / a_count)});
        }
    }
    for (long k = 0; k < n; ++k) {
        const BPoint c = ring[size_t(k)];
        double sx = 0, sy = 0, sw = 0;
        auto add = [&](const BPoint& p, long w) {
            sx += double(times(w, p.x));
            sy += double(times(w, p.y));
            sw += double(w);
        };
        long b = 0;
        // Walks backward round the ring until a point lies beyond the radius. The walk starts at
        // the point itself, as does the forward one, so with the add between them the point enters
        // three times at full weight.
        for (long j = 0; j < n - 1; ++j) {
            const BPoint& p = ring[size_t(((k - j) % n + n) % n)];
            const long d = FixedVectorLength(p.x - c.x, p.y - c.y);
            if (d > relax_radius) break;
            add(p, weight_at(d));
            ++b;
        }
        // Keeps the weight sum above zero even for a ring of one point, where neither walk runs.
        add(c, 0x10000);
        // The limit leaves out what the backward walk has used, so a small ring is not averaged
        // twice over: with n = 5 and b = 4 nothing remains.
        for (long j = 0; j < n - 1 - b; ++j) {
            const BPoint& p = ring[size_t((k + j) % n)];
            const long d = FixedVectorLength(p.x - c.x, p.y - c.y);
            if (d > relax_radius) break;
            add(p, weight_at(d));
        }
        const BPoint q{SInt32(sx * 65536.0 / sw), SInt32(sy * 65536.0 / sw)};
        if (!kept.empty()) {
            const BPoint& last = kept.back();
            const long ddx = long(q.x) - last.x, ddy = long(q.y) - last.y;
            // A result less than half a pixel from the last kept point on both axes is dropped.
            if (ddx > -32768 && ddx < 32768 && ddy > -32768 && ddy < 32768) continue;
        }
        if (kept.size() >= 2) {
            const BPoint A = kept[kept.size() - 2], B = kept.back();
            const long vx = long(q.x) - A.x, vy = long(q.y) - A.y;
            const long L = FixedVectorLength(SInt32(vx), SInt32(vy));
            // A new point back on the one before the last leaves the last on the line.
            bool collinear = L == 0;
            if (!collinear) {
                const long ux = long(double(vx) * 65536.0 / double(L)), uy = long(double(vy) * 65536.0 / double(L));
                // The cross product with the unit vector is the distance of B from the line A to
                // q. Within 4095/65536, about a sixteenth of a pixel, B is dropped and q takes its
                // place.
                const long cross = times(ux, long(B.y) - A.y) - times(uy, long(B.x) - A.x);
                collinear = cross >= -4095 && cross <= 4095;
            }
            if (collinear) kept.pop_back();
        }
        kept.push_back(q);
    }
    // The first point is repeated to close the outline but not counted: 5 stored points give a
    // point_count of 4.
    kept.push_back(kept.front());
    Handle h = NewHandle(Size(kept.size() * sizeof(BPoint)));
    if (!h) {
        if (document_services().stop_alert) document_services().stop_alert(11);
        return false;
    }
    std::memcpy(*h, kept.data(), kept.size() * sizeof(BPoint));
    DisposeHandle(f->points);
    f->points = h;
    f->point_count = SInt16(kept.size() - 1);
    if (f->holes.next)
        for (queue* q = f->holes.next; q != &f->holes; q = q->next) relax_frisket(frisket_of(q));
    frisket_bounds(f);
    return true;
}

void relax_set(canvas* c) {
    if (!c || !are_selected_friskets(c)) return;
    if (document_services().set_cursor) document_services().set_cursor(kBusyCursor);
    const bool adjuster = svc().current_tool && svc().current_tool() == kPathAdjusterTool;
    // The hotspots are drawn in exclusive-or from the path bounds, so they must be erased before
    // the bounds change and drawn again afterwards.
    if (adjuster) set_frisket_hotspot_display(c, false);
    // Closed groups are not taken whole, so their members are visited and smoothed. Returning null
    // puts no other path in the visited one's place.
    trav_ss([](frisket* f) -> frisket* {
        relax_frisket(f);
        return nullptr;
    }, false);
    if (adjuster) set_frisket_hotspot_display(c, true);
    invalidate_friskets();
    change_friskets(c);
    rec_frisket_selection(true);
    if (svc().menu_update) svc().menu_update();
}

namespace {

// The running state of a pick: the point, the best distance so far in fixed and in double, the
// search box, the paths being tested and the caller's result pointers.
struct pick_state {
    BPoint loc{0, 0};
    long mindist = 0;
    double dmindist = 0;
    long left = 0, top = 0, right = 0, bottom = 0;
    frisket* f = nullptr;
    frisket* topf = nullptr;
    frisket** ptop = nullptr;
    frisket** pfrisket = nullptr;
    short* ppoint = nullptr;
    long* pfraction = nullptr;
    long* pdist = nullptr;
} paf;

// Must follow each change of mindist, or segment_test would reject against an outdated box.
void set_box() {
    paf.left = paf.loc.x - paf.mindist;
    paf.right = paf.loc.x + paf.mindist;
    paf.top = paf.loc.y - paf.mindist;
    paf.bottom = paf.loc.y + paf.mindist;
}

// Measures the point against one segment and records it if closer than the best so far. For A
// (0,0), B (10,0) and point (4,3), t is 40 and s2 is 100, giving distance 3 and fraction 26214,
// about 0.4.
void segment_test(const BPoint& A, const BPoint& B, short i, short point_count) {
    if ((A.x < paf.left && B.x < paf.left) || (A.x > paf.right && B.x > paf.right) ||
        (A.y < paf.top && B.y < paf.top) || (A.y > paf.bottom && B.y > paf.bottom))
        return;
    const double ax = A.x / 65536.0, ay = A.y / 65536.0, bx = B.x / 65536.0, by = B.y / 65536.0;
    const double px = paf.loc.x / 65536.0, py = paf.loc.y / 65536.0;
    const double sx = bx - ax, sy = by - ay;
    const double t = sx * (px - ax) + sy * (py - ay);
    double d = 0;
    short index = i;
    long fraction = 0;
    // Before A, the nearest place is A itself. A segment of no length also ends here with t = 0,
    // which keeps s2 = 0 out of the divisions below.
    if (t <= 0) {
        d = std::hypot(px - ax, py - ay);
    } else if (sx * (px - bx) + sy * (py - by) >= 0) {
        d = std::hypot(px - bx, py - by);
        // Beyond B the hit is vertex i + 1 with fraction 0; on the closing segment that index
        // wraps to 0.
        index = short(i + 1 == point_count ? 0 : i + 1);
    } else {
        const double s2 = sx * sx + sy * sy;
        d = std::fabs(sx * (py - ay) - sy * (px - ax)) / std::sqrt(s2);
        fraction = long(t / s2 * 65536.0 + 0.5);
    }
    // On equal distances the earlier segment stays the hit.
    if (!(d < paf.dmindist)) return;
    paf.dmindist = d;
    paf.mindist = long(d * 65536.0 + 0.5);
    *paf.pdist = paf.mindist;
    set_box();
    *paf.ppoint = index;
    *paf.pfraction = fraction;
    *paf.ptop = paf.topf;
    *paf.pfrisket = paf.f;
}

}  // namespace

// On entry distance holds the tolerance, on a hit the distance found; without a hit the results
// are not written, so the caller must preset them. Members of an open group are reported as their
// own top path, while holes and members of a closed group report the top passed in.
void pick_a_frisket(const long* point, long* distance, frisket* top, frisket* path, frisket** top_hit,
                    frisket** path_hit, short* point_index, long* edge_fraction) {
    if (!path || !point || !distance) return;
    if (path->group && path->open) {
        if (path->holes.next)
            for (queue* q = path->holes.next; q != &path->holes; q = q->next)
                pick_a_frisket(point, distance, frisket_of(q), frisket_of(q), top_hit, path_hit, point_index,
                               edge_fraction);
        return;
    }
    paf.loc = {SInt32(point[0]), SInt32(point[1])};
    paf.f = path;
    paf.topf = top;
    paf.ptop = top_hit;
    paf.pfrisket = path_hit;
    paf.ppoint = point_index;
    paf.pfraction = edge_fraction;
    paf.pdist = distance;
    // Starting from the caller's distance carries the best hit across the recursive calls, so a
    // later path must be closer to replace it.
    paf.mindist = *distance;
    paf.dmindist = *distance / 65536.0;
    set_box();
    if (!path->group) {
        // A curve is tried through its polygon.
        if (path->point_count <= 0 || !path->points) return;
        // p is a raw pointer into the handle, so the points are locked while the loop reads them,
        // up to the closing copy at point_count.
        const bool did = temp_lock_frisket(path);
        const BPoint* p = frisket_points(path);
        for (short i = 0; i < path->point_count; ++i) segment_test(p[i], p[i + 1], i, path->point_count);
        temp_unlock_frisket(path, did);
    }
    if (path->holes.next)
        for (queue* q = path->holes.next; q != &path->holes; q = q->next)
            pick_a_frisket(point, distance, top, frisket_of(q), top_hit, path_hit, point_index, edge_fraction);
}
