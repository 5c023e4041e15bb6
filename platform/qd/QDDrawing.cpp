/*
 * Draws shapes into the current port by turning them into runs of pixels and then a region,
 * clipping that region, and passing its pixels one by one through a transfer mode; filled
 * rectangles go straight to a region. Frame, Paint, Erase, Invert and Fill calls share a helper
 * for each kind of shape and pass a verb, which picks the pattern and mode. The pen, pattern and
 * colour setters only store values in the port for later drawing. One open polygon is shared
 * across ports: while it is set, line calls add points to it instead of drawing. Temporary regions
 * are disposed of by hand, so a new early return must dispose of them first.
 */
#include "platform/qd/QDDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/qd/QDRects.h"
#include "platform/qd/QDSpans.h"
#include "platform/qd/QDTransfer.h"

namespace {

constexpr Pattern kBlack{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
constexpr Pattern kWhite{{0, 0, 0, 0, 0, 0, 0, 0}};
constexpr Pattern kGray{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
constexpr Pattern kLightGray{{0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22}};
constexpr Pattern kDarkGray{{0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD}};

// The polygon being recorded, or null. It is borrowed: the caller of OpenPoly holds the same
// handle and frees it with KillPoly.
PolyHandle gOpenPoly = nullptr;

// Paints the shape into the current port with the pattern in the mode.
void paint_region(RgnHandle shape, const Pattern& pat, short mode) {
    GrafPtr port = CurrentPort();
    if (!port) return;
    RgnHandle where = NewRgn();
    QDPortDrawableRegion(port, shape, where);
    const PixMap* pm = *port->portPixMap;
    const QDColours colours = QDPortColours(port);
    QDForEachPixel(pm, where, [&](int h, int v, UInt32& px) {
        // The pattern is anchored to the pixel map's top left corner, not to the shape, so shapes
        // painted side by side join without a seam. Bit 7 is the leftmost: 10 pixels from the left
        // edge gives column 2, which is bit 5.
        const int row = (v - pm->bounds.top) & 7, column = (h - pm->bounds.left) & 7;
        const bool bit = (pat.pat[row] >> (7 - column)) & 1;
        px = QDTransferBit(mode, px, bit, colours);
    });
    DisposeRgn(where);
}

void paint_spans(const QDSpans& spans, const Pattern& pat, short mode) {
    RgnHandle rgn = NewRgn();
    spans.ToRegion(rgn);
    paint_region(rgn, pat, mode);
    DisposeRgn(rgn);
}

enum Verb { kFrame, kPaint, kErase, kInvert, kFill };

// Draws a shape given as spans: filled for every verb but kFrame, whose ring the caller made.
void draw_spans(Verb verb, const QDSpans& spans, const Pattern* fill) {
    // Takes the pattern and mode from the port by verb. A hidden pen stops only framing and
    // painting; erasing, inverting and filling go on regardless. A fill without a pattern uses
    // black.
    GrafPtr port = CurrentPort();
    if (!port) return;
    switch (verb) {
        case kFrame:
        case kPaint:
            if (port->pnVis < 0) return;
            paint_spans(spans, port->pnPat, port->pnMode);
            break;
        case kErase: paint_spans(spans, port->bkPat, patCopy); break;
        case kInvert: paint_spans(spans, kBlack, patXor); break;
        case kFill: paint_spans(spans, fill ? *fill : kBlack, patCopy); break;
    }
}

Point pen_size() {
    GrafPtr port = CurrentPort();
    return port ? port->pnSize : Point{1, 1};
}

// Round rectangle: corners of an oval a_w wide and a_h high (an oval when they equal the
// rectangle's size).
QDSpans rrect_spans(const Rect& r, double a_w, double a_h) {
    QDSpans s;
    if (EmptyRect(&r)) return s;
    const double w = r.right - r.left, h = r.bottom - r.top;
    // The clamp keeps the corners within the rectangle and turns a negative size, which a thick
    // pen can give for the inner edge of a frame, into square corners.
    const double a = std::clamp(a_w, 0.0, w) / 2, b = std::clamp(a_h, 0.0, h) / 2;
    for (int v = r.top; v < r.bottom; ++v) {
        // Each row is tested at its centre. dy is how far that centre lies into the top or bottom
        // corner, as a fraction of the corner's height, and the ellipse equation turns it into an
        // inset from both sides. For a 10 by 10 oval at 0, row 0 has dy = 4.5 / 5 = 0.9 and an
        // inset of about 2.82, so the run is 3 to 7 with the right end left out: four pixels.
        const double yc = v + 0.5;
        double inset = 0;
        double dy = 0;
        if (b > 0 && yc < r.top + b) dy = (r.top + b - yc) / b;
        if (b > 0 && yc > r.bottom - b) dy = (yc - (r.bottom - b)) / b;
        if (dy >= 1) continue;
        if (dy > 0) inset = a - a * std::sqrt(1 - dy * dy);
        const int left = int(std::ceil(r.left + inset - 0.5));
        const int right = int(std::floor(r.right - inset - 0.5)) + 1;
        s.Add(v, left, right);
    }
    return s;
}

QDSpans oval_spans(const Rect& r) {
    return rrect_spans(r, r.right - r.left, r.bottom - r.top);
}

// The ring between a shape and the same shape made on the rectangle inset by the pen.
template <class Make>
QDSpans frame_of(const Rect& r, Make make) {
    // When the pen leaves no inner rectangle, nothing is subtracted and the frame comes out solid:
    // a 3 by 3 rectangle with a 2 by 2 pen is filled whole. The pen size also goes to make,
    // because a round rectangle's corners must shrink along with its sides.
    const Point pen = pen_size();
    QDSpans outer = make(r, 0, 0);
    Rect inner = r;
    InsetRect(&inner, pen.h, pen.v);
    if (!EmptyRect(&inner)) outer.Subtract(make(inner, pen.h, pen.v));
    return outer;
}

QDSpans rect_spans(const Rect& r) {
    QDSpans s;
    if (!EmptyRect(&r)) s.AddRect(r.top, r.left, r.bottom, r.right);
    return s;
}

void draw_rect(Verb verb, const Rect* r, const Pattern* fill) {
    if (!r) return;
    if (verb == kFrame) {
        draw_spans(verb, frame_of(*r, [](const Rect& q, int, int) { return rect_spans(q); }),
                   fill);
        return;
    }
    // Large rectangles skip the row-by-row form.
    GrafPtr port = CurrentPort();
    // Does the same choice of pattern and mode as draw_spans, so a change to a verb has to be made
    // in both places.
    if (!port || EmptyRect(r)) return;
    RgnHandle rgn = NewRgn();
    RectRgn(rgn, r);
    switch (verb) {
        case kPaint:
            if (port->pnVis >= 0) paint_region(rgn, port->pnPat, port->pnMode);
            break;
        case kErase: paint_region(rgn, port->bkPat, patCopy); break;
        case kInvert: paint_region(rgn, kBlack, patXor); break;
        default: paint_region(rgn, fill ? *fill : kBlack, patCopy); break;
    }
    DisposeRgn(rgn);
}

void draw_oval(Verb verb, const Rect* r, const Pattern* fill) {
    if (!r) return;
    draw_spans(verb,
               verb == kFrame ? frame_of(*r, [](const Rect& q, int, int) { return oval_spans(q); })
                              : oval_spans(*r),
               fill);
}

void draw_rrect(Verb verb, const Rect* r, short ow, short oh, const Pattern* fill) {
    if (!r) return;
    if (verb != kFrame) {
        draw_spans(verb, rrect_spans(*r, ow, oh), fill);
        return;
    }
    // The inner corner oval loses the pen size on both sides, which keeps the ring's thickness
    // even around the bend: a corner 16 wide with a pen 2 wide leaves 12.
    draw_spans(verb, frame_of(*r, [ow, oh](const Rect& q, int ph, int pv) {
                   return rrect_spans(q, ow - 2 * ph, oh - 2 * pv);
               }),
               fill);
}

// The pixels of spans whose centres lie in the wedge.
QDSpans wedge_of(const QDSpans& shape, const Rect& r, int start, int arc) {
    // Brings the angles to a start from 0 to 359 and a positive arc, so that one comparison is
    // enough below. Start 90 with arc -30 becomes start 60 with arc 30, and start -90 becomes 270.
    // A full turn or more keeps the whole shape.
    if (arc < 0) start += arc, arc = -arc;
    if (arc >= 360) return shape;
    start = ((start % 360) + 360) % 360;
    RgnHandle rgn = NewRgn();
    shape.ToRegion(rgn);
    const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    const double rx = std::max(0.5, (r.right - r.left) / 2.0);
    const double ry = std::max(0.5, (r.bottom - r.top) / 2.0);
    QDSpans out;
    for (const Rect& q : (*rgn)->rects)
        for (int v = q.top; v < q.bottom; ++v)
            for (int h = q.left; h < q.right; ++h) {
                // Dividing by the half width and half height measures the angle as if the
                // rectangle were square. The swapped arguments of atan2 put 0 at twelve o'clock
                // and make angles grow clockwise.
                const double nx = (h + 0.5 - cx) / rx, ny = (v + 0.5 - cy) / ry;
                double deg = std::atan2(nx, -ny) * 180 / M_PI;
                if (deg < 0) deg += 360;
                // The wrap carries a wedge across twelve o'clock: with start 350, a pixel at 10
                // degrees gives -340 and then 20. The end angle is left out, so wedges that meet
                // there do not share pixels, and an arc of 0 draws nothing.
                double rel = deg - start;
                if (rel < 0) rel += 360;
                if (rel < arc) out.Add(v, h, h + 1);
            }
    DisposeRgn(rgn);
    return out;
}

void draw_arc(Verb verb, const Rect* r, short start, short arc, const Pattern* fill) {
    if (!r) return;
    // The ring is made for the whole oval and cut afterwards, so a framed arc has no straight
    // sides running to the centre.
    const QDSpans shape =
        verb == kFrame ? frame_of(*r, [](const Rect& q, int, int) { return oval_spans(q); })
                       : oval_spans(*r);
    draw_spans(verb, wedge_of(shape, *r, start, arc), fill);
}

// The pen dragged along the line from a to b, both ends included.
void add_line(QDSpans& s, Point a, Point b, Point pen) {
    // Bresenham's line in whole numbers, with dy kept negative so that one error term serves all
    // directions. From (0, 0) to 3 across and 1 down it passes (0, 0), (1, 0), (2, 1) and (3, 1),
    // given as across, down. A pen without width or height adds nothing.
    if (pen.h <= 0 || pen.v <= 0) return;
    int x = a.h, y = a.v;
    const int dx = std::abs(b.h - a.h), dy = -std::abs(b.v - a.v);
    const int sx = a.h < b.h ? 1 : -1, sy = a.v < b.v ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        s.AddRect(y, x, y + pen.v, x + pen.h);
        // Tested after the stamp, so the end point is included and a line of no length still
        // leaves one pen mark.
        if (x == b.h && y == b.v) break;
        // Both tests must use the same doubled error, taken before either step changes err; a
        // diagonal step passes both.
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, x += sx;
        if (e2 <= dx) err += dx, y += sy;
    }
}

void record_point(Point p) {
    // Needs an open polygon; callers check that first.
    MacPolygon& poly = **gOpenPoly;
    poly.polyPoints.push_back(p);
}

void line_to(short h, short v) {
    GrafPtr port = CurrentPort();
    if (!port) return;
    const Point from = port->pnLoc, to{v, h};
    // The pen moves before the checks below, so its location stays right while a polygon is
    // recorded or the pen is hidden.
    port->pnLoc = to;
    if (gOpenPoly) {
        // Without a MoveTo first, the polygon starts from where the pen was.
        if ((*gOpenPoly)->polyPoints.empty()) record_point(from);
        record_point(to);
        return;
    }
    if (port->pnVis < 0) return;
    QDSpans s;
    add_line(s, from, to, port->pnSize);
    paint_spans(s, port->pnPat, port->pnMode);
}

QDSpans poly_spans(PolyHandle poly) {
    QDSpans s;
    if (!poly || !*poly) return s;
    const std::vector<Point>& pts = (*poly)->polyPoints;
    if (pts.size() < 3) return s;
    // Only rows inside the stored box are scanned, so the box must be brought up to date whenever
    // points change. Until ClosePoly does so, a new polygon has an empty box and fills nothing.
    const Rect& box = (*poly)->polyBBox;
    std::vector<double> xs;
    for (int v = box.top; v < box.bottom; ++v) {
        const double yc = v + 0.5;
        xs.clear();
        for (size_t i = 0; i < pts.size(); ++i) {
            const Point p = pts[i], q = pts[(i + 1) % pts.size()];
            // Points have whole coordinates and yc ends in a half, so no point lies on the scan
            // line. Level edges are skipped, which also keeps the division below from dividing by
            // zero. The modulo above closes the outline, so crossings come in pairs.
            if ((p.v <= yc) == (q.v <= yc)) continue;
            xs.push_back(p.h + (yc - p.v) * (q.h - p.h) / double(q.v - p.v));
        }
        std::sort(xs.begin(), xs.end());
        // Fills between the first and second crossing, the third and fourth, and so on. For the
        // triangle (0, 0), (4, 0), (0, 4), row 1 is crossed at 0 and 2.5 and gets pixels 0 and 1.
        // Rounding both ends alike gives a pixel whose centre lies exactly on a shared edge to the
        // shape on its right only.
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            s.Add(v, int(std::ceil(xs[i] - 0.5)), int(std::ceil(xs[i + 1] - 0.5)));
    }
    return s;
}

void update_poly_box(MacPolygon& poly) {
    // Three points give 22 bytes; the count stops at the largest short.
    poly.polySize = short(std::min<size_t>(32767, 10 + 4 * poly.polyPoints.size()));
    if (poly.polyPoints.empty()) {
        poly.polyBBox = {0, 0, 0, 0};
        return;
    }
    Rect b{32767, 32767, -32767, -32767};
    for (Point p : poly.polyPoints) {
        b.top = std::min(b.top, p.v);
        b.left = std::min(b.left, p.h);
        b.bottom = std::max(b.bottom, p.v);
        b.right = std::max(b.right, p.h);
    }
    poly.polyBBox = b;
}

void draw_poly(Verb verb, PolyHandle poly, const Pattern* fill) {
    if (!poly || !*poly) return;
    if (verb != kFrame) {
        draw_spans(verb, poly_spans(poly), fill);
        return;
    }
    const std::vector<Point>& pts = (*poly)->polyPoints;
    QDSpans s;
    // Only recorded segments are drawn, so the frame stays open unless the last point repeats the
    // first, while filling closes the outline by itself.
    for (size_t i = 0; i + 1 < pts.size(); ++i) add_line(s, pts[i], pts[i + 1], pen_size());
    draw_spans(verb, s, fill);
}

// Erodes (or, for negative amounts, dilates) the spans by dh across and dv down.
QDSpans inset_spans(RgnHandle rgn, int dh, int dv) {
    QDSpans src;
    src.AddRegion(rgn);
    RgnHandle tmp = NewRgn();
    src.ToRegion(tmp);
    // Horizontal first: each maximal run loses (or gains) dh at both ends.
    QDSpans across;
    for (const Rect& r : (*tmp)->rects)
        for (int v = r.top; v < r.bottom; ++v) across.Add(v, r.left + dh, r.right - dh);
    if (dv == 0) {
        DisposeRgn(tmp);
        return across;
    }
    across.ToRegion(tmp);
    QDSpans out;
    if (dv > 0) {
        // Kept where every row from v - dv to v + dv holds the pixel.
        bool first = true;
        // With dv 1, three copies moved by -1, 0 and 1 rows are intersected, so a block five rows
        // high keeps its middle three. The first copy is assigned, since intersecting with the
        // empty start would leave nothing.
        for (int k = -dv; k <= dv; ++k) {
            RgnHandle moved = NewRgn();
            CopyRgn(tmp, moved);
            OffsetRgn(moved, 0, short(k));
            QDSpans layer;
            layer.AddRegion(moved);
            DisposeRgn(moved);
            if (first)
                out = layer, first = false;
            else
                out.Intersect(layer);
        }
    } else {
        // Growing is the reverse: a pixel is kept when any of the moved copies holds it.
        for (int k = dv; k <= -dv; ++k) {
            RgnHandle moved = NewRgn();
            CopyRgn(tmp, moved);
            OffsetRgn(moved, 0, short(k));
            out.AddRegion(moved);
            DisposeRgn(moved);
        }
    }
    DisposeRgn(tmp);
    return out;
}

void draw_rgn(Verb verb, RgnHandle rgn, const Pattern* fill) {
    if (!rgn || !*rgn) return;
    QDSpans s;
    s.AddRegion(rgn);
    if (verb == kFrame) {
        const Point pen = pen_size();
        // The ring lies inside the region's own outline: what the inset by the pen size takes away
        // is what gets drawn.
        s.Subtract(inset_spans(rgn, pen.h, pen.v));
    }
    draw_spans(verb, s, fill);
}

void set_colour(RGBColor& slot, long code) {
    UInt32 rgb = 0;
    // Codes not listed, like blackColor itself, give black.
    switch (code) {
        case whiteColor: rgb = 0xFFFFFF; break;
        case redColor: rgb = 0xDD0806; break;
        case greenColor: rgb = 0x1FB714; break;
        case blueColor: rgb = 0x0000D4; break;
        case cyanColor: rgb = 0x02ABEA; break;
        case magentaColor: rgb = 0xF20884; break;
        case yellowColor: rgb = 0xFCF305; break;
        default: rgb = 0; break;
    }
    slot = QDColour48(rgb);
}

}  // namespace

void PenSize(short width, short height) {
    // Point holds the vertical value first, so height comes before width.
    if (GrafPtr p = CurrentPort()) p->pnSize = Point{height, width};
}
void PenMode(short mode) {
    if (GrafPtr p = CurrentPort()) p->pnMode = mode;
}
void PenPat(const Pattern* pat) {
    if (GrafPtr p = CurrentPort(); p && pat) p->pnPat = *pat;
}
void PenNormal() {
    // Leaves the pen's location and its hide count as they were.
    if (GrafPtr p = CurrentPort()) {
        p->pnSize = Point{1, 1};
        p->pnMode = patCopy;
        p->pnPat = kBlack;
    }
}
void GetPenState(PenState* state) {
    // The hide count is not part of the state, so restoring a saved state does not show a hidden
    // pen.
    if (GrafPtr p = CurrentPort(); p && state)
        *state = PenState{p->pnLoc, p->pnSize, p->pnMode, p->pnPat};
}
void SetPenState(const PenState* state) {
    if (GrafPtr p = CurrentPort(); p && state) {
        p->pnLoc = state->pnLoc;
        p->pnSize = state->pnSize;
        p->pnMode = state->pnMode;
        p->pnPat = state->pnPat;
    }
}
void HidePen() {
    if (GrafPtr p = CurrentPort()) --p->pnVis;
}
void ShowPen() {
    if (GrafPtr p = CurrentPort()) ++p->pnVis;
}
void GetPen(Point* pt) {
    if (GrafPtr p = CurrentPort(); p && pt) *pt = p->pnLoc;
}
void BackPat(const Pattern* pat) {
    if (GrafPtr p = CurrentPort(); p && pat) p->bkPat = *pat;
}

void ForeColor(long color) {
    if (GrafPtr p = CurrentPort()) set_colour(p->rgbFgColor, color);
}
void BackColor(long color) {
    if (GrafPtr p = CurrentPort()) set_colour(p->rgbBkColor, color);
}
void RGBForeColor(const RGBColor* color) {
    if (GrafPtr p = CurrentPort(); p && color) p->rgbFgColor = *color;
}
void RGBBackColor(const RGBColor* color) {
    if (GrafPtr p = CurrentPort(); p && color) p->rgbBkColor = *color;
}
void GetForeColor(RGBColor* color) {
    if (!color) return;
    GrafPtr p = CurrentPort();
    *color = p ? p->rgbFgColor : RGBColor{0, 0, 0};
}
void GetBackColor(RGBColor* color) {
    if (!color) return;
    GrafPtr p = CurrentPort();
    *color = p ? p->rgbBkColor : RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
}

Pattern* GetQDGlobalsBlack(Pattern* pat) { return &(*pat = kBlack); }
Pattern* GetQDGlobalsWhite(Pattern* pat) { return &(*pat = kWhite); }
Pattern* GetQDGlobalsGray(Pattern* pat) { return &(*pat = kGray); }
Pattern* GetQDGlobalsLightGray(Pattern* pat) { return &(*pat = kLightGray); }
Pattern* GetQDGlobalsDarkGray(Pattern* pat) { return &(*pat = kDarkGray); }

void MoveTo(short h, short v) {
    GrafPtr port = CurrentPort();
    if (!port) return;
    port->pnLoc = Point{v, h};
    // Only a polygon's first point comes from MoveTo; later calls move the pen without recording.
    if (gOpenPoly && (*gOpenPoly)->polyPoints.empty()) record_point(port->pnLoc);
}
void Move(short dh, short dv) {
    if (GrafPtr p = CurrentPort()) MoveTo(short(p->pnLoc.h + dh), short(p->pnLoc.v + dv));
}
void LineTo(short h, short v) { line_to(h, v); }
void Line(short dh, short dv) {
    if (GrafPtr p = CurrentPort()) line_to(short(p->pnLoc.h + dh), short(p->pnLoc.v + dv));
}

void FrameRect(const Rect* r) { draw_rect(kFrame, r, nullptr); }
void PaintRect(const Rect* r) { draw_rect(kPaint, r, nullptr); }
void EraseRect(const Rect* r) { draw_rect(kErase, r, nullptr); }
void InvertRect(const Rect* r) { draw_rect(kInvert, r, nullptr); }
void FillRect(const Rect* r, const Pattern* pat) { draw_rect(kFill, r, pat); }

void FrameOval(const Rect* r) { draw_oval(kFrame, r, nullptr); }
void PaintOval(const Rect* r) { draw_oval(kPaint, r, nullptr); }
void EraseOval(const Rect* r) { draw_oval(kErase, r, nullptr); }
void InvertOval(const Rect* r) { draw_oval(kInvert, r, nullptr); }
void FillOval(const Rect* r, const Pattern* pat) { draw_oval(kFill, r, pat); }

void FrameRoundRect(const Rect* r, short w, short h) { draw_rrect(kFrame, r, w, h, nullptr); }
void PaintRoundRect(const Rect* r, short w, short h) { draw_rrect(kPaint, r, w, h, nullptr); }
void EraseRoundRect(const Rect* r, short w, short h) { draw_rrect(kErase, r, w, h, nullptr); }
void InvertRoundRect(const Rect* r, short w, short h) { draw_rrect(kInvert, r, w, h, nullptr); }
void FillRoundRect(const Rect* r, short w, short h, const Pattern* pat) {
    draw_rrect(kFill, r, w, h, pat);
}

void FrameArc(const Rect* r, short s, short a) { draw_arc(kFrame, r, s, a, nullptr); }
void PaintArc(const Rect* r, short s, short a) { draw_arc(kPaint, r, s, a, nullptr); }
void EraseArc(const Rect* r, short s, short a) { draw_arc(kErase, r, s, a, nullptr); }
void InvertArc(const Rect* r, short s, short a) { draw_arc(kInvert, r, s, a, nullptr); }
void FillArc(const Rect* r, short s, short a, const Pattern* pat) { draw_arc(kFill, r, s, a, pat); }

PolyHandle OpenPoly() {
    // One polygon can be open at a time; an earlier one is finished here, not freed, and its
    // handle stays good for its owner.
    if (gOpenPoly) ClosePoly();
    gOpenPoly = new PolyPtr(new MacPolygon);
    return gOpenPoly;
}

void ClosePoly() {
    if (!gOpenPoly) return;
    // Must come before the handle is cleared, as filling depends on the box.
    update_poly_box(**gOpenPoly);
    gOpenPoly = nullptr;
}

void KillPoly(PolyHandle poly) {
    if (!poly) return;
    // Stops recording first, or the next LineTo would write into freed memory.
    if (poly == gOpenPoly) gOpenPoly = nullptr;
    delete *poly;
    delete poly;
}

void OffsetPoly(PolyHandle poly, short dh, short dv) {
    if (!poly || !*poly) return;
    for (Point& p : (*poly)->polyPoints) p.h = short(p.h + dh), p.v = short(p.v + dv);
    update_poly_box(**poly);
}

void FramePoly(PolyHandle poly) { draw_poly(kFrame, poly, nullptr); }
void PaintPoly(PolyHandle poly) { draw_poly(kPaint, poly, nullptr); }
void ErasePoly(PolyHandle poly) { draw_poly(kErase, poly, nullptr); }
void InvertPoly(PolyHandle poly) { draw_poly(kInvert, poly, nullptr); }
void FillPoly(PolyHandle poly, const Pattern* pat) { draw_poly(kFill, poly, pat); }

void FrameRgn(RgnHandle rgn) { draw_rgn(kFrame, rgn, nullptr); }
void PaintRgn(RgnHandle rgn) { draw_rgn(kPaint, rgn, nullptr); }
void EraseRgn(RgnHandle rgn) { draw_rgn(kErase, rgn, nullptr); }
void InvertRgn(RgnHandle rgn) { draw_rgn(kInvert, rgn, nullptr); }
void FillRgn(RgnHandle rgn, const Pattern* pat) { draw_rgn(kFill, rgn, pat); }

void InsetRgn(RgnHandle rgn, short dh, short dv) {
    if (!rgn || !*rgn) return;
    // The result is complete before it is written back, so reading and replacing the same region
    // does not clash.
    inset_spans(rgn, dh, dv).ToRegion(rgn);
}

void XorRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
    // Both differences are finished before dst is written, so dst may be a or b.
    RgnHandle ab = NewRgn(), ba = NewRgn();
    DiffRgn(a, b, ab);
    DiffRgn(b, a, ba);
    UnionRgn(ab, ba, dst);
    DisposeRgn(ab);
    DisposeRgn(ba);
}

