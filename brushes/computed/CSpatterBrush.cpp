/*
 * Sprays marks along a stroke by sending random rays from a moving nozzle through a tilted cone
 * and placing a mark where a ray meets the paper. RenderAirbrushLine picks each mark's place,
 * opacity and colour and then, by fType, paints a round particle, a pixel, a streak or a liquid
 * ink drop. Particles and pixels go through walk_mark to the tile procedures, which mix them into
 * the planes. SetUpStroke must run first: it makes the line for type 8 and finds the layer for
 * type 13, and without these both types paint nothing.
 */
#include "brushes/computed/CSpatterBrush.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/Untiled/CMask8.h"
#include "LumivarRIPLib/Source/Untiled/CPicture.h"
#include "brushes/BrushDefinition.h"
#include "brushes/computed/CAntiAliasedLine.h"
#include "brushes/computed/CVector3D.h"
#include "brushes/computed/GradientLookup.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/engine/CloneMapping.h"
#include "brushes/engine/output/PaintWells.h"
#include "brushes/engine/output/StrokeCap.h"
#include "brushes/engine/output/TileWalker.h"
#include "brushes/wet/LiquidInkLayer.h"
#include "core/CRandom.h"
#include "core/FixedMath.h"
#include "document/layers/Cruiser.h"

