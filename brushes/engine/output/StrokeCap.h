// A stroke's opacity caps it: a stroke at opacity p takes no pixel more than p of the way from
// what the pixel held when the stroke began toward the paint, however many of its dabs overlap
// there. The methods that build up (the build-up, wet, digital wet and marker families) keep
// building up.
//
// The first time a capped stroke reaches a pixel its value is kept in the stroke's start plane.
// Each dab paints as it always has, over what the pixel holds; the pixel's cap is how far the
// same dab at full cover would take it from its start value (at opacity p: p of the way, with
// the grain and mask the dab meets there), the farthest of the stroke's dabs. A pixel taken past
// its cap is taken back to it along the way it went. At full opacity nothing is held back, and a
// stroke's first dab paints exactly what it painted uncapped.
#pragma once

#include "brushes/engine/BrushEngineTypes.h"

// Whether a method's strokes are capped: every method from 1 to 39 but those of the build-up,
// wet, digital wet and marker families (plug-in methods paint their own way).
bool method_caps_stroke(SInt16 method);

// At a stroke's first point: the cap holds for the stroke when the current brush's method is
// capped and its opacity below full (and switch_stroke_cap has not turned it off); the last
// stroke's start values are forgotten. end_stroke_cap at its end.
void begin_stroke_cap();
void end_stroke_cap();
// Whether a stroke under the cap runs now: its runs are painted through paint_run and the
// short ways that paint a dab's pixels in place are not taken.
bool stroke_cap_active();
// On unless switched off; for measuring what the cap costs and comparing with uncapped paint.
void switch_stroke_cap(bool on);

// Paints one run of msg with proc: under the cap when a capped stroke runs and proc paints with
// the stroke's opacity, plainly otherwise. msg->x and msg->y are the picture position of the
// run's first pixel, its pixels lie along the row. byte_step 0: the run's elements are pixels
// (32-bit words); otherwise bytes that far apart from msg->dest on (a mask's bytes).
void paint_run(BrushVectorProc proc, VectorBrushMessage* msg, BrushStateRec* state,
               int byte_step = 0);
