/*
 * Shared base for the computed brushes: it turns tracked stroke points into floating-point data,
 * picks up paint from the canvas or clone source, and mixes colours for the rasterisers. Tracking
 * state and paint are largely 16.16 fixed point, so 65536 stands for one pixel, one full turn or a
 * full mix. A paint well starts in WellStrokeInitialize; WellPreprocess then pulls it towards the
 * brush colour and WellPostprocess pulls a colour towards the canvas, both scaled by
 * ExpressionFraction. Settings come from the engine's current brush definition and from pBSR, so
 * results depend on what those hold at the time of the call. Much of the document access goes
 * through the glbFunc table, and many of its entries are tested before use.
 */
#include "brushes/computed/CBrush.h"

#include <cmath>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/Mip/Mip.h"
#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/engine/CloneMapping.h"
#include "brushes/engine/output/PaintWells.h"
#include "brushes/engine/output/TransparencyCoding.h"
#include "core/CRandom.h"
#include "core/FixedMath.h"
#include "document/layers/Cruiser.h"

UInt8 cbrush_do_depth = 0;
UInt8 cbrush_do_color = 1;
// While non-zero, NewBrushMix treats its pixels as depth values instead of packed colours.
UInt8 override_depth = 0;

namespace {

constexpr float kTwoPi = 6.2831855f;

// A null picture or an absent hook gives false, so callers then take the path for an ordinary
// picture.
bool is_canvas(picture* pic) {
    return pic && glbFunc.picture_is_canvas && glbFunc.picture_is_canvas(pic);
}

cruiser* as_cruiser(picture* pic) { return reinterpret_cast<cruiser*>(pic); }

// One channel step of the rasterisers' mixes, rounded down.
inline SInt32 mix_channel(SInt32 s, SInt32 d, SInt64 t) {
    // Adding 32768, half of 65536, before the shift rounds to the nearest value: s=255, d=0,
    // t=32768 gives 8388608 >> 16 = 128, where plain truncation would give 127. The 64-bit product
    // keeps large t from overflowing.
    return d + SInt32((SInt64(s - d) * t + 32768) >> 16);
}

// Only the three colour bytes are mixed; the high byte of dst is carried over unchanged and that
// of src is ignored.
UInt32 mix_rgb(UInt32 src, UInt32 dst, SInt64 t) {
    const SInt32 r = mix_channel((src >> 16) & 0xFF, (dst >> 16) & 0xFF, t);
    const SInt32 g = mix_channel((src >> 8) & 0xFF, (dst >> 8) & 0xFF, t);
    const SInt32 bl = mix_channel(src & 0xFF, dst & 0xFF, t);
    return (dst & 0xFF000000) | (UInt32(r & 0xFF) << 16) | (UInt32(g & 0xFF) << 8) |
           UInt32(bl & 0xFF);
}

}  // namespace

CBrushGlobals::~CBrushGlobals() { delete random; }

// Can be called again: the previous generator is deleted before a new one is made, which needs
// random to be null or valid on the first call. The current pointer is only cleared, not deleted.
void CBrushGlobals::Init() {
    initialized = true;
    reserved = 0;
    color.Put(0);
    delete random;
    random = new CRandom;
    current = nullptr;
}

CBrush::CBrush(CBrushType type, CBrushGlobals* globals) : fType(type), fGlobals(globals) {}

bool CBrush::IsFlat() const { return fType == 1 || fType == 10 || fType == 15 || fType == 20; }
bool CBrush::IsBristleSpray() const { return fType == 7 || fType == 12 || fType == 17; }
// This range overlaps the two tests above: type 10 is also flat and type 12 is also a bristle
// spray, so the tests can't be used as exclusive cases.
bool CBrush::IsLiquidInkBristleBrush() const { return fType >= 9 && fType <= 12; }

