/*
 * Renders a brush definition into a table of pens ready for stamping, each pen holding one dab per
 * sub-pixel phase. table_steps turns the definition into step counts and increments, and
 * walk_table runs through them in one fixed order. compute_brush_size uses that walk to total the
 * bytes, and build_brush uses it again to render, calling make_aa_pen, which calls make_pen for
 * each phase. The walk passes rotation and squeeze through the shared pdef_forwards and
 * pdef_backwards matrices, so a pen must be made while its own angle is current. Tables and their
 * dimensions are reached through glbLumivar, and build_brush stores the new table there only when
 * every pen has been made.
 */
#include "brushes/engine/pen/PenConstruction.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "LumivarRIPLib/Source/IRIP.h"
#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/pen/DabShapes.h"
#include "core/FixedMath.h"
#include "core/KVStringUTF8.h"
#include "core/SMMemory.h"
#include "core/resources/KVResourceFile.h"
#include "platform/core/FixMath.h"
#include "platform/core/MacMemory.h"

namespace {

constexpr SInt64 kMaxPens = 32767;
constexpr SInt32 kMinAngleStep = 2288;  // about 2 degrees

// Converting an out-of-range double to an integer is undefined in C++, so values saturate at the
// 32-bit limits and NaN becomes 0. Values in range are truncated towards zero.
SInt32 clampInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 0x7FFFFFFF;
    if (v <= -2147483648.0) return SInt32(0x80000000u);
    return SInt32(v);
}

// a x b x 2^-16, truncated, in 64 bits.
SInt32 mul16(SInt64 a, SInt64 b) { return clampInt(double(a) * double(b) / 65536.0); }

// The quotient a / b (both 16.16) rounded to the nearest whole number, in 64 bits.
SInt64 roundedSteps(SInt32 a, SInt32 b) {
    // The clamp caps the result at 32768 steps. A caller adds one for the end point, giving 32769,
    // which is above kMaxPens, so an extreme quotient ends as an invalid table and not as a
    // wrapped count.
    const SInt64 q = clampInt(double(a) / double(b) * 65536.0);
    return (q + 0x8000) >> 16;
}

// The radius the pen table reads: never so large that a dab outgrows its 16-bit rows.
float table_radius(const BrushDefinition& def) { return std::min(def.radius, kMaxBrushRadius); }

// How the table's radius, angle and squeeze steps follow from the definition.
struct TableSteps {
    // Stays false on every early return of table_steps; the other fields may then be only partly
    // filled and must not be walked.
    bool valid = false;
    SInt64 n_rad = 1, n_ang = 1, n_sq = 1;
    SInt32 start_radius = 0, ratio = 0x10000;
    SInt32 base_angle = 0, angle_step = 0;
    // Squeeze starts at the maximum factors, and the steps are added to them, so they are negative
    // when the minimum is smaller.
    SInt32 max_x = 0x10000, max_y = 0x10000, x_step = 0, y_step = 0;
    bool squeezed = false;

    // Each count is a whole step number plus one, so a range of n steps includes both of its ends.
    SInt64 pens() const { return n_rad * n_ang * n_sq; }
};

