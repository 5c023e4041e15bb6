/*
 * Holds the current gradient as one owned record handle and turns it into a table of colours that
 * fills and previews index. A record comes in through set_ramp or init_global_ramp;
 * test_update_ramp then samples its colour function into sample_ramp when that table is out of
 * date. A fill first measures its area with rectextents, bitsetextents or frisketextents, which
 * leave the centre, longest distance or linear coefficients in globals, and ramp_scan reads those
 * globals row by row. The order matters: measure and refresh the table before scanning, since
 * ramp_scan builds a table only when none exists.
 */
#include "materials/Gradient.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "commands/update/MenuCategories.h"
#include "core/FixedMath.h"
#include "document/layers/Cruiser.h"
#include "editing/fill/FillState.h"
#include "fileio/formats/IntegerRoot.h"
#include "materials/GradientLibrary.h"
#include "palettes/classic/ClassicPalettes.h"
#include "platform/core/FixMath.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"

// Owned here: replacing the record disposes the old handle, so no other code may keep or dispose a
// handle once set_ramp has accepted it.
Handle global_ramp = nullptr;
Str63 global_ramp_name = {0};
SInt16 ramp_type_index = 0;
// The angle is in 16.16 radians and the spirality in 16.16 turns, so 0x10000 is one whole turn
// from the centre to the farthest measured point.
SInt32 ramp_angle = 0, ramp_spirality = 0x10000;
// ramp_changed marks the table stale for every record but a two-colour one, which is judged by
// gCache instead. ramp_redone is raised after a rebuild and not lowered by the drawing code here.
bool ramp_changed = false, ramp_redone = false;
void* sample_ramp = nullptr;
// Working copies of a point gradient's points and the segments between them. point_color reads
// these and not the record, so a new record shows only after load_new_ramp_definition.
RampPoint* eg_points = nullptr;
RampInterp* eg_interps = nullptr;
SInt16 eg_npoints = 0;

SInt16 ramp_center_x = 0, ramp_center_y = 0;
SInt32 ramp_maxlength = 0, ramp_angle_offset = 0;
SInt32 ramp_k1 = 0, ramp_k2 = 0, ramp_v1 = 0, ramp_v2 = 0;
// False until the first linear point is added; that point then seeds both ends of the range.
// Starting from 0 instead would wrongly count the origin as part of the area.
bool ramp_v_initialized = false;
// Linear coefficients with 2^30 as the whole ramp: the step for one pixel across, the step for one
// row down, and the value at the top left of totrect.
SInt32 ramp_c1 = 0, ramp_c2 = 0, ramp_c3 = 0;

