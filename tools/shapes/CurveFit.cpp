/*
 * Turns a hand-drawn run of points into the control-point records of a shape. Raw 16.16 points can
 * first go through thin_points, which returns picture pixels as doubles; points_to_shape then
 * decides whether the run closes and hands it to straight_outline or to fit_curve. A Fitter works
 * in two stages: directions() has to fill the tangent and turn tables before run() walks the
 * points, picks knots and calls spline() for the stretch between them. Each record describes the
 * segment leaving its anchor, so records are appended in path order.
 */
#include "tools/shapes/CurveFit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "document/canvas/Canvas.h"
#include "editing/shapes/ShapeSelection.h"
#include "editing/shapes/ShapeWalker.h"

namespace {

constexpr double kKnotSpacing = 20.0;  // picture pixels
constexpr double kQuarterTurn = 1.5707963267948966;
constexpr SInt32 kCoincident = 4096;  // 1/16 pixel

struct Dir {
    double x = 0, y = 0;
};

// A zero-length vector gives the zero direction, so repeated points or exactly opposed tangents
// put no NaN into the tables.
Dir unit(double x, double y) {
    const double l = std::sqrt(x * x + y * y);
    return l > 0 ? Dir{x / l, y / l} : Dir{0, 0};
}

// The half is added before truncating toward zero, so a negative value lands one unit nearer zero.
SInt32 fixed(double v) {
    const double f = std::trunc(v * 65536.0 + 0.5);
    // Clamped while still a double, because converting an out-of-range double to SInt32 is
    // undefined.
    return SInt32(std::clamp(f, -2147483647.0, 2147483647.0));
}
BPoint fixed_point(double x, double y) { return {fixed(x), fixed(y)}; }

struct Fitter {
    // Held by reference, so the caller's points must outlive the Fitter.
    const std::vector<FitPoint>& p;
    size_t n;
    bool closed;
    // in[i] is the direction of arrival at point i, out[i] that of departure. Entry n stands for
    // point 0 when a closed path comes round.
    std::vector<Dir> in, out;
    std::vector<double> smooth, turn;
    std::vector<control_point> cp;

    Fitter(const std::vector<FitPoint>& points, bool is_closed)
        : p(points), n(points.size()), closed(is_closed), in(n + 1), out(n + 1), smooth(n + 1), turn(n + 1) {}

    const FitPoint& at(size_t i) const { return p[i % n]; }

