/*
 * Builds a brush head out of many small bristles and paints every bristle as its own line. Init
 * reads a pattern of speckle points, DoSetUp repeats it across the brush disc to make the
 * bristles, and SetUpStroke creates the line drawer. PaintVector then places the bristles for the
 * pen state before it loads them with colour at the first point or draws their lines at later
 * ones. Between steps a bristle carries its previous position, colour, well and line state. The
 * spray and the knife replace the placing, and the knife also the layout; EndStroke rebuilds the
 * bristles and drops the line drawer.
 */
#include "brushes/computed/CBristleBrush.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "brushes/BrushDefinition.h"
#include "brushes/computed/CVector3D.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/output/PaintWells.h"
#include "brushes/engine/pen/DabShapes.h"
#include "brushes/wet/LiquidInkLayer.h"
#include "core/CRandom.h"
#include "core/FixedMath.h"
#include "core/SMMemory.h"
#include "core/resources/KVResource.h"
#include "document/layers/Cruiser.h"

namespace {

// DoSetUp shrinks the disc, in pattern units, when its estimate exceeds this number.
constexpr SInt32 kMaximumBristles = 10000;
constexpr SInt16 kOutOfMemoryAlert = 11;

SInt32 fixed(float v) { return truncInt(double(v) * 65536.0); }

// The size fraction of the brush at a state, from min-radius-fraction to 1.
float size_scale(BrushTrackingState* state) {
    const BrushDefinition& b = engine_bdef();
    // With a minimum of 0.25 and a size expression of 0.5 this gives 0.625.
    return b.min_radius_fraction +
           (1 - b.min_radius_fraction) * ExpressionFraction(CBrushParameter::kSize, state);
}

// A state whose point is the state's own moved to (x, y).
struct MovedState {
    // state.pnt points at this member, so the object must outlive each use of the state, and a
    // copy of it would still point into the original.
    BrushSavePnt point;
    BrushTrackingState state;
    MovedState(BrushTrackingState* from, float x, float y) {
        point = from && from->pnt ? *from->pnt : BrushSavePnt{};
        point.h = fixed(x);
        point.v = fixed(y);
        // The whole state is copied first and its pointer replaced after; the other way round the
        // copy would bring back the caller's point.
        state = from ? *from : BrushTrackingState{};
        state.pnt = &point;
    }
};

}  // namespace

// Keeps both random generators for the length of a scope. The destructor puts them back, so the
// numbers drawn while bristles are built do not shift the sequence that other code sees.
CRandomStates::CRandomStates(CBrushGlobals* globals)
    : fGlobals(globals),
      fBrushSeed(globals && globals->random ? globals->random->GetSeed() : 0),
      fSeed(seed),
      fGoing(random_going) {}

CRandomStates::~CRandomStates() {
    if (fGlobals && fGlobals->random) fGlobals->random->SetSeed(fBrushSeed);
    seed = fSeed;
    random_going = fGoing;
}

namespace {

// Constructs, then loads what the brush needs; null when that fails.
template <class Brush>
CBrush* create_loaded(CBrushType type, CBrushGlobals* globals) {
    auto* brush = new (std::nothrow) Brush(type, globals);
    if (brush && !brush->Init()) {
        delete brush;
        return nullptr;
    }
    return brush;
}

}  // namespace

CBrush* CBristleBrush::Create(CBrushType type, CBrushGlobals* globals) {
    return create_loaded<CBristleBrush>(type, globals);
}

CBrush* CSprayBrush::Create(CBrushType type, CBrushGlobals* globals) {
    return create_loaded<CSprayBrush>(type, globals);
}

CBrush* CKnifeBrush::Create(CBrushType type, CBrushGlobals* globals) {
    return create_loaded<CKnifeBrush>(type, globals);
}

CBristleBrush::CBristleBrush(CBrushType type, CBrushGlobals* globals) : CBrush(type, globals) {
    fSpeckles.Init();
    fSpeckles.mean_speckle_size = 0;
    fSpeckles.sqrt_count = 0;
}

CBristleBrush::~CBristleBrush() {
    // The speckles come from SMmalloc and the two arrays from new[], so each goes back through its
    // own counterpart.
    if (fSpeckles.speckles) SMmfree(reinterpret_cast<char*>(fSpeckles.speckles));
    delete[] fSpeckles.bristles;
    delete[] fSpeckles.vectorization;
    fSpeckles.Init();
    delete fLine;
    CDeformableBristleBrush::TerminateDeformableMedia();
}