TableSteps table_steps(const BrushDefinition& def) {
    TableSteps t;
    const float rad = table_radius(def);
    // A fraction above 1 would start the steps above the brush's own radius.
    const float mf = std::min(def.min_radius_fraction, 1.0f);
    if (mf == 1.0f) {
        t.start_radius = brush_fix(double(rad) * mf);
    } else {
        // Logarithmic steps need a base above 1; at 1 or below there is no step size.
        if (!(def.radius_log > 1.0f)) return t;
        const SInt32 L2 = brush_fix(std::log(double(def.radius_log)));
        if (L2 <= 0) return t;
        SInt32 L1;
        // When the smallest radius would fall below one pixel, the steps start at one pixel and
        // cover only the logarithm of the full radius. A full radius below one pixel has a
        // negative logarithm, which the maximum below turns into zero steps and a single pen of
        // one pixel.
        if (rad * mf < 1.0f) {
            L1 = brush_fix(std::log(double(rad)));
            t.start_radius = 0x10000;
        } else {
            L1 = -brush_fix(std::log(double(mf)));
            t.start_radius = brush_fix(double(rad) * mf);
        }
        const SInt64 n = std::max<SInt64>(roundedSteps(L1, L2), 0);
        // Spreads the whole logarithmic range evenly over the rounded count, so the last step
        // lands on the full radius apart from rounding. With radius 16, minimum fraction 0.25 and
        // radius_log 2, L1 is ln 4 and L2 is ln 2, so n is 2, the ratio is 2 and the radii are 4,
        // 8 and 16.
        if (n > 0) t.ratio = FixExp(clampInt(double(L1) / (double(n) * 65536.0) * 65536.0));
        t.n_rad = n + 1;
    }

    t.base_angle = brush_fix(def.base_angle);
    // A negative range would count its steps backwards.
    const float delta = std::max(def.delta_angle, 0.0f);
    if (delta != 0.0f) {
        const SInt32 D = brush_fix(delta);
        const SInt32 m = std::max(brush_fix(def.min_angle), kMinAngleStep);
        const SInt64 n = std::max<SInt64>(roundedSteps(D, m), 0);
        // The step is stretched or shrunk to fit the range exactly. A range of 1 radian with a
        // minimum angle of 0.25 gives n = 4, a step of 0.25 and five angles. A range under half
        // the minimum angle gives n = 0 and only the base angle.
        if (n > 0) t.angle_step = clampInt(double(D) / (double(n) * 65536.0) * 65536.0);
        t.n_ang = n + 1;
    }

    const SInt32 mnx = brush_fix(def.min_x_squeeze), mny = brush_fix(def.min_y_squeeze);
    const SInt32 mxx = brush_fix(def.max_x_squeeze), mxy = brush_fix(def.max_y_squeeze);
    t.max_x = mxx;
    t.max_y = mxy;
    if (mnx == mxx && mny == mxy) {
        t.squeezed = mxx < 0x10000 || mxy < 0x10000;
    } else {
        if (!(def.squeeze_log > 1.0f)) return t;
        const SInt32 N = brush_fix(std::log(double(def.squeeze_log)));
        if (N <= 0) return t;
        // The axis with the wider range sets the number of steps; the other axis is divided into
        // the same number, so both reach their minimum together.
        const bool xPair = std::fabs(def.min_x_squeeze - def.max_x_squeeze) >=
                           std::fabs(def.min_y_squeeze - def.max_y_squeeze);
        const float a = xPair ? def.min_x_squeeze : def.min_y_squeeze;
        const float b = xPair ? def.max_x_squeeze : def.max_y_squeeze;
        const double lo = std::min(a, b), hi = std::max(a, b);
        // The count follows the logarithm of the range, but the factors are then spaced linearly.
        // From 1 down to 0.25 with squeeze_log 2 the count is 2, the step is -0.375 and the
        // factors are 1, 0.625 and 0.25. At least one step is kept because the two ends differ.
        SInt64 n =
            roundedSteps(-brush_fix(std::log(lo)), N) - roundedSteps(-brush_fix(std::log(hi)), N);
        if (n < 1) n = 1;
        t.x_step = brush_fix((double(def.min_x_squeeze) - def.max_x_squeeze) / double(n));
        t.y_step = brush_fix((double(def.min_y_squeeze) - def.max_y_squeeze) / double(n));
        t.squeezed = true;
        t.n_sq = n + 1;
    }
    // Checking each axis by itself lets compute_brush_size narrow the counts to 16 bits. The
    // product of the three can still exceed kMaxPens and is tested separately.
    t.valid = t.n_rad <= kMaxPens && t.n_ang <= kMaxPens && t.n_sq <= kMaxPens;
    return t;
}