    void directions() {
        for (size_t i = 1; i < n; ++i) in[i] = out[i - 1] = unit(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
        if (closed) in[0] = out[n - 1] = unit(p[0].x - p[n - 1].x, p[0].y - p[n - 1].y);
        // Inner points get one shared tangent: arriving along (1,0) and leaving along (0,1) gives
        // (0.707,0.707). The ends of an open path keep the direction of their single edge.
        for (size_t i = 0; i < n; ++i) {
            if (!closed && (i == 0 || i == n - 1)) continue;
            in[i] = out[i] = unit((in[i].x + out[i].x) * 0.5, (in[i].y + out[i].y) * 0.5);
        }
        const size_t last = closed ? n : n - 1;
        for (size_t i = 0; i < last; ++i) {
            const Dir& t = out[i];
            const Dir& u = in[(i + 1) % n];
            // The sine of the angle between the tangents at i and i + 1; its sign tells which way
            // the path bends.
            turn[i] = t.x * u.y - t.y * u.x;
            const double c = t.x * u.x + t.y * u.y;
            // The power makes smoothness fall off fast: a cosine of 0.9 gives about 0.03. Cosines
            // below zero are cut off first, since an even power would make a reversal look smooth.
            smooth[i] = c >= 0 ? std::pow(c, 32) : 0;
        }
        // Averaging reads these copies, so that a value already smoothed does not feed into its
        // neighbour.
        std::vector<double> s0 = smooth, t0 = turn;
        if (closed) {
            for (size_t i = 0; i < n; ++i) {
                const size_t a = (i + n - 1) % n, b = (i + 1) % n;
                smooth[i] = (s0[a] + 2 * s0[i] + s0[b]) * 0.25;
                turn[i] = (t0[a] + 2 * t0[i] + t0[b]) * 0.25;
            }
        } else if (n > 4) {
            for (size_t i = 2; i + 3 <= n; ++i) {
                smooth[i] = (s0[i - 1] + 2 * s0[i] + s0[i + 1]) * 0.25;
                turn[i] = (t0[i - 1] + 2 * t0[i] + t0[i + 1]) * 0.25;
            }
        }
        // spline() reads in[n] for the arrival at the start of a closed path.
        in[n] = in[0];
        out[n] = out[0];
    }

    void append(SInt32 flags, const FitPoint& a, double c1x, double c1y, double c2x, double c2y) {
        cp.push_back({flags, fixed_point(a.x, a.y), fixed_point(c1x, c1y), fixed_point(c2x, c2y), {0, 0, 0}});
    }

    // The segment(s) from point a to point b (0: back to the start of a closed path).
    void spline(size_t a, size_t b) {
        const size_t end = b == 0 ? n : b;
        const FitPoint& p0 = p[a];
        const FitPoint& p3 = at(end);
        if (end == a + 1 && p3.line) {
            append(kCPCurve | kCPCorner, p0, p0.x, p0.y, p3.x, p3.y);
            return;
        }
        if (b != 0)
            for (size_t m = a + 1; m < end; ++m)
                if (p[m].line) {
                    // The stretch is cut just before the straight edge, then just after it. With a
                    // = 0, b = 6 and point 4 marked, the calls are (0,3) and (3,6), and the latter
                    // becomes (3,4), drawn straight, and (4,6).
                    const size_t k = m > a + 1 ? m - 1 : a + 1;
                    spline(a, k);
                    spline(k, b);
                    return;
                }
        double turned = 0;
        for (size_t m = a + 1; m < end; ++m) turned += std::abs(turn[m]);
        const size_t middle = (a + end) / 2;
        // The second half passes b on unchanged, so a closing stretch keeps its 0.
        auto split = [&] {
            spline(a, middle);
            spline(middle, b);
        };
        // The sines stand in for angles: six interior turns of 0.3 add up to 1.8 and split. A
        // stretch of two neighbouring points has middle == a and is not split, which ends the
        // recursion.
        if (turned > kQuarterTurn && middle > a && middle < end) return split();
        const Dir t0 = out[a], t3 = in[end];
        const double dx = p3.x - p0.x, dy = p3.y - p0.y, chord = std::sqrt(dx * dx + dy * dy);
        const double mx = (p0.x + p3.x) / 2, my = (p0.y + p3.y) / 2;
        // A third of the chord is the handle length when no interior point offers a better one.
        double l0 = chord / 3, l3 = chord / 3, best = 1000000;
        auto cross = [](double ax, double ay, double bx, double by) { return ax * by - ay * bx; };
        for (size_t m = a + 1; m < end; ++m) {
            const Dir tp = in[m];
            const double d0 = cross(tp.x, tp.y, t0.x, t0.y), d3 = cross(t3.x, t3.y, tp.x, tp.y);
            // The distances from each end, along its own tangent, to the tangent line through
            // p[m]. When that line is parallel to an end tangent the division is skipped.
            double l0p = cross(p0.x - p[m].x, p0.y - p[m].y, tp.x, tp.y), l3p = cross(p3.x - p[m].x, p3.y - p[m].y, tp.x, tp.y);
            if (d0 != 0) l0p /= d0;
            if (d3 != 0) l3p /= d3;
            // At its midpoint a symmetric cubic has risen three quarters of its handles' height,
            // hence 4/3. For a quarter of a unit circle the distance is 0.4142 and the handle
            // 0.5523.
            l0p *= 4.0 / 3.0;
            l3p *= 4.0 / 3.0;
            // The cubic's point at t = 0.5, then its direction there; the score adds the miss
            // along and across that direction.
            const double bx = mx + 0.375 * (l0p * t0.x - l3p * t3.x), by = my + 0.375 * (l0p * t0.y - l3p * t3.y);
            Dir d{dx - (l0p * t0.x + l3p * t3.x) / 2, dy - (l0p * t0.y + l3p * t3.y) / 2};
            if (d.x != 0 || d.y != 0) d = unit(d.x, d.y);
            const double ex = p[m].x - bx, ey = p[m].y - by;
            const double score = std::abs(ex * d.x + ey * d.y) + std::abs(d.y * ex - d.x * ey);
            // A negative length would point the handle backwards, so such candidates are passed
            // over.
            if (score < best && l0p >= 0 && l3p >= 0) {
                best = score;
                l0 = l0p;
                l3 = l3p;
            }
        }
        const Dir k = chord > 0 ? Dir{dx / chord, dy / chord} : Dir{dx, dy};
        // A handle reaching past the chord's far end, measured along the chord, would make the
        // curve overshoot, so the stretch is halved if it can be.
        if ((l0 * (t0.x * k.x + t0.y * k.y) > chord || l3 * (t3.x * k.x + t3.y * k.y) > chord) && middle > a &&
            middle < end)
            return split();
        append(kCPCurve, p0, p0.x + l0 * t0.x, p0.y + l0 * t0.y, p3.x - l3 * t3.x, p3.y - l3 * t3.y);
    }

    bool inflection(size_t k) const {
        const size_t a = (k + n - 1) % n, b = (k + 1) % n;
        // A strict peak of smoothness where the bend changes sign; on a plateau of equal values no
        // point qualifies.
        return smooth[k] > smooth[a] && smooth[k] > smooth[b] && (turn[k] * turn[a] < 0 || turn[k] * turn[b] < 0);
    }
    bool extreme(size_t k) const {
        const FitPoint &a = p[k - 1], &m = p[k], &b = p[k + 1];
        const bool x = (a.x > m.x && m.x > b.x) || (a.x < m.x && m.x < b.x);
        const bool y = (a.y > m.y && m.y > b.y) || (a.y < m.y && m.y < b.y);
        // Exactly one axis runs on steadily through the point. For (0,0), (1,1), (2,0) x does and
        // y does not, so the top is an extreme. The caller keeps k between 1 and n - 2.
        return x != y;
    }

    void run() {
        directions();
        size_t c = 0;
        for (size_t k = 1; k < n; ++k) {
            const bool last = k == n - 1;
            if (last) {
                if (closed) {
                    spline(c, 0);
                } else {
                    spline(c, k);
                    const FitPoint& e = p[k];
                    // The open end starts no segment, so its record has no kind and both handles
                    // lie on the anchor.
                    append(0, e, e.x, e.y, e.x, e.y);
                }
                break;
            }
            // Measured from the last knot, not along the path; points too near it are not even
            // tested.
            if (std::hypot(p[k].x - p[c].x, p[k].y - p[c].y) < kKnotSpacing) continue;
            const bool knot = ((closed || (k >= 2 && k + 3 <= n)) && inflection(k)) || extreme(k);
            if (knot) {
                spline(c, k);
                c = k;
            }
        }
    }
};

}  // namespace

std::vector<control_point> fit_curve(const std::vector<FitPoint>& points, bool closed) {
    if (points.size() < (closed ? 3u : 2u)) return {};
    Fitter f(points, closed);
    f.run();
    // A member is not moved out implicitly on return, so without the move the records would be
    // copied.
    return std::move(f.cp);
}

std::vector<control_point> straight_outline(const std::vector<FitPoint>& points, bool closed) {
    std::vector<control_point> cp;
    if (points.size() < (closed ? 3u : 2u)) return cp;
    cp.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const FitPoint& a = points[i];
        const bool last = i + 1 == points.size();
        const FitPoint& b = last ? points.front() : points[i + 1];
        // An open outline's last point starts no edge.
        const SInt32 flags = last && !closed ? 0 : kCPCurve | kCPCorner;
        const FitPoint& to = last && !closed ? a : b;
        cp.push_back({flags,
                      fixed_point(a.x, a.y),
                      fixed_point(a.x, a.y),
                      fixed_point(to.x, to.y),
                      {0, 0, 0}});
    }
    return cp;
}

