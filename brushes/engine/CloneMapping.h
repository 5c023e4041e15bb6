// The clone map: how a destination position finds its clone-source position. The clone tool
// owns the control points (in the application's globals); the engine recomputes the map from
// them whenever they, the clone type or the source change.
#pragma once

#include "brushes/engine/BrushEngineTypes.h"

// Recomputes the map from the control points; the identity while points are missing.
void refigure_clone_mapping();

// The map of the current point count that leaves every point where it is.
void set_identity_mapping();

// The source of a destination point. Points map on their integer corner and the result is
// truncated toward zero.
Point map_clone_point(Point pt);
void map_clone_point(Point* dest, Point* src);
void map_clone_short(SInt16 h, SInt16 v, Point* src);
void map_clone_short_short(SInt16 h, SInt16 v, SInt16* src_h, SInt16* src_v);
// The same for a 16.16 point (h, v).
void map_clone_fixed(const SInt32 dest[2], SInt32 src[2]);

// The clone-source pixels of the destination run of count pixels from (h, v) rightward,
// sampled at the pixel centres. A pixel whose source lies outside an untiled source keeps its
// value with its top byte set to 0xFF; without a source the run is left alone.
void get_affine_clone_span(SInt16 h, SInt16 v, SInt16 count, UInt32* out);
void get_bilinear_clone_span(SInt16 h, SInt16 v, SInt16 count, UInt32* out);
void get_perspective_clone_span(SInt16 h, SInt16 v, SInt16 count, UInt32* out);

// The affine coefficients (a, b, c, d, e, f) of two- and three-point clones: source x =
// a x + c y + e, source y = b x + d y + f.
const double* clone_affine_coefficients();
