/*
 * Computes on rectangles and affine transforms as plain values, taken and returned by copy, so the
 * only data shared between calls is constant. The edge getters standardize their argument first,
 * and intersection, union and the point test are built on those getters, so they accept rectangles
 * with negative sizes. Transforms treat a point as a row vector, and translating, scaling or
 * rotating an existing transform goes through the one matrix product in CGAffineTransformConcat.
 */
#include "platform/cg/CGGeometry.h"

#include <algorithm>
#include <cmath>

const CGRect CGRectZero{{0, 0}, {0, 0}};
const CGPoint CGPointZero{0, 0};
const CGAffineTransform CGAffineTransformIdentity{1, 0, 0, 1, 0, 0};

CGPoint CGPointMake(CGFloat x, CGFloat y) { return CGPoint{x, y}; }
CGSize CGSizeMake(CGFloat width, CGFloat height) { return CGSize{width, height}; }
CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height) {
    return CGRect{{x, y}, {width, height}};
}

CGRect CGRectStandardize(CGRect r) {
    // The origin must move while the width is still negative: x 10 with width -4 becomes x 6 with
    // width 4.
    if (r.size.width < 0) r.origin.x += r.size.width, r.size.width = -r.size.width;
    if (r.size.height < 0) r.origin.y += r.size.height, r.size.height = -r.size.height;
    return r;
}

CGFloat CGRectGetMinX(CGRect r) { return CGRectStandardize(r).origin.x; }
CGFloat CGRectGetMinY(CGRect r) { return CGRectStandardize(r).origin.y; }
CGFloat CGRectGetMaxX(CGRect r) {
    r = CGRectStandardize(r);
    return r.origin.x + r.size.width;
}
CGFloat CGRectGetMaxY(CGRect r) {
    r = CGRectStandardize(r);
    return r.origin.y + r.size.height;
}
CGFloat CGRectGetMidX(CGRect r) { return (CGRectGetMinX(r) + CGRectGetMaxX(r)) / 2; }
CGFloat CGRectGetMidY(CGRect r) { return (CGRectGetMinY(r) + CGRectGetMaxY(r)) / 2; }
CGFloat CGRectGetWidth(CGRect r) { return std::fabs(r.size.width); }
CGFloat CGRectGetHeight(CGRect r) { return std::fabs(r.size.height); }

CGRect CGRectInset(CGRect r, CGFloat dx, CGFloat dy) {
    r = CGRectStandardize(r);
    r.origin.x += dx;
    r.origin.y += dy;
    r.size.width -= 2 * dx;
    r.size.height -= 2 * dy;
    // An inset larger than half the size would leave a negative size, which the getters would read
    // as a flipped rectangle. Width 10 inset by 6 gives -2, hence CGRectZero; inset by 5 gives
    // width 0 and keeps its origin.
    if (r.size.width < 0 || r.size.height < 0) return CGRectZero;
    return r;
}

CGRect CGRectOffset(CGRect r, CGFloat dx, CGFloat dy) {
    r.origin.x += dx;
    r.origin.y += dy;
    return r;
}

CGRect CGRectIntersection(CGRect a, CGRect b) {
    const CGFloat l = std::max(CGRectGetMinX(a), CGRectGetMinX(b));
    const CGFloat t = std::max(CGRectGetMinY(a), CGRectGetMinY(b));
    const CGFloat r = std::min(CGRectGetMaxX(a), CGRectGetMaxX(b));
    const CGFloat bt = std::min(CGRectGetMaxY(a), CGRectGetMaxY(b));
    // Rectangles that merely touch do not intersect: spans 0 to 10 and 10 to 20 give l = r = 10.
    if (r <= l || bt <= t) return CGRectZero;
    return CGRectMake(l, t, r - l, bt - t);
}

CGRect CGRectUnion(CGRect a, CGRect b) {
    // Empty rectangles are left out, otherwise CGRectZero would stretch the union to the point 0,
    // 0.
    if (CGRectIsEmpty(a)) return CGRectStandardize(b);
    if (CGRectIsEmpty(b)) return CGRectStandardize(a);
    const CGFloat l = std::min(CGRectGetMinX(a), CGRectGetMinX(b));
    const CGFloat t = std::min(CGRectGetMinY(a), CGRectGetMinY(b));
    const CGFloat r = std::max(CGRectGetMaxX(a), CGRectGetMaxX(b));
    const CGFloat bt = std::max(CGRectGetMaxY(a), CGRectGetMaxY(b));
    return CGRectMake(l, t, r - l, bt - t);
}

// A negative size is not empty, since it still covers an area once standardized.
bool CGRectIsEmpty(CGRect r) { return r.size.width == 0 || r.size.height == 0; }

