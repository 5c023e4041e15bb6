/*
 * Paints a stroke as a textured ribbon, one segment behind the input: a segment's end shape
 * depends on the join with the next one, so RenderLine stores the new segment and draws the stored
 * one. RenderLineEnd draws the last with a square end. A segment is drawn as a left and a right
 * quad that meet on the centre line, plus round fans on the outer side of a bend. The renderer
 * calls back for each pixel with s along the ribbon and v across it; Shade turns these into
 * opacity and colour, and the writers apply them to the picture, mask or depth plane.
 */
#include "brushes/computed/CMappedStroke.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "brushes/BrushDefinition.h"
#include "brushes/computed/CBrush.h"
#include "brushes/computed/GradientLookup.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushStateRec.h"
#include "brushes/engine/MethodTable.h"
#include "core/CRandom.h"
#include "core/FixedMath.h"

namespace {

constexpr SInt32 kProfileTrapezoid = 6;

// With y pointing down, a direction of (1, 0) has its left at (0, -1), which is up on the screen.
CVector2D left_of(const CVector2D& d) { return {d.y, -d.x}; }
CVector2D right_of(const CVector2D& d) { return {-d.y, d.x}; }

CVector2D normalised(const CVector2D& v) {
    const float l = v.Length();
    // A zero vector comes back unchanged instead of being divided by its length.
    return l > 0 ? v * (1 / l) : v;
}

bool pattern_source(SInt16 source) { return source >= 3 && source <= 5; }

// The pattern's width and height; false when there is none to read or it has no pixels, and
// the stroke then paints with its colour.
bool pattern_size(float& width, float& height) {
    if (!PatternAvailable()) return false;
    SInt16 h = 0, w = 0;
    if (glbFunc.zvtGetPictureSize(*glbLumivar.clone_source, &h, &w) != 0 || h <= 0 || w <= 0)
        return false;
    width = w;
    height = h;
    return true;
}

// The source the writers use: the pattern sources without a pattern, and the sources the
// variant reader never writes, paint the stroke's colour.
SInt16 effective_source() {
    const SInt16 source = engine_bdef().brush_source;
    float w, h;
    if (source < 0 || source > 5) return 0;
    if (pattern_source(source) && !pattern_size(w, h)) return 0;
    return source;
}

// A fraction from 0 to 1 in 16.16, rounded to the nearest step.
SInt32 to_fixed(float f) { return f > 0 ? SInt32(f * 65536.0f + 0.5f) : 0; }

// The canvas alpha under the pixel scales its opacity, outside the selection or inside it.
SInt32 selection_scaled(SInt32 o, SInt16 x, SInt16 y, SInt16 offsetX, SInt16 offsetY,
                        picture* canvasPicture) {
    // Mode 1 ignores the selection, and mode 3 inverts the alpha.
    const SInt8 mode = pBSR->mask_mode;
    if (!canvasPicture || mode == 1 || !glbFunc.load_pixel) return o;
    SInt32 alpha =
        SInt32(glbFunc.load_pixel(canvasPicture, SInt16(x + offsetX), SInt16(y + offsetY)) >> 24);
    if (mode == 3) alpha = 255 - alpha;
    const SInt64 a = SInt64(o) * alpha;
    // Adding a 256th before the shift approximates a division by 255: an opacity of 65536 with
    // alpha 128 gives 32896, and with alpha 255 it gives 65535.
    return SInt32((a + (a >> 8)) >> 8);
}

}  // namespace

CMappedStroke::CMappedStroke() : TMappedStrokeState{} {
    first = true;
    useMip = true;
}

CMappedStroke::~CMappedStroke() = default;

// The caller receives a stroke ready to draw, or null when either allocation fails. The renderer
// keeps the stroke's address as the owner for its pixel callbacks, so the object must stay where
// it is while it draws.
CMappedStroke* CMappedStroke::Create(picture* target, canvas* doc, mask_entry* mask) {
    auto* stroke = new (std::nothrow) CMappedStroke;
    if (!stroke) return nullptr;
    stroke->fRenderer.reset(new (std::nothrow) CBilinearWarpZoziruva);
    if (!stroke->fRenderer) {
        delete stroke;
        return nullptr;
    }
    stroke->fRenderer->SetContext(target, doc, mask, stroke->fTolerance);
    stroke->fRenderer->SetPixelProc(stroke, WritePixel, WritePixel8);
    return stroke;
}