namespace {

const GradientServices* gServices = nullptr;

// The colours, back and fore, and order the table was last built from for a two-colour ramp.
struct TwoColorCache {
    bool valid = false;
    UInt32 back = 0, fore = 0;
    SInt16 order = 0;
} gCache;

// Entry i is the angle whose tangent is i / 4096, as a 16-bit fraction of a turn, so the table
// covers one eighth of a turn.
UInt16* gAtanTable = nullptr;  // 4097 entries

constexpr SInt32 kWholeRamp = 1 << 30;
constexpr double kTwoPi = 411776.0;

// Without installed services the fore colour is black and the back colour white. The top byte is
// cleared so that colours can be compared and mixed as plain RGB.
UInt32 fore() { return (gServices && gServices->fore_color ? gServices->fore_color() : 0) & 0x00FFFFFF; }
UInt32 back() {
    return (gServices && gServices->back_color ? gServices->back_color() : 0x00FFFFFF) & 0x00FFFFFF;
}

// The pointer goes into the handle's block, so it must be fetched again after anything that
// replaces or moves the block.
RampRecord* record() { return global_ramp && *global_ramp ? reinterpret_cast<RampRecord*>(*global_ramp) : nullptr; }
const UInt32* colors(const RampRecord* r) { return reinterpret_cast<const UInt32*>(r + 1); }
// kRampTwoColors in the count is a marker, not a length: such a ramp follows the live back and
// fore colours, whatever the record stores.
bool two_color(const RampRecord* r) { return r && r->kind != kRampPointGradient && r->count == kRampTwoColors; }

// The weight has 16 bits and cannot express a full 65536, so callers return the end colours
// themselves.
UInt32 rgb_mix(UInt32 a, UInt32 b, UInt16 t) { return mix_colors(a & 0x00FFFFFF, b & 0x00FFFFFF, t) & 0x00FFFFFF; }

// Converting a double outside the 32-bit range to an integer is undefined in C++, hence the clamp
// first.
SInt32 clamp32(double v) {
    return SInt32(std::clamp(v, -2147483648.0, 2147483647.0));
}

UInt32* table() { return static_cast<UInt32*>(sample_ramp); }

// The 16-bit fraction of a turn of the working angle.
SInt32 angle_fraction(SInt32 angle) { return SInt32(std::trunc(angle / kTwoPi * 65536.0)); }

// square_now: a type or order button was pressed, so the square follows it at once.
void refresh_previews(bool square_now = false) {
    update_void_dispatcher(kGradSquareCategory, square_now);
    update_void_dispatcher(kRampStripCategory, false);
    update_void_dispatcher(kFillSourcePreviewCategory, false);
}

void set_name(ConstStr255Param name) {
    // Pascal string: byte 0 is the length. It is cut to 63 to fit Str63, and a null name becomes
    // an empty one.
    const UInt8 n = name ? std::min<UInt8>(name[0], 63) : 0;
    global_ramp_name[0] = n;
    if (n) std::memcpy(global_ramp_name + 1, name + 1, n);
}

UInt16 atan_entry(SInt32 i) { return gAtanTable[i]; }

// Built on first use and then kept. When memory fails it is tried again at the next call, and
// frac_atan2 answers 0 meanwhile.
bool make_atan_table() {
    if (gAtanTable) return true;
    gAtanTable = new (std::nothrow) UInt16[4097];
    if (!gAtanTable) return false;
    for (SInt32 i = 0; i <= 4096; ++i)
        gAtanTable[i] = UInt16(std::trunc(FixATan2(65536, 16 * i) / kTwoPi * 65536.0));
    return true;
}

// The colour of the current record at f, without looking at the order.
UInt32 point_color(SInt32 f) {
    const int n = eg_npoints;
    if (!eg_points || !eg_interps || n <= 0) return 0;
    // Stops at the last point at or before f. Where two points share a position the later one
    // wins, and past the return below q lies strictly after p, so the division cannot be by zero.
    int i = 0;
    while (i < n - 1 && f >= eg_points[i + 1].position) ++i;
    const RampPoint& p = eg_points[i];
    if (f <= p.position || i == n - 1) return p.color & 0x00FFFFFF;
    const RampPoint& q = eg_points[i + 1];
    // x is the way from p to q in 16.16: with points at 16384 and 49152, f = 32768 gives 32768,
    // one half.
    SInt64 x = SInt64(std::trunc(double(f - p.position) / double(q.position - p.position) * 65536.0));
    const RampInterp& seg = eg_interps[i];
    if (!(seg.flags & kInterpLinear)) {
        // The cubic through (0, 0) and (1, 1) with the points' slopes at its ends; the products
        // pass 32 bits, so it is worked in 64.
        const SInt64 m = p.slope, o = q.slope;
        // Evaluated by nested multiplication. Both slopes at 65536 make a and b zero and leave x
        // as it was; both at 0 ease it, so x = 16384 gives a = -32768, b = 40960 and a new x of
        // 10240.
        const SInt64 a = (m + o - 131072) * x / 65536;
        const SInt64 b = (a - o - 2 * m + 196608) * x / 65536;
        x = x * (m + b) / 65536;
    }
    // Must come before the mask below, which would turn 65536 into 0 and show p's colour at q's
    // end.
    if (x >= 65536) return q.color & 0x00FFFFFF;
    const UInt16 t = UInt16(x & 0xFFFF);
    // 1 mixes in RGB, 2 in HSV with the hue rising, 3 in HSV with the hue falling; other values
    // give black.
    switch (seg.mix) {
        case 1:
            return rgb_mix(p.color, q.color, t);
        case 2:
            return mix_hsv_colors(p.color, q.color, t, false);
        case 3:
            return mix_hsv_colors(p.color, q.color, t, true);
        default:
            return 0;
    }
}

UInt32 colour_at(const RampRecord* r, SInt32 f) {
    return r->kind == kRampPointGradient ? new_ramp_from_frac(f) : ramp_from_frac(f);
}

// Fills the table from the colour function of the record's kind.
void fill_table(const RampRecord* r) {
    // Entries 0 to 4096 sample 0 to 65536 in steps of 16, and the rest repeat the end colour. The
    // linear scan masks its index with 8191, so the table needs at least 8192 entries.
    UInt32* t = table();
    for (SInt32 j = 0; j <= 4096; ++j) t[j] = colour_at(r, 16 * j);
    std::fill(t + 4097, t + kSampleRampEntries, colour_at(r, 65536));
}

bool make_table() {
    if (!sample_ramp) sample_ramp = new (std::nothrow) UInt32[kSampleRampEntries]();
    return sample_ramp != nullptr;
}

SInt16 working_type() {
    // A type outside the known range is drawn as linear, so the measuring and scanning switches
    // agree on it.
    return ramp_type_index >= kRampLinear && ramp_type_index <= kRampSpiral ? ramp_type_index
                                                                          : kRampLinear;
}

// Must run before any add_extents call, as it clears what the previous area left behind. A
// circular ramp needs only the centre and the angle, so its callers stop after this step.
void prepare_extents(SInt16 type) {
    switch (type) {
        case kRampCircular:
            ramp_center_x = gseedx;
            ramp_center_y = gseedy;
            ramp_angle_offset = angle_fraction(ramp_angle);
            break;
        case kRampRadial:
        case kRampSpiral:
            ramp_center_x = gseedx;
            ramp_center_y = gseedy;
            ramp_maxlength = 0;
            if (type == kRampSpiral) ramp_angle_offset = angle_fraction(ramp_angle);
            break;
        default:
            ramp_v_initialized = false;
            ramp_k1 = FracCos(ramp_angle);
            // Negated because y grows downwards on the screen while the angle turns the other way.
            ramp_k2 = -FracSin(ramp_angle);
            break;
    }
}

void finish_extents(SInt16 type) {
    if (type == kRampLinear) compute_linear_fractions();
}

// The 64 x 64 (or 64 x 32) picture block's pixels, or null for another size.
UInt32* square_pixels(Handle pic, SInt16& h) {
    if (!pic || !*pic || GetHandleSize(pic) < Size(sizeof(Rect))) return nullptr;
    Rect r;
    std::memcpy(&r, *pic, sizeof r);
    const SInt32 w = SInt32(r.right) - r.left;
    h = SInt16(SInt32(r.bottom) - r.top);
    if (w != 64 || (h != 64 && h != 32)) return nullptr;
    if (GetHandleSize(pic) < Size(sizeof(Rect) + 4 * 64 * size_t(h))) return nullptr;
    return reinterpret_cast<UInt32*>(*pic + sizeof(Rect));
}

}  // namespace

