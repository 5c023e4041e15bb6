/*
 * Grows, shrinks or borders the selected paths of a document by offsetting their polygons.
 * widen_selected_paths saves the undo, widen_queue walks the path list and its groups, and process
 * offsets a copy of each path, which joins the list only if the offset succeeds. Each outline or
 * hole is handled as a closed ring of 16.16 points whose last point repeats the first:
 * near-duplicate points go first, then every corner is moved, then loops are cut off. The curve is
 * fitted again from the finished polygon. The amounts, one per kind, are shared by all documents.
 */
#include "editing/selection/PathOffset.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "document/canvas/Canvas.h"
#include "document/undo/UndoOpen.h"
#include "editing/selection/FrisketCurves.h"
#include "editing/selection/PathDisplay.h"
#include "editing/selection/PathScripts.h"
#include "editing/selection/SelectionState.h"
#include "platform/core/MacMemory.h"

namespace {

// Indexed by kind; 10 << 16 is 10 pixels in 16.16.
Fixed gAmounts[3] = {10 << 16, 10 << 16, 10 << 16};

// Coordinates must stay inside +-16,384 pixels.
constexpr double kCoordinateLimit = double(0x40000000);
// Two points closer than this on both axes are one (1/256 pixel).
constexpr SInt32 kDegenerate = 256;

struct vec {
    double x, y;
};
vec diff(const BPoint& a, const BPoint& b) { return {double(b.x) - double(a.x), double(b.y) - double(a.y)}; }
// A zero vector stays zero instead of dividing by zero, which sends offset_ring to its collinear
// case.
vec unit(const vec& v) {
    const double l = std::hypot(v.x, v.y);
    return l > 0 ? vec{v.x / l, v.y / l} : vec{0, 0};
}
double cross(const vec& a, const vec& b) { return a.x * b.y - a.y * b.x; }
double dot(const vec& a, const vec& b) { return a.x * b.x + a.y * b.y; }
double length(const BPoint& a, const BPoint& b) {
    const vec v = diff(a, b);
    return std::hypot(v.x, v.y);
}
bool same(const BPoint& a, const BPoint& b) { return a.x == b.x && a.y == b.y; }

// Also brings negative indexes into range, since repair_runs steps backwards past edge 0: wrap(-1,
// 8) is 7.
size_t wrap(long i, size_t n) { return size_t(((i % long(n)) + long(n)) % long(n)); }

// The lines of edge p (q[p] to q[p+1]) and edge e meet at the parameter t along p and u along
// e; false for parallel lines.
bool meet(const point_ring& q, size_t p, size_t e, double& t, double& u) {
    const vec rp = diff(q[p], q[p + 1]), re = diff(q[e], q[e + 1]), w = diff(q[p], q[e]);
    const double d = cross(rp, re);
    if (std::fabs(d) < 1e-9) return false;
    t = cross(w, re) / d;
    u = cross(w, rp) / d;
    return true;
}

// Moves the start of the first unreversed edge after each run of reversed ones to where the
// lines of the unreversed edges around the run meet, stepping past edges the meeting point
// lies behind.
void repair_runs(point_ring& q, const std::vector<bool>& marked) {
    const size_t n = q.size() - 1;
    size_t first = 0;
    while (first < n && marked[first]) ++first;
    // Starting just after an unreversed edge means that a run crossing the end of the ring is seen
    // whole, not as two.
    for (size_t k = 1; k <= n;) {
        const size_t e = (first + k) % n;
        if (!marked[e]) {
            ++k;
            continue;
        }
        size_t run = 0;
        while (k + run <= n && marked[(first + k + run) % n]) ++run;
        // p and nx are left unwrapped so that nx - p tells how far apart the two edges are; once
        // it reaches n they have met on the far side of the ring.
        long p = long(first + k) - 1, nx = long(first + k + run);
        k += run;
        // Never more steps than edges outside the run, so the search ends.
        for (size_t steps = 0; steps + run + 1 < n; ++steps) {
            const size_t pi = wrap(p, n), ni = wrap(nx, n);
            if (pi == ni || nx - p >= long(n)) break;
            double t = 0, u = 0;
            if (!meet(q, pi, ni, t, u)) break;
            bool stepped = false;
            // t below 0 puts the meeting point before the start of edge p, and u above 1 puts it
            // past the end of edge nx. That edge would have to run backwards to reach it, so the
            // next one out is tried; both sides may step in one turn.
            if (t < 0) {
                --p;
                stepped = true;
            }
            if (u > 1) {
                ++nx;
                stepped = true;
            }
            if (stepped) continue;
            const vec rp = diff(q[pi], q[pi + 1]);
            q[ni] = {SInt32(std::lround(q[pi].x + rp.x * t)), SInt32(std::lround(q[pi].y + rp.y * t))};
            // Point 0 is stored twice, and the closing copy must follow it.
            if (ni == 0) q[n] = q[0];
            break;
        }
    }
}

// The crossing of edges m and i (i after m), with the point X and its parameters; the
// shared ends of neighbouring edges never count.
bool crossing(const point_ring& q, size_t m, size_t i, BPoint& x, double& tm, double& ti) {
    const BPoint &a = q[m], &b = q[m + 1], &c = q[i], &d = q[i + 1];
    // Differences of 32-bit coordinates can come near 2^32 and their products near 2^64, more than
    // a signed 64-bit integer holds, so the tests are done exactly in 128 bits.
    const __int128 rx = __int128(b.x) - a.x, ry = __int128(b.y) - a.y;
    const __int128 sx = __int128(d.x) - c.x, sy = __int128(d.y) - c.y;
    __int128 den = rx * sy - ry * sx;
    if (den == 0) return false;
    const __int128 wx = __int128(c.x) - a.x, wy = __int128(c.y) - a.y;
    __int128 tn = wx * sy - wy * sx, un = wx * ry - wy * rx;
    // With den positive, "0 < tn <= den" means 0 < t <= 1 without a division.
    if (den < 0) {
        den = -den;
        tn = -tn;
        un = -un;
    }
    // Far outside either edge: no need to place the point.
    if (tn < -den || tn > 2 * den || un < -den || un > 2 * den) return false;
    tm = double(tn) / double(den);
    ti = double(un) / double(den);
    x = {SInt32(std::llround(double(a.x) + double(rx) * tm)), SInt32(std::llround(double(a.y) + double(ry) * tm))};
    // An edge owns its end but not its start, so a crossing at a vertex counts for one of the two
    // edges there. This also rules out neighbours: edges m and m + 1 meet at the start of the
    // later one, the last edge and edge 0 at the start of edge 0.
    if (same(x, a) || same(x, c)) return false;
    const bool end_m = same(x, b), end_i = same(x, d);
    if (end_m) tm = 1;
    if (end_i) ti = 1;
    const bool in_m = end_m || (tn > 0 && tn <= den), in_i = end_i || (un > 0 && un <= den);
    return in_m && in_i;
}

// A uniform grid over the ring's edges: each cell lists the edges whose boxes reach it.
struct edge_grid {
    double x0 = 0, y0 = 0, cell = 1;
    long cols = 1, rows = 1;
    std::vector<std::vector<UInt32>> cells;

