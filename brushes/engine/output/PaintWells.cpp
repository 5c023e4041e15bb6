/*
 * Works out the colour a dab paints with, from a clone source or from a well mixed with the brush
 * colour. well_init gives a stroke its first well colour. Before a dab, well_preproc_with_paint
 * stores the colour beneath in pickup_color and mixes the well into the brush state's current
 * colour; well_postproc_with_bleed then mixes that pickup in. The two steps meet only in that
 * global and the brush state, so they must run in this order for each dab.
 */
#include "brushes/engine/output/PaintWells.h"

#include <cstring>
#include <new>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/CloneMapping.h"
#include "brushes/engine/output/TransparencyCoding.h"
#include "brushes/wet/DigitalWet.h"

UInt32 pickup_color = 0;

namespace {

constexpr PictureLayerType kColourPlane = 0, kWetPlane = 1, kDigitalWetPlane = 3;

// A point of the drawing picture in the coordinates of the document.
Point document_point(SInt16 h, SInt16 v) {
    picture* target = *glbLumivar.main_drawing_picture;
    // A drawing picture other than the main buffer has its own origin: with origin (100, 40), its
    // pixel h 5, v 6 is document h 105, v 46. The buffer's points pass through unchanged.
    if (target && target != *glbLumivar.main_drawing_buffer && glbFunc.GetOrgX) {
        h = SInt16(h + glbFunc.GetOrgX(reinterpret_cast<cruiser*>(target)));
        v = SInt16(v + glbFunc.GetOrgY(reinterpret_cast<cruiser*>(target)));
    }
    return Point{v, h};
}

bool source_is_canvas(picture* source) {
    // Where the host supplies no test, a source counts as a plain picture and is never cast to a
    // canvas.
    return glbFunc.picture_is_canvas && glbFunc.picture_is_canvas(source);
}

bool digital_wet_valid(picture* pic) {
    DigitalWet* wet = glbFunc.get_digital_wet ? glbFunc.get_digital_wet(pic) : nullptr;
    return wet && DigitalWet::WetDBValid(pic);
}

PictureLayerType pickup_plane(const BrushDefinition& b, picture* pic) {
    // Wet wins over digital wet, and a digital wet brush without a valid layer falls back to the
    // colour plane.
    if (b.wet) return kWetPlane;
    if (b.is_digital_wet_brush() && digital_wet_valid(pic)) return kDigitalWetPlane;
    return kColourPlane;
}

UInt32 sample_under(const BrushDefinition& b, picture* pic, SInt16 h, SInt16 v) {
    if (b.is_digital_wet_brush() && glbFunc.get_digital_wet && !glbFunc.get_digital_wet(pic)) {
        // The layer is made on the first sample. If the allocation fails none is set,
        // digital_wet_valid turns false below and the colour plane is read instead.
        if (DigitalWet* wet = new (std::nothrow) DigitalWet(pic, 153, false))
            glbFunc.set_digital_wet(pic, wet);
    }
    mask_entry* mask = *glbLumivar.main_drawing_mask;
    const SInt16 kind = mask ? glbFunc.get_mask_kind(mask) : 0;
    // For these mask kinds the well takes the mask's value as a grey, ahead of any wet plane: 0x80
    // becomes 0x808080.
    if (kind >= 2 && kind <= 4) {
        user_mask* channel = glbFunc.get_mask_channel ? glbFunc.get_mask_channel(mask) : nullptr;
        const UInt32 m = glbFunc.load_pixel_mask(pic, channel, h, v) >> 24;
        return m * 0x010101;
    }
    if (b.wet) return glbFunc.load_pixel_layer(pic, kWetPlane, h, v);
    if (b.is_digital_wet_brush() && digital_wet_valid(pic)) {
        const UInt32 s = glbFunc.load_pixel_layer(pic, kDigitalWetPlane, h, v);
        // A zero pixel of this layer is given as white with a full top byte, so the well does not
        // start black there.
        return s ? s : 0xFFFFFFFF;
    }
    UInt32 s = glbFunc.load_pixel_layer(pic, kColourPlane, h, v);
    if (pBSR->pick_up_underlying) {
        // Only a pixel with a nonzero top byte needs what lies below it. That colour is fetched at
        // document coordinates, hence the added origin, and the combined result is left in c.
        if (s >> 24) {
            UInt32 c = glbFunc.load_pixel_composited_below_floater(
                reinterpret_cast<canvas*>(*glbLumivar.main_drawing_buffer),
                reinterpret_cast<cruiser*>(pic),
                SInt16(h + glbFunc.GetOrgX(reinterpret_cast<cruiser*>(pic))),
                SInt16(v + glbFunc.GetOrgY(reinterpret_cast<cruiser*>(pic))));
            glbFunc.pixel_combine(reinterpret_cast<layer*>(pic), &c, &s);
            s = c;
        }
        return s;
    }
    if (pBSR->write_transparency && gTransparencyCoding) {
        // The decoded t is dropped; only the three colour channels go into the well.
        short t, r, g, bl;
        gTransparencyCoding->decode(s, t, r, g, bl);
        s = UInt32(r) << 16 | UInt32(g) << 8 | UInt32(bl);
    }
    return s;
}

// The resaturation mix of a dab: a function of its three inputs alone, and a stroke mostly asks
// the same of every dab (a settled well, an unanimated fraction), so the last answer is given
// again for inputs equal bit for bit.
UInt32 resaturated(UInt32 well, UInt32 color, float t) {
    struct Mix {
        UInt32 well, color, t, result;
    };
    static Mix last{};
    // Without this flag, a first call with 0, 0 and 0.0 would match the zeroed record and return 0
    // unmixed.
    static bool known = false;
    UInt32 t_bits;
    std::memcpy(&t_bits, &t, sizeof t_bits);
    if (!known || last.well != well || last.color != color || last.t != t_bits) {
        last = {well, color, t_bits, mix_colors_float(well, color, t)};
        known = true;
    }
    return last.result;
}

}  // namespace