// The minimum edges are inside and the maximum edges outside, so a point on the border between two
// adjoining rectangles belongs to just one of them.
bool CGRectContainsPoint(CGRect r, CGPoint p) {
    return p.x >= CGRectGetMinX(r) && p.x < CGRectGetMaxX(r) && p.y >= CGRectGetMinY(r) &&
           p.y < CGRectGetMaxY(r);
}

bool CGRectEqualToRect(CGRect a, CGRect b) {
    a = CGRectStandardize(a);
    b = CGRectStandardize(b);
    return a.origin.x == b.origin.x && a.origin.y == b.origin.y &&
           a.size.width == b.size.width && a.size.height == b.size.height;
}

CGAffineTransform CGAffineTransformMake(CGFloat a, CGFloat b, CGFloat c, CGFloat d, CGFloat tx,
                                        CGFloat ty) {
    return CGAffineTransform{a, b, c, d, tx, ty};
}
CGAffineTransform CGAffineTransformMakeTranslation(CGFloat tx, CGFloat ty) {
    return CGAffineTransform{1, 0, 0, 1, tx, ty};
}
CGAffineTransform CGAffineTransformMakeScale(CGFloat sx, CGFloat sy) {
    return CGAffineTransform{sx, 0, 0, sy, 0, 0};
}
CGAffineTransform CGAffineTransformMakeRotation(CGFloat radians) {
    const CGFloat c = std::cos(radians), s = std::sin(radians);
    // A quarter turn takes (1, 0) to (0, 1), apart from rounding.
    return CGAffineTransform{c, s, -s, c, 0, 0};
}

CGAffineTransform CGAffineTransformConcat(CGAffineTransform t1, CGAffineTransform t2) {
    // The offset of t1 passes through t2's matrix before t2's own offset is added, so order
    // matters: moving by 5 and then doubling gives tx 10, doubling and then moving gives tx 5.
    return CGAffineTransform{t1.a * t2.a + t1.b * t2.c,       t1.a * t2.b + t1.b * t2.d,
                             t1.c * t2.a + t1.d * t2.c,       t1.c * t2.b + t1.d * t2.d,
                             t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}
CGAffineTransform CGAffineTransformTranslate(CGAffineTransform t, CGFloat tx, CGFloat ty) {
    return CGAffineTransformConcat(CGAffineTransformMakeTranslation(tx, ty), t);
}
CGAffineTransform CGAffineTransformScale(CGAffineTransform t, CGFloat sx, CGFloat sy) {
    return CGAffineTransformConcat(CGAffineTransformMakeScale(sx, sy), t);
}
CGAffineTransform CGAffineTransformRotate(CGAffineTransform t, CGFloat radians) {
    return CGAffineTransformConcat(CGAffineTransformMakeRotation(radians), t);
}

CGAffineTransform CGAffineTransformInvert(CGAffineTransform t) {
    const CGFloat det = t.a * t.d - t.b * t.c;
    // Only a determinant of exactly zero is refused; a tiny one still divides and yields very
    // large entries.
    if (det == 0) return t;
    // For scale 2 with tx 10, det is 4, a becomes 0.5 and tx becomes -5, which takes 16 back to 3.
    return CGAffineTransform{t.d / det,  -t.b / det, -t.c / det, t.a / det,
                             (t.c * t.ty - t.d * t.tx) / det, (t.b * t.tx - t.a * t.ty) / det};
}

bool CGAffineTransformIsIdentity(CGAffineTransform t) {
    return t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1 && t.tx == 0 && t.ty == 0;
}

CGPoint CGPointApplyAffineTransform(CGPoint p, CGAffineTransform t) {
    return CGPoint{t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}

CGRect CGRectApplyAffineTransform(CGRect r, CGAffineTransform t) {
    r = CGRectStandardize(r);
    const CGPoint corners[4] = {
        CGPointApplyAffineTransform(r.origin, t),
        CGPointApplyAffineTransform(CGPointMake(r.origin.x + r.size.width, r.origin.y), t),
        CGPointApplyAffineTransform(CGPointMake(r.origin.x, r.origin.y + r.size.height), t),
        CGPointApplyAffineTransform(
            CGPointMake(r.origin.x + r.size.width, r.origin.y + r.size.height), t)};
    // The bounds start from a real corner, because starting from zero would force the origin into
    // the box. All four corners are needed, as a rotation can make any of them the extreme: a 4 by
    // 2 rectangle at the origin, turned a quarter, spans x -2 to 0 and y 0 to 4.
    CGFloat l = corners[0].x, tp = corners[0].y, rt = l, b = tp;
    for (const CGPoint& p : corners) {
        l = std::min(l, p.x);
        rt = std::max(rt, p.x);
        tp = std::min(tp, p.y);
        b = std::max(b, p.y);
    }
    return CGRectMake(l, tp, rt - l, b - tp);
}