// Keeps the pointer, not a copy, so the structure must stay alive while gradients are used. Null
// goes back to the default colours.
void install_gradient_services(const GradientServices* services) { gServices = services; }

UInt32 ramp_fore_color() { return fore(); }
UInt32 ramp_back_color() { return back(); }

bool ramp_record_valid(Handle h) {
    if (!h || !*h) return false;
    const Size size = GetHandleSize(h);
    if (size < Size(sizeof(RampRecord))) return false;
    const auto* r = reinterpret_cast<const RampRecord*>(*h);
    switch (r->kind) {
        case kRampColorList:
        case kRampCapturedList:
            // A two-colour record may be the bare header. Any other list must have room for each
            // colour it counts, at 4 bytes apiece.
            return r->count == kRampTwoColors ||
                   (r->count >= 1 && r->count <= (size - Size(sizeof(RampRecord))) / 4);
        case kRampPointGradient: {
            // The size must match exactly: 3 points need 24 * 3 + 24 = 96 bytes.
            // load_new_ramp_definition copies by count alone and relies on this check.
            if (r->count < 2 || r->count > kRampMaxPoints || size != 24 * Size(r->count) + 24)
                return false;
            const auto* points = reinterpret_cast<const RampPoint*>(r + 1);
            for (int i = 0; i < r->count; ++i)
                if (points[i].position < 0 || points[i].position > 65536) return false;
            return true;
        }
        default:
            return false;
    }
}

bool set_ramp(Handle h, ConstStr255Param name) {
    // On refusal nothing has changed and the caller still owns h; on success the handle belongs to
    // this module.
    if (!ramp_record_valid(h)) return false;
    // The current handle may be passed again after an edit in place, so it must not be disposed
    // then.
    if (global_ramp && global_ramp != h) DisposeHandle(global_ramp);
    global_ramp = h;
    set_name(name);
    RampRecord* r = record();
    ramp_type_index = r->type < 0 ? SInt16(0) : r->type;
    ramp_angle = r->angle;
    // Zero is written back into the record as one turn, so the record and the working value agree.
    if (r->spirality == 0) r->spirality = 0x10000;
    ramp_spirality = r->spirality;
    // A two-colour ramp ignores ramp_changed, so dropping the cache is what forces its table to be
    // rebuilt.
    gCache.valid = false;
    load_new_ramp_definition();
    ramp_changed = true;
    return true;
}

// For f = 40960, order 1 gives 49152 (there and back), order 2 gives 16384 (twice over) and order
// 3 gives 24575 (reversed). The reversed orders can reach -1, so the colour functions must accept
// values below 0.
SInt32 ramp_order(SInt32 f, SInt16 order) {
    auto there_and_back = [](SInt32 v) { return 2 * v < 65536 ? 2 * v : 131072 - 2 * v; };
    auto twice = [](SInt32 v) { return 2 * v < 65536 ? 2 * v : 2 * v - 65536; };
    switch (order) {
        case 1:
            return there_and_back(f);
        case 2:
            return twice(f);
        case 3:
            return 65535 - f;
        case 4:
            return 65535 - there_and_back(f);
        case 5:
            return 65535 - twice(f);
        default:
            return f;
    }
}

