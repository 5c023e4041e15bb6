// The base of the computed brushes that paint one rendered dab or one oil stroke per step: the
// step order of PaintVector and the deformable head that moves the painted point to its tip.
#pragma once

#include "brushes/computed/CBrush.h"
#include "brushes/deformable/CDeformableBrush.h"

class CBitmapBrush : public CBrush, public CDeformableBitmapBrush {
public:
    CBitmapBrush(CBrushType type, CBrushGlobals* globals) : CBrush(type, globals) {}
    ~CBitmapBrush() override;
    void SetUp() override;
    void PaintVector(BrushTrackingState* previous, BrushTrackingState* current, bool first,
                     bool sampleOnly, bool modifier) override;
    void EndStroke(CRect& changed) override;
};
