/*
 * Stores tile outlines as closed polygons of 16.16 points and measures, transforms and offsets
 * them. Outlines come from the mostab table, and slot count repeats point 0, so edge k is simply
 * p[k] to p[k + 1]; code that changes the points or the count has to restore that copy.
 * inset_tile_boundary and widen_tile_boundary first compress the outline they are given, build a
 * new one from mitred corners, and pass it to trim_self_intersections, which may free it and
 * return another. The stored box is separate data, refreshed by tile_boundary_bounds, and several
 * functions rely on it being current.
 */
#include "effects/mosaic/TileBoundary.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/FixedMath.h"
#include "core/KVUtils.h"
#include "effects/generative/Mosaic.h"
#include "effects/mosaic/VlrTable.h"

namespace {

constexpr double k16 = 65536.0;
constexpr double k30 = 1073741824.0;

SInt32 tr(double v) { return truncInt(v); }
// The product goes through double because two 16.16 values can overflow 32 bits; the result is cut
// toward zero.
SInt32 mul16(SInt32 a, SInt32 b) { return tr(double(a) * double(b) / k16); }
SInt32 mul30(SInt32 a, SInt32 b) { return tr(double(a) * double(b) / k30); }

struct unit {
    SInt32 x, y;
};

// The edge vector's direction as fractions of `one` (65536 or 2^30).
unit direction(SInt32 dx, SInt32 dy, double one) {
    const SInt32 l = FixedVectorLength(dx, dy);
    // Coincident points have no direction. The zero vector makes cross and dot zero, which sends
    // the corner down the cross == 0 branch of the offset functions.
    if (l == 0) return {0, 0};
    return {tr(double(dx) / double(l) * one), tr(double(dy) / double(l) * one)};
}

unit direction16(const tb_point& from, const tb_point& to) {
    return direction(to.x - from.x, to.y - from.y, k16);
}
// Intersections use 2.30 units, since 16.16 directions would lose too much over long edges.
unit direction30(const tb_point& from, const tb_point& to) {
    return direction(to.x - from.x, to.y - from.y, k30);
}

// Must run after each change of count or of point 0.
void close(tile_boundary* o) {
    tb_point* p = tb_points(o);
    p[o->count] = p[0];
}

// A scratch bit set from the mosaic's table: only the reversal marks of one offset.
struct marks {
    UInt8* bits = nullptr;
    // Indexing is valid only after this has returned true. The size rounds up to whole bytes, so 9
    // marks take 2, and the bytes are cleared so that each edge starts out unmarked.
    bool make(long n) {
        bits = static_cast<UInt8*>(vlralloc(mostab, (n + 7) / 8));
        if (bits) std::memset(bits, 0, size_t((n + 7) / 8));
        return bits != nullptr;
    }
    ~marks() {
        if (bits) vlrfree(mostab, bits);
    }
    bool operator[](long i) const { return bits[i / 8] & (1u << (i % 8)); }
    void set(long i) { bits[i / 8] = UInt8(bits[i / 8] | (1u << (i % 8))); }
};

// Incoming and outgoing 16.16 directions at vertex k and their cross and dot products.
struct corner {
    unit i, u;
    SInt32 cross, dot;
};

// With y pointing down, a positive cross is a clockwise turn on screen: incoming (1, 0) and
// outgoing (0, 1) give cross 1 and dot 0.
corner corner_at(const tile_boundary* o, long k) {
    const tb_point* p = tb_points(o);
    const long n = o->count;
    // Point 0 is preceded by n - 1, because slot n holds point 0 itself and would give a
    // zero-length edge.
    const tb_point& previous = p[k == 0 ? n - 1 : k - 1];
    corner c;
    c.i = direction16(previous, p[k]);
    c.u = direction16(p[k], p[k + 1]);
    c.cross = mul16(c.i.x, c.u.y) - mul16(c.i.y, c.u.x);
    c.dot = mul16(c.i.x, c.u.x) + mul16(c.i.y, c.u.y);
    return c;
}

// (cos - 1) / sin of the turn, which is minus the tangent of half the angle: how far the offset
// corner slides along the edge, in units of the distance. A right-angle turn with cross 1 and dot
// 0 gives -65536, that is -1. The caller must rule out a zero cross.
SInt32 mitre_factor(const corner& c) { return tr((double(c.dot) - k16) / double(c.cross) * k16); }

// The remainder of a negative number is negative in C++, hence the added n: wrap(-1, 5) is 4.
long wrap(long k, long n) { return ((k % n) + n) % n; }

// Where the line through a0 -> a1 meets the line through b0 -> b1: the parameters along each
// (2^30 at a1, and at b1), from 2.30 unit directions; false when parallel in fixed point. With
// zero_as_unit a zero denominator is taken as 65536 instead, so that parallel lines still give
// parameters (their sign says which way to step).
bool meet(const tb_point& a0, const tb_point& a1, const tb_point& b0, const tb_point& b1,
          double* ta, double* tb, bool zero_as_unit = false) {
    auto nonzero = [&](SInt32 v) { return v == 0 && zero_as_unit ? SInt32(65536) : v; };
    const unit wa = direction30(a0, a1), wb = direction30(b0, b1);
    // The cross product of the two unit directions, the sine of the angle between the lines; it
    // nears zero as they become parallel.
    const SInt32 den = nonzero(mul30(wa.x, wb.y) - mul30(wa.y, wb.x));
    if (den == 0) return false;
    // Take a from (0, 0) to (10, 0) and b from (5, -5) to (5, 5). The denominator is 1, dx is 5
    // and dy is -5, so both distances are 5 and both parameters come out at half of 2^30.
    const SInt32 dx = b0.x - a0.x, dy = b0.y - a0.y;
    // Distances (16.16) along each line from its start.
    const double sa = double(mul30(dx, wb.y) - mul30(dy, wb.x)) * k30 / double(den);
    const double sb = double(mul30(dx, wa.y) - mul30(dy, wa.x)) * k30 / double(den);
    const SInt32 la = nonzero(FixedVectorLength(a1.x - a0.x, a1.y - a0.y));
    const SInt32 lb = nonzero(FixedVectorLength(b1.x - b0.x, b1.y - b0.y));
    if (la == 0 || lb == 0) return false;
    *ta = double(tr(sa / double(la) * k30));
    *tb = double(tr(sb / double(lb) * k30));
    return true;
}

}  // namespace