// Loads the speckle pattern, and on failure leaves fSpeckles empty and returns false, on which
// create_loaded deletes the brush.
bool CBristleBrush::Init() {
    fSpeckles.Init();
    TKVResource* res = get_application_resource(kSpeckleResourceType, kSpeckleResourceID);
    if (!res) return false;
    const SInt16 n = speckle_record_count(res->GetData(), res->GetSize());
    if (n > 0)
        fSpeckles.speckles =
            reinterpret_cast<TSpeckleDef::Speckle*>(SMmalloc(long(n) * sizeof(TSpeckleDef::Speckle)));
    // A record count of zero or less also ends here, since nothing was allocated; the divisions by
    // n below therefore never see zero.
    if (!fSpeckles.speckles) {
        res->ReleaseResource();
        fSpeckles.Init();
        return false;
    }
    double sum = 0;
    for (SInt32 i = 0; i < n; ++i) {
        const SpeckleRecord r = speckle_record(res->GetData(), i);
        fSpeckles.speckles[i] = {float(r.x), float(r.y)};
        // The mean is taken over square roots: sizes 4 and 16 give (2 + 4) / 2 = 3.
        sum += std::sqrt(r.size);
    }
    res->ReleaseResource();
    fSpeckles.speckle_count = n;
    fSpeckles.mean_speckle_size = float(sum / n);
    fSpeckles.sqrt_count = std::sqrt(float(n));
    return true;
}

// Either both arrays exist and bristle_count matches them, or both are null and the count is 0, so
// loops up to bristle_count stay in bounds. The count must not be negative, because it is
// converted to size_t.
bool CBristleBrush::AllocateBristles(SInt32 count) {
    delete[] fSpeckles.bristles;
    delete[] fSpeckles.vectorization;
    fSpeckles.bristles = nullptr;
    fSpeckles.vectorization = nullptr;
    fSpeckles.bristle_count = 0;
    if (glbFunc.RIP_memory_prep)
        glbFunc.RIP_memory_prep(UInt64(count) * (sizeof(TBristlePoint) + sizeof(TVectorizationState)));
    // The trailing parentheses set every bristle to zero; fields that the set-up leaves out, such
    // as the offsets of a lone bristle, rely on this.
    fSpeckles.bristles = new (std::nothrow) TBristlePoint[size_t(count)]();
    fSpeckles.vectorization = new (std::nothrow) TVectorizationState[size_t(count)]();
    if (!fSpeckles.bristles || !fSpeckles.vectorization) {
        delete[] fSpeckles.bristles;
        delete[] fSpeckles.vectorization;
        fSpeckles.bristles = nullptr;
        fSpeckles.vectorization = nullptr;
        return false;
    }
    fSpeckles.bristle_count = count;
    return true;
}

void CBristleBrush::LoadNewBristle(TBristlePoint& b, float weightBase) {
    const BrushDefinition& d = engine_bdef();
    // A base of 1 gives weights from 0.5 to 1, while a bristle near the rim with a base of 0.2 can
    // drop to 0 and stay invisible.
    b.weight = std::max(0.0f, weightBase - 0.5f * fGlobals->random->URandom());
    b.base_color.Put(GetRandomColor(*glbLumivar.fore_rgb_color));
    b.color = b.base_color;
    const float v = d.bristle_random_volume, z = d.bristle_random_size;
    // A random volume of 0.4 gives factors from 0.6 to 1. The size factor works the same way but
    // never falls below 0.1.
    b.volume_factor = 1 - v + v * urand();
    b.size_factor = std::max(0.1f, 1 - z + z * urand());
    b.contact = 1.0f;
}

void CBristleBrush::SetUp() {
    // The bristles must exist before the deformable media is initialised from them.
    DoSetUp();
    if (!use_deformable_brush()) return;
    const BrushDefinition& b = engine_bdef();
    CDeformableBristleBrush::InitializeDeformableMedia(
        fSpeckles, b.dab_type, b.oil_profile, b.dm_fanness, b.dm_roundness, b.dm_profile,
        b.dm_length, b.dm_rigidity, b.dm_friction, b.dm_height_min);
}