UInt32 ramp_from_frac(SInt32 f) {
    const RampRecord* r = record();
    if (!r) return 0;
    f = ramp_order(f, r->order);
    if (r->count == kRampTwoColors) {
        if (f >= 65536) return fore();
        if (f <= 0) return back();
        return rgb_mix(back(), fore(), UInt16(f));
    }
    const UInt32* c = colors(r);
    const SInt32 e = r->count - 1;
    if (f <= 0) return c[0] & 0x00FFFFFF;
    if (f >= 65536) return c[e] & 0x00FFFFFF;
    // With 3 colours and f = 40960, p is 81920: i = 1 and the remainder 16384 mixes a quarter of
    // the way from colour 1 to colour 2.
    const SInt32 p = f * e;
    const SInt32 i = p >> 16;
    // Reached by a list of one colour, where e is 0 and c[i + 1] would lie past the end.
    if (i == e) return c[i] & 0x00FFFFFF;
    return rgb_mix(c[i], c[i + 1], UInt16(p & 0xFFFF));
}

UInt32 new_ramp_from_frac(SInt32 f) {
    const RampRecord* r = record();
    // The points come from the working copy but the order from the record; without a record the
    // order is left plain.
    return point_color(ramp_order(f, r ? r->order : SInt16(0)));
}

UInt32 orderless_new_ramp_from_frac(SInt32 f) { return point_color(f); }

UInt32 mix_hsv_colors(UInt32 c1, UInt32 c2, UInt16 t, bool decreasing) {
    short a[3], b[3];
    rgb2hsv2(c1 & 0x00FFFFFF, a);
    rgb2hsv2(c2 & 0x00FFFFFF, b);
    SInt32 h2 = b[0];
    // Hue runs 4096 to the turn, so one end is shifted a turn to force the direction. Rising from
    // 4000 to 100 aims at 4196, and halfway gives 4098, which wraps to 2.
    if (!decreasing && a[0] > h2) h2 += 4096;
    if (decreasing && a[0] < h2) h2 -= 4096;
    const SInt32 ends[3] = {h2, b[1], b[2]};
    short out[3];
    for (int k = 0; k < 3; ++k) {
        const SInt32 d = SInt32((SInt64(ends[k]) - a[k]) * 16 * t / 65536);
        // Rounds sixteenths downwards for both signs: d = -20 gives -2, where plain division would
        // give -1.
        const SInt32 step = d >= 0 ? d / 16 : -((-d + 15) / 16);
        out[k] = short(a[k] + step);
    }
    // The second modulo brings negative hues back into range: -50 becomes 4046.
    out[0] = short(((out[0] % 4096) + 4096) % 4096);
    return hsv2rgb2(out) & 0x00FFFFFF;
}

void test_update_ramp() {
    const RampRecord* r = record();
    if (!r) return;
    const bool two = two_color(r);
    bool stale = ramp_changed;
    // A two-colour ramp is compared with the colours its table was built from, so a change of back
    // or fore is noticed even if nobody set ramp_changed.
    if (two)
        stale = !(gCache.valid && gCache.back == back() && gCache.fore == fore() &&
                  gCache.order == r->order);
    // If the table cannot be allocated, ramp_changed stays set and the next call tries again.
    if (!stale || !make_table()) return;
    fill_table(r);
    ramp_changed = false;
    gCache.valid = two;
    if (two) gCache = {true, back(), fore(), r->order};
    ramp_redone = true;
}

bool alloc_eg_points() {
    if (eg_points && eg_interps) return true;
    auto* points = eg_points ? eg_points : new (std::nothrow) RampPoint[kRampMaxPoints]();
    auto* interps = eg_interps ? eg_interps : new (std::nothrow) RampInterp[kRampMaxPoints]();
    if (!points || !interps) {
        // Both arrays or neither: a lone survivor is freed, so the other functions need not handle
        // a half-made pair.
        delete[] points;
        delete[] interps;
        eg_points = nullptr;
        eg_interps = nullptr;
        return false;
    }
    eg_points = points;
    eg_interps = interps;
    return true;
}

