#include "plugins/builtin/LiquidBrush/LiquidStores.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "brushes/engine/BrushSuite.h"
#include "core/CRandom.h"
#include "platform/core/FixMath.h"
#include "plugins/builtin/brushframe/BrushFrame.h"

namespace liquid_brush {

using namespace builtin_brush_frame;

namespace {

constexpr ZVTPlaneType kColourPlane = 0;

struct liquid_dab {
    kind brush = kLiquid;
    SInt64 px = 0, py = 0;        // the dab's centre, 16.16
    SInt32 step_x = 0, step_y = 0;  // the reach along the stroke, 16.16
    SInt32 spread = 0;            // the radius, for the simple diffusion
    UInt32 write_mask = 0x00FFFFFF;
    bool failed = false;          // a row could not be read: nothing is written back
};

// a × b / 65536 worked in double precision, truncated toward zero.
SInt64 M(SInt64 a, SInt64 b) { return SInt64(std::trunc(double(a) * double(b) / 65536.0)); }

// Sample places far outside the picture are held where the host's read clamps them anyway.
SInt32 held(SInt64 v) { return SInt32(std::clamp<SInt64>(v, INT32_MIN, INT32_MAX)); }

// The brushes whose reach follows the grain let the paper under each pixel scale it there: they
// smear along the paper's peaks and hardly at all in its valleys.
bool follows_paper(kind brush) { return brush == kLiquid || brush == kPinch; }

// w scaled by a paper grain byte; a flat paper of 255 leaves it exactly as it was.
SInt64 on_paper(SInt64 w, int paper) { return (w * (paper + 1)) >> 8; }

// The place a covered pixel at (fx, fy) samples with weight o (m for the liquid brush), coverage
// g and the paper grain byte under it.
void sample_place(const liquid_dab& c, SInt64 fx, SInt64 fy, SInt64 o, int g, int paper, SInt64& sx,
                  SInt64& sy) {
    const SInt64 dx = fx - c.px, dy = fy - c.py;
    switch (c.brush) {
        case kVerticalCrease: sx = c.px + M(dx, 65536 + o), sy = c.py + M(dy, 65536 - o); break;
        case kHorizontalCrease: sx = c.px + M(dx, 65536 - o), sy = c.py + M(dy, 65536 + o); break;
        case kBulge: sx = c.px + M(dx, 65536 - o), sy = c.py + M(dy, 65536 - o); break;
        case kDeepWell: sx = fx + M(dx, 65536 - o), sy = fy + M(dy, 65536 - o); break;
        case kPinch:
            sx = c.px - M(c.step_x, on_paper(257 * g, paper)) + M(dx, 65536 + o);
            sy = c.py - M(c.step_y, on_paper(257 * g, paper)) + M(dy, 65536 + o);
            break;
        case kRightTwirl: sx = fx + M(dy, o), sy = fy - M(dx, o); break;
        case kLeftTwirl: sx = fx - M(dy, o), sy = fy + M(dx, o); break;
        case kSimpleDiffuse: {
            const SInt64 r1 = FixRand(), r2 = FixRand();
            sx = fx + M(M(r1 - 32768, c.spread), o);
            sy = fy + M(M(r2 - 32768, c.spread), o);
            break;
        }
        case kDiffusePull:
        case kDiffuseMotion: {
            const SInt64 r = FixRand();
            const SInt64 t = c.brush == kDiffusePull ? -M(r, o) : M(2 * r - 65536, o);
            sx = fx + M(c.step_x, t), sy = fy + M(c.step_y, t);
            break;
        }
        case kLiquid:
            sx = fx - M(c.step_x, on_paper(o, paper)), sy = fy - M(c.step_y, on_paper(o, paper));
            break;
    }
}

// The weight of a covered pixel with mask byte a, or -1 when the mask mode leaves it. The liquid
// brush's displacement ignores the opacity.
SInt64 weight(const liquid_dab& c, const BrushStateRec& s, int g, int a) {
    const SInt64 scale = c.brush == kLiquid ? 256 : s.opacity_257;
    switch (s.mask_mode) {
        case 1: return scale * g;
        case 2: return a == 0 ? -1 : c.brush == kLiquid ? SInt64(g) * a : (scale * g * a) >> 8;
        case 3: return a == 255 ? -1 : c.brush == kLiquid ? SInt64(g) * (255 - a) : (scale * g * (255 - a)) >> 8;
        default: return -1;
    }
}

// The first walk: each covered pixel's sample into the brush buffer, the others as they are.
void sample_span(UInt8* coverage, SInt16 count, SInt16 column, SInt16, void* data) {
    auto* d = static_cast<store_dab*>(data);
    auto* c = static_cast<liquid_dab*>(d->extra);
    const ZVTPictureSuite* p = g.picture;
    UInt32* dest = count > 0 ? block_span(*d, column, count) : nullptr;
    if (!dest) return;
    const int x0 = d->corner.h + column;
    if (p->GetPictureRow(d->picture, kColourPlane, SInt16(d->picture_row), SInt16(x0), count, dest)) {
        c->failed = true;
        return;
    }
    const UInt32* selection = selection_row(*d, SInt16(x0), count);
    const UInt32* mask = selection ? selection : dest;
    const BrushStateRec& s = *d->state;
    const SInt64 fy = d->row_centre;
    // The span's sample places first, so that a host with a run read takes their neighbourhoods
    // from one block rather than each row of each 4 x 4 square by itself.
    thread_local std::vector<SInt32> hs, vs;
    thread_local std::vector<UInt32> samples;
    thread_local std::vector<SInt16> at;
    thread_local std::vector<UInt8> read, paper;
    hs.clear(), vs.clear(), at.clear();
    // The paper under the span, flat where the host answers nothing.
    paper.assign(size_t(count), 255);
    if (follows_paper(c->brush) && g.material && g.material->GetPaper) {
        AM1Data area{SInt16(d->picture_row), SInt16(x0), SInt16(d->picture_row + 1),
                     SInt16(x0 + count), paper.data()};
        if (g.material->GetPaper(&area)) paper.assign(size_t(count), 255);
    }
    for (int i = 0; i < count; ++i) {
        const int cov = coverage[i];
        if (!cov) continue;
        const SInt64 o = weight(*c, s, cov, int(mask[i] >> 24));
        if (o < 0) continue;
        const SInt64 fx = SInt64(x0 + i) * 65536 + 32768;
        SInt64 sx = 0, sy = 0;
        sample_place(*c, fx, fy, o, cov, paper[size_t(i)], sx, sy);
        hs.push_back(held(sx));
        vs.push_back(held(sy));
        at.push_back(SInt16(i));
    }
    const size_t n = at.size();
    samples.assign(n, 0u);
    read.assign(n, 1);
    if (p->GetPicturePixelsInterp) {
        if (p->GetPicturePixelsInterp(d->picture, kColourPlane, SInt16(n), hs.data(), vs.data(),
                                      samples.data()))
            return;
    } else {
        for (size_t k = 0; k < n; ++k)
            read[k] =
                !p->GetPicturePixelInterp(d->picture, kColourPlane, &samples[k], hs[k], vs[k]);
    }
    for (size_t k = 0; k < n; ++k) {
        if (!read[k]) continue;
        const int i = at[k];
        UInt32 sample = samples[k];
        if (c->brush == kLiquid && s.opacity_257)
            sample = (sample & 0xFF000000u) |
                     mix_toward(sample, s.cur_color, UInt16(s.opacity_257 * coverage[i]));
        dest[i] = (dest[i] & ~c->write_mask) | (sample & c->write_mask);
    }
}

void dab(kind brush, pen_header* pen, Point where, SInt32* fixed, picture* pic, BrushStateRec* state) {
    if (!brush_suite || !g.picture || !g.picture->GetPicturePixelInterp || !state) return;
    liquid_dab c;
    c.brush = brush;
    c.write_mask = state->write_transparency ? 0xFFFFFFFFu : 0x00FFFFFFu;
    if (brush != kLiquid) {
        c.px = fixed ? fixed[0] : SInt64(where.h) * 65536 + 32768;
        c.py = fixed ? fixed[1] : SInt64(where.v) * 65536 + 32768;
    }
    const SInt32 radius = brush_suite->get_brush_radius();
    const bool diffusing = brush == kSimpleDiffuse || brush == kDiffusePull || brush == kDiffuseMotion;
    if (diffusing) c.spread = radius;
    const SInt32 direction = brush_suite->get_stroke_direction();
    if (direction == kNoStrokeDirection) return;
    store_dab d;
    if (!begin_store(d, pen, where, fixed, pic, state, false, false)) return;
    // The reach: the radius scaled by the grain, the whole radius for the pulling diffusions.
    const SInt32 reach = brush == kDiffusePull || brush == kDiffuseMotion
                             ? radius
                             : held(SInt64(state->grain) * radius / 65536);
    const double divisor = state->mask_mode == 1 ? 65280.0 : 65025.0;
    c.step_y = direction_step(FracSin(direction), reach, divisor);
    c.step_x = direction_step(FracCos(direction), reach, divisor);
    d.extra = &c;
    walk_spans(d, sample_span);
    if (!c.failed) write_block(d);
}

template <kind K>
void store(pen_header* pen, Point where, SInt32* fixed, picture* pic, BrushStateRec* state) {
    dab(K, pen, where, fixed, pic, state);
}

const BrushStoreProc kStores[kBrushCount] = {
    store<kBulge>,      store<kDeepWell>,    store<kDiffuseMotion>, store<kDiffusePull>,
    store<kHorizontalCrease>, store<kLeftTwirl>, store<kLiquid>,  store<kPinch>,
    store<kRightTwirl>, store<kSimpleDiffuse>, store<kVerticalCrease>,
};

template <int N>
AIErr lock() {
    return brush_suite->set_store_proc(store_of(N));
}

const brush_entry kBrushes[kBrushCount] = {
    {kBulge, "Plugins|Bulge_Brush", "ZVT OKD Bulge Brush", lock<kBulge>, nullptr},
    {kDeepWell, "Plugins|Deep_Well_Brush", "ZVT OKD Deep Well Brush", lock<kDeepWell>, nullptr},
    {kDiffuseMotion, "Plugins|Diffuse_Motion_Brush", "ZVT OKD Diffuse Motion Brush", lock<kDiffuseMotion>, nullptr},
    {kDiffusePull, "Plugins|Diffuse_Pull_Brush", "ZVT OKD Diffuse Pull Brush", lock<kDiffusePull>, nullptr},
    {kHorizontalCrease, "Plugins|Horizontal_Crease_Brush", "ZVT OKD Horizontal Crease Brush",
     lock<kHorizontalCrease>, nullptr},
    {kLeftTwirl, "Plugins|Left_Twirl_Brush", "ZVT OKD Left Twirl Brush", lock<kLeftTwirl>, nullptr},
    {kLiquid, "Plugins|Liquid_Brush", "ZVT OKD Liquid Brush", lock<kLiquid>, nullptr},
    {kPinch, "Plugins|Pinch_Brush", "ZVT OKD Pinch Brush", lock<kPinch>, nullptr},
    {kRightTwirl, "Plugins|Right_Twirl_Brush", "ZVT OKD Right Twirl Brush", lock<kRightTwirl>, nullptr},
    {kSimpleDiffuse, "Plugins|Simple_Diffuse_Brush", "ZVT OKD Simple Diffuse Brush", lock<kSimpleDiffuse>, nullptr},
    {kVerticalCrease, "Plugins|Vertical_Crease_Brush", "ZVT OKD Vertical Crease Brush", lock<kVerticalCrease>,
     nullptr},
};

}  // namespace

const brush_kind kLiquidKind{kBrushes, kBrushCount};

BrushStoreProc store_of(int number) { return number >= 1 && number <= kBrushCount ? kStores[number - 1] : nullptr; }

UInt32 mix_toward(UInt32 a, UInt32 b, UInt16 t) {
    const int h = t >> 1;
    UInt32 out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int ca = int((a >> shift) & 0xFF), cb = int((b >> shift) & 0xFF);
        // The shift of a negative sum rounds toward minus infinity, as the mix asks.
        out |= UInt32(ca + (((cb - ca) * h + 16384) >> 15)) << shift;
    }
    return out;
}

}  // namespace liquid_brush