void CBristleBrush::DoSetUp() {
    const SInt32 n = fSpeckles.speckle_count;
    if (!fSpeckles.speckles || n <= 0) return;
    // Choosing a brush must not disturb the random sequence, so both generators are restored when
    // this method returns.
    CRandomStates keep(fGlobals);
    const BrushDefinition& d = engine_bdef();
    float f = d.feature_size;
    if (d.use_feature_map) {
        // Feature size follows the radius linearly. With radii 10 to 30 mapped to features 2 to 6,
        // radius 20 gives 4; a smaller radius than 10 stays at 2, and a larger one than 30 goes
        // beyond 6.
        const float k = d.max_feature_rad > d.min_feature_rad
                            ? (d.radius - d.min_feature_rad) / (d.max_feature_rad - d.min_feature_rad)
                            : 0.0f;
        f = std::max(d.min_feature_map, d.min_feature_map + k * (d.max_feature_map - d.min_feature_map));
    }
    // A feature size of zero would make the division by f below meaningless.
    if (f == 0) f = 0.1f;
    // From here on f is the width in pixels of one copy of the speckle pattern.
    f /= fSpeckles.mean_speckle_size;
    const float r = d.radius;
    // e is the disc's radius counted in pattern copies and g its square, so pi * g * n estimates
    // the number of bristles.
    float e = r / f, g = e * e, h;
    if (double(g) * M_PI * n + 0.5 < kMaximumBristles + 1.0) {
        h = 1 / r;
    } else {
        // Solves the same estimate for the maximum. With n = 100 and e = 10 it would be about
        // 31416 bristles, so g drops from 100 to about 31.8.
        g = float(kMaximumBristles / (M_PI * n));
        e = std::sqrt(g);
        h = 1 / (f * e);
    }
    // The middle copy reaches half a unit from the centre, so e = 1.7 needs two more copies on
    // each side, five by five in all.
    const SInt32 l = std::max<SInt32>(0, trueceiling(e - 0.5f));
    const auto for_each_inside = [&](auto&& visit) {
        for (SInt32 cy = -l; cy <= l; ++cy)
            for (SInt32 cx = -l; cx <= l; ++cx)
                for (SInt32 i = 0; i < n; ++i) {
                    const float b = fSpeckles.speckles[i].x - 0.5f + cx;
                    const float c = fSpeckles.speckles[i].y - 0.5f + cy;
                    // Only points strictly inside the disc are visited, and a visitor that returns
                    // false ends all three loops at once.
                    if (b * b + c * c < g && !visit(b, c)) return;
                }
    };
    SInt32 count = 0;
    // The first pass only counts, so the arrays can be allocated in one go; the second walks the
    // same points in the same order and fills them.
    for_each_inside([&](float, float) { return ++count < kMaximumBristles * 4; });
    const bool inside = count > 0;
    // A disc so small that no speckle falls inside still gets one bristle at its centre, so the
    // brush can paint.
    if (!AllocateBristles(std::max<SInt32>(1, count))) return;
    const bool spray = IsBristleSpray() && !use_deformable_brush();
    SInt32 made = 0;
    if (inside) {
        for_each_inside([&](float b, float c) {
            TBristlePoint& p = fSpeckles.bristles[made];
            const float dist = std::sqrt((b * b + c * c) / g);
            // The weight base is full out to 0.8 of the radius and then falls linearly to the rim:
            // a distance of 0.9 gives 0.5.
            const float s = std::min(1.0f, (1 - dist) * 5);
            p.offset_x = b * f;
            p.offset_y = c * f;
            if (spray) {
                // For a spray h brings the offsets to a disc of radius 1, which its
                // ComputeBristles scales by the spread of the cone.
                p.offset_x *= h;
                p.offset_y *= h;
            }
            p.disc_x = e > 1e-6f ? b / e : 0;
            p.disc_y = e > 1e-6f ? c / e : 0;
            p.radial = dist;
            LoadNewBristle(p, s);
            return ++made < count;
        });
    } else {
        LoadNewBristle(fSpeckles.bristles[0], 1.0f);
    }
}

