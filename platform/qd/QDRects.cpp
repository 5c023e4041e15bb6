/*
 * Does rectangle and point arithmetic on 16-bit coordinates. SectRect and UnionRect build their
 * answer in a local before storing it, so the destination may be one of the sources. Sums are cast
 * back to short, and apart from EmptyRect and SectRect the calls follow their pointers without
 * testing for null.
 */
#include "platform/qd/QDRects.h"

Boolean EmptyRect(const Rect* r) { return !r || r->bottom <= r->top || r->right <= r->left; }

Boolean SectRect(const Rect* a, const Rect* b, Rect* dst) {
    Rect out{0, 0, 0, 0};
    if (a && b) {
        out.top = a->top > b->top ? a->top : b->top;
        out.left = a->left > b->left ? a->left : b->left;
        out.bottom = a->bottom < b->bottom ? a->bottom : b->bottom;
        out.right = a->right < b->right ? a->right : b->right;
        // Rectangles that only touch count as disjoint: a right edge of 10 against a left edge of
        // 10 leaves no width. Zeroing keeps inverted edges out of dst.
        if (EmptyRect(&out)) out = Rect{0, 0, 0, 0};
    }
    if (dst) *dst = out;
    return !EmptyRect(&out);
}

void SetRect(Rect* r, short left, short top, short right, short bottom) {
    *r = Rect{top, left, bottom, right};
}

void OffsetRect(Rect* r, short dh, short dv) {
    r->left = short(r->left + dh);
    r->right = short(r->right + dh);
    r->top = short(r->top + dv);
    r->bottom = short(r->bottom + dv);
}

void InsetRect(Rect* r, short dh, short dv) {
    // Insetting 0..10 by 5 leaves 5..5, which counts as empty, so all four edges become 0 even if
    // the other direction still had room.
    Rect out{short(r->top + dv), short(r->left + dh), short(r->bottom - dv), short(r->right - dh)};
    *r = EmptyRect(&out) ? Rect{0, 0, 0, 0} : out;
}

void UnionRect(const Rect* a, const Rect* b, Rect* dst) {
    Rect out{a->top < b->top ? a->top : b->top, a->left < b->left ? a->left : b->left,
             a->bottom > b->bottom ? a->bottom : b->bottom,
             a->right > b->right ? a->right : b->right};
    *dst = out;
}

Boolean PtInRect(Point p, const Rect* r) {
    return p.h >= r->left && p.h < r->right && p.v >= r->top && p.v < r->bottom;
}

Boolean EqualRect(const Rect* a, const Rect* b) {
    return a->top == b->top && a->left == b->left && a->bottom == b->bottom &&
           a->right == b->right;
}

void Pt2Rect(Point a, Point b, Rect* dst) {
    *dst = Rect{a.v < b.v ? a.v : b.v, a.h < b.h ? a.h : b.h, a.v > b.v ? a.v : b.v,
                a.h > b.h ? a.h : b.h};
}

void SetPt(Point* p, short h, short v) {
    p->h = h;
    p->v = v;
}

Boolean EqualPt(Point a, Point b) { return a.h == b.h && a.v == b.v; }

void AddPt(Point src, Point* dst) {
    dst->h = short(dst->h + src.h);
    dst->v = short(dst->v + src.v);
}

void SubPt(Point src, Point* dst) {
    dst->h = short(dst->h - src.h);
    dst->v = short(dst->v - src.v);
}
