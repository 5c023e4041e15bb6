/*
 * Edits the correction curves and composes them into the transfer tables. A curve is held twice:
 * as whole levels 0 to 255, which the tables are built from, and as 16.16 fractions, which keep
 * the precision that dragging needs, so an edit has to update both. The editing functions work
 * through the shared curve pointers, which callers point at their own records for as long as they
 * need them. Some edits recompose the tables themselves, while set_bc_curve, distort_curve and
 * cc_pencil_line leave that to the caller.
 */
#include "effects/tonal/CorrectionCurves.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/TileToView.h"
#include "core/FixedMath.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "effects/frame/EffectFrame.h"
#include "effects/tonal/TransferTables.h"

// Red, green and blue are entries 0 to 2. An entry may be null, and the tables are composed only
// when all four are set.
cc_rec* curves[4] = {nullptr, nullptr, nullptr, nullptr};
UInt32 black_point = 0, white_point = 0xFFFFFF;
short moving_radius = 128;
bool freehandchanged = false;
short cc_color_mode = kCurveMaster;
void (*curve_reset_hook)(cc_rec* curve) = nullptr;

namespace {

// 50 steps from the neutral 50 make 1.386, and e^1.386 is about 4, so a setting of 100 gives a
// contrast exponent near 4 and 0 gives one near 1/4.
constexpr double kStep = 0.02772;
constexpr double kLevel = 0.00392156862745098;
enum : short { kGeneralMessages = 1, kNoMemory = 11, kCountingTitle = 167 };
enum : int { kBusyCursor = 4 };

cc_rec* moving_curve = nullptr;
short moving_index = 0, moving_xval = 0, min_moving_index = 0, max_moving_index = 0;
SInt32 saved_curve[256];

// Rounds to the nearest level: 0.5 gives 128.
SInt16 level_of(double h) { return SInt16(std::clamp(int(h * 255.0 + 0.5), 0, 255)); }

}  // namespace

void set_unit_curve(cc_rec* curve) {
    if (!curve) return;
    for (int i = 0; i < 256; ++i) {
        curve->level_curve[i] = SInt16(i);
        curve->fine_curve[i] = ZFixRatio(SInt16(i), 255);
    }
    curve->curve_brightness = curve->curve_contrast = 50;
    std::fill(curve->handle_offset, curve->handle_offset + 5, SInt16(0));
    if (curve_reset_hook) curve_reset_hook(curve);
}

// Resets the curves and the flag but not the tables; the callers compose those next.
void init_cc_file() {
    if (!canvas::main_buffer) return;
    for (cc_rec* c : curves) set_unit_curve(c);
    unity_transfer = true;
}

void reset_to_normal() {
    if (canvas::main_buffer) {
        for (cc_rec* c : curves) set_unit_curve(c);
        comp_screen_transfer();
        unity_transfer = true;
    }
    // Dropped even without a canvas, so no drag outlives the reset.
    moving_curve = nullptr;
}

void set_bc_curve(cc_rec* curve) {
    if (!curve) return;
    const double a = (curve->curve_contrast - 50) * kStep, b = (curve->curve_brightness - 50) * kStep;
    // The neutral setting is written as an exact identity rather than through the powers below.
    if (a == 0 && b == 0) {
        for (int i = 0; i < 256; ++i) {
            curve->level_curve[i] = SInt16(i);
            curve->fine_curve[i] = ZFixRatio(SInt16(i), 255);
        }
        return;
    }
    const double con = std::exp(a), bri = std::exp(-b);
    double x = 0.0;
    for (int i = 0; i < 256; ++i, x += kLevel) {
        const double y = std::pow(x, bri);
        // Brightness bends the curve as a power first, then contrast bends it around the middle,
        // the upper half mirroring the lower. With contrast 75 the exponent is about 2, so 0.25
        // falls to 0.125 and 0.75 rises to 0.875, while 0.5 stays.
        const double h = y < 0.5 ? 0.5 * std::pow(2 * y, con) : 1 - 0.5 * std::pow(2 * (1 - y), con);
        curve->fine_curve[i] = truncInt(h * 65536.0 + 0.5);
        curve->level_curve[i] = level_of(h);
    }
}