void CBristleBrush::SetUpStroke(picture* target, canvas* doc, mask_entry* mask) {
    fPicture = target;
    fCanvas = doc;
    fMask = mask;
    // A stroke that never reached EndStroke may have left its line drawer behind.
    delete fLine;
    fLine = new (std::nothrow) CAntiAliasedLine;
    SInt16 height = 0, width = 0;
    if (target) glbFunc.zvtGetPictureSize(target, &height, &width);
    CRect all(0, 0, height, width);
    if (fLine) fLine->SetContext(target, doc, mask, all);
    // A liquid-ink bristle brush paints only into a liquid-ink layer, which takes its bristles'
    // segments as metaballs.
    fLiquidInkLayer = nullptr;
    // The canvas test comes before the casts, because only a picture other than the canvas is
    // treated as a cruiser here.
    if (IsLiquidInkBristleBrush() && target &&
        !(glbFunc.picture_is_canvas && glbFunc.picture_is_canvas(target)) &&
        static_cast<cruiser*>(target)->kind == kCruiserLiquidInk)
        fLiquidInkLayer = dynamic_cast<liquid_ink_layer*>(static_cast<cruiser*>(target));
    // The alert does not stop the stroke; PaintVector tests the same pointers and then paints
    // nothing.
    if (!fSpeckles.bristles || !fSpeckles.vectorization || !fLine)
        if (glbFunc.stop_alert) glbFunc.stop_alert(kOutOfMemoryAlert);
    // Opacity goes out in 16.16: 0.5 becomes 32768.
    set_brush_state_opacity(SInt32(engine_bdef().opacity * 65536 + 0.5f));
}

void CBristleBrush::PaintVector(BrushTrackingState* previous, BrushTrackingState* current,
                                bool first, bool sampleOnly, bool modifier) {
    if (!fSpeckles.bristles || !fSpeckles.vectorization || !fLine || !current) return;
    CRect changed;
    changed.Nullify();
    // Everything below reads the bristles' current positions, so they are computed first.
    ComputeBristles(previous, current, modifier);
    const bool deformable = use_deformable_brush();
    if (first) {
        if (deformable) {
            DeformableMediaFirstPoint(fSpeckles, current);
        } else {
            PlainFirstPoint(current);
            PaintFirstPoint(previous, current);
        }
    } else if (deformable) {
        DeformableMediaNextPoint(fSpeckles, previous, current, sampleOnly, changed);
    } else {
        PlainNextPoint();
        PaintNextPoint(previous, current, sampleOnly, changed);
    }
    Update(changed, false);
}

void CBristleBrush::EndStroke(CRect& changed) {
    // A stroke of one click paints its dab at its end: what it changed is shown and saved.
    if (use_deformable_brush()) {
        DeformableMediaEndStroke(fSpeckles, changed);
        Update(changed, false);
        CDeformableBristleBrush::UpdateDeformableMedia(fSpeckles, nullptr, false);
    } else if (fLine) {
        PlainEndStroke(changed);
        Update(changed, false);
    }
    // Mixer charging multiplies the weights and painting changes the colours, so the bristles are
    // built anew; otherwise the weights could sink from stroke to stroke.
    SetUp();
    changed.Nullify();
    delete fLine;
    fLine = nullptr;
}

void CBristleBrush::ComputeBristles(BrushTrackingState*, BrushTrackingState* current, bool) {
    if (!current || !fSpeckles.bristles) return;
    const BrushDefinition& d = engine_bdef();
    CStrokeData s;
    ConvertTrackingState(current, &s);
    const bool turned = d.angle_animator != kAnimatorNone;
    float c = 1, dd = 0;
    if (turned) {
        // The half turn makes angle 0 agree with the branch for no animator: c is -1 and dd is 0,
        // which gives s.x - o and s.y + q.
        const double theta =
            ExpressionFraction(CBrushParameter::kAngle, current) * 6.28318530717959 + M_PI;
        c = float(std::cos(theta));
        dd = float(-std::sin(theta));
    }
    const float m = size_scale(current);
    for (SInt32 i = 0; i < fSpeckles.bristle_count; ++i) {
        TBristlePoint& b = fSpeckles.bristles[i];
        // A flat brush keeps its x extent at the minimum fraction while y follows the size, so
        // pressure changes only one axis.
        const float o = b.offset_x * (IsFlat() ? d.min_radius_fraction : m);
        const float q = b.offset_y * m;
        if (turned) {
            b.cur_x = s.x + o * c + q * dd;
            b.cur_y = s.y + o * dd - q * c;
        } else {
            b.cur_x = s.x - o;
            b.cur_y = s.y + q;
        }
    }
}

