// The enhanced brush ghost: instead of an XOR outline in the document window, a shaded picture of
// the brush in a small transparent window of its own that floats over the document and follows
// the pointer: a ring of the dab's on-screen size and squeeze (a band across the outermost
// bristles for rakes), a disc on the ring for the pen's barrel rotation and a bar from the centre
// in the pen's bearing whose length grows with its tilt. Living in its own window it is never
// damaged by redrawing the document and never XORed away.
#pragma once

#include "tools/ghost/BrushGhost.h"

#include "platform/cg/CGContext.h"
#include "platform/events/CarbonEvents.h"
#include "platform/ui/HIView.h"
#include "platform/ui/MacWindows.h"

namespace Vexlo::Lumivar::Tools {

// The geometry and the rules; the window and its drawing are the platform class's.
class CEnhancedBrushGhost : public CBrushGhost {
public:
    static constexpr int kMaxBristleOffsets = 31;

    explicit CEnhancedBrushGhost(LmvrEditArea* area) : CBrushGhost(area) {}
    ~CEnhancedBrushGhost() override { CEnhancedBrushGhost::dispose(); }

    bool drawXOR(WinPoint) override { return true; }
    bool draw(WinPoint p, bool hide) override;
    // The window goes; the next showing draw makes one sized for the brush of that moment.
    void invalidate() override;
    // Only marks the ghost hidden: the window stays where it was.
    void erase() override { visible = false; }
    bool isGhostVisible() override { return visible; }
    void SetFibrantGhost(int dx, int dy, int, Point*, int, int) override {
        fibrantDx = dx;
        fibrantDy = dy;
    }
    void setBrushMetrics(const GhostMetrics& m) override;

    virtual bool createWindow() = 0;
    virtual void dispose() { dabValid = false; }
    // The side of the square window, in both.
    virtual void estimateWindowSize(long& width, long& height);
    virtual void move(WinPoint p) = 0;
    virtual void redrawWindow() = 0;
    virtual void initRadius() { updateRadius(); }
    virtual void updateRadius();
    virtual float getMaxIndicatorLength() = 0;
    virtual float getMarkerDiameter() = 0;

    // The ring's nib turn in degrees, reduced modulo 360 with the sign of the dividend.
    float getNibRotation() const;
    bool shouldRotateNib(float a) const;
    bool shouldDisplayRake() const;
    bool shouldDisplayMarker() { return radiusX > getMarkerDiameter() || radiusY > getMarkerDiameter(); }
    bool shouldDisplayOrientation() const { return tilt != 0 || bearing != 0; }
    // The rake's bristle offsets across the stroke direction, in brush pixels.
    void updateBristleOffsets(const BrushDefinition& b);
    void getBristlesAtExtremities(int n);

    float ringRadiusX() const { return radiusX; }
    float ringRadiusY() const { return radiusY; }
    float penTilt() const { return tilt; }
    float penBearing() const { return bearing; }
    float penRotation() const { return rotation; }
    int bristleCount() const { return bristles; }
    float bristleX(int i) const { return i >= 0 && i < bristles ? offsets[i][0] : 0; }
    int extremeBristles(int& lo) const {
        lo = minBristle;
        return maxBristle;
    }
    int windowWidth() const { return windowW; }
    int windowHeight() const { return windowH; }
    // The number of times the window was asked to redraw.
    int redraws() const { return redrawCount; }

protected:
    // The zoom of the ghost's edit area as a factor.
    double zoom() const;
    // The point the window is centred on for the pointer at p (a deformable brush's bristles
    // stand off it, a knife's ring lies left of it).
    WinPoint windowCentre(WinPoint p) const;

    int windowW = 0, windowH = 0;
    float radiusX = 30, radiusY = 30;
    float tilt = 0, bearing = 0, rotation = 0, wheel = 0;
    float nibAngle = 0;
    float offsets[kMaxBristleOffsets][2] = {};
    int bristles = 0;
    int minBristle = 0, maxBristle = 0;
    int fibrantDx = 0, fibrantDy = 0;
    int redrawCount = 0;
};

// The overlay window (class 14, clicks pass through) with one view whose draw handler paints
// the ghost with shadings.
class CMacEnhancedBrushGhost : public CEnhancedBrushGhost {
public:
    using CEnhancedBrushGhost::CEnhancedBrushGhost;
    ~CMacEnhancedBrushGhost() override { CMacEnhancedBrushGhost::dispose(); }

    bool createWindow() override;
    void dispose() override;
    void move(WinPoint p) override;
    void redrawWindow() override;
    float getMaxIndicatorLength() override;
    float getMarkerDiameter() override;

    WindowRef window() const { return ghostWindow; }
    // Paints the ghost into a context whose origin is the window's top-left, y down.
    void drawWindow(CGContextRef ctx);

private:
    static OSStatus DrawHandler(EventHandlerCallRef, EventRef event, void* ghost);
    void initGradients();
    void drawRing(CGContextRef ctx, float cx, float cy);
    void drawRakeGhost(CGContextRef ctx);
    void drawRotationMarker(CGContextRef ctx);
    void drawOrientationIndicator(CGContextRef ctx);

    WindowRef ghostWindow = nullptr;
    WindowGroupRef windowGroup = nullptr;
    CGColorSpaceRef colorSpace = nullptr;
    CGFunctionRef ringShading = nullptr, markerShading = nullptr, indicatorShading = nullptr;
    EventHandlerUPP drawProcedure = nullptr;
    EventHandlerRef drawHandler = nullptr;
    HIViewRef ghostView = nullptr;
};

}  // namespace Vexlo::Lumivar::Tools
