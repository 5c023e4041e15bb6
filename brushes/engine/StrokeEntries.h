// The three entries through which the tools paint a stroke. Each point goes to a plug-in's
// general procedures, the current computed brush, the classic bristles or the dab pipeline,
// which places dabs along the path at the brush's spacing.
#pragma once

#include "brushes/engine/BrushEngineTypes.h"

class CDeformableBitmapBrush;

void BrushEngine_brush_first_point(BrushSavePnt* pnt, StrokeParams& params,
                                   StructuredCloneParams& clone, bool option);
void BrushEngine_brush_next_point(BrushSavePnt* pnt, StrokeParams& params,
                                  StructuredCloneParams& clone, bool option);
void BrushEngine_brush_draw_end();
// The dab pipeline's own end of stroke.
void EndStroke();
// The brush state a stroke's first point sets from the brush and its target: mask mode, the
// impasto drawing mask and type, the paper colour, clone sampling and smoothing.
void set_stroke_brush_state(const BrushDefinition& b);
// A new digital wet object for the picture, attached to it; null when it cannot be made.
DigitalWet* attach_digital_wet(picture* target);

bool UseDeformableBitmapBrush();
void InitializeDeformableBitmapBrush(BrushSavePnt* pnt);
void UpdateDeformableBitmapBrush(BrushSavePnt* pnt);
void TerminateDeformableBitmapBrush();

// The dab spacing along a 16.16 unit direction for the current pen and radius, 16.16 pixels;
// always positive.
SInt32 dab_spacing(SInt32 dir_h, SInt32 dir_v);

// Stroke state, one stroke at a time.
extern BrushSavePnt lastpoint;
extern SInt32 last_v;
extern SInt32 phase;
extern bool phase_init;
extern SInt32 backwards[4];
extern SInt32 total_dist;
extern float stroke_resat;
extern BrushSavePnt g_pLastBrushPoint;
extern BrushSavePnt last_bsp;
extern BrushTrackingState last_bts;
extern float stroke_direction;
extern SInt32 stroke_pressure;
extern SInt32 clone_following_amount;
extern CDeformableBitmapBrush* pDeformableBitmapBrush;
