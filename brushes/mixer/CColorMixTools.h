// The two tools that paint on the mixer pad: a flat oil brush loaded with paint and a palette
// knife that starts clean. Each holds a straight edge as wide as the tool and 100 paint wells
// across it; the edge profile and the pick-up stiffness fall off towards the brush's sides.
#pragma once

#include "brushes/wet/CColorMixTabletPoint.h"
#include "brushes/wet/gCRandom.h"

class CColorMixToolBase {
public:
    static constexpr int kWells = 100;
    enum : UInt32 { kOilBrush = 0, kPaletteKnife = 1, kNoTool = 0xFFFFFFFF };

    virtual ~CColorMixToolBase() = default;
    virtual SInt32 SetupTool() { return 0; }
    virtual UInt32 Type() const { return fType; }
    virtual void SetToolSize(float size) { fSize = size; }
    virtual float ToolSize() const { return fSize; }
    virtual void ToggleMixingMode() { fSubtractive = !fSubtractive; }
    virtual bool IsSubtractiveMode() const { return fSubtractive; }
    virtual void SetDabReversal(bool reversed) { fDabReversal = reversed; }
    bool DabReversal() const { return fDabReversal; }

protected:
    explicit CColorMixToolBase(UInt32 type) : fType(type) {}

    UInt32 fType;
    SInt32 fDabCount = 0;
    SInt32 fStrokeCount = 0;
    float fMaxPressure = 0;
    float fSize = 40.0f;
    bool fDabReversal = false;
    // Serves the mixing-mode command's check mark; no paint rule reads it.
    bool fSubtractive = false;
    CColorMixTabletPoint fLastDab{400, 400, 0, 0, 0};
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
    static void BuildStiffness(float* stiffness);

    UInt32 fWells[kWells] = {};
    UInt32 fAmounts[kWells] = {};
    UInt32 fPreviousWells[kWells] = {};
    UInt32 fPreviousAmounts[kWells] = {};
    UInt32 fPaintTravel = 0;
    bool fCleanBrush = true;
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
    float EdgeProfile(int i) const { return fKnifeProfile[i]; }
    float Stiffness(int i) const { return fKnifeStiffness[i]; }

private:
    float fKnifeProfile[kWells] = {};
    float fKnifeStiffness[kWells] = {};
};
