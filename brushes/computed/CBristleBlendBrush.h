// The blending bristle brush: a bristle brush whose bristles carry a load of paint besides their
// colour. The load sets how opaque a bristle's line is; a bristle loses paint over bare canvas
// and picks it up where the canvas is covered, blending its colour with what it picks up.
// Bristles clump along a smooth noise field, long steps are cut into sub-steps, and in dirty
// mode the bristle colours are left in the colour mixer's brush wells at the stroke end.
#pragma once

#include "brushes/computed/CBristleBrush.h"
#include "brushes/wet/gCRandom.h"

class CBristleBlendBrush : public CBristleBrush {
public:
    static CBrush* Create(CBrushType type, CBrushGlobals* globals);
    CBristleBlendBrush(CBrushType type, CBrushGlobals* globals);

    void DoSetUp() override;
    void SetUpStroke(picture* target, canvas* doc, mask_entry* mask) override;
    void EndStroke(CRect& changed) override;
    void PaintFirstPoint(BrushTrackingState* previous, BrushTrackingState* current) override;
    void PaintNextPoint(BrushTrackingState* previous, BrushTrackingState* current,
                        bool sampleOnly, CRect& changed) override;
    // Moves the clumping noise to another place.
    virtual void Reset(int offset) { fNoiseOffset = offset; }

    // The colour of the bristle nearest to the unit-disc point ((u - 0.5) * 2, (v - 0.5) * 2).
    UInt32 GetBrushColor(double u, double v) const;
    double RandomMix(double a, double b);
    double GetClumpNoise(double x, double y, double z) const;
    // The colour under a point with the paint's coverage in the top byte.
    UInt32 SampleCanvasPaint(BrushSavePnt* point, bool fromSource);
    void PaintSegment(BrushTrackingState* previous, BrushTrackingState* current, double distance,
                      bool sampleOnly, CRect& changed);
    static void InterpolateBrushTrackingState(BrushTrackingState* a, BrushTrackingState* b,
                                              BrushTrackingState* out, double t);

    // Sub-steps of one long step at most: a far jump is painted as this many.
    static constexpr int kMaximumSubSteps = 1000;

private:
    bool fDirtyMode = false;
    double fLoadScale = 0;
    double fViscosity = 0;
    double fBlend = 0;
    double fWetness = 0;
    double fTrailOff = 0;
    double fStepFraction = 0.5;
    gCRandom fNoise{0};
    SInt32 fNoiseOffset = 0;
    float fRadius = 0.5f;  // the variant's radius, never below half a pixel
};