void CBristleBrush::LoadBristle(TBristlePoint& b, TVectorizationState& v,
                                BrushTrackingState* current, bool fromMixer) {
    const BrushDefinition& d = engine_bdef();
    // The well is read under the bristle itself and not under the pen.
    MovedState moved(current, b.cur_x, b.cur_y);
    const BrushSavePnt& p = moved.point;
    if (IsLiquidInkBristleBrush()) {
        // Liquid ink needs only the start of its segment here, with pen values as fractions and
        // the bristle's own radius, so no well or line state is loaded.
        v = {b.cur_x,          b.cur_y,          p.pressure / 65536.0f, p.tilt / 65536.0f,
             p.bearing / 65536.0f, p.wheel / 65536.0f,
             size_scale(&moved.state) * d.radius * b.size_factor * d.advance};
        return;
    }
    if (fromMixer && glbFunc.ChargeWellFromMixer && glbFunc.MixerWellColor &&
        glbFunc.ChargeWellFromMixer()) {
        const UInt32 m = glbFunc.MixerWellColor(b.disc_x, b.disc_y);
        b.base_color.Put(m & 0x00FFFFFF);
        // The top byte of the mixer colour thins the bristle: 128 leaves about half of its weight.
        b.weight *= float(m >> 24) / 255.0f;
    }
    const UInt32 w = WellStrokeInitialize(&moved.point, b.base_color.Get(), d.clone_sample, false);
    // A cloning bristle takes the sampled colour as its own; any other keeps its base colour and
    // puts the sample in its well and current colour.
    if (d.clone_sample) {
        b.base_color.Put(GetRandomColor(w));
        b.well_color = b.color = b.base_color;
    } else {
        b.well_color.Put(w);
        b.color.Put(w);
    }
    if (cbrush_do_depth && glbFunc.pb_get_tmap_dd)
        b.depth.Put(glbFunc.pb_get_tmap_dd(fPicture, p.h, p.v));
    b.has_line_state = 0;
}

void CBristleBrush::LoadBristles(BrushTrackingState* current, bool fromMixer) {
    for (SInt32 i = 0; i < fSpeckles.bristle_count; ++i) {
        TBristlePoint& b = fSpeckles.bristles[i];
        LoadBristle(b, fSpeckles.vectorization[i], current, fromMixer);
        // The first line drawn after loading starts where the bristle was loaded.
        b.prev_x = b.cur_x;
        b.prev_y = b.cur_y;
    }
}

void CBristleBrush::PaintFirstPoint(BrushTrackingState*, BrushTrackingState* current) {
    LoadBristles(current, true);
}

UInt32 CBristleBrush::SamplePicture(float x, float y) {
    if (!glbFunc.pb_get_cubic_tmap_alpha) return 0;
    UInt32 s = glbFunc.pb_get_cubic_tmap_alpha(fPicture, fixed(x), fixed(y));
    // With nothing of the layer at this point the blending with the layers below is skipped. The
    // layer's origin is in whole pixels and is multiplied by 65536 to match the 16.16 position.
    if (pBSR->pick_up_underlying && (s >> 24) != 0) {
        cruiser* c = static_cast<cruiser*>(fPicture);
        const SInt32 dh = glbFunc.GetOrgX ? glbFunc.GetOrgX(c) : 0;
        const SInt32 dv = glbFunc.GetOrgY ? glbFunc.GetOrgY(c) : 0;
        UInt32 below = glbFunc.pb_get_tmap_composited_below_floater(
            fCanvas, c, fixed(x) + dh * 65536, fixed(y) + dv * 65536);
        glbFunc.pixel_combine(reinterpret_cast<layer*>(fPicture), &below, &s);
        return below;
    }
    return pBSR->write_transparency ? TransparencyMaskColor(s) : s;
}

