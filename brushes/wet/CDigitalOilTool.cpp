/*
 * Drives an oil brush stroke whose edge is a row of bristles, holding colour, paint amount and,
 * when depth is painted, a height. DoSetUp picks the number of bristles from the brush radius, and
 * the bristle tables are then filled up to that count, fProfileSize. SetUpStroke clears what the
 * last stroke left and builds the profiles; ComputeBristles then refreshes size, wetness and
 * opacity from the pen, and the paint methods hand tablet points to the dab routines. LoadBrush
 * fills the bristles, SampleCanvasPaint trades paint with the canvas under the edge, and
 * FilterWells evens out neighbours. One noise offset, moved on by each stroke, feeds the
 * randomness.
 */
#include "brushes/wet/CDigitalOilTool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/wet/ColorConverter.h"
#include "document/layers/Cruiser.h"

namespace {

// False for a null picture and also when the host has not supplied the callback.
bool is_canvas(picture* pic) {
    return pic && glbFunc.picture_is_canvas && glbFunc.picture_is_canvas(pic);
}

// Converting an out-of-range double to an integer is undefined in C++, so the ends are held: 3e9
// gives 0x7FFFFFFF. The negated test also sends a NaN to the lowest value.
SInt32 truncate(double v) {
    if (!(v > -2147483648.0)) return SInt32(0x80000000u);
    return v >= 2147483647.0 ? 0x7FFFFFFF : SInt32(v);
}

SInt16 grain_level(SInt16* p) { return p ? *p : 0; }

}  // namespace

// Gives null for another brush type or when memory runs out. The profiles are built at once, so a
// new tool has usable tables before its first stroke.
CBrush* CDigitalOilTool::Create(CBrushType type, CBrushGlobals* globals) {
    if (type != kType) return nullptr;
    auto* tool = new (std::nothrow) CDigitalOilTool(type, globals);
    if (tool) tool->SetupToolProfiles();
    return tool;
}

CDigitalOilTool::CDigitalOilTool(CBrushType type, CBrushGlobals* globals)
    : CBitmapBrush(type, globals) {
    std::memset(bristleColor, 0, sizeof bristleColor);
    std::memset(bristleColorBefore, 0, sizeof bristleColorBefore);
    std::memset(bristleAmount, 0, sizeof bristleAmount);
    std::memset(bristleAmountBefore, 0, sizeof bristleAmountBefore);
    std::memset(bristleDepth, 0, sizeof bristleDepth);
    std::memset(bristleDepthBefore, 0, sizeof bristleDepthBefore);
    std::memset(dirtyColor, 0, sizeof dirtyColor);
    std::memset(mixerWells, 0, sizeof mixerWells);
    std::fill(std::begin(profileHeight), std::end(profileHeight), 0.0f);
    std::fill(std::begin(edgeWeight), std::end(edgeWeight), 0.0f);
    std::fill(std::begin(bristleNoise), std::end(bristleNoise), 1.0f);
    std::fill(std::begin(edgeFalloff), std::end(edgeFalloff), 1.0f);
    ColorConverter::Initialize();
}

UInt32 CDigitalOilTool::GetColor() { return fGlobals ? fGlobals->color.Get() : 0; }

void CDigitalOilTool::Reset(int seed) {
    fNoiseOffset = seed;
    fSideFlip = false;
}

// Adds in 64 bits and starts again at 0 when the sum leaves 1 to 0x7FFFFFFF: 2147000000 + 2500000
// is too large and gives 0.
SInt32 CDigitalOilTool::ShiftNoise(SInt32 d) const {
    const SInt64 s = SInt64(fNoiseOffset) + d;
    return s < 1 || s > 0x7FFFFFFF ? 0 : SInt32(s);
}

// Stays 1 up to a tilt of 0.3142 (18 degrees), where the line also gives about 1, so there is no
// jump. It rises from there and is held at 2 from about 0.91 radians.
float CDigitalOilTool::GetTiltFactor(float tilt) {
    return tilt <= 0.3142f ? 1.0f : std::min(2.0f, 1.6852f * tilt + 0.4706f);
}