void save_moving_curve(short index, cc_rec* curve, short xval) {
    moving_curve = curve;
    moving_index = index;
    moving_xval = std::clamp<short>(xval, 0, 255);
    const short radius = std::clamp<short>(moving_radius, 1, 256);
    // The window is cut at the ends of the curve: radius 128 around 100 covers 0 to 228.
    min_moving_index = short(std::max(0, moving_xval - radius));
    max_moving_index = short(std::min(255, moving_xval + radius));
    // distort_curve works from this copy, so repeated calls during a drag replace one another
    // instead of adding up.
    if (curve) std::copy(curve->fine_curve, curve->fine_curve + 256, saved_curve);
}

// Moves the saved curve by ydelta, weighted by distance from the grabbed point. It does nothing
// until save_moving_curve has named a curve, and moving_radius must not shrink in between, as the
// weight rises again beyond d = 1.
void distort_curve(Fixed ydelta) {
    if (!moving_curve) return;
    const double radius = std::clamp<short>(moving_radius, 1, 256);
    for (int b = min_moving_index; b <= max_moving_index; ++b) {
        const double d = std::abs(b - moving_xval) / radius;
        // The weight falls smoothly from 1 at the point through 0.5 at half the radius to 0 at the
        // edge, flat at both ends, so the moved part joins the rest without a corner.
        const double w = 1 - 3 * d * d + 2 * d * d * d;
        const SInt64 f = SInt64(saved_curve[b]) + truncInt(ydelta / 65536.0 * w * 65536.0 + 0.5);
        // The fraction may leave 0 to 1 here, held only to about 128 either way; the level below
        // is what is cut to 0 to 255.
        moving_curve->fine_curve[b] = SInt32(std::clamp<SInt64>(f, INT32_MIN / 256, INT32_MAX / 256));
        const SInt64 level = (SInt64(moving_curve->fine_curve[b]) * 255 + 32768) >> 16;
        moving_curve->level_curve[b] = SInt16(std::clamp<SInt64>(level, 0, 255));
    }
}

void end_moving_curve() { moving_curve = nullptr; }
bool curve_moving() { return moving_curve != nullptr; }
void moving_window(short* first, short* last) {
    *first = min_moving_index;
    *last = max_moving_index;
}

void freehandspot(cc_rec* curve, short level, short output) {
    if (!curve || level < 0 || level > 255) return;
    output = std::clamp<short>(output, 0, 255);
    // An unchanged level returns early, so the changed flag stays as it was and the tables are not
    // composed again.
    if (curve->level_curve[level] == output) return;
    curve->level_curve[level] = output;
    curve->fine_curve[level] = ZFixRatio(output, 255);
    freehandchanged = true;
    comp_screen_transfer();
}

void cc_pencil_line(cc_rec* curve, short x0, short y0, short x1, short y1) {
    if (!curve || x0 == x1) return;
    // The loop runs left to right, so a line drawn leftwards has its ends exchanged, each x
    // keeping its y.
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    x0 = std::clamp<short>(x0, 0, 255);
    x1 = std::clamp<short>(x1, 0, 255);
    if (x0 == x1) return;
    const Fixed slope = ZFixDiv(y1 - y0, x1 - x0);
    SInt32 g = SInt32(y0) * 65536;
    for (int x = x0; x <= x1; ++x, g += slope) {
        const SInt16 level = SInt16(std::clamp((g + 32768) >> 16, 0, 255));
        if (curve->level_curve[x] != level) freehandchanged = true;
        curve->level_curve[x] = level;
        // 16711680 is 255 * 65536, which turns the level in g into a fraction of full scale. A g
        // of 127.5 levels gives 32768 here, while the level rounds to 128.
        curve->fine_curve[x] = truncInt(g / 16711680.0 * 65536.0);
    }
}

