// The default shape: one process-wide shape, made at start-up, whose attributes every new shape
// copies and which the shape preferences and the default attribute settings change.
#pragma once

#include "document/layers/Cruiser.h"
#include "platform/core/MacTypes.h"

extern shape* shape_defaults;
// Creates the default shape once (closed, filled, round caps and joins, a 3-pixel stroke with a
// miter limit of 7, flatness 1, opaque, black); clean_up_shape_defaults disposes of it.
void init_shape_defaults();
void clean_up_shape_defaults();

// The default shape's fill and stroke colours (0x00RRGGBB).
UInt32 GetDefaultShapeFillColor();
UInt32 GetDefaultShapeStrokeColor();
// Set the colour new shapes are filled or stroked in (0x00RRGGBB).
void set_default_shape_fill_color(UInt32 rgb);
void set_default_shape_stroke_color(UInt32 rgb);
