// The airbrush that models a nozzle above the paper: each stroke step paints the conic where
// the nozzle's spray cone meets the paper, shaded by how close each pixel's ray lies to the
// cone's axis, into the colour plane and, when asked, the depth plane.
#pragma once

#include "brushes/computed/CBrush.h"
#include "brushes/computed/CVector3D.h"

class CPicture;
class CMask8;
struct contextinfo;
struct tileinfo;

class CPureAirbrush : public CBrush {
public:
    using CBrush::CBrush;
    static CPureAirbrush* Create(CBrushType type, CBrushGlobals* globals);

    void SetUp() override {}
    void SetUpStroke(picture* target, canvas* doc, mask_entry* mask) override;
    void PaintVector(BrushTrackingState* previous, BrushTrackingState* current, bool first,
                     bool sampleOnly, bool modifier) override;
    void EndStroke(CRect& changed) override { changed.Nullify(); }
    UInt32 GetColor() override { return fGlobals->color.Get(); }
    void SetColor(CPixel) override {}

    // One dab into the picture and its seamless copies; changed is their union.
    void PictureRenderDab(picture* pic, CPoint3D& nozzle, CVector3D& axis, float spread,
                          float opacity, CRect& changed);
    // The dab's rectangle in picture pixels; null when the cone misses the paper in a closed
    // curve.
    static void RenderDabRect(CPoint3D& nozzle, CVector3D& axis, float spread, float opacity,
                              CRect& r);
    // The bounds of the ellipse where the cone meets the plane z = 0; false when the curve is
    // not an ellipse.
    static bool ComputeConeIntersectionBounds(CPoint3D& apex, float cosSpread, CVector3D& axis,
                                              float& xMin, float& yMin, float& xMax,
                                              float& yMax);
    static void RenderDabTileProc(contextinfo* context, tileinfo* tile);
    void SetLowLevelContext(CPicture* target, bool maskInTopByte);
    void SetLowLevelContext(CMask8* target);
    // Target coordinates.
    void RenderDab(CPoint3D& nozzle, CVector3D& axis, float spread, float opacity,
                   CRect& changed, SInt16 offsetX, SInt16 offsetY, picture* selectionPicture);

    // Dabs of one segment at most: a far jump is painted as this many.
    static constexpr int kMaximumSegmentDabs = 1000;

private:
    CPicture* fTarget = nullptr;
    bool fMaskInTopByte = false;
    CMask8* fTarget8 = nullptr;
    CPixel fDabColor{0};
    CRect fExtent;  // the current target's drawable part
};