// Leaves data untouched if the state, its point or the target is null. Bearing and rotation arrive
// as fractions of a turn and leave as radians; a tilt of 65536 becomes a quarter turn, about
// 1.571.
void CBrush::ConvertTrackingState(BrushTrackingState* state, CStrokeData* data) {
    if (!state || !state->pnt || !data) return;
    const BrushSavePnt& p = *state->pnt;
    data->x = p.h / 65536.0f;
    data->y = p.v / 65536.0f;
    const double pressure = p.pressure / 65536.0;
    data->pressure = float(pressure);
    // The cube flattens the response to light pressure: half pressure gives 0.125.
    data->pressure3 = float(pressure * pressure * pressure);
    data->bearing = p.bearing / 65536.0f * float(M_PI) * 2;
    data->rotation = p.rotation / 65536.0f * float(M_PI) * 2;
    picture* view = reinterpret_cast<picture*>(fCanvas ? fCanvas : *glbLumivar.main_buffer);
    const Fixed turn = view && glbFunc.get_canvas_rotation ? glbFunc.get_canvas_rotation(view) : 0;
    if (turn != 0) {
        // The canvas rotation is used directly as radians. A bearing of 1.571 on a canvas turned
        // by 3.142 becomes -1.571 and wraps to 4.712. The single correction is enough only while
        // both angles lie within one turn.
        const float r = turn / 65536.0f;
        for (float* a : {&data->bearing, &data->rotation}) {
            *a -= r;
            if (*a < 0) *a += kTwoPi;
            if (*a >= kTwoPi) *a -= kTwoPi;
        }
    }
    data->tilt = float(p.tilt / 65536.0 * 1.5707963267948966);
    data->wheel = p.wheel / 65536.0f;
}

void CBrush::Update(CRect& changed, bool strokeEnd) {
    // An empty rectangle would only cause a needless refresh. Coordinates are narrowed to 16 bits
    // below, so they must fit that range.
    if (changed.Null()) return;
    Rect r{SInt16(changed.top), SInt16(changed.left), SInt16(changed.bottom),
           SInt16(changed.right)};
    if (glbFunc.output_point_update) glbFunc.output_point_update(&r, 1, strokeEnd);
    if (glbFunc.zvtTouchCanvas) glbFunc.zvtTouchCanvas();
}

// Moves x and y in place to the next wrapped copy, so the caller must pass back the same counter
// and the coordinates left by the previous call. Starting from 0, eight calls return true; the
// ninth returns false and leaves the counter at 8. Without a usable pattern or picture size it
// returns false before moving anything.
bool CBrush::NextWrapAroundAlias(SInt16& counter, float& x, float& y, picture* pic) {
    SInt16 mode = 0, s = 0, height = 0, width = 0;
    if (!pic || !glbFunc.get_pattern || !glbFunc.get_pattern(pic, &mode, &s)) return false;
    if (mode < 1 || mode > 3 || counter < 0 || counter > 8) return false;
    if (glbFunc.zvtGetPictureSize(pic, &height, &width) != 0) return false;
    // Mode 1 is the unshifted grid, so the stored shift is ignored there.
    const float W = width, H = height, S = mode == 1 ? 0 : s;
    // Steps along the ring of eight neighbouring copies, then back to the point itself.
    static const SInt8 kSteps[9][2] = {{1, 0},  {0, 1},  {-1, 0}, {-1, 0}, {0, -1},
                                       {0, -1}, {1, 0},  {1, 0},  {-1, -1}};
    const float sx = kSteps[counter][0], sy = kSteps[counter][1];
    if (mode == 3) {
        // Columns are shifted: the ring is walked with the axes exchanged.
        x += sy * W;
        y += sx * H + sy * S;
    } else {
        // Rows are shifted: moving one row down also moves x by S. With W=100 and S=30, a step of
        // (0, 1) adds 30 to x and H to y.
        x += sx * W + sy * S;
        y += sy * H;
    }
    if (counter == 8) return false;
    ++counter;
    return true;
}