// Lets the size change by at most 3% a call, so a jumpy pen does not make steps in the stroke:
// from 100, a wish for 120 gives 103, while 102 is taken as it is. Before the first dab, or with
// no old size, the wish is granted at once. Being relative, it serves the diameter that
// ComputeBristles passes just as well.
float CDigitalOilTool::GetProtectedRadius(float old, float wanted) const {
    if (old > 0 && !fFirstDabPending && std::fabs(wanted - old) > 0.03f * old)
        return wanted > old ? old * 1.03f : old * 0.97f;
    return wanted;
}

void CDigitalOilTool::DoSetUp() {
    SetupOilParams();
    fDirtyHeld = false;
    const float r = std::clamp(engine_bdef().radius, 1.0f, 750.0f);
    // Radius 20 gives 100 bristles and radius 100 gives 220. Doubling after rounding keeps the
    // count even below the cap, so the mirrored tables split into equal halves.
    fProfileSize = r < 50 ? 100 : UInt32(std::min(kMaxProfile, 2 * TrueRoundReal(1.1f * r)));
    fProfileSizeF = float(fProfileSize);
}

// Turns the brush's 0 to 1 settings into paint amounts on a scale of 1000000: wetness 0.5 becomes
// 500000.
void CDigitalOilTool::SetupOilParams() {
    const BrushDefinition& b = engine_bdef();
    fTrailOff = b.oil_trailoff;
    fWetness = b.oil_wetness;
    fWetnessAmount = truncate(double(fWetness) * 100 * 10000);
    float t;
    if (b.oil_load > 0) {
        // The extra 10000 keeps a tiny load above zero, because an amount of 0 means a brush
        // without paint to LoadBrush and SampleCanvasPaint. A load of 0.5 gives 510000.
        fLoadAmount = truncate(double(b.oil_load) * 100 * 10000 + 10000);
        fLoadAmountF = float(fLoadAmount);
        t = fLoadAmountF * fTrailOff * 0.5f;
    } else {
        fLoadAmount = 0;
        fLoadAmountF = 0;
        t = fTrailOff * 1e6f * 0.25f;
    }
    // The floor keeps the trail-off amount well above zero, even when the trail-off setting is 0.
    fTrailOffAmount = std::max(10000.0f, t);
    fViscosityAmount = b.oil_viscosity * 10000;
    const float blend = b.oil_blend;
    float a = 0;
    if (blend > 0) {
        // Four straight pieces, steeper towards the top, that meet at their ends: 0.25 gives 0.5,
        // 0.5 gives 2.25, 0.75 gives 7.5 and 1 gives 20. A blend of 0 stays 0 and skips the first
        // piece's 0.25.
        a = blend <= 0.25f  ? blend + 0.25f
            : blend <= 0.5f ? 7 * blend - 1.25f
            : blend <= 0.75f ? 21 * blend - 8.25f
                             : 50 * blend - 30;
        a *= 1 + 0.25f * (0.5f - b.oil_viscosity);
        // Uses the brush's own wetness, set above; the pressure-scaled value ComputeBristles
        // stores later does not alter the blend. With viscosity and wetness both 0.5, a full blend
        // ends at 10.
        a *= 0.5f * (1 + 0.25f * (fWetness - 0.5f));
    }
    fBlendAmount = a;
    fBristling = b.oil_bristling;
    fClumpiness = b.oil_clumpiness;
}

void CDigitalOilTool::SetupGrain() {
    fGrainValue = 1.0f;
    fGrainOpenness = 1 - engine_bdef().grain;
    const float g = fGrainOpenness;
    // The root and the doubled line meet at 0.25, where both give 0.5. An openness of 0.16 gives
    // 0.4.
    float f = g <= 0 ? 0 : g < 0.25f ? std::sqrt(g) : 2 * g;
    const SInt16 lo = grain_level(glbLumivar.gGrainMin), hi = grain_level(glbLumivar.gGrainMax);
    // With the grain maximum above its minimum this holds once f exceeds 1, and squaring pushes it
    // further: openness 0.75 gives 1.5 and then 2.25.
    if (hi < lo + (hi - lo) * f) f *= f;
    fGrainFactor = f;
}

void CDigitalOilTool::SetupImpasto() {
    if (!cbrush_do_depth) return;
    fDepthScale = engine_bdef().depth * 255;
    // At depth 0 the reciprocal is 0 instead of a division by zero, so SampleCanvasPaint then
    // picks up no amount.
    fDepthScaleRecip = fDepthScale > 0 ? 1 / fDepthScale : 0;
}