// On return, changed covers what this call painted, which is the previous segment; it is empty for
// the first segment of a stroke.
void CMappedStroke::RenderLine(const CPoint2D& p0, const CPoint2D& p1, float radius0,
                               float radius1, float opacity0, float opacity1,
                               const CPixel& colour0, const CPixel& colour1, CRect& changed) {
    changed.Nullify();
    CVector2D d = p1 - p0;
    const float L = d.Length();
    // A segment without a length has no direction to build a ribbon from. It is dropped and the
    // stored segment keeps waiting for a usable one.
    if (L == 0 || !std::isfinite(L)) return;
    d = d * (1 / L);
    const BrushDefinition& b = engine_bdef();
    // This profile fades over the outermost pixel, so the extra half pixel centres the fade on the
    // nominal edge: radius 10 becomes 10.5, and coverage is one half at a distance of 10.
    if (b.profile == kProfileTrapezoid) {
        radius0 += 0.5f;
        radius1 += 0.5f;
    }
    // Also when a radius is not a number.
    const float r0 = radius0 > 0.5f ? radius0 : 0.5f, r1 = radius1 > 0.5f ? radius1 : 0.5f;
    // Set before RenderPending, because the pixel callbacks read it while the stored segment is
    // drawn.
    fSource = effective_source();
    const SInt16 source = fSource;
    float k = 1 / (r0 + r1), W, H;
    // Pattern widths travelled per pixel, with the pattern's height fitted to the mean stroke
    // width. With both radii 10 and a pattern 80 wide and 40 high, the scale is one half and k is
    // 40 / (20 * 80), one repeat every 40 pixels.
    if (pattern_source(source) && pattern_size(W, H)) k = H / ((r0 + r1) * W);

    Joint joint;
    float u0;
    if (first) {
        first = false;
        joint.leftPoint = p0 + left_of(d) * r0;
        joint.rightPoint = p0 + right_of(d) * r0;
        u0 = source == 5 ? urand() : 0;
    } else {
        // Continuing from the last segment's end position keeps the pattern unbroken across the
        // join.
        u0 = endPatternPosition;
        const CVector2D& prev = direction;
        CVector2D bisector = prev + d;
        // When the stroke doubles back, the two directions cancel and their sum has no usable
        // direction, so the new direction replaces it.
        bisector = bisector.Length() > 1e-6f ? normalised(bisector) : d;
        // The sign tells which way the stroke bends: from (1, 0) to (0, 1), a turn to the right on
        // the screen, c is -1. The right side is then the inner one and the left side gets the
        // arc.
        const float c = d.x * prev.y - prev.x * d.y;
        // Rounding can lift the dot product of two parallel unit vectors just above 1, where acos
        // has no result, hence the limit.
        const float theta = std::fabs(std::acos(std::min(1.0f, d.Dot(prev))));
        joint.previousLeftEnd = p0 + left_of(prev) * r0;
        joint.previousRightEnd = p0 + right_of(prev) * r0;
        if (theta == 0 || c == 0) {
            joint.leftPoint = p0 + left_of(bisector) * r0;
            joint.rightPoint = p0 + right_of(bisector) * r0;
        } else {
            joint.angle = theta;
            // The two inner edges meet farther from the centre than the radius: for a right angle
            // F is about 1.414, so radius 10 puts the point at 14.1. Beyond 120 degrees F passes 2
            // and grows without bound, so the distance is then held to the shorter of the two
            // segments.
            const float F = std::fabs(1 / std::cos(theta / 2));
            float m = r0 * F;
            if (F > 2) m = std::min({length, L, m});
            // A gentle bend (under one radian) with a quickly changing radius gets a single outer
            // point instead of an arc. Radii 4 and 10 over a length of 20 qualify, as 6 is more
            // than 5.
            const bool plain = std::fabs(r1 - r0) > 0.25f * L && theta < 1;
            if (c < 0) {
                joint.rightPoint = p0 + right_of(bisector) * m;
                if (plain) {
                    joint.leftPoint = p0 + left_of(bisector) * r0;
                } else {
                    joint.leftArc = true;
                    joint.leftMiddle = p0 + left_of(bisector) * r0;
                    joint.leftEnd = p0 + left_of(d) * r0;
                }
            } else {
                joint.leftPoint = p0 + left_of(bisector) * m;
                if (plain) {
                    joint.rightPoint = p0 + right_of(bisector) * r0;
                } else {
                    joint.rightArc = true;
                    joint.rightMiddle = p0 + right_of(bisector) * r0;
                    joint.rightEnd = p0 + right_of(d) * r0;
                }
            }
        }
        // Must run before the assignments below: it draws the segment still held in the fields,
        // and prev refers to the stored direction.
        RenderPending(joint, r0, changed);
    }

    startCentre = p0;
    endCentre = p1;
    startRadius = r0;
    endRadius = r1;
    startOpacity = opacity0;
    endOpacity = opacity1;
    startColour = colour0;
    endColour = colour1;
    startPatternPosition = u0;
    endPatternPosition = u0 + k * L;
    direction = d;
    length = L;
    // The outer arc is split at the bisector. RenderPending has drawn the half up to the middle
    // point; the angle, middle and end kept here let the new segment draw the other half at its
    // start.
    startJoinAngle = joint.angle;
    leftArc = joint.leftArc;
    rightArc = joint.rightArc;
    leftArcMiddle = joint.leftMiddle;
    leftArcEnd = joint.leftEnd;
    leftStart = joint.leftPoint;
    rightArcMiddle = joint.rightMiddle;
    rightArcEnd = joint.rightEnd;
    rightStart = joint.rightPoint;
}