    // Building and searching the grid share this mapping, so two edges whose boxes overlap have at
    // least one cell in common and no crossing is missed.
    void cell_range(const BPoint& a, const BPoint& b, long& c0, long& r0, long& c1, long& r1) const {
        auto col = [&](double v) { return std::clamp(long((v - x0) / cell), 0L, cols - 1); };
        auto row = [&](double v) { return std::clamp(long((v - y0) / cell), 0L, rows - 1); };
        c0 = col(std::min(a.x, b.x));
        c1 = col(std::max(a.x, b.x));
        r0 = row(std::min(a.y, b.y));
        r1 = row(std::max(a.y, b.y));
    }

    explicit edge_grid(const point_ring& q) {
        const size_t n = q.size() - 1;
        double x1 = q[0].x, y1 = q[0].y;
        x0 = x1;
        y0 = y1;
        for (const BPoint& p : q) {
            x0 = std::min(x0, double(p.x));
            y0 = std::min(y0, double(p.y));
            x1 = std::max(x1, double(p.x));
            y1 = std::max(y1, double(p.y));
        }
        // About one cell per edge, none narrower than a pixel.
        const double w = std::max(x1 - x0, 1.0), h = std::max(y1 - y0, 1.0);
        // A box of 100 by 100 pixels with 100 edges gives cells of 10 pixels, hence 11 columns and
        // 11 rows; the cell is then refitted to about 9.1 pixels. When the limit of 4096 applies,
        // the refit widens the cells so that they still span the box.
        cell = std::max(std::sqrt(w * h / double(n)), 65536.0);
        cols = std::min(long(w / cell) + 1, 4096L);
        rows = std::min(long(h / cell) + 1, 4096L);
        cell = std::max(w / double(cols), h / double(rows)) * (1 + 1e-9) + 1;
        cells.assign(size_t(cols * rows), {});
        for (size_t e = 0; e < n; ++e) {
            long c0, r0, c1, r1;
            cell_range(q[e], q[e + 1], c0, r0, c1, r1);
            for (long r = r0; r <= r1; ++r)
                for (long c = c0; c <= c1; ++c) cells[size_t(r * cols + c)].push_back(UInt32(e));
        }
    }
};

// Removes a point equal to the one before it (a cut through a vertex leaves one).
void drop_repeats(point_ring& q) {
    point_ring out;
    out.reserve(q.size());
    for (size_t i = 0; i + 1 < q.size(); ++i)
        if (out.empty() || !same(out.back(), q[i])) out.push_back(q[i]);
    while (out.size() > 1 && same(out.back(), out.front())) out.pop_back();
    // The loop above leaves out the old closing point, so the ring is closed afresh here.
    out.push_back(out.empty() ? BPoint{0, 0} : out.front());
    q.swap(out);
}

// point_count leaves out the closing point: a count of 4 means 5 points in the handle.
bool ring_of(const frisket* f, point_ring& ring) {
    const BPoint* p = frisket_points(f);
    if (!p || f->point_count < 1) return false;
    // The handle must hold the points its count claims.
    if (GetHandleSize(f->points) < Size(f->point_count + 1) * Size(sizeof(BPoint))) return false;
    ring.assign(p, p + f->point_count + 1);
    return true;
}

// The count is an SInt16, hence the upper limit. The new handle is filled before the old one is
// disposed of, so on failure the path keeps its old polygon.
bool store_ring(frisket* f, const point_ring& ring) {
    if (ring.size() < 2 || ring.size() > 32767) return false;
    Handle h = NewHandle(Size(ring.size() * sizeof(BPoint)));
    if (!h) return false;
    std::memcpy(*h, ring.data(), ring.size() * sizeof(BPoint));
    if (f->points) DisposeHandle(f->points);
    f->points = h;
    f->point_count = SInt16(ring.size() - 1);
    return true;
}

// One ring of a path offset and trimmed; the result of offset_ring.
short offset_one(frisket* f, long distance) {
    point_ring ring;
    if (!ring_of(f, ring)) return kOffsetVanished;
    compress_degenerates(ring);
    const short r = offset_ring(ring, distance);
    if (r != kOffsetDone) return r;
    trim_self_intersections(ring);
    if (ring.size() < 4) return kOffsetVanished;
    return store_ring(f, ring) ? kOffsetDone : kOffsetFailed;
}

// All work is done on a copy, so a path that vanishes or fails stays in the list unchanged; only a
// failure sets memory_error, which is never cleared here.
void process(queue* paths, frisket* p, short kind, canvas* c, bool* memory_error) {
    frisket* copy = copyfrisket(p);
    if (!copy) {
        if (memory_error) *memory_error = true;
        return;
    }
    inval_frisket(p);
    orient_frisket(copy, 0);
    const Fixed amount = widen_kind_amount(kind);
    const short r = widen_frisket(copy, kind == kContractKind ? -long(amount) : long(amount), c);
    if (r != kOffsetDone) {
        if (r == kOffsetFailed && memory_error) *memory_error = true;
        freefrisket(copy);
        return;
    }
    if (kind == kBorderKind) {
        // A border is made of two rings, the inner of which takes kFrisketInverted. A positive
        // amount makes the copy the outer ring, so the original is flagged; otherwise the copy is
        // the inner ring.
        if (amount > 0) {
            p->flags |= kFrisketInverted;
            insqueue(paths, &copy->link);
        } else {
            copy->flags |= kFrisketInverted;
            insqueue(&p->link, &copy->link);
        }
    } else {
        // The copy goes in while p still marks the place in the list; p must not be touched once
        // freed.
        insqueue(&p->link, &copy->link);
        remqueue(&p->link);
        freefrisket(p);
    }
    // The polygon is drawn again from the newly fitted curve, so the bounds are taken after it.
    bezier_to_frisket(copy);
    frisket_bounds(copy);
    copy->flags |= kFrisketSelected;
    inval_frisket(copy);
}

}  // namespace