// Room is made for count + 1 points, the extra one for the closing copy. Everything starts as
// zero, box and link included, and the caller fills in the points and closes them.
tile_boundary* alloc_tile_boundary(short count) {
    if (count < 0 || count > kTileBoundaryMaxPoints || !mostab) return nullptr;
    const long bytes = long(sizeof(tile_boundary)) + long(sizeof(tb_point)) * (count + 1);
    auto* o = static_cast<tile_boundary*>(vlralloc(mostab, bytes));
    if (!o) return nullptr;
    std::memset(static_cast<void*>(o), 0, size_t(bytes));
    o->count = count;
    return o;
}

void free_tile_boundary(tile_boundary* o) {
    if (o) vlrfree(mostab, o);
}

// Starts from point 0, so at least one point is required. The closing copy adds nothing and is
// left out.
void tile_boundary_bounds(tile_boundary* o) {
    const tb_point* p = tb_points(o);
    o->left = o->right = p[0].x;
    o->top = o->bottom = p[0].y;
    for (long k = 1; k < o->count; ++k) {
        if (p[k].x < o->left) o->left = p[k].x;
        if (p[k].x > o->right) o->right = p[k].x;
        if (p[k].y < o->top) o->top = p[k].y;
        if (p[k].y > o->bottom) o->bottom = p[k].y;
    }
}

