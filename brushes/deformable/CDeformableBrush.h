// The adapters through which a deformable stroke drives a simulated brush head and reads its
// tips back: one for dab brushes (one spine) and one for bristle brushes (five spines). Until the
// head simulation is present the tips stay where the pen puts them: every bristle touches the
// paper fully and the painted point is the pen's own.
#pragma once

#include "brushes/engine/BrushEngineTypes.h"
#include "core/CRect.h"

class CDeformableMedia;
struct TSpeckleDef;

class CDeformableBrush {
public:
    CDeformableBrush() = default;
    virtual ~CDeformableBrush();
    CDeformableBrush(const CDeformableBrush&) = delete;
    CDeformableBrush& operator=(const CDeformableBrush&) = delete;

    void TerminateDeformableMedia();

    bool initialized() const { return fSpineCount > 0; }
    SInt32 points() const { return fPointCount; }

protected:
    // The counts and heights of the head.
    void InitializeHead(SInt32 spines, double heightMin);

    SInt32 fSpineCount = 0;
    SInt32 fJointsPerSpine = 0;
    double fHeightBase = 0;
    double fHeightRange = 0;
    CDeformableMedia* fMedia = nullptr;  // owned
    BrushTrackingState* fFirstState = nullptr;  // owned, with its own point
    SInt32 fPointCount = 0;
    SInt32 fDelayMinimum = 10;
    SInt32 fDelayMaximum = 50;
    SInt32 fDelayPoints = 0;
};

class CDeformableBitmapBrush : public CDeformableBrush {
public:
    CDeformableBitmapBrush() = default;
    ~CDeformableBitmapBrush() override;
    void InitializeDeformableMedia(SInt32 dabType, SInt32 oilProfile, double fanness,
                                   double roundness, double profile, double length,
                                   double rigidity, double friction, double heightMin);
    // With a state: the head follows the point and the point moves to the tip; with none the
    // head relaxes.
    void UpdateDeformableMedia(BrushTrackingState* state, bool first);
    void TerminateDeformableMedia();

private:
    double* fSpineTips = nullptr;  // owned, four values a spine
};

class CDeformableBristleBrush : public CDeformableBrush {
public:
    CDeformableBristleBrush() = default;
    ~CDeformableBristleBrush() override;

    virtual void PaintFirstPoint(BrushTrackingState* previous, BrushTrackingState* current) = 0;
    virtual void PaintNextPoint(BrushTrackingState* previous, BrushTrackingState* current,
                                bool sampleOnly, CRect& changed) = 0;

    void InitializeDeformableMedia(TSpeckleDef& speckles, SInt32 dabType, SInt32 oilProfile,
                                   double fanness, double roundness, double profile,
                                   double length, double rigidity, double friction,
                                   double heightMin);
    void DeformableMediaFirstPoint(TSpeckleDef& speckles, BrushTrackingState* state);
    void DeformableMediaNextPoint(TSpeckleDef& speckles, BrushTrackingState* previous,
                                  BrushTrackingState* current, bool sampleOnly, CRect& changed);
    void DeformableMediaEndStroke(TSpeckleDef& speckles, CRect& changed);
    void UpdateDeformableMedia(TSpeckleDef& speckles, BrushTrackingState* state, bool first);
    void TerminateDeformableMedia();
    void SetGhostConvexHull(TSpeckleDef& speckles);

private:
    SInt32 fBristleCount = 0;
    double* fBristleTips = nullptr;      // owned, four values a bristle
    double* fBristleProfiles = nullptr;  // owned, one a bristle
    double fCentreX = 0, fCentreY = 0;
    double fSplay = 0;
};
