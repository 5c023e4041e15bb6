/*
 * Keeps the geometry of a four-cornered outline: its nodes, its pivot and the tests a drag needs.
 * Corners run clockwise from the top left, and edge i joins corner i to corner i + 1 modulo 4, an
 * order that the midpoints, the hit test and the convexity test all rely on. Init sets the outline
 * from a rectangle, and BackupNodes and RestoreNodes keep and return the corners.
 * CapturePreviousRect stores the area an outline covers, so that a later GetInvalidationRect takes
 * in both the old and the new one.
 */
#include "editing/transform/TransformHandles.h"

#include <algorithm>
#include <cmath>

#include "document/view/CanvasTransforms.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Corners are kept where 16-bit document coordinates can reach them.
constexpr double kCornerLimit = 32767.0;

// Cuts towards zero, then clamps so that the cast stays in range: 12.9 gives 12, -12.9 gives -12
// and 40000 gives 32767.
short ToShort(double v) {
    return short(std::clamp(std::trunc(v), -32768.0, 32767.0));
}

short ClampShort(long v) { return short(std::clamp(v, -32768L, 32767L)); }

bool Near(const CHandles::CNode& p, const CHandles::CNode& q) {
    return std::fabs(p.x - q.x) < 0.001 && std::fabs(p.y - q.y) < 0.001;
}

}  // namespace

// With the origin at 10 and a factor of 2, a node at 30 lands at 50.
void CHandles::CNode::Scale(const CNode& origin, const CNode& factors) {
    x = std::clamp(origin.x + (x - origin.x) * factors.x, -kCornerLimit, kCornerLimit);
    y = std::clamp(origin.y + (y - origin.y) * factors.y, -kCornerLimit, kCornerLimit);
}

double CHandles::CNode::GetDistanceSquared(const CNode& to) const {
    return (to.x - x) * (to.x - x) + (to.y - y) * (to.y - y);
}

double CHandles::CNode::GetDistance(const CNode& to) const {
    return std::sqrt(GetDistanceSquared(to));
}

// atan2 gives negative angles for half of the circle, and a full turn is added to those. Two equal
// nodes give 0.
double CHandles::CNode::GetAngle(const CNode& to) const {
    double a = std::atan2(to.y - y, to.x - x);
    if (a < 0) a += kTwoPi;
    return a;
}

CHandles::CNode CHandles::CNode::GetPointAlongLine(const CNode& to, double t) const {
    return CNode(t * to.x + (1 - t) * x, t * to.y + (1 - t) * y);
}

// Level, upright and pointlike lines are settled first, because the slope or its reciprocal would
// divide by zero below. Otherwise the line y = m x + c meets its perpendicular through p: for the
// line from (0, 0) to (10, 10) and p at (10, 0), m is 1, c is 0 and the foot is (5, 5). If both
// nodes cut to the same pixel, p comes back unchanged.
CHandles::CNode CHandles::CNode::GetPerpendicularIntersect(const CNode& b, const CNode& p) const {
    const double dx = std::trunc(b.x - x), dy = std::trunc(b.y - y);
    if (dx == 0) return dy == 0 ? p : CNode(x, p.y);
    if (Near(p, *this) || Near(p, b)) return p;
    if (dy == 0) return CNode(p.x, y);
    const double m = dy / dx, c = b.y - m * b.x;
    const double X = (p.x / m + p.y - c) / (1 / m + m);
    return CNode(std::trunc(X), std::trunc(c + m * X));
}

bool CHandles::CNode::ContainsPoint(const CNode& p) const {
    return p.x >= x - 4 && p.x <= x + 4 && p.y >= y - 4 && p.y <= y + 4;
}

CHandles::CNode CHandles::CNode::DocToWindow(const CanvasTransforms& view) const {
    // A Point holds v before h, so y goes first.
    const Point in{ToShort(y), ToShort(x)};
    Point out{0, 0};
    view.picture_point_to_window_point(&in, &out);
    return CNode(out.h, out.v);
}

CHandles::CWindowHandles::CWindowHandles(const CanvasTransforms& view, const CHandles& h) {
    centre = h.centre.DocToWindow(view);
    for (unsigned i = 0; i < 4; ++i) {
        corners[i] = h.corners[i].DocToWindow(view);
        midpoints[i] = h.GetMidNode(i).DocToWindow(view);
    }
}

void CHandles::Init(const Rect& bounds) {
    startingBounds = bounds;
    active = true;
    // OnCancel does the work of placing the corners on startingBounds, so that has to be stored
    // first.
    OnCancel();
}

CHandles::CNode CHandles::GetActualCenter() const {
    CNode c;
    for (const CNode& n : corners) c += n;
    c *= 0.25;
    return c;
}

// Shifts the corners by the way the centre moves. The centre takes n whole, its placed flag
// included.
void CHandles::MoveTo(const CNode& n) {
    CNode d = n;
    d -= centre;
    for (CNode& c : corners) c += d;
    centre = n;
}

void CHandles::BackupNodes() { std::copy(corners, corners + 4, backup); }

void CHandles::RestoreNodes() {
    if (!centre.placed) ResetCenter();
    std::copy(backup, backup + 4, corners);
}