// Works in place and drops a point when the next one lies within 256 units, 1/256 of a pixel, on
// both axes: a step of (256, 0) goes, (257, 0) stays. kept does not pass k, so no point is
// overwritten before it is read, and slot n still holds the original first point for the last
// comparison. The box is not refreshed.
tile_boundary* compress_degenerates(tile_boundary* o) {
    tb_point* p = tb_points(o);
    const long n = o->count;
    long kept = 0;
    for (long k = 0; k < n; ++k) {
        const SInt64 dx = SInt64(p[k + 1].x) - p[k].x, dy = SInt64(p[k + 1].y) - p[k].y;
        if (dx > 256 || dx < -256 || dy > 256 || dy < -256) p[kept++] = p[k];
    }
    if (kept != n) {
        o->count = SInt16(kept);
        close(o);
    }
    return o;
}

// The sign of the trapezoid sum tells the direction. The square (0,0), (1,0), (1,1), (0,1),
// clockwise on screen, sums to -2 and returns 0; counter-clockwise returns 1, and so does an
// outline with no area.
short tile_boundary_ort(const tile_boundary* o) {
    const tb_point* p = tb_points(o);
    double s = 0;
    const double y0 = p[0].y / k16;
    for (long k = 0; k < o->count; ++k)
        s += (p[k + 1].x / k16 - p[k].x / k16) * (p[k].y / k16 + p[k + 1].y / k16 - 2 * y0);
    return s >= 0 ? 1 : 0;
}

short reverse_tile_boundary(tile_boundary* o) {
    tb_point* p = tb_points(o);
    const long n = o->count;
    // The closing copy takes part in the swaps, so A B C D A becomes A D C B A, with the same
    // first point and still closed.
    for (long k = 0; k < (n + 1) / 2; ++k) std::swap(p[k], p[n - k]);
    return 1;
}

short orient_tile_boundary(tile_boundary* o, short orientation) {
    if (tile_boundary_ort(o) != orientation) reverse_tile_boundary(o);
    return 1;
}

void translate_tile_boundary(tile_boundary* o, SInt32 dx, SInt32 dy) {
    tb_point* p = tb_points(o);
    // Runs through slot count so that the closing copy moves with point 0.
    for (long k = 0; k <= o->count; ++k) {
        p[k].x += dx;
        p[k].y += dy;
    }
    o->left += dx;
    o->right += dx;
    o->top += dy;
    o->bottom += dy;
}

// Factors are 16.16, so 0x8000 halves. The box goes through the same truncating product as the
// points, which keeps it matched to them for factors of zero or more.
void scale_tile_boundary(tile_boundary* o, SInt32 sx, SInt32 sy) {
    tb_point* p = tb_points(o);
    for (long k = 0; k <= o->count; ++k) {
        p[k].x = mul16(p[k].x, sx);
        p[k].y = mul16(p[k].y, sy);
    }
    o->left = mul16(o->left, sx);
    o->right = mul16(o->right, sx);
    o->top = mul16(o->top, sy);
    o->bottom = mul16(o->bottom, sy);
}

tile_boundary* copy_tile_boundary(const tile_boundary* o) {
    tile_boundary* c = alloc_tile_boundary(o->count);
    if (!c) return nullptr;
    std::memcpy(static_cast<void*>(c), o,
                sizeof(tile_boundary) + sizeof(tb_point) * size_t(o->count + 1));
    // The bytes copied include the queue links of the original, but the copy is in no queue.
    c->link = {nullptr, nullptr};
    return c;
}