Fixed widen_kind_amount(short kind) { return kind >= 0 && kind <= 2 ? gAmounts[kind] : 0; }
void set_widen_kind_amount(short kind, Fixed amount) {
    if (kind >= 0 && kind <= 2) gAmounts[kind] = amount;
}

// Each point is compared with its direct successor, and the last of a cluster survives: with x at
// 0, 200 and 400 and the next point far off, only 400 is kept. A ring that collapses entirely
// becomes one point and its closing copy, which offset_ring reports as vanished.
void compress_degenerates(point_ring& ring) {
    if (ring.size() < 2) return;
    const size_t n = ring.size() - 1;
    point_ring kept;
    kept.reserve(ring.size());
    for (size_t i = 0; i < n; ++i) {
        const BPoint &a = ring[i], &b = ring[i + 1];
        if (std::abs(long(a.x) - long(b.x)) > kDegenerate || std::abs(long(a.y) - long(b.y)) > kDegenerate)
            kept.push_back(a);
    }
    if (kept.empty()) kept.push_back(ring[0]);
    kept.push_back(kept.front());
    ring.swap(kept);
}

// For the ring (0,0), (10,0), (10,10), (0,10) a positive distance moves outwards; a ring running
// the other way shrinks. The ring passed in changes only when kOffsetDone is returned.
short offset_ring(point_ring& ring, long distance) {
    if (ring.size() < 4) return kOffsetVanished;
    const size_t n = ring.size() - 1;
    const double d = double(distance);
    point_ring q(ring.size());
    for (size_t i = 0; i < n; ++i) {
        const BPoint &u = ring[i], &o = ring[i == 0 ? n - 1 : i - 1], &nx = ring[i + 1];
        const vec a = unit(diff(o, u)), b = unit(diff(u, nx));
        const double c = cross(a, b), s = dot(a, b);
        double x, y;
        // Collinear or folding back: the point moves along the next edge's normal.
        if (std::fabs(c) < 1.0 / 65536.0) {
            x = u.x + d * b.y;
            y = u.y - d * b.x;
        } else {
            // Mitre: the point at distance d from the lines of both edges.
            const double k = (s - 1.0) / c;
            x = u.x + d * a.y - d * a.x * k;
            y = u.y - d * a.x - k * d * a.y;
        }
        // Written as a negated "less than" so that a NaN is refused too, before lround sees it.
        if (!(std::fabs(x) < kCoordinateLimit && std::fabs(y) < kCoordinateLimit)) return kOffsetFailed;
        q[i] = {SInt32(std::lround(x)), SInt32(std::lround(y))};
    }
    q[n] = q[0];
    // An edge that turned round, or that shrank to nothing, is reversed.
    std::vector<bool> marked(n, false);
    size_t count = 0;
    for (size_t i = 0; i < n; ++i) {
        const vec v = diff(ring[i], ring[i + 1]), w = diff(q[i], q[i + 1]);
        const double lw = std::hypot(w.x, w.y);
        // An offset edge is parallel to its source, so the quotient is the source length, negative
        // if the edge turned round. Shrinking a 10 pixel square by 6 takes (0,0) to (6,6) and
        // (10,0) to (4,6); all four edges turn and the ring vanishes.
        marked[i] = lw <= 0 || dot(v, w) / lw < 1.0;
        count += marked[i];
    }
    if (count == n) return kOffsetVanished;
    if (count > 0) {
        repair_runs(q, marked);
        point_ring kept;
        kept.reserve(n + 1 - count);
        for (size_t i = 0; i < n; ++i)
            if (!marked[i]) kept.push_back(q[i]);
        kept.push_back(kept.front());
        q.swap(kept);
        if (q.size() < 4) return kOffsetVanished;
    }
    ring.swap(q);
    return kOffsetDone;
}