UInt32 CBrush::CloneSourceColor(picture* source, float x, float y) {
    SInt32 at[2] = {truncInt(double(x) * 65536.0), truncInt(double(y) * 65536.0)}, mapped[2];
    // Points in a picture that isn't the canvas are relative to its own origin, while the clone
    // mapping is given canvas coordinates, so the origin is added first, in 16.16.
    if (fPicture && !is_canvas(fPicture) && glbFunc.GetOrgX) {
        at[0] += glbFunc.GetOrgX(as_cruiser(fPicture)) * 65536;
        at[1] += glbFunc.GetOrgY(as_cruiser(fPicture)) * 65536;
    }
    map_clone_fixed(at, mapped);
    return is_canvas(source)
               ? glbFunc.pb_get_tmap_composited(reinterpret_cast<canvas*>(source), mapped[0],
                                                mapped[1])
               : glbFunc.pb_get_tmap(source, mapped[0], mapped[1]);
}

// Chooses the paint a well starts with. Clone sampling works on whole pixels, dropping the
// fraction of the point, while the ordinary canvas pickup keeps it. The given colour is the
// fallback when no source or sampler is available.
UInt32 CBrush::WellStrokeInitialize(BrushSavePnt* point, UInt32 color, bool fromSource,
                                    bool mapClone) {
    const BrushDefinition& b = engine_bdef();
    SInt16 h = SInt16(point->h >> 16), v = SInt16(point->v >> 16);
    if (fromSource) {
        picture* source = *glbLumivar.clone_source;
        if (!source) return color;
        if (fPicture && !is_canvas(fPicture) && glbFunc.GetOrgX) {
            h = SInt16(h + glbFunc.GetOrgX(as_cruiser(fPicture)));
            v = SInt16(v + glbFunc.GetOrgY(as_cruiser(fPicture)));
        }
        Point p{v, h};
        if (mapClone) p = map_clone_point(p);
        if (!glbFunc.load_pixel_composited || !glbFunc.load_pixel) return color;
        return is_canvas(source)
                   ? glbFunc.load_pixel_composited(reinterpret_cast<canvas*>(source), p.h, p.v)
                   : glbFunc.load_pixel(source, p.h, p.v);
    }
    // Without the document's samplers there is no canvas to take paint from.
    if (b.resat == 1.0f || !glbFunc.pb_get_cubic_tmap_alpha) return color;
    UInt32 sample = 0;
    const SInt16 kind = fMask && glbFunc.get_mask_kind ? glbFunc.get_mask_kind(fMask) : 0;
    if (kind >= 2 && kind <= 4) {
        if (!glbFunc.load_pixel_mask) return color;
        user_mask* channel = glbFunc.get_mask_channel ? glbFunc.get_mask_channel(fMask) : nullptr;
        // A mask channel has one value, which is taken from the high byte and copied into all
        // three colour bytes: 0x80 becomes 0x808080.
        sample = (glbFunc.load_pixel_mask(fPicture, channel, h, v) >> 24) * 0x010101u;
    } else {
        sample = glbFunc.pb_get_cubic_tmap_alpha(fPicture, point->h, point->v);
        if (pBSR->pick_up_underlying && (sample >> 24) != 0) {
            const SInt32 dh = glbFunc.GetOrgX ? glbFunc.GetOrgX(as_cruiser(fPicture)) : 0;
            const SInt32 dv = glbFunc.GetOrgY ? glbFunc.GetOrgY(as_cruiser(fPicture)) : 0;
            // The composite below the floater is read in canvas coordinates, hence the added
            // origin. The layer's own sample is then combined over it, and the result in below
            // replaces the sample.
            UInt32 below = glbFunc.pb_get_tmap_composited_below_floater(
                fCanvas, as_cruiser(fPicture), point->h + dh * 65536, point->v + dv * 65536);
            glbFunc.pixel_combine(reinterpret_cast<layer*>(fPicture), &below, &sample);
            sample = below;
        } else if (pBSR->write_transparency) {
            sample = TransparencyMaskColor(sample);
        }
    }
    // resat weighs the brush colour: 0 keeps the canvas sample as it is, and larger values move it
    // towards the given colour.
    return b.resat == 0.0f ? sample : mix_colors_float(sample, color, b.resat);
}

