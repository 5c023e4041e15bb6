// The computed brushes: objects that paint the dab types 5 and above as whole stroke vectors.
#pragma once

#include "brushes/engine/BrushEngineTypes.h"
#include "core/CRect.h"

// The object that paints with the current brush variant.
class CBrush {
public:
    virtual ~CBrush() = default;
    // Sets the brush up again from the current variant.
    virtual void SetUp() {}
    virtual void SetUpStroke(picture* target, picture* buffer, mask_entry* mask) {
        (void)target, (void)buffer, (void)mask;
    }
    // From is none for the first point of a stroke.
    virtual void PaintVector(BrushTrackingState* from, BrushTrackingState* to, bool first, bool,
                             bool option) {
        (void)from, (void)to, (void)first, (void)option;
    }
    // Adds the stroke's changed area to the rectangle.
    virtual void EndStroke(CRect& changed) { (void)changed; }

    // Shows the changed area of a finished stroke.
    static void Update(CRect& changed, bool);
};

// The computed brushes' shared state.
class CBrushGlobals {
public:
    UInt32 color = 0;  // the application's current RGB colour
    CBrush* current = nullptr;
};

// Set at every computed-brush first point; read by the computed brushes.
extern UInt8 cbrush_do_depth;
extern UInt8 cbrush_do_color;

// Builds the computed-brush globals of the application (reached through the engine's context).
void CBrushInit();
void InitDeformableMediaWeights();

// Follows the raw points of a stroke for brushes that bend deformable bristles.
class CDeformableBitmapBrush {
public:
    CDeformableBitmapBrush() = default;
    void InitializeDeformableMedia(SInt32 dab_type, SInt32 oil_profile, float fanness,
                                   float roundness, float profile, float length, float rigidity,
                                   float friction, float height_min);
    void UpdateDeformableMedia(BrushTrackingState* state, bool first);
    void TerminateDeformableMedia();

    bool initialized() const { return initialized_; }
    SInt32 points() const { return points_; }

private:
    bool initialized_ = false;
    SInt32 points_ = 0;
};