// Each pass cuts at the first crossing found, by lowest m and then lowest i, and keeps the longer
// of the two loops. The grid is rebuilt after every cut because the edge numbers change.
void trim_self_intersections(point_ring& ring) {
    size_t from = 0;
    for (;;) {
        if (ring.size() < 5) return;
        const size_t n = ring.size() - 1;
        const edge_grid grid(ring);
        std::vector<UInt32> stamp(n, UINT32_MAX), candidates;
        bool cut = false;
        for (size_t m = from; m < n && !cut; ++m) {
            candidates.clear();
            long c0, r0, c1, r1;
            grid.cell_range(ring[m], ring[m + 1], c0, r0, c1, r1);
            for (long r = r0; r <= r1; ++r)
                for (long c = c0; c <= c1; ++c)
                    for (UInt32 e : grid.cells[size_t(r * grid.cols + c)])
                        if (e > m && stamp[e] != UInt32(m)) {
                            stamp[e] = UInt32(m);
                            candidates.push_back(e);
                        }
            std::sort(candidates.begin(), candidates.end());
            for (UInt32 i : candidates) {
                BPoint x{0, 0};
                double tm = 0, ti = 0;
                if (!crossing(ring, m, i, x, tm, ti)) continue;
                // The loop between the crossings runs from X along the rest of edge m, through the
                // edges between, and along edge i back to X. With a perimeter of 100, an inner
                // loop of 30 is cut away, while one of 70 is kept and the rest dropped.
                double inner = length(ring[m], ring[m + 1]) * (1 - tm) + length(ring[i], ring[i + 1]) * ti;
                for (size_t e = m + 1; e < i; ++e) inner += length(ring[e], ring[e + 1]);
                double perimeter = 0;
                for (size_t e = 0; e < n; ++e) perimeter += length(ring[e], ring[e + 1]);
                point_ring out;
                if (inner < perimeter - inner) {
                    out.assign(ring.begin(), ring.begin() + long(m) + 1);
                    out.push_back(x);
                    out.insert(out.end(), ring.begin() + long(i) + 1, ring.end());
                    // Edges before m were already searched and keep their numbers, so the search
                    // resumes at m; keeping the inner loop renumbers everything, so it restarts at
                    // 0.
                    from = m;
                } else {
                    out.push_back(x);
                    out.insert(out.end(), ring.begin() + long(m) + 1, ring.begin() + long(i) + 1);
                    out.push_back(x);
                    from = 0;
                }
                drop_repeats(out);
                ring.swap(out);
                // drop_repeats may have shortened the ring, so the start is held to its last edge.
                from = std::min(from, ring.size() > 1 ? ring.size() - 2 : 0);
                cut = true;
                break;
            }
        }
        if (!cut) return;
    }
}