// Runs once for each stroke, before its points. The order matters: the diameter must be set before
// SetupToolProfiles, whose noise depends on it, and the tables keep the bristle count chosen by
// DoSetUp.
void CDigitalOilTool::SetUpStroke(picture* target, canvas* doc, mask_entry* mask) {
    const BrushDefinition& b = engine_bdef();
    fPicture = target;
    fCanvas = doc;
    fDabCount = 0;
    fFirstDabPending = true;
    const SInt16 kind = mask && glbFunc.get_mask_kind ? glbFunc.get_mask_kind(mask) : 0;
    // Masks of other kinds are dropped, so the stroke samples as if it had none.
    fMask = kind >= 2 && kind <= 4 ? mask : nullptr;
    fHistoryFilled = false;
    fDiameter = 2 * b.radius;
    fRadius = fDiameter / 2;
    fAngle = 0;
    fDirtyMode = b.oil_dirty_mode;
    SetupGrain();
    SetupImpasto();
    SetupOilParams();
    SetupToolProfiles();
    // Moved on after the profiles were built from the old offset. Radius 20 advances it by 2000.
    fNoiseOffset = ShiftNoise(RoundReal(100 * fRadius));
    // A stroke ended without EndStroke (one with an end procedure of its own) leaves its quads
    // behind: the overlap check must not skip pixels of the new stroke for them.
    fQuads.Reset();
    fQuadOverlapCheck = b.radius > 5;
}

// Refreshes the values that follow the pen. Without a current point the ones from the previous
// call stay in force.
void CDigitalOilTool::ComputeBristles(BrushTrackingState*, BrushTrackingState* current, bool) {
    if (!current || !current->pnt) return;
    const BrushDefinition& b = engine_bdef();
    // A fraction of 0 gives a quarter turn and 0.25 gives half a turn. Without an animator the
    // angle stays at the 0 set by SetUpStroke.
    if (b.angle_animator != kAnimatorNone)
        fAngle = float(ExpressionFraction(CBrushParameter::kAngle, current) * 2 * M_PI + M_PI / 2);
    const float m = b.min_radius_fraction;
    // The size runs from the minimum fraction up to the full diameter: a minimum of 0.2 and a size
    // fraction of 0.5 give 0.6 of it.
    const float wanted =
        2 * b.radius * (m + (1 - m) * ExpressionFraction(CBrushParameter::kSize, current));
    fDiameter = GetProtectedRadius(fDiameter, wanted);
    fRadius = fDiameter / 2;
    if (cbrush_do_depth) fDepthValue = ExpressionFraction(CBrushParameter::kDepth, current);
    fPressureValue = current->pnt->pressure / 65536.0f;
    // Half the brush's wetness remains at no pressure, and the full value is reached at pressure
    // 1.
    fWetness = (0.5f + 0.5f * fPressureValue) * b.oil_wetness;
    fWetnessAmount = truncate(double(fWetness) * 100 * 10000);
    fViscosityAmount = b.oil_viscosity * 10000;
    fOpacityValue = ExpressionFraction(CBrushParameter::kOpacity, current);
    if (b.grain_animator != kAnimatorNone) {
        const float v = get_animation_fraction(b.grain_animator, (b.behavior_flags & kInvertGrain) != 0,
                                               b.direction_grain, kTreatProjection, current,
                                               kControlGrain) /
                        65536.0f;
        // Maps the animated fraction to 0.5 to 1, so light input halves the grain value at most.
        fGrainValue = 0.5f + 0.5f * v;
    }
}

CColorMixTabletPoint CDigitalOilTool::TabletPoint(BrushTrackingState* state) {
    CStrokeData d{};
    ConvertTrackingState(state, &d);
    return {d.x, d.y, d.pressure, d.tilt, d.bearing};
}

// Start and current point begin equal; S then stays at the first point while C follows the pen.
void CDigitalOilTool::PaintFirstPoint(BrushTrackingState*, BrushTrackingState* current) {
    S = C = TabletPoint(current);
}

// Until the first dab is laid, points go to DoFirstDab, whose result says whether it is still
// pending, or to DoLinetoDab in the straight-line style. Both get S, so they know where the stroke
// began.
void CDigitalOilTool::PaintNextPoint(BrushTrackingState*, BrushTrackingState* current, bool,
                                     CRect& changed) {
    C = TabletPoint(current);
    changed.Nullify();
    if (!fFirstDabPending)
        DoNextDabs(C, changed);
    else if (glbFunc.get_draw_style_brush_value && glbFunc.get_draw_style_brush_value())
        DoLinetoDab(S, C, changed);
    else
        fFirstDabPending = DoFirstDab(S, C, changed);
}