namespace {

CPixel px(UInt32 v) {
    CPixel p;
    p.Put(v);
    return p;
}

// What the tile walk hands the mark procedures.
struct MarkRequest {
    CSpatterBrush* brush;
    float x, y;
    CPixel colour;
    // The diameter is in pixels. Pixel marks pass 0 for it, and PixelTileProc does not read it.
    float diameter, opacity;
    SInt16 falloff;
};

// A ray is redrawn until it points clearly down: one along the paper would land at infinity.
constexpr float kLevelRay = -1e-4f;

// The fraction (0..1) of an expression with its own switches, as the spatter controls read it.
float fraction(SInt8 animator, UInt32 invert, float direction, BrushTrackingState* state,
               BrushController controller) {
    const BrushDefinition& b = engine_bdef();
    return get_animation_fraction(BrushAnimators(animator), (b.behavior_flags & invert) != 0,
                                  direction, kTreatProjection, state, controller) /
           65536.0f;
}
constexpr UInt32 kInvertFeatureSize = 0x4000, kInvertFlow = 0x8000;
constexpr BrushController kControlFeature = 4, kControlFlow = 5;

// The rectangle of a disc of radius r at (x, y) inside a width × height area; null outside.
void disc_rect(float x, float y, float r, SInt32 width, SInt32 height, CRect& out) {
    out.Nullify();
    // Turning away discs beyond the area first also keeps the values passed to lo and hi near the
    // area, so that their conversions to SInt32 stay in range.
    if (y + r < 0 || x + r < 0 || x - r >= width || y - r >= height) return;
    // Pixels are sampled at whole coordinates, so both ends round up and the far edge is
    // exclusive. A disc at x = 5.5 with r = 2 spans 3.5 to 7.5 and gives left 4 and right 8, the
    // columns 4 to 7.
    const auto lo = [](float v) { return v < 0 ? 0 : SInt32(std::ceil(v)); };
    const auto hi = [](float v, SInt32 n) { return v >= n ? n : SInt32(std::ceil(v)); };
    const SInt32 top = lo(y - r), bottom = hi(y + r, height);
    const SInt32 left = lo(x - r), right = hi(x + r, width);
    // A disc may touch the area and still cover no sample: with a width of 100 and x - r = 99.5,
    // left rounds up to 100 and the result stays null.
    if (top < height && bottom >= 1 && left < width && right >= 1)
        out = CRect(top, left, bottom, right);
}

void pixel_rect(float x, float y, SInt32 width, SInt32 height, CRect& out) {
    out.Nullify();
    // Rounds to the nearest pixel, halves upwards: 2.5 goes to 3 and -0.4 to 0, while -0.6 goes to
    // -1 and is outside.
    const SInt32 col = SInt32(std::floor(x + 0.5f)), row = SInt32(std::floor(y + 0.5f));
    if (col < 0 || row < 0 || col >= width || row >= height) return;
    out = CRect(row, col, row + 1, col + 1);
}

// s is the distance from the centre as a fraction of the radius, below 1 for the pixels that
// particle_pixels passes, and r is the radius in pixels.
float falloff_factor(SInt16 falloff, float s, float r) {
    switch (falloff) {
        case 1:
            return 1 - s * s;
        case 2:
            // A smooth step down from 1 to 0, level at both ends and 0.5 at s = 0.5.
            return 1 - 3 * s * s + 2 * s * s * s;
        case 3:
            return 1 - s;
        case 4:
            return (1 - s) * (1 - s);
        case 6:
            // Full strength but for a soft rim one pixel wide: with r = 10 the factor stays 1 up
            // to s = 0.9 and is 0.5 at s = 0.95.
            return std::min(1.0f, (1 - s) * r);
        default:
            return s;
    }
}

// Visits the pixels of a particle with their coverage (16.16), the selection applied.
template <class Write>
void particle_pixels(SInt32 width, SInt32 height, float x, float y, float diameter, float opacity,
                     SInt16 falloff, CRect& changed, SInt16 ox, SInt16 oy, picture* selection,
                     Write write) {
    changed.Nullify();
    const float r = diameter * 0.5f;
    // Written as a negation so that a NaN diameter is refused along with zero and negative ones,
    // before r is used as a divisor.
    if (!(r > 0)) return;
    disc_rect(x, y, r, width, height, changed);
    if (changed.Null()) return;
    for (SInt32 j = changed.top; j < changed.bottom; ++j)
        for (SInt32 i = changed.left; i < changed.right; ++i) {
            const float a = (i - x) / r, b = (j - y) / r, d2 = a * a + b * b;
            // The rectangle's corners lie outside the disc. They stay part of changed, though
            // nothing is written there.
            if (d2 >= 1) continue;
            SInt32 coverage =
                SInt32(falloff_factor(falloff, std::sqrt(d2), r) * opacity * 65536.0f);
            // The selection is looked up at target coordinates plus the offset, whereas write gets
            // plain target coordinates.
            selection_multiply(selection, i + ox, j + oy, coverage, true);
            write(i, j, coverage);
        }
}

template <class Write>
void one_pixel(SInt32 width, SInt32 height, float x, float y, float opacity, CRect& changed,
               SInt16 ox, SInt16 oy, picture* selection, Write write) {
    pixel_rect(x, y, width, height, changed);
    if (changed.Null()) return;
    // Opacity 1 becomes 65536, full coverage in 16.16.
    SInt32 coverage = SInt32(opacity * 65536.0f);
    selection_multiply(selection, changed.left + ox, changed.top + oy, coverage, true);
    write(changed.left, changed.top, coverage);
}

// The 32-bit pixel rule of the marks.
UInt32 mark_mix(UInt32 colour, UInt32 pixel, SInt32 coverage, bool maskInTopByte, bool dye,
                bool water) {
    // The tests are in order of precedence. A mask in the top byte wins over the rest and leaves
    // the low 24 bits as they were; it mixes with the low byte of the colour. The water rule takes
    // no colour, just the coverage.
    if (maskInTopByte)
        return (pixel & 0x00FFFFFF) |
               UInt32(NewBrushMaskMix(UInt8(colour), UInt8(pixel >> 24), coverage)) << 24;
    if (dye) return WCDyeAdd(colour, pixel, coverage);
    if (water) return WCWaterAdd(pixel, coverage);
    return NewBrushMix(colour, pixel, coverage);
}

UInt32& at(CPicture* p, SInt32 x, SInt32 y) {
    // The cast comes before the indexing, so RowIncrement is counted here in 32-bit pixels; the
    // CMask8 overload counts it in bytes.
    return reinterpret_cast<UInt32*>(p->RowPointer(0))[y * p->RowIncrement() + x];
}
UInt8& at(CMask8* p, SInt32 x, SInt32 y) { return p->RowPointer(0)[y * p->RowIncrement() + x]; }

// A particle's pixels of a 32-bit plane mixed, each told to painted(column, row, value before,
// whether it changed).
template <class Painted>
void particle_into(CPicture* target, bool maskInTopByte, bool dye, bool water, float x, float y,
                   CPixel colour, float diameter, float opacity, SInt16 falloff, CRect& rect,
                   SInt16 offsetX, SInt16 offsetY, picture* selection, Painted painted) {
    particle_pixels(target->Width(), target->Height(), x, y, diameter, opacity, falloff, rect,
                    offsetX, offsetY, selection, [&](SInt32 i, SInt32 j, SInt32 coverage) {
                        UInt32& p = at(target, i, j);
                        // p refers to the pixel itself, so the earlier value must be kept before
                        // the mix overwrites it.
                        const UInt32 was = p;
                        p = mark_mix(colour.Get(), was, coverage, maskInTopByte, dye, water);
                        painted(i, j, was, p != was);
                    });
}

// Walks the tiles of a mark's rectangle at every wrap-around copy of the point.
void walk_mark(CSpatterBrush* brush, picture* pic, canvas* doc, SInt16 mode, MarkRequest request,
               bool particle, CRect& changed) {
    // request is passed by value because NextWrapAroundAlias shifts its x and y from copy to copy,
    // and the caller's mark must stay put. The tile procedures read the shifted point through the
    // context's pen, which points at this same request. changed becomes the union of the copies'
    // rectangles, each already clipped to the picture.
    changed.Nullify();
    if (!pic) return;
    SInt16 alias = 0;
    for (;;) {
        CRect r;
        if (particle)
            CSpatterBrush::ParticleRect(pic, request.x, request.y, request.diameter, r);
        else
            CSpatterBrush::PixelRect(pic, request.x, request.y, r);
        if (!r.Null()) {
            changed.Add(r);
            Rect rect{SInt16(r.top), SInt16(r.left), SInt16(r.bottom), SInt16(r.right)};
            contextinfo context{pic, mode, &rect, pBSR, &request};
            for_all_tiles_touching_rect(&context, particle ? CSpatterBrush::ParticleTileProc
                                                           : CSpatterBrush::PixelTileProc);
        }
        if (!CBrush::NextWrapAroundAlias(alias, request.x, request.y,
                                         reinterpret_cast<picture*>(doc)))
            break;
    }
    (void)brush;
}

void picture_size(picture* pic, SInt32& width, SInt32& height) {
    SInt16 h = 0, w = 0;
    // The height comes first in this call. A null picture gives 0 by 0, for which disc_rect and
    // pixel_rect yield null rectangles.
    if (pic) glbFunc.zvtGetPictureSize(pic, &h, &w);
    width = w;
    height = h;
}

}  // namespace