// A path with only a curve is turned into a polygon first; one with neither is reported as done,
// unchanged. If the outline vanishes or fails, no hole is touched, but a failing hole leaves the
// outline and earlier holes already offset, so callers should work on a copy as process does.
short offset_frisket_polygon(frisket* f, long distance) {
    if (!f) return kOffsetVanished;
    if (!frisket_points(f) || f->point_count < 1) {
        if (!frisket_cpts(f) || f->cpt_count < 1) return kOffsetDone;
        if (!bezier_to_frisket(f)) return kOffsetFailed;
        frisket_bounds(f);
        f->flags = UInt16((f->flags | kFrisketRendered) & ~kFrisketControlPoints);
    }
    const short r = offset_one(f, distance);
    if (r != kOffsetDone) return r;
    // The curve no longer matches the polygon.
    f->flags &= UInt16(~kFrisketControlPoints);
    short result = kOffsetDone;
    // Holes take the same signed distance; whether one grows or shrinks depends on the direction
    // its ring runs. The next link is read first because a vanished hole is freed.
    for (queue* q = f->holes.next; q && q != &f->holes;) {
        queue* next = q->next;
        frisket* h = frisket_of(q);
        const short hr = offset_one(h, distance);
        if (hr == kOffsetVanished) {
            remqueue(q);
            freefrisket(h);
        } else if (hr == kOffsetFailed) {
            result = kOffsetFailed;
            break;
        } else {
            h->flags &= UInt16(~kFrisketControlPoints);
        }
        q = next;
    }
    frisket_bounds(f);
    return result;
}

