/*
 * Drives one paint step in a fixed order: bristle positions, then the deformable head, then the
 * dab or stroke, then Update with the changed rectangle. SetUp must come before the stroke so that
 * the head has its media, and EndStroke feeds that head null states.
 */
#include "brushes/computed/CBitmapBrush.h"

#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushStateSetters.h"

// This does not ask use_deformable_brush, because the definition may have changed since SetUp
// initialised the media.
CBitmapBrush::~CBitmapBrush() { CDeformableBitmapBrush::TerminateDeformableMedia(); }

void CBitmapBrush::SetUp() {
    DoSetUp();
    if (!use_deformable_brush()) return;
    const BrushDefinition& b = engine_bdef();
    InitializeDeformableMedia(b.dab_type, b.oil_profile, b.dm_fanness, b.dm_roundness,
                              b.dm_profile, b.dm_length, b.dm_rigidity, b.dm_friction,
                              b.dm_height_min);
}

void CBitmapBrush::PaintVector(BrushTrackingState* previous, BrushTrackingState* current,
                               bool first, bool sampleOnly, bool modifier) {
    CRect changed;
    changed.Nullify();
    ComputeBristles(previous, current, modifier);
    const bool deformable = use_deformable_brush();
    if (first) {
        if (deformable) {
            UpdateDeformableMedia(current, false);
            UpdateDeformableMedia(current, false);
        }
        // PaintFirstPoint is given no rectangle, so changed is still null when Update receives it.
        PaintFirstPoint(previous, current);
    } else {
        if (deformable) UpdateDeformableMedia(current, false);
        PaintNextPoint(previous, current, sampleOnly, changed);
    }
    Update(changed, false);
}

void CBitmapBrush::EndStroke(CRect&) {
    if (!use_deformable_brush()) return;
    UpdateDeformableMedia(nullptr, false);
    UpdateDeformableMedia(nullptr, false);
}