void CHandles::OnCancel() {
    const Rect& b = startingBounds;
    corners[0] = CNode(b.left, b.top);
    corners[1] = CNode(b.right, b.top);
    corners[2] = CNode(b.right, b.bottom);
    corners[3] = CNode(b.left, b.bottom);
    // The new centre is built from a fresh node, so this also drops the placed flag.
    ResetCenter();
}

CHandles::CNode CHandles::GetMidNode(unsigned i) const {
    if (i > 3) return centre;
    return corners[i].GetPointAlongLine(corners[(i + 1) % 4], 0.5);
}

// The law of cosines on squared lengths: sides of 1 and 1 with a squared distance of 2 between
// their ends give a cosine of 0, a right angle. The clamp keeps rounding from handing acos a value
// just outside -1 to 1. Coinciding nodes give 0, which pulls down the sum in isConvoluted.
double CHandles::Angle(const CNode& a, const CNode& b, const CNode& c) {
    if (Near(a, b) || Near(c, b) || Near(c, a)) return 0;
    const double p = a.GetDistanceSquared(b), q = c.GetDistanceSquared(b), r = a.GetDistanceSquared(c);
    return std::acos(std::clamp((p + q - r) / (2 * std::sqrt(p) * std::sqrt(q)), -1.0, 1.0));
}

// The inner angles of a convex outline add up to a full turn. Angle never gives more than half a
// turn, so a reflex corner counts with its smaller side: inner angles of 30, 30, 60 and 240
// degrees sum to 30 + 30 + 60 + 120 = 240.
bool CHandles::isConvoluted() const {
    double sum = 0;
    for (int i = 0; i < 4; ++i) sum += Angle(corners[(i + 3) % 4], corners[i], corners[(i + 1) % 4]);
    return sum < kTwoPi;
}

// For an origin of (0, 0), a drag from (10, 0) to (20, 5) gives a factor of 2 across; down it
// stays 1, because the start has no offset on that axis. The uniform ratio compares the two
// distances, here about 2.06, and is 1 when the drag starts on the origin.
CHandles::CNode CHandles::CalculateScale(const CNode& origin, const CNode& from, const CNode& to,
                                         double* ratio) {
    const double dF = origin.GetDistance(from), tF = origin.GetAngle(from);
    const double dT = origin.GetDistance(to), tT = origin.GetAngle(to);
    // An offset of less than half a pixel across an axis scales nothing: dividing by it would
    // fling the corners away on the smallest drag of a rotated frame.
    const double denX = dF * std::cos(tF), denY = dF * std::sin(tF);
    CNode f(1, 1);
    if (std::fabs(denX) >= 0.5) f.x = dT * std::cos(tT) / denX;
    if (std::fabs(denY) >= 0.5) f.y = dT * std::sin(tT) / denY;
    if (ratio) *ratio = dF == 0 ? 1 : dT / dF;
    return f;
}

bool CHandles::ContainsPoint(Point p) const {
    const double px = p.h, py = p.v;
    int crossings = 0;
    for (int i = 0; i < 4; ++i) {
        const double x1 = corners[i].x, y1 = corners[i].y;
        const double x2 = corners[(i + 1) % 4].x, y2 = corners[(i + 1) % 4].y;
        // Each edge takes in its lower end but not its upper one, so a ray through a corner shared
        // by two edges running on downwards counts it once. Level edges are left out, which also
        // keeps the division below from being by zero.
        if (py > std::min(y1, y2) && py <= std::max(y1, y2) && px <= std::max(x1, x2) && y1 != y2 &&
            (x1 == x2 || px <= (py - y1) * (x2 - x1) / (y2 - y1) + x1))
            ++crossings;
    }
    return (crossings & 1) != 0;
}

Rect CHandles::GetInvalidationRect(Fixed zoom, const Rect* extra) const {
    long top = previousRect.top, left = previousRect.left;
    long bottom = previousRect.bottom, right = previousRect.right;
    const float z = float(zoom) / 65536.0f;
    long m = 4;
    // Handles keep their size on the screen, so zoomed out they cover more document pixels: at 50
    // percent the margin is 4 / 0.5 = 8.
    if (float(zoom) < 65536.0f && z > 0) m = long(std::ceil(4.0f / z));
    for (const CNode& c : corners) {
        const long x = ToShort(c.x), y = ToShort(c.y);
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    top -= m;
    left -= m;
    bottom += m;
    right += m;
    top = std::min(top, long(ToShort(centre.y - m)));
    left = std::min(left, long(ToShort(centre.x - m)));
    bottom = std::max(bottom, long(ToShort(centre.y + m)));
    right = std::max(right, long(ToShort(centre.x + m)));
    if (extra) {
        top = std::min(top, long(extra->top));
        left = std::min(left, long(extra->left));
        bottom = std::max(bottom, long(extra->bottom));
        right = std::max(right, long(extra->right));
    }
    return Rect{ClampShort(top), ClampShort(left), ClampShort(bottom), ClampShort(right)};
}

void CHandles::CapturePreviousRect(Fixed zoom) {
    // The inverted rectangle loses every min and max, so the area taken next is that of the
    // present outline alone and not a growing union of earlier ones.
    previousRect = Rect{32767, 32767, -32768, -32768};
    previousRect = GetInvalidationRect(zoom);
}
