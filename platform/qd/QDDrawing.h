// Drawing into the current port: pens, colours, patterns, lines and the shapes (rectangles,
// ovals, round rectangles, arcs, polygons and regions), each framed with the pen, painted with
// the pen, erased with the background, inverted or filled with a pattern. Coordinates are the
// port's local ones; everything is clipped to the port's clip and visible regions. A pixel
// belongs to a shape when its centre lies inside; lines and frames draw with the pen, a
// rectangle of pnSize hanging below and right of each point it passes.
#pragma once

#include <vector>

#include "platform/qd/QDPorts.h"

struct PenState {
    Point pnLoc;
    Point pnSize;
    short pnMode;
    Pattern pnPat;
};

void PenSize(short width, short height);
void PenMode(short mode);
void PenPat(const Pattern* pat);
// Pen 1 × 1, patCopy, black pattern.
void PenNormal();
void GetPenState(PenState* state);
void SetPenState(const PenState* state);
// Nested: the pen draws while ShowPen has balanced every HidePen.
void HidePen();
void ShowPen();
void GetPen(Point* pt);
void BackPat(const Pattern* pat);

// The old eight colours by their codes.
enum : long {
    blackColor = 33,
    whiteColor = 30,
    redColor = 205,
    greenColor = 341,
    blueColor = 409,
    cyanColor = 273,
    magentaColor = 137,
    yellowColor = 69,
};
void ForeColor(long color);
void BackColor(long color);
void RGBForeColor(const RGBColor* color);
void RGBBackColor(const RGBColor* color);
void GetForeColor(RGBColor* color);
void GetBackColor(RGBColor* color);

// The standard patterns, copied into pat, which is returned.
Pattern* GetQDGlobalsBlack(Pattern* pat);
Pattern* GetQDGlobalsWhite(Pattern* pat);
Pattern* GetQDGlobalsGray(Pattern* pat);
Pattern* GetQDGlobalsLightGray(Pattern* pat);
Pattern* GetQDGlobalsDarkGray(Pattern* pat);

void MoveTo(short h, short v);
void Move(short dh, short dv);
// Draws from the pen location to the point, both ends included, and moves the pen there.
void LineTo(short h, short v);
void Line(short dh, short dv);

void FrameRect(const Rect* r);
void PaintRect(const Rect* r);
void EraseRect(const Rect* r);
void InvertRect(const Rect* r);
void FillRect(const Rect* r, const Pattern* pat);

void FrameOval(const Rect* r);
void PaintOval(const Rect* r);
void EraseOval(const Rect* r);
void InvertOval(const Rect* r);
void FillOval(const Rect* r, const Pattern* pat);

// Corners are quarters of an oval ovalWidth wide and ovalHeight high.
void FrameRoundRect(const Rect* r, short ovalWidth, short ovalHeight);
void PaintRoundRect(const Rect* r, short ovalWidth, short ovalHeight);
void EraseRoundRect(const Rect* r, short ovalWidth, short ovalHeight);
void InvertRoundRect(const Rect* r, short ovalWidth, short ovalHeight);
void FillRoundRect(const Rect* r, short ovalWidth, short ovalHeight, const Pattern* pat);

// Wedges of the rectangle's oval. Angles are degrees clockwise from twelve o'clock, measured
// on the rectangle (45 passes through its corner); a negative arcAngle turns anticlockwise.
// FrameArc draws only the curved part.
void FrameArc(const Rect* r, short startAngle, short arcAngle);
void PaintArc(const Rect* r, short startAngle, short arcAngle);
void EraseArc(const Rect* r, short startAngle, short arcAngle);
void InvertArc(const Rect* r, short startAngle, short arcAngle);
void FillArc(const Rect* r, short startAngle, short arcAngle, const Pattern* pat);

// Polygons are recorded between OpenPoly and ClosePoly from MoveTo, LineTo and Line calls in
// the current port, which draw nothing meanwhile. Filled by the even-odd rule.
struct MacPolygon {
    short polySize = 0;  // bytes, as the toolbox counts: 10 + 4 per point
    Rect polyBBox{0, 0, 0, 0};
    std::vector<Point> polyPoints;
};
typedef MacPolygon* PolyPtr;
typedef PolyPtr* PolyHandle;

PolyHandle OpenPoly();
void ClosePoly();
void KillPoly(PolyHandle poly);  // accepts null
void OffsetPoly(PolyHandle poly, short dh, short dv);
void FramePoly(PolyHandle poly);
void PaintPoly(PolyHandle poly);
void ErasePoly(PolyHandle poly);
void InvertPoly(PolyHandle poly);
void FillPoly(PolyHandle poly, const Pattern* pat);

void FrameRgn(RgnHandle rgn);
void PaintRgn(RgnHandle rgn);
void EraseRgn(RgnHandle rgn);
void InvertRgn(RgnHandle rgn);
void FillRgn(RgnHandle rgn, const Pattern* pat);
// Shrinks the region by dh pixels at its left and right and dv at its top and bottom (grows it
// for negative values).
void InsetRgn(RgnHandle rgn, short dh, short dv);
// The pixels in exactly one of a and b.
void XorRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
// The shapes' pixels as regions (what Paint would cover, before clipping).
void OvalRgn(RgnHandle rgn, const Rect* r);
void RoundRectRgn(RgnHandle rgn, const Rect* r, short ovalWidth, short ovalHeight);
void PolyRgn(RgnHandle rgn, PolyHandle poly);

void SetCPixel(short h, short v, const RGBColor* color);
void GetCPixel(short h, short v, RGBColor* color);

// Moves the pixels inside r by (dh, dv), erases what they left and returns that in updateRgn
// (when given).
void ScrollRect(const Rect* r, short dh, short dv, RgnHandle updateRgn);