// Returns the absolute trapezoid sum without halving it, so the value is twice the enclosed area
// in 16.16: a square of 10 by 10 pixels gives 200. Results from 0x7FFF0000 up are capped there.
SInt32 tile_boundary_area(const tile_boundary* o) {
    const tb_point* p = tb_points(o);
    const long n = o->count;
    // 8388608 is 128 pixels. An outline larger than that in either direction is summed in floating
    // point; the choice reads the stored box, which must be current.
    if (SInt64(o->right) - o->left > 8388608 || SInt64(o->bottom) - o->top > 8388608) {
        double s = 0;
        const double y0 = p[0].y / k16;
        for (long k = 0; k < n; ++k)
            s += (p[k + 1].x / k16 - p[k].x / k16) * (p[k].y / k16 + p[k + 1].y / k16 - 2 * y0);
        if (s > 32767 || s < -32767) return 0x7FFF0000;
        const SInt32 v = tr(s * k16 + 0.5);
        return v < 0 ? -v : v;
    }
    // Summed wide: a tile near the size limit would wrap a 32-bit sum into a negative area.
    SInt64 sum = 0;
    for (long k = 0; k < n; ++k) {
        const SInt64 dx = SInt64(p[k + 1].x) - p[k].x;
        const SInt64 ys = SInt64(p[k].y) + p[k + 1].y - 2 * SInt64(p[0].y);
        sum += dx * ys / 65536;
    }
    if (sum < 0) sum = -sum;
    return sum > 0x7FFF0000 ? SInt32(0x7FFF0000) : SInt32(sum);
}

// Counts the edges crossed on the way from the point toward larger x; an odd number means inside.
short pt_in_tile_boundary(SInt32 x, SInt32 y, const tile_boundary* o) {
    const tb_point* p = tb_points(o);
    bool inside = false;
    for (long k = 0; k < o->count; ++k) {
        tb_point a = p[k], b = p[k + 1];
        if (a.y == b.y) continue;
        if (a.y < b.y) std::swap(a, b);  // a: the larger y
        if (a.x < x && b.x < x) continue;
        // An edge covers its larger y but not its smaller one, so where two edges meet and the
        // line passes through, the shared vertex is counted once and not twice.
        if (y < b.y || y > a.y || y == b.y) continue;
        if (x < a.x && x < b.x) {
            inside = !inside;
            continue;
        }
        // Differences of far-apart points (a hostile script's) do not fit 32 bits.
        auto m = [](int64_t u, int64_t v) { return int64_t(std::trunc(double(u) * double(v) / k16)); };
        // Reached when x lies between the edge's ends, where the cross product tells the side.
        // With a = (0, 10), b = (10, 0) and the point (2, 2) it is -20 + 80 = 60, positive,
        // because the edge passes at x = 8, to the right.
        if (m(int64_t(x) - a.x, int64_t(b.y) - a.y) - m(int64_t(y) - a.y, int64_t(b.x) - a.x) > 0) inside = !inside;
    }
    return inside ? 1 : 0;
}