CSpatterBrush* CSpatterBrush::Create(CBrushType type, CBrushGlobals* globals) {
    return new (std::nothrow) CSpatterBrush(type, globals);
}

// Frees the line if the brush is destroyed before EndStroke; after EndStroke the pointer is null
// and the delete does nothing.
CSpatterBrush::~CSpatterBrush() { delete fLine; }

void CSpatterBrush::SetUpStroke(picture* target, canvas* doc, mask_entry* mask) {
    if (fType == 8) {
        // A line left from a stroke that never reached EndStroke is freed here before a new one
        // replaces it.
        delete fLine;
        fLine = new (std::nothrow) CAntiAliasedLine;
        if (fLine && target) {
            SInt32 width, height;
            picture_size(target, width, height);
            CRect whole(0, 0, height, width);
            fLine->SetContext(target, doc, mask, whole);
            // The line calls GradientProc with the address of fStreak, so whatever
            // RenderAirbrushLine puts in fStreak before drawing decides the streak's colour and
            // opacity.
            fLine->SetProc(&fStreak, GradientProc);
        }
    }
    fPicture = target;
    fCanvas = doc;
    fMask = mask;
    // Cleared first so that a layer from an earlier stroke is not painted into. The canvas test
    // has to precede the casts, since a target is treated as a cruiser only when it is not a
    // canvas.
    fLiquidInkLayer = nullptr;
    if (fType == 13 && target &&
        !(glbFunc.picture_is_canvas && glbFunc.picture_is_canvas(target)) &&
        static_cast<cruiser*>(target)->kind == kCruiserLiquidInk)
        fLiquidInkLayer = dynamic_cast<liquid_ink_layer*>(static_cast<cruiser*>(target));
}

