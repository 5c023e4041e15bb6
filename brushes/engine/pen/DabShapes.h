// Coverage maps of single dabs: the tip profiles sampled in the pen's rotated and squeezed frame,
// the single pixel, the static-bristle speckles and the bar of the rendered-dab preview, with
// the tables behind them.
//
// A renderer answers a block of rows x cols coverage bytes (from NewPtr, freed by the caller with
// DisposePtr) and the dab's first column and row relative to the hot spot (left, top <= 0), or
// null when the dab cannot be made.
#pragma once

#include "platform/core/MacTypes.h"

struct BrushDefinition;

// Tip profiles (the definition's profile).
enum : SInt32 {
    kProfileCusp = 1,
    kProfileCubic = 2,
    kProfileLinear = 3,
    kProfileRounded = 4,
    kProfileWaterColor = 5,
    kProfileTrapezoid = 6,
    kProfilePencil = 7,
};

// Dab types painted from the pen table.
enum : SInt32 {
    kDabCircular = 0,
    kDabSinglePixel = 1,
    kDabStaticBristle = 2,
    kDabCaptured = 3,
    kDabEraser = 4,
};

// The distance grid (129 x 129 int16, 16384 = one radius) followed by the four profile curves
// of 4097 bytes; built on first use and kept.
extern Handle standard_dab;
void build_standard_dab();
SInt16 standard_dab_lookup(SInt32 u, SInt32 v);

// Coverage at pen-space position (u, v) in 16.16 radii.
UInt8 GetDabValueAtPosition(SInt32 u, SInt32 v, SInt32 R, SInt32 flat_offset,
                            const UInt8* water_table, const UInt8* curve, SInt32 profile, SInt32 X,
                            SInt32 Y);
UInt8 GetPencilDabValueAtPosition(SInt32 u, SInt32 v, SInt32 R, SInt32 flat_offset,
                                  const UInt8* water_table, const UInt8* curve, SInt32 profile,
                                  SInt32 X, SInt32 Y, double a, double b, double E, double F);
// The captured dab picture's value; its size is the engine's penpic_nrows x penpic_ncols.
UInt8 GetCapturedDabValueAtPosition(SInt32 u, SInt32 v, UInt8** captured_dab);

double map_between_intervals(double x, double a0, double a1, double b0, double b1);

// Watercolour rim coverage at d pixels inside the rim of a tip w pixels deep.
UInt8 water_profile(double d, double w);
enum : int { kWaterTableSize = 512 };

// The renderers. R is the pen radius (16.16 pixels), angle 16.16 radians, X and Y the squeeze
// factors (16.16), the offsets the sub-pixel phase (16.16 pixels).
// The tip a round dab of def draws: the flat, spray, knife and oil brushes the trapezoid, the
// digital wet ones the watercolour tip, the bristle heads' tips the rounded one, others their own.
SInt32 round_dab_profile(const BrushDefinition& def);
// Whether def is a soft eraser: an eraser dab drawn with one of the curved tips (cusp to
// rounded), whose coverage is the tip's own falloff.
bool soft_eraser_tip(const BrushDefinition& def);

Ptr compute_circular_pen_dab(const BrushDefinition& def, UInt8** captured_dab, SInt32 R,
                             SInt32 angle, SInt32 X, SInt32 Y, SInt32 x_offset, SInt32 y_offset,
                             const UInt8* water_table, SInt32 rel_radius, SInt16* rows,
                             SInt16* cols, SInt16* left, SInt16* top, bool squeezed);
Ptr compute_single_pixel_pen_dab(const BrushDefinition& def, SInt32 R, SInt32 angle,
                                 SInt32 x_offset, SInt32 y_offset, const UInt8* water_table,
                                 SInt32 rel_radius, SInt16* rows, SInt16* cols, SInt16* left,
                                 SInt16* top);
Ptr compute_bristle_pen_dab(const BrushDefinition& def, SInt32 R, SInt32 angle, SInt32 x_offset,
                            SInt32 y_offset, const UInt8* water_table, SInt32 rel_radius,
                            SInt16* rows, SInt16* cols, SInt16* left, SInt16* top);
Ptr render_bristle_array(double R, double x_offset, double y_offset, double cell, double factor,
                         double jitter, double mean_distance, SInt16* rows, SInt16* cols,
                         SInt16* left, SInt16* top);
// The bounds render_bristle_array would give, without rendering; false when they do not fit.
bool bristle_array_bounds(double R, double x_offset, double y_offset, SInt16* rows, SInt16* cols,
                          SInt16* left, SInt16* top);
Ptr compute_rectangular_pen_dab(const BrushDefinition& def, SInt32 D, SInt32 scale, SInt16* rows,
                                SInt16* cols, SInt16* left, SInt16* top);

// Advances the shared generator and answers its seed as a fraction of 2^31 - 1.
double urand_local();

// The static-bristle speckle point set: positions in the unit cell and the mean
// nearest-neighbour distance, from resource 'PST2' 1 of the application's resource file.
struct SpecklePoint {
    double x, y;
    double reserved[6];
};
static_assert(sizeof(SpecklePoint) == 64);
extern SInt16 npoints;
extern SpecklePoint* pointbuf;
extern double avgmindist;
extern double s_scale;

enum : UInt32 { kSpeckleResourceType = 'PST2' };
enum : SInt16 { kSpeckleResourceID = 1 };

// The records of a 'PST2' resource (big-endian): a count, then x, y and size of each point as
// fractions of 2^32. The count is 0 when the bytes do not hold a whole set.
struct SpeckleRecord {
    double x, y, size;
};
SInt16 speckle_record_count(const void* data, unsigned long size);
SpeckleRecord speckle_record(const void* data, SInt32 index);
// A resource of the application's resource file, detached (the caller releases it), or null.
class TKVResource;
TKVResource* get_application_resource(UInt32 type, SInt16 id);

// Takes the point set from the bytes of a 'PST2' resource (big-endian); false, with the set
// left empty, when they do not hold a whole set.
bool load_speckle_points(const void* data, unsigned long size);
void dispose_speckle_points();
