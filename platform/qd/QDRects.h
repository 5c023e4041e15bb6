// Rectangle arithmetic of the drawing toolbox on 16-bit rectangles (bottom and right exclusive).
#pragma once

#include "platform/core/MacTypes.h"

// The intersection of a and b into dst (which may be either); an empty intersection gives the
// rectangle 0, 0, 0, 0 and false.
Boolean SectRect(const Rect* a, const Rect* b, Rect* dst);
Boolean EmptyRect(const Rect* r);

void SetRect(Rect* r, short left, short top, short right, short bottom);
void OffsetRect(Rect* r, short dh, short dv);
// Moves every edge inward by dh and dv (outward when negative); a rectangle that would turn
// inside out becomes 0, 0, 0, 0.
void InsetRect(Rect* r, short dh, short dv);
// The smallest rectangle holding both, into dst (which may be either).
void UnionRect(const Rect* a, const Rect* b, Rect* dst);
// The pixel below and right of the point lies in the rectangle.
Boolean PtInRect(Point p, const Rect* r);
Boolean EqualRect(const Rect* a, const Rect* b);
// The rectangle whose corners are the two points, in either order.
void Pt2Rect(Point a, Point b, Rect* dst);

void SetPt(Point* p, short h, short v);
Boolean EqualPt(Point a, Point b);
void AddPt(Point src, Point* dst);
void SubPt(Point src, Point* dst);