void CSpatterBrush::PaintVector(BrushTrackingState* previous, BrushTrackingState* current,
                                bool first, bool, bool modifier) {
    CRect changed;
    changed.Nullify();
    // The first point has no segment behind it, so Update just gets a null rectangle.
    if (!first) {
        CRect r;
        RenderAirbrushLine(previous, current, modifier, r);
        changed.Add(r);
    }
    Update(changed, false);
}

void CSpatterBrush::EndStroke(CRect& changed) {
    changed.Nullify();
    if (fType == 8) {
        delete fLine;
        fLine = nullptr;
    }
}

// Places n marks between two tracked points. Position, opacity and nozzle height move linearly
// from the previous point to the current one, whereas flow, jitter and feature size are read once
// from the previous point and hold for the whole segment.
void CSpatterBrush::RenderAirbrushLine(BrushTrackingState* previous, BrushTrackingState* current,
                                       bool modifier, CRect& changed) {
    changed.Nullify();
    if (!previous || !current) return;
    const BrushDefinition& b = engine_bdef();
    CStrokeData p, c;
    ConvertTrackingState(previous, &p);
    ConvertTrackingState(current, &c);
    CVector3D D(-std::cos(c.bearing) * std::sin(c.tilt), std::sin(c.bearing) * std::sin(c.tilt),
                -std::cos(c.tilt));
    if (modifier) {
        D.x = -D.x;
        D.y = -D.y;
    }
    // The number of marks for this segment: flow 20 with a minimum of 0.2 and a fraction of 0.5
    // gives 20 * (0.2 + 0.8 * 0.5) = 12.
    const float flow =
        b.flow *
        (b.min_flow + (1 - b.min_flow) * fraction(b.flow_animator, kInvertFlow, b.direction_flow,
                                                  previous, kControlFlow));
    // Clamped before the cast because a float beyond the range of SInt16 has no defined
    // conversion.
    const SInt16 n = SInt16(std::clamp(std::nearbyint(flow), -32768.0f, 32767.0f));
    if (n < 1) return;
    const float tan_s = std::tan(b.spread), cot_s = 1 / tan_s;
    float ox = p.x, oy = p.y;
    // With n = 3 over 8 pixels the step is 2 and the nozzle stands at 0, 2 and 4; the next segment
    // starts from its own previous point.
    const float step_x = (c.x - p.x) / (n + 1), step_y = (c.y - p.y) / (n + 1);
    const float o1 = ExpressionFraction(CBrushParameter::kOpacity, previous) * b.opacity;
    const float o2 = ExpressionFraction(CBrushParameter::kOpacity, current) * b.opacity;
    float opacity = o1;
    const float opacity_step = (o2 - o1) / (n + 1);
    // The height at which an upright cone covers a disc of the wanted radius: radius 10 with tan_s
    // = 0.5 gives 20, and 20 * 0.5 is 10 again. Type 8 halves it because its streaks run on to
    // twice the distance of the landing point.
    const auto height_at = [&](BrushTrackingState* s) {
        const float m = b.min_radius_fraction;
        float h = b.radius * cot_s * (m + (1 - m) * ExpressionFraction(CBrushParameter::kSize, s));
        return fType == 8 ? h / 2 : h;
    };
    const float h1 = height_at(previous), h2 = height_at(current);
    float h = h1;
    const float height_step = (h2 - h1) / (n + 1);
    const float jitter = ExpressionFraction(CBrushParameter::kJitter, previous) * b.jitter;
    // A and B span the cone's cross-section at unit distance along the axis, scaled so that a
    // point of the unit disc stays within the spread. With an upright axis the cross product is
    // zero and cannot be normalised, so x and y are used.
    CVector3D A = CVector3D(0, 0, 1).Cross(D), B;
    if (A.x == 0 && A.y == 0 && A.z == 0) {
        A = CVector3D(tan_s, 0, 0);
        B = CVector3D(0, tan_s, 0);
    } else {
        A.Unitize();
        B = D.Cross(A);
        A *= tan_s;
        B *= tan_s;
    }
    CRandom& random = *fGlobals->random;
    // A feature size of zero is replaced, so the marks keep some extent.
    const float feature = b.feature_size == 0 ? 0.1f : b.feature_size;
    const float feature_fraction = b.feature_size_animator == kAnimatorNone
                                       ? 1.0f
                                       : fraction(b.feature_size_animator, kInvertFeatureSize,
                                                  b.direction_feature, previous, kControlFeature);
    const float size = feature * feature_fraction;
    picture* source = glbLumivar.clone_source ? *glbLumivar.clone_source : nullptr;
    const bool drawing_layer =
        fPicture && !(glbFunc.picture_is_canvas && glbFunc.picture_is_canvas(fPicture));
    // Declared outside the loop and starting at 0, so a profile number not listed below leaves the
    // marks with an opacity of 0.
    float profile = 0;
    for (SInt32 k = 0; k < n; ++k) {
        float u, v;
        CVector3D V;
        // The inner loop rejects points outside the unit circle, which spreads the rest evenly
        // over the disc. The outer loop redraws rays that do not fall steeply enough, as V.z is a
        // divisor below.
        do {
            do {
                u = 2 * random.URandom() - 1;
                v = 2 * random.URandom() - 1;
            } while (u * u + v * v >= 1);
            V = D + A * u + B * v;
        } while (V.z > kLevelRay);
        // 0 on the cone's axis, 1 at its edge. The cases match those of the pure airbrush, whose x
        // corresponds to 1 - dist.
        const float dist = std::sqrt(u * u + v * v);
        switch (b.profile) {
            case 1:
                profile = (1 - dist) * (1 - dist);
                break;
            case 2:
                profile = (3 - 2 * (1 - dist)) * (1 - dist) * (1 - dist);
                break;
            case 3:
                profile = 1 - dist;
                break;
            case 4:
                profile = 1 - dist * dist;
                break;
            case 5:
                profile = dist * dist;
                break;
            case 6:
                profile = 1;
                break;
            default:
                break;
        }
        // Follows the ray from height h down to the paper. V.z is negative here, so -h / V.z is a
        // positive length along V: V = (0.5, 0, -1) from height 20 lands 10 pixels to the right.
        float lx = ox - V.x * h / V.z, ly = oy - V.y * h / V.z;
        float half_x = u / 2, half_y = v / 2;
        if (jitter > 0) {
            float jp, jq;
            // A random point in a circle of radius 0.5, so the shift stays below half of radius *
            // jitter: under 5 pixels for radius 10 and jitter 1.
            do {
                jp = random.URandom() - 0.5f;
                jq = random.URandom() - 0.5f;
            } while (jp * jp + jq * jq >= 0.25f);
            lx += b.radius * jitter * jp;
            ly += b.radius * jitter * jq;
            half_x = jp / 2;
            half_y = jq / 2;
        }
        // The fallback colour, kept when cloning is off or when the function that would read the
        // source is not set.
        UInt32 colour = *glbLumivar.fore_rgb_color;
        if (b.clone_sample && source) {
            float sx = lx, sy = ly;
            if (fType == 8) {
                sx += half_x;
                sy += half_y;
            }
            SInt32 in[2] = {SInt32(double(sx) * 65536), SInt32(double(sy) * 65536)};
            // Positions on a layer are relative to the layer, so its origin is added, in 16.16,
            // before the clone mapping.
            if (drawing_layer && glbFunc.GetOrgX) {
                in[0] += SInt32(glbFunc.GetOrgX(static_cast<cruiser*>(fPicture))) << 16;
                in[1] += SInt32(glbFunc.GetOrgY(static_cast<cruiser*>(fPicture))) << 16;
            }
            // Starts as a copy of the input, so the lookup has a defined point whatever the
            // mapping writes.
            SInt32 out[2] = {in[0], in[1]};
            map_clone_fixed(in, out);
            const bool composited = glbFunc.picture_is_canvas && glbFunc.picture_is_canvas(source);
            if (composited && glbFunc.pb_get_tmap_composited)
                colour = glbFunc.pb_get_tmap_composited(reinterpret_cast<canvas*>(source), out[0],
                                                        out[1]);
            else if (!composited && glbFunc.pb_get_tmap)
                colour = glbFunc.pb_get_tmap(source, out[0], out[1]);
        }
        // Comes after the clone lookup, so cloned colours are varied as well, each mark by its own
        // draw.
        colour = GetRandomColor(colour);
        if (fType == 8 && b.bleed != 0 && glbFunc.pb_get_tmap && fPicture) {
            SInt32 width, height;
            picture_size(fPicture, width, height);
            // A ray can land outside the picture, so the sample point is clamped to its pixels;
            // the added 0.5 aims at the middle of one.
            const float sx = std::min(std::max(lx, 0.0f), float(width - 1)) + 0.5f;
            const float sy = std::min(std::max(ly, 0.0f), float(height - 1)) + 0.5f;
            // Kept in fStreak as well as mixed into the mark colour, because GradientProc replaces
            // that colour with the gradient's and has to mix the picked-up colour in again.
            fStreak.second.Put(
                glbFunc.pb_get_tmap(fPicture, SInt32(sx * 65536), SInt32(sy * 65536)));
            colour = mix_float(px(colour), fStreak.second, b.bleed).Get();
        }
        if (cbrush_do_depth) set_depth_level(current);
        const float mark_opacity = opacity * profile;
        CRect mark;
        mark.Nullify();
        // Runs a mark once for the colour plane and once for the depth plane. The paint calls ask
        // for the plane mode themselves, so the depth run gets its mode while override_depth is
        // set.
        const auto twice = [&](auto paint) {
            CRect r;
            if (cbrush_do_color) {
                paint(r);
                mark.Add(r);
            }
            if (cbrush_do_depth) {
                override_depth = 1;
                paint(r);
                override_depth = 0;
                mark.Add(r);
            }
        };
        switch (fType) {
            case 2:
                twice([&](CRect& r) {
                    PictureRenderParticle(lx, ly, px(colour), size, mark_opacity, 2, r);
                });
                break;
            case 3:
                twice([&](CRect& r) { PictureRenderPixel(lx, ly, px(colour), mark_opacity, r); });
                break;
            case 8:
                if (fLine) {
                    // fStreak must be filled before PictureLineTo, which reads it through
                    // GradientProc.
                    fStreak.colour.Put(colour);
                    fStreak.opacityScale = SInt32(mark_opacity * 65536.0f);
                    // The streak starts where the ray lands and goes on as far again: from a
                    // nozzle at 0 and a landing at 3 it runs from 3 to 6.
                    const float dx = lx - ox, dy = ly - oy;
                    CPixel target = px(colour);
                    fLine->SetColor(&target);
                    CRect r;
                    if (cbrush_do_color) {
                        fLine->PictureLineTo(lx, ly, 0, px(0), lx + dx, ly + dy, 0, px(0), r,
                                             false);
                        mark.Add(r);
                    }
                    if (cbrush_do_depth) {
                        override_depth = 1;
                        if (pBSR->smoothing > 0) {
                            CPixel average = px(0);
                            fLine->SetColor(&average);
                            if (fLine->PictureLineTo(lx, ly, 0, px(0), lx + dx, ly + dy, 0, px(0),
                                                     r, true))
                                fStreak.colour = average;
                        } else {
                            // While override_depth is set GradientProc hands out fStreak.colour
                            // unchanged, so the depth value takes the colour's place there.
                            fStreak.colour.Put(UInt32(pBSR->depth));
                        }
                        fLine->PictureLineTo(lx, ly, 0, px(0), lx + dx, ly + dy, 0, px(0), r,
                                             false);
                        override_depth = 0;
                        mark.Add(r);
                    }
                    fLine->SetColor(nullptr);
                }
                break;
            case 18:
                // Painted in a single pass, without looking at the colour and depth switches that
                // type 2 obeys.
                PictureRenderParticle(lx, ly, px(colour), size, mark_opacity, 2, mark);
                break;
            case 13:
                // The layer is null unless SetUpStroke found a liquid ink layer as the target.
                if (fLiquidInkLayer) {
                    Rect drop;
                    fLiquidInkLayer->RenderLiquidInk(lx, ly, size, colour, mark_opacity, drop);
                    if (drop.bottom > drop.top && drop.right > drop.left)
                        mark.Add(CRect(drop.top, drop.left, drop.bottom, drop.right));
                }
                break;
            default:
                break;
        }
        changed.Add(mark);
        // The nozzle moves on after each mark, even when the mark fell outside the picture, so the
        // spacing does not depend on what was visible.
        ox += step_x;
        oy += step_y;
        h += height_step;
        opacity += opacity_step;
    }
    // The ink's pixels follow its planes at every point update.
    if (fLiquidInkLayer && !changed.Null())
        fLiquidInkLayer->m2d_draw_R(changed.top, changed.left, changed.bottom, changed.right);
}