std::vector<FitPoint> thin_points(const BPoint* p, const UInt8* marks, long n) {
    std::vector<BPoint> q;
    std::vector<UInt8> l;
    if (!p || n <= 0) return {};
    q.assign(p, p + n);
    l.resize(size_t(n));
    for (long i = 0; i < n; ++i) l[size_t(i)] = marks && marks[i] ? 1 : 0;
    // The index stays put after a removal, so the successor is compared in turn; the last point
    // survives.
    for (size_t i = 0; i + 1 < q.size();) {
        if (std::abs(q[i].x - q[i + 1].x) <= kCoincident && std::abs(q[i].y - q[i + 1].y) <= kCoincident) {
            if (l[i]) l[i + 1] = 1;
            q.erase(q.begin() + long(i));
            l.erase(l.begin() + long(i));
        } else {
            ++i;
        }
    }
    for (size_t j = 0; q.size() > 2 && j + 2 < q.size();) {
        const double a = double(q[j + 1].x - q[j].x) * double(q[j + 2].y - q[j + 1].y) / 65536.0;
        const double b = double(q[j + 2].x - q[j + 1].x) * double(q[j + 1].y - q[j].y) / 65536.0;
        // The cross product's two halves are equal when the middle point lies on the line. For
        // (0,0), (10,10), (30,30) both are 10 × 20. Two points remain at the least.
        if (std::trunc(a) == std::trunc(b)) {
            q.erase(q.begin() + long(j + 1));
            l.erase(l.begin() + long(j + 1));
        } else {
            ++j;
        }
    }
    std::vector<FitPoint> out(q.size());
    for (size_t i = 0; i < q.size(); ++i) out[i] = {q[i].x / 65536.0, q[i].y / 65536.0, l[i] != 0};
    return out;
}