// Stores a 2 x 2 matrix and its inverse, row by row in 16.16. Forwards rotates and then divides by
// the axis factors; backwards multiplies by them and rotates back. At angle 0 with thinness 0.5,
// forwards is 1, 0, 0, 2 and backwards is 1, 0, 0, 0.5. Thinness applies only to an unsqueezed
// table, where X and Y are ignored, so a change to one matrix needs the matching change to the
// other.
void set_matrices(const BrushDefinition& def, SInt32 theta, SInt32 X, SInt32 Y, bool squeezed) {
    // FracCos and FracSin answer 2.30 fractions; the shift by 14 brings them to 16.16.
    const double c = FracCos(theta) >> 14, s = FracSin(theta) >> 14;
    if (!squeezed) {
        const double T = brush_fix(def.thinness);
        pdef_forwards[0] = clampInt(c);
        pdef_forwards[1] = clampInt(-s);
        pdef_forwards[2] = clampInt(s / T * 65536.0);
        pdef_forwards[3] = clampInt(c / T * 65536.0);
        pdef_backwards[0] = clampInt(c);
        pdef_backwards[1] = clampInt(s * T / 65536.0);
        pdef_backwards[2] = clampInt(-s);
        pdef_backwards[3] = clampInt(c * T / 65536.0);
    } else {
        pdef_forwards[0] = clampInt(c / X * 65536.0);
        pdef_forwards[1] = clampInt(-s / X * 65536.0);
        pdef_forwards[2] = clampInt(s / Y * 65536.0);
        pdef_forwards[3] = clampInt(c / Y * 65536.0);
        pdef_backwards[0] = clampInt(c * X / 65536.0);
        pdef_backwards[1] = clampInt(s * Y / 65536.0);
        pdef_backwards[2] = clampInt(-s * X / 65536.0);
        pdef_backwards[3] = clampInt(c * Y / 65536.0);
    }
}

// Phases per axis and the static-bristle relative radius of a pen of radius R.
SInt16 pen_phases(const BrushDefinition& def, SInt32 R, SInt32 X, SInt32 Y, bool squeezed,
                  SInt32& rel_radius) {
    rel_radius = 0;
    if (def.dab_type == kDabStaticBristle) {
        // The pen's radius as a 16.16 fraction of the full table radius: 4 out of 16 gives 16384.
        rel_radius = clampInt(double(R) / brush_fix(table_radius(def)) * 65536.0);
        return 4;
    }
    // A pen holds phases x phases dabs, so small pens get fine positioning and large ones save
    // memory. The limits are 2 and 10 pixels on the longer squeezed axis, and 2, 10 and 30 pixels
    // unsqueezed: a radius of 1.5 takes 8 phases and 64 dabs, a radius of 30 just one.
    if (squeezed) {
        const SInt32 m = mul16(std::max(X, Y), R);
        return m < 0x20000 ? 4 : m < 0xA0000 ? 2 : 1;
    }
    return R < 0x20000 ? 8 : R < 0xA0000 ? 4 : R < 0x1E0000 ? 2 : 1;
}

// Walks the table's pens in build order (radius fastest, then angle, then squeeze), setting the
// matrices of every angle and squeeze step. visit answers false to stop the walk; after_angle
// runs once the radii of an angle are done, with the squeeze and angle index.
template <class Visit, class AfterAngle>
bool walk_table(const BrushDefinition& def, const TableSteps& t, Visit visit,
                AfterAngle after_angle) {
    // The pen for squeeze s, angle a and radius r is visited at position (s x n_ang + a) x n_rad +
    // r. With 3 radii and 5 angles, s = 1, a = 2, r = 1 is number 22. Changing the nesting changes
    // the layout of the table build_brush fills.
    for (SInt64 s = 0; s < t.n_sq; ++s) {
        SInt32 X = clampInt(double(t.max_x) + double(s) * t.x_step);
        SInt32 Y = clampInt(double(t.max_y) + double(s) * t.y_step);
        // Corrected against the smallest radius, so one pair of factors serves all radii of this
        // squeeze step.
        if (t.squeezed) fix_squeeze_for_small_radius(X, Y, t.start_radius);
        SInt32 theta = t.base_angle;
        for (SInt64 a = 0; a < t.n_ang; ++a) {
            set_matrices(def, theta, X, Y, t.squeezed);
            SInt32 R = t.start_radius;
            for (SInt64 r = 0; r < t.n_rad; ++r) {
                SInt32 rel = 0;
                const SInt16 phases = pen_phases(def, R, X, Y, t.squeezed, rel);
                if (!visit(R, theta, X, Y, phases, rel)) return false;
                // Each radius is derived from the truncated one before it, so small rounding
                // losses carry forward.
                R = mul16(R, t.ratio);
            }
            if (!after_angle(s, a)) return false;
            // Added as unsigned, because signed overflow would be undefined.
            theta = SInt32(UInt32(theta) + UInt32(t.angle_step));
        }
    }
    return true;
}

// The application's resource file of a context entry, or null.
TKVResourceFile* resource_file(const SInt16* ref) {
    if (!ref || *ref < 0) return nullptr;
    bool wasOpen = false;
    return TKVResourceFile::ResolveResFileRef(UInt32(*ref), wasOpen);
}