// The overlap check goes off before the last dab, and the quads are dropped only after it. The
// large noise shift gives the next stroke a different streak pattern.
void CDigitalOilTool::EndStroke(CRect& changed) {
    changed.Nullify();
    fQuadOverlapCheck = false;
    DoLastDab(C, changed);
    fNoiseOffset = ShiftNoise(2500000);
    fQuads.Reset();
    CBitmapBrush::EndStroke(changed);
}

float CDigitalOilTool::AddNoiseToProfile(int i) {
    // Bristles lie (1250 - 1000 * clumpiness) * diameter apart in the noise: clumpiness 0.5 and
    // diameter 40 give 30000. More clumpiness brings them closer together, so neighbours come out
    // more alike.
    const double x = double(fNoiseOffset) + 250000 + (1250 - 1000 * double(fClumpiness)) * i * fDiameter;
    const float v = fNoise.SNoise(UInt32(truncate(x))) / 65535.0f - 0.5f;
    // Without depth a bristling of 0 removes the noise; with depth three quarters of it remain.
    return cbrush_do_depth ? v * (0.75f + 0.25f * fBristling) : v * fBristling * 0.75f;
}

// Builds the per-bristle tables from the profile number, fProfileSize, the noise offset and the
// diameter, so those must be current. Symmetric shapes compute one half and mirror it.
void CDigitalOilTool::SetupToolProfiles() {
    const int n = int(fProfileSize), h = n / 2;
    const float s = fProfileSizeF;
    const auto mirror = [&](float* table, int i, float v) {
        table[i] = v;
        table[n - 1 - i] = v;
    };
    {
        // Starts at 0.7 on the edge and closes 40% of the gap to 0.05 at each bristle: 0.7, 0.44,
        // 0.284 and so on. SampleCanvasPaint multiplies by one minus this weight, so the outermost
        // bristles blend in about a third as much canvas colour as the middle.
        const int k = std::max(0, h - TrueRoundReal(0.2f * s));
        float w = 0.7f;
        for (int i = 0; i < h; ++i) {
            mirror(edgeWeight, i, w);
            w = i < k ? w + 0.4f * (0.05f - w) : 0.05f;
        }
    }
    const int profile = engine_bdef().oil_profile;
    const auto smooth = [](float t) { return 3 * t * t - 2 * t * t * t; };
    // Repeats every 9 bristles: 0 at bristle 0, rising to about 0.44 at bristles 4 and 5, and back
    // to 0 at 9.
    const auto ridge = [](int i) {
        const float q = float(((i + 4) % 9) - 4) / 6;
        return q * q;
    };
    // Width of the shoulder for profile 6 and the default one: 18 bristles of 100. If it comes to
    // 0, the tests on i skip the divisions by it.
    const int k6 = std::max(0, TrueRoundReal(0.18f * s));
    switch (profile) {
        case 1:
        case 2:
        case 4:
        case 9:
            for (int i = 0; i < h; ++i) {
                const float t = float(i) / h;
                const float v = profile == 1   ? 0.35f + 0.65f * t * t
                                : profile == 2 ? 0.35f + 0.65f * smooth(t)
                                : profile == 4 ? 0.35f + 0.65f * (1 - (1 - t) * (1 - t))
                                               : std::clamp(0.4f + 0.25f * ridge(i) + 0.5f * smooth(t),
                                                            0.35f, 1.0f);
                mirror(profileHeight, i, v);
            }
            break;
        case 3: {
            float v = 0.35f;
            for (int i = 0; i < h; ++i, v += 0.65f / h) mirror(profileHeight, i, v);
            break;
        }
        case 5: {
            // A raised band near each edge. With 100 bristles the height climbs from 0.7 to 1 over
            // the first 12, holds for 6, falls back over the next 12 and stays at 0.7 to the
            // middle.
            const int a = TrueRoundReal(0.12f * s), bw = TrueRoundReal(0.06f * s);
            for (int i = 0; i < h; ++i) {
                float v = 0.7f;
                if (i < a)
                    v = 0.7f + 0.3f * (float(i) / a) * (float(i) / a);
                else if (i < a + bw)
                    v = 1.0f;
                else if (i < 2 * a + bw)
                    v = 0.7f + 0.3f * (float(2 * a + bw - i) / a) * (float(2 * a + bw - i) / a);
                mirror(profileHeight, i, v);
            }
            break;
        }
        case 6:
            for (int i = 0; i < h; ++i)
                mirror(profileHeight, i, 0.35f + 0.65f * (i < k6 ? float(i) / k6 : 1.0f));
            break;
        case 10:
            for (int i = 0; i < n; ++i) profileHeight[i] = std::min(1.0f, 0.87f + 0.3f * ridge(i));
            break;
        case 11:
            for (int i = 0; i < n; ++i) profileHeight[i] = 1.0f;
            break;
        case 12: {
            // A lopsided peak: with 100 bristles the height climbs to 1 at bristle 64 and falls
            // from 65 to the far edge.
            const int m = int(0.65 * n);
            for (int i = 0; i < n; ++i)
                profileHeight[i] = i < m ? 0.35f + 0.65f * i / float(m - 1)
                                         : 0.35f + 0.65f * float(n - i) / float(n - m);
            break;
        }
        case 13:
            // A one-sided ramp, low at the first bristle and close to 1 at the last.
            for (int i = 0; i < n; ++i) profileHeight[i] = 0.35f + i * (0.65f / n);
            break;
        default:
            for (int i = 0; i < h; ++i) {
                // Like profile 6, but the shoulder is rounded where it meets the flat top.
                const float u = i < k6 ? 1 - (1 - float(i) / k6) * (1 - float(i) / k6) : 1.0f;
                mirror(profileHeight, i, 0.35f + 0.65f * u);
            }
            break;
    }
    for (int i = 0; i < n; ++i) {
        const float v = AddNoiseToProfile(i);
        // Uses the height before it is clamped. Tall bristles vary more, and the cap at 1 means
        // noise can only lower a bristle: height 0.5 with noise -0.4 gives 0.8.
        bristleNoise[i] = std::min(1.0f, 1 + v * profileHeight[i]);
        profileHeight[i] = std::clamp(profileHeight[i], 0.0f, 1.0f);
    }
    // Fades the outer ten bristles on both sides: about 0.002 at the edge, 0.22 at the sixth
    // bristle and 1 from the eleventh.
    for (int i = 0; i < h; ++i) mirror(edgeFalloff, i, i < 10 ? Gauss(1 - i / 10.0f) : 1.0f);
}