void load_new_ramp_definition() {
    if (!alloc_eg_points()) {
        if (gServices && gServices->stop_alert) gServices->stop_alert(11);
        return;
    }
    const RampRecord* r = record();
    // For a colour list the earlier points stay in place; they do no harm to it, as ramp_from_frac
    // does not read them.
    if (!r || r->kind != kRampPointGradient || r->count < 2 || r->count > kRampMaxPoints) return;
    eg_npoints = r->count;
    const auto* points = reinterpret_cast<const RampPoint*>(r + 1);
    std::memcpy(eg_points, points, sizeof(RampPoint) * size_t(r->count));
    // The segments follow the points directly, one fewer than the points.
    std::memcpy(eg_interps, points + r->count, sizeof(RampInterp) * size_t(r->count - 1));
    ramp_changed = true;
}

// Refills an existing table from the working points without checking or clearing ramp_changed, so
// edits to those points show without going through the record.
void compute_ramp() {
    const RampRecord* r = record();
    if (!sample_ramp || !r || r->kind != kRampPointGradient) return;
    fill_table(r);
}

// Null until a table has been built, and invalid after reset_gradient.
const UInt32* sample_ramp_table() { return table(); }

UInt16 frac_atan2(SInt16 y, SInt16 x) {
    if (!make_atan_table()) return 0;
    // Widened so that negating -32768 and multiplying by 4096 stay in range.
    const SInt32 X = x, Y = y;
    if (Y == 0) return X >= 0 ? 0 : 32768;
    if (Y > 0) {
        if (X == 0) return 16384;
        // The smaller side is divided by the larger, keeping the index within 4096, and the octant
        // decides whether the entry is added or subtracted. For y = 100, x = -200 the index is
        // 2048 and the result is 32768 less that entry. Angles grow from +x towards +y.
        if (X > 0) return X >= Y ? atan_entry(Y * 4096 / X) : UInt16(16384 - atan_entry(X * 4096 / Y));
        return -X >= Y ? UInt16(32768 - atan_entry(Y * 4096 / -X))
                       : UInt16(16384 + atan_entry(-X * 4096 / Y));
    }
    if (X == 0) return 49152;
    if (X > 0)
        return X >= -Y ? UInt16((65536 - atan_entry(-Y * 4096 / X)) % 65536)
                       : UInt16(49152 + atan_entry(X * 4096 / -Y));
    return -X >= -Y ? UInt16(32768 + atan_entry(-Y * 4096 / -X))
                    : UInt16(49152 - atan_entry(-X * 4096 / -Y));
}

void add_extents(SInt16 x, SInt16 y) {
    switch (working_type()) {
        case kRampLinear: {
            // 64 bits are needed: a distance below 2^16, times 2^16, times a factor of up to 2^30
            // comes close to 2^62.
            const SInt64 dx = SInt64(x) - totrect.left, dy = SInt64(y) - totrect.top;
            const SInt32 p = SInt32(dx * 65536 * ramp_k1 / kWholeRamp + dy * 65536 * ramp_k2 / kWholeRamp);
            if (!ramp_v_initialized) {
                ramp_v1 = ramp_v2 = p;
                ramp_v_initialized = true;
            } else {
                ramp_v1 = std::min(ramp_v1, p);
                ramp_v2 = std::max(ramp_v2, p);
            }
            break;
        }
        case kRampRadial:
        case kRampSpiral: {
            // Two shorts can differ by 65535, which 16.16 cannot hold, so far distances are
            // limited instead of wrapping.
            const SInt32 dx = clamp32((double(x) - ramp_center_x) * 65536.0);
            const SInt32 dy = clamp32((double(y) - ramp_center_y) * 65536.0);
            ramp_maxlength = std::max(ramp_maxlength, FixedVectorLength(dx, dy));
            break;
        }
        default:
            break;
    }
}

void compute_linear_fractions() {
    const double r = double(ramp_v2) - double(ramp_v1);
    // Zero coefficients are the fallback for an area without extent or values beyond 32 bits; each
    // pixel then takes table entry 0.
    ramp_c1 = ramp_c2 = ramp_c3 = 0;
    if (r == 0) return;
    // For angle 0 and a width of 100 pixels, r is 6553600 and s is 10737418, which becomes c1.
    // Fifty pixels along, the sum shifted by 18 is 2047, about half the ramp.
    const double s = std::trunc(65536.0 / r * kWholeRamp);
    const double c1 = std::trunc(ramp_k1 * s / kWholeRamp), c2 = std::trunc(ramp_k2 * s / kWholeRamp);
    const double c3 = std::trunc(double(kWholeRamp) * -double(ramp_v1) / r);
    auto fits = [](double v) { return v >= -2147483648.0 && v <= 2147483647.0; };
    if (!fits(c1) || !fits(c2) || !fits(c3)) return;
    ramp_c1 = SInt32(c1);
    ramp_c2 = SInt32(c2);
    ramp_c3 = SInt32(c3);
}

