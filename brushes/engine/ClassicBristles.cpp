/*
 * Paints a stroke as a ring of separate bristles, each laying its own row of dabs.
 * new_brush_first_point prepares the ring and gives each bristle its colour but lays no dab;
 * new_brush_next_point then places the bristles around each new pen sample, decides which touch
 * the paper, and sends those through bristle_first_point and bristle_next_point to
 * output_bristle_point. The bristle array, the ring's turn and the last pen point are file-wide
 * state, so one stroke runs at a time, and init_bristles must succeed before it. Colours in the
 * brush state are borrowed per bristle and put back afterwards.
 */
#include "brushes/engine/ClassicBristles.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/CloneMapping.h"
#include "brushes/engine/DabOutput.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/PixelWells.h"
#include "brushes/engine/StrokeEntries.h"
#include "brushes/engine/output/Jitter.h"
#include "brushes/engine/output/PaintWells.h"
#include "brushes/engine/pen/PenRecords.h"
#include "core/FixedMath.h"
#include "platform/core/FixMath.h"

namespace {

// Bit of behavior_flags that makes grain and opacity fall off by a cosine toward the edge of the
// contact; without it a touching bristle gets both in full.
constexpr UInt32 kFullEdge = 0x20;
constexpr double kTwo30 = 1073741824.0;

bristle* bristles = nullptr;
queue bristle_ring;
BrushSavePnt br_last;
// last_dir is the stroke direction at the last sample and cur_dir the turn of the ring, which
// follows it by the share in turn. Both are 16.16 radians and start each stroke at 0.
SInt32 last_dir = 0;
SInt32 cur_dir = 0;
bool jitter_on = false;

SInt32 fix16(double x) { return SInt32(x * 65536.0 + 0.5); }
SInt32 mul16(SInt64 a, SInt64 b) { return SInt32((a * b) / 65536); }
SInt32 round_pixel(SInt32 v) { return (v + 0x8000) >> 16; }

picture* drawing_picture() { return *glbLumivar.main_drawing_picture; }
bool painting_a_layer() { return drawing_picture() != *glbLumivar.main_drawing_buffer; }

// The whole-pixel document point under a 16.16 picture position, for the clone source.
Point document_point(SInt32 h, SInt32 v, const StrokeParams& params) {
    // The playback offset is 16.16 and must be added before rounding; the layer origin below is in
    // whole pixels and comes after.
    if (params.replaying && params.playback) {
        h += params.ox;
        v += params.oy;
    }
    Point pt{SInt16(round_pixel(v)), SInt16(round_pixel(h))};
    if (painting_a_layer() && glbFunc.GetOrgX) {
        pt.h = SInt16(pt.h + glbFunc.GetOrgX(nullptr));
        pt.v = SInt16(pt.v + glbFunc.GetOrgY(nullptr));
    }
    return pt;
}

// Leaves out the layer origin that document_point adds, because get_pixel_from_layer reads the
// drawing picture in its own coordinates.
Point layer_point(SInt32 h, SInt32 v, const StrokeParams& params) {
    if (params.replaying && params.playback) {
        h += params.ox;
        v += params.oy;
    }
    return Point{SInt16(round_pixel(v)), SInt16(round_pixel(h))};
}

// The colour a bristle resaturates from: the layer's, mixed toward the brush colour by resat.
UInt32 layer_color_mixed(Point pt) {
    const float resat = engine_bdef().resat;
    UInt32 c = get_pixel_from_layer(pt) & 0x00FFFFFF;
    if (resat != 0.0f) c = mix_colors_float(c, pBSR->cur_color, resat);
    return c;
}

// Fractions of a turn are taken the short way round.
void short_way(SInt32 cur, SInt32& prev) {
    // prev is shifted, not cur. From 0xF000 to 0x1000 the plain difference is -0xE000; prev
    // becomes -0x1000 and the value turns by 0x2000 instead.
    if (cur - prev > 0x8000) prev += 0x10000;
    else if (cur - prev < -0x8000) prev -= 0x10000;
}

// Change per pixel of path, with L the path length in 16.16: 0x8000 over two pixels (0x20000)
// gives 0x4000, a quarter per pixel. L must not be zero.
SInt32 rate(SInt64 delta, double L) { return SInt32(double(delta) / L * 65536.0); }

struct Rates {
    SInt32 x, y, pressure, tilt, bearing, wheel, rotation, grain, opacity, size, velocity;
};

// The dab spacing along the unit direction in pen space.
SInt32 pen_space_length(SInt32 ux, SInt32 uy) {
    return FixedVectorLength(mul16(backwards[0], ux) + mul16(backwards[2], uy),
                             mul16(backwards[1], ux) + mul16(backwards[3], uy));
}
// N is the spacing per unit of size and min_advance the floor: with N at 0.25, a size of 10 gives
// 2.5, while a size of 2 gives 0.5, which a floor of 1.0 raises to 1.0. The result can be zero, so
// the callers test it.
SInt32 spacing_of(SInt32 size, SInt32 N) {
    return std::max(mul16(size, N), fix16(engine_bdef().min_advance));
}

// Lays one dab. The pen comes first, because the spacing and the wells use its radius; then
// colour, grain, opacity and depth, and last the pixels. The sample takes the pen's radius and,
// without a pixel well, the colour well_postproc returns, and the next dab starts from these.
void output_bristle_point(bristle_point* sample, StrokeParams& params, SInt32 velocity, SInt32 dir_x,
                          SInt32 dir_y) {
    const BrushDefinition& b = engine_bdef();
    BrushTrackingState st{&sample->pnt, velocity, dir_x, dir_y};
    SInt32 loc[2] = {sample->pnt.h, sample->pnt.v};
    aa_pen* pen = evaluate_pen(&st);
    if (!pen) return;
    sample->size = pen->radius;
    *glbLumivar.cur_radius = pen->radius;
    if (!(params.replaying && !params.playback)) {
        if (params.replaying && params.playback) {
            // The offset goes into the copy in loc; the sample itself is walked on by
            // bristle_next_point and would gather the offset again at each dab.
            loc[0] += params.ox;
            loc[1] += params.oy;
        }
        UInt32& rgb = *glbLumivar.fore_rgb_color;
        if (gradation_color(kCMPModify, &st, &rgb)) set_brush_state_cur_color(rgb);
        if (glbFunc.printable_color_check) glbFunc.printable_color_check(&pBSR->cur_color);
    }
    // Base levels for this dab. The animated results are scaled from them and they are put back at
    // the end, so that one dab's fraction does not multiply into the next.
    const UInt16 grain_level = pBSR->grain_16447, opacity_level = pBSR->opacity_16447;
    const UInt32 flags = b.behavior_flags;
    const SInt32 g = get_animation_fraction(b.grain_animator, flags & kInvertGrain, b.direction_grain,
                                            kTreatProjection, &st, kControlGrain);
    set_brush_state_grain(std::min(mul16(g, grain_level), SInt32(0x10000)));
    const SInt32 o = get_animation_fraction(b.opacity_animator, flags & kInvertOpacity,
                                            b.direction_opacity, kTreatProjection, &st, kControlOpacity);
    set_brush_state_opacity(std::min(mul16(o, opacity_level), SInt32(0x10000)));
    const SInt32 d = get_animation_fraction(b.depth_animator, flags & kInvertDepth, b.direction_depth,
                                            kTreatProjection, &st, kControlDepth);
    pBSR->depth = mul16(d, brush_fix(b.depth));
    pBSR->depth_8_8 = SInt16(UInt32(pBSR->depth) >> 8);
    Point pt;
    pen_header** penh = nullptr;
    aa_brush_coerce(loc, pen, &pt, &penh);
    if (penh && *penh) {
        const bool well = use_pixel_well(), depth_well = use_pixel_well_depth();
        if (well)
            pixel_well_preproc(pt, *penh);
        else
            well_preproc(pt, sample->size, sample->color, b.resat, &st);
        if (depth_well) pixel_well_depth_preproc(pt, *penh);
        store_with_wrap(penh, loc, pt, b.njitter);
        if (well)
            pixel_well_postproc(pt, *penh);
        else
            sample->color = well_postproc(&st);
        if (depth_well) pixel_well_depth_postproc(pt, *penh);
    }
    pBSR->grain_16447 = grain_level;
    pBSR->opacity_16447 = opacity_level;
}

// The clone source's colour at the point a bristle sample maps to; false without a source.
// Mapped as the stroke's first colour is, so an offset or warped clone paints its own source.
bool clone_color(const bristle_point& at, StrokeParams& params, UInt32* out) {
    picture* source = *glbLumivar.clone_source;
    if (!source) return false;
    const Point pt = map_clone_point(document_point(at.pnt.h, at.pnt.v, params));
    *out = glbFunc.load_pixel_composited(reinterpret_cast<canvas*>(source), pt.h, pt.v) & 0x00FFFFFF;
    return true;
}

// Restores on every way out, including the early returns for a missing clone source, so that one
// bristle's colour does not carry over into the next or replace the application's foreground
// colour.
struct SavedColors {
    UInt32 cur, rgb, hsv;
    SavedColors()
        : cur(pBSR->cur_color), rgb(*glbLumivar.fore_rgb_color), hsv(*glbLumivar.fore_hsv_color) {}
    ~SavedColors() {
        set_brush_state_cur_color(cur);
        *glbLumivar.fore_rgb_color = rgb;
        *glbLumivar.fore_hsv_color = hsv;
    }
};

// The touch-down dab of a bristle at its current sample.
void bristle_first_point(bristle* br, StrokeParams& params) {
    const BrushDefinition& b = engine_bdef();
    SavedColors saved;
    // Has to come before the layer branch: layer_color_mixed mixes toward cur_color, which must be
    // this bristle's own colour by then.
    set_brush_state_cur_color(br->color);
    if (b.clone_sample) {
        UInt32 c = 0;
        if (!clone_color(br->cur, params, &c)) return;
        br->cur.color = c;
        set_brush_state_cur_color(c);
    } else if (b.resat == 1.0f) {
        br->cur.color = pBSR->cur_color;
    } else {
        const UInt32 c = layer_color_mixed(layer_point(br->cur.pnt.h, br->cur.pnt.v, params));
        br->cur.color = c;
        set_brush_state_cur_color(c);
    }
    // A touch-down has no movement to measure, so it goes out with a fixed velocity of 10.0 and no
    // direction.
    output_bristle_point(&br->cur, params, 0xA0000, 0, 0);
    br->stepping = 0;
    br->to_next_dab = 0;
}

// One bristle's dabs along its path from the previous sample to the current one.
void bristle_next_point(bristle* br, StrokeParams& params) {
    const BrushDefinition& b = engine_bdef();
    SavedColors saved;
    const UInt16 grain_level = pBSR->grain_16447, opacity_level = pBSR->opacity_16447;
    // The loop overwrites both levels at each dab with the bristle's interpolated ones; the
    // destructor puts the stroke's own back, also on an early return.
    struct Levels {
        UInt16 grain, opacity;
        ~Levels() {
            pBSR->grain_16447 = grain;
            pBSR->opacity_16447 = opacity;
        }
    } levels{grain_level, opacity_level};
    // prev is not a fixed start: the loop walks it along the path, and at each dab it is the
    // sample being painted.
    bristle_point& prev = br->prev;
    bristle_point& cur = br->cur;
    const SInt32 dx = cur.pnt.h - prev.pnt.h, dy = cur.pnt.v - prev.pnt.v;
    const SInt32 len = FixedVectorLength(dx, dy);
    if (len == 0) return;
    if (b.clone_sample) {
        UInt32 c = 0;
        if (!clone_color(cur, params, &c)) return;
        cur.color = c;
        set_brush_state_cur_color(c);
    }
    const double L = len;
    short_way(cur.pnt.bearing, prev.pnt.bearing);
    short_way(cur.pnt.rotation, prev.pnt.rotation);
    // Two samples in one tick are taken as one tick apart.
    const SInt64 ticks = std::max<SInt64>(SInt64(cur.pnt.time) - prev.pnt.time, 1);
    cur.velocity = SInt32(L / (double(ticks) * 65536.0) * 65536.0);
    const SInt32 ux = rate(dx, L), uy = rate(dy, L);
    const Rates r{ux,
                  uy,
                  rate(SInt64(cur.pnt.pressure) - prev.pnt.pressure, L),
                  rate(SInt64(cur.pnt.tilt) - prev.pnt.tilt, L),
                  rate(SInt64(cur.pnt.bearing) - prev.pnt.bearing, L),
                  rate(SInt64(cur.pnt.wheel) - prev.pnt.wheel, L),
                  rate(SInt64(cur.pnt.rotation) - prev.pnt.rotation, L),
                  rate(SInt64(cur.grain) - prev.grain, L),
                  rate(SInt64(cur.opacity) - prev.opacity, L),
                  rate(SInt64(cur.size) - prev.size, L),
                  rate(SInt64(cur.velocity) - prev.velocity, L)};
    SInt32 N = mul16(fix16(b.advance), pen_space_length(ux, uy));
    SInt32 step = spacing_of(prev.size, N);
    // A zero spacing would lay dabs without end.
    if (step <= 0) return;
    // Path still to cover before the next dab. It is carried from one sample to the next, so the
    // spacing does not depend on where the pen samples fall.
    if (!br->stepping) br->to_next_dab = float(step);
    br->stepping = 1;
    float remaining = float(len);
    if (remaining < br->to_next_dab) {
        br->to_next_dab -= float(len);
    } else {
        for (;;) {
            const SInt32 d = SInt32(br->to_next_dab);
            auto advance = [d](SInt32& v, SInt32 per_unit) { v += mul16(per_unit, d); };
            advance(prev.pnt.h, r.x);
            advance(prev.pnt.v, r.y);
            advance(prev.pnt.pressure, r.pressure);
            advance(prev.pnt.tilt, r.tilt);
            advance(prev.pnt.bearing, r.bearing);
            advance(prev.pnt.wheel, r.wheel);
            advance(prev.pnt.rotation, r.rotation);
            advance(prev.grain, r.grain);
            advance(prev.opacity, r.opacity);
            advance(prev.size, r.size);
            prev.velocity += r.velocity;
            // The dab before may have changed the colour through a gradation or the printable
            // check, so each one starts again from the bristle's own.
            if (!b.clone_sample) set_brush_state_cur_color(br->color);
            // 1.0 is 0x10000 and does not fit in 16 bits, so full strength is stored as 0xFFFF.
            pBSR->grain_16447 = UInt16(std::clamp<SInt32>(prev.grain, 0, 0xFFFF));
            pBSR->opacity_16447 = UInt16(std::clamp<SInt32>(prev.opacity, 0, 0xFFFF));
            output_bristle_point(&prev, params, prev.velocity, ux, uy);
            // The dab has just set prev.size to its pen's radius, so with several radii the step
            // is measured again, and with several angles N as well. With neither, the step holds
            // for the whole segment.
            if (*glbLumivar.n_ang_steps > 1) {
                N = mul16(fix16(b.advance), pen_space_length(ux, uy));
                step = spacing_of(prev.size, N);
            } else if (*glbLumivar.n_rad_steps > 1) {
                step = spacing_of(prev.size, N);
            }
            if (step <= 0) break;
            remaining = float(SInt32(remaining - float(d)));
            if (remaining < float(step)) break;
            br->to_next_dab = float(step);
        }
        // In pixels, a path of 10 with a step of 3 and the first dab due at 3 gets dabs at 3, 6
        // and 9. That leaves 1, so the next dab is due 2 into the following segment.
        br->to_next_dab = float(step) - remaining;
    }
    // The caller copies cur to prev, so this hands the paint picked up along the way to the next
    // segment.
    cur.color = prev.color;
}

}  // namespace

