#include "brushes/engine/DabOutput.h"

#include "brushes/engine/BrushEngineBoundary.h"

// The pen evaluation (size, opacity, grain, jitter, wells, wrap-around copies) comes with the pen
// table; until then each dab is stored as it stands at the point.
void output_point(BrushTrackingState* state, StrokeParams&, StructuredCloneParams&) {
    SInt32 location[2] = {state->pnt->h, state->pnt->v};
    pBSR->dab_h = location[0];
    pBSR->dab_v = location[1];
    Point origin{SInt16(location[1] >> 16), SInt16(location[0] >> 16)};
    if (BrushStoreProc store = *glbLumivar.storeproc)
        store(nullptr, origin, location, *glbLumivar.main_drawing_buffer, pBSR);
    SInt32 r = (*glbLumivar.cur_radius + 0xFFFF) >> 16;
    Rect changed{SInt16(origin.v - r), SInt16(origin.h - r), SInt16(origin.v + r + 1),
                 SInt16(origin.h + r + 1)};
    glbFunc.output_point_update(&changed, 1, false);
}

void clear_tilt_smoother() {}