void CSpatterBrush::GradientProc(void* data, SInt32 t, CPixel& colour, SInt32& opacity) {
    const StreakColour& s = *static_cast<StreakColour*>(data);
    const BrushDefinition& b = engine_bdef();
    // Comes first because the value is then a depth, which neither the gradient nor the bleed may
    // touch.
    if (override_depth) {
        colour = s.colour;
    } else if (b.brush_source == 1) {
        colour.Put(GradientLookup(t / 65536.0f));
        if (b.bleed > 0) colour = mix_float(colour, s.second, b.bleed);
    } else {
        // A source that names no colour of its own paints with the mark colour.
        colour = s.colour;
    }
    // t runs along the streak from 0 to 0x10000, and the opacity rises from 0 to full at the
    // middle and falls back to 0. At t = 0x4000 tent is 0x8000, and a scale of 0x8000 makes the
    // result 0x4000, a quarter.
    const SInt32 tent = t < 0x8000 ? 2 * t : 0x20000 - 2 * t;
    opacity = ZFixMul(tent, s.opacityScale);
}

void CSpatterBrush::PictureRenderParticle(float x, float y, CPixel colour, float size,
                                          float opacity, SInt16 falloff, CRect& changed) {
    // size acts as a radius here, hence the doubling for the request's diameter.
    walk_mark(this, fPicture, fCanvas, computed_plane_mode(fPicture, true),
              MarkRequest{this, x, y, colour, 2 * size, opacity, falloff}, true, changed);
}