// Takes over o: each cut frees it and puts the kept loop in its place, so the caller must use the
// returned pointer alone. A replacement's box stays zero until tile_boundary_bounds is run on it.
tile_boundary* trim_self_intersections(tile_boundary* o, const Bounds* reference) {
    const Bounds ref = *reference;
    // Every cut makes the outline shorter or leaves one loop; a bound on the restarts keeps a
    // pathological outline from cycling.
    for (long restarts = 0; o && o->count >= 3 && restarts < 4L * o->count + 16; ++restarts) {
        const tb_point* p = tb_points(o);
        const long n = o->count;
        bool cut = false;
        for (long i = 0; i < n && !cut; ++i) {
            const tb_point &i0 = p[i], &i1 = p[i + 1];
            const SInt32 ix0 = std::min(i0.x, i1.x), ix1 = std::max(i0.x, i1.x);
            const SInt32 iy0 = std::min(i0.y, i1.y), iy1 = std::max(i0.y, i1.y);
            for (long j = i + 1; j < n && !cut; ++j) {
                const tb_point &j0 = p[j], &j1 = p[j + 1];
                // Edges whose boxes lie apart on one axis cannot cross, which spares most pairs
                // the costly intersection.
                if ((j0.x < ix0 && j1.x < ix0) || (j0.x > ix1 && j1.x > ix1)) continue;
                if ((j0.y < iy0 && j1.y < iy0) || (j0.y > iy1 && j1.y > iy1)) continue;
                double s = 0, t = 0;
                if (!meet(i0, i1, j0, j1, &s, &t)) continue;
                SInt32 P = SInt32(std::max(-k30 * 2, std::min(k30 * 2, t)));
                SInt32 S = SInt32(std::max(-k30 * 2, std::min(k30 * 2, s)));
                const tb_point X = {j0.x + mul30(j1.x - j0.x, P), j0.y + mul30(j1.y - j0.y, P)};
                // Rounding can put X exactly on an end point while the parameter is a little off,
                // so the parameter is snapped to the exact end before the range test.
                auto same = [](const tb_point& a, const tb_point& b) { return a.x == b.x && a.y == b.y; };
                if (same(X, j1))
                    P = SInt32(k30);
                else if (same(X, j0))
                    P = 0;
                if (same(X, i1))
                    S = SInt32(k30);
                else if (same(X, i0) || S <= 0 || S > SInt32(k30))
                    continue;
                // The start of an edge is excluded and its end included. Neighbouring edges share
                // the point where P is 0, and the last edge meets edge 0 at its start, so ordinary
                // corners do not count as crossings.
                if (!(S > 0 && S <= SInt32(k30) && P > 0 && P <= SInt32(k30))) continue;
                cut = true;
                // Which loop to keep: the one whose box holds the reference, else the longer.
                std::vector<SInt32> lengths(static_cast<size_t>(n));
                SInt64 sum = 0;
                for (long k = 0; k < n; ++k) {
                    lengths[size_t(k)] = FixedVectorLength(p[k + 1].x - p[k].x, p[k + 1].y - p[k].y);
                    sum += lengths[size_t(k)];
                }
                SInt64 along = 0;
                for (long k = 0; k < j; ++k)
                    if (k != i) along += lengths[size_t(k)];
                along += tr(double(lengths[size_t(i)]) * (k30 - S) / k30);
                along += tr(double(lengths[size_t(j)]) * P / k30);
                // box_b covers the loop from X through points i + 1 to j, box_a the rest. Point 0
                // is in the second one, as i + 1 is at least 1.
                Bounds box_a, box_b;
                null_bounds(&box_a);
                null_bounds(&box_b);
                const BPoint bx = {X.x, X.y};
                add_point_to_bounds(&bx, &box_b);
                for (long k = i + 1; k <= j; ++k) {
                    const BPoint q = {p[k].x, p[k].y};
                    add_point_to_bounds(&q, &box_b);
                }
                const BPoint q0 = {p[0].x, p[0].y};
                add_point_to_bounds(&q0, &box_a);
                add_point_to_bounds(&bx, &box_a);
                for (long k = 1; k < n; ++k) {
                    if (k < i || k > j) {
                        const BPoint q = {p[k].x, p[k].y};
                        add_point_to_bounds(&q, &box_a);
                    }
                }
                // If box_b does not hold the reference, loop a is kept even when box_a fails too.
                // The lengths decide only when both boxes hold it.
                const bool keep_a = !bounds_within_bounds(&ref, &box_b) ||
                                    (bounds_within_bounds(&ref, &box_a) && along < sum - along);
                // With n = 6, i = 1 and j = 4, loop a is p0, p1, X, p5 and loop b is X, p2, p3,
                // p4: four points each.
                const long count = keep_a ? n + i - j + 1 : j - i + 1;
                tile_boundary* kept = alloc_tile_boundary(short(count));
                if (!kept) {
                    // Without memory for the kept loop there is no outline to go on with.
                    free_tile_boundary(o);
                    return nullptr;
                }
                tb_point* q = tb_points(kept);
                long w = 0;
                if (keep_a) {
                    for (long k = 0; k <= i; ++k) q[w++] = p[k];
                    q[w++] = X;
                    for (long k = j + 1; k < n; ++k) q[w++] = p[k];
                } else {
                    q[w++] = X;
                    for (long k = i + 1; k <= j; ++k) q[w++] = p[k];
                }
                close(kept);
                free_tile_boundary(o);
                // cut now ends both inner loops, so the references into the freed outline are not
                // used again, and the search starts over on the new one.
                o = kept;
            }
        }
        if (!cut) break;
    }
    return o;
}