void CMappedStroke::RenderLineEnd(CRect& changed) {
    changed.Nullify();
    // Nothing is waiting if no segment with a length arrived, or if the stroke has already been
    // ended.
    if (first) return;
    fSource = effective_source();
    Joint square;
    square.leftPoint = endCentre + left_of(direction) * endRadius;
    square.rightPoint = endCentre + right_of(direction) * endRadius;
    RenderPending(square, endRadius, changed);
    // The next RenderLine starts a new stroke, with no join to this one.
    first = true;
}

void CMappedStroke::RenderPending(const Joint& joint, float jointRadius, CRect& changed) {
    // Lengths of the half arcs at the two ends: half the bend angle times the radius there.
    const float hp = 0.5f * startJoinAngle * startRadius, hn = 0.5f * joint.angle * jointRadius;
    CRect r;
    // One half of the ribbon: v is its edge's texture row, the arcs turn up for the left.
    const auto half = [&](bool left) {
        const float v = left ? 0 : 1;
        const bool startArc = left ? leftArc : rightArc;
        const bool endArc = left ? joint.leftArc : joint.rightArc;
        const float a = startArc ? hp : 0, e = endArc ? hn : 0, total = length + a + e;
        // The texture is shared out along the edge by length, arcs included. With a length of 80
        // and half arcs of 10 at both ends, the total is 100 and the quad's edge runs from 0.1 to
        // 0.9, while the centre line still runs from 0 to 1.
        const float s0 = a / total, s1 = (length + a) / total;
        CPoint2D start = left ? leftStart : rightStart;
        if (startArc) {
            start = left ? leftArcEnd : rightArcEnd;
            RenderCircularSection(startCentre, startRadius, left ? leftArcMiddle : rightArcMiddle,
                                  start, CPoint2D(0, v), CPoint2D(s0, v), CPoint2D(0, 0.5f),
                                  startJoinAngle / 2, left, r);
            changed.Add(r);
        }
        const CPoint2D end = endArc ? (left ? joint.previousLeftEnd : joint.previousRightEnd)
                                    : (left ? joint.leftPoint : joint.rightPoint);
        CPoint2D D[4], T[4];
        if (left) {
            D[0] = start, D[1] = end, D[2] = endCentre, D[3] = startCentre;
            T[0] = {s0, 0}, T[1] = {s1, 0}, T[2] = {1, 0.5f}, T[3] = {0, 0.5f};
        } else {
            // Both halves list their corners in the same turning direction, with corners 0 and 3
            // at the segment's start and 1 and 2 at its end. ComputeMipLevels relies on that
            // pairing.
            D[0] = startCentre, D[1] = endCentre, D[2] = end, D[3] = start;
            T[0] = {0, 0.5f}, T[1] = {1, 0.5f}, T[2] = {s1, 1}, T[3] = {s0, 1};
        }
        // The levels must be in place before Render, since its callbacks read them through Shade.
        if (useMip) ComputeMipLevels(D, T);
        fRenderer->Render(D, T, r);
        changed.Add(r);
        if (endArc) {
            RenderCircularSection(endCentre, jointRadius, end,
                                  left ? joint.leftMiddle : joint.rightMiddle, CPoint2D(s1, v),
                                  CPoint2D(1, v), CPoint2D(1, 0.5f), joint.angle / 2, left, r);
            changed.Add(r);
        }
    };
    half(true);
    half(false);
}

