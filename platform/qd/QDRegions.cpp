/*
 * Holds a region as a list of disjoint rectangles plus their bounding box, and does set arithmetic
 * on it by cutting rectangles against each other. Union, difference and equality all rest on
 * difference, which applies subtract once for each cutting rectangle. The set operations build a
 * new list before swapping it into dst, which is why dst may be a source. Whoever changes the list
 * must refresh the bounds afterwards; CopyRgn takes both over together.
 */
#include "platform/qd/QDRegions.h"

#include <algorithm>

#include "platform/qd/QDRects.h"

namespace {

bool rect_empty(const Rect& r) { return r.left >= r.right || r.top >= r.bottom; }

void recompute_bounds(MacRegion& g) {
    if (g.rects.empty()) {
        g.bounds = {0, 0, 0, 0};
        return;
    }
    // Starts from a real rectangle, not from zeros, which would stretch the bounds of a region at
    // 50..60 back to 0.
    Rect b = g.rects.front();
    for (const Rect& r : g.rects) {
        b.top = std::min(b.top, r.top);
        b.left = std::min(b.left, r.left);
        b.bottom = std::max(b.bottom, r.bottom);
        b.right = std::max(b.right, r.right);
    }
    g.bounds = b;
}

// The parts of a that b does not cover: at most four rectangles.
void subtract(const Rect& a, const Rect& b, std::vector<Rect>& out) {
    Rect s;
    if (!SectRect(&a, &b, &s)) {
        out.push_back(a);
        return;
    }
    // The strips above and below take a's full width and the side pieces only the rows of s, so no
    // two pieces overlap. Cutting 3..7 square out of 0..10 square gives rows 0..3 and 7..10 at
    // full width, then columns 0..3 and 7..10 of rows 3..7.
    if (a.top < s.top) out.push_back({a.top, a.left, s.top, a.right});
    if (s.bottom < a.bottom) out.push_back({s.bottom, a.left, a.bottom, a.right});
    if (a.left < s.left) out.push_back({s.top, a.left, s.bottom, s.left});
    if (s.right < a.right) out.push_back({s.top, s.right, s.bottom, a.right});
}

// Each cut works on what the earlier cuts left, so the result stays disjoint if a was, and it is
// empty exactly when b covers all of a.
std::vector<Rect> difference(const std::vector<Rect>& a, const std::vector<Rect>& b) {
    std::vector<Rect> cur = a;
    for (const Rect& cut : b) {
        std::vector<Rect> next;
        for (const Rect& r : cur) subtract(r, cut, next);
        cur.swap(next);
    }
    return cur;
}

}  // namespace

RgnHandle NewRgn() { return new RgnPtr(new MacRegion); }

void DisposeRgn(RgnHandle rgn) {
    if (!rgn) return;
    // NewRgn makes two allocations, the region and the pointer to it, so both are deleted, the
    // inner one first.
    delete *rgn;
    delete rgn;
}

void SetEmptyRgn(RgnHandle rgn) {
    (*rgn)->rects.clear();
    recompute_bounds(**rgn);
}

void RectRgn(RgnHandle rgn, const Rect* r) {
    (*rgn)->rects.clear();
    if (!rect_empty(*r)) (*rgn)->rects.push_back(*r);
    recompute_bounds(**rgn);
}

void SetRectRgn(RgnHandle rgn, short left, short top, short right, short bottom) {
    Rect r{top, left, bottom, right};
    RectRgn(rgn, &r);
}

void CopyRgn(RgnHandle src, RgnHandle dst) {
    if (src != dst) **dst = **src;
}

void UnionRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
    std::vector<Rect> out = (*a)->rects;
    // Only the part of b outside a is appended. Joining the two lists directly would store shared
    // pixels twice, and RegionArea would count them twice.
    std::vector<Rect> extra = difference((*b)->rects, (*a)->rects);
    out.insert(out.end(), extra.begin(), extra.end());
    (*dst)->rects.swap(out);
    recompute_bounds(**dst);
}

void SectRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
    // Pieces from different pairs cannot overlap, because the rectangles within each source are
    // disjoint.
    std::vector<Rect> out;
    for (const Rect& ra : (*a)->rects)
        for (const Rect& rb : (*b)->rects) {
            Rect s;
            if (SectRect(&ra, &rb, &s)) out.push_back(s);
        }
    (*dst)->rects.swap(out);
    recompute_bounds(**dst);
}

void DiffRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
    std::vector<Rect> out = difference((*a)->rects, (*b)->rects);
    (*dst)->rects.swap(out);
    recompute_bounds(**dst);
}

void OffsetRgn(RgnHandle rgn, short dh, short dv) {
    for (Rect& r : (*rgn)->rects) {
        r.left = short(r.left + dh);
        r.right = short(r.right + dh);
        r.top = short(r.top + dv);
        r.bottom = short(r.bottom + dv);
    }
    recompute_bounds(**rgn);
}

Boolean EmptyRgn(RgnHandle rgn) { return (*rgn)->rects.empty(); }

Boolean PtInRgn(Point p, RgnHandle rgn) {
    for (const Rect& r : (*rgn)->rects)
        if (p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom) return true;
    return false;
}

Boolean RectInRgn(const Rect* r, RgnHandle rgn) {
    for (const Rect& q : (*rgn)->rects) {
        Rect s;
        if (SectRect(r, &q, &s)) return true;
    }
    return false;
}

// The same pixels may be cut into different rectangles, so the lists are not compared. Two regions
// are equal when neither has a pixel outside the other.
Boolean EqualRgn(RgnHandle a, RgnHandle b) {
    return difference((*a)->rects, (*b)->rects).empty() &&
           difference((*b)->rects, (*a)->rects).empty();
}

Rect* GetRegionBounds(RgnHandle rgn, Rect* bounds) {
    *bounds = (*rgn)->bounds;
    return bounds;
}

long RegionArea(RgnHandle rgn) {
    long n = 0;
    for (const Rect& r : (*rgn)->rects) n += long(r.right - r.left) * (r.bottom - r.top);
    return n;
}