// Frees the first count pens, skipping empty slots, and then the pointer array itself.
void free_table(aa_pen** table, SInt64 count) {
    for (SInt64 i = 0; i < count; ++i)
        if (table[i]) dispose_aa_pen(table[i]);
    DisposePtr(reinterpret_cast<Ptr>(table));
}

// A failed or cancelled build leaves no table and a built definition that matches no brush.
// Without a table its dimensions go too, so that nothing indexes a table that is not there.
void reset_table_dimensions() {
    *glbLumivar.pen_vector = nullptr;
    *glbLumivar.nvector = 0;
    *glbLumivar.n_rad_steps = *glbLumivar.n_ang_steps = *glbLumivar.n_squeeze_steps = 1;
}

// Only drops the pointer to the table, so any pens must have been freed beforehand.
void forget_built_brush() {
    reset_table_dimensions();
    glbLumivar.built_bdef->radius = 0;
    glbLumivar.built_bdef->min_radius_fraction = 0;
}

}  // namespace

// Gives the exact whole part of 80 %: for 99 bytes, 72 from the tens plus 7 from the remainder
// makes 79.
bool pen_table_fits(UInt64 total, UInt64 mem_for_app) {
    // mem x 8 / 10 without the product leaving 64 bits.
    return total <= mem_for_app / 10 * 8 + mem_for_app % 10 * 8 / 10;
}

void fix_squeeze_for_small_radius(SInt32& X, SInt32& Y, SInt32 R) {
    if (R <= 0) return;
    // The reciprocal of R plus one unit, to outweigh truncation. For a radius of 3 pixels the
    // reciprocal is 21845, which times 3 is 65535, just short of a pixel; 21846 gives 65538. The
    // cap leaves room for the added one. Below a radius of one pixel the factor rises above 1.
    const SInt32 smallest =
        SInt32(std::min<SInt64>(clampInt(65536.0 / R * 65536.0), 0x7FFFFFFE) + 1);
    if (mul16(X, R) < 0x10000) X = smallest;
    if (mul16(Y, R) < 0x10000) Y = smallest;
}

UInt64 compute_pen_size(SInt32 R, SInt32, SInt32 x_offset, SInt32 y_offset, SInt32, SInt32 X,
                        SInt32 Y) {
    const BrushDefinition& def = engine_bdef();
    if (def.thinness == 0 || def.radius == 0) return 0;
    // Eight header bytes and one coverage byte.
    if (def.dab_type == kDabSinglePixel) return 9;
    if (def.dab_type == kDabStaticBristle) {
        // The box runs from floor to ceiling around the shifted circle with one extra pixel on
        // each side. Radius 2 at offset 0 spans -3 to 3, so 6 x 6 coverage bytes plus the header
        // make 44.
        const double r = R / 65536.0, xo = x_offset / 65536.0, yo = y_offset / 65536.0;
        const double cols = (std::ceil(-xo + r) + 1) - (std::floor(-xo - r) - 1);
        const double rows = (std::ceil(-yo + r) + 1) - (std::floor(-yo - r) - 1);
        return 8 + UInt64(std::max(rows, 0.0)) * UInt64(std::max(cols, 0.0));
    }
    if (def.dab_type > kDabEraser) return 8;
    // The longer axis sets the square once either factor is below 1. Radius 10 with factors 0.5
    // and 0.25 gives Re = 5 pixels, a side of 14 and 204 bytes.
    const SInt64 Re = X >= 0x10000 && Y >= 0x10000 ? R : (SInt64(std::max(X, Y)) * R) >> 16;
    const UInt64 n = UInt64(2 * std::max<SInt64>(Re >> 16, 0) + 4);
    return 8 + n * n;
}

UInt64 compute_aa_pen_size(SInt32 R, SInt32 angle, SInt16 phases, SInt32 rel_radius, SInt32 X,
                           SInt32 Y) {
    // The phase offsets divide one pixel evenly: 4 phases give 0, 0.25, 0.5 and 0.75 on each axis,
    // the same offsets make_aa_pen renders.
    const SInt32 step = FixRatio(1, phases);
    UInt64 total = 0;
    for (SInt32 j = 0; j < phases; ++j)
        for (SInt32 i = 0; i < phases; ++i)
            total += compute_pen_size(R, angle, i * step, j * step, rel_radius, X, Y);
    return total;
}