// Builds a new outline and leaves o to the caller, though compressed. With d positive the edges
// move inward on an outline clockwise on screen; the opposite direction needs d negative. Null
// means that too little is left, or that memory or the step limit ran out.
tile_boundary* inset_tile_boundary(tile_boundary* o, SInt32 d) {
    compress_degenerates(o);
    const long n = o->count;
    if (n < 3) return nullptr;
    tile_boundary* r = alloc_tile_boundary(short(n));
    marks reversed;
    if (!r || !reversed.make(n)) {
        free_tile_boundary(r);
        return nullptr;
    }
    const tb_point* p = tb_points(o);
    tb_point* q = tb_points(r);
    for (long k = 0; k < n; ++k) {
        const corner c = corner_at(o, k);
        // No mitre exists without a turn, so the point moves straight along the outgoing edge's
        // normal.
        if (c.cross == 0) {
            q[k] = {p[k].x + mul16(-d, c.u.y), p[k].y - mul16(-d, c.u.x)};
        } else {
            const SInt32 m = mitre_factor(c);
            const SInt32 dy = mul16(-d, c.i.y), dx = mul16(-d, c.i.x);
            q[k] = {p[k].x + dy - mul16(dx, m), p[k].y - dx - mul16(m, dy)};
        }
    }
    close(r);
    long count = 0;
    for (long k = 0; k < n; ++k) {
        const unit w = direction30(q[k], q[k + 1]);
        // An edge whose offset version points against the original, or has shrunk to nothing, was
        // swallowed by the offset.
        if (mul30(p[k + 1].x - p[k].x, w.x) + mul30(p[k + 1].y - p[k].y, w.y) <= 0) {
            reversed.set(k);
            ++count;
        }
    }
    if (count > 0) {
        // Fewer than three edges would remain: with n = 5, three reversed ones leave two.
        if (count >= n - 2) {
            free_tile_boundary(r);
            return nullptr;
        }
        // Each run of reversed edges is cut out: the edge lines on either side are followed
        // back and forward until they meet ahead of both, and that point takes the run's place.
        long last_unreversed = n - 1;
        while (last_unreversed >= 0 && reversed[last_unreversed]) --last_unreversed;
        bool previous = reversed[0];
        // A run may straddle index 0. With n = 6 and edges 5 and 0 reversed, last_unreversed is 4
        // and the run starts at 5. If only edge 0 is reversed, b is 6, which is why before goes
        // through wrap.
        long b = previous ? last_unreversed + 1 : 0;
        long guard = 0;
        // Goes on to n, which is edge 0 again, so that a run reaching the last edge still finds
        // its end.
        for (long edge = 1; edge <= n; ++edge) {
            const long e0 = edge % n;
            const bool now = reversed[e0];
            if (now && !previous) b = e0;
            if (!now && previous) {
                long before = b, after = e0;
                bool wrapped = edge == n;
                for (;;) {
                    if (++guard > 4 * n) {
                        free_tile_boundary(r);
                        return nullptr;
                    }
                    const long b1 = wrap(before - 1, n);
                    double e = 0, f = 0;
                    // The after line's parameter runs from its far end back toward its start.
                    meet(q[b1], q[wrap(before, n)], q[wrap(after + 1, n)], q[after], &e, &f, true);
                    // A negative e puts the meeting point behind the start of the edge before the
                    // run, so that edge is swallowed as well and the search steps back by one. f
                    // does the same for the edge after, measured from its far end.
                    if (e < 0) {
                        reversed.set(b1);
                        before = b1;
                        if (f < 0) {
                            reversed.set(after);
                            after = wrap(after + 1, n);
                            if (after == 0) wrapped = true;
                        }
                        continue;
                    }
                    if (f < 0) {
                        reversed.set(after);
                        after = wrap(after + 1, n);
                        if (after == 0) wrapped = true;
                        continue;
                    }
                    const tb_point& s = q[b1];
                    const tb_point& t = q[wrap(before, n)];
                    // The meeting point becomes the start of the edge after the run. The points
                    // that start reversed edges are dropped by the compaction below.
                    q[after] = {s.x + mul30(t.x - s.x, SInt32(e)), s.y + mul30(t.y - s.y, SInt32(e))};
                    if (after == 0) q[n] = q[0];
                    break;
                }
                if (wrapped) break;
                // Skips the edges the search has just absorbed, so they are not taken for a new
                // run.
                edge = after > edge ? after : edge;
            }
            previous = now;
        }
        long left = 0;
        for (long k = 0; k < n; ++k)
            if (!reversed[k]) ++left;
        if (left < 3) {
            free_tile_boundary(r);
            return nullptr;
        }
        long w = 0;
        // Point k starts edge k, so dropping the points of marked edges closes up the gaps.
        for (long k = 0; k < n; ++k)
            if (!reversed[k]) q[w++] = q[k];
        r->count = SInt16(w);
        close(r);
    }
    tile_boundary_bounds(r);
    // The reference is the whole result's own box, so a loop is favoured for spanning all of it.
    const Bounds ref = {r->left, r->top, r->right, r->bottom};
    r = trim_self_intersections(r, &ref);
    if (r) tile_boundary_bounds(r);
    return r;
}