void rectextents() {
    const SInt16 type = working_type();
    prepare_extents(type);
    if (type == kRampCircular) return;
    // The corners are enough, since neither a projection nor a distance from a point can be larger
    // inside a rectangle than at one of its corners.
    add_extents(totrect.left, totrect.top);
    add_extents(totrect.right, totrect.top);
    add_extents(totrect.left, totrect.bottom);
    add_extents(totrect.right, totrect.bottom);
    finish_extents(type);
}

void bitsetextents() {
    const SInt16 type = working_type();
    prepare_extents(type);
    if (type == kRampCircular) return;
    if (bitset && bitrowbytes > 0) {
        for (SInt32 y = totrect.top; y < totrect.bottom; ++y) {
            const UInt8* row = bitset + size_t(y - totrect.top) * size_t(bitrowbytes);
            // Limited to the bits a row really has, in case totrect is wider than the mask.
            const SInt32 width = std::min<SInt32>(SInt32(totrect.right) - totrect.left, bitrowbytes * 8);
            auto set = [&](SInt32 i) { return (row[i >> 3] >> (7 - (i & 7))) & 1; };
            for (SInt32 i = 0; i < width;) {
                if (!set(i)) {
                    ++i;
                    continue;
                }
                // Only the ends of each run matter, as the extremes along a row lie there. A row
                // byte of 0x38 adds x offsets 2 and 5, the second being the edge just past the
                // run.
                const SInt32 first = i;
                while (i < width && set(i)) ++i;
                add_extents(SInt16(totrect.left + first), SInt16(y));
                add_extents(SInt16(totrect.left + i), SInt16(y));
            }
        }
    }
    finish_extents(type);
}

short frisketextents() {
    const SInt16 type = working_type();
    prepare_extents(type);
    if (type == kRampCircular) return 1;
    const SInt32 width = SInt32(totrect.right) - totrect.left;
    if (width > 0 && fill_picture) {
        UInt32* line = new (std::nothrow) UInt32[size_t(width)];
        // Gives up before finish_extents, so after a 0 the linear coefficients are still those of
        // an earlier fill.
        if (!line) return 0;
        for (SInt32 y = totrect.top; y < totrect.bottom; ++y) {
            // 0xFF in the top byte counts as outside the area, so pixels the read leaves untouched
            // are not measured.
            std::fill(line, line + width, 0xFF000000u);
            RIP_pb_get(fill_picture->pd, SInt16(y), totrect.left, SInt16(width), line);
            for (SInt32 i = 0; i < width;) {
                if ((line[i] >> 24) == 0xFF) {
                    ++i;
                    continue;
                }
                const SInt32 first = i;
                while (i < width && (line[i] >> 24) != 0xFF) ++i;
                add_extents(SInt16(totrect.left + first), SInt16(y));
                add_extents(SInt16(totrect.left + i), SInt16(y));
            }
        }
        delete[] line;
    }
    finish_extents(type);
    return 1;
}

void ramp_scan(UInt32* dst, SInt16 x, SInt16 y, SInt16 count) {
    if (!sample_ramp) test_update_ramp();
    const UInt32* t = table();
    if (!t || !dst || count <= 0) return;
    switch (working_type()) {
        case kRampLinear: {
            // Unsigned, so that fractions from 1 up to 2 and from -1 up to 0 land in the tail.
            UInt32 e = UInt32(SInt32(y) - totrect.top) * UInt32(ramp_c2) +
                       UInt32(SInt32(x) - totrect.left) * UInt32(ramp_c1) + UInt32(ramp_c3);
            // 2^30 shifted by 18 is 4096, the end of the ramp; halfway, 2^29, gives entry 2048.
            for (SInt16 k = 0; k < count; ++k, e += UInt32(ramp_c1)) dst[k] = t[(e >> 18) & 8191];
            break;
        }
        case kRampCircular: {
            const SInt16 dy = SInt16(y - ramp_center_y);
            for (SInt16 k = 0; k < count; ++k) {
                const SInt16 dx = SInt16(x + k - ramp_center_x);
                // The mask wraps the sum at a full turn, and the shift turns it into an entry from
                // 0 to 4095: a quarter turn, 16384, gives 1024.
                dst[k] = t[((UInt32(frac_atan2(dy, dx)) + UInt32(ramp_angle_offset)) & 0xFFFF) >> 4];
            }
            break;
        }
        case kRampRadial:
        case kRampSpiral: {
            const bool spiral = working_type() == kRampSpiral;
            const SInt16 dy = SInt16(y - ramp_center_y);
            for (SInt16 k = 0; k < count; ++k) {
                const SInt16 dx = SInt16(x + k - ramp_center_x);
                // A fill measured at its centre alone has no length to divide by.
                const double r = ramp_maxlength
                                     ? std::trunc(double(quick_length(dx, dy)) / ramp_maxlength * 65536.0)
                                     : 0.0;
                if (!spiral) {
                    // Pixels beyond the measured length keep the end colour, entry 4096.
                    dst[k] = t[SInt32(std::clamp(r, 0.0, 65536.0)) >> 4];
                    continue;
                }
                // Adds turn in proportion to the distance: spirality 0x20000 at r = 32768 adds
                // 65536, one whole turn. The product can pass 32 bits, but only its low 16 bits
                // count in the angle.
                const SInt64 s = SInt64(std::trunc(double(ramp_spirality) * r / 65536.0));
                const UInt32 a = UInt32(frac_atan2(dy, dx)) + UInt32(s) + UInt32(ramp_angle_offset);
                dst[k] = t[(a & 0xFFFF) >> 4];
            }
            break;
        }
    }
}