UInt32 CBrush::WellPreprocess(UInt32 brushColor, UInt32 wellColor, float resat,
                              BrushTrackingState* state) {
    if (resat == 1.0f) return brushColor;
    float t = resat * ExpressionFraction(CBrushParameter::kResaturation, state);
    // Written as a negated test so that a NaN also ends up as 0.
    if (!(t > 0)) t = 0;
    if (t > 1) t = 1;
    return mix_colors_float(wellColor, brushColor, t);
}

UInt32 CBrush::WellPostprocess(UInt32 color, UInt32 canvasColor, BrushTrackingState* state) {
    const BrushDefinition& b = engine_bdef();
    // With no bleed the expression isn't evaluated at all.
    if (b.bleed == 0.0f) return color;
    const float t = ExpressionFraction(CBrushParameter::kBleed, state) * b.bleed;
    return t == 0.0f ? color : mix_colors_float(color, canvasColor, t);
}

// Stores the depth twice, in 16.16 and in 8.8: a depth of 0.5 with a fraction of 0.5 gives 16384
// and 64. The level must stay below 128 to fit the signed 8.8 field, which NewBrushMix reads.
void set_depth_level(BrushTrackingState* state) {
    const SInt32 depth = SInt32(engine_bdef().depth * 65536 + 0.5f);
    const double f = ExpressionFraction(CBrushParameter::kDepth, state) * 65536.0;
    pBSR->depth = SInt32(f * depth / 65536.0);
    pBSR->depth_8_8 = SInt16(UInt32(pBSR->depth) >> 8);
}

float ExpressionFraction(CBrushParameter parameter, BrushTrackingState* state) {
    const BrushDefinition& b = engine_bdef();
    struct Row {
        BrushAnimators animator;
        UInt32 invert;
        float direction;
        BrushController control;
    };
    // Rows are picked by the parameter's integer value, so their order must follow the
    // CBrushParameter enum; a new parameter needs its row at the matching position. The table is
    // rebuilt on each call because it copies the current brush settings.
    const Row rows[] = {
        {b.radius_animator, kInvertSize, b.direction_size, kControlSize},
        {b.angle_animator, kInvertAngle, b.direction_angle, kControlAngle},
        {b.feature_size_animator, 0x4000, b.direction_feature, 4},
        {b.jitter_animator, kInvertJitter, b.direction_jitter, kControlJitter},
        {b.opacity_animator, kInvertOpacity, b.direction_opacity, kControlOpacity},
        {b.bleed_animator, kInvertBleed, b.direction_bleed, kControlBleed},
        {b.resat_animator, kInvertResaturation, b.direction_resaturation, kControlResaturation},
        {b.depth_animator, kInvertDepth, b.direction_depth, kControlDepth},
        {b.volume_animator, 0x100000, b.direction_volume, 16},
    };
    const Row& r = rows[int(parameter)];
    return get_animation_fraction(r.animator, (b.behavior_flags & r.invert) != 0, r.direction,
                                  kTreatProjection, state, r.control) /
           65536.0f;
}

UInt32 TransparencyMaskColor(UInt32 pixel) {
    if (!gTransparencyCoding) return pixel;
    short t, r, g, bl;
    gTransparencyCoding->decode(pixel, t, r, g, bl);
    return UInt32(r & 0xFF) << 16 | UInt32(g & 0xFF) << 8 | UInt32(bl & 0xFF);
}

// The hook is driven by selectors in a fixed order: 2 decides whether the colour changes at all, 1
// whether selector 3 gets HSV instead of RGB. HSV results are converted back before returning.
UInt32 GetRandomColor(UInt32 color) {
    BrushColorModifyProc proc = glbLumivar.colormodifyproc ? *glbLumivar.colormodifyproc : nullptr;
    if (!proc || !proc(2, nullptr, &color)) return color;
    if (proc(1, nullptr, &color)) {
        UInt32 hsv = rgb2hsv(color);
        proc(3, nullptr, &hsv);
        return hsv2rgb(hsv);
    }
    proc(3, nullptr, &color);
    return color;
}

bool PatternAvailable() { return glbLumivar.clone_source && *glbLumivar.clone_source; }