// Fills the bristles for a dab. No load empties them; otherwise the mixer's wells come first
// unless a point is given or dirty paint is held. After that, dirty paint takes precedence over
// cloned colours, and cloned colours over the single brush colour.
void CDigitalOilTool::LoadBrush(const CColorMixTabletPoint* point) {
    const int n = int(fProfileSize);
    const SInt32 L = fLoadAmount;
    // Makes the before tables equal to the current ones, so a fresh load shows no change along the
    // edge.
    const auto keep_before = [&] {
        std::memcpy(bristleColorBefore, bristleColor, sizeof(UInt32) * n);
        std::memcpy(bristleAmountBefore, bristleAmount, sizeof(SInt32) * n);
    };
    if (L == 0) {
        // Colour 0 marks a bristle with no colour yet; SampleCanvasPaint tests for it.
        std::fill(bristleColor, bristleColor + n, 0u);
        std::fill(bristleAmount, bristleAmount + n, 0);
        keep_before();
        return;
    }
    if (cbrush_do_depth) {
        std::fill(bristleDepth, bristleDepth + n, 0);
        std::fill(bristleDepthBefore, bristleDepthBefore + n, 0);
    }
    const bool dirty = fDirtyMode && fDirtyHeld;
    if (!point && !dirty && glbFunc.GetMixerBrushWells &&
        glbFunc.GetMixerBrushWells(bristleColor, bristleColorBefore, fSideFlip)) {
        // The mixer fills just its own number of wells, so a wider brush has to spread them over
        // its bristles.
        if (n > kMixerWells) UpsampleWellsFromMixer();
        std::fill(bristleAmount, bristleAmount + n, L);
        std::memcpy(bristleAmountBefore, bristleAmount, sizeof(SInt32) * n);
        return;
    }
    bool cloned = false;
    UInt32 c = 0xFFFFFFFFu;
    if (point)
        cloned = CloneSampleAroundPoint(*point, engine_bdef().radius);
    else if (fGlobals)
        c = fGlobals->color.Get() | 0xFF000000u;
    std::fill(bristleAmount, bristleAmount + n, L);
    if (dirty)
        std::memcpy(bristleColor, dirtyColor, sizeof(UInt32) * n);
    else if (!cloned)
        std::fill(bristleColor, bristleColor + n, c);
    keep_before();
}