// Positive d moves the edges outward on an outline clockwise on screen. The result's box is not
// computed here.
tile_boundary* widen_tile_boundary(tile_boundary* o, SInt32 d) {
    compress_degenerates(o);
    const long n = o->count;
    if (n < 3) return nullptr;
    long sharp = 0;
    for (long k = 0; k < n; ++k) {
        const corner c = corner_at(o, k);
        // A clockwise turn of more than a right angle gets two points, because a single mitre
        // there would run far out into a spike.
        if (c.cross > 0 && c.dot < 0) ++sharp;
    }
    if (n + sharp > kTileBoundaryMaxPoints) return nullptr;
    tile_boundary* r = alloc_tile_boundary(short(n + sharp));
    marks scratch;
    if (!r || !scratch.make(n + sharp)) {
        free_tile_boundary(r);
        return nullptr;
    }
    const tb_point* p = tb_points(o);
    tb_point* q = tb_points(r);
    long w = 0;
    for (long k = 0; k < n; ++k) {
        const corner c = corner_at(o, k);
        const SInt32 C = mul16(d, c.u.y), Dn = -mul16(d, c.u.x);
        const SInt32 ex = mul16(d, c.i.x), ey = mul16(d, c.i.y);
        if (c.cross == 0) {
            q[w++] = {p[k].x + C, p[k].y + Dn};
        } else if (c.cross > 0 && c.dot < 0) {
            // The first point goes on by d along the incoming edge, the second back by d along the
            // outgoing one, both on their offset lines. At (0, 0) with d = 2, incoming (1, 0) and
            // outgoing (-0.6, 0.8), they are (2, -2) and (2.8, -0.4).
            q[w++] = {p[k].x + ex + ey, p[k].y + ey - ex};
            q[w++] = {p[k].x + C + Dn, p[k].y + Dn - C};
        } else {
            const SInt32 m = mitre_factor(c);
            q[w++] = {p[k].x + ey - mul16(ex, m), p[k].y - ex - mul16(m, ey)};
        }
    }
    close(r);
    // The original's box is the reference, so the loop that surrounds the tile is the one kept; it
    // must be current when this is called.
    const Bounds ref = {o->left, o->top, o->right, o->bottom};
    return trim_self_intersections(r, &ref);
}