void CSpatterBrush::PictureRenderPixel(float x, float y, CPixel colour, float opacity,
                                       CRect& changed) {
    SInt16 mode = computed_plane_mode(fPicture, true);
    // PixelTileProc writes one plane and has no branch for a separate water plane, so a wet target
    // is painted in the colour mode instead.
    if (mode == kTileKindWet) mode = kTileKindColour;
    walk_mark(this, fPicture, fCanvas, mode, MarkRequest{this, x, y, colour, 0, opacity, 0}, false,
              changed);
}

void CSpatterBrush::ParticleRect(picture* pic, float x, float y, float diameter, CRect& r) {
    SInt32 width, height;
    picture_size(pic, width, height);
    disc_rect(x, y, diameter / 2, width, height, r);
}

void CSpatterBrush::PixelRect(picture* pic, float x, float y, CRect& r) {
    SInt32 width, height;
    picture_size(pic, width, height);
    pixel_rect(x, y, width, height, r);
}

void CSpatterBrush::ParticleTileProc(contextinfo* context, tileinfo* tile) {
    const MarkRequest& request = *static_cast<MarkRequest*>(context->pen);
    draw_computed_tile(
        context, tile, request.brush->fCanvas, context->pen,
        [](void* data, ComputedTileTarget& m) {
            const MarkRequest& q = *static_cast<MarkRequest*>(data);
            // Moves the point from picture to tile coordinates. The particle is then clipped anew
            // to the tile's target, and its rectangle is ignored since walk_mark has already
            // recorded the area.
            const float x = q.x - m.h_org, y = q.y - m.v_org;
            CRect ignored;
            // The order of the tests matters: a byte plane comes first, then a wet tile, then a
            // tile that lists its changes, and last a plain 32-bit plane.
            if (m.bytes) {
                RenderParticle(m.bytes, x, y, q.colour, q.diameter, q.opacity, q.falloff, ignored,
                               m.offsetX, m.offsetY, m.selection);
            } else if (m.second) {
                // A wet tile takes the mark twice with the same shape: as dye in the primary plane
                // and as water in the second.
                RenderParticle(m.primary, false, true, false, x, y, q.colour, q.diameter, q.opacity,
                               q.falloff, ignored, m.offsetX, m.offsetY, m.selection);
                RenderParticle(m.second, false, false, true, x, y, q.colour, q.diameter, q.opacity,
                               q.falloff, ignored, m.offsetX, m.offsetY, m.selection);
            } else if (m.changes) {
                // Paints as the plain branch does but also reports each pixel with its earlier
                // value; done has to follow once the particle is complete.
                MarkChanges::Lister list(*m.changes);
                particle_into(m.primary, m.maskInTopByte, false, false, x, y, q.colour, q.diameter,
                              q.opacity, q.falloff, ignored, m.offsetX, m.offsetY, m.selection,
                              [&](SInt32 i, SInt32 j, UInt32 was, bool changed) {
                                  list.note(i, j, was, changed);
                              });
                list.done();
            } else {
                RenderParticle(m.primary, m.maskInTopByte, false, false, x, y, q.colour, q.diameter,
                               q.opacity, q.falloff, ignored, m.offsetX, m.offsetY, m.selection);
            }
        },
        true);
}