bool init_bristles() {
    if (!bristles) bristles = new (std::nothrow) bristle[kMaxBristles]();
    return bristles != nullptr;
}

// An njitter of zero or less still gives one bristle, and a large one stops at the size of the
// array.
SInt16 bristle_count() {
    return SInt16(std::clamp<SInt32>(engine_bdef().njitter, 1, kMaxBristles));
}

void make_bristles() {
    if (!bristles) return;
    const SInt32 n = bristle_count();
    initqueue(&bristle_ring);
    for (SInt32 i = 0; i < n; ++i) {
        // The bristle's share of a full turn in 2.30: the second of four gets 0.25, and so a
        // quarter of kRakeTwoPi.
        const SInt32 f = SInt32(double(SInt64(i) * 65536) / double(SInt64(n) * 65536) * kTwo30);
        SInt32 a = SInt32(double(f) * kRakeTwoPi / kTwo30);
        if (a < 0) a += kRakeTwoPi;
        if (a >= kRakeTwoPi) a -= kRakeTwoPi;
        bristles[i].ring_angle = float(a);
        insqueue(bristle_ring.next, &bristles[i].link);
    }
    remqueue(&bristle_ring);
}

UInt32 get_pixel_from_layer(Point pt) {
    const BrushDefinition& b = engine_bdef();
    const bool digital = b.is_digital_wet_brush();
    const SInt16 plane = b.wet ? 1 : digital ? 3 : 0;
    picture* pic = drawing_picture();
    UInt32 c = glbFunc.load_pixel_layer ? glbFunc.load_pixel_layer(pic, plane, pt.h, pt.v) : 0;
    // An empty digital pixel becomes white with a top byte of 255, which the test below turns into
    // the paper colour when a layer is painted; on the main buffer the white itself is returned.
    if (digital && c == 0) c = 0xFFFFFFFFu;
    if (painting_a_layer() && (c >> 24) == 255 && glbFunc.get_paper_color)
        return glbFunc.get_paper_color(*glbLumivar.main_drawing_buffer);
    return c;
}