UInt64 compute_brush_size(SInt16& n_rad, SInt16& n_ang, SInt16& n_sq) {
    const BrushDefinition& def = engine_bdef();
    const TableSteps t = table_steps(def);
    if (!t.valid) {
        n_rad = n_ang = n_sq = 0;
        return 0;
    }
    n_rad = SInt16(t.n_rad);
    n_ang = SInt16(t.n_ang);
    n_sq = SInt16(t.n_sq);
    // Past the pen limit the build refuses before rendering, so the pens are not counted.
    UInt64 total = UInt64(t.pens()) * sizeof(aa_pen*);
    // The total returned here covers the pointer array alone, so callers must test the pen count
    // as well as the size.
    if (t.pens() > kMaxPens) return total;
    // This walk overwrites the shared matrices and leaves them at the last angle and squeeze step.
    walk_table(
        def, t,
        [&](SInt32 R, SInt32 theta, SInt32 X, SInt32 Y, SInt16 phases, SInt32 rel) {
            total += compute_aa_pen_size(R, theta, phases, rel, X, Y);
            return true;
        },
        [](SInt64, SInt64) { return true; });
    return total;
}

// Picks the renderer by dab type and copies its block into a new handle behind an 8-byte header.
// The caller owns the handle; null means the definition cannot be drawn, or the dab or the handle
// could not be made.
pen_header** make_pen(UInt8** captured_dab, SInt32 R, SInt32 angle, SInt32 X, SInt32 Y,
                      SInt32 x_offset, SInt32 y_offset, const UInt8* water_table, SInt32 rel_radius,
                      bool squeezed) {
    const BrushDefinition& def = engine_bdef();
    if (def.thinness == 0 || def.radius == 0 || def.dab_type > kDabEraser) return nullptr;
    SInt16 rows = 0, cols = 0, left = 0, top = 0;
    Ptr dab;
    if (def.dab_type == kDabSinglePixel)
        dab = compute_single_pixel_pen_dab(def, R, angle, x_offset, y_offset, water_table,
                                           rel_radius, &rows, &cols, &left, &top);
    else if (def.dab_type == kDabStaticBristle)
        dab = compute_bristle_pen_dab(def, R, angle, x_offset, y_offset, water_table, rel_radius,
                                      &rows, &cols, &left, &top);
    else
        dab =
            compute_circular_pen_dab(def, captured_dab, R, angle, X, Y, x_offset, y_offset,
                                     water_table, rel_radius, &rows, &cols, &left, &top, squeezed);
    if (!dab) return nullptr;
    const long bytes = long(rows) * cols;
    Handle h = FullNewHandle(8 + bytes);
    if (h) {
        pen_header* pen = reinterpret_cast<pen_header*>(*h);
        pen->nrows = rows;
        pen->ncols = cols;
        // The renderer gives the block's corner relative to the hot spot; negated, it is the hot
        // spot's position inside the block. A left of -5 puts it at column 5.
        pen->org_v = SInt16(-top);
        pen->org_h = SInt16(-left);
        std::memcpy(pen_coverage(pen), dab, size_t(bytes));
    }
    // The rendered block is released whether or not the handle was obtained.
    DisposePtr(dab);
    return reinterpret_cast<pen_header**>(h);
}

