/*
 * Turns a closed polygon into cubic segments, one control-point record for each. fit_one thins the
 * polygon, copies it into samples measured in pixels and hands them to Fit::run, which marks lines
 * and corners, settles the tangents and then walks the path once, emitting segments in path order.
 * Fit::spline halves its range until one cubic is close enough. The stages of run feed one another
 * through the shared sample array, so their order matters. Afterwards the curve, not the polygon,
 * is the current form of the path.
 */
#include "editing/selection/FrisketCurves.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "core/KVUtils.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/Frisket.h"
#include "platform/core/MacMemory.h"

namespace {

constexpr SInt32 kNear = 4096;
constexpr double kHalfPi = 1.5707963267948966;
// Compared with Fit::turn, which is a cosine: smaller means sharper, so turn < kCos45 is a turn of
// more than 45 degrees.
constexpr double kCos45 = 0.7071, kCos10 = 0.98481, kCos70 = 0.342;
constexpr size_t kSampleBytes = 68;

struct V {
    double x = 0, y = 0;
};
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y}; }
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y}; }
V operator*(double k, V a) { return {k * a.x, k * a.y}; }
double cross(V a, V b) { return a.x * b.y - a.y * b.x; }
double dot(V a, V b) { return a.x * b.x + a.y * b.y; }
double length(V a) { return std::sqrt(dot(a, a)); }
// A zero vector stays zero; its turn is then 0, which run takes for a corner.
V unit(V a) {
    const float l = float(length(a));
    return l > 0 ? V{float(a.x) / l, float(a.y) / l} : V{};
}

struct Sample {
    V p;
    double length = 0;  // to the next point
    double weight = 0;  // how straight the segment that starts here runs
    double cross = 0;   // how it turns
    V in, out;          // unit directions from the previous point and to the next
    bool corner = false, line = false;
};

// The array must hold n + 1 samples: entry n repeats the first point. Neighbours are reached
// through w(), which wraps around, while line and spline read entry n directly to get to the
// closing point.
class Fit {
public:
    Fit(std::vector<Sample>& s, short n) : s_(s), n_(n) {}
    void run(bool prefer_lines, const Bounds& b);
    std::vector<cpt> points;

private:
    size_t w(long i) const { return size_t(((i % n_) + n_) % n_); }
    double turn(long i) const { return dot(s_[w(i)].in, s_[w(i)].out); }
    void line(long i);
    void spline(long a, long b);
    void append(V anchor, V c1, V c2) {
        auto f = [](double v) { return SInt32(v * 65536.0 + 0.5); };
        points.push_back({0x10000, f(anchor.x), f(anchor.y), f(c1.x), f(c1.y), f(c2.x), f(c2.y)});
    }
    std::vector<Sample>& s_;
    long n_;
};

// Both handles sit on the segment's own anchors, which keeps the cubic straight.
void Fit::line(long i) {
    const V a = s_[size_t(i)].p;
    append(a, a, s_[size_t(i + 1 <= n_ ? i + 1 : 0)].p);
}

// One cubic from sample a to sample b, or several when one does not fit. b == 0 stands for the
// closing point: with n = 10, spline(2, 0) ends at 10 and splits into spline(2, 6) and spline(6,
// 0). The recursion ends because a range of one step cannot split.
void Fit::spline(long a, long b) {
    const long end = b == 0 ? n_ : b;
    const V t0 = s_[size_t(a)].out, t1 = s_[size_t(end)].in;
    const V pa = s_[size_t(a)].p, pb = s_[size_t(end)].p;
    const bool can_split = end - a >= 2;
    auto split = [&] {
        const long m = (a + end) / 2;
        spline(a, m);
        spline(m, b);
    };
    double turning = 0;
    // The cross values are sines, close to the angle in radians for small turns, so their sum
    // approximates the total turning; past a quarter turn the range is halved without trying a
    // fit.
    for (long k = a + 1; k < end; ++k) turning += std::abs(s_[size_t(k)].cross);
    if (can_split && turning > kHalfPi) return split();
    const V chord = pb - pa;
    const double chord_length = length(chord);
    // Handles of a third of the chord serve when no sample lies between the ends or none gives
    // usable lengths.
    double h0 = chord_length / 3, h1 = chord_length / 3;
    double best = 1000000, best_across = 0;
    bool found = false;
    for (long k = a + 1; k < end; ++k) {
        const V pk = s_[size_t(k)].p, tk = s_[size_t(k)].in;
        // Handle lengths that put the curve's middle through the sample along its tangent.
        double c0 = cross(pk - pa, tk), c1 = cross(pk - pb, tk);
        const double d0 = cross(t0, tk), d1 = cross(tk, t1);
        // The quotient is the distance from the end, along its tangent, to the line through the
        // sample. A cubic's middle reaches only 3/4 of the way out to its handles, hence 4/3.
        // Parallel directions give no quotient, so the raw product is used.
        c0 = 4.0 / 3.0 * (d0 != 0 ? c0 / d0 : c0);
        c1 = 4.0 / 3.0 * (d1 != 0 ? c1 / d1 : c1);
        // A negative length would point the handle backwards from its end.
        if (c0 < 0 || c1 < 0) continue;
        // The cubic at t = 1/2, and below it the direction of its derivative there.
        const V mid = 0.5 * (pa + pb) + 0.375 * (c0 * t0 - c1 * t1);
        const V u = unit(chord - 0.5 * (c0 * t0 + c1 * t1));
        const double across = std::abs(cross(u, pk - mid)), along = std::abs(dot(u, pk - mid));
        // The choice weighs both errors, but only the one across the curve, in pixels, decides on
        // a split: sliding along the curve does not change its shape.
        if (across + along < best) {
            best = across + along;
            best_across = across;
            h0 = c0;
            h1 = c1;
            found = true;
        }
    }
    if (found && can_split && best_across > 1.5) return split();
    const V dir = unit(chord);
    // A handle that reaches past the chord's length, measured along the chord, would make the
    // curve overshoot or loop.
    if (found && can_split && (chord_length < h0 * dot(t0, dir) || chord_length < h1 * dot(t1, dir)))
        return split();
    append(pa, pa + h0 * t0, pb - h1 * t1);
}