namespace {

// A natural cubic spline through five knots: the second derivatives, ends at zero.
void cubic_tables(const double* x, const double* y, double* y2) {
    constexpr int n = 5;
    double u[n];
    y2[0] = u[0] = 0;
    for (int i = 1; i < n - 1; ++i) {
        const double sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
        const double p = sig * y2[i - 1] + 2;
        y2[i] = (sig - 1) / p;
        u[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
        u[i] = (6 * u[i] / (x[i + 1] - x[i - 1]) - sig * u[i - 1]) / p;
    }
    y2[n - 1] = 0;
    for (int k = n - 2; k >= 0; --k) y2[k] = y2[k] * y2[k + 1] + u[k];
}

double cubic_interpolate(const double* x, const double* y, const double* y2, double at) {
    int lo = 0, hi = 4;
    // Halves the range until lo and hi are neighbouring knots around the position.
    while (hi - lo > 1) {
        const int k = (hi + lo) / 2;
        if (x[k] > at) hi = k;
        else lo = k;
    }
    const double h = x[hi] - x[lo], a = (x[hi] - at) / h, b = (at - x[lo]) / h;
    return a * y[lo] + b * y[hi] + ((a * a * a - a) * y2[lo] + (b * b * b - b) * y2[hi]) * h * h / 6;
}

void spline_curve(cc_rec* curve) {
    static const double kx[5] = {0, 0.25, 0.5, 0.75, 1};
    double ky[5], y2[5];
    // Offsets are hundredths of full scale: 10 on the middle handle moves that knot from 0.5 to
    // 0.6. With all five at 0 the curve is a straight line.
    for (int j = 0; j < 5; ++j) ky[j] = kx[j] + std::clamp<int>(curve->handle_offset[j], -100, 100) / 100.0;
    cubic_tables(kx, ky, y2);
    for (int j = 0; j < 256; ++j) {
        // The spline can overshoot between knots, so its value is cut to 0 to 1 before it becomes
        // a level.
        const double v = std::clamp(cubic_interpolate(kx, ky, y2, j / 255.0), 0.0, 1.0);
        curve->fine_curve[j] = truncInt(65536.0 * v + 0.5);
        curve->level_curve[j] = SInt16(truncInt(255.0 * v + 0.5));
    }
}

}  // namespace

// A negative which redoes the three colour curves, 0 to 2 a single one. The master has no spline
// here, but it still takes part in the composition.
void advanced_update(short which) {
    for (short c = 0; c < 3; ++c)
        if ((which < 0 || which == c) && curves[c]) spline_curve(curves[c]);
    comp_screen_transfer();
}

void comp_screen_transfer() {
    for (cc_rec* c : curves)
        if (!c) return;
    const SInt16* master = curves[kCurveMaster]->level_curve;
    auto at = [](const SInt16* curve, int i) { return curve[std::clamp<int>(i, 0, 255)]; };
    for (int i = 0; i < 256; ++i) {
        // The colour curve comes first and its result indexes the master: if red takes 100 to 120
        // and the master takes 120 to 130, red entry 100 is 130. The alpha table holds the master
        // alone.
        transfer_table_red[i] = UInt8(at(master, at(curves[kCurveRed]->level_curve, i)));
        transfer_table_green[i] = UInt8(at(master, at(curves[kCurveGreen]->level_curve, i)));
        transfer_table_blue[i] = UInt8(at(master, at(curves[kCurveBlue]->level_curve, i)));
        transfer_table_alpha[i] = UInt8(at(master, i));
    }
}

void test_unity_transfer() {
    bool unit = true;
    // Null curves are passed over and count as identity. Only the levels are compared, so
    // fractions that round to the same levels do not matter.
    for (cc_rec* c : curves)
        for (int i = 0; c && unit && i < 256; ++i) unit = c->level_curve[i] == i;
    unity_transfer = unit;
}

// Finds the points and stores them; the curves change only when draw_black_white_points is called.
bool auto_black_white_set() {
    if (!canvas::main_buffer) return false;
    EffectRun run;
    if (!effect_target(run, false)) return false;
    const short width = short(run.rect.right - run.rect.left);
    // The trailing parentheses zero the counts, which the loop below only increments.
    std::unique_ptr<UInt32[]> counts(new (std::nothrow) UInt32[3 * 256]());
    std::unique_ptr<UInt32[]> row(new (std::nothrow) UInt32[size_t(width)]);
    if (!counts || !row) {
        if (effect_services().stop_alert) effect_services().stop_alert(kGeneralMessages, kNoMemory);
        return false;
    }
    const DocumentServices& ds = document_services();
    if (ds.set_cursor) ds.set_cursor(kBusyCursor);
    unsigned char name[256] = {0};
    if (ds.get_index_string) ds.get_index_string(name, kGeneralMessages, kCountingTitle);
    if (ds.wk_start) ds.wk_start(name);
    UInt32 n = 0;
    const short rows = short(run.rect.bottom - run.rect.top);
    for (short r = run.rect.top; r < run.rect.bottom; ++r) {
        RIP_pb_get(run.target->pd, r, run.rect.left, width, row.get());
        for (short i = 0; i < width; ++i) {
            const UInt32 p = row[size_t(i)];
            ++counts[(p >> 16) & 0xFF];
            ++counts[256 + ((p >> 8) & 0xFF)];
            ++counts[512 + (p & 0xFF)];
        }
        n += UInt32(width);
        // The scan goes on to the end whatever is asked.
        wk_fraction(int((long(r) - run.rect.top) * 65536L / rows), false);
    }
    if (ds.wk_done) ds.wk_done();
    // One pixel in 200 may lie beyond each point, so 100000 pixels allow fewer than 500. Below 200
    // pixels t is 0, no test passes, and the points stay at 255 and 0.
    const UInt32 t = n / 200;
    UInt32 white = 0, black = 0;
    for (int ch = 0; ch < 3; ++ch) {
        const UInt32* h = counts.get() + ch * 256;
        int wh = 255, bk = 0;
        UInt32 above = 0;
        for (int j = 255; j >= 1; --j) {
            // Tested before level j is added, so above counts only brighter levels and the last j
            // to pass is the lowest allowed white. If all pixels have level 128, both points come
            // out as 128.
            if (above < t) wh = j;
            above += h[j];
        }
        UInt32 below = 0;
        for (int j = 0; j <= 255; ++j) {
            if (below < t) bk = j;
            below += h[j];
        }
        const int shift = 16 - 8 * ch;
        white |= UInt32(wh) << shift;
        black |= UInt32(bk) << shift;
    }
    white_point = white;
    black_point = black;
    return true;
}

void draw_black_white_points() {
    for (int ch = 0; ch < 3; ++ch) {
        cc_rec* c = curves[ch];
        if (!c) continue;
        const int shift = 16 - 8 * ch;
        const short bk = short((black_point >> shift) & 0xFF), wh = short((white_point >> shift) & 0xFF);
        // Three pieces make up the curve: flat 0 up to black, a ramp to white, then flat 255. With
        // 20 and 235 the ramp rises about 1.19 levels per step. Points at 0 and 255 give the
        // identity, which the flag test at the end detects.
        if (bk > 0) cc_pencil_line(c, 0, 0, bk, 0);
        cc_pencil_line(c, bk, 0, wh, 255);
        if (wh != 255) cc_pencil_line(c, wh, 255, 255, 255);
    }
    comp_screen_transfer();
    test_unity_transfer();
}

void do_brightness_contrast(short brightness, short contrast) {
    cc_rec own[4];
    cc_rec* saved[4];
    // The caller's curves are set aside and put back at the end, so an open edit keeps its own
    // records and no pointer to the local ones remains.
    std::copy(curves, curves + 4, saved);
    for (int i = 0; i < 4; ++i) curves[i] = &own[i];
    init_cc_file();
    // The settings go to the curve chosen by cc_color_mode; the other three stay at identity, so
    // the master changes all the colours and a colour curve only its own.
    cc_rec* c = curves[std::clamp<short>(cc_color_mode, 0, 3)];
    c->curve_brightness = brightness;
    c->curve_contrast = contrast;
    set_bc_curve(c);
    comp_screen_transfer();
    apply_correction(0);
    // The tables stay as they are with the flag set: the display is not affected.
    unity_transfer = true;
    std::copy(saved, saved + 4, curves);
}
