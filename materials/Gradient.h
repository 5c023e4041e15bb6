// The current gradient (the "ramp"): its record, the sample table of 8192 colours every
// gradient pixel is taken from, and the mapping of a pixel position to a table index for the
// linear, circular, radial and spiral gradients. Colours are 0x00RRGGBB; fractions and
// positions 16.16; angles 16.16 radians, kFixedTwoPi a whole turn.
#pragma once

#include "brushes/CGradient.h"
#include "platform/core/MacTypes.h"

// The record (brushes/CGradient.h): a 32-byte header, then the body. Kinds 1 and 2 (a colour
// list, or one captured from an image) hold count colours (count -1: the two-colour gradient of
// the current colours); kind 3 holds count points and count - 1 segments. Held here in host order.
using RampRecord = TRampHeader;
using RampPoint = TRampPoint;
using RampInterp = TRampInterp;

enum : SInt16 { kRampLinear = 0, kRampCircular = 1, kRampRadial = 2, kRampSpiral = 3 };
constexpr int kRampMaxPoints = 24;
constexpr int kSampleRampEntries = 8192;

// Palette update categories told after a change.
constexpr short kFillSourcePreviewCategory = 138, kRampStripCategory = 140,
                kFillWithCategory = 181, kRampOrderCategory = 206, kGradSquareCategory = 207,
                kRampTypeCategory = 209;
// The menu-update category of the gradient-related menu items and buttons.
constexpr short kGradMenuCategory = 98;
// The two-colour gradient's name: string 339 of list 1.
constexpr short kTwoColorNameIndex = 339;

// True when the record's count and size agree: kinds 1 and 2 with count -1 or 1 to
// (size - 32) / 4 colours; kind 3 with 2 to 24 points in 24 x count + 24 bytes, every position
// in 0..65536. Everything that makes a record current asks this first.
bool ramp_record_valid(Handle record);

// The current gradient.
extern Handle global_ramp;
extern Str63 global_ramp_name;
extern SInt16 ramp_type_index;
extern SInt32 ramp_angle, ramp_spirality;
extern bool ramp_changed, ramp_redone;
// The sample table as the brush engine is bound to it (null until first made); 8192 colours.
extern void* sample_ramp;
const UInt32* sample_ramp_table();
// The working copy of the current point gradient.
extern RampPoint* eg_points;
extern RampInterp* eg_interps;
extern SInt16 eg_npoints;

// Where the two-colour gradient takes its colours from.
struct GradientServices {
    UInt32 (*fore_color)() = nullptr;
    UInt32 (*back_color)() = nullptr;
    short (*stop_alert)(short n) = nullptr;
};
void install_gradient_services(const GradientServices* services);
// The brush's primary and secondary colours as the services give them (0x00RRGGBB).
UInt32 ramp_fore_color();
UInt32 ramp_back_color();

// Makes the record current, taking it (the previous one is freed) with its name cut at 63
// bytes; a record that fails the check is refused and stays the caller's.
bool set_ramp(Handle record, ConstStr255Param name);

UInt32 ramp_from_frac(SInt32 f);
UInt32 new_ramp_from_frac(SInt32 f);
UInt32 orderless_new_ramp_from_frac(SInt32 f);
UInt32 mix_hsv_colors(UInt32 c1, UInt32 c2, UInt16 t, bool decreasing);
// f remapped by one of the six orders (0 as is, 1 there and back, 2 twice, 3 reversed, 4 and 5
// reversed 1 and 2).
SInt32 ramp_order(SInt32 f, SInt16 order);

void test_update_ramp();
bool alloc_eg_points();
void load_new_ramp_definition();
void compute_ramp();

// The mapping: one extents operation before a fill's rows are scanned.
extern SInt16 ramp_center_x, ramp_center_y;
extern SInt32 ramp_maxlength, ramp_angle_offset;
extern SInt32 ramp_k1, ramp_k2, ramp_v1, ramp_v2;
extern bool ramp_v_initialized;
extern SInt32 ramp_c1, ramp_c2, ramp_c3;
void rectextents();
void bitsetextents();
short frisketextents();
void add_extents(SInt16 x, SInt16 y);
void compute_linear_fractions();
void ramp_scan(UInt32* dst, SInt16 x, SInt16 y, SInt16 count);
// The direction of (x, y) as a fraction of a turn: 0 along +x, 16384 along +y.
UInt16 frac_atan2(SInt16 y, SInt16 x);

// Previews into a picture block (an 8-byte rectangle, then its 32-bit pixels), on status 2.
void compute_grad_square(Handle pic, const Rect* rect, short status, bool flag);
void compute_linear_grad(Handle pic, const Rect* rect, short status, bool flag);

void init_global_ramp();
// Any current gradient given up for a fresh two-colour one (init_global_ramp keeps one that is
// not two-colour).
void fresh_global_ramp();
// The current gradient, when there is one, takes ramp_angle; the sampled gradient is made again.
void apply_ramp_angle();
void update_global_ramp();
SInt16 get_global_ramp_type();
SInt16 get_global_ramp_grad_order();
void external_set_ramp_type(SInt16 type);
void external_set_ramp_grad_order(SInt16 order);

// Forgets the gradient, its tables and working copies (tests).
void reset_gradient();