void Fit::run(bool prefer_lines, const Bounds& b) {
    const long n = n_;
    // Straight segments by their length and the shape around them.
    const double T = ((double(b.max_x) - b.min_x) + (double(b.max_y) - b.min_y)) / 65536.0 / 2 / 3;
    // T is a third of the mean of the box's sides: a 300 by 150 path gives 75, and a longer
    // segment is a line outright. For the others, d1 is the distance of the previous point from
    // this segment's line and d2 that of this point from the next segment's line. With d1 = d2 = 4
    // the segment is a line under prefer_lines and part of a curve otherwise.
    for (long i = 0; i < n; ++i) {
        Sample& si = s_[size_t(i)];
        const Sample &prev = s_[w(i - 1)], &next = s_[w(i + 1)], &next2 = s_[w(i + 2)];
        if (si.length > T) {
            si.line = true;
            continue;
        }
        double d1 = std::abs(cross(si.p - prev.p, next.p - si.p));
        if (si.length > 0) d1 /= si.length;
        double d2 = std::abs(cross(next.p - si.p, next2.p - next.p));
        if (next.length > 0) d2 /= next.length;
        if (d1 < 0.1 || (prefer_lines && d1 < 2.0)) continue;
        if (prefer_lines)
            si.line = d2 >= 2.0;
        else
            si.line = !(d2 < 0.1 || std::abs(d1 - d2) < 2.5);
    }
    // Directions.
    for (long i = 0; i < n; ++i) {
        const V d = unit(s_[size_t(i)].p - s_[w(i - 1)].p);
        s_[size_t(i)].in = d;
        s_[w(i - 1)].out = d;
    }
    // Corners.
    for (long i = 0; i < n; ++i) s_[size_t(i)].corner = turn(i) <= 0;
    auto straight_or_corner = [&](long i) { return turn(i) > kCos10 || s_[w(i)].corner; };
    for (long i = 0; i < n; ++i) {
        Sample& si = s_[size_t(i)];
        const double t = turn(i);
        // Between 45 and 90 degrees a turn is a corner only when each neighbour is a corner too or
        // turns by less than 10 degrees; otherwise it may be one step of a rounded bend.
        if (t > 0 && t < kCos45 && straight_or_corner(i + 1) && straight_or_corner(i - 1)) si.corner = true;
        if (si.line) {
            // The ends of a line become corners unless the path runs on within 10 degrees, so that
            // tangent smoothing does not bend the curve beside the line.
            if (!si.corner && t < kCos10) si.corner = true;
            Sample& sn = s_[w(i + 1)];
            if (!sn.corner && turn(i + 1) < kCos10) sn.corner = true;
        }
    }
    // Short segments between sharp turns become lines.
    for (long i = 0; i < n; ++i) {
        Sample& si = s_[size_t(i)];
        const double l3 = 3 * si.length;
        // Only a segment no longer than a third of one of its neighbours goes on: length 2 between
        // 10 and 4 does, as 6 is not above 10.
        if (l3 > s_[w(i - 1)].length && l3 > s_[w(i + 1)].length) continue;
        const double t = turn(i), tn = turn(i + 1);
        if (t > 0 && t < kCos70 && tn > 0 && tn < kCos70) {
            si.line = true;
            si.corner = true;
            s_[w(i + 1)].corner = true;
        }
    }
    // Smooth tangents.
    for (long i = 0; i < n; ++i) {
        Sample& si = s_[size_t(i)];
        // Has to follow the corner tests: from here on a smooth sample's two directions are equal,
        // and turn() no longer tells how sharp it was. Corners keep separate directions, so curves
        // meet there at an angle.
        if (!si.corner) si.in = si.out = unit(si.in + si.out);
    }
    // Straightness and turning, smoothed along the path.
    std::vector<double> cr(static_cast<size_t>(n)), wt(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i) {
        const Sample &si = s_[size_t(i)], &sn = s_[w(i + 1)];
        cr[size_t(i)] = cross(si.out, sn.in);
        const double d = dot(si.out, sn.in);
        // The high power singles out nearly straight segments: 10 degrees between the end tangents
        // still gives about 0.61, 90 degrees gives 0.
        wt[size_t(i)] = d < 0 ? 0 : std::pow(d, 32);
    }
    for (long i = 0; i < n; ++i) {
        // Weights of 1, 2, 1 over the neighbours damp the noise of single points. The raw values
        // stay in cr and wt, so no already smoothed value is read.
        s_[size_t(i)].cross = (cr[w(i - 1)] + 2 * cr[size_t(i)] + cr[w(i + 1)]) * 0.25;
        s_[size_t(i)].weight = (wt[w(i - 1)] + 2 * wt[size_t(i)] + wt[w(i + 1)]) * 0.25;
    }
    // Copied only now that the directions and flags are final; a curve that ends at the closing
    // point takes its tangent from here.
    s_[size_t(n)] = s_[0];
    // The segments.
    auto sign = [](double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); };
    // s is where the pending curve starts; what lies before it has been emitted. An anchor is set
    // by emitting the curve from s to i and moving s to i.
    long s = 0;
    for (long i = 1; i <= n - 1; ++i) {
        const bool last = i == n - 1;
        const Sample& si = s_[size_t(i)];
        if (s_[size_t(i - 1)].line) {
            if (last) {
                s == i - 1 ? line(i - 1) : spline(s, i - 1);
                line(i);
                return;
            }
            if (s != i - 1) spline(s, i - 1);
            line(i - 1);
            s = i;
            continue;
        }
        // Ends the pending curve at i. At the last sample it also closes the path, by a line when
        // i is a corner or starts a line, else by running the curve on to the first point, and
        // answers true.
        auto at_split = [&] {
            if (last) {
                if (si.corner || si.line) {
                    spline(s, i);
                    line(i);
                } else {
                    spline(s, 0);
                }
                return true;
            }
            spline(s, i);
            s = i;
            return false;
        };
        const Sample &sp = s_[size_t(i - 1)], &sn = s_[w(i + 1)];
        // An inflection: the segment is straighter than both neighbours and the turning changes
        // sign next to it. One cubic is not asked to bend both ways.
        const bool inflection = si.weight > sp.weight && si.weight > sn.weight &&
                                (sign(sp.cross) != sign(si.cross) || sign(si.cross) != sign(sn.cross));
        if (inflection) {
            if (at_split()) return;
            continue;
        }
        if (!si.corner) {
            const V a = sp.p, c = si.p, d = s_[size_t(i + 1)].p;
            const bool mono_x = (a.x <= c.x && c.x <= d.x) || (a.x >= c.x && c.x >= d.x);
            const bool mono_y = (a.y <= c.y && c.y <= d.y) || (a.y >= c.y && c.y >= d.y);
            // The path reverses in exactly one axis here, so this is an extremum: for (0,0),
            // (5,3), (10,0) x keeps rising but y turns back, and (5,3) becomes an anchor.
            if (mono_x != mono_y) {
                if (at_split()) return;
                continue;
            }
            if (last) {
                if (si.line) {
                    if (s == i - 1 && s_[size_t(s)].line)
                        line(i - 1);
                    else
                        spline(s, i);
                    line(i);
                } else {
                    spline(s, 0);
                }
                return;
            }
            continue;
        }
        if (last) {
            spline(s, i);
            line(i);
            return;
        }
        spline(s, i);
        s = i;
    }
}

