/*
 * Shows the brush head in an overlay window, one frame at a time. Clear opens a drawing context
 * and wipes the square, the drawing calls stroke or fill in it, and Update moves the window, then
 * flushes and closes the context. With no context open, the drawing calls do nothing.
 */
#include "brushes/deformable/CMacGhostWindow.h"

#include <algorithm>
#include <cmath>
#include <vector>

CMacGhostWindow* g_pGhostWindow = nullptr;

int CMacGhostWindow::Initialize(int size) {
    // Releases the window of an earlier Initialize before the handle is overwritten.
    Terminate();
    // Rect holds shorts, so 32767 is the largest side that fits.
    size = std::clamp(size, 1, 32767);
    const Rect bounds{0, 0, short(size), short(size)};
    if (CreateNewWindow(kOverlayWindowClass, kWindowIgnoreClicksAttribute, &bounds, &fWindow) !=
        noErr)
        fWindow = nullptr;
    // Shown by the first Update, at the pen: not at the screen's corner before the first point.
    if (fWindow) {
        SetWindowAlpha(fWindow, 1.0);
        MoveWindow(fWindow, 0, 0, true);
    }
    fX = fY = 0;
    fWidth = fHeight = size;
    fCentreX = fCentreY = size / 2;
    return 0;
}

void CMacGhostWindow::Clear() {
    // A second Clear before Update returns here, keeping the open context and what is already
    // drawn in it.
    if (!fWindow || fContext) return;
    if (QDBeginCGContext(GetWindowPort(fWindow), &fContext) != noErr) {
        fContext = nullptr;
        return;
    }
    CGContextClearRect(fContext, CGRectMake(0, 0, fWidth, fHeight));
}

void CMacGhostWindow::Update(int x, int y) {
    fX = x;
    fY = y;
    if (!fWindow) return;
    MoveWindow(fWindow, short(x), short(y), true);
    if (!IsWindowVisible(fWindow)) ShowWindow(fWindow);
    // The context must be flushed and ended before the port is flushed below, or this frame's
    // drawing may not be in the port yet.
    if (fContext) {
        CGContextFlush(fContext);
        QDEndCGContext(GetWindowPort(fWindow), &fContext);
        fContext = nullptr;
    }
    // The screen shows a window's port only as far as it is flushed: without this the head
    // drawn would never reach it.
    QDFlushPortBuffer(GetWindowPort(fWindow), nullptr);
}

void CMacGhostWindow::Segment(CGPoint a, CGPoint b, const float* outer, float outerWidth,
                              const float* inner, float innerWidth) {
    if (!fContext) return;
    const CGPoint p[2] = {CGPointMake(a.x + fCentreX, a.y + fCentreY),
                          CGPointMake(b.x + fCentreX, b.y + fCentreY)};
    // The wide stroke goes first and the narrow one covers its middle: widths 5 and 3 leave a rim
    // of one pixel on each side.
    CGContextSetRGBStrokeColor(fContext, outer[0], outer[1], outer[2], outer[3]);
    CGContextSetLineWidth(fContext, outerWidth);
    CGContextStrokeLineSegments(fContext, p, 2);
    if (!inner) return;
    CGContextSetRGBStrokeColor(fContext, inner[0], inner[1], inner[2], inner[3]);
    CGContextSetLineWidth(fContext, innerWidth);
    CGContextStrokeLineSegments(fContext, p, 2);
}

void CMacGhostWindow::DrawHandle(CGPoint a, CGPoint b) { Segment(a, b, fCream, 5, fDarkBrown, 3); }
void CMacGhostWindow::DrawBristle(CGPoint a, CGPoint b) { Segment(a, b, fCream, 2, fDarkBrown, 1); }
void CMacGhostWindow::DrawBlade(CGPoint a, CGPoint b) { Segment(a, b, fLightGrey, 2, fDarkGrey, 1); }
void CMacGhostWindow::DrawRedLine(CGPoint a, CGPoint b) { Segment(a, b, fRed, 1, nullptr, 0); }

void CMacGhostWindow::DrawFerule(float, float, float dx, float dy, float width, float height,
                                 float angle) {
    if (!fContext) return;
    const double c = std::cos(angle), s = std::sin(angle);
    const CGRect ellipse = CGRectMake(-width / 2, -height / 2, width, height);
    // Rotation comes before translation, so the shift is expressed in rotated axes. For a quarter
    // turn and centre (50, 50) it is (50, -50), which the rotation carries back to (50, 50).
    // Saving and restoring the state keeps one ellipse's rotation out of the next.
    const auto fill = [&](double cx, double cy, const float* colour) {
        CGContextSaveGState(fContext);
        CGContextRotateCTM(fContext, angle);
        // The centre rotated by -angle, so that the rotated origin lies on it.
        CGContextTranslateCTM(fContext, c * cx + s * cy, -s * cx + c * cy);
        CGContextSetRGBFillColor(fContext, colour[0], colour[1], colour[2], colour[3]);
        CGContextFillEllipseInRect(fContext, ellipse);
        CGContextRestoreGState(fContext);
    };
    fill(fCentreX, fCentreY, fDarkGrey);
    fill(fCentreX + dx, fCentreY + dy, fLightGrey);
}

void CMacGhostWindow::DrawEllipse(CGRect r) {
    if (fContext) CGContextFillEllipseInRect(fContext, r);
}

void CMacGhostWindow::DrawPath(const CGPoint* points, int count) {
    if (!fContext || count < 2) return;
    // Points are taken in pairs, so an odd last one is dropped: five points give two segments.
    std::vector<CGPoint> moved(size_t(count / 2) * 2);
    for (size_t i = 0; i < moved.size(); ++i)
        moved[i] = CGPointMake(points[i].x + fCentreX, points[i].y + fCentreY);
    CGContextStrokeLineSegments(fContext, moved.data(), moved.size());
}

void CMacGhostWindow::Terminate() {
    // Ending the context needs the window's port, so it comes before the window is disposed of.
    if (fContext && fWindow) QDEndCGContext(GetWindowPort(fWindow), &fContext);
    fContext = nullptr;
    DisposeWindow(fWindow);
    fWindow = nullptr;
}
