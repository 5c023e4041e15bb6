// The digital oil tool: a row of bristles across the brush that carries wet paint, loaded at
// the stroke start from the colour, the clone source, the mixer or the previous stroke's dirty
// colours, and exchanged with the canvas along every new edge of the stroke.
#pragma once

#include "brushes/computed/CBitmapBrush.h"
#include "brushes/wet/CColorMixTabletPoint.h"
#include "brushes/wet/CRenderedQuad.h"
#include "brushes/wet/MixPixels.h"
#include "brushes/wet/gCRandom.h"

class CDigitalOilTool : public CBitmapBrush, public IRandomInitializer {
public:
    static constexpr int kMaxProfile = 1650;
    static constexpr int kMixerWells = 100;
    static constexpr CBrushType kType = 21;

    // Null for every type but the oil tool's.
    static CBrush* Create(CBrushType type, CBrushGlobals* globals);
    CDigitalOilTool(CBrushType type, CBrushGlobals* globals);

    void SetUpStroke(picture* target, canvas* doc, mask_entry* mask) override;
    void EndStroke(CRect& changed) override;
    UInt32 GetColor() override;
    void SetColor(CPixel) override {}
    void DoSetUp() override;
    void ComputeBristles(BrushTrackingState* previous, BrushTrackingState* current,
                         bool modifier) override;
    void PaintFirstPoint(BrushTrackingState* previous, BrushTrackingState* current) override;
    void PaintNextPoint(BrushTrackingState* previous, BrushTrackingState* current,
                        bool sampleOnly, CRect& changed) override;
    void Reset(int seed) override;
    virtual void SetupOilParams();
    virtual void SetupToolProfiles();
    virtual float AddNoiseToProfile(int i);
    virtual void LoadBrush(const CColorMixTabletPoint* point);
    virtual void SetupGrain();
    virtual void SetupImpasto();
    virtual void UpsampleWellsFromMixer();
    virtual void DownsampleWellsForMixer();

    SInt32 ShiftNoise(SInt32 d) const;
    static float GetTiltFactor(float tilt);
    float GetProtectedRadius(float old, float wanted) const;

    bool CloneSampleAroundPoint(const CColorMixTabletPoint& point, float radius);
    void SampleCanvasPaint(const CColorMixTabletPoint& a, const CColorMixTabletPoint& b);
    void FilterWells();

    // The deposit of one pixel of a quad: uv carries (u, v) and the pen tilt; true when the
    // pixel counts as rendered.
    bool ApplyPaint(UInt32* pixel, UInt32* depth, UInt32 alpha, UInt32 grain,
                    const CColorMixTabletPoint& uv, float coverage, long x, long y, bool fringe);
    // The quad from the old edge P3-P4 to the new edge A-B; rect gets the changed pixels.
    void DoQuad(CColorMixTabletPoint A, CColorMixTabletPoint B, CRect& rect);
    bool DrawSquishedQuad(CColorMixTabletPoint& A, CColorMixTabletPoint& B);
    static float GetSquishScale(const CColorMixTabletPoint& a, const CColorMixTabletPoint& b,
                                const CColorMixTabletPoint& c, const CColorMixTabletPoint& d);
    static void GetStartAndEndPoints(CColorMixTabletPoint& A, CColorMixTabletPoint& B,
                                     const CColorMixTabletPoint& P3,
                                     const CColorMixTabletPoint& P4, float scale);
    static float GetMinDistance(const CColorMixTabletPoint& a, const CColorMixTabletPoint& b,
                                const CColorMixTabletPoint& c, const CColorMixTabletPoint& d);
    void DrawQuad(const CColorMixTabletPoint& p3, const CColorMixTabletPoint& p4,
                  const CColorMixTabletPoint& a, const CColorMixTabletPoint& b);
    void TouchTilesForUndo(SInt32 left, SInt32 right, SInt32 top, SInt32 bottom);

    // Dab placement along the pen path.
    void SimulateMouseMove(const CColorMixTabletPoint& p);
    bool DoFirstDab(const CColorMixTabletPoint& start, const CColorMixTabletPoint& current,
                    CRect& rect);
    void DoNextDabs(const CColorMixTabletPoint& current, CRect& rect);
    void DoDab(const CColorMixTabletPoint& p, CRect& rect);
    void DoLinetoDab(const CColorMixTabletPoint& start, const CColorMixTabletPoint& current,
                     CRect& rect);
    void DoDabDown(const CColorMixTabletPoint& p, CRect& rect);
    void DoLastDab(const CColorMixTabletPoint& current, CRect& rect);

    CRenderedQuad fQuad;
    CQuadArray fQuads;

    // The bristle tables; only the first fProfileSize entries are used.
    UInt32 bristleColor[kMaxProfile];
    UInt32 bristleColorBefore[kMaxProfile];
    SInt32 bristleAmount[kMaxProfile];
    SInt32 bristleAmountBefore[kMaxProfile];
    SInt32 bristleDepth[kMaxProfile];
    SInt32 bristleDepthBefore[kMaxProfile];
    UInt32 dirtyColor[kMaxProfile];
    UInt32 mixerWells[kMixerWells];
    float profileHeight[kMaxProfile];
    float edgeWeight[kMaxProfile];
    float bristleNoise[kMaxProfile];
    float edgeFalloff[kMaxProfile];

    UInt32 fProfileSize = 100;
    float fProfileSizeF = 100;
    float fClumpiness = 0.25f;
    SInt32 fDabPhase = 0;
    bool fSideFlip = false;
    gCRandom fNoise{0};
    SInt32 fNoiseOffset = 0;
    float fDiameter = 25, fRadius = 12.5f;
    float fOldEdgeLength = 0, fProfilePerPixel = 0;
    float fTrailOffAmount = 10000;
    bool fQuadOverlapCheck = false;
    CColorMixTabletPoint P1, P2, P3, P4, P5, P6, P7, S, C;
    CColorMixTabletPoint H[4];
    bool fHistoryFilled = false;
    bool fFirstDabPending = true;
    SInt32 fDabCount = 0;
    SInt32 fMinFirstDistance = 6;
    SInt32 fLoadAmount = 35000;
    float fLoadAmountF = 35000;
    SInt32 fWetnessAmount = 25000;
    float fWetness = 0.25f;
    float fGrainFactor = 0;
    float fGrainOpenness = 0;
    float fGrainValue = 0.5f;
    float fViscosityAmount = 200;
    float fTrailOff = 1.0f;
    float fBlendAmount = 2.5f;
    float fBristling = 1.0f;
    float fPressureValue = 1.0f;
    float fDepthValue = 1.0f;
    float fDepthScale = 0, fDepthScaleRecip = 0;
    float fOpacityValue = 1.0f;
    float fAngle = 0;
    bool fDirtyMode = false;
    bool fDirtyHeld = false;

private:
    CColorMixTabletPoint TabletPoint(BrushTrackingState* state);
    // The edge of a dab at p across the drawing direction.
    void EdgeAt(const CColorMixTabletPoint& p, CColorMixTabletPoint& a, CColorMixTabletPoint& b) const;
    void FilterWellsForDiameter();
    // The 8-bit plane of the drawing mask being painted, or null.
    IPictureDatabase* MaskPlane() const;
    void LoadForFirstDab();
    void HandDirtyColours();
    void DrawDirection();
    // The canvas colour under (x, y) of the target picture for the pickup, with its opacity
    // already in the top byte's place as the canvas gives it.
    UInt32 CanvasSample(int x, int y);
    bool TargetHasTransparency() const;
};