void compute_grad_square(Handle pic, const Rect*, short status, bool) {
    if (status != 2) return;
    SInt16 h = 0;
    if (!square_pixels(pic, h)) return;
    test_update_ramp();
    const UInt32* t = table();
    if (!t) return;
    // Fetched again because building the table allocates memory, and a pointer into a handle
    // should not be held across that.
    UInt32* out = square_pixels(pic, h);
    const SInt16 type = working_type();
    const SInt32 offset = angle_fraction(ramp_angle);
    if (type == kRampLinear) {
        const SInt32 k1 = FracCos(ramp_angle), k2 = -FracSin(ramp_angle);
        // 2^30 >> 8 is 64 pixels in 16.16 and >> 9 is 32, so u and w are the projections of the
        // picture's width and height.
        const SInt32 u = k1 >> 8, w = h == 64 ? k2 >> 8 : k2 >> 9;
        const SInt32 lo = std::min({0, u, w, u + w}), hi = std::max({0, u, w, u + w});
        // compute_linear_fractions works on the globals, so a fill's measurements are put aside
        // here and restored once the picture's coefficients are read.
        const SInt32 sk1 = ramp_k1, sk2 = ramp_k2, sv1 = ramp_v1, sv2 = ramp_v2;
        const SInt32 s1 = ramp_c1, s2 = ramp_c2, s3 = ramp_c3;
        ramp_k1 = k1;
        ramp_k2 = k2;
        ramp_v1 = lo;
        ramp_v2 = hi;
        compute_linear_fractions();
        const UInt32 c1 = UInt32(ramp_c1), c2 = UInt32(ramp_c2), c3 = UInt32(ramp_c3);
        ramp_k1 = sk1, ramp_k2 = sk2, ramp_v1 = sv1, ramp_v2 = sv2;
        ramp_c1 = s1, ramp_c2 = s2, ramp_c3 = s3;
        for (SInt32 j = 0; j < h; ++j)
            for (SInt32 i = 0; i < 64; ++i)
                *out++ = t[((c3 + UInt32(j) * c2 + UInt32(i) * c1) >> 18) & 8191];
        return;
    }
    // Scales distances so that the corner of the 64 x 64 square meets the end of the ramp: there d
    // is 11585 and rho 4095.
    const SInt32 g = SInt32(std::trunc(65536.0 / FixedVectorLength(65536, 65536) * 65536.0)) >> 1;
    for (SInt32 j = 0; j < h; ++j) {
        // The half-height picture keeps the same scale and shows the middle 32 rows of the square.
        const SInt32 row = (h == 64 ? j : j + 16) - 32;
        const SInt16 dy = SInt16(j - h / 2);
        for (SInt32 i = 0; i < 64; ++i) {
            const SInt16 dx = SInt16(i - 32);
            const SInt32 col = i - 32;
            const UInt16 angle = frac_atan2(dy, dx);
            if (type == kRampCircular) {
                *out++ = t[((UInt32(angle) + UInt32(offset)) >> 4) & 4095];
                continue;
            }
            const SInt32 d = isqrt((row * row + col * col) * 65536);
            const SInt32 rho = SInt32(std::trunc(double(d) * g / 65536.0));
            if (type == kRampRadial) {
                *out++ = t[std::clamp<SInt32>(rho, 0, kSampleRampEntries - 1)];
                continue;
            }
            // rho counts table entries, so it is multiplied by 16 to become the 16-bit fraction
            // ramp_scan uses.
            const SInt64 s = SInt64(std::trunc(double(ramp_spirality) * rho * 16 / 65536.0));
            *out++ = t[((UInt32(angle) + UInt32(s) + UInt32(offset)) & 0xFFFF) >> 4];
        }
    }
}