// Fills a pie slice with triangles around the centre. Texture coordinates move evenly along the
// rim from tS to tE, while the centre keeps tC in every triangle.
void CMappedStroke::RenderCircularSection(const CPoint2D& centre, float radius,
                                          const CPoint2D& start, const CPoint2D& end,
                                          const CPoint2D& tS, const CPoint2D& tE,
                                          const CPoint2D& tC, float angle, bool increasing,
                                          CRect& changed) {
    changed.Nullify();
    if (angle == 0) return;
    // The widest angle whose chord strays from the circle by no more than the tolerance. A radius
    // of 50 and a tolerance of 0.25 would give about 0.2 radians, so a slice of 0.785 takes 4
    // steps. The limit at -1 keeps acos defined when the radius is tiny.
    const float chord = 2 * std::acos(std::max(-1.0f, 1 - fTolerance / radius));
    float steps = chord > 0 ? float(trueround(angle / chord)) : float(kMaximumFanSteps);
    // Written as a negated test so that a step count that is not a number also ends up at the
    // maximum.
    if (!(steps <= kMaximumFanSteps)) steps = kMaximumFanSteps;
    if (steps < 1) steps = 1;
    const int n = int(steps);
    const float step = (increasing ? angle : -angle) / float(n);
    const float phi0 = std::atan2(start.y - centre.y, start.x - centre.x);
    std::vector<TBilinearTriangle> fan;
    fan.reserve(size_t(n));
    CPoint2D a = start, ta = tS;
    for (int i = 1; i <= n; ++i) {
        const float phi = phi0 + step * float(i);
        // The fan ends on the join's own point, which the next quad starts from.
        const CPoint2D b = i == n ? end
                                  : CPoint2D(centre.x + radius * std::cos(phi),
                                             centre.y + radius * std::sin(phi));
        const float f = float(i) / float(n);
        const CPoint2D tb(tS.x + (tE.x - tS.x) * f, tS.y + (tE.y - tS.y) * f);
        fan.push_back({{a, b, centre}, {ta, tb, tC}});
        a = b;
        ta = tb;
    }
    fRenderer->RenderTriangles(fan, changed);
}

// Estimates how far the pattern is shrunk across the stroke at each end of the quad. If 128
// pattern rows fall on an edge 32 pixels long, the ratio is 4 and the level is 2; an enlarged
// pattern stays at level 0.
void CMappedStroke::ComputeMipLevels(const CPoint2D D[4], const CPoint2D T[4]) {
    float W = 0, H = 0;
    if (!pattern_size(W, H)) {
        startLevel = endLevel = 0;
        return;
    }
    const auto level = [H](const CPoint2D& t0, const CPoint2D& t1, const CPoint2D& d0,
                           const CPoint2D& d1) {
        const float edge = (d0 - d1).Length();
        // An edge with practically no length would make the division blow up.
        if (edge < 0.00001f) return 0.0f;
        return std::max(0.0f, std::log2((t0 - t1).Length() * H / edge));
    };
    startLevel = level(T[0], T[3], D[0], D[3]);
    endLevel = level(T[2], T[1], D[2], D[1]);
}

