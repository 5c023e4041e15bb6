// The two tools that paint on the mixer pad: a flat oil brush loaded with paint and a palette
// knife that starts clean. Each is a straight edge as wide as the tool, held across the stroke,
// with 100 paint wells along it; every dab moves the edge forward and the quad between the old
// and the new edge is painted pixel by pixel from the wells, which pick paint up from the pad.
#pragma once

#include <vector>

#include "brushes/wet/CColorMixTabletPoint.h"
#include "brushes/wet/gCRandom.h"

class CColorMixCanvas;

// A 2-D point of two floats.
struct gCRPoint {
    float x = 0, y = 0;
    float X() const { return x; }
    float Y() const { return y; }
    gCRPoint operator+(gCRPoint b) const { return {x + b.x, y + b.y}; }
    gCRPoint operator-(gCRPoint b) const { return {x - b.x, y - b.y}; }
    gCRPoint operator*(float f) const { return {x * f, y * f}; }
    gCRPoint operator/(float f) const { return {x / f, y / f}; }
    float Length() const { return std::sqrt(x * x + y * y); }
};

// A pad rectangle; the integer rectangles of the tools keep right and bottom outside.
struct gCRect {
    float top = 0, left = 0, bottom = 0, right = 0;
    bool Empty() const { return bottom <= top || right <= left; }
};

class CColorMixToolBase {
public:
    static constexpr int kWells = 100;
    enum : UInt32 { kOilBrush = 0, kPaletteKnife = 1, kNoTool = 0xFFFFFFFF };

    virtual ~CColorMixToolBase() = default;
    virtual SInt32 SetupTool() { return 0; }
    virtual UInt32 Type() const { return fType; }
    virtual void SetToolSize(float size) { fSize = size; }
    virtual float ToolSize() const { return fSize; }
    // The greatest pen pressure of the stroke so far.
    float MaxPressure() const { return fMaxPressure; }
    virtual void ToggleMixingMode() { fSubtractive = !fSubtractive; }
    virtual bool IsSubtractiveMode() const { return fSubtractive; }
    virtual void SetDabReversal(bool reversed) { fDabReversal = reversed; }
    bool DabReversal() const { return fDabReversal; }

    // The stroke: the pen before and at pen-down, each polled point and the release. Each
    // returns 0 or an error code that ends the stroke.
    SInt32 MouseMove(CColorMixCanvas* pad, const CColorMixTabletPoint& p);
    SInt32 ToolDown(CColorMixCanvas* pad, const CColorMixTabletPoint& p);
    SInt32 ToolMove(CColorMixCanvas* pad, const CColorMixTabletPoint& p);
    SInt32 ToolUp(CColorMixCanvas* pad, const CColorMixTabletPoint& p);
    CColorMixTabletPoint LastDabPoint() const { return fLastDab; }
    SInt32 StrokeCount() const { return fStrokeCount; }

protected:
    explicit CColorMixToolBase(UInt32 type) : fType(type) {}

    virtual SInt32 DoFirstDab(CColorMixCanvas* pad, const CColorMixTabletPoint& p, gCRect& r) = 0;
    virtual SInt32 DoDab(CColorMixCanvas* pad, const CColorMixTabletPoint& p, gCRect& r) = 0;
    virtual SInt32 DoLastDab(CColorMixCanvas* pad, const CColorMixTabletPoint& p, gCRect& r) = 0;
    virtual void ApplyPaint(CColorMixCanvas* pad, UInt32* pixel, const gCRPoint& st, float width,
                            long x, long y, float coverage) = 0;
    // The changed rectangle widens the pad's changed spans.
    void SetCanvasInvalidationArea(CColorMixCanvas* pad, const gCRect& r);
    // Lays the quad from the old edge to the new one (a, b), which becomes the old edge.
    void StartQuad(CColorMixCanvas* pad, gCRPoint a, gCRPoint b, gCRect& r);
    void DrawQuad(CColorMixCanvas* pad, gCRPoint p1, gCRPoint p2, gCRPoint p3, gCRPoint p4);
    // Where the two edges cross, or (-10000000, -10000000).
    static gCRPoint DabSelfIntersect(gCRPoint a0, gCRPoint a1, gCRPoint b0, gCRPoint b1);
    // Saves the pad pixels of r into the protect buffer, or puts them back.
    SInt32 ProtectArea(CColorMixCanvas* pad, const gCRect& r, bool restore);
    // Tells the pad and the palette what a dab changed, then clears the pad's changed spans.
    void Report(CColorMixCanvas* pad, const gCRect& r);
    // The ends of the brush edge through p.
    gCRPoint LeftEnd(gCRPoint p) const;
    gCRPoint RightEnd(gCRPoint p) const;
    bool Turned(float threshold) const {
        return (fDirection + fPrevDirection).Length() < threshold;
    }