UInt32 well_init(BrushSavePnt* pnt, UInt32 color, bool from_clone, bool map) {
    const BrushDefinition& b = engine_bdef();
    const SInt16 h = SInt16(pnt->h >> 16), v = SInt16(pnt->v >> 16);
    if (from_clone) {
        picture* source = *glbLumivar.clone_source;
        // With no source the well starts as the fixed colour 1.
        if (!source) return 1;
        Point p = document_point(h, v);
        if (map) p = map_clone_point(p);
        return source_is_canvas(source)
                   ? glbFunc.load_pixel_composited(reinterpret_cast<canvas*>(source), p.h, p.v)
                   : glbFunc.load_pixel(source, p.h, p.v);
    }
    // Full resaturation returns before sample_under, so the picture is not read and no digital wet
    // layer is made.
    if (b.resat == 1.0f) return color;
    const UInt32 s = sample_under(b, *glbLumivar.main_drawing_picture, h, v);
    return b.resat == 0.0f ? s : mix_colors_float(s, color, b.resat);
}

SInt32 well_preproc_with_paint(Point pt, SInt32 radius, UInt32 well_color, float resat,
                               BrushTrackingState* state) {
    const BrushDefinition& b = engine_bdef();
    picture* pic = *glbLumivar.main_drawing_picture;
    // The pickup has to be read before the dab is stored, or the dab's own paint would be in it.
    if (b.bleed != 0)
        pickup_color = glbFunc.load_median_dye_pixel(pic, pickup_plane(b, pic), pt.h, pt.v, radius);
    if (resat != 1.0f) {
        // The fraction is 16.16, so 32768 with resat 0.5 gives t = 0.25: a quarter of the way from
        // the well to the brush colour.
        const SInt32 a = get_animation_fraction(
            b.resat_animator, b.behavior_flags & kInvertResaturation, b.direction_resaturation,
            kTreatProjection, state, kControlResaturation);
        float t = float(a / 65536.0 * resat);
        // Written as a negation so that a NaN also becomes 0.
        if (!(t > 0)) t = 0;
        if (t > 1) t = 1;
        // The current colour is both an input and the result, so the brush colour must be put back
        // before the next dab, or the mixes pile up.
        set_brush_state_cur_color(resaturated(well_color, pBSR->cur_color, t));
    }
    return 0;
}

void well_postproc_with_bleed(BrushTrackingState* state) {
    const BrushDefinition& b = engine_bdef();
    const SInt32 a = get_animation_fraction(b.bleed_animator, b.behavior_flags & kInvertBleed,
                                            b.direction_bleed, kTreatProjection, state,
                                            kControlBleed);
    // A fraction of 65536 with bleed 0.25 moves the colour a quarter of the way to pickup_color.
    set_brush_state_cur_color(
        mix_colors_float(pBSR->cur_color, pickup_color, float(a / 65536.0 * b.bleed)));
}

UInt32 clone_source_color(SInt32* loc) {
    picture* source = *glbLumivar.clone_source;
    // The point becomes a document point first, since the clone map is applied to document
    // coordinates, as in well_init.
    Point p = map_clone_point(document_point(SInt16(loc[0] >> 16), SInt16(loc[1] >> 16)));
    const SInt32 radius = *glbLumivar.cur_radius;
    return source_is_canvas(source)
               ? glbFunc.load_averaged_pixel_composited(reinterpret_cast<canvas*>(source), p.h, p.v, radius)
               : glbFunc.load_averaged_pixel(source, p.h, p.v, radius);
}

SInt32 clone_sample_color(SInt32* loc) {
    // The foreground colour is copied from the brush state after the set, so both hold the same
    // value.
    set_brush_state_cur_color(clone_source_color(loc));
    *glbLumivar.fore_rgb_color = pBSR->cur_color;
    return 0;
}