aa_pen* make_aa_pen(UInt8** captured_dab, SInt32 R, SInt32 angle, SInt32 X, SInt32 Y, SInt16 phases,
                    const UInt8* water_table, SInt32 rel_radius, bool squeezed) {
    if (phases < 1 || phases > kMaxPenPhases) return nullptr;
    aa_pen* pen = reinterpret_cast<aa_pen*>(NewPtrClear(sizeof(aa_pen)));
    if (!pen) return nullptr;
    const BrushDefinition& def = engine_bdef();
    const SInt32 least = std::min(X, Y);
    // Records the radius along the shorter squeezed axis.
    pen->radius = least == 0x10000 ? R : mul16(R, least);
    pen->profile = SInt16(def.profile);
    // Reads the table's angle count, so build_brush has to store it before the walk begins. With a
    // single angle the matrix stays zero from the cleared allocation.
    if (*glbLumivar.n_ang_steps > 1)
        std::memcpy(pen->backwards, pdef_backwards, sizeof pdef_backwards);
    // Set before any dab is made, because dispose_aa_pen uses it to find the slots of a
    // half-filled pen.
    pen->phases = phases;
    const SInt32 step = FixRatio(1, phases);

    UInt8 small_table[kWaterTableSize];
    // These pens get a rim table computed for their own radius in place of the caller's, which is
    // made for a depth of 6 pixels. The limit for the watercolour profile is a radius of about 5.1
    // pixels. Entries are 1/16 pixel apart, so 512 of them reach just under 32 pixels.
    if ((def.is_digital_wet_brush() && def.pen_type != 36) ||
        (def.profile == kProfileWaterColor && R < 0x51999)) {
        for (int i = 0; i < kWaterTableSize; ++i)
            small_table[i] = water_profile(i * 0.0625, R / 65536.0);
        water_table = small_table;
    }
    for (SInt32 j = 0; j < phases; ++j)
        for (SInt32 i = 0; i < phases; ++i) {
            pen_header** dab = make_pen(captured_dab, R, angle, X, Y, i * step, j * step,
                                        water_table, rel_radius, squeezed);
            if (!dab) {
                dispose_aa_pen(pen);
                return nullptr;
            }
            // Rows are vertical phases: with 4 phases, x offset 0.5 and y offset 0.25 are i = 2
            // and j = 1, slot 6.
            pen->pens[j * phases + i] = dab;
        }
    return pen;
}

void dispose_aa_pen(aa_pen* pen) {
    if (!pen) return;
    // The clamp keeps the loop inside the pens array whatever count the record holds. Empty slots
    // are skipped, so a partly built pen can be passed here.
    const SInt32 n = std::clamp<SInt32>(pen->phases, 0, kMaxPenPhases);
    for (SInt32 i = 0; i < n * n; ++i)
        if (pen->pens[i]) DisposeHandle(reinterpret_cast<Handle>(pen->pens[i]));
    DisposePtr(reinterpret_cast<Ptr>(pen));
}

void dispose_brush() {
    aa_pen** table = *glbLumivar.pen_vector;
    // nvector must hold the length of the stored table, since it alone says how many pens to free.
    if (table) free_table(table, std::max<SInt16>(*glbLumivar.nvector, 0));
    reset_table_dimensions();
}