bristle* GetBristles() { return bristles; }
SInt32 GetCurrentDirection() { return cur_dir; }

void new_brush_first_point(BrushSavePnt* pnt, StrokeParams& params) {
    if (!bristles) return;
    const BrushDefinition& b = engine_bdef();
    UInt32 probe = 0;
    jitter_on = jitter_hsvcolor(kCMPChanges, nullptr, &probe);
    last_dir = cur_dir = 0;
    if (!params.stroking_selections) glbFunc.start_undo_stroke_start();
    SInt32 s = fix16(double(b.bristle_scale) * b.radius);
    if (b.pressure_radius) s = mul16(s, pnt->pressure);
    make_bristles();
    UInt32 color = pBSR->cur_color, hsv = 0;
    bool have_hsv = false, from_clone = false;
    if (b.clone_sample && *glbLumivar.clone_source) {
        const Point at = map_clone_point(document_point(pnt->h, pnt->v, params));
        color = glbFunc.load_averaged_pixel(*glbLumivar.clone_source, at.h, at.v, s) & 0x00FFFFFF;
        from_clone = true;
    } else if (b.resat != 1.0f) {
        color = layer_color_mixed(layer_point(pnt->h, pnt->v, params));
    } else {
        hsv = *glbLumivar.fore_hsv_color;
        have_hsv = true;
    }
    if (jitter_on && !have_hsv) hsv = rgb2hsv(color);
    for (SInt16 i = 0; i < bristle_count(); ++i) {
        bristle& br = bristles[i];
        br.active = br.stepping = 0;
        br.to_next_dab = 0;
        br.cur = bristle_point{};
        br.cur.pnt = *pnt;
        br.cur.size = s;
        UInt32 c = color;
        if (jitter_on) {
            // Each bristle starts from the same base, so the variations do not add up around the
            // ring.
            UInt32 jittered = hsv;
            jitter_hsvcolor(kCMPModify, nullptr, &jittered);
            c = hsv2rgb(jittered);
            if (!from_clone && glbFunc.printable_color_check) glbFunc.printable_color_check(&c);
        }
        br.color = br.cur.color = c;
        br.prev = br.cur;
    }
    // pen_space_length measures with this matrix, so the current pen's has to be in place before
    // the first spacing is worked out.
    for (int i = 0; i < 4; ++i) backwards[i] = pdef_backwards[i];
    br_last = *pnt;
}

