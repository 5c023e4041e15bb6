// The rendered brush: every stroke step is a segment of one texture-mapped ribbon that widens
// and narrows with the size expression, fades with the opacity expression, and takes its
// colour from the brush colour, the paint well or the clone source, coloured per pixel by the
// variant's source and profile. As a bitmap brush it follows a deformable head's tip.
#pragma once

#include <memory>

#include "brushes/computed/CBitmapBrush.h"
#include "brushes/computed/CMappedStroke.h"

class CRenderedBrush : public CBitmapBrush {
public:
    using CBitmapBrush::CBitmapBrush;
    static CRenderedBrush* Create(CBrushType type, CBrushGlobals* globals);

    void SetUpStroke(picture* target, canvas* doc, mask_entry* mask) override;
    void EndStroke(CRect& changed) override;
    UInt32 GetColor() override { return fGlobals->color.Get(); }
    void SetColor(CPixel) override {}
    void DoSetUp() override;
    void PaintFirstPoint(BrushTrackingState* previous, BrushTrackingState* current) override;
    void PaintNextPoint(BrushTrackingState* previous, BrushTrackingState* current,
                        bool sampleOnly, CRect& changed) override;

    CMappedStroke* Stroke() const { return fStroke.get(); }
    const CRect& StrokeArea() const { return fStrokeArea; }

private:
    // Draws through the stroke by the colour and depth switches, the depth pass repeating
    // the colour pass's geometry.
    template <class Draw>
    void Passes(Draw draw, CRect& changed);

    float fPreviousRadius = 0;
    std::unique_ptr<CMappedStroke> fStroke;
    CRect fStrokeArea;
    CPixel fCurrentColor{0};
    CPixel fBrushColor{0};
    CPixel fWellColor{0};
};
