#include "brushes/computed/CBrush.h"

#include "brushes/engine/BrushEngineBoundary.h"

UInt8 cbrush_do_depth = 0;
UInt8 cbrush_do_color = 1;

void CBrush::Update(CRect& changed, bool) {
    if (changed.Null() || changed.right == changed.left || changed.bottom == changed.top) return;
    Rect r{SInt16(changed.top), SInt16(changed.left), SInt16(changed.bottom),
           SInt16(changed.right)};
    glbFunc.inval_picture_rect(*glbLumivar.main_buffer, &r);
}

void CBrushInit() {
    CBrushGlobals*& globals = *glbLumivar.fBrushGlobals;
    if (!globals) globals = new CBrushGlobals;
}

// The weight grid is loaded with the bristle solver that reads it.
void InitDeformableMediaWeights() {}

void CDeformableBitmapBrush::InitializeDeformableMedia(SInt32, SInt32, float, float, float, float,
                                                       float, float, float) {
    initialized_ = true;
    points_ = 0;
}

void CDeformableBitmapBrush::UpdateDeformableMedia(BrushTrackingState*, bool first) {
    if (first) points_ = 0;
    ++points_;
}

void CDeformableBitmapBrush::TerminateDeformableMedia() { initialized_ = false; }
