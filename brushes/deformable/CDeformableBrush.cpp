#include "brushes/deformable/CDeformableBrush.h"

#include <new>

#include "brushes/computed/BristleTypes.h"
#include "brushes/engine/BrushEngineBoundary.h"

// The head simulation; none is made until it is present, so the pointer stays null.
class CDeformableMedia {};

CDeformableBrush::~CDeformableBrush() {
    TerminateDeformableMedia();
    if (fFirstState) delete fFirstState->pnt;
    delete fFirstState;
}

void CDeformableBrush::TerminateDeformableMedia() {
    delete fMedia;
    fMedia = nullptr;
}

void CDeformableBrush::InitializeHead(SInt32 spines, double heightMin) {
    fSpineCount = spines;
    fJointsPerSpine = 3;
    fHeightBase = 0.35 + 0.65 * heightMin;
    fHeightRange = 1.1 - fHeightBase;
    fPointCount = 0;
}

CDeformableBitmapBrush::~CDeformableBitmapBrush() { TerminateDeformableMedia(); }

void CDeformableBitmapBrush::InitializeDeformableMedia(SInt32, SInt32, double, double, double,
                                                       double, double, double, double heightMin) {
    TerminateDeformableMedia();
    InitializeHead(1, heightMin);
    fSpineTips = new (std::nothrow) double[4 * fSpineCount]();
}

void CDeformableBitmapBrush::UpdateDeformableMedia(BrushTrackingState* state, bool first) {
    if (first) fPointCount = 0;
    if (!state || !state->pnt) return;
    ++fPointCount;
    if (fSpineTips) {
        fSpineTips[0] = state->pnt->h / 65536.0;
        fSpineTips[1] = -state->pnt->v / 65536.0;
    }
}

void CDeformableBitmapBrush::TerminateDeformableMedia() {
    CDeformableBrush::TerminateDeformableMedia();
    delete[] fSpineTips;
    fSpineTips = nullptr;
    fSpineCount = 0;
}

CDeformableBristleBrush::~CDeformableBristleBrush() { TerminateDeformableMedia(); }

void CDeformableBristleBrush::InitializeDeformableMedia(TSpeckleDef& speckles, SInt32, SInt32,
                                                        double, double, double, double, double,
                                                        double, double heightMin) {
    TerminateDeformableMedia();
    InitializeHead(5, heightMin);
    fBristleCount = speckles.bristle_count;
    fBristleTips = new (std::nothrow) double[4 * size_t(fBristleCount)]();
    fBristleProfiles = new (std::nothrow) double[size_t(fBristleCount)]();
}

void CDeformableBristleBrush::DeformableMediaFirstPoint(TSpeckleDef& speckles,
                                                        BrushTrackingState* state) {
    if (fFirstState) delete fFirstState->pnt;
    delete fFirstState;
    fFirstState = nullptr;
    if (state && state->pnt) {
        fFirstState = new (std::nothrow) BrushTrackingState(*state);
        if (fFirstState) fFirstState->pnt = new (std::nothrow) BrushSavePnt(*state->pnt);
    }
    fPointCount = 0;
    fCentreX = fCentreY = fSplay = 0;
    UpdateDeformableMedia(speckles, state, true);
    PaintFirstPoint(nullptr, state);
}

void CDeformableBristleBrush::DeformableMediaNextPoint(TSpeckleDef& speckles,
                                                       BrushTrackingState* previous,
                                                       BrushTrackingState* current,
                                                       bool sampleOnly, CRect& changed) {
    ++fPointCount;
    UpdateDeformableMedia(speckles, current, false);
    PaintNextPoint(previous, current, sampleOnly, changed);
}

void CDeformableBristleBrush::DeformableMediaEndStroke(TSpeckleDef&, CRect& changed) {
    changed.Nullify();
    if (fFirstState) delete fFirstState->pnt;
    delete fFirstState;
    fFirstState = nullptr;
}

void CDeformableBristleBrush::UpdateDeformableMedia(TSpeckleDef& speckles,
                                                    BrushTrackingState* state, bool) {
    // Without a simulated head every bristle stays where the pen placed it, on the paper.
    for (SInt32 i = 0; i < speckles.bristle_count && speckles.bristles; ++i) {
        TBristlePoint& b = speckles.bristles[i];
        b.contact = 1.0f;
        if (fBristleTips && i < fBristleCount) {
            fBristleTips[4 * i] = b.cur_x;
            fBristleTips[4 * i + 1] = -b.cur_y;
        }
    }
    if (state) SetGhostConvexHull(speckles);
}

void CDeformableBristleBrush::TerminateDeformableMedia() {
    CDeformableBrush::TerminateDeformableMedia();
    delete[] fBristleTips;
    delete[] fBristleProfiles;
    fBristleTips = nullptr;
    fBristleProfiles = nullptr;
    fBristleCount = 0;
    fSpineCount = 0;
}

void CDeformableBristleBrush::SetGhostConvexHull(TSpeckleDef&) {
    if (glbFunc.SetFibrantGhost) glbFunc.SetFibrantGhost(0, 0, 0, nullptr, 0, 0);
}