void CSpatterBrush::PixelTileProc(contextinfo* context, tileinfo* tile) {
    const MarkRequest& request = *static_cast<MarkRequest*>(context->pen);
    draw_computed_tile(context, tile, request.brush->fCanvas, context->pen,
                       [](void* data, ComputedTileTarget& m) {
                           const MarkRequest& q = *static_cast<MarkRequest*>(data);
                           const float x = q.x - m.h_org, y = q.y - m.v_org;
                           CRect ignored;
                           if (m.bytes)
                               RenderPixel(m.bytes, x, y, q.colour, q.opacity, ignored, m.offsetX,
                                           m.offsetY, m.selection);
                           else if (m.primary)
                               RenderPixel(m.primary, m.maskInTopByte, x, y, q.colour, q.opacity,
                                           ignored, m.offsetX, m.offsetY, m.selection);
                       });
}

void CSpatterBrush::RenderParticle(CPicture* target, bool maskInTopByte, bool dye, bool water,
                                   float x, float y, CPixel colour, float diameter, float opacity,
                                   SInt16 falloff, CRect& changed, SInt16 offsetX, SInt16 offsetY,
                                   picture* selection) {
    // The same painting as in the listing case, with a callback that does nothing.
    particle_into(target, maskInTopByte, dye, water, x, y, colour, diameter, opacity, falloff,
                  changed, offsetX, offsetY, selection, [](SInt32, SInt32, UInt32, bool) {});
}