// Returns false when the opacity comes out as zero, and the writers then leave the pixel
// untouched. patternPixel is filled for sources 3 and 5 and is 0 for the others.
bool CMappedStroke::Shade(float s, float v, SInt32& opacity, UInt32& colour,
                          UInt32& patternPixel) const {
    const BrushDefinition& b = engine_bdef();
    s = s < 0 ? 0 : s > 1 ? 1 : s;
    const float vc = v < 0 ? 0 : v > 1 ? 1 : v;
    // m is 1 on the centre line and falls to 0 at either edge; the profile reshapes it into
    // coverage.
    const float m = 1 - std::fabs(2 * (vc - 0.5f));
    const float R = startRadius + (endRadius - startRadius) * s;
    float cover = m;
    switch (b.profile) {
        case 1: cover = m * m; break;
        case 2: cover = (3 - 2 * m) * m * m; break;
        case 4: cover = 1 - (1 - m) * (1 - m); break;
        case 5: cover = m < 1 / R ? m * R : (1 - m) * (1 - m); break;
        // m * R is the distance from the edge in pixels, so coverage climbs over the outermost
        // pixel and is full inside it. With R at 10, m of 0.05 gives 0.5, and from 0.1 on it is 1.
        case kProfileTrapezoid: cover = m < 1 / R ? m * R : 1; break;
        default: break;
    }
    opacity = to_fixed(cover * (startOpacity + (endOpacity - startOpacity) * s));
    const float t = startPatternPosition + (endPatternPosition - startPatternPosition) * s;
    // Dropping the whole part repeats the pattern or gradient along the stroke: position 2.25
    // reads at 0.25.
    const float wrapped = t - std::floor(t);
    const SInt16 source = fSource;
    patternPixel = 0;
    switch (source) {
        case 1:
            colour = GradientLookup(vc);
            break;
        case 2:
            colour = GradientLookup(wrapped);
            break;
        case 3:
        case 5:
            patternPixel = useMip ? PatternLookup(vc, wrapped, endLevel + (startLevel - endLevel) * s)
                                  : PatternLookup(vc, wrapped);
            colour = patternPixel;
            // Source 5 paints with the stroke's own colour; the pattern pixel is passed on
            // separately for its transparency.
            if (source == 5) colour = mix(startColour, endColour, to_fixed(s)).Get();
            break;
        case 4: {
            colour = PatternLookup(vc, wrapped);
            // A clear pattern pixel leaves the whole opacity, an opaque one none.
            const SInt64 o = SInt64(opacity) * (255 - SInt32(colour >> 24));
            opacity = SInt32((o + 127) / 255);
            break;
        }
        default:
            colour = mix(startColour, endColour, to_fixed(s)).Get();
            break;
    }
    return opacity > 0;
}