// Here and in RoundRectRgn r must not be null, unlike in the drawing calls, which ignore a null
// rectangle.
void OvalRgn(RgnHandle rgn, const Rect* r) { oval_spans(*r).ToRegion(rgn); }
void RoundRectRgn(RgnHandle rgn, const Rect* r, short w, short h) {
    rrect_spans(*r, w, h).ToRegion(rgn);
}
void PolyRgn(RgnHandle rgn, PolyHandle poly) { poly_spans(poly).ToRegion(rgn); }

void SetCPixel(short h, short v, const RGBColor* color) {
    GrafPtr port = CurrentPort();
    if (!port || !color) return;
    // Goes through a region of one pixel so that clipping applies as it does to shapes. The pen's
    // pattern and mode play no part, and the pixel's top byte is kept.
    RgnHandle px = NewRgn();
    SetRectRgn(px, h, v, short(h + 1), short(v + 1));
    RgnHandle where = NewRgn();
    QDPortDrawableRegion(port, px, where);
    const UInt32 rgb = QDColour24(*color);
    QDForEachPixel(*port->portPixMap, where,
                   [rgb](int, int, UInt32& p) { p = (p & 0xFF000000u) | rgb; });
    DisposeRgn(where);
    DisposeRgn(px);
}

void GetCPixel(short h, short v, RGBColor* color) {
    GrafPtr port = CurrentPort();
    // Reads without regard to the clip region; with no port or pixel map the colour is made from
    // 0.
    if (!color) return;
    *color = QDColour48(port && port->portPixMap ? GetPixel32(*port->portPixMap, h, v) : 0);
}