void CSpatterBrush::RenderParticle(CMask8* target, float x, float y, CPixel colour, float diameter,
                                   float opacity, SInt16 falloff, CRect& changed, SInt16 offsetX,
                                   SInt16 offsetY, picture* selection) {
    particle_pixels(target->Width(), target->Height(), x, y, diameter, opacity, falloff, changed,
                    offsetX, offsetY, selection, [&](SInt32 i, SInt32 j, SInt32 coverage) {
                        UInt8& p = at(target, i, j);
                        // An 8-bit plane takes the low byte of the colour as its value.
                        p = NewBrushMaskMix(UInt8(colour.Get()), p, coverage);
                    });
}

void CSpatterBrush::RenderPixel(CPicture* target, bool maskInTopByte, float x, float y,
                                CPixel colour, float opacity, CRect& changed, SInt16 offsetX,
                                SInt16 offsetY, picture* selection) {
    one_pixel(target->Width(), target->Height(), x, y, opacity, changed, offsetX, offsetY,
              selection, [&](SInt32 i, SInt32 j, SInt32 coverage) {
                  UInt32& p = at(target, i, j);
                  // Dye and water are both off, so a pixel mark uses either the top-byte mask rule
                  // or the ordinary colour mix.
                  p = mark_mix(colour.Get(), p, coverage, maskInTopByte, false, false);
              });
}

void CSpatterBrush::RenderPixel(CMask8* target, float x, float y, CPixel colour, float opacity,
                                CRect& changed, SInt16 offsetX, SInt16 offsetY,
                                picture* selection) {
    one_pixel(target->Width(), target->Height(), x, y, opacity, changed, offsetX, offsetY,
              selection, [&](SInt32 i, SInt32 j, SInt32 coverage) {
                  UInt8& p = at(target, i, j);
                  p = NewBrushMaskMix(UInt8(colour.Get()), p, coverage);
              });
}
