// Bristle brushes: every bristle draws one anti-aliased line per step, carrying its own paint
// that picks up the canvas (bleed) and is pulled back to the brush colour (resaturation). The
// camel-hair and flat brushes lay their bristles out from the speckle table over a disc; the
// spray brush shoots them from a tilted cone, the palette knife stands them in a row.
#pragma once

#include "brushes/computed/BristleTypes.h"
#include "brushes/computed/CBrush.h"
#include "brushes/deformable/CDeformableBrush.h"

class CBristleBrush : public CBrush, public CDeformableBristleBrush {
public:
    static CBrush* Create(CBrushType type, CBrushGlobals* globals);
    CBristleBrush(CBrushType type, CBrushGlobals* globals);
    ~CBristleBrush() override;

    // Loads the speckle table; false when the program's resource is missing or no memory.
    virtual bool Init();

    void SetUp() override;
    void SetUpStroke(picture* target, canvas* doc, mask_entry* mask) override;
    void PaintVector(BrushTrackingState* previous, BrushTrackingState* current, bool first,
                     bool sampleOnly, bool modifier) override;
    void EndStroke(CRect& changed) override;
    UInt32 GetColor() override;
    void SetColor(CPixel color) override;
    void DoSetUp() override;
    void ComputeBristles(BrushTrackingState* previous, BrushTrackingState* current,
                         bool modifier) override;
    void PaintFirstPoint(BrushTrackingState* previous, BrushTrackingState* current) override;
    void PaintNextPoint(BrushTrackingState* previous, BrushTrackingState* current,
                        bool sampleOnly, CRect& changed) override;
    void BeforeClickDab() override;

    const TSpeckleDef& Speckles() const { return fSpeckles; }

protected:
    // Frees the bristle arrays and makes count new ones; false when there is no memory.
    bool AllocateBristles(SInt32 count);
    // A new bristle's weight, colours and random factors.
    void LoadNewBristle(TBristlePoint& b, float weightBase);
    // Fills the well of one bristle at the stroke start, the point moved to the bristle.
    void LoadBristle(TBristlePoint& b, TVectorizationState& v, BrushTrackingState* current,
                     bool fromMixer);
    // Loads every bristle at the stroke start.
    void LoadBristles(BrushTrackingState* current, bool fromMixer);
    // The colour under a point when a pickup line covered nothing.
    UInt32 SamplePicture(float x, float y);
    // Damping towards the bristle's previous place (unless the stroke is segmented), then
    // jitter.
    void MoveBristle(TBristlePoint& b, bool segmented, float damping, bool jittered, float jitter);
    // The depth under the bristle's step when the stroke paints depth (flat otherwise).
    CPixel PickUpDepth(TBristlePoint& b, float a0, float a1, BrushTrackingState* current,
                       CRect& segment);
    // The step's colour line from c0 to the bristle's colour and its depth line to depth.
    void DrawBristleLines(TBristlePoint& b, float a0, float a1, CPixel c0, CPixel depth,
                          BrushTrackingState* current, bool sampleOnly, CRect& segment);

    TSpeckleDef fSpeckles;
    CAntiAliasedLine* fLine = nullptr;  // owned, one a stroke
};

class CSprayBrush : public CBristleBrush {
public:
    static CBrush* Create(CBrushType type, CBrushGlobals* globals);
    using CBristleBrush::CBristleBrush;
    void ComputeBristles(BrushTrackingState* previous, BrushTrackingState* current,
                         bool modifier) override;
};

class CKnifeBrush : public CBristleBrush {
public:
    static CBrush* Create(CBrushType type, CBrushGlobals* globals);
    using CBristleBrush::CBristleBrush;
    // Needs no speckle table.
    bool Init() override;
    void DoSetUp() override;
    void ComputeBristles(BrushTrackingState* previous, BrushTrackingState* current,
                         bool modifier) override;
    void PaintFirstPoint(BrushTrackingState* previous, BrushTrackingState* current) override;
};

// Keeps the layouts of the brushes reproducible: the random states as they were.
class CRandomStates {
public:
    explicit CRandomStates(CBrushGlobals* globals);
    ~CRandomStates();
    CRandomStates(const CRandomStates&) = delete;
    CRandomStates& operator=(const CRandomStates&) = delete;

private:
    CBrushGlobals* fGlobals;
    SInt32 fBrushSeed, fSeed;
    bool fGoing;
};