// Gives each well a run of k neighbouring bristles, with k rounded up so that no bristle is left
// unfilled. It reads from the before table because the current one is being overwritten.
void CDigitalOilTool::UpsampleWellsFromMixer() {
    const int n = int(fProfileSize);
    const int k = int(std::ceil(fProfileSizeF / kMixerWells));
    for (int j = 0; j < kMixerWells; ++j)
        for (int i = j * k; i < j * k + k && i < n; ++i) bristleColor[i] = bristleColorBefore[j];
    std::memcpy(bristleColorBefore, bristleColor, sizeof(UInt32) * n);
}

// Takes evenly spaced bristles as wells. The index is held to the last bristle, since rounding
// could otherwise step past it.
void CDigitalOilTool::DownsampleWellsForMixer() {
    float x = 0;
    const int last = int(fProfileSize) - 1;
    for (int j = 0; j < kMixerWells; ++j) {
        mixerWells[j] = bristleColor[std::min(last, RoundReal(x))];
        x = std::min(x + fProfileSizeF / kMixerWells, fProfileSizeF);
    }
}

bool CDigitalOilTool::TargetHasTransparency() const { return fPicture && !is_canvas(fPicture); }

// Colours the bristles from the clone source along a line through the point, one radius to either
// side in the direction of the bearing. It steps about one pixel at a time: radius 20 gives 40
// steps, so with 100 bristles a step covers two or three. False means there was nothing to clone
// from, and the bristles are untouched.
bool CDigitalOilTool::CloneSampleAroundPoint(const CColorMixTabletPoint& point, float radius) {
    picture* source = *glbLumivar.clone_source;
    if (!engine_bdef().clone_sample || !source || !fPicture) return false;
    const double theta = M_PI * (2 * point.bearing / (2 * M_PI));
    const float rx = float(radius * std::sin(theta)), ry = float(radius * std::cos(theta));
    const float ax = point.x - rx, ay = point.y - ry;
    const float l = 2 * std::hypot(rx, ry);
    if (!(l > 0)) return false;
    SInt16 height = 0, width = 0;
    glbFunc.zvtGetPictureSize(fPicture, &height, &width);
    const SInt16 ox = glbFunc.GetOrgX ? glbFunc.GetOrgX(static_cast<cruiser*>(fPicture)) : 0;
    const SInt16 oy = glbFunc.GetOrgY ? glbFunc.GetOrgY(static_cast<cruiser*>(fPicture)) : 0;
    int filled = 0;
    for (int step = 0;; ++step) {
        const float t = step / l;
        if (t > 1) break;
        const int x = TrueRoundReal(ax + 2 * rx * t), y = TrueRoundReal(ay + 2 * ry * t);
        const int upto = std::min(int(fProfileSize), TrueRoundReal(t * fProfileSizeF));
        // filled does not move for a place outside the picture, so the next inside sample also
        // colours the bristles passed over.
        if (x < 0 || y < 0 || x >= width || y >= height) continue;
        // The origin turns picture coordinates into the source's. Full alpha keeps a black sample
        // from becoming 0, the mark of an empty bristle.
        const UInt32 p = glbFunc.load_averaged_pixel_composited(
                             reinterpret_cast<canvas*>(source), SInt16(x + ox), SInt16(y + oy), 1) |
                         0xFF000000u;
        for (; filled < upto; ++filled) bristleColor[filled] = p;
    }
    return true;
}