void CBristleBrush::PaintNextPoint(BrushTrackingState* previous, BrushTrackingState* current,
                                   bool sampleOnly, CRect& changed) {
    if (!fLine) return;
    const BrushDefinition& d = engine_bdef();
    const bool segmented =
        glbFunc.get_draw_style_brush_value && glbFunc.get_draw_style_brush_value() != 0;
    // Damping 1 would pin the bristles to their previous positions, so it is lowered to 0.99.
    const float k = d.damping == 1.0f ? 0.99f : d.damping;
    const bool deformable = use_deformable_brush();
    const float jitter = d.jitter > 0 ? size_scale(current) * d.radius *
                                            ExpressionFraction(CBrushParameter::kJitter, current) *
                                            d.jitter
                                      : 0;
    // The line runs from the previous state's opacity to the current one, so a change of pressure
    // shows as a gradient and not as a step.
    const float opacity0 = ExpressionFraction(CBrushParameter::kOpacity, previous);
    const float opacity1 = ExpressionFraction(CBrushParameter::kOpacity, current);
    picture* source = *glbLumivar.clone_source;
    for (SInt32 i = 0; i < fSpeckles.bristle_count; ++i) {
        TBristlePoint& b = fSpeckles.bristles[i];
        MoveBristle(b, segmented, k, d.jitter > 0, jitter);
        const float o = d.opacity * b.weight;
        float a0 = o * opacity0, a1 = o * opacity1;
        if (deformable) {
            a0 *= b.contact;
            a1 *= b.contact;
        }
        CRect segment;
        segment.Nullify();
        if (IsLiquidInkBristleBrush()) {
            if (fLiquidInkLayer) {
                MovedState moved(current, b.cur_x, b.cur_y);
                UInt32 ink = b.base_color.Get();
                if (d.clone_sample && source)
                    ink = GetRandomColor(CloneSourceColor(source, b.cur_x, b.cur_y));
                Rect r;
                fLiquidInkLayer->RenderLiquidInkVector(&fSpeckles.vectorization[i], &moved.state,
                                                       &b, ink, fGlobals ? fGlobals->random : nullptr,
                                                       r);
                if (r.bottom > r.top && r.right > r.left)
                    changed.Add(CRect(r.top, r.left, r.bottom, r.right));
            }
            // The early continue skips the update at the end of the loop, so the previous position
            // is moved here as well.
            b.prev_x = b.cur_x;
            b.prev_y = b.cur_y;
            continue;
        }
        // Reads the canvas along the bristle's path before the bristle paints over it. When the
        // line call reports failure, a single sample at the end point stands in.
        CPixel pickup{0};
        fLine->SetLineState(nullptr);
        fLine->SetColor(&pickup);
        if (!fLine->PictureLineTo(b.prev_x, b.prev_y, a0, CPixel{0}, b.cur_x, b.cur_y, a1,
                                  CPixel{0}, segment, true))
            pickup.Put(SamplePicture(b.cur_x, b.cur_y));
        const CPixel depth = PickUpDepth(b, a0, a1, current, segment);
        UInt32 from_source = b.base_color.Get();
        if (d.clone_sample && source) {
            from_source = GetRandomColor(CloneSourceColor(source, b.cur_x, b.cur_y));
        }
        // The old colour is kept for the start of the line, which meets the end of the line
        // before.
        const CPixel c0 = b.color;
        b.color.Put(WellPreprocess(from_source, b.well_color.Get(), d.resat, current));
        DrawBristleLines(b, a0, a1, c0, depth, current, sampleOnly, segment);
        // The well takes in the picked-up canvas colour only after the line is drawn, so it
        // affects the next step and not this one.
        b.well_color.Put(WellPostprocess(b.color.Get(), pickup.Get(), current));
        // DrawBristleLines needs the old depth as its start value, so the new one is stored after
        // it.
        if (cbrush_do_depth) b.depth = depth;
        if (!segment.Null()) changed.Add(segment);
        b.prev_x = b.cur_x;
        b.prev_y = b.cur_y;
    }
    // The ink's pixels follow its planes at every point update.
    if (fLiquidInkLayer && !changed.Null())
        fLiquidInkLayer->m2d_draw_R(changed.top, changed.left, changed.bottom, changed.right);
}

void CBristleBrush::BeforeClickDab() {
    // Each bristle's line of the click spans the pixel it stands on.
    for (SInt32 i = 0; fSpeckles.bristles && i < fSpeckles.bristle_count; ++i) {
        TBristlePoint& b = fSpeckles.bristles[i];
        // prev_x must be taken before cur_x moves: a bristle at 10 gets a line from 9.5 to 10.5,
        // where equal ends would give it no length.
        b.prev_x = b.cur_x - 0.5f;
        b.cur_x += 0.5f;
    }
}

void CBristleBrush::MoveBristle(TBristlePoint& b, bool segmented, float damping, bool jittered,
                                float jitter) {
    if (!segmented) {
        // Pulls the bristle back towards its last position: from 10 to 20 with damping 0.25 it
        // lands at 17.5. A nonzero draw style skips this, so bristles keep their computed places.
        b.cur_x += (b.prev_x - b.cur_x) * damping;
        b.cur_y += (b.prev_y - b.cur_y) * damping;
    }
    if (jittered) {
        // A jitter of 4 moves the bristle by up to 2 pixels either way on each axis.
        b.cur_x += (fGlobals->random->URandom() - 0.5f) * jitter;
        b.cur_y += (fGlobals->random->URandom() - 0.5f) * jitter;
    }
}