int build_brush(UInt8** captured_dab, const TKVStringUTF8* title) {
    const BrushDefinition& def = engine_bdef();
    if (def.dab_type == kDabCaptured && !captured_dab) {
        glbFunc.try_reuse_dab_from_current_variant();
        glbFunc.stop_alert(kBuildBrushNoCapturedDab);
        return kBuildBrushNoCapturedDab;
    }
    glbFunc.build_brush_notify_change();
    // These brushes get no pens: the definition is recorded as built and any earlier table stays
    // in place.
    if (def.is_computed_brush() || def.stroke_type == 3) {
        *glbLumivar.built_bdef = def;
        return kBuildBrushDone;
    }

    SInt16 n_rad = 0, n_ang = 0, n_sq = 0;
    const UInt64 total = compute_brush_size(n_rad, n_ang, n_sq);
    const TableSteps t = table_steps(def);
    // Without a rip the available memory counts as 0, so the size test fails and the build is
    // refused.
    const UInt64 mem = rip ? rip->GetTotalMemForApp() : 0;
    // All refusals happen before dispose_brush, which is what keeps the previous table usable.
    // RIP_memory_prep comes last and runs only for a table that passed the other tests.
    if (!t.valid || t.pens() > kMaxPens || !pen_table_fits(total, mem) ||
        !glbFunc.RIP_memory_prep(total)) {
        glbFunc.stop_alert(kBuildBrushNoMemory);
        return kBuildBrushNoMemory;
    }

    if (title) glbFunc.set_wait_cursor();
    // The old table goes first so that both need not fit in memory together. From here on a
    // failure leaves no table at all.
    dispose_brush();
    const SInt64 count = t.pens();
    aa_pen** table = reinterpret_cast<aa_pen**>(NewPtrClear(long(count * SInt64(sizeof(aa_pen*)))));
    if (!table) {
        forget_built_brush();
        glbFunc.stop_alert(kBuildBrushNoMemory);
        if (title) glbFunc.set_arrow_cursor();
        return kBuildBrushNoMemory;
    }
    *glbLumivar.nvector = SInt16(count);
    *glbLumivar.n_rad_steps = n_rad;
    *glbLumivar.n_ang_steps = n_ang;
    *glbLumivar.n_squeeze_steps = n_sq;
    // Starting from an empty rectangle at the origin means the result always contains the hot
    // spot.
    Rect bounds{0, 0, 0, 0};
    SInt16 max_rows = 0, max_cols = 0;

    UInt8 water_table[kWaterTableSize];
    if (def.is_digital_wet_brush() || def.profile == kProfileWaterColor)
        for (int i = 0; i < kWaterTableSize; ++i) water_table[i] = water_profile(i * 0.0625, 6.0);

    TKVResourceFile* const remembered = TKVResourceFile::sCurResFile;
    double t_fraction = 1;
    if (title) {
        Str255 pascal;
        const std::string text(*title);
        // A Pascal string keeps its length in the first byte, so the title is cut at 255 bytes.
        pascal[0] = UInt8(std::min<size_t>(text.size(), 255));
        std::memcpy(pascal + 1, text.data(), pascal[0]);
        glbFunc.set_wait_cursor();
        glbFunc.wk_start(pascal);
        t_fraction = 1.0 / double(n_ang * n_sq);
    }

    SInt64 index = 0;
    int result = kBuildBrushDone;
    // Frees only the index pens finished so far. Its false return also stops the walk when passed
    // on by a callback.
    auto fail = [&](int code) {
        free_table(table, index);
        forget_built_brush();
        result = code;
        return false;
    };
    walk_table(
        def, t,
        [&](SInt32 R, SInt32 theta, SInt32 X, SInt32 Y, SInt16 phases, SInt32 rel) {
            aa_pen* pen =
                make_aa_pen(captured_dab, R, theta, X, Y, phases, water_table, rel, t.squeezed);
            if (!pen) {
                fail(kBuildBrushNoMemory);
                glbFunc.stop_alert(kBuildBrushNoMemory);
                if (title) {
                    glbFunc.set_arrow_cursor();
                    glbFunc.wk_done();
                }
                return false;
            }
            // Advanced only after success, so index is both the next slot and the number of pens
            // to free on failure.
            table[index++] = pen;
            for (SInt32 k = 0; k < phases * phases; ++k) {
                if (!pen->pens[k]) continue;
                const pen_header& p = **pen->pens[k];
                max_rows = std::max(max_rows, p.nrows);
                max_cols = std::max(max_cols, p.ncols);
                // Bounds are relative to the hot spot: 11 rows with org_v 5 extend from -5 to 6.
                bounds.top = std::min<SInt16>(bounds.top, SInt16(-p.org_v));
                bounds.left = std::min<SInt16>(bounds.left, SInt16(-p.org_h));
                bounds.bottom = std::max<SInt16>(bounds.bottom, SInt16(p.nrows - p.org_v));
                bounds.right = std::max<SInt16>(bounds.right, SInt16(p.ncols - p.org_h));
            }
            return true;
        },
        [&](SInt64 s, SInt64 a) {
            if (TKVResourceFile* main_file = resource_file(glbLumivar.main_rsrcid))
                TKVResourceFile::sCurResFile = main_file;
            // Progress is the finished angle's index in 65536ths of all angle and squeeze steps.
            // With 5 angles and 2 squeezes, s = 1 and a = 2 give 7/10, or 45875. The index stays
            // below the step count, so the value fits 16 bits. A true answer cancels the build.
            if (title &&
                glbFunc.wk_fraction(UInt16(clampInt(double((s * n_ang + a) * 65536) * t_fraction)),
                                    true)) {
                fail(kBuildBrushCancelled);
                glbFunc.set_arrow_cursor();
                glbFunc.wk_done();
                return false;
            }
            return true;
        });
    // Restored before the result is tested, so failed and cancelled builds also put back the
    // caller's resource file.
    TKVResourceFile::sCurResFile = remembered;
    if (result != kBuildBrushDone) return result;

    *glbLumivar.pen_vector = table;
    if (title) {
        glbFunc.wk_done();
        glbFunc.set_arrow_cursor();
    }
    *glbLumivar.clone_buf_height = max_rows;
    *glbLumivar.clone_buf_width = max_cols;
    *glbLumivar.wellbuf_rect = bounds;
    // Called once the table, the largest dab size and the bounds are stored; the definition is
    // recorded as built only afterwards.
    allocate_brush_buffers();
    *glbLumivar.built_bdef = def;
    return kBuildBrushDone;
}