// Picks one source for the paint under a bristle, in this order: the clone source, the layer
// combined with what lies below it, the mask, the picture's own pixel. The caller has already
// checked that x and y lie inside the picture.
UInt32 CDigitalOilTool::CanvasSample(int x, int y) {
    const BrushDefinition& b = engine_bdef();
    picture* source = *glbLumivar.clone_source;
    cruiser* layer_self = static_cast<cruiser*>(fPicture);
    const SInt16 ox = glbFunc.GetOrgX ? glbFunc.GetOrgX(layer_self) : 0;
    const SInt16 oy = glbFunc.GetOrgY ? glbFunc.GetOrgY(layer_self) : 0;
    if (b.clone_sample && source) {
        const UInt32 p = glbFunc.load_averaged_pixel_composited(
            reinterpret_cast<canvas*>(source), SInt16(x + ox), SInt16(y + oy), 1);
        // The alpha depends on the target: 0 for one with transparency, whose samples
        // SampleCanvasPaint may pass through ToggleAlpha, and 255 for the canvas.
        return (p & 0x00FFFFFF) | (TargetHasTransparency() ? 0 : 0xFF000000u);
    }
    // Remains the sample when the picture gives no database.
    UInt32 own = 0x00FFFFFF;
    if (IPictureDatabase* db = glbFunc.get_picture_database(fPicture, 0))
        RIP_pb_get(db, SInt16(y), SInt16(x), 1, &own);
    if (pBSR->pick_up_underlying) {
        SInt16 height = 0, width = 0;
        glbFunc.zvtGetPictureSize(reinterpret_cast<picture*>(fCanvas), &height, &width);
        const int cx = x + ox, cy = y + oy;
        // A layer can reach beyond the document, so its place is checked again in document
        // coordinates.
        if (cx < 0 || cy < 0 || cx >= width || cy >= height) return 0;
        UInt32 below = 0;
        glbFunc.pb_get_composited_below_floater(fCanvas, layer_self, SInt16(cy), SInt16(cx), 1,
                                                &below);
        glbFunc.pixel_combine(reinterpret_cast<layer*>(fPicture), &below, &own);
        return below;
    }
    if (fMask) {
        user_mask* channel = glbFunc.get_mask_channel ? glbFunc.get_mask_channel(fMask) : nullptr;
        const UInt32 m = glbFunc.load_pixel_mask(fPicture, channel, SInt16(x), SInt16(y)) >> 24;
        // The mask value becomes an opaque grey: 0x80 gives 0xFF808080.
        return 0xFF000000u | m * 0x010101u;
    }
    return own;
}