void ScrollRect(const Rect* r, short dh, short dv, RgnHandle updateRgn) {
    GrafPtr port = CurrentPort();
    // Emptied first, so that a call that returns early reports nothing to redraw.
    if (updateRgn) SetEmptyRgn(updateRgn);
    if (!port || !r || EmptyRect(r) || !port->portPixMap) return;
    RgnHandle area = NewRgn();
    RectRgn(area, r);
    RgnHandle where = NewRgn();
    QDPortDrawableRegion(port, area, where);
    const PixMap* pm = *port->portPixMap;
    // Reads every pixel before any is written, so overlapping moves are safe.
    std::vector<UInt32> before;
    const int w = r->right - r->left;
    // Indexed from r's corner, not from the clipped area. Entries outside the clipped area stay 0
    // and are not read back.
    before.resize(size_t(w) * size_t(r->bottom - r->top));
    for (const Rect& q : (*where)->rects)
        for (int v = q.top; v < q.bottom; ++v)
            for (int h = q.left; h < q.right; ++h)
                before[size_t(v - r->top) * size_t(w) + size_t(h - r->left)] =
                    QDPixelRow(pm, v)[h - pm->bounds.left];
    RgnHandle moved = NewRgn();
    CopyRgn(where, moved);
    OffsetRgn(moved, dh, dv);
    // Keeps only places whose old and new positions are both drawable, so each lookup below finds
    // a saved pixel. With r from 0 to 10 across and dh 3, moved covers 3 to 10 and pixel 3 takes
    // its value from pixel 0.
    SectRgn(moved, where, moved);
    QDForEachPixel(pm, moved, [&](int h, int v, UInt32& p) {
        p = before[size_t(v - dv - r->top) * size_t(w) + size_t(h - dh - r->left)];
    });
    RgnHandle vacated = NewRgn();
    // Everything drawable that received no pixel: 0 to 3 in that example, places whose source was
    // clipped away, and the whole area when the move is larger than r.
    DiffRgn(where, moved, vacated);
    paint_region(vacated, port->bkPat, patCopy);
    if (updateRgn) CopyRgn(vacated, updateRgn);
    DisposeRgn(vacated);
    DisposeRgn(moved);
    DisposeRgn(where);
    DisposeRgn(area);
}