    UInt32 fType;
    SInt32 fDabCount = 0;
    SInt32 fStrokeCount = 0;
    float fMaxPressure = 0;
    float fSize = 40.0f;
    bool fDabReversal = false;
    // Serves the mixing-mode command's check mark; no paint rule reads it.
    bool fSubtractive = false;
    std::vector<UInt32> fProtect;
    long fProtectWidth = 0, fProtectHeight = 0;
    CColorMixTabletPoint fLastDab{400, 400, 0, 0, 0};
    gCRPoint fDirection{1, 0};
    float fDx = 1, fDy = 0;
    gCRPoint fOldLeft{-10000, -10000}, fOldRight{-10000, -10000};
    CColorMixTabletPoint fPrevDab{};
    gCRPoint fPrevDirection{1, 0};
    bool fHistoryStarted = false;
    gCRPoint fHistory[4];
};

class CColorMixOilPaint : public CColorMixToolBase {
public:
    CColorMixOilPaint() : CColorMixOilPaint(kOilBrush) {}
    SInt32 SetupTool() override;
    UInt32 Well(int i) const { return fWells[i]; }
    UInt32 Amount(int i) const { return fAmounts[i]; }
    float EdgeProfile(int i) const { return fProfile[i]; }
    float Stiffness(int i) const { return fStiffness[i]; }
    bool CleanBrush() const { return fCleanBrush; }

protected:
    explicit CColorMixOilPaint(UInt32 type) : CColorMixToolBase(type) {}
    // The pick-up stiffness both tools share: stiff edges, a soft middle.
    void BuildStiffness();
    // The side of the square the round first dab covers, centred on the first dab point.
    gCRect FirstDabSquare() const;

    SInt32 DoFirstDab(CColorMixCanvas* pad, const CColorMixTabletPoint& p, gCRect& r) override;
    SInt32 DoDab(CColorMixCanvas* pad, const CColorMixTabletPoint& p, gCRect& r) override;
    SInt32 DoLastDab(CColorMixCanvas* pad, const CColorMixTabletPoint& p, gCRect& r) override;
    void ApplyPaint(CColorMixCanvas* pad, UInt32* pixel, const gCRPoint& st, float width, long x,
                    long y, float coverage) override;
    virtual void SampleCanvasPaint(CColorMixCanvas* pad, const gCRPoint& a, const gCRPoint& b);
    // Softens the wells from left to right, each with its unfiltered neighbours.
    void FilterWells();
    // The pad pixel under each well along the edge from a to b: visit(well index, pixel).
    template <class Visit>
    void WalkEdge(CColorMixCanvas* pad, gCRPoint a, gCRPoint b, Visit visit);

    // What sets the knife's streaks apart from the brush's.
    struct Streaks {
        float q, q0, noise;
        bool solidRound;
    };
    virtual Streaks StreakRule() const { return {10000, 20000, 65535, false}; }

    UInt32 fWells[kWells] = {};
    UInt32 fAmounts[kWells] = {};
    UInt32 fPreviousWells[kWells] = {};
    UInt32 fPreviousAmounts[kWells] = {};
    UInt32 fPaintTravel = 0;
    bool fCleanBrush = true;
    // The round first dab saved the pixels under it, to be put back by the first quad.
    bool fFirstDabSaved = false;
    CColorMixTabletPoint fFirstDab{};
    UInt32 fPhase = 0;
    gCRandom fNoise{0};
    float fProfile[kWells] = {};
    float fStiffness[kWells] = {};
};

class CColorMixSmearTool : public CColorMixOilPaint {
public:
    CColorMixSmearTool() : CColorMixOilPaint(kPaletteKnife) {}
    SInt32 SetupTool() override;

protected:
    SInt32 DoFirstDab(CColorMixCanvas* pad, const CColorMixTabletPoint& p, gCRect& r) override;
    void SampleCanvasPaint(CColorMixCanvas* pad, const gCRPoint& a, const gCRPoint& b) override;
    Streaks StreakRule() const override { return {100000, 200000, 1048575, true}; }
};
