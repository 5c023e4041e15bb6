// The pen table: every dab a stroke of the current brush may need, rendered before the stroke,
// one anti-aliased pen per radius, angle and squeeze step with a dab per sub-pixel phase.
#pragma once

#include "brushes/engine/pen/PenRecords.h"

class TKVStringUTF8;

// Results of build_brush.
enum : int {
    kBuildBrushDone = 0,
    kBuildBrushCancelled = 1,
    kBuildBrushNoMemory = 11,
    kBuildBrushNoCapturedDab = 292,
};

// Builds the table for the current definition and records it as built. A title shows the
// progress display, which may cancel. A brush too large to build keeps the previous table.
int build_brush(UInt8** captured_dab, const TKVStringUTF8* title);
void dispose_brush();

aa_pen* make_aa_pen(UInt8** captured_dab, SInt32 R, SInt32 angle, SInt32 X, SInt32 Y, SInt16 phases,
                    const UInt8* water_table, SInt32 rel_radius, bool squeezed);
pen_header** make_pen(UInt8** captured_dab, SInt32 R, SInt32 angle, SInt32 X, SInt32 Y,
                      SInt32 x_offset, SInt32 y_offset, const UInt8* water_table, SInt32 rel_radius,
                      bool squeezed);
void dispose_aa_pen(aa_pen* pen);

// Raises squeeze factors that would make the pen narrower than one pixel.
void fix_squeeze_for_small_radius(SInt32& X, SInt32& Y, SInt32 R);

// The dimensions and byte total build_brush would allocate for the current definition; 0 steps
// when the definition's steps are unusable (see pen_table_steps_valid). Sizes are 64-bit so
// that no dab, however large, wraps round to a small total.
UInt64 compute_brush_size(SInt16& n_rad, SInt16& n_ang, SInt16& n_sq);
UInt64 compute_aa_pen_size(SInt32 R, SInt32 angle, SInt16 phases, SInt32 rel_radius, SInt32 X,
                           SInt32 Y);
UInt64 compute_pen_size(SInt32 R, SInt32 angle, SInt32 x_offset, SInt32 y_offset, SInt32 rel_radius,
                        SInt32 X, SInt32 Y);

// Whether a table of total bytes fits 80 % of the memory the tile pool may use.
bool pen_table_fits(UInt64 total, UInt64 mem_for_app);
