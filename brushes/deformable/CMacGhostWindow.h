// The brush ghost: a small square overlay window that floats over the screen by the pen and
// shows the simulated head (handle, ferrule, bristles or blade, red guide lines). Clicks pass
// through it. Drawing operations take points relative to the window's centre, in window pixels,
// y up; they draw only between Clear and Update.
#pragma once

#include "platform/cg/CGContext.h"
#include "platform/cg/CGGeometry.h"
#include "platform/ui/MacWindows.h"

class CMacGhostWindow {
public:
    int Initialize(int size);
    void Clear();
    void Update(int x, int y);  // moves the top-left corner to global (x, y) and flushes
    void DrawHandle(CGPoint a, CGPoint b);
    void DrawBristle(CGPoint a, CGPoint b);
    void DrawBlade(CGPoint a, CGPoint b);
    void DrawRedLine(CGPoint a, CGPoint b);
    // Two rotated ellipses: dark grey on the centre, light grey moved by (dx, dy) over it.
    void DrawFerule(float x, float y, float dx, float dy, float width, float height, float angle);
    void DrawEllipse(CGRect r);
    void DrawPath(const CGPoint* points, int count);  // count / 2 separate segments
    void Terminate();

    WindowRef window() const { return fWindow; }
    int centreX() const { return fCentreX; }
    int centreY() const { return fCentreY; }
    int x() const { return fX; }
    int y() const { return fY; }

private:
    void Segment(CGPoint a, CGPoint b, const float* outer, float outerWidth, const float* inner,
                 float innerWidth);

    WindowRef fWindow = nullptr;
    CGContextRef fContext = nullptr;
    float fRed[4] = {0.78431374f, 0, 0, 1};
    float fDarkBrown[4] = {0.47058824f, 0.39215687f, 0.35294119f, 1};
    float fCream[4] = {0.94117647f, 0.86274511f, 0.66666669f, 1};
    float fLightGrey[4] = {0.82352942f, 0.82352942f, 0.78431374f, 1};
    float fDarkGrey[4] = {0.627451f, 0.627451f, 0.58823532f, 1};
    int fX = 0, fY = 0;
    int fWidth = 0, fHeight = 0;
    int fCentreX = 0, fCentreY = 0;
};

// The one ghost of the process; made by the first media that shows it.
extern CMacGhostWindow* g_pGhostWindow;