// Takes v before u: v scales with the height and u with the width, so 1.0 spans the whole source.
// Returns 0 when there is no source or its size can't be read.
UInt32 PatternLookup(float v, float u) {
    picture* source = PatternAvailable() ? *glbLumivar.clone_source : nullptr;
    SInt16 height = 0, width = 0;
    if (!source || glbFunc.zvtGetPictureSize(source, &height, &width) != 0) return 0;
    const SInt32 x = DoubleToFixed(width * u), y = DoubleToFixed(height * v);
    return is_canvas(source)
               ? glbFunc.pb_get_tmap_composited(reinterpret_cast<canvas*>(source), x, y)
               : glbFunc.pb_get_tmap_alpha(source, x, y);
}

UInt32 PatternLookup(float v, float u, float level) {
    picture* source = PatternAvailable() ? *glbLumivar.clone_source : nullptr;
    if (!source) return 0;
    Mip* mip = source->mip;
    SInt16 height = 0, width = 0;
    // The mip level is passed in 16.16, rounded. Without built levels the lookup falls back to the
    // plain version, which ignores level.
    if (mip && mip->LevelCount() > 0 && glbFunc.zvtGetPictureSize(source, &height, &width) == 0)
        return mip->MipSample(DoubleToFixed(width * u), DoubleToFixed(height * v),
                              long(level * 65536 + 0.5f), 0);
    return PatternLookup(v, u);
}

// Mixes src into dst by amount, where 65536 is full coverage. Depth comes first, then coded
// transparency, then plain colour, and the first mode that applies returns.
UInt32 NewBrushMix(UInt32 src, UInt32 dst, SInt32 amount) {
    const BrushDefinition& b = engine_bdef();
    if (override_depth) {
        if (amount == 0) return dst;
        SInt32 d = SInt32(dst);
        const SInt32 s = SInt32(src);
        const SInt32 t = b.dab_type;
        const bool smooths = t == 5 || t == 6 || t == 7 || t == 8 || t == 11 || t == 24 || t == 25;
        if (smooths && pBSR->smoothing > 0) {
            // Smoothing first pulls the existing depth towards src; the brush's own depth step is
            // applied to that result.
            d += SInt32((SInt64(pBSR->smoothing_8_8) * ((SInt64(s - d) * amount) >> 16)) >> 8);
        }
        // A shift of 15 rather than 16 doubles the step: depth_8_8 of 64 at full amount gives 128.
        // The result is clamped to 0..65535 afterwards.
        const SInt32 step = SInt32((SInt64(pBSR->depth_8_8) * amount) >> 15);
        d = (b.z_drawing_mask & 8) ? d - step : d + step;
        return UInt32(d < 0 ? 0 : d > 65535 ? 65535 : d);
    }
    if (pBSR->write_transparency && gTransparencyCoding) {
        short t, r, g, bl;
        // Scales the amount to a byte without overflowing it: 65536 gives 65280 >> 8 = 255. When
        // load reports false, the pixel stays as it was.
        if (!gTransparencyCoding->load(dst, (amount - (amount >> 8)) >> 8, t, r, g, bl)) return dst;
        const SInt32 nr = mix_channel((src >> 16) & 0xFF, r, amount);
        const SInt32 ng = mix_channel((src >> 8) & 0xFF, g, amount);
        const SInt32 nb = mix_channel(src & 0xFF, bl, amount);
        UInt32 out = dst;
        gTransparencyCoding->store(&out, t, nr, ng, nb);
        return out;
    }
    SInt64 t = amount;
    if (pBSR->mask_mode == 2 || pBSR->mask_mode == 3) {
        const SInt64 alpha = pBSR->mask_mode == 2 ? dst >> 24 : 255 - (dst >> 24);
        const SInt64 a = amount * alpha;
        // Approximates a division by 255 with shifts. Alpha 255 turns 65536 into 65535, which
        // mix_channel still rounds to the full colour; alpha 0 leaves dst unchanged.
        t = (a + (a >> 8)) >> 8;
    }
    return mix_rgb(src, dst, t);
}

UInt8 NewBrushMaskMix(UInt8 src, UInt8 dst, SInt32 amount) {
    return UInt8(mix_channel(src, dst, amount));
}