// Reads the depth under the bristle's path with a line that only samples. Without depth painting
// the starting value is returned and nothing is read.
CPixel CBristleBrush::PickUpDepth(TBristlePoint& b, float a0, float a1,
                                  BrushTrackingState* current, CRect& segment) {
    CPixel depth{32768};
    if (!cbrush_do_depth) return depth;
    set_depth_level(current);
    fLine->SetColor(&depth);
    // This flag is global, so it is raised only around the depth line and cleared before any
    // colour line is drawn.
    override_depth = 1;
    fLine->PictureLineTo(b.prev_x, b.prev_y, a0, CPixel{0}, b.cur_x, b.cur_y, a1, CPixel{0},
                         segment, true);
    override_depth = 0;
    return depth;
}

void CBristleBrush::DrawBristleLines(TBristlePoint& b, float a0, float a1, CPixel c0,
                                     CPixel depth, BrushTrackingState* current, bool sampleOnly,
                                     CRect& segment) {
    // The colour and the depth line both join the bristle's previous line, so the stored state is
    // replaced only after both are drawn.
    if (cbrush_do_color || cbrush_do_depth)
        fLine->SetLineState(b.has_line_state ? &b.line_state : nullptr);
    CPixel scratch{0};
    // The line drawer may still point at a local of PickUpDepth, which has ended, so it gets a
    // live target before drawing.
    fLine->SetColor(&scratch);
    CRect drawn;
    if (cbrush_do_color) {
        fLine->PictureLineTo(b.prev_x, b.prev_y, a0, c0, b.cur_x, b.cur_y, a1, b.color, drawn,
                             sampleOnly);
        segment.Add(drawn);
    }
    if (cbrush_do_depth) {
        set_depth_level(current);
        override_depth = 1;
        fLine->PictureLineTo(b.prev_x, b.prev_y, a0, b.depth, b.cur_x, b.cur_y, a1, depth, drawn,
                             sampleOnly);
        override_depth = 0;
        segment.Add(drawn);
    }
    if (cbrush_do_color || cbrush_do_depth) {
        b.has_line_state = 1;
        b.line_state = {b.prev_x, b.prev_y, b.cur_x, b.cur_y};
    }
}

// The mean colour by weight: reds 200 and 50 with weights 1 and 0.5 give 150. With no bristles, or
// when all weigh nothing, the result is 0.
UInt32 CBristleBrush::GetColor() {
    double r = 0, g = 0, bl = 0, w = 0;
    for (SInt32 i = 0; i < fSpeckles.bristle_count && fSpeckles.bristles; ++i) {
        const TBristlePoint& b = fSpeckles.bristles[i];
        r += b.weight * b.color.Red();
        g += b.weight * b.color.Green();
        bl += b.weight * b.color.Blue();
        w += b.weight;
    }
    if (w == 0) return 0;
    return UInt32(UInt8(trueround(r / w))) << 16 | UInt32(UInt8(trueround(g / w))) << 8 |
           UInt32(UInt8(trueround(bl / w)));
}

// The colour comes from the global foreground colour and not from the argument, with a separate
// random variation for each bristle. The wells keep their content until the next loading.
void CBristleBrush::SetColor(CPixel) {
    for (SInt32 i = 0; i < fSpeckles.bristle_count && fSpeckles.bristles; ++i) {
        TBristlePoint& b = fSpeckles.bristles[i];
        b.base_color.Put(GetRandomColor(*glbLumivar.fore_rgb_color));
        b.color = b.base_color;
    }
}

