// Dab output: one placed dab of the current brush turned into stored paint, with the pen
// picked from the pen table by the brush's expressions and a copy for every wrap-around alias.
#pragma once

#include "brushes/engine/BrushEngineTypes.h"

struct aa_pen;

void output_point(BrushTrackingState* state, StrokeParams& params, StructuredCloneParams& clone);
// Forgets the tilt history of the last stroke.
void clear_tilt_smoother();

// The pen of the dab's radius, angle and squeeze steps, or null when no dab is to be placed
// (no pen table, or a direction-driven angle before the pen moved). Sets backwards.
aa_pen* evaluate_pen(BrushTrackingState* state);
// The integer position and the sub-pixel phase dab of a 16.16 position.
void aa_brush_coerce(SInt32* loc, aa_pen* pen, Point* pt, pen_header*** out);
SInt32 longtrueround(double x);
void store_with_wrap(pen_header** pen, SInt32* loc, Point pt, SInt16 flag);
// Stores one copy through the method's store procedures; false when the dab misses the picture.
// out receives the changed rectangle.
bool normal_store(pen_header** pen, Point pt, SInt32* loc, picture* pic, Rect* out);
// The rectangle round the hot spot that holds every dab of the pen table.
void dab_max_rect(Rect* out, SInt16 width, SInt16 height);

// The last 25 tilt samples of a stroke, averaged once there are 25.
class PointSmoother {
public:
    void Clear();
    double GetSmoothPointParam(double x);

private:
    static constexpr int kSamples = 25;
    double samples_[kSamples] = {};
    int count_ = 0;
};
extern PointSmoother thePointSmoother;