void new_brush_next_point(BrushSavePnt* pnt, StrokeParams& params) {
    if (!bristles) return;
    const BrushDefinition& b = engine_bdef();
    const SInt32 dir = params.direc ? *params.direc : FixATan2(pnt->h - br_last.h, pnt->v - br_last.v);
    const SInt32 moved = FixedVectorLength(pnt->h - br_last.h, pnt->v - br_last.v);
    if (b.turn != 0.0f) {
        // In radians, from 3.0 to -3.0 the raw change is -6.0; adding a full turn makes it about
        // 0.28, and a turn of 0.5 then rotates the ring by 0.14.
        SInt32 unwrapped = dir;
        if (unwrapped < last_dir - kRakePi) unwrapped += kRakeTwoPi;
        else if (unwrapped > last_dir + kRakePi) unwrapped -= kRakeTwoPi;
        cur_dir += SInt32((SInt64(fix16(b.turn)) * (unwrapped - last_dir)) / 65536);
        if (cur_dir > kRakePi) cur_dir -= kRakeTwoPi;
        else if (cur_dir < -kRakePi) cur_dir += kRakeTwoPi;
        last_dir = dir;
    }
    const SInt32 ca = fix16(b.contact_angle);
    const SInt32 scale = fix16(double(b.bristle_scale) * b.radius);
    // Pressure acts on one of the two: on the spread when pressure_radius is set, otherwise on the
    // contact angle.
    SInt32 contact = ca, spread = scale;
    if (b.pressure_radius)
        spread = mul16(scale, pnt->pressure);
    else
        contact = mul16(ca, pnt->pressure);
    // No contact angle: no bristle reaches the paper.
    const bool contact_none = contact <= 0;
    // Stretches the contact angle to a quarter turn. With contact at pi/4, k is 2.0 in 2.30, so a
    // bristle pi/8 off centre gets an m of pi/4, and one beyond pi/4 passes the limit and does not
    // touch.
    const double k = contact_none ? kTwo30 : std::trunc(double(kRakeHalfPi) / contact * kTwo30);
    const Fract sin_dir = FracSin(dir), cos_dir = FracCos(dir);
    const SInt32 grain = fix16(b.grain), opacity = fix16(b.opacity);
    for (SInt16 i = 0; i < bristle_count(); ++i) {
        bristle& br = bristles[i];
        float rel_f = float(SInt32(br.ring_angle - float(cur_dir)));
        SInt32 rel = SInt32(rel_f);
        if (rel < -kRakePi) rel += kRakeTwoPi;
        if (rel > kRakePi) rel -= kRakeTwoPi;
        double m = std::trunc(double(rel) * k / kTwo30);
        const bool touches = !contact_none && m >= -kRakeHalfPi && m <= kRakeHalfPi;
        br.cur.size = 0x10000;
        br.cur.touching = touches ? 1 : 0;
        if (touches && (b.behavior_flags & kFullEdge)) {
            // 1 at the centre and 0 at the edge: at an m of pi/4 it is about 0.707, so a grain of
            // 0.5 becomes about 0.354.
            const double falloff = FracCos(SInt32(m));
            br.cur.grain = SInt32(double(grain) * falloff / kTwo30);
            br.cur.opacity = SInt32(double(opacity) * falloff / kTwo30);
        } else {
            br.cur.grain = touches ? grain : 0;
            br.cur.opacity = touches ? opacity : 0;
        }
        // A bristle coming down starts from zero, so the rates in bristle_next_point fade it in;
        // the zeros set for a lifted bristle fade it out the same way.
        if (!br.prev.touching) br.prev.grain = br.prev.opacity = 0;
        // Undoes the stretch by k so that the distance follows the ring angle; otherwise a light
        // touch, with its small contact angle, would push the bristles outward.
        if (!b.pressure_radius) m = std::trunc(m / k * kTwo30);
        const double off = std::trunc(m * spread / 65536.0);
        auto clamp32 = [](double v) { return SInt32(std::clamp(v, -2147483648.0, 2147483647.0)); };
        // The offset lies at right angles to the stroke: with direction 0, toward positive h, it
        // falls wholly on v.
        br.cur.pnt.h = clamp32(pnt->h - std::trunc(double(sin_dir) * off / kTwo30));
        br.cur.pnt.v = clamp32(pnt->v + std::trunc(double(cos_dir) * off / kTwo30));
        const SInt64 jump_h = SInt64(br.cur.pnt.h) - br.prev.pnt.h, jump_v = SInt64(br.cur.pnt.v) - br.prev.pnt.v;
        // A bristle that moved more than twice as far as the pen is lifted, or it would draw a
        // streak across the stroke in a sharp turn. For a pen move of 5 pixels, 12 is too far, as
        // 144 exceeds 100.
        if (double(jump_h) * jump_h + double(jump_v) * jump_v > 4.0 * double(moved) * moved) {
            br.cur.touching = 0;
            br.cur.grain = br.cur.opacity = 0;
        }
        br.cur.pnt.time = pnt->time;
        br.cur.pnt.pressure = pnt->pressure;
        br.cur.pnt.tilt = pnt->tilt;
        br.cur.pnt.bearing = pnt->bearing;
        br.cur.pnt.wheel = pnt->wheel;
        br.cur.pnt.rotation = pnt->rotation;
        // One end on the paper is enough, so that the segment where a bristle lands or lifts is
        // drawn too.
        if (br.cur.touching || br.prev.touching) {
            if (!br.active) {
                // The touch-down dab belongs at the start of the segment, so the previous sample
                // stands in for cur while bristle_first_point, which paints cur, runs.
                const bristle_point now = br.cur;
                br.cur = br.prev;
                bristle_first_point(&br, params);
                br.cur = now;
            }
            bristle_next_point(&br, params);
            br.active = 1;
        } else {
            br.active = 0;
        }
        // Done for lifted bristles too, so that their next jump and contact are measured from the
        // latest position. It must follow the painting, which reads and moves prev.
        br.prev = br.cur;
    }
    br_last = *pnt;
}