// Treats the pen as a nozzle above the paper: each bristle is a ray within a cone around the pen's
// axis, and its position is where that ray meets the paper.
void CSprayBrush::ComputeBristles(BrushTrackingState*, BrushTrackingState* current,
                                  bool modifier) {
    if (!current || !fSpeckles.bristles) return;
    const BrushDefinition& d = engine_bdef();
    CStrokeData s;
    ConvertTrackingState(current, &s);
    // Tilt is held at about 45 degrees, so the cone's axis always points well down to the paper.
    const float tilt = s.tilt < 0.7853982f ? s.tilt : 0.78549814f;
    CVector3D v(-std::cos(s.bearing) * std::sin(tilt), std::sin(s.bearing) * std::sin(tilt),
                -std::cos(tilt));
    if (modifier) {
        v.x = -v.x;
        v.y = -v.y;
    }
    const float k = std::tan(d.spread);
    CVector3D u = CVector3D(0, 0, 1).Cross(v), u2;
    // An upright pen has no horizontal direction of its own, so the cross product is zero and the
    // paper's axes are used in its place.
    if (u.x == 0 && u.y == 0 && u.z == 0) {
        u = CVector3D(k, 0, 0);
        u2 = CVector3D(0, k, 0);
    } else {
        u.Unitize();
        u2 = v.Cross(u);
        u *= k;
        u2 *= k;
    }
    // Chosen so that an upright cone covers the brush radius: a rim bristle moves sideways by k
    // per unit of height, and k times this height is the scaled radius.
    const float height = size_scale(current) * d.radius / k;
    for (SInt32 i = 0; i < fSpeckles.bristle_count; ++i) {
        TBristlePoint& b = fSpeckles.bristles[i];
        const CVector3D ray = v + u * b.offset_x + u2 * b.offset_y;
        // The ray starts at the nozzle's height and t is how far it runs until that height is used
        // up; ray.z is negative for a ray going down.
        const float t = -height / ray.z;
        // A degenerate cone (no spread, or rays along the paper) leaves the bristle at the pen.
        if (!std::isfinite(t) || !std::isfinite(ray.x * t) || !std::isfinite(ray.y * t)) {
            b.cur_x = s.x;
            b.cur_y = s.y;
            continue;
        }
        b.cur_x = s.x + ray.x * t;
        b.cur_y = s.y + ray.y * t;
    }
}

// The knife lays out its bristles without the speckle pattern, so it loads no resource and cannot
// fail here.
bool CKnifeBrush::Init() {
    fSpeckles.Init();
    return true;
}

void CKnifeBrush::DoSetUp() {
    const BrushDefinition& d = engine_bdef();
    {
        CRandomStates keep(fGlobals);
        const float f = d.feature_size == 0 ? 0.1f : d.feature_size;
        const float n = d.radius * 2 / f;
        // A radius of 10 and a feature size of 4 give five bristles. The upper limit keeps the
        // conversion to an integer in range, and a tiny or invalid quotient gives one bristle.
        const SInt32 count = n >= 1 ? SInt32(std::min(n, 1.0e6f)) : 1;
        if (!AllocateBristles(count)) return;
        for (SInt32 i = 0; i < count; ++i) LoadNewBristle(fSpeckles.bristles[i], 1.0f);
    }
    // With no state the row is placed at the origin. For a deformable knife this also fills the
    // offsets, which SetUp needs before it initialises the media.
    ComputeBristles(nullptr, nullptr, false);
}

void CKnifeBrush::ComputeBristles(BrushTrackingState*, BrushTrackingState* current, bool) {
    if (!fSpeckles.bristles) return;
    const BrushDefinition& d = engine_bdef();
    CStrokeData s{};
    if (current) ConvertTrackingState(current, &s);
    double angle = 0;
    if (current && d.angle_animator != kAnimatorNone) {
        angle = ExpressionFraction(CBrushParameter::kAngle, current) * 6.28318530717959;
        // Pen rotation is measured a quarter turn away from the other animators here.
        if (d.angle_animator == kAnimatorRotation) angle -= 1.5707964;
    }
    const float f = d.feature_size == 0 ? 0.1f : d.feature_size;
    const float c = float(std::cos(angle)), sn = float(std::sin(angle));
    const bool deformable = use_deformable_brush();
    for (SInt32 i = 0; i < fSpeckles.bristle_count; ++i) {
        TBristlePoint& b = fSpeckles.bristles[i];
        // The row starts at the pen and runs to one side: at angle 0 with spacing 4 the fourth
        // bristle sits 12 pixels to the left.
        b.cur_x = s.x - i * f * c;
        b.cur_y = s.y + i * f * sn;
        if (deformable) {
            b.offset_x = b.cur_x;
            b.offset_y = b.cur_y;
        }
    }
}

// The knife is never charged from the mixer.
void CKnifeBrush::PaintFirstPoint(BrushTrackingState*, BrushTrackingState* current) {
    // Knife bristles keep disc_x and disc_y at zero, so a mixer charge would read the same well
    // point for all of them.
    LoadBristles(current, false);
}