void CMappedStroke::WritePixel(void* owner, UInt32* pixel, float s, float v, SInt16 x, SInt16 y,
                               SInt16 offsetX, SInt16 offsetY, picture* canvasPicture) {
    const CMappedStroke& stroke = *static_cast<CMappedStroke*>(owner);
    SInt32 o;
    UInt32 colour, P;
    if (!stroke.Shade(s, v, o, colour, P)) return;
    if (stroke.fSource != 5) {
        o = selection_scaled(o, x, y, offsetX, offsetY, canvasPicture);
        *pixel = NewBrushMix(colour, *pixel, o);
        return;
    }
    // The pattern's transparency masks a one-pixel run of the engine's own method.
    UInt8 amount = UInt8(std::min<SInt64>(255, (SInt64(255 - SInt32(P >> 24)) * o) >> 16));
    UInt8 grain = grain_load_pixel(x, y);
    UInt32 underlying = *pixel;
    // A message describing a run of one pixel. Its pointers lead to the locals above, so a value
    // stored in underlying later is still seen by the method that receives the message.
    VectorBrushMessage m{};
    m.flags = UInt16(UInt8(pBSR->mask_mode) & kVectorMaskModeBits) | kVectorGrainPresent;
    m.count = 1;
    m.coverage = &amount;
    m.grain = &grain;
    m.clone = &P;
    m.dest = pixel;
    m.mask = &underlying;
    m.x = x;
    m.y = y;
    // The blended colour goes in through the shared state without its top byte, before a method is
    // called.
    pBSR->cur_color = colour & 0x00FFFFFF;
    const bool composited = pBSR->pick_up_underlying != 0;
    const auto canvas_pixel = [&] {
        return glbFunc.load_pixel ? glbFunc.load_pixel(canvasPicture, SInt16(x + offsetX),
                                                       SInt16(y + offsetY))
                                  : *pixel;
    };
    if (canvasPicture && composited) underlying = canvas_pixel();
    // While depth is overridden the pixel is a depth word, so the colour method must not touch it.
    // If the matching do flag is off, nothing is written.
    if (!override_depth && cbrush_do_color) {
        if (vectorproc) vectorproc(&m, pBSR);
    } else if (override_depth && cbrush_do_depth) {
        m.depth = pixel;
        // Modes other than 1 take an alpha from the mask entry. A depth word cannot supply it, so
        // the canvas pixel is loaded unless that has already happened.
        if ((m.flags & kVectorMaskModeBits) != 1 && !composited && canvasPicture)
            underlying = canvas_pixel();
        local_vp_pen(&m, pBSR);
    }
}

void CMappedStroke::WritePixel8(void* owner, UInt8* pixel, float s, float v, SInt16 x, SInt16 y,
                                SInt16 offsetX, SInt16 offsetY, picture* canvasPicture) {
    const CMappedStroke& stroke = *static_cast<CMappedStroke*>(owner);
    SInt32 o;
    UInt32 colour, P;
    if (!stroke.Shade(s, v, o, colour, P)) return;
    // A mask byte has no method to hand a run to: the pattern's transparency masks it here.
    if (stroke.fSource == 5) o = SInt32((SInt64(o) * (255 - SInt32(P >> 24))) >> 8);
    o = selection_scaled(o, x, y, offsetX, offsetY, canvasPicture);
    *pixel = NewBrushMaskMix(UInt8(colour), *pixel, o);
}

// Raises or lowers the low 16 bits of each depth word by the state's depth times the coverage, and
// leaves the high 16 bits alone. Kind 1 ignores the mask, 2 scales by its alpha and 3 by the
// inverse; other kinds do nothing.
void local_vp_pen(VectorBrushMessage* message, BrushStateRec* state) {
    if (!message || !state || !message->depth || !message->coverage) return;
    const int kind = message->flags & kVectorMaskModeBits;
    if (kind < 1 || kind > 3) return;
    const SInt64 D = UInt16(state->depth_8_8);
    const bool lowers = (engine_bdef().z_drawing_mask & 8) != 0;
    for (int i = 0; i < message->count; ++i) {
        const SInt64 a = message->coverage[i];
        if (a == 0) continue;
        UInt32& pixel = message->depth[i];
        // Without a mask the alpha counts as 255, which means full effect for kind 2 and none for
        // kind 3.
        const SInt64 alpha = message->mask ? SInt64(message->mask[i] >> 24) : 255;
        SInt64 d = 0;
        if (kind == 1) {
            // Multiplying by 257 stretches coverage 255 to 65535. A depth of 256 at full coverage
            // gives 511. The product can pass the signed 32-bit range, so it is computed in 64
            // bits.
            d = (D * 257 * a) >> 15;
        } else {
            const SInt64 al = kind == 2 ? alpha : 255 - alpha;
            d = ((((al * 257 * a) + 128) >> 8) * D) >> 15;
        }
        SInt64 h = SInt64(pixel & 0xFFFF);
        h = lowers ? h - d : h + d;
        // Held to 16 bits so that a sum or difference out of range neither wraps around nor spills
        // into the high half.
        h = h < 0 ? 0 : h > 65535 ? 65535 : h;
        pixel = (pixel & 0xFFFF0000u) | UInt32(h);
    }
}