// Walks the edge from a to b a pixel at a time and trades paint between the canvas and the
// bristles on that stretch. The before tables are copied ahead of the early return, so they are
// valid even when the edge has no length.
void CDigitalOilTool::SampleCanvasPaint(const CColorMixTabletPoint& a, const CColorMixTabletPoint& b) {
    const int n = int(fProfileSize);
    std::memcpy(bristleColorBefore, bristleColor, sizeof(UInt32) * n);
    std::memcpy(bristleAmountBefore, bristleAmount, sizeof(SInt32) * n);
    if (cbrush_do_depth) std::memcpy(bristleDepthBefore, bristleDepth, sizeof(SInt32) * n);
    const float vx = b.x - a.x, vy = b.y - a.y, l = std::hypot(vx, vy);
    if (l < 1e-6f || !fPicture) return;
    const BrushDefinition& d = engine_bdef();
    const bool clone = d.clone_sample && *glbLumivar.clone_source;
    const bool composite = pBSR->pick_up_underlying != 0;
    const float f = 150 + 2 * (500 * l + 20000);
    SInt16 height = 0, width = 0;
    glbFunc.zvtGetPictureSize(fPicture, &height, &width);
    IPictureDatabase* depth_db = cbrush_do_depth ? glbFunc.get_picture_database(fPicture, 2) : nullptr;
    int reached = 0;
    // reached is the first bristle not yet served. With 100 bristles on an edge 50 pixels long,
    // step 1 serves bristles 0 and 1; on an edge longer than the bristle count, some steps serve
    // none.
    for (int step = 1; reached < n; ++step) {
        const float t = step / l;
        const int x = RoundReal(a.x + t * vx), y = RoundReal(a.y + t * vy);
        const int upto = std::min(n, RoundReal(fProfileSizeF * t));
        if (t > 1 && upto <= reached) break;
        if (x < 0 || y < 0 || x >= width || y >= height) {
            // Bristles beyond the picture are passed over and keep their paint.
            reached = std::max(reached, upto);
            continue;
        }
        const UInt32 sample = CanvasSample(x, y);
        const SInt32 alpha = fMask || !TargetHasTransparency() || composite
                                 ? 255
                                 : SInt32(ToggleAlpha(sample) >> 24);
        SInt32 O, base, h = 0;
        if (!cbrush_do_depth) {
            // O is the paint the canvas offers, on the scale of the bristle amounts: alpha 255 at
            // a wetness amount of 500000 gives 62255.
            O = (alpha * fWetnessAmount) >> 11;
            base = alpha;
        } else {
            UInt32 dv = 0x8000;
            if (depth_db) RIP_pb_get(depth_db, SInt16(y), SInt16(x), 1, &dv);
            // 0x8000 is level ground. Only paint raised above it counts, and a picture without
            // depth data offers none.
            h = std::clamp<SInt32>(SInt32(dv) - 0x8000, 0, 1024);
            if (!clone && !composite) {
                // A height equal to fDepthScale gives 1000000 * fWetness, the same as the wetness
                // amount.
                O = truncate(truncate(h * double(fDepthScaleRecip) * 1e6) * double(fWetness));
                base = h;
            } else {
                // Cloned or combined colour has no paint height of its own, so it offers no
                // amount; a bristle without colour can still take it on.
                O = 0;
                base = alpha;
            }
        }
        // Without depth this is the share of a fully opaque pixel's offer, 1 at alpha 255. The
        // wider integer keeps the product from overflowing, and the test avoids dividing by zero
        // on a dry brush.
        const float W = fWetnessAmount < 1 ? 1.0f
                                           : float(O) / float((SInt64(fWetnessAmount) * 255) >> 11);
        for (int i = reached; i < upto; ++i) {
            // A flipped brush meets the edge from its other end.
            const int I = fSideFlip ? n - 1 - i : i;
            if (cbrush_do_depth) bristleDepth[I] = h;
            const float P = fNoise.SNoise(fNoiseOffset, RoundReal(I * f)) / 65535.0f + 1;
            const float L = profileHeight[I], M = edgeWeight[I];
            const SInt32 N = bristleAmount[I];
            // Grows as a bristle runs out: a quarter of the load left gives 4, so a nearly dry
            // bristle is coloured more by the canvas. The test on N avoids dividing by zero.
            const float G = fLoadAmount == 0 ? 64.0f : N < 1 ? 1.0f : fLoadAmountF / float(N);
            SInt32 next, E;
            // The canvas holds more than the bristle, which gains about a quarter of the
            // difference, up to the wetness amount. With height and noise factor 1, an offer of
            // 60000 against 20000 adds 10000. The colour blend is held to 64 of 255.
            if (O > N) {
                const SInt32 R = RoundReal(L * P * 0.25f * float(O - N));
                next = SInt32(std::min<SInt64>(fWetnessAmount, SInt64(N) + R));
                E = std::min(64, 2 * RoundReal((1 - M) * W * G * P * fBlendAmount));
            } else {
                E = O == 0 ? 0 : std::min(32, 2 * RoundReal((1 - M) * W * G * P * fBlendAmount));
                // Otherwise the bristle loses paint. Low bristles lose more, by the factor 2 - L,
                // and paint on the canvas slows the loss by a sixteenth of its offer.
                SInt32 R = RoundReal(P * fViscosityAmount * (2 - L));
                if (O > 0 && R > (O >> 4)) R -= O >> 4;
                next = std::max<SInt32>(0, N - R);
            }
            if (!clone) bristleAmount[I] = next;
            // A bristle without colour takes the sample at the canvas's own strength, as the small
            // E would leave it almost empty.
            const SInt32 A = bristleColor[I] != 0 ? E : base;
            bristleColor[I] =
                gPixelAlphaBlend((sample & 0x00FFFFFF) | (UInt32(A & 0xFF) << 24), bristleColor[I]);
        }
        reached = std::max(reached, upto);
    }
}

// Smooths amounts and heights with weights 1, 2, 1 over 4, repeating the end values: 0, 100, 0
// becomes 25, 50, 25. Colours are left alone.
void CDigitalOilTool::FilterWells() {
    const int n = int(fProfileSize);
    const auto pass = [n](SInt32* v) {
        UInt32 prev = UInt32(v[0]);
        for (int i = 0; i < n; ++i) {
            const UInt32 cur = UInt32(v[i]), next = UInt32(v[std::min(i + 1, n - 1)]);
            v[i] = SInt32((prev + 2 * cur + next) >> 2);
            // Keeps the unfiltered value for the next bristle; reading it back from the table
            // would drag paint along the row.
            prev = cur;
        }
    };
    pass(bristleAmount);
    if (cbrush_do_depth) pass(bristleDepth);
}