void compute_linear_grad(Handle pic, const Rect*, short status, bool) {
    if (status != 2 || !pic || !*pic || GetHandleSize(pic) < Size(sizeof(Rect))) return;
    Rect r;
    std::memcpy(&r, *pic, sizeof r);
    const SInt32 w = SInt32(r.right) - r.left, h = SInt32(r.bottom) - r.top;
    if (w <= 0 || h <= 0 || GetHandleSize(pic) < Size(sizeof(Rect) + 4 * size_t(w) * size_t(h))) return;
    test_update_ramp();
    const UInt32* t = table();
    if (!t) return;
    auto* out = reinterpret_cast<UInt32*>(*pic + sizeof(Rect));
    // Spreads entries 0 to 4095 over the width, ignoring type and angle: column 100 of 200 reads
    // entry 2048.
    for (SInt32 j = 0; j < h; ++j)
        for (SInt32 i = 0; i < w; ++i) *out++ = t[i * 4096 / w];
}

void init_global_ramp() {
    const RampRecord* r = record();
    // A gradient with colours of its own is left alone; only a missing or two-colour record is
    // replaced.
    if (r && !two_color(r)) return;
    if (global_ramp) DisposeHandle(global_ramp);
    // The cleared block gives the new record type, order, angle and spirality of 0.
    global_ramp = NewHandleClear(sizeof(RampRecord) + 8);
    if (!global_ramp) return;
    auto* fresh = reinterpret_cast<RampRecord*>(*global_ramp);
    fresh->kind = kRampColorList;
    fresh->count = kRampTwoColors;
    auto* c = reinterpret_cast<UInt32*>(fresh + 1);
    c[0] = back();
    c[1] = fore();
    Str255 name;
    GetIndString(name, 1, kTwoColorNameIndex);
    set_name(name);
    gCache.valid = false;
    ramp_changed = true;
    update_grad_name();
    refresh_previews();
}

void fresh_global_ramp() {
    if (global_ramp) DisposeHandle(global_ramp);
    // Cleared before the call, or init_global_ramp would read the disposed record.
    global_ramp = nullptr;
    init_global_ramp();
}

void apply_ramp_angle() {
    if (RampRecord* r = record()) r->angle = ramp_angle;
    ramp_changed = true;
}

void update_global_ramp() {
    RampRecord* r = record();
    if (!two_color(r)) return;
    auto* c = reinterpret_cast<UInt32*>(r + 1);
    // A bare two-colour header is valid and has no room for stored colours, so they are refreshed
    // only where they exist.
    if (GetHandleSize(global_ramp) >= Size(sizeof(RampRecord) + 8)) {
        c[0] = back();
        c[1] = fore();
    }
    ramp_changed = true;
    update_grad_name();
    refresh_previews();
}

SInt16 get_global_ramp_type() {
    const RampRecord* r = record();
    return r ? std::max<SInt16>(r->type, 0) : SInt16(0);
}

SInt16 get_global_ramp_grad_order() {
    const RampRecord* r = record();
    // Without a record the order reads as 1, although the type falls back to 0.
    return r ? r->order : SInt16(1);
}

void external_set_ramp_type(SInt16 type) {
    if (!record()) init_global_ramp();
    RampRecord* r = record();
    if (!r) return;
    // The working type and the record are set together: drawing reads the first,
    // get_global_ramp_type the second.
    ramp_type_index = type;
    r->type = type;
    ramp_changed = true;
    fill_with = kFillWithGradient;
    refresh_previews(true);
    update_short_dispatcher(kRampTypeCategory, type, false);
    update_short_dispatcher(kFillWithCategory, fill_with, false);
    update_menu_category(kGradMenuCategory, 0);
}

void external_set_ramp_grad_order(SInt16 order) {
    if (!record()) init_global_ramp();
    RampRecord* r = record();
    if (!r) return;
    // Not range-checked; ramp_order leaves the fraction unchanged for an order it does not know.
    r->order = order;
    ramp_changed = true;
    fill_with = kFillWithGradient;
    refresh_previews(true);
    update_short_dispatcher(kRampOrderCategory, order, false);
    update_short_dispatcher(kFillWithCategory, fill_with, false);
    update_menu_category(kGradMenuCategory, 0);
}

void reset_gradient() {
    if (global_ramp) DisposeHandle(global_ramp);
    global_ramp = nullptr;
    global_ramp_name[0] = 0;
    delete[] static_cast<UInt32*>(sample_ramp);
    // The pointers must be nulled, as the allocating functions take a non-null one for a live
    // block. The arctangent table and the installed services are kept.
    sample_ramp = nullptr;
    delete[] eg_points;
    delete[] eg_interps;
    eg_points = nullptr;
    eg_interps = nullptr;
    eg_npoints = 0;
    gCache = {};
    ramp_type_index = 0;
    ramp_angle = 0;
    ramp_spirality = 0x10000;
    ramp_changed = ramp_redone = false;
    fill_with = 0;
}