// The fit of one path without its holes.
bool fit_one(frisket* f, bool prefer_lines) {
    // First, because it changes point_count and resizes the handle that pts is read from.
    remove_coincident_points(f);
    const short n = f->point_count;
    const BPoint* pts = frisket_points(f);
    if (!pts || n < 2) return true;
    RIP_memory_prep(long(n + 1) * long(kSampleBytes));
    std::vector<Sample> samples;
    try {
        samples.resize(size_t(n) + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (short i = 0; i <= n; ++i) samples[size_t(i)].p = {pts[i].x / 65536.0, pts[i].y / 65536.0};
    for (short i = 0; i < n; ++i) samples[size_t(i)].length = length(samples[size_t(i) + 1].p - samples[size_t(i)].p);
    // run takes its line threshold from these bounds, and thinning may have changed them.
    frisket_bounds(f);
    Fit fit(samples, n);
    try {
        fit.run(prefer_lines, f->bounds);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (f->cpts) DisposeHandle(f->cpts);
    f->cpts = nullptr;
    f->cpt_count = 0;
    f->flags = UInt16((f->flags | kFrisketBezierClosed) & ~kFrisketCptsLocked);
    // cpt_count is 16 bits wide, so a longer fit is dropped; the path keeps its polygon and the
    // answer is still true.
    if (fit.points.empty() || fit.points.size() > 32767) return true;
    Handle h = AllocationRefused("path curve") ? nullptr : NewHandle(Size(fit.points.size() * sizeof(cpt)));
    if (!h) return false;
    std::memcpy(*h, fit.points.data(), fit.points.size() * sizeof(cpt));
    f->cpts = h;
    f->cpt_count = short(fit.points.size());
    // With the control-point bit set the renderer skips this path until its polygon has been
    // rebuilt from the curve.
    f->flags = UInt16(f->flags | kFrisketControlPoints | kFrisketSelected);
    bezier_frisket_bounds(f, &f->bounds);
    return true;
}

// The recursive call stands before && ok, so the remaining sub-paths are still fitted after one
// has failed.
bool fit_tree(frisket* f, bool prefer_lines) {
    bool ok = f->group ? true : fit_one(f, prefer_lines);
    for (queue* q = f->holes.next; q && q != &f->holes; q = q->next)
        ok = fit_tree(frisket_of(q), prefer_lines) && ok;
    return ok;
}

}  // namespace

void remove_coincident_points(frisket* f) {
    BPoint* p = frisket_points(f);
    if (!f || !p || f->point_count < 1) return;
    std::vector<BPoint> v(p, p + f->point_count + 1);
    // The earlier point of a close pair goes, and i stays put so that its successor is tested
    // against the next one.
    for (size_t i = 0; i + 1 < v.size();) {
        if (std::abs(v[i + 1].x - v[i].x) <= kNear && std::abs(v[i + 1].y - v[i].y) <= kNear && v.size() > 2)
            v.erase(v.begin() + long(i));
        else
            ++i;
    }
    for (size_t i = 0; i + 2 < v.size();) {
        const BPoint &a = v[i], &b = v[i + 1], &c = v[i + 2];
        // Equal cross products mean no turn at b: (0,0), (1,1), (2,2) give 65536 on both sides. A
        // spike that doubles back along its own line goes as well.
        const double l = std::trunc(double(b.x - a.x) * double(c.y - b.y) / 65536.0);
        const double r = std::trunc(double(c.x - b.x) * double(b.y - a.y) / 65536.0);
        if (l == r && v.size() > 3)
            v.erase(v.begin() + long(i) + 1);
        else
            ++i;
    }
    v.front() = v.back();  // the first point may have gone: the closing point stays its copy
    std::memcpy(p, v.data(), v.size() * sizeof(BPoint));
    f->point_count = short(v.size() - 1);
    SetHandleSize(f->points, Size(v.size() * sizeof(BPoint)));
}

bool frisket_to_bezier(frisket* f, picture* p, bool prefer_lines) {
    if (!f) return false;
    const bool ok = fit_tree(f, prefer_lines);
    canvas* c = canvas::main_buffer;
    if (c && p == c && !f->group && f->cpt_count > 0) {
        const Bounds& b = f->bounds;
        // Minimum edges round down and maximum edges up, so 10.25 to 20.25 becomes 10 to 21.
        Rect r{short(b.min_y >> 16), short(b.min_x >> 16), short((b.max_y + 0xFFFF) >> 16),
               short((b.max_x + 0xFFFF) >> 16)};
        if (document_services().inval_back) document_services().inval_back(c, nullptr, &r, false, false);
    }
    return ok;
}

bool bezier_frisket_rect(const canvas* c, const frisket* f, Rect* r) {
    if (!c || !f || !r || !frisket_cpts(f) || f->cpt_count <= 0) return true;
    Bounds b;
    bezier_frisket_bounds(f, &b);
    if (b.max_x < b.min_x || b.max_y < b.min_y) return true;
    const Rect picture{short(b.min_y >> 16), short(b.min_x >> 16), short((b.max_y + 0xFFFF) >> 16),
                       short((b.max_x + 0xFFFF) >> 16)};
    c->_screen_bounding_rect_noclip(&picture, r);
    // Added after the mapping to the window, so the margin does not scale with the picture.
    r->top = short(r->top - 4);
    r->left = short(r->left - 4);
    r->bottom = short(r->bottom + 4);
    r->right = short(r->right + 4);
    return false;
}
