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
// round(a x (n - 1)) for a 16.16 fraction a, as a step index 0..n - 1 of a pen table.
SInt16 pen_step(SInt32 a, SInt16 n);
// The dab's colour: the clone source's under loc for a clone-sampling brush, then the brush's
// location procedure (with a tracking state only) and colour variation. False when a
// clone-sampling brush has no source: nothing is to be stored.
bool clone_and_modify_dab_color(BrushTrackingState* state, SInt32* loc);
// The integer position and the sub-pixel phase dab of a 16.16 position.
void aa_brush_coerce(SInt32* loc, aa_pen* pen, Point* pt, pen_header*** out);
SInt32 longtrueround(double x);
void store_with_wrap(pen_header** pen, SInt32* loc, Point pt, SInt16 flag);
// Stores one copy through the method's store procedures; false when the dab misses the picture.
// out receives the changed rectangle.
bool normal_store(pen_header** pen, Point pt, SInt32* loc, picture* pic, Rect* out);
// A wet or watercolour dab stored into r of a watercolour layer: the layer's water moves there.
void dab_wet_paint_update(const Rect* r);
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