short widen_frisket(frisket* f, long distance, canvas* c) {
    const short r = offset_frisket_polygon(f, distance);
    // The point count is tested because a path with no polygon and no curve also comes back as
    // done.
    if (r == kOffsetDone && f && f->point_count > 0) frisket_to_bezier(f, c, true);
    return r;
}

// A selected group has all its members changed, an open unselected one just its selected members,
// and a closed unselected one is passed over. A group keeps its members in the holes queue.
void widen_queue(queue* paths, bool all, short kind, canvas* c, bool* memory_error) {
    if (!paths || !paths->next) return;
    for (queue* q = paths->next; q && q != paths;) {
        // Read before process, which may free p.
        queue* next = q->next;
        frisket* p = frisket_of(q);
        const bool selected = (p->flags & kFrisketSelected) != 0;
        if (p->group) {
            if (selected || all) widen_queue(&p->holes, true, kind, c, memory_error);
            else if (p->open) widen_queue(&p->holes, false, kind, c, memory_error);
        } else if (selected || all) {
            process(paths, p, kind, c, memory_error);
        }
        q = next;
    }
}

// True means the command ran, even if some paths could not be offset; that is told through
// memory_error, which stays unset when false is returned. The undo must be saved before the first
// path changes.
bool widen_selected_paths(canvas* c, short kind, bool* memory_error) {
    if (!c || kind < kWidenKind || kind > kBorderKind || !are_selected_friskets(c)) return false;
    static constexpr short kUndo[3] = {kWidenUndo, kContractUndo, kBorderUndo};
    save_frisket_only_undo(c, kUndo[kind]);
    bool failed = false;
    widen_queue(&c->friskets, false, kind, c, &failed);
    if (memory_error) *memory_error = failed;
    change_friskets(c);
    // Offset paths are no longer the rectangle a rectangle selection made (a border is a ring).
    c->selection_state = 0;
    rec_frisket_selection(true);
    return true;
}
