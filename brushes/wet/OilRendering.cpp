// The digital oil tool's painting: the deposit of every pixel, the quads between successive
// edges of the stroke and the placement of the dabs along the pen path.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/wet/CDigitalOilTool.h"

namespace {

constexpr float kTiny = 1e-6f;

float length(const CColorMixTabletPoint& p) { return std::hypot(p.x, p.y); }
float distance(const CColorMixTabletPoint& a, const CColorMixTabletPoint& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}
CColorMixTabletPoint at_xy(float x, float y) { return {x, y, 0, 0, 0}; }

// Cuts towards zero and saturates, because casting a double outside the integer's range is
// undefined. The negated test also catches NaN: NaN and -3e9 both give 0x80000000, 3e9 gives
// 0x7FFFFFFF.
SInt32 truncate(double v) {
    if (!(v > -2147483648.0)) return SInt32(0x80000000u);
    return v >= 2147483647.0 ? 0x7FFFFFFF : SInt32(v);
}

UInt32 pack(float a, float r, float g, float b) {
    const auto byte = [](float v) { return UInt32(std::clamp(RoundReal(v), 0, 255)); };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Paints over an opaque pixel: the colour moves by a / 255 and e keeps its top byte. With a =
// 127.5, red 200 over red 100 gives 150.
UInt32 AlphaBlend(float a, float r, float g, float b, UInt32 e) {
    if (a < kTiny) return e;
    if (a >= 255 - kTiny) return (e & 0xFF000000u) | (pack(0, r, g, b) & 0x00FFFFFF);
    const float k = a / 255;
    const RealPixel o = GetRealPixel(e);
    return (e & 0xFF000000u) |
           (pack(0, r * k + o.red * (1 - k), g * k + o.green * (1 - k), b * k + o.blue * (1 - k)) &
            0x00FFFFFF);
}

// Here e's top byte is coverage. The two coverages unite as p + l - p * l and each colour counts
// by its share: p = l = 0.5 gives 0.75, made of 0.25 old and 0.5 new, so the new colour weighs two
// thirds. Past the first test l is above zero, and so is alpha.
UInt32 AlphaBlendEx(float a, float r, float g, float b, UInt32 e) {
    if (a < kTiny) return e;
    if (a >= 255 - kTiny) return pack(a, r, g, b);
    const RealPixel o = GetRealPixel(e);
    const float p = o.alpha / 255, l = a / 255, alpha = p + l - p * l;
    return pack(255 * alpha, ((p - p * l) * o.red + l * r) / alpha,
                ((p - p * l) * o.green + l * g) / alpha, ((p - p * l) * o.blue + l * b) / alpha);
}

// On a transparent target the stored top byte is transparency, so it is toggled to coverage for
// the blend and back afterwards. At 255 there is no old colour to mix in, and the deposit is
// stored as it comes.
void DoAlphaBlend(float a, float r, float g, float b, UInt32* pixel, bool transparent) {
    if (!transparent) {
        *pixel = AlphaBlend(a, r, g, b, *pixel);
    } else if (a >= kTiny) {
        *pixel = (*pixel >> 24) < 255 ? ToggleAlpha(AlphaBlendEx(a, r, g, b, ToggleAlpha(*pixel)))
                                      : ToggleAlpha(pack(a, r, g, b));
    }
}

// What the bristles under a pixel carry.
struct Footprint {
    float w, r, g, b;
    // Both run from the Before arrays at the quad's old edge to the current arrays at its new
    // edge.
    float amount, depth;
    float profile, falloff, noise;
    // The middle of the sampled window, in bristle indexes. The depth noise is looked up by it, so
    // ridges follow the bristles.
    float centre;
};

}  // namespace

// P7 is the direction the brush's edge stands square to. It follows the path direction P6 unless
// an animator drives the angle; the sine is negated because y grows downwards. Call it after each
// change of P6, before EdgeAt.
void CDigitalOilTool::DrawDirection() {
    P7 = P6;
    if (engine_bdef().angle_animator != kAnimatorNone) P7 = at_xy(std::cos(fAngle), -std::sin(fAngle));
}

// Gives the ends of an edge 2 * fRadius long, centred on p and square to P7. With P7 = (1, 0),
// fRadius 10 and p = (50, 50), a is (50, 40) and b is (50, 60).
void CDigitalOilTool::EdgeAt(const CColorMixTabletPoint& p, CColorMixTabletPoint& a,
                             CColorMixTabletPoint& b) const {
    a = p + at_xy(fRadius * P7.y, -fRadius * P7.x);
    b = p + at_xy(-fRadius * P7.y, fRadius * P7.x);
}

// One pass for every 5 pixels of diameter begun: 22 gives 5 passes. The long quads of the first
// and last dab use this, while DoDab filters once per quad.
void CDigitalOilTool::FilterWellsForDiameter() {
    for (int k = 0; k < int(std::ceil(fDiameter / 5)); ++k) FilterWells();
}

void CDigitalOilTool::LoadForFirstDab() {
    const bool clone = engine_bdef().clone_sample && *glbLumivar.clone_source;
    LoadBrush(clone ? &S : nullptr);
}

// Deposits one pixel of a quad: u runs from 0 at the old edge to 1 at the new one, v from 0 to 1
// across the bristles. alpha is subtracted from the weight unless transparency_mode is 1. The
// result tells DrawQuad whether the pixel counts as painted in the quad's row record, which asks
// for more than a trace of paint; a false return may still follow a faint deposit.
bool CDigitalOilTool::ApplyPaint(UInt32* pixel, UInt32* depth, UInt32 alpha, UInt32 grain,
                                 const CColorMixTabletPoint& uv, float coverage, long x, long y,
                                 bool fringe) {
    const BrushDefinition& bd = engine_bdef();
    if (coverage < kTiny || bd.opacity < kTiny || fOpacityValue < kTiny) return false;
    const bool transparent = TargetHasTransparency() && !fMask;
    if (transparent && pixel) {
        if ((*pixel >> 24) == 255 && !pBSR->paint_on_transparent) return false;
        // The weight is capped at 255 and alpha is taken off it later, so an alpha of 255 would
        // leave nothing.
        if (alpha == 255 && pBSR->transparency_mode != 1) return false;
    }
    const float u = uv.x, v = uv.y;
    // Step A: the bristles under v.
    Footprint f{};
    {
        const int n = int(fProfileSize);
        // s is the number of bristles and k how many of them one pixel spans. The window lo to hi
        // is k wide around e and is cut off at the ends of the profile.
        const float s = fProfileSizeF, k = fProfilePerPixel;
        const float e = (fSideFlip ? 1 - v : v) * (s - 1);
        const float lo = std::max(0.0f, e - k / 2), hi = std::min(s - 1, e + k / 2);
        const int first = std::clamp(RoundReal(lo + 0.5f), 0, n - 1);
        const int last = std::clamp(RoundReal(hi - 0.5f), 0, n - 1);
        const int i0 = std::max(0, first - 1);
        f.centre = (std::max(0.0f, lo - 0.5f) - 0.5f + hi) / 2;
        // Partial weights for the two end bristles, so that all weights add up to k away from the
        // profile's ends. With e = 50 and k = 3 the window is 48.5 to 51.5: bristles 48 and 51 get
        // 0.5 each, 49 and 50 get 1, and scale divides by 3. With k at most 1, two neighbours are
        // averaged half and half.
        const float w_last = k > 1 ? hi - last : 0.5f, w_i0 = k > 1 ? 1 - lo + i0 : 0.5f;
        float F = 0, I = 0, fr = 0, fg = 0, fb = 0, ir = 0, ig = 0, ib = 0;
        float amount = 0, before = 0, dnow = 0, dbefore = 0;
        const auto add = [&](int i, float wt) {
            f.profile += profileHeight[i] * wt;
            f.falloff += edgeFalloff[i] * wt;
            f.noise += bristleNoise[i] * wt;
            amount += bristleAmount[i] * wt;
            before += bristleAmountBefore[i] * wt;
            if (cbrush_do_depth) {
                dnow += bristleDepth[i] * wt;
                dbefore += bristleDepthBefore[i] * wt;
            }
            const RealPixel c = GetRealPixel(bristleColor[i]), cb = GetRealPixel(bristleColorBefore[i]);
            F += c.alpha * wt;
            fr += c.red * c.alpha * wt;
            fg += c.green * c.alpha * wt;
            fb += c.blue * c.alpha * wt;
            I += cb.alpha * wt;
            ir += cb.red * cb.alpha * wt;
            ig += cb.green * cb.alpha * wt;
            ib += cb.blue * cb.alpha * wt;
        };
        add(i0, w_i0);
        add(last, w_last);
        for (int i = first; i < last; ++i) add(i, 1);
        const float scale = k > 1 ? 1 / k : 1;
        f.profile *= scale;
        f.falloff *= scale;
        f.noise *= scale;
        // Leaving here when the bristles hold nothing also keeps the divisions by F below from
        // meeting zero.
        if (F < kTiny || f.falloff < kTiny) return false;
        float w = (I * (1 - u) + F * u) * scale * f.falloff * coverage;
        if (!depth || !cbrush_do_depth) {
            if (f.noise < kTiny) return false;
            w *= f.noise;
        }
        if (w < kTiny) return false;
        // With no earlier load there is no earlier colour to divide out, so the current one serves
        // the whole quad; ua = 1 does the same for amount and depth.
        if (I < kTiny) {
            f.r = fr / F;
            f.g = fg / F;
            f.b = fb / F;
        } else {
            f.r = ir / I * (1 - u) + fr / F * u;
            f.g = ig / I * (1 - u) + fg / F * u;
            f.b = ib / I * (1 - u) + fb / F * u;
        }
        const float ua = I < kTiny ? 1 : u;
        f.amount = (before * (1 - ua) + amount * ua) * scale;
        f.depth = (dbefore * (1 - ua) + dnow * ua) * scale;
        if (f.amount < kTiny) return false;
        f.w = std::min(255.0f, w);
    }
    const float wA = f.w;
    float w = f.w;
    // Step B: the shape of the stroke's ends.
    bool shaped = false, profiled = true;
    {
        const float L = fOldEdgeLength, c = fClumpiness, b = fBristling;
        const SInt32 offset = fNoiseOffset;
        // The dab methods set the phase: 0 for a single press, 1 for the first dab, 2 for the
        // running stroke, 3 for the two quads of a sharp turn, 4 for the last dab. Phase 2 keeps
        // the weight as it is; the others give the quad a ragged outline.
        switch (fDabPhase) {
            case 2:
                profiled = w >= kTiny;
                break;
            case 0: {
                const float fq = 20000 * L + 800000;
                const UInt32 nz = fNoise.SNoise(RoundReal(0.5f * u * fq) + offset, RoundReal(fq * v));
                // A round spot about the quad's centre, roughened by noise. At 0.3 or less nothing
                // is laid, from 0.65 the weight is full, and between them it ramps: q = 0.475
                // halves it.
                const float q = (0.5f + 1.5f * b * (nz / 65535.0f - 0.5f)) * 0.3f * 0.8f +
                                Gauss(u - 0.5f) * Gauss(v - 0.5f);
                if (q <= 0.3f) {
                    profiled = false;
                    break;
                }
                if (q < 0.65f) {
                    w *= (q - 0.3f) / 0.35f;
                    shaped = true;
                }
                profiled = w >= kTiny;
                break;
            }
            default: {
                const bool end = fDabPhase == 4;
                // Bristles of different profile height start and stop at different places along
                // the stroke, because the height shifts e before the fade is looked up.
                const float shift = 0.25f * f.profile - 0.45f;
                const float e = std::clamp(end ? u - shift : u + shift, 0.0f, 1.0f);
                const float F = std::max(0.01f, 1 - c) * 40000 * L + 400000;
                const UInt32 nz = fNoise.SNoise(RoundReal(e * F * 1e-4f) + offset, RoundReal(F * (2 * v - 1)));
                // Stronger bristling lowers the cut and widens the noise. With b = 1 the cut is
                // 0.35 and full weight comes at 0.6, so q = 0.475 halves w.
                const float o = 0.5f - 0.15f * b;
                const float q = Gauss(end ? e : 1 - e) + (0.5f + 0.75f * b * (nz / 65535.0f - 0.5f)) * o * 0.8f;
                if (q <= o) {
                    profiled = false;
                    break;
                }
                if (q < 0.6f) {
                    w *= (q - o) / (0.6f - o);
                    shaped = true;
                }
                profiled = w >= kTiny;
                break;
            }
        }
    }
    // A pixel cut away by the end's shape gets no deposit but keeps its unshaped weight here, so
    // it can still count as painted in the return value.
    float result = wA;
    if (profiled) {
        // Step C: trail-off, transparency, grain, opacity, colour and depth.
        result = 0;
        float wc = w;
        const float A = f.amount;
        // The loop runs once; it is there so that a break can leave with result at 0, which makes
        // the method return false.
        do {
            // Bristles that are running dry fade out in proportion: an amount of 50 against a
            // trail-off of 200 leaves a quarter of the weight.
            if (A < fTrailOffAmount) wc *= A / fTrailOffAmount;
            if (wc < kTiny) break;
            if (pBSR->transparency_mode != 1) wc -= float(alpha);
            if (wc < kTiny) break;
            const bool depth_mode = depth && cbrush_do_depth;
            const float fd = std::min(1.0f, A * 1e-6f);
            // Stored depth is biased by 0x8000, which stands for the bare paper; h is the signed
            // height above or below it.
            const SInt32 h = depth_mode ? SInt32(*depth) - 0x8000 : 0;
            const float base = depth_mode && fDepthScale > 0 ? h / fDepthScale : 0;
            // How full the bristles still are, from 0 to 1, measured against the load or, when
            // that is nil, against the wetness. Both divisors are tested first, so neither can be
            // zero.
            const float af = fLoadAmountF > kTiny   ? std::min(1.0f, A / fLoadAmountF)
                             : fWetnessAmount > kTiny ? std::min(1.0f, A / float(fWetnessAmount))
                                                      : 0;
            // Grain shows only where no paint stands above the paper, since raised paint has
            // buried it.
            if (!(depth_mode && base >= kTiny)) {
                const float g = fGrainOpenness;
                if (g < 1) {
                    const float t = g <= 0 ? 0
                                           : std::min(255.0f, (255 - float(grain)) / 255 * wc *
                                                                  fGrainFactor * fGrainValue);
                    // The fuller the bristles, the less the grain shows: at af = 0.5 the weight
                    // goes a quarter of the way towards the grained value t, at af = 1 it stays.
                    wc += (t - wc) * (1 - af) * (1 - af);
                }
            }
            if (wc < kTiny) break;
            const float W = bd.opacity * fOpacityValue * wc;
            if (pixel && cbrush_do_color) {
                // For a mask the bristle's blue byte is the value to lay down, and it goes into
                // the red byte, where DrawQuad keeps the mask.
                if (fMask)
                    DoAlphaBlend(W, f.b, 0, 0, pixel, false);
                else
                    DoAlphaBlend(W, f.r, f.g, f.b, pixel, transparent);
            }
            if (depth_mode) {
                float m;
                if (fDabPhase == 0) {
                    const float fq = 400 * fOldEdgeLength + 20000;
                    const UInt32 nz = fNoise.SNoise(RoundReal(x * fq + fNoiseOffset),
                                                    RoundReal(fNoiseOffset + fq * y));
                    m = 0.5f + 0.5f * nz / 65535.0f;
                } else {
                    // Within one quad this noise varies only with the bristle position, so the
                    // relief runs in ridges along the stroke. A single press has no such direction
                    // and takes its noise from x and y instead.
                    const UInt32 nz = fNoise.SNoise(fNoiseOffset + 5000 * fDabCount,
                                                    truncate((60000 - 50000 * fClumpiness) * f.centre) +
                                                        fNoiseOffset);
                    m = 0.75f + 0.5f * (nz / 65535.0f) * (0.75f + 0.25f * fBristling);
                }
                // The deposit's height over the paper.
                const float D = bd.depth, E = fDepthValue, wd = wc * m;
                const float a2 = f.profile * f.falloff;
                // A hollow below the paper stays the base the deposit is added to, while paint
                // above the paper is replaced by the new height. With h = -100 and out = 40 the
                // pixel ends at -60; with h = 30 and out = 50 it ends at 50.
                const UInt32 g0 = h < 0 ? UInt32(std::max(0, RoundReal(float(h)) + 0x8000)) : 0x8000;
                const float o = D * fd * wd;
                float out;
                if (fDabPhase == 0) {
                    float t = E * o;
                    // In the faded rim, paint already taller than the fresh deposit is moved
                    // towards t by wd / 255 and is not raised.
                    if (shaped && h > 0 && t > 0 && h > o) t = std::min(float(h), wd / 255 * (t - h) + h);
                    out = t;
                } else {
                    // The running stroke starts from the relief its bristles carry, the ends from
                    // the relief on the canvas. Wetness and pressure then pull that height towards
                    // the canvas height, capped lower where the bristle profile is high.
                    float t = fDabPhase == 2 ? f.depth : float(h);
                    const float cap = std::min(1.0f, fd + base) * fDepthScale * (1 - a2);
                    t += (std::min(float(h), cap) - t) * fWetness * fPressureValue;
                    float uu = std::max(o, t) * E;
                    // Fringe pixels do not raise paint that is already there, so the overlapping
                    // sides of neighbouring quads do not pile up into a rim.
                    if (fringe && h > 0 && h < uu) uu = float(h);
                    if (shaped && h > 0 && uu > 0 && h > o) uu = std::min(float(h), (uu - h) * wd / 255 + h);
                    out = uu;
                }
                *depth = g0 + UInt32(std::max(0, truncate(out)));
            }
            result = W;
        } while (false);
    }
    return f.falloff > 0.8f && result > 0.2f * w;
}

// The old edge's length over the new one's, moved a tenth of the way to 1: 50 against 100 gives
// 0.55. A new edge of no length gives 1, which DrawSquishedQuad takes as nothing to squish.
float CDigitalOilTool::GetSquishScale(const CColorMixTabletPoint& a, const CColorMixTabletPoint& b,
                                      const CColorMixTabletPoint& c, const CColorMixTabletPoint& d) {
    const float cd = distance(c, d);
    const float r = cd == 0 ? 1 : distance(a, b) / cd;
    return r + 0.1f * (1 - r);
}

// Tries both ways of pairing the ends and takes the shorter total, so the order of an edge's two
// points does not matter.
float CDigitalOilTool::GetMinDistance(const CColorMixTabletPoint& a, const CColorMixTabletPoint& b,
                                      const CColorMixTabletPoint& c, const CColorMixTabletPoint& d) {
    return std::min(distance(a, c) + distance(b, d), distance(a, d) + distance(b, c));
}

// Replaces A and B by an edge s times as long that keeps one of them fixed and reaches either
// towards the other or away from it. The candidate closest to the old edge wins, the earlier one
// on a tie.
void CDigitalOilTool::GetStartAndEndPoints(CColorMixTabletPoint& A, CColorMixTabletPoint& B,
                                           const CColorMixTabletPoint& P3,
                                           const CColorMixTabletPoint& P4, float s) {
    const CColorMixTabletPoint candidates[4][2] = {{B + (A - B) * s, B},
                                                   {B + (B - A) * s, B},
                                                   {A, A + (A - B) * s},
                                                   {A, A + (B - A) * s}};
    int best = 0;
    float nearest = GetMinDistance(candidates[0][1], candidates[0][0], P4, P3);
    for (int i = 1; i < 4; ++i) {
        const float d = GetMinDistance(candidates[i][1], candidates[i][0], P4, P3);
        if (d < nearest) {
            nearest = d;
            best = i;
        }
    }
    A = candidates[best][0];
    B = candidates[best][1];
}

// Handles a new edge that is longer than the old one by narrowing it before drawing. A and B are
// changed in place because DoQuad must keep the narrowed edge as the next old edge. When it
// returns false nothing has been drawn or changed.
bool CDigitalOilTool::DrawSquishedQuad(CColorMixTabletPoint& A, CColorMixTabletPoint& B) {
    const float s = GetSquishScale(P3, P4, A, B);
    if (s > 0.99f) return false;
    GetStartAndEndPoints(A, B, P3, P4, s);
    DrawQuad(P3, P4, A, B);
    return true;
}

// Paints from the old edge P3-P4 to the new edge A-B, then makes the new edge the old one. A and B
// may be moved on the way, so a caller must not take its own copies for the edge reached. rect is
// overwritten, not extended.
void CDigitalOilTool::DoQuad(CColorMixTabletPoint A, CColorMixTabletPoint B, CRect& rect) {
    CColorMixTabletPoint X{};
    const CRenderedQuad* newest = fQuads[0];
    const bool crossed = newest && newest->SelfIntersect(A, B, X);
    const CColorMixTabletPoint oldP3 = P3, oldP4 = P4;
    if (crossed) {
        // The sign of this cross product tells at which end the edges fold over each other: at B's
        // end when it is not negative, otherwise at A's.
        const float o = (P4.x - B.x) * (X.y - B.y) - (P4.y - B.y) * (X.x - B.x);
        const float R = engine_bdef().radius;
        if (o >= 0) {
            const CColorMixTabletPoint M = (P4 + B) / 2;
            // Compared with 0.85 of the brush's width: a radius of 10 gives 17. Nearer than that,
            // the old edge swings about P3 to B and the new edge is shortened to about the swung
            // length. Farther away, the new edge becomes P3 to the midpoint M.
            if (distance(M, P3) < 0.85f * 2 * R) {
                // The quad is really a triangle about P3; the tiny step towards the turn keeps its
                // side P3-A from having no length. The other branches do the same at their own
                // pivot.
                DrawQuad(P3, P4, P3 + (B - P4) * 1e-4f, B);
                const float s = GetSquishScale(P3, B, A, B);
                A = B + (A - B) * s;
            } else {
                A = P3;
                B = M;
                DrawQuad(A, P4, A + (B - P4) * 1e-4f, B);
            }
        } else {
            const CColorMixTabletPoint M = (P3 + A) / 2;
            if (distance(P4, M) < 0.85f * 2 * R) {
                DrawQuad(P3, P4, A, P4 + (A - P3) * 1e-4f);
                const float s = GetSquishScale(P4, A, A, B);
                B = A + (B - A) * s;
            } else {
                A = M;
                B = P4;
                DrawQuad(P3, B, A, B + (A - P3) * 1e-4f);
            }
        }
    } else if (!DrawSquishedQuad(A, B)) {
        DrawQuad(P3, P4, A, B);
    }
    const float xs[4] = {A.x, B.x, oldP3.x, oldP4.x}, ys[4] = {A.y, B.y, oldP3.y, oldP4.y};
    const auto [xmin, xmax] = std::minmax_element(xs, xs + 4);
    const auto [ymin, ymax] = std::minmax_element(ys, ys + 4);
    rect.left = RoundReal(*xmin - 1);
    rect.top = RoundReal(*ymin - 1);
    rect.right = RoundReal(*xmax + 1);
    rect.bottom = RoundReal(*ymax + 1);
    if (cbrush_do_depth) {
        rect.left -= 5;
        rect.bottom += 5;
    }
    P3 = A;
    P4 = B;
    // DrawQuad has by now filled fQuad with its extents and row records, so it is pushed after
    // drawing; pushed earlier, the quad would find itself in the overlap check.
    fQuad.SetPoints(A, B, P6);
    fQuads.Push(fQuad);
    fQuads.FilterQuads();
}

// Has to run before the first row is written, so that the undo planes receive the tiles as they
// were. Bounds partly outside the picture are clamped to existing tiles, and bounds wholly outside
// touch none. Column 500 lies in tile 2 of a colour plane but in tile 0 of a mask.
void CDigitalOilTool::TouchTilesForUndo(SInt32 left, SInt32 right, SInt32 top, SInt32 bottom) {
    if (!fPicture || !glbFunc.touch_tile) return;
    IPictureDatabase* plane = fMask ? MaskPlane() : glbFunc.get_picture_database(fPicture, 0);
    // A mask tile spans 960 columns: four 8-bit values to a tile pixel.
    const SInt32 tile_width = fMask ? 960 : 240;
    SInt16 height = 0, width = 0;
    glbFunc.zvtGetPictureSize(fPicture, &height, &width);
    if (!plane || right < 0 || bottom < 0 || left >= width || top >= height) return;
    IPictureDatabase* colour_copy = nullptr;
    picture* buffer = *glbLumivar.main_drawing_buffer;
    if (glbFunc.get_undo_database && !fMask) glbFunc.get_undo_database(buffer, &colour_copy);
    IPictureDatabase* depth = cbrush_do_depth ? glbFunc.get_picture_database(fPicture, 2) : nullptr;
    IPictureDatabase* depth_copy =
        depth && glbFunc.get_undo_plane ? glbFunc.get_undo_plane(buffer, 2) : nullptr;
    const SInt32 last_row = std::min<SInt32>(bottom / 240, plane->GetYTiles() - 1);
    const SInt32 last_col = std::min<SInt32>(right / tile_width, plane->GetXTiles() - 1);
    for (SInt32 row = std::max(0, top / 240); row <= last_row; ++row)
        for (SInt32 col = std::max(0, left / tile_width); col <= last_col; ++col) {
            glbFunc.touch_tile(plane, SInt16(col), SInt16(row), true, colour_copy);
            if (depth) glbFunc.touch_tile(depth, SInt16(col), SInt16(row), true, depth_copy);
        }
}

// Fills the quad row by row: it finds where the row enters and leaves the outline, interpolates u
// and v between those two points and calls ApplyPaint for each pixel. Sides fade out over a
// fringe, while the old and new edges normally stay hard so that successive quads join. It also
// writes the quad's extents and row records into fQuad for later overlap checks.
void CDigitalOilTool::DrawQuad(const CColorMixTabletPoint& p3, const CColorMixTabletPoint& p4,
                               const CColorMixTabletPoint& a, const CColorMixTabletPoint& b) {
    if (!fPicture) return;
    SInt16 height = 0, width = 0;
    glbFunc.zvtGetPictureSize(fPicture, &height, &width);
    float ys[4] = {p3.y, p4.y, a.y, b.y}, xs[4] = {p3.x, p4.x, a.x, b.x};
    std::sort(ys, ys + 4);
    std::sort(xs, xs + 4);
    if (ys[0] >= height || ys[3] < 0 || xs[3] < 0 || xs[0] >= width) return;
    struct Edge {
        CColorMixTabletPoint p, q;
        int kind;  // 0 old edge, 1 new edge, 2 side P3-A, 3 side P4-B
    };
    const Edge edges[4] = {{p3, p4, 0}, {a, b, 1}, {p3, a, 2}, {p4, b, 3}};
    const auto slope = [](const CColorMixTabletPoint& p, const CColorMixTabletPoint& q) {
        const float dy = q.y - p.y, dx = q.x - p.x;
        return dy == 0 ? std::fabs(dx) : std::fabs(dx / dy);
    };
    // t is how many columns a side moves per row, m the gain in coverage per column. A side moving
    // 4 columns a row fades over 4 columns in steps of 0.25; a steep one fades within a single
    // column.
    const float t1 = slope(p3, a), t2 = slope(p4, b);
    const float m1 = t1 > 0 ? std::min(1.0f, 1 / t1) : 1.0f, m2 = t2 > 0 ? std::min(1.0f, 1 / t2) : 1.0f;
    const SInt32 first = RoundReal(std::max(0.0f, ys[0] + 0.5f));
    const SInt32 end = std::min<SInt32>(height, RoundReal(ys[3] + 0.5f));
    const SInt32 left = RoundReal(std::max(0.0f, xs[0] - 0.5f));
    const SInt32 right = std::min<SInt32>(width, RoundReal(xs[3] + 0.5f));
    fQuad.SetExtents(left, right, first, end);
    if (right <= left || end <= first) return;
    IPictureDatabase* colour = fMask ? MaskPlane() : glbFunc.get_picture_database(fPicture, 0);
    IPictureDatabase* depth_db =
        cbrush_do_depth && !fMask ? glbFunc.get_picture_database(fPicture, 2) : nullptr;
    if (!colour) return;
    const size_t count = size_t(right - left);
    // Every buffer spans the quad's columns [left, right): spans and fringes end before right.
    std::vector<UInt32> row(count), depth_row(depth_db ? count : 0);
    const bool grained = fGrainOpenness > 0 && fGrainOpenness < 1 && glbFunc.grain_get;
    std::vector<UInt8> grain(count, 255);
    fOldEdgeLength = distance(P4, P3);
    // Bristles per pixel across the old edge, read by ApplyPaint. An edge of no length puts the
    // whole profile into one pixel.
    fProfilePerPixel = fOldEdgeLength > 0 ? fProfileSizeF / fOldEdgeLength : fProfileSizeF;
    TouchTilesForUndo(left, right, first, end);
    for (SInt32 y = first, j = 0; y < end; ++y, ++j) {
        float xl = 100000, xr = -100000, ul = 0, vl = 0, ur = 0, vr = 0;
        int kl = -1, kr = -1;
        for (const Edge& e : edges) {
            const float x = RasterIntersect(e.p, e.q, float(y));
            // Keeps the leftmost and rightmost crossings with the u and v they have on their
            // edges, and the edge's kind, which decides below whether that end fades.
            if (x == kNoIntersection) continue;
            const float t = e.q.y != e.p.y ? (float(y) - e.p.y) / (e.q.y - e.p.y) : 1.0f;
            const float u = e.kind == 0 ? 0 : e.kind == 1 ? 1 : t;
            const float v = e.kind == 2 ? 0 : e.kind == 3 ? 1 : t;
            if (x < xl) {
                xl = x;
                ul = u;
                vl = v;
                kl = e.kind;
            }
            if (x > xr) {
                xr = x;
                ur = u;
                vr = v;
                kr = e.kind;
            }
        }
        if (kl < 0 || kr < 0 || xr < xl) continue;
        // Left fringe [lf0, lf1), interior [lf1, rf0), right fringe [rf0, rf1).
        SInt32 lf0 = 0, lf1 = 0, rf0 = 0, rf1 = 0;
        float ml = 1, mr = 1, left_from = xl, right_from = xr;
        // Near the corners an end on the old or new edge still fades along a side's line.
        const bool corner = std::abs(y - RoundReal(ys[1])) <= 1 || std::abs(y - RoundReal(ys[2])) <= 1;
        const struct Side {
            const CColorMixTabletPoint &p, &q;
            float t, m;
        } sides[2] = {{p3, a, t1, m1}, {p4, b, t2, m2}};
        bool left_faded = false, right_faded = false;
        if (corner && kl < 2)
            for (const Side& side : sides) {
                const float x1 = RasterIntersectExtrapolate(side.p, side.q, float(y));
                // The extended side must pass left of the crossing and within its own fade width
                // of it; the fade is then measured from the side's line, not from the crossing.
                if (x1 == kNoIntersection || !(x1 < xl && xl <= x1 + side.t + 0.5f)) continue;
                lf0 = RoundReal(xl);
                lf1 = RoundReal(x1 + side.t + 1.5f);
                ml = side.m;
                left_from = x1;
                left_faded = true;
                break;
            }
        if (corner && kr < 2)
            for (const Side& side : sides) {
                const float x1 = RasterIntersectExtrapolate(side.p, side.q, float(y));
                if (x1 == kNoIntersection || !(x1 - side.t - 0.5f <= xr && xr < x1)) continue;
                rf0 = RoundReal(x1 - side.t - 1);
                rf1 = RoundReal(xr) + 1;
                mr = side.m;
                right_from = x1;
                right_faded = true;
                break;
            }
        if (!left_faded && kl >= 2) {
            const float t = kl == 2 ? t1 : t2;
            ml = kl == 2 ? m1 : m2;
            // With xl = 10.2 and t = 2 the fringe covers columns 10 to 13, with coverage 0, 0.4,
            // 0.9 and 1.
            lf0 = RoundReal(xl - 0.5f);
            lf1 = RoundReal(xl + t + 1.5f);
        } else if (!left_faded) {
            // An end on the old or new edge gets an empty fringe, so it is painted at full
            // coverage and meets the neighbouring quad without a gap.
            lf0 = lf1 = RoundReal(xl);
        }
        if (!right_faded && kr >= 2) {
            const float t = kr == 2 ? t1 : t2;
            mr = kr == 2 ? m1 : m2;
            rf0 = RoundReal(xr - t - 1);
            rf1 = RoundReal(xr + 0.5f);
        } else if (!right_faded) {
            rf0 = rf1 = RoundReal(xr) + 1;
        }
        const auto limit = [&](SInt32 v) { return std::clamp<SInt32>(v, left, right); };
        lf0 = limit(lf0);
        lf1 = limit(std::max(lf1, lf0));
        rf1 = limit(rf1);
        rf0 = limit(std::clamp(rf0, lf1, rf1));
        if (rf1 <= lf0) continue;
        const float span = xr - xl;
        // A row narrower than 0.0005 takes u and v from its left end, which avoids dividing by
        // nearly nothing.
        const float du = span < 0.0005f ? 0 : (ur - ul) / span, dv = span < 0.0005f ? 0 : (vr - vl) / span;
        if (fMask) {
            // The mask value travels in the red byte of opaque words.
            std::fill(row.begin(), row.end(), 0xFF000000u);
            RIP_pb_get_mask(colour, SInt16(y), SInt16(left), SInt16(count), row.data(), 2, false);
        } else {
            RIP_pb_get(colour, SInt16(y), SInt16(left), SInt16(count), row.data());
        }
        if (depth_db) RIP_pb_get(depth_db, SInt16(y), SInt16(left), SInt16(count), depth_row.data());
        if (grained) glbFunc.grain_get(SInt16(y), SInt16(left), SInt16(count), grain.data());
        SInt32 start = rf0, stop = lf1 - 1;
        bool seen = false;
        for (SInt32 x = lf0; x < rf1; ++x) {
            const bool left_fringe = x < lf1, right_fringe = x >= rf0;
            float coverage = 1;
            if (left_fringe) coverage = std::min(1.0f, std::max(0.0f, (x - left_from) * ml));
            if (right_fringe)
                coverage = std::min(coverage, std::min(1.0f, std::max(0.0f, (right_from - x) * mr)));
            const bool interior = !left_fringe && !right_fringe;
            // Skips pixels that a recorded quad has painted already, so the inside of a bend is
            // not painted twice. Fringes are left out of the test because their partial coverage
            // has to overlap the neighbour's.
            if (interior && fQuadOverlapCheck) {
                bool done = false;
                for (int q = 0; q < CQuadArray::kCount && !done; ++q) {
                    const CRenderedQuad* old = fQuads[q];
                    if (old && y >= old->Bottom() && y < old->Top() && x >= old->Left() && x < old->Right())
                        done = old->IsRendered(x, y);
                }
                if (done) continue;
            }
            const CColorMixTabletPoint uv{std::clamp(ul + (x - xl) * du, 0.0f, 1.0f),
                                          std::clamp(vl + (x - xl) * dv, 0.0f, 1.0f), 0, a.tilt, 0};
            const size_t i = size_t(x - left);
            UInt32 alpha = fMask ? 0 : row[i] >> 24;
            // Mode 2 turns the meaning round: the weight is then reduced by what the pixel already
            // covers, not by its transparency.
            if (!fMask && pBSR->transparency_mode == 2) alpha = 255 - alpha;
            const bool painted = ApplyPaint(&row[i], depth_db ? &depth_row[i] : nullptr, alpha,
                                            grain[i], uv, coverage, x, y, !interior);
            if (interior) {
                if (!seen && painted) {
                    start = x;
                    seen = true;
                }
                if (seen && painted) stop = x;
            }
        }
        // Records the row from its first to its last painted interior pixel. A row without any
        // gets rf0 to rf0 - 1, an empty range.
        fQuad.SetLineInfo(UInt32(j), y, seen ? start : rf0, seen ? stop : rf0 - 1);
        if (fMask)
            RIP_pb_put_mask(colour, SInt16(y), SInt16(left), SInt16(count), row.data(), 2, false);
        else if (cbrush_do_color)
            RIP_pb_put(colour, SInt16(y), SInt16(left), SInt16(count), row.data());
        if (depth_db) RIP_pb_put(depth_db, SInt16(y), SInt16(left), SInt16(count), depth_row.data());
    }
}

// Null without a mask or without the host's call for it; DrawQuad and TouchTilesForUndo then leave
// without painting or saving.
IPictureDatabase* CDigitalOilTool::MaskPlane() const {
    return fMask && glbFunc.get_mask_database ? glbFunc.get_mask_database(fMask) : nullptr;
}

// Feeds one position into the path history: H holds the last four points, newest first, P1 and P2
// the last two smoothed positions, P6 and P5 the last two directions. The first call fills H with
// the same point, and moves of 0.901 or less change none of these.
void CDigitalOilTool::SimulateMouseMove(const CColorMixTabletPoint& p) {
    if (!fHistoryFilled) {
        H[0] = H[1] = H[2] = H[3] = p;
        fHistoryFilled = true;
    }
    CColorMixTabletPoint v = p - P1;
    if (length(v) > 0.901f) {
        P2 = P1;
        P5 = P6;
        H[3] = H[2];
        H[2] = H[1];
        H[1] = H[0];
        H[0] = at_xy(p.x, p.y);
        // Two successive steps of about a pixel form a staircase, so the middle point is averaged
        // and the direction taken across both. From (0, 0) over (1, 0) to (1, 1) the middle
        // becomes (0.5, 0.5) and the direction is diagonal.
        if (distance(H[2], H[1]) < 1.42f && distance(H[1], H[0]) < 1.42f) {
            H[1] = (H[2] + H[0]) / 2;
            v = H[0] - H[2];
        }
        P1 = H[1];
        const float l = length(v);
        P6 = l > 0 ? at_xy(v.x / l, v.y / l) : at_xy(v.x, v.y);
    }
    DrawDirection();
}

// Returns true when the pen has not moved far enough for a direction, with nothing painted, so the
// dab is still pending. Otherwise it paints one long quad that ends at current.
bool CDigitalOilTool::DoFirstDab(const CColorMixTabletPoint& start,
                                 const CColorMixTabletPoint& current, CRect& rect) {
    LoadForFirstDab();
    CColorMixTabletPoint a = current, b = start;
    if (a == b) b = at_xy(a.x + 6, a.y + 6);
    CColorMixTabletPoint d = a - b;
    const SInt32 l = truncate(length(d));
    if (l < fMinFirstDistance) return true;
    d = at_xy(d.x * 6 / l, d.y * 6 / l);
    // Seven points about a pixel apart lead up to current, so the history and the directions are
    // settled before the edges are placed.
    for (int k = 0; k <= 6; ++k) SimulateMouseMove(current - d * (float(6 - k) / 6));
    const CColorMixTabletPoint back = P6 * (fDiameter * GetTiltFactor(current.tilt));
    P3 = P2 + at_xy(fRadius * P7.y, -fRadius * P7.x) - back;
    P4 = P2 + at_xy(-fRadius * P7.y, fRadius * P7.x) - back;
    CColorMixTabletPoint A, B;
    EdgeAt(current, A, B);
    ++fDabCount;
    fDabPhase = 1;
    // Sampling and filtering come before DoQuad, because ApplyPaint reads the bristles they
    // prepare and the quad then covers the canvas they sampled.
    SampleCanvasPaint(A, B);
    FilterWellsForDiameter();
    A.tilt = current.tilt;
    DoQuad(A, B, rect);
    fNoiseOffset = ShiftNoise(RoundReal(50 + 50 * distance(P1, P2)));
    return false;
}

// Extends the stroke along a smoothed curve, one sample behind the pen, because the curve needs a
// point beyond the stretch it draws. n is taken before the shift and belongs to that same stretch,
// giving steps of about a pixel. Below two pixels the newest point is averaged with current and no
// dab is laid.
void CDigitalOilTool::DoNextDabs(const CColorMixTabletPoint& current, CRect& rect) {
    const SInt32 n = truncate(distance(H[0], H[1]) + 0.0001f);
    if (n < 2) {
        H[0] = (H[1] + current) / 2;
        return;
    }
    H[3] = H[2];
    H[2] = H[1];
    H[1] = H[0];
    H[0] = current;
    H[1] = (H[2] + H[0]) / 2;
    CColorMixTabletPoint q = H[1];
    for (SInt32 k = 0; k < n; ++k) {
        const float s = float(k) / n;
        // The Catmull-Rom curve from H2 to H1.
        const auto spline = [s](float p0, float p1, float p2, float p3) {
            return ((((3 * (p1 - p2) - p0 + p3) * s + (2 * p0 - 5 * p1 + 4 * p2 - p3)) * s + (p2 - p0)) * s +
                    2 * p1) *
                   0.5f;
        };
        q.x = spline(H[3].x, H[2].x, H[1].x, H[0].x);
        q.y = spline(H[3].y, H[2].y, H[1].y, H[0].y);
        const CColorMixTabletPoint w = q - P1;
        const float l = length(w), turn = length(P6 + P5);
        // Straight runs get long quads, bends short ones. The sum of two unit directions has
        // length 2 when they agree; 1.9999 is a turn of about 1 degree, 1.999 of about 3.6.
        // Without a turn a dab waits for more than 6 pixels, or a sixteenth of the diameter if
        // larger: 10 for a diameter of 160.
        if (l > std::max(6, RoundReal(fDiameter) >> 4) || (turn < 1.9999f && l > 1.42f) ||
            (turn < 1.999f && l > 0)) {
            P2 = P1;
            P5 = P6;
            P6 = at_xy(w.x / l, w.y / l);
            DrawDirection();
            P1 = q;
            ++fDabCount;
            CRect dab;
            dab.Nullify();
            DoDab(q, dab);
            if (!dab.Null()) rect.Add(dab);
        }
    }
}

// Adds one quad up to p, or two where the path turns by about a right angle or more: one ends the
// old direction, the other starts the new. P5, P6 and P7 must be up to date before the call.
void CDigitalOilTool::DoDab(const CColorMixTabletPoint& p, CRect& rect) {
    fDabPhase = 2;
    CColorMixTabletPoint A, B;
    CRect part;
    if (length(P6 + P5) < 1.42f) {
        // The two quads lie over fresh paint, so the records are dropped and the check is off
        // until both are drawn.
        fQuadOverlapCheck = false;
        fQuads.Reset();
        fDabPhase = 3;
        const CColorMixTabletPoint E3 = P3, E4 = P4;
        // The closing quad runs backwards, from one radius beyond the old edge to that edge, so
        // that the ragged side of phase 3 faces outwards.
        P3 = E3 + P5 * fRadius;
        P4 = E4 + P5 * fRadius;
        SampleCanvasPaint(E3, E4);
        FilterWells();
        CColorMixTabletPoint e3 = E3;
        e3.tilt = p.tilt;
        DoQuad(e3, E4, part);
        rect.Add(part);
        // When P7 follows the path, the turn swaps the edge's ends; flipping the profile keeps
        // each bristle on its side of the canvas.
        fSideFlip = !fSideFlip;
        EdgeAt(p, A, B);
        P3 = A - P6 * fRadius;
        P4 = B - P6 * fRadius;
        SampleCanvasPaint(A, B);
        FilterWells();
        fQuads.Reset();
        A.tilt = p.tilt;
        DoQuad(A, B, part);
        rect.Add(part);
        fQuadOverlapCheck = true;
    } else {
        EdgeAt(p, A, B);
        SampleCanvasPaint(A, B);
        FilterWells();
        A.tilt = p.tilt;
        DoQuad(A, B, part);
        rect.Add(part);
    }
    fNoiseOffset = ShiftNoise(RoundReal(50 + 50 * distance(P1, P2)));
}

// A straight line in one go: shorter than 6 pixels it becomes a single press, otherwise a first
// dab over 6 pixels and evenly spaced dabs after it. A line of 40 gets 40 >> 2 = 10 dabs, each (40
// - 6) / 10 = 3.4 pixels long.
void CDigitalOilTool::DoLinetoDab(const CColorMixTabletPoint& start,
                                  const CColorMixTabletPoint& current, CRect& rect) {
    const CColorMixTabletPoint v = current - start;
    const SInt32 n = truncate(length(v));
    if (n < 6) {
        DoDabDown(current, rect);
        return;
    }
    const CColorMixTabletPoint b = start + v * (6.0f / n);
    CRect first;
    first.Nullify();
    fFirstDabPending = DoFirstDab(start, b, first);
    if (!first.Null()) rect.Add(first);
    const SInt32 m = n >> 2;
    if (m <= 0) return;
    const CColorMixTabletPoint step = (current - b) / float(m);
    CColorMixTabletPoint at = b;
    for (SInt32 k = 0; k < m; ++k) {
        at += step;
        DoDab(at, rect);
    }
}

// A press without a stroke: a quad one fRadius long and two wide, centred on p, which phase 0
// turns into a spot. Its direction comes from P1, or from a made-up diagonal offset when P1 is
// unset or equals p. The canvas is not sampled.
void CDigitalOilTool::DoDabDown(const CColorMixTabletPoint& p, CRect& rect) {
    LoadForFirstDab();
    CColorMixTabletPoint a = p, b = P1;
    if (b == CColorMixTabletPoint{} || a == b) b = at_xy(a.x + 6, a.y + 6);
    CColorMixTabletPoint d = a - b;
    const SInt32 l = truncate(length(d));
    if (l >= 6) {
        d = at_xy(d.x * 6 / l, d.y * 6 / l);
        for (int k = 0; k <= 6; ++k) SimulateMouseMove(p - d * (float(6 - k) / 6));
    }
    DrawDirection();
    const CColorMixTabletPoint m = P7;
    fDabPhase = 0;
    CColorMixTabletPoint A, B;
    EdgeAt(p, A, B);
    A = A + m * (fRadius * 0.5f);
    B = B + m * (fRadius * 0.5f);
    P3 = A - m * fRadius;
    P4 = B - m * fRadius;
    DoQuad(A, B, rect);
    fNoiseOffset = ShiftNoise(RoundReal(100 + 100 * distance(P1, P2)));
}

// Closes the stroke with a quad reaching beyond the pen by the tilted diameter, or lays a single
// press if no dab was counted.
void CDigitalOilTool::DoLastDab(const CColorMixTabletPoint& current, CRect& rect) {
    if (fDabCount < 1) {
        DoDabDown(current, rect);
    } else {
        fDabPhase = 4;
        const CColorMixTabletPoint v = P6 * (fDiameter * GetTiltFactor(current.tilt));
        CColorMixTabletPoint A, B;
        EdgeAt(current, A, B);
        A = A + v;
        B = B + v;
        if (length(P6 + P5) < 1.42f) {
            // After a sharp turn the old edge's ends lie opposite the new edge's; swapping them
            // keeps the quad from twisting, and the flip keeps the bristles in place.
            std::swap(P3, P4);
            fSideFlip = !fSideFlip;
        }
        SampleCanvasPaint(A, B);
        FilterWellsForDiameter();
        A.tilt = current.tilt;
        DoQuad(A, B, rect);
        fNoiseOffset = ShiftNoise(RoundReal(100 * distance(P1, P2) + 100));
    }
    if (fDirtyMode) HandDirtyColours();
}

// Keeps the bristle colours for the next stroke even when there is no mixer to receive them.
// Profiles of 101 or more bristles are reduced to mixerWells first, smaller ones are handed over
// directly.
void CDigitalOilTool::HandDirtyColours() {
    std::memcpy(dirtyColor, bristleColor, sizeof(UInt32) * fProfileSize);
    fDirtyHeld = true;
    if (!glbFunc.CopyToMixerBrushWells) return;
    if (fProfileSize >= 101) {
        DownsampleWellsForMixer();
        glbFunc.CopyToMixerBrushWells(mixerWells, fSideFlip);
    } else {
        glbFunc.CopyToMixerBrushWells(bristleColor, fSideFlip);
    }
}