shape* points_to_shape(canvas* c, std::vector<FitPoint> points, bool open_only, bool straight) {
    if (!c || points.empty()) return nullptr;
    bool closed = false;
    if (!open_only && points.size() > 1) {
        const double scale = c->view_scale > 0 ? c->view_scale / 65536.0 : 1.0;
        // The tolerance is in screen pixels: at a view scale of 2.0 it comes to 2 picture pixels.
        const double near = 4.0 / scale;
        const FitPoint &a = points.front(), &z = points.back();
        // The last point goes because the closing segment returns to the first by itself. If only
        // two points are left, the outline comes out empty and the result is null.
        if (std::abs(a.x - z.x) < near && std::abs(a.y - z.y) < near) {
            points.pop_back();
            closed = true;
        }
    }
    const std::vector<control_point> cp =
        straight ? straight_outline(points, closed) : fit_curve(points, closed);
    // The count has to fit the short used for it below.
    if (cp.empty() || cp.size() > 32000) return nullptr;
    const short count = short(cp.size());
    shape* s = make_shape(c, nullptr, kShapeDrawn, count, -1);
    if (!s) return nullptr;
    control_point* to = shape_points(s);
    if (!to || s->count != count) {
        dispose_cruiser(s);
        return nullptr;
    }
    std::copy(cp.begin(), cp.end(), to);
    if (closed) {
        s->flags &= ~UInt32(kShapeOpen);
        orient_shape(s, 1);
    } else {
        s->flags |= kShapeOpen;
    }
    // Runs after the records are final, so that the closing copy matches record 0.
    refresh_closing_record(s);
    shape_bounds(s);
    return s;
}
