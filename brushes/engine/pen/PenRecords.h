// The two records of the pen table: one rendered dab of coverage bytes and one anti-aliased pen
// holding a dab for each sub-pixel phase.
#pragma once

#include "platform/core/MacTypes.h"

// One dab, held in a relocatable block of exactly 8 + nrows x ncols bytes: the header, then the
// coverage (0 = untouched, 255 = full) row by row. The hot spot is the dab pixel on the stroke
// point's integer position.
struct pen_header {
    SInt16 nrows;
    SInt16 ncols;
    SInt16 org_v;
    SInt16 org_h;
};
static_assert(sizeof(pen_header) == 8);

inline UInt8* pen_coverage(pen_header* pen) { return reinterpret_cast<UInt8*>(pen) + 8; }
inline const UInt8* pen_coverage(const pen_header* pen) {
    return reinterpret_cast<const UInt8*>(pen) + 8;
}

enum : SInt16 { kMaxPenPhases = 8 };

struct aa_pen {
    Fixed radius;
    Fixed backwards[4];  // only filled when the table has more than one angle step
    SInt16 profile;
    SInt16 phases;  // per axis: 1, 2, 4 or 8
    // Entry x_phase + phases x y_phase is the dab of a point at (x_phase, y_phase) / phases.
    pen_header** pens[kMaxPenPhases * kMaxPenPhases];
};
