/*
 * Feeds a stroke to one CMappedStroke ribbon, segment by segment, and works out the radius,
 * opacity and colour at each point. SetUpStroke creates the ribbon, PaintFirstPoint loads the
 * paint well, PaintNextPoint adds a segment, and EndStroke draws the one still pending and frees
 * the ribbon. The current and well colours carry over from step to step, so the order of the calls
 * matters.
 */
#include "brushes/computed/CRenderedBrush.h"

#include <new>

#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/engine/BrushStateRec.h"
#include "brushes/engine/BrushStateSetters.h"

CRenderedBrush* CRenderedBrush::Create(CBrushType type, CBrushGlobals* globals) {
    auto* brush = new (std::nothrow) CRenderedBrush(type, globals);
    if (brush) brush->fStrokeArea.Nullify();
    return brush;
}

void CRenderedBrush::DoSetUp() {
    // Runs from SetUpStroke, so the random variation is drawn anew for a stroke.
    fBrushColor.Put(GetRandomColor(*glbLumivar.fore_rgb_color));
    fCurrentColor = fBrushColor;
}

void CRenderedBrush::SetUpStroke(picture* target, canvas* doc, mask_entry* mask) {
    fPicture = target;
    fCanvas = doc;
    fMask = mask;
    DoSetUp();
    fStroke.reset(CMappedStroke::Create(target, doc, mask));
    fStrokeArea.Nullify();
    const BrushDefinition& b = engine_bdef();
    // Converts to 16.16 fixed point, rounded to nearest: 0.25 becomes 16384.
    set_brush_state_opacity(SInt32(b.opacity * 65536 + 0.5f));
    set_brush_state_grain(SInt32(b.grain * 65536 + 0.5f));
}

void CRenderedBrush::PaintFirstPoint(BrushTrackingState*, BrushTrackingState* current) {
    if (!current || !current->pnt) return;
    fWellColor.Put(WellStrokeInitialize(current->pnt, fBrushColor.Get(),
                                        engine_bdef().clone_sample, false));
    fCurrentColor = fWellColor;
}

template <class Draw>
void CRenderedBrush::Passes(Draw draw, CRect& changed) {
    changed.Nullify();
    CRect r;
    if (cbrush_do_color && cbrush_do_depth) {
        // Drawing advances the ribbon's state. Restoring it lets the depth pass repeat the same
        // geometry, and after both passes the ribbon has still advanced by just one segment.
        TMappedStrokeState saved;
        fStroke->SaveState(saved);
        draw(r);
        changed.Add(r);
        fStroke->RestoreState(saved);
        override_depth = 1;
        draw(r);
        override_depth = 0;
        changed.Add(r);
    } else if (cbrush_do_color) {
        draw(r);
        changed.Add(r);
    } else if (cbrush_do_depth) {
        override_depth = 1;
        draw(r);
        override_depth = 0;
        changed.Add(r);
    }
}

void CRenderedBrush::PaintNextPoint(BrushTrackingState* previous, BrushTrackingState* current,
                                    bool, CRect& changed) {
    // fStroke is null when SetUpStroke could not create the ribbon or EndStroke has freed it.
    if (!fStroke || !previous || !previous->pnt || !current || !current->pnt) return;
    const BrushDefinition& b = engine_bdef();
    const float m = b.min_radius_fraction;
    const float r = (m + (1 - m) * ExpressionFraction(CBrushParameter::kSize, current)) * b.radius;
    const BrushSavePnt& a = *previous->pnt;
    const BrushSavePnt& c = *current->pnt;
    const CPoint2D p0(a.h / 65536.0f, a.v / 65536.0f), p1(c.h / 65536.0f, c.v / 65536.0f);
    const float opacity0 = ExpressionFraction(CBrushParameter::kOpacity, previous) * b.opacity;
    const float opacity1 = ExpressionFraction(CBrushParameter::kOpacity, current) * b.opacity;
    // Read before this step paints, since WellPostprocess needs the canvas colour as the brush met
    // it.
    const UInt32 canvasColor = glbFunc.pb_get_tmap && fPicture
                                   ? glbFunc.pb_get_tmap(fPicture, c.h, c.v)
                                   : fCurrentColor.Get();
    picture* source = glbLumivar.clone_source ? *glbLumivar.clone_source : nullptr;
    const UInt32 sourceColor = b.clone_sample && source && glbFunc.pb_get_tmap &&
                                           glbFunc.pb_get_tmap_composited
                                   ? CloneSourceColor(source, p1.x, p1.y)
                                   : fBrushColor.Get();
    // The segment starts with the colour the last one ended on, so this copy must be taken before
    // fCurrentColor changes.
    const CPixel colour0 = fCurrentColor;
    fCurrentColor.Put(WellPreprocess(sourceColor, fWellColor.Get(), b.resat, current));
    const CPixel colour1 = fCurrentColor;
    CRect segment;
    Passes(
        [&](CRect& r2) {
            fStroke->RenderLine(p0, p1, fPreviousRadius, r, opacity0, opacity1, colour0, colour1,
                                r2);
        },
        segment);
    fWellColor.Put(WellPostprocess(fCurrentColor.Get(), canvasColor, current));
    changed.Add(segment);
    fStrokeArea.Add(segment);
    fPreviousRadius = r;
}

void CRenderedBrush::EndStroke(CRect& changed) {
    changed.Nullify();
    if (fStroke) {
        // Segments are drawn one call late, so without this the stroke would lose its last one.
        Passes([&](CRect& r) { fStroke->RenderLineEnd(r); }, changed);
        fStrokeArea.Add(changed);
        fStroke.reset();
    }
    CRect ignored;
    // The base class gets its own rectangle so that it cannot overwrite the area reported in
    // changed.
    CBitmapBrush::EndStroke(ignored);
}
